/*
 * Runs the Inspect File window: a folder list, the files of the chosen folder, and one stacked
 * place that shows a file as rich text in Memo1 or as a hexadecimal dump in Dump. A FormatThread
 * job fills the view piece by piece. Control runs from the folder choice to the file choice, which
 * shows a header and the choices the file offers. A view choice then resets the view, writes the
 * header and starts the job, and viewDone records whether the text holds the file's own lines. The
 * single action button carries the mode in its caption, and resetView stops any running job before
 * the views are cleared.
 */
#include "customization/tools/inspect/InspectFile.h"

#include "customization/tools/inspect/InspectDumpView.h"
#include "customization/tools/inspect/InspectEdit.h"
#include "customization/tools/inspect/InspectRules.h"
#include "customization/tools/inspect/InspectThread.h"
#include "foundation/Configuration.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXIO.h"
#include "platform/ui/InputGuards.h"
#include "platform/ui/RichView.h"
#include "platform/ui/Services.h"
#include "viewer/port/MainWindowPort.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTextDocument>
#include <QVBoxLayout>

namespace qv {

// The global form pointer; the destructor clears it only when it points at this form.
TInspectFileForm *InspectFileForm = nullptr;

namespace {

// The action button's idle caption, shown while the button is disabled.
const QString kDash = QStringLiteral("-");
// btActClick deletes only while the button still reads this, so the caption itself is the
// confirmation step.
const QString kYesDelete = QStringLiteral("YES DELETE");

// Auto-default is off, so a button that has focus does not become the window's default for the
// Enter key.
QPushButton *inspectButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

QRadioButton *choice(QWidget *parent, const char *name, const QString &caption)
{
    auto *r = new QRadioButton(caption, parent);
    r->setObjectName(QLatin1String(name));
    return r;
}

QLabel *buddyLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

} // namespace

TInspectFileForm::TInspectFileForm(MainWindowPort &port, QWidget *parent) : TBase(parent), port_(port)
{
    setObjectName(QStringLiteral("InspectFileForm"));
    setWindowTitle(QStringLiteral("Inspect File"));
    resize(519, 484);

    cbDirectory = new QComboBox(this);
    cbDirectory->setObjectName(QStringLiteral("cbDirectory"));
    cbFileList = new QComboBox(this);
    cbFileList->setObjectName(QStringLiteral("cbFileList"));
    cbFileList->setMaxVisibleItems(20);
    WheelOnlyWhenFocused(cbDirectory);
    WheelOnlyWhenFocused(cbFileList);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    rbText = choice(Panel1, "rbText", QStringLiteral("Text display"));
    rbBin16 = choice(Panel1, "rbBin16", QStringLiteral("Binary 16"));
    rbBinary = choice(Panel1, "rbBinary", QStringLiteral("Binary 32"));
    rbDelete = choice(Panel1, "rbDelete", QStringLiteral("Delete"));
    // One exclusive group over all four choices keeps at most one checked; uncheckChoices has to
    // lift the exclusivity to clear it.
    DisplayOpts = new QButtonGroup(Panel1);
    DisplayOpts->setObjectName(QStringLiteral("DisplayOpts"));
    auto *choices = new QHBoxLayout(Panel1);
    choices->setContentsMargins(0, 0, 0, 0);
    for (QRadioButton *r : {rbText, rbBin16, rbBinary, rbDelete}) {
        DisplayOpts->addButton(r);
        choices->addWidget(r);
    }
    cbUnzip = new QCheckBox(QStringLiteral("Unpack"), this);
    cbUnzip->setObjectName(QStringLiteral("cbUnzip"));

    // The action button stays centred on the window whatever the other buttons do.
    actBar_ = new QWidget(this);
    actBar_->setObjectName(QStringLiteral("ActBar"));
    btPrev = inspectButton(actBar_, "btPrev", QStringLiteral("Prev"));
    btNext = inspectButton(actBar_, "btNext", QStringLiteral("Next"));
    auto *bar = new QHBoxLayout(actBar_);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(btPrev);
    bar->addWidget(btNext);
    // btAct is a child of the bar but not in its layout: centreAct places it by hand, the minimum
    // height keeps room for it, and the event filter re-centres it whenever the bar is resized.
    bar->addStretch();
    btAct = inspectButton(actBar_, "btAct", kDash);
    btAct->setMinimumWidth(110);
    btAct->adjustSize();
    actBar_->setMinimumHeight(btAct->sizeHint().height());
    actBar_->installEventFilter(this);

    // Memo1 and Dump share one place; dumpShown tells which is on top, and key presses from either
    // go through eventFilter to Memo1KeyDown.
    views_ = new QStackedWidget(this);
    Memo1 = new RichView(views_);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QTextEdit::NoWrap);
    Memo1->setReadOnly(true);
    Memo1->installEventFilter(this);
    Dump = new inspect::DumpView(views_);
    Dump->setObjectName(QStringLiteral("Dump"));
    Dump->installEventFilter(this);
    views_->addWidget(Memo1);
    views_->addWidget(Dump);

    btHelp = inspectButton(this, "btHelp", QStringLiteral("Help"));
    btClose = inspectButton(this, "btClose", QStringLiteral("CLOSE"));

    auto *top = new QGridLayout;
    top->addWidget(buddyLabel(QStringLiteral("Dir:"), cbDirectory, this), 0, 0);
    top->addWidget(cbDirectory, 0, 1);
    top->addWidget(buddyLabel(QStringLiteral("File:"), cbFileList, this), 1, 0);
    top->addWidget(cbFileList, 1, 1);
    top->setColumnStretch(1, 1);
    auto *views = new QHBoxLayout;
    views->addWidget(Panel1);
    views->addStretch();
    views->addWidget(cbUnzip);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btHelp);
    bottom->addStretch();
    bottom->addWidget(btClose);
    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(views);
    all->addWidget(actBar_);
    all->addWidget(views_, 1);
    all->addLayout(bottom);

    // At most one job runs; its callbacks feed Memo1 or Dump.
    fmtthrd = new inspect::FormatThread(this);

    connect(cbDirectory, &QComboBox::currentIndexChanged, this, [this] { cbDirectoryChange(); });
    connect(cbFileList, &QComboBox::currentIndexChanged, this, [this] { cbFileListChange(); });
    connect(cbUnzip, &QCheckBox::toggled, this, [this] { cbUnzipChange(); });
    // toggled also fires for the button going off; acting only on true means switching views
    // starts just one job. rbDelete's handler gets both directions and checks the state itself.
    connect(rbText, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rbTextClick();
    });
    // Both dump widths share one handler, which reads the checked button to pick 16 or 32.
    for (QRadioButton *r : {rbBin16, rbBinary})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                rbBinaryClick();
        });
    connect(rbDelete, &QRadioButton::toggled, this, [this] { rbDeleteChange(); });
    connect(btAct, &QPushButton::clicked, this, [this] { btActClick(); });
    connect(btPrev, &QPushButton::clicked, this, [this] { btPrevNextClick(false); });
    connect(btNext, &QPushButton::clicked, this, [this] { btPrevNextClick(true); });
    connect(Memo1, &QTextEdit::textChanged, this, [this] { Memo1Change(); });
    connect(btClose, &QPushButton::clicked, this, [this] { btCloseClick(); });
    connect(btHelp, &QPushButton::clicked, this, [this] { btHelpClick(); });

    // The same empty start state FormActivate sets: nothing chosen, no file list, no action.
    uncheckChoices();
    hideChoices();
    resetView();
    setAct(kDash, false);
    Panel1->setEnabled(false);
    cbFileList->setEnabled(false);
}

TInspectFileForm::~TInspectFileForm()
{
    // The job is stopped before the views it feeds are destroyed.
    fmtthrd->stop();
    if (InspectFileForm == this)
        InspectFileForm = nullptr;
}

void TInspectFileForm::FormCreate()
{
    TBase::FormCreate();
    port_.followStyles(Memo1);
}

void TInspectFileForm::FormResize()
{
    TBase::FormResize();
    centreAct();
}

void TInspectFileForm::centreAct()
{
    // x is in the bar's coordinates: the window's centre less half the button, shifted by the
    // bar's left edge. Example: window 519 wide, button 110, bar at x 9 gives (519 - 110) / 2 - 9
    // = 195.
    const int x = (width() - btAct->width()) / 2 - actBar_->x();
    btAct->move(x, (actBar_->height() - btAct->height()) / 2);
    // Raised so it stays on top of Prev or Next when they reach the centre.
    btAct->raise();
}

// ---- window events ----

void TInspectFileForm::showEvent(QShowEvent *event)
{
    TBase::showEvent(event);
    FormActivate();
}

void TInspectFileForm::hideEvent(QHideEvent *event)
{
    FormHide();
    TBase::hideEvent(event);
}

void TInspectFileForm::changeEvent(QEvent *event)
{
    TBase::changeEvent(event);
    // Each activation runs FormActivate again, which refreshes the folder cache every time but
    // rebuilds the lists only when they are empty.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

bool TInspectFileForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == actBar_ && event->type() == QEvent::Resize)
        centreAct();
    // Returning true consumes the key so the view itself does not also act on it.
    if ((watched == Memo1 || watched == Dump) && event->type() == QEvent::KeyPress &&
        Memo1KeyDown(static_cast<QKeyEvent *>(event)))
        return true;
    return TBase::eventFilter(watched, event);
}

void TInspectFileForm::FormActivate()
{
    IO::InitMaps();
    // The folder list persists while the window is shown; FormHide empties it, so each showing
    // reads the configuration and folders afresh.
    if (cbDirectory->count() > 0)
        return;
    inspect::FolderSources sources{ProgramPath, HomePath, UserPath, {}, {}};
    const QString savedTabs = IO::Combine(UserPath, QStringLiteral("SavedTabs"));
    // The kept-tabs folder is offered only when there is a user folder and it holds a SavedTabs
    // directory.
    if (!UserPath.isEmpty() && IO::DirExists(savedTabs))
        sources.savedTabs = savedTabs;
    if (Configuration) {
        const TConfiguration &c = *Configuration;
        sources.configured = {{QStringLiteral("Addtl Paths:"), c.AddtlPaths},
                              {QStringLiteral("HYX Audio:"), c.HYXAudio},
                              {QStringLiteral("HYX Video:"), c.HYXVideo},
                              {QStringLiteral("HYX Digital:"), c.HYXDigital},
                              {QStringLiteral("HYX Images:"), c.HYXImages}};
    }
    // The callback returns the folder's locations as found, or an empty list when the folder does
    // not exist.
    const QStringList entries = inspect::FolderEntries(sources, [](const QString &folder) {
        QStringList found;
        return IO::DirExists(folder, &found) ? found : QStringList();
    });
    {
        // Blocked so filling the list and leaving it with no current entry (index -1) do not run
        // cbDirectoryChange.
        const QSignalBlocker block(cbDirectory);
        cbDirectory->addItems(entries);
        cbDirectory->setCurrentIndex(-1);
    }
    {
        const QSignalBlocker block(cbFileList);
        cbFileList->clear();
    }
    uncheckChoices();
    hideChoices();
    setAct(kDash, false);
    resetView();
    Panel1->setEnabled(false);
    cbFileList->setEnabled(false);
}

void TInspectFileForm::FormHide()
{
    fmtthrd->stop();
    // Blocked so clearing does not run cbDirectoryChange on a window being hidden.
    const QSignalBlocker block(cbDirectory);
    cbDirectory->clear();
}

// ---- folder and file ----

QString TInspectFileForm::chosenFile() const
{
    if (cbFileList->currentIndex() < 0)
        return {};
    const QString full = cbFileList->currentData().toString();
    // Item data holds the full path stored by cbDirectoryChange; an item without it falls back to
    // the folder plus the shown name.
    return full.isEmpty() ? IO::Combine(path, cbFileList->currentText()) : full;
}

void TInspectFileForm::uncheckChoices()
{
    // An exclusive group will not let its checked button be unchecked, so exclusivity is lifted
    // for the loop; the blockers keep the view handlers from running.
    const QSignalBlocker block(DisplayOpts);
    DisplayOpts->setExclusive(false);
    for (QAbstractButton *b : DisplayOpts->buttons()) {
        const QSignalBlocker quiet(b);
        b->setChecked(false);
    }
    DisplayOpts->setExclusive(true);
}

void TInspectFileForm::hideChoices()
{
    // Only the choices that depend on the file are hidden; both dump widths are always offered.
    rbText->hide();
    rbDelete->hide();
    const QSignalBlocker block(cbUnzip);
    cbUnzip->setChecked(false);
    cbUnzip->hide();
}

void TInspectFileForm::setAct(const QString &text, bool enabled)
{
    btAct->setText(text);
    btAct->setEnabled(enabled);
}

void TInspectFileForm::showSpecialCharacters(bool on)
{
    QTextDocument *doc = Memo1->document();
    QTextOption option = doc->defaultTextOption();
    const auto marks = QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators;
    const QTextOption::Flags flags = on ? option.flags() | marks : option.flags() & ~marks;
    // Returns early when the marks are already as asked, leaving the document's option untouched.
    if (flags == option.flags())
        return;
    option.setFlags(flags);
    doc->setDefaultTextOption(option);
}

bool TInspectFileForm::dumpShown() const
{
    return views_->currentWidget() == Dump;
}

void TInspectFileForm::resetView()
{
    // Stopped first so no piece lands in the views after they are cleared.
    fmtthrd->stop();
    views_->setCurrentWidget(Memo1);
    Dump->clear();
    Memo1->clearDocument();
    Memo1->setReadOnly(true);
    showSpecialCharacters(false);
    btPrev->hide();
    btNext->hide();
    // Until a new text view finishes there is nothing to edit.
    fileText_ = false;
    fileLines_.clear();
}

void TInspectFileForm::cbDirectoryChange()
{
    Panel1->setEnabled(false);
    cbFileList->setEnabled(false);
    uncheckChoices();
    hideChoices();
    setAct(kDash, false);
    path.clear();
    resetView();
    const QString entry = cbDirectory->currentText();
    // Only an entry containing ": " yields a folder; any other leaves path empty, and with it the
    // file list.
    if (cbDirectory->currentIndex() >= 0 && entry.contains(QLatin1String(": ")))
        path = inspect::FolderOfEntry(entry);
    const QStringList files = path.isEmpty() ? QStringList() : inspect::SortedFileList(IO::GetFileNames(path, {}));
    {
        const QSignalBlocker block(cbFileList);
        cbFileList->clear();
        for (const QString &f : files)
            cbFileList->addItem(IO::GetFileName(f), f);
        cbFileList->setCurrentIndex(-1);
    }
    if (files.isEmpty())
        return;
    cbFileList->setEnabled(true);
    Panel1->setEnabled(true);
    cbFileList->setCurrentIndex(0); // shows the file
    cbFileList->setFocus();
}

void TInspectFileForm::cbFileListChange()
{
    Panel1->setEnabled(true);
    uncheckChoices();
    hideChoices();
    btAct->setEnabled(false);
    // When no file is current but files are listed, the first is made current silently and then
    // shown.
    if (cbFileList->currentIndex() < 0 && cbFileList->count() > 0) {
        const QSignalBlocker block(cbFileList);
        cbFileList->setCurrentIndex(0);
    }
    if (cbFileList->currentIndex() < 0)
        return;
    resetView();
    setAct(kDash, false);
    const QString file = chosenFile();
    QStringList found;
    // FileExists gives the locations it found and the first is described; unlike header() no blank
    // line follows, and a file above kLargeFile gets a warning line.
    if (IO::FileExists(file, &found)) {
        const QString at = found.first();
        const qint64 size = IO::GetSize(at);
        RichDocument doc;
        doc.addText(at, inspect::kStyleBold, inspect::kParaLeft);
        doc.addText(inspect::ModifiedLine(IO::GetLastWriteTime(at)), inspect::kStyleBold, inspect::kParaLeft);
        doc.addText(inspect::SizeLine(size), inspect::kStyleBold, inspect::kParaLeft);
        if (size > inspect::kLargeFile)
            doc.addText(inspect::kBePatient, inspect::kStyleBoldHL, inspect::kParaIndented);
        Memo1->setRichDocument(std::move(doc));
    }
    // Which choices the file offers, judged without unpacking; the dump choices need no test.
    const inspect::OfferedViews v = inspect::ViewsFor(file, false);
    cbUnzip->setVisible(v.unpack);
    rbText->setVisible(v.text);
    rbDelete->setVisible(v.remove);
}

void TInspectFileForm::cbUnzipChange()
{
    // A changed unpack setting invalidates the view: the job stops, the choices clear, and text is
    // offered only when the file, unpacked or not, allows it.
    fmtthrd->stop();
    uncheckChoices();
    rbText->setVisible(inspect::ViewsFor(chosenFile(), cbUnzip->isChecked()).text);
}

// ---- views ----

RichDocument TInspectFileForm::header(const QString &location, int emptyLineStyle) const
{
    RichDocument doc;
    doc.addText(location, inspect::kStyleBold, inspect::kParaLeft);
    doc.addText(inspect::ModifiedLine(IO::GetLastWriteTime(location)), inspect::kStyleBold, inspect::kParaLeft);
    doc.addText(inspect::SizeLine(IO::GetSize(location)), inspect::kStyleBold, inspect::kParaLeft);
    // The blank separator takes the caller's style: kStyleNormal for text, kStyleBold for the
    // dump.
    doc.addText(QString(), emptyLineStyle, inspect::kParaLeft);
    return doc;
}

void TInspectFileForm::startView(const inspect::JobRequest &request)
{
    // Copied into the callbacks, which run after request has gone.
    const bool text = request.text;
    fmtthrd->start(
        request,
        [this, text](std::vector<inspect::Piece> &pieces) {
            if (!text) {
                Dump->append(pieces);
                return;
            }
            RichDocument &doc = Memo1->richDocument();
            for (const inspect::Piece &piece : pieces)
                for (const RichItem &item : piece.items.items())
                    doc.addItem(item);
            Memo1->formatTail();
        },
        [this, text](const inspect::JobOutcome &outcome) { viewDone(outcome, text); });
}

void TInspectFileForm::viewDone(const inspect::JobOutcome &outcome, bool text)
{
    // Both views go back to the top, whichever one was filled.
    Dump->scrollToLine(0);
    Memo1->moveCursor(QTextCursor::Start);
    Memo1->ensureCursorVisible();
    if (text) {
        Memo1->setReadOnly(true);
        setAct(kDash, false);
        showSpecialCharacters(false);
        fileText_ = outcome.fileText;
        // The lines are kept only when the job read the whole file as text; they are what Edit
        // puts in the editor.
        fileLines_ = outcome.fileText ? outcome.lines : QStringList();
        if (UpdateEnabled())
            setAct(QStringLiteral("Edit"), true);
    }
    // Prev and Next appear only when the job produced headings.
    btPrev->setVisible(outcome.headings);
    btNext->setVisible(outcome.headings);
}

QString TInspectFileForm::beginView()
{
    resetView();
    setAct(kDash, false);
    QStringList found;
    // Empty when the chosen file no longer exists; the callers then start no view.
    return IO::FileExists(chosenFile(), &found) ? found.first() : QString();
}

void TInspectFileForm::rbTextClick()
{
    if (!rbText->isChecked())
        return;
    const QString at = beginView();
    if (at.isEmpty())
        return;
    Memo1->setRichDocument(header(at, inspect::kStyleNormal));
    startView({at, true, 16, cbUnzip->isChecked()});
}

void TInspectFileForm::rbBinaryClick()
{
    // 0 when neither dump width is checked, which ends the call.
    const int width = rbBin16->isChecked() ? 16 : rbBinary->isChecked() ? 32 : 0;
    if (width == 0)
        return;
    const QString at = beginView();
    if (at.isEmpty())
        return;
    // The dump takes the text view's styles so its header looks the same; the header goes in
    // before any of the job's pieces.
    Dump->setStyles(Memo1->richStyles());
    inspect::Piece head;
    head.items = header(at, inspect::kStyleBold);
    Dump->append(head);
    views_->setCurrentWidget(Dump);
    startView({at, false, width, cbUnzip->isChecked()});
}

void TInspectFileForm::rbDeleteChange()
{
    if (rbDelete->isChecked())
        setAct(kYesDelete, true);
}

bool TInspectFileForm::UpdateEnabled()
{
    // Editing needs the text view, a file read whole as its own text, and a document that
    // HoldsEditableText accepts under the main window's style map.
    return rbText->isChecked() && fileText_ && inspect::HoldsEditableText(Memo1->richDocument(), port_.styleMap());
}

// ---- edit, write, delete ----

void TInspectFileForm::btActClick()
{
    // Deletion runs only while rbDelete is offered and checked and the caption still reads YES
    // DELETE; afterwards the caption changes and the button is disabled, so a second click cannot
    // delete again.
    if (rbDelete->isVisible() && rbDelete->isChecked() && btAct->text() == kYesDelete) {
        const QString file = chosenFile();
        if (!inspect::ListedFileExists(file))
            return; // gone already
        // The job may still be reading the file, so it stops before the deletion.
        fmtthrd->stop();
        const bool deleted = inspect::DeleteListedFile(file);
        uncheckChoices();
        if (deleted) {
            // Rebuilds the same folder's file list, which also resets the choices and caption; the
            // caption set below then replaces "-".
            cbDirectoryChange();
            port_.updateBooks();
        }
        setAct(deleted ? QStringLiteral("Deleted") : QStringLiteral("NOT Deleted"), false);
        return;
    }
    if (!rbText->isChecked() || !UpdateEnabled())
        return;
    // The first click, while the view is read-only, turns it into an editor; later clicks write.
    if (Memo1->isReadOnly()) {
        // The editor holds the file's lines as they are, one paragraph each (so
        // a direction control still turns only its own line): what Update
        // writes is the file's text and the user's changes, nothing the view added.
        RichDocument doc;
        const RichDocument &shown = Memo1->richDocument();
        // Items 0 to 3 are the header rbTextClick put in: location, modified time, size and the
        // blank line.
        for (int i = 0; i < 4; ++i)
            doc.addItem(shown.item(i));
        for (const QString &line : fileLines_)
            doc.addText(line, inspect::kStyleNormal, inspect::kParaLeft);
        // An empty file still gets one paragraph to type in.
        if (fileLines_.isEmpty())
            doc.addText(QString(), inspect::kStyleNormal, inspect::kParaLeft);
        Memo1->setRichDocument(std::move(doc));
        // setRichDocument ran while still read-only, so Memo1Change ignored it; the caption
        // becomes Update on the first edit.
        setAct(QStringLiteral("Unchanged"), false);
        showSpecialCharacters(true);
        Memo1->setReadOnly(false);
        Memo1->setFocus();
        return;
    }
    const QString file = chosenFile();
    QString error;
    // ContentLines takes the lines back out of the document under the style map; on failure the
    // message is shown and the caption stays Update, so writing can be tried again.
    if (!inspect::WriteLinesCrLf(file, inspect::ContentLines(Memo1->richDocument(), port_.styleMap()), &error)) {
        services().messages().information(this, windowTitle(), error);
        return;
    }
    setAct(QStringLiteral("Written"), false);
    ReplaceSettingsObjects(file);
}

void TInspectFileForm::Memo1Change()
{
    // Changes while read-only come from the view being filled, not from the user.
    if (Memo1->isReadOnly())
        return;
    // While the document stays editable the button offers Update; otherwise it is disabled.
    if (UpdateEnabled())
        setAct(QStringLiteral("Update"), true);
    else
        btAct->setEnabled(false);
}

// ---- keys and headings ----

bool TInspectFileForm::Memo1KeyDown(QKeyEvent *event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int key = event->key();
    const bool dump = dumpShown();
    // Ctrl+A selects everything in whichever view is shown.
    if (ctrl && key == Qt::Key_A) {
        if (dump)
            Dump->selectAll();
        else
            Memo1->selectAll();
        return true;
    }
    // Ctrl+C is taken only with a selection; Dump's copy fails when more than kMostCopiedLines
    // lines are selected, and that limit is reported.
    if (ctrl && key == Qt::Key_C && (dump ? Dump->hasSelection() : Memo1->textCursor().hasSelection())) {
        if (dump) {
            if (!Dump->copy())
                services().messages().information(
                    this, windowTitle(),
                    QStringLiteral("The selection holds %1 lines; at most %2 are copied at a time.")
                        .arg(Dump->selectedLines())
                        .arg(inspect::DumpView::kMostCopiedLines));
        } else
            Memo1->copy();
        return true;
    }
    // N and P move between headings in the dump or read-only text; in the editor they need Ctrl so
    // the letters can still be typed.
    if ((key == Qt::Key_N || key == Qt::Key_P) && (dump || Memo1->isReadOnly() || ctrl))
        return btPrevNextClick(key == Qt::Key_N);
    return false;
}

bool TInspectFileForm::btPrevNextClick(bool next)
{
    if (dumpShown()) {
        // NextHeading gives the heading's item index, or -1 when there is none in that direction.
        const int target = inspect::NextHeading(Dump->document(), Dump->caretItem(), next);
        if (target >= 0)
            Dump->selectItem(target);
        return target >= 0;
    }
    const int target = inspect::NextHeading(Memo1->richDocument(), Memo1->caretPos().item, next);
    if (target < 0)
        return false;
    // The target heading is selected from the start of its item.
    RichPos at;
    at.item = target;
    Memo1->selectItem(at);
    Memo1->ensureCursorVisible();
    return true;
}

void TInspectFileForm::btCloseClick()
{
    hide();
}

void TInspectFileForm::btHelpClick()
{
    port_.showHelp(this, QStringLiteral("Inspect File"), this);
}

} // namespace qv
