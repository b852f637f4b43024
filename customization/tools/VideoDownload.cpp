/*
 * Builds the Video Download window, which collects yt-dlp script settings, restores them from and
 * saves them to the home INI file, and writes the generated scripts into the chosen parent folder.
 * Each time the window is shown or activated it re-reads the links file and merges it into the
 * group memo together with predef, the groups remembered from stored settings and earlier runs.
 * Every edit, memo, check box and the BAT radio button run OnChange, which enables Create only
 * when the inputs are ready and hides earlier result labels. btCreateClick validates the input,
 * stores the settings, then writes the scripts, and stops at the first failure, which it reports
 * in lbFailed.
 */
#include "customization/tools/VideoDownload.h"

#include "foundation/Configuration.h"
#include "foundation/IniStrings.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "foundation/QXIO.h"
#include "viewer/port/MainWindowPort.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include <limits>
#include <stdexcept>

namespace qv {

// The window's global instance; it starts null and nothing in this file sets it.
TVideoDL *VideoDL = nullptr;

namespace {

// All options are stored as one value under this section and key of the home INI file.
const QString kVideoSection = QStringLiteral("Options");
const QString kVideoKey = QStringLiteral("VideoDownload");
// Used as the initial parameters and whenever a restored value leaves the edit empty.
const QString kDefaultParams = QStringLiteral("-f bv+ba");

// Drops trailing empty lines only, so a final newline adds no entry while blank lines in the
// middle stay: "a\n\nb\n\n" gives ["a", "", "b"], and an empty memo gives an empty list rather
// than [""].
QStringList memoLines(const QPlainTextEdit *m)
{
    QStringList lines = m->toPlainText().split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Read again on every activation and on every Create, so edits made outside the window are picked
// up.
QString linksFile()
{
    return IO::Combine(HomePath, QStringLiteral("HYX_Links.txt"));
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
// leaves an earlier script whole; a failed open, a short write or a failed commit throws, and
// btCreateClick catches it.
void writeWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error((path + QStringLiteral(": ") + f.errorString()).toStdString());
}

} // namespace

TVideoDL::TVideoDL(MainWindowPort &port, QWidget *parent) : TBase(parent), port_(port)
{
    setObjectName(QStringLiteral("VideoDL"));
    setWindowTitle(QStringLiteral("Video Download"));
    resize(535, 440);
    setMinimumSize(500, 440);

    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(6, 4, 6, 4);
    top->setSpacing(3);
    auto *title = new QLabel(QStringLiteral("Create YT-DLP Video Download Scripts"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    top->addWidget(title);

    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(1);
    top->addLayout(grid);
    int row = 0;
    // Puts the label on its own row across both columns and the edit on the next row; with a
    // button, the edit takes column 0 and the button column 1. Each call advances row by two.
    auto addEdit = [&](QLineEdit *&ed, const char *name, const QString &label, QPushButton *button = nullptr) {
        ed = new QLineEdit(this);
        ed->setObjectName(QLatin1String(name));
        // Stored whole: Qt's default limit would cut a long value without a word.
        ed->setMaxLength(std::numeric_limits<int>::max());
        auto *l = new QLabel(label, this);
        l->setBuddy(ed);
        grid->addWidget(l, row++, 0, 1, 2);
        grid->addWidget(ed, row, 0, 1, button ? 1 : 2);
        if (button)
            grid->addWidget(button, row, 1);
        ++row;
    };
    btVideo = new QPushButton(QStringLiteral("+"), this);
    btVideo->setObjectName(QStringLiteral("btVideo"));
    btVideo->setFixedWidth(28);
    addEdit(edParent, "edParent", QStringLiteral("Video Parent + Scripts &Folder"), btVideo);
    // Only column 0 stretches, so the "+" button keeps its fixed width as the window grows.
    grid->setColumnStretch(0, 1);
    addEdit(edPath, "edPath", QStringLiteral("&YT-DLP Path/Executable [if needed]"));
    addEdit(edForeign, "edForeign", QStringLiteral("If for another system, that parent f&older"));
    addEdit(edParams, "edParams", QStringLiteral("YT-DLP &Parameters  (-f bv+ba)"));
    edParams->setText(kDefaultParams);
    addEdit(edEJS, "edEJS",
            QStringLiteral("&External Javascript runtime (deno default, recommended), see HELP documentation"));
    edEJS->setPlaceholderText(QStringLiteral("DENO [ :%1 ]").arg(QDir::homePath() + QStringLiteral("/.deno/bin/deno")));

    auto *memos = new QHBoxLayout;
    top->addLayout(memos, 1);
    // Each memo gets its own equally stretched column; NoWrap keeps a long entry on one visible
    // line, matching memoLines, which splits on newlines.
    auto addMemo = [&](QPlainTextEdit *&m, const char *name, const QString &label) {
        auto *col = new QVBoxLayout;
        m = new QPlainTextEdit(this);
        m->setObjectName(QLatin1String(name));
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
        m->setMinimumHeight(50);
        auto *l = new QLabel(label, this);
        l->setBuddy(m);
        col->addWidget(l);
        col->addWidget(m, 1);
        memos->addLayout(col, 1);
    };
    addMemo(mGroups, "mGroups", QStringLiteral("&Group (count) : SubFolder or SKIP [: Abbrev]"));
    addMemo(mRemove, "mRemove", QStringLiteral("Strings to &Remove or |Replace"));

    auto *opts = new QGridLayout;
    opts->setVerticalSpacing(0);
    top->addLayout(opts);
    // Every toggle runs OnChange, so Create's state and the result labels follow the options.
    auto check = [this](QCheckBox *&c, const char *name, const QString &caption, bool on) {
        c = new QCheckBox(caption, this);
        c->setObjectName(QLatin1String(name));
        c->setChecked(on);
        connect(c, &QCheckBox::toggled, this, [this] { OnChange(); });
    };
    check(cbSkipIfHave, "cbSkipIfHave", QStringLiteral("&Skip download if any version present"), true);
    check(cbMoveNum, "cbMoveNum", QStringLiteral("Move &Number to front"), true);
    check(cbIncID, "cbIncID", QStringLiteral("Include &ID in name"), true);
    check(cbIncGroup, "cbIncGroup", QStringLiteral("Append Group &Abbrev to name"), true);
    check(cbAddDate, "cbAddDate", QStringLiteral("Add &Date on duplicate titles"), true);
    check(cbMP4, "cbMP4", QStringLiteral(".MP&4"), false);
    check(cbMKV, "cbMKV", QStringLiteral(".MK&V"), false);
    opts->addWidget(cbSkipIfHave, 0, 0);
    opts->addWidget(cbMoveNum, 1, 0);
    opts->addWidget(cbIncID, 2, 0);
    opts->addWidget(cbIncGroup, 0, 1);
    opts->addWidget(cbAddDate, 1, 1);
    auto *out = new QHBoxLayout;
    out->addWidget(new QLabel(QStringLiteral("Output options"), this));
    out->addWidget(cbMP4);
    out->addWidget(cbMKV);
    out->addStretch(1);
    opts->addLayout(out, 2, 1);
    rbBAT = new QRadioButton(QStringLiteral("BAT script for &Windows"), this);
    rbBAT->setObjectName(QStringLiteral("rbBAT"));
    rbBASH = new QRadioButton(QStringLiteral("Bash script for &Mac/linux"), this);
    rbBASH->setObjectName(QStringLiteral("rbBASH"));
    rbBASH->setChecked(true);
    opts->addWidget(rbBAT, 3, 0);
    opts->addWidget(rbBASH, 3, 1);
    // Only rbBAT is connected: the two radio buttons share a parent and are exclusive, so
    // switching either way toggles rbBAT, and OnChange runs once per switch.
    connect(rbBAT, &QRadioButton::toggled, this, [this] { OnChange(); });

    auto *bottom = new QHBoxLayout;
    top->addLayout(bottom);
    btCreate = new QPushButton(QStringLiteral("&Create Scripts"), this);
    btCreate->setObjectName(QStringLiteral("btCreate"));
    btHelp = new QPushButton(QStringLiteral("&Help"), this);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    // Result labels start hidden; they are mouse-selectable so an error message or a script path
    // can be copied.
    auto label = [this](QLabel *&l, const char *name, const QString &text) {
        l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->setWordWrap(true);
        l->hide();
    };
    label(lbSuccess, "lbSuccess", QStringLiteral("Scripts written"));
    label(lbFailed, "lbFailed", QStringLiteral("Error writing scripts"));
    label(lbNeed, "lbNeed", QStringLiteral("Need: Scripts Folder, Group(s), and either/both .MP4/.MKV"));
    bottom->addWidget(btCreate);
    auto *lines = new QVBoxLayout;
    lines->addWidget(lbSuccess);
    lines->addWidget(lbFailed);
    lines->addWidget(lbNeed);
    bottom->addLayout(lines, 1);
    bottom->addWidget(btHelp);

    // Any text change re-checks readiness and hides a result from the previous Create.
    for (QLineEdit *ed : {edParent, edPath, edForeign, edParams, edEJS})
        connect(ed, &QLineEdit::textChanged, this, [this] { OnChange(); });
    for (QPlainTextEdit *m : {mGroups, mRemove})
        connect(m, &QPlainTextEdit::textChanged, this, [this] { OnChange(); });
    connect(btCreate, &QPushButton::clicked, this, [this] { btCreateClick(); });
    connect(btHelp, &QPushButton::clicked, this, [this] { bHelpClick(); });
    connect(btVideo, &QPushButton::clicked, this, [this] { edPathLookupEnter(); });
}

// Resets predef and the script kind, then loads the controls only when the INI holds a non-empty
// stored value that parses.
void TVideoDL::FormCreate()
{
    TBase::FormCreate();
    predef.clear();
    rbBASH->setChecked(true);
    video::VideoOptions o;
    o.mp4 = cbMP4->isChecked();
    o.mkv = cbMKV->isChecked();
    if (HomeIni) {
        const QString stored = HomeIni->ReadString(kVideoSection, kVideoKey, QString());
        if (!stored.isEmpty()) {
            // The stored value is prefixed with "VideoDownload=" to form a line
            // IniString::FromString can parse; if parsing fails, the controls keep their defaults.
            if (const auto node = IniString::FromString(kVideoKey + QLatin1Char('=') + stored)) {
                video::ReadOptions(*node, o);
                // Stored groups go into predef, not into the memo; they reach mGroups through
                // FormActivate's merge with the links file.
                predef = video::ParsePredef(o.groups);
                mRemove->setPlainText(o.remRepl.join(QLatin1Char('\n')));
                cbAddDate->setChecked(o.addDate);
                cbIncID->setChecked(o.incId);
                cbIncGroup->setChecked(o.incGrp);
                cbMoveNum->setChecked(o.moveNum);
                cbSkipIfHave->setChecked(o.skip);
                edEJS->setText(o.ejs);
                edForeign->setText(o.foreign);
                edParent->setText(o.videoPath);
                edPath->setText(o.ytdlpPath);
                edParams->setText(o.ytdlpParms);
                (o.bat ? rbBAT : rbBASH)->setChecked(true);
                cbMP4->setChecked(o.mp4);
                cbMKV->setChecked(o.mkv);
            }
        }
    }
    // A stored empty parameters value falls back to the default.
    if (edParams->text().isEmpty())
        edParams->setText(kDefaultParams);
    OnChange();
    edParent->setFocus();
}

void TVideoDL::showEvent(QShowEvent *event)
{
    TBase::showEvent(event);
    // Each show re-reads the links file and refreshes the group memo.
    FormActivate();
}

void TVideoDL::changeEvent(QEvent *event)
{
    TBase::changeEvent(event);
    // The links file may have changed while another window was in front.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TVideoDL::FormActivate()
{
    const QStringList links = IO::GetLines(linksFile());
    // The merged list comes from the memo's current lines, the links file and predef.
    const QStringList merged = video::MergeLinksGroups(memoLines(mGroups), links, predef);
    // The memo is rewritten only when the merge changes it; setPlainText would otherwise reset the
    // cursor and the undo history on every activation.
    if (merged != memoLines(mGroups))
        mGroups->setPlainText(merged.join(QLatin1Char('\n')));
    // An empty parent is filled from the first comma-separated entry of Configuration->HYXVideo,
    // or HomePath/HYXvideo when that setting is empty or unavailable.
    if (edParent->text().isEmpty()) {
        const QString folders = Configuration ? Configuration->HYXVideo : QString();
        if (!folders.isEmpty()) {
            QString first = folders.section(QLatin1Char(','), 0, 0);
            // A trailing separator is chopped so that GetPathName receives the folder without a
            // trailing separator.
            if (first.endsWith(QLatin1Char('\\')) || first.endsWith(QLatin1Char('/')))
                first.chop(1);
            edParent->setText(IO::GetPathName(first));
        } else {
            edParent->setText(IO::Combine(HomePath, QStringLiteral("HYXvideo")));
        }
    }
    OnChange();
}

void TVideoDL::OnChange()
{
    // The groups text is trimmed, so a memo holding only spaces or newlines counts as empty; the
    // parent is not trimmed. Example: a group line and a parent with neither .MP4 nor .MKV checked
    // leaves Create disabled and shows lbNeed.
    const bool ready = !mGroups->toPlainText().trimmed().isEmpty() && !edParent->text().isEmpty() &&
                       (cbMP4->isChecked() || cbMKV->isChecked());
    btCreate->setEnabled(ready);
    lbSuccess->hide();
    lbFailed->hide();
    lbNeed->setVisible(!ready);
}

// Gathers the settings to store. groups stays empty here; btCreateClick fills it from the parsed
// groups.
video::VideoOptions TVideoDL::options() const
{
    video::VideoOptions o;
    o.videoPath = edParent->text();
    o.foreign = edForeign->text();
    o.ytdlpPath = edPath->text();
    o.ytdlpParms = edParams->text();
    o.ejs = edEJS->text();
    o.mp4 = cbMP4->isChecked();
    o.mkv = cbMKV->isChecked();
    o.bat = rbBAT->isChecked();
    o.skip = cbSkipIfHave->isChecked();
    o.moveNum = cbMoveNum->isChecked();
    o.incId = cbIncID->isChecked();
    o.incGrp = cbIncGroup->isChecked();
    o.addDate = cbAddDate->isChecked();
    o.remRepl = memoLines(mRemove);
    return o;
}

void TVideoDL::showFailure(const QString &message)
{
    // An empty message shows only the generic text; otherwise the detail follows after "--".
    lbFailed->setText(message.isEmpty() ? QStringLiteral("Error writing scripts")
                                        : QStringLiteral("Error writing scripts--") + message);
    lbFailed->show();
}

void TVideoDL::btCreateClick()
{
    lbSuccess->hide();
    lbFailed->hide();
    lbNeed->hide();
    const QString parent = edParent->text();
    // With an empty parent, the method returns with every result label hidden and focus on the
    // folder edit.
    if (parent.isEmpty()) {
        edParent->setFocus();
        return;
    }
    IO::InitMaps();
    video::RunInput in;
    in.parent = parent;
    in.foreign = edForeign->text();
    in.script.kind = rbBAT->isChecked() ? video::ScriptKind::Batch : video::ScriptKind::Shell;
    in.script.program = edPath->text();
    in.script.params = edParams->text();
    in.script.mp4 = cbMP4->isChecked();
    in.script.mkv = cbMKV->isChecked();
    in.script.ejs = edEJS->text();
    in.names.moveNum = cbMoveNum->isChecked();
    in.names.incId = cbIncID->isChecked();
    in.names.incGroup = cbIncGroup->isChecked();
    in.names.addDate = cbAddDate->isChecked();
    in.names.remove = memoLines(mRemove);
    in.skipIfHave = cbSkipIfHave->isChecked();
    // Existing files are indexed only for a local run, meaning no foreign folder is given and the
    // parent exists; when scripts are for another system, its files cannot be seen here.
    const bool scan = in.foreign.isEmpty() && IO::DirExists(parent);
    in.groupLines = memoLines(mGroups);
    for (const QString &line : in.groupLines) {
        video::Group g = video::Group::Create(line);
        // Lines whose parsed group name is empty are left out of the groups passed to BuildScripts
        // and of the stored settings, but stay in groupLines.
        if (g.name.isEmpty())
            continue;
        // A group without a subfolder uses the parent itself; one whose subfolder does not exist
        // gets no indexed files.
        const QString folder = g.dir.isEmpty() ? parent : IO::Combine(parent, g.dir);
        if (scan && (g.dir.isEmpty() || IO::DirExists(folder)))
            for (const QString &file : IO::GetFileNames(folder, QString()))
                g.files[FileNumber(file)] << file;
        in.groups << g;
    }
    // Duplicate group names are refused before anything is stored or written.
    const QStringList dups = video::DuplicateGroups(in.groups);
    if (!dups.isEmpty()) {
        showFailure(QStringLiteral("the same group name more than once: ") + dups.join(QStringLiteral(", ")));
        return;
    }
    // Before anything is stored: a control character would reach the settings file too.
    if (const QString problem = video::FieldProblem(in); !problem.isEmpty()) {
        showFailure(problem);
        return;
    }

    video::VideoOptions o = options();
    // Groups are stored in the parsed "name:dir:abbrev" form, not as the memo's raw lines.
    for (const video::Group &g : in.groups)
        o.groups << g.name + QLatin1Char(':') + g.dir + QLatin1Char(':') + g.abbrev;
    // Settings are written and flushed before any script, so an INI failure stops the run with no
    // script written.
    if (HomeIni) {
        HomeIni->WriteString(kVideoSection, kVideoKey, video::StoreOptions(o)->StoredValue());
        try {
            HomeIni->UpdateFile();
        } catch (const IniFileError &e) {
            showFailure(e.message());
            return;
        }
    }

    in.links = IO::GetLines(linksFile());
    // With no links, the settings are already saved but no script is built, and no result label is
    // shown.
    if (in.links.isEmpty())
        return;
    const video::RunResult res = video::BuildScripts(in);
    if (!res.refused.isEmpty()) {
        showFailure(res.refused);
        return;
    }
    // Groups BuildScripts remembers are added to predef, replacing entries with the same key, so
    // later merges keep them.
    for (auto it = res.remembered.constBegin(); it != res.remembered.constEnd(); ++it)
        predef.insert(it.key(), it.value());
    try {
        // mkpath also makes missing ancestors and succeeds when the folder already exists.
        if (!QDir().mkpath(parent))
            throw std::runtime_error((parent + QStringLiteral(": the folder cannot be made")).toStdString());
        // Files are written in order; a failure stops at that file, leaving the ones before it
        // written and registered with IO::FileAdd.
        for (const video::ScriptFile &f : res.files) {
            const QString path = IO::Combine(parent, f.name);
            writeWhole(path, f.bytes);
            IO::FileAdd(path);
        }
    } catch (const std::exception &e) {
        showFailure(QString::fromUtf8(e.what()));
        return;
    }
    // The message names the master script; lines BuildScripts skipped are counted, and each rename
    // note is appended.
    QString text = QStringLiteral("Scripts written -- run ") + IO::Combine(parent, video::MasterName(in.script.kind));
    if (!res.skipped.isEmpty())
        text += QStringLiteral(" (%1 lines left out: they cannot be written safely)").arg(res.skipped.size());
    for (const QString &note : res.renamed)
        text += QStringLiteral("; ") + note + QStringLiteral(" (") + video::MasterName(in.script.kind) +
                QStringLiteral(" runs every group)");
    lbSuccess->setText(text);
    lbSuccess->show();
}

void TVideoDL::edPathLookupEnter()
{
    // The picker writes the chosen folders back into edParent; the regex names the video
    // extensions whose folders the picker marks.
    port_.pickFolders(QStringLiteral("Pick PARENT folder for video content"), edParent,
                      QStringLiteral(".mp4|.mov|.mkv|.avi"), QStringLiteral("*"));
}

void TVideoDL::bHelpClick()
{
    // Opens the help topic for this window through the main window port.
    port_.showHelp(btHelp, QStringLiteral("Video Download capability"), this);
}

} // namespace qv
