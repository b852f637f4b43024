/*
 * Builds the advanced search window on top of TBaseSearch: a word memo with two description lines
 * above it, a word-mode radio group, a verse-range radio group and a Help button. These go into
 * the base's header row and request area. formState reads the controls into an AdvancedForm, which
 * FormtoXML turns into the request document, and XMLtoForm fills the controls back from one after
 * the base has recorded it in the history. SearchEnabled allows a search only when some memo line
 * holds a non-blank word and a book is chosen. The first FormActivate sets the radio defaults and
 * reads the "AdvancedSearch" history section; later activations only refresh the books and the
 * focus.
 */
#include "search/AdvSearchForm.h"

#include "search/completion/SpellChecker.h"
#include "viewer/port/MainWindowPort.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include <exception>

namespace qv {

TAdvancedSearch *AdvancedSearch = nullptr;

namespace {

// Qt makes radio buttons exclusive among siblings of one parent, so giving pnWords and pnVerses
// their own buttons yields two independent groups.
QRadioButton *advRadio(QWidget *parent, const char *name, const QString &text)
{
    auto *r = new QRadioButton(text, parent);
    r->setObjectName(QLatin1String(name));
    return r;
}

// The fixed 20-pixel height without wrapping keeps each line's height constant, so showing or
// hiding them moves the memo by a known amount.
QLabel *descLine(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setWordWrap(false);
    l->setFixedHeight(20);
    return l;
}

} // namespace

TAdvancedSearch::TAdvancedSearch(MainWindowPort &port, QWidget *parent) : TBaseSearch(port, parent)
{
    setObjectName(QStringLiteral("AdvancedSearch"));
    setWindowTitle(QStringLiteral("Advanced Search"));
    setMinimumHeight(368);
    // Here the switch button leads to the simple window. Cancel is hidden, but Escape still
    // reaches btCancelClick through the base's keyPressEvent.
    btOther->setText(QStringLiteral("Simple"));
    btCancel->hide();

    // The description lines and the memo share one column without spacing,
    // so hiding the lines gives the memo exactly their height.
    auto *words = new QWidget(this);
    lbDesc2 = descLine(words, "lbDesc2", QStringLiteral("         Word(s)[, Word(s)...] within Verse (','=OR THESE)"));
    lbDesc3 = descLine(words, "lbDesc3", QStringLiteral("AND Word(s)[, Word(s)...]  in verse Range"));
    mWords = new QPlainTextEdit(words);
    mWords->setObjectName(QStringLiteral("mWords"));
    mWords->setMinimumHeight(24);
    // Tab moves focus on instead of inserting a tab, which would otherwise end up in the words.
    mWords->setTabChangesFocus(true);
    // The "&FOR" mnemonic of the base's label focuses the memo.
    lbFor->setBuddy(mWords);
    auto *column = new QVBoxLayout(words);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(lbDesc2);
    column->addWidget(lbDesc3);
    column->addWidget(mWords, 1);

    pnWords = new QWidget(this);
    pnWords->setObjectName(QStringLiteral("pnWords"));
    Label4 = new QLabel(QStringLiteral("Words (within verse)"), pnWords);
    Label4->setObjectName(QStringLiteral("Label4"));
    rbPresent = advRadio(pnWords, "rbPresent", QStringLiteral("all words &PRESENT"));
    rbPresent->setChecked(true);
    rbInOrder = advRadio(pnWords, "rbInOrder", QStringLiteral("all words &IN order"));
    rbExact = advRadio(pnWords, "rbExact", QStringLiteral("&EXACT phrase"));
    auto *modes = new QVBoxLayout(pnWords);
    modes->setContentsMargins(0, 0, 0, 0);
    modes->setSpacing(2);
    // Each element is cast to QWidget * because the braced list needs a single element type.
    for (QWidget *w : {static_cast<QWidget *>(Label4), static_cast<QWidget *>(rbPresent),
                       static_cast<QWidget *>(rbInOrder), static_cast<QWidget *>(rbExact)})
        modes->addWidget(w);
    modes->addStretch(1);

    pnVerses = new QWidget(this);
    pnVerses->setObjectName(QStringLiteral("pnVerses"));
    Label5 = new QLabel(QStringLiteral("AND Verse Range"), pnVerses);
    Label5->setObjectName(QStringLiteral("Label5"));
    rbVerse = advRadio(pnVerses, "rbVerse", QStringLiteral("Within &Verse"));
    rb5Verse = advRadio(pnVerses, "rb5Verse", QStringLiteral("Within &5 Verses"));
    rb5Verse->setChecked(true);
    rb10Verse = advRadio(pnVerses, "rb10Verse", QStringLiteral("Within &10 Verses"));
    rbChapter = advRadio(pnVerses, "rbChapter", QStringLiteral("Within Chap&ter"));
    // Two columns: Verse and 5 Verses on the left, 10 Verses and Chapter on the right. The stretch
    // in row 3 keeps the rows at the top.
    auto *ranges = new QGridLayout(pnVerses);
    ranges->setContentsMargins(0, 0, 0, 0);
    ranges->setVerticalSpacing(2);
    ranges->addWidget(Label5, 0, 0, 1, 2);
    ranges->addWidget(rbVerse, 1, 0);
    ranges->addWidget(rb5Verse, 2, 0);
    ranges->addWidget(rb10Verse, 1, 1);
    ranges->addWidget(rbChapter, 2, 1);
    ranges->setRowStretch(3, 1);

    btHelp = new QPushButton(QStringLiteral("Help"), this);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    // The button is kept from becoming the default when it has focus, so Enter stays with Search.
    btHelp->setAutoDefault(false);
    headerRow()->addWidget(btHelp);

    requestArea()->addWidget(words, 1);
    auto *options = new QHBoxLayout;
    options->addWidget(pnWords);
    options->addSpacing(16);
    options->addWidget(pnVerses, 1);
    requestArea()->addLayout(options);
    setRequestStretch(3, 2); // the memo before the book list

    setFocusProxy(mWords);
    // Routes the memo's key and resize events and its viewport's wheel events to wordsKeyDown,
    // wordsKeyUp, wordsResized and the completion wheel.
    watchWords(mWords);
    connect(mWords, &QPlainTextEdit::textChanged, this, [this] { SearchEnabled(); });
    connect(btHelp, &QPushButton::clicked, this, [this] { btHelpClick(); });
}

void TAdvancedSearch::FormCreate()
{
    TBaseSearch::FormCreate(); // the history bar sits in the layout under its label
}

AdvancedForm TAdvancedSearch::formState() const
{
    AdvancedForm f;
    // Splitting an empty text gives one empty string, not none. The next check turns an empty memo
    // into zero lines instead of [""].
    f.lines = mWords->toPlainText().split(u'\n');
    if (mWords->toPlainText().isEmpty())
        f.lines.clear();
    // Exact wins over In order, and Has all is the fallback. The range falls back to 5 verses when
    // no other range button is checked.
    f.mode = rbExact->isChecked() ? Words::Exact : rbInOrder->isChecked() ? Words::InOrder : Words::HasAll;
    f.range = rbVerse->isChecked()     ? Ranges::Verse1
              : rb10Verse->isChecked() ? Ranges::Verse10
              : rbChapter->isChecked() ? Ranges::Chapter
                                       : Ranges::Verse5;
    f.synonymIndex = cbSynonyms->currentIndex();
    f.synonymItems = synonymItems();
    f.books = bookEntries();
    return f;
}

QString TAdvancedSearch::FormtoXMLInner()
{
    return AdvancedFormtoXML(Searches, historyValue(), formState());
}

// Any std::exception while building the document yields an empty string, and btSearchClick then
// runs no search.
QString TAdvancedSearch::FormtoXML()
{
    try {
        return FormtoXMLInner();
    } catch (const std::exception &) {
        return {};
    }
}

void TAdvancedSearch::XMLtoForm(const QString &xml, bool adjust)
{
    TBaseSearch::XMLtoForm(xml, adjust);
    // When the document does not parse as an advanced request, only the base's history step has
    // happened and the controls keep their values.
    const auto loaded = AdvancedFromDocument(xml, synonymItems());
    if (!loaded)
        return;
    switch (loaded->mode) {
    case Words::Exact:
        rbExact->setChecked(true);
        break;
    case Words::InOrder:
        rbInOrder->setChecked(true);
        break;
    case Words::HasAll:
        rbPresent->setChecked(true);
        break;
    }
    switch (loaded->range) {
    case Ranges::Verse1:
        rbVerse->setChecked(true);
        break;
    case Ranges::Verse5:
        rb5Verse->setChecked(true);
        break;
    case Ranges::Verse10:
        rb10Verse->setChecked(true);
        break;
    case Ranges::Chapter:
        rbChapter->setChecked(true);
        break;
    }
    cbSynonyms->setCurrentIndex(loaded->synonymIndex);
    // The memo is cleared and the books unchecked before the loaded values are set. Books the
    // document does not name therefore end unchecked, with "All" off.
    mWords->clear();
    uncheckBooks();
    mWords->setPlainText(loaded->lines.join(u'\n'));
    SetBooks(loaded->books);
    // setPlainText already fired textChanged before SetBooks, so this call sees the books as
    // loaded.
    SearchEnabled();
}

void TAdvancedSearch::SearchEnabled()
{
    bool words = false;
    // For example "\n  \n" splits into "", "  " and "", which are all blank, so Search stays
    // disabled.
    for (const QString &line : mWords->toPlainText().split(u'\n'))
        words = words || !line.trimmed().isEmpty();
    const bool on = words && AnyBookChosen(bookEntries());
    btSearch->setEnabled(on);
    // Search is the default button only while it is enabled, so Enter does nothing on an empty
    // request.
    btSearch->setDefault(on);
}

void TAdvancedSearch::btClearClick()
{
    mWords->clear();
    // With 3 stored requests the bar spans 1..4 and sits on 4, an empty slot after the last
    // request, without loading anything.
    const int past = int(Searches.size()) + 1;
    setHistoryBar(1, past, past);
    SearchEnabled();
    mWords->setFocus();
}

void TAdvancedSearch::FormPopulate()
{
    FormPopulate(QStringLiteral("AdvancedSearch"));
}

void TAdvancedSearch::FormActivate()
{
    TBaseSearch::FormActivate();
    mWords->setFocus();
    // Only the first activation resets the radios and synonyms and reads the history. FormPopulate
    // may then load the last request over these defaults.
    if (activated)
        return;
    activated = true;
    rbPresent->setChecked(true);
    rb5Verse->setChecked(true);
    cbSynonyms->setCurrentIndex(0);
    FormPopulate();
    SearchEnabled();
    mWords->setFocus();
    // The caret goes to the end of the last line that holds something.
    QTextCursor c(mWords->document());
    // Block length counts the block separator, so position + length - 1 is the end of its text. In
    // "a\nbc\n" the last non-empty block "bc" starts at 2 with length 3, which puts the caret at
    // 4, after "c". If every line is empty, the caret stays at 0.
    for (QTextBlock b = mWords->document()->lastBlock(); b.isValid(); b = b.previous()) {
        if (!b.text().isEmpty()) {
            c.setPosition(b.position() + b.length() - 1);
            break;
        }
    }
    mWords->setTextCursor(c);
}

void TAdvancedSearch::FormResize()
{
    TBaseSearch::FormResize();
    fitDescriptionLines();
}

void TAdvancedSearch::fitDescriptionLines()
{
    const bool shown = !lbDesc2->isHidden();
    // The decision takes the current state as well as the memo's height. Toggling only on a change
    // matters because the toggle itself resizes the memo, which calls back here through
    // wordsResized.
    const bool now = DescriptionLinesShown(mWords->height(), shown);
    if (now != shown) {
        lbDesc2->setVisible(now);
        lbDesc3->setVisible(now);
    }
}

void TAdvancedSearch::btHelpClick()
{
    port().showHelp(btHelp, QStringLiteral("Advanced Search"), this);
}

bool TAdvancedSearch::mWordsKeyDown(QKeyEvent *e)
{
    // Only Ctrl+A with no other modifier selects all, and it is consumed.
    if (e->key() == Qt::Key_A && e->modifiers() == Qt::ControlModifier) {
        mWords->selectAll();
        return true;
    }
    // With "Complete" off, every other key goes to the memo unchanged. Otherwise the completion
    // helpers say whether they consumed the key.
    if (!cbAutoComplete->isChecked())
        return false;
    if (IsCharacterKey(e))
        return CompleteKey(mWords, e, completionWords());
    if (IsCompletionNavKey(e))
        return CompleteNavKey(mWords, e, completionWords());
    return false;
}

void TAdvancedSearch::mWordsKeyUp(QKeyEvent *)
{
    SearchEnabled(); // Enter adds a line here; it never starts a search
}

} // namespace qv
