/*
 * Builds the simple search window on top of TBaseSearch, adding a one-line words box, a
 * verse-or-chapter range and a Help button to the base's request area and header row. formState
 * gathers the words, range, synonym index and items, and books into a SimpleForm, which FormtoXML
 * turns into a request document together with the history. XMLtoForm loads such a document back.
 * SearchEnabled turns the search button on only when there are words and a checked, enabled book.
 * Keys in the words box reach edWordsKeyDown and edWordsKeyUp through the base's wordsKeyDown and
 * wordsKeyUp overrides.
 */
#include "search/SimpleSearchForm.h"

#include "search/completion/SpellChecker.h"
#include "search/history/HistoryBar.h"
#include "viewer/port/MainWindowPort.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

namespace qv {

TSimpleSearch *SimpleSearch = nullptr;

TSimpleSearch::TSimpleSearch(MainWindowPort &port, QWidget *parent) : TBaseSearch(port, parent)
{
    setObjectName(QStringLiteral("SimpleSearch"));
    setWindowTitle(QStringLiteral("Simple Search"));
    setMinimumHeight(330);
    // This window has no Cancel.
    btCancel->hide();

    edWords = new QPlainTextEdit(this);
    edWords->setObjectName(QStringLiteral("edWords"));
    edWords->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edWords->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edWords->setLineWrapMode(QPlainTextEdit::NoWrap);
    edWords->setTabChangesFocus(true);
    const int margin = int(edWords->document()->documentMargin());
    // The height fits exactly one line: line spacing, plus the document margin and the frame on
    // each side, plus 2. For example, spacing 16, margin 4 and frame 1 give 16 + 8 + 2 + 2 = 28.
    edWords->setFixedHeight(edWords->fontMetrics().lineSpacing() + 2 * margin + 2 * edWords->frameWidth() + 2);
    lbFor->setBuddy(edWords);

    pnWords = new QWidget(this);
    pnWords->setObjectName(QStringLiteral("pnWords"));
    lbRange = new QLabel(QStringLiteral("Search &Range"), pnWords);
    lbRange->setObjectName(QStringLiteral("lbRange"));
    rbVerse = new QRadioButton(QStringLiteral("Within &Verse"), pnWords);
    rbVerse->setObjectName(QStringLiteral("rbVerse"));
    rbVerse->setChecked(true);
    rbChapter = new QRadioButton(QStringLiteral("Within Chap&ter"), pnWords);
    rbChapter->setObjectName(QStringLiteral("rbChapter"));
    lbRange->setBuddy(rbVerse);
    auto *range = new QHBoxLayout(pnWords);
    range->setContentsMargins(0, 0, 0, 0);
    range->addWidget(lbRange);
    range->addSpacing(8);
    range->addWidget(rbVerse);
    range->addWidget(rbChapter);
    range->addStretch(1);

    btHelp = new QPushButton(QStringLiteral("Help"), this);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    // Without autoDefault, focusing Help does not make it the default button in place of Search.
    btHelp->setAutoDefault(false);
    headerRow()->addWidget(btHelp);

    requestArea()->addWidget(edWords);
    requestArea()->addWidget(pnWords);

    setFocusProxy(edWords);
    watchWords(edWords);
    connect(edWords, &QPlainTextEdit::textChanged, this, [this] { SearchEnabled(); });
    connect(btHelp, &QPushButton::clicked, this, [this] { btHelpClick(); });
}

SimpleForm TSimpleSearch::formState() const
{
    SimpleForm f;
    f.words = edWords->toPlainText();
    f.verse = rbVerse->isChecked();
    f.chapter = rbChapter->isChecked();
    f.synonymIndex = cbSynonyms->currentIndex();
    f.synonymItems = synonymItems();
    f.books = bookEntries();
    return f;
}

QString TSimpleSearch::FormtoXML()
{
    return SimpleFormtoXML(Searches, historyValue(), formState());
}

void TSimpleSearch::XMLtoForm(const QString &xml, bool adjust)
{
    // The base part is loaded first. If the simple fields do not parse, the range, synonyms, words
    // and books keep their current state.
    TBaseSearch::XMLtoForm(xml, adjust);
    const auto loaded = SimpleFromDocument(xml, synonymItems());
    if (!loaded)
        return;
    (loaded->chapter ? rbChapter : rbVerse)->setChecked(true);
    cbSynonyms->setCurrentIndex(loaded->synonymIndex);
    // The words are cleared and all books unchecked before the new ones are set, so nothing from
    // the previous request is left.
    edWords->clear();
    uncheckBooks();
    edWords->setPlainText(loaded->words);
    SetBooks(loaded->books);
    SearchEnabled();
}

void TSimpleSearch::SearchEnabled()
{
    const bool on = !edWords->toPlainText().trimmed().isEmpty() && AnyBookChosen(bookEntries());
    btSearch->setEnabled(on);
    // Search is the default button only while it can run.
    btSearch->setDefault(on);
}

void TSimpleSearch::btClearClick()
{
    edWords->clear();
    // With 3 searches the bar goes to 4 of 1..4, one past the last entry, and nothing is loaded
    // there.
    const int past = int(Searches.size()) + 1;
    setHistoryBar(1, past, past); // the bar's handler writes the label
    edWords->setFocus();
    SearchEnabled();
}

void TSimpleSearch::FormPopulate()
{
    // Reads the history from the "SimpleSearch" section through the base overload.
    FormPopulate(QStringLiteral("SimpleSearch"));
}

void TSimpleSearch::FormActivate()
{
    TBaseSearch::FormActivate();
    // Only the first activation resets the range to verse and the synonyms to index 0, and reads
    // the history. Later activations only move the focus and the cursor.
    if (!activated) {
        activated = true;
        rbVerse->setChecked(true);
        cbSynonyms->setCurrentIndex(0);
        FormPopulate();
        SearchEnabled();
    }
    edWords->setFocus();
    edWords->moveCursor(QTextCursor::End);
}

void TSimpleSearch::btHelpClick()
{
    port().showHelp(btHelp, QStringLiteral("Simple Search"), this);
}

bool TSimpleSearch::edWordsKeyDown(QKeyEvent *e)
{
    // A pasted or typed line break is joined into the one line.
    const QString text = edWords->toPlainText();
    if (text.contains(u'\n')) {
        QString joined = text;
        // "\r\n" is replaced first, so it becomes one space and not two: "a\r\nb" becomes "a b".
        joined.replace(QLatin1String("\r\n"), QLatin1String(" "));
        joined.replace(u'\n', u' ');
        joined.replace(u'\r', u' ');
        edWords->setPlainText(joined);
        edWords->setFocus();
        edWords->moveCursor(QTextCursor::End);
    }
    // Ctrl+A selects all the words in every mode.
    if (e->key() == Qt::Key_A && e->modifiers() == Qt::ControlModifier) {
        edWords->selectAll();
        return true;
    }
    // With autocomplete off, every other key is left to the box's own handling.
    if (!cbAutoComplete->isChecked())
        return false;
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return true; // no line break: the key's release starts the search
    // Character and navigation keys go to the completion helpers with the current completion
    // words, which report whether they used the key.
    if (IsCharacterKey(e))
        return CompleteKey(edWords, e, completionWords());
    if (IsCompletionNavKey(e))
        return CompleteNavKey(edWords, e, completionWords());
    return false;
}

void TSimpleSearch::edWordsKeyUp(QKeyEvent *e)
{
    SearchEnabled();
    // The search starts on the release of Return or Enter, not on an auto-repeat, and only while
    // Search is enabled.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !e->isAutoRepeat() && btSearch->isEnabled())
        btSearchClick();
}

} // namespace qv
