#include "viewer/kept/KeptTabs.h"

#include "book/file/Book.h"
#include "foundation/ErrorLog.h"
#include "foundation/IniStrings.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "foundation/QXIO.h"
#include "foundation/TextRules.h"
#include "foundation/ui/DisplayMemoForm.h"
#include "foundation/ui/ImageUnit.h"
#include "platform/core/RichDocument.h"
#include "platform/core/RichDocumentFile.h"
#include "platform/core/Threads.h"
#include "platform/ui/RichView.h"
#include "platform/ui/TabControl.h"
#include "viewer/kept/KeptTabRules.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerClock.h"
#include "viewer/open/OpenTab.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <exception>
#include <stdexcept>

#include <sys/stat.h>

namespace qv {

namespace {

const QString kOpenPanels = QStringLiteral("OpenPanels");

// Failures of keeping and re-opening go to the information window.
void reportKept(const QString &caption, const QStringList &lines)
{
    if (DisplayMemo) {
        DisplayMemo->Report(caption, lines.join(QLatin1Char('\n')));
    } else {
        ShowErr(lines.join(QLatin1Char('\n')));
    }
}

QStringList exceptionLines(const std::exception &e)
{
    QStringList lines{QStringLiteral("Error: ") + QString::fromLocal8Bit(e.what())};
    try {
        std::rethrow_if_nested(e);
    } catch (const std::exception &inner) {
        lines << QStringLiteral("Inner: ") + QString::fromLocal8Bit(inner.what());
    } catch (...) {
    }
    return lines;
}

TabItem *tabOfPanel(TAppPanel *p)
{
    return p ? qobject_cast<TabItem *>(p->parentWidget()) : nullptr;
}

// A kept entry's file (book or document) is no longer there. Only then is
// the entry dropped: a file that is there but cannot be opened stays kept,
// for the user to mend or release.
bool keptFileGone(const QString &file)
{
    if (file.isEmpty())
        return true;
    struct stat st;
    if (::stat(QFile::encodeName(file).constData(), &st) == 0)
        return false;
    return errno == ENOENT || errno == ENOTDIR;
}

} // namespace

KeptTabs::KeptTabs(TViewer *owner) : ViewerDuty(owner)
{
    setObjectName(QStringLiteral("KeptTabs"));
    owner->attach<KeptTabsDuty>(this);
    owner->installEventFilter(this);
}

QString KeptTabs::SavedTabsPath()
{
    return IO::Combine(UserPath, QStringLiteral("SavedTabs"));
}

void KeptTabs::showKept(TAppPanel *p)
{
    if (p && p->btKeepGlyph && p->btKeepGlyph->imageIndex() == TData::KeepNo)
        p->btKeepGlyph->setImageIndex(TData::KeepYes);
}

void KeptTabs::KeepClick(TAppPanel *p)
{
    TabItem *ti = tabOfPanel(p);
    if (!ti || !ti->tabControl())
        return;
    // A panel that holds an entry is kept whatever its mark says: the click
    // releases that entry instead of storing another one.
    const bool wasKept = p->KeepPressed || !p->KeepID.isEmpty();
    p->KeepPressed = !wasKept;
    try {
        if (wasKept)
            release(p);
        else
            keep(p);
    } catch (const std::exception &e) {
        if (!wasKept) {
            p->KeepPressed = false; // nothing usable was stored
            p->KeepID.clear();
        }
        reportKept(QStringLiteral("Keep"), QStringList{QStringLiteral("Keep tab: ") + ti->text()} + exceptionLines(e));
    }
    if (p->btKeepGlyph) {
        const bool over = p->btKeep && p->btKeep->underMouse();
        p->btKeepGlyph->setImageIndex(over ? TData::KeepPress : p->KeepPressed ? TData::KeepYes : TData::KeepNo);
        p->btKeepGlyph->update();
    }
}

void KeptTabs::keep(TAppPanel *p)
{
    if (p->btKeepGlyph)
        p->btKeepGlyph->setImageIndex(TData::KeepPress);
    if (!p->Creation || !UserIni)
        return; // kept for this run only: there is nothing to re-open it from
    TQXMemIniFile &ini = *UserIni;
    // Refused before a document is written for an entry that could not be stored.
    ini.CheckWritable();
    QStringList keys;
    ini.ReadSection(kOpenPanels, keys);
    const QString key = NextKeptKey(keys);

    QString text;
    QString document;
    if (RichView *rv = p->GetRichView()) {
        IniString record(QStringLiteral("ini"));
        record.attr.insert(QStringLiteral("Name"), p->btLabel ? p->btLabel->text() : QString());
        record.attr.insert(QStringLiteral("ShortName"),
                           QString(tabOfPanel(p)->text()).replace(QStringLiteral("&&"), QStringLiteral("&")));
        IniString::FromString(p->Creation->ToString(), record);

        const QString folder = SavedTabsPath();
        if (!QDir().mkpath(folder))
            throw std::runtime_error("The folder for kept tabs cannot be made");
        QDateTime when = GetNow();
        QString path = IO::Combine(folder, SavedTabStamp(when) + QStringLiteral(".rvf"));
        while (QFileInfo::exists(path)) { // never over another kept tab's document
            when = when.addMSecs(1);
            path = IO::Combine(folder, SavedTabStamp(when) + QStringLiteral(".rvf"));
        }
        // Kept only if it can be re-opened: the next start shows no larger document.
        if (const QString why = KeptDocumentRefusal(rv->richDocument(), MaxDocumentParts, MaxDocumentStep);
            !why.isEmpty())
            throw std::runtime_error(("The tab is too large to keep. " + why).toStdString());
        QString error;
        if (!saveRichDocumentFile(path, rv->richDocument(), &error))
            throw std::runtime_error(error.toStdString());
        // Kept only if it can be re-opened: the next start reads no larger document.
        if (QFileInfo(path).size() > MaxDocumentSize) {
            QFile::remove(path);
            throw std::runtime_error("The tab is too large to keep");
        }
        record.attr.insert(QStringLiteral("File"), path);
        p->Filename = path;
        document = path;
        text = record.ToString();
    } else {
        text = p->Creation->ToString();
    }
    ini.WriteString(kOpenPanels, key, text);
    try {
        ini.UpdateFile();
    } catch (...) {
        // Not kept: the entry would otherwise go with a later write, or keep every
        // later one over the size a settings file may have.
        ini.DeleteKey(kOpenPanels, key);
        if (!document.isEmpty()) {
            QFile::remove(document);
            p->Filename.clear();
        }
        throw;
    }
    p->KeepID = key;
}

void KeptTabs::release(TAppPanel *p)
{
    const QString file = p->Filename;
    // A book file is never deleted, nor anything outside the kept documents' folder.
    if (p->PanelKind != ptTreeView && !file.isEmpty() &&
        !file.endsWith(QLatin1String(".quorvel"), Qt::CaseInsensitive) && QFileInfo::exists(file) &&
        IsInsideFolder(file, SavedTabsPath())) {
        QFile::remove(file);
        if (file.endsWith(QLatin1String(".rvf"), Qt::CaseInsensitive)) {
            const QString aux = file.left(file.size() - 4) + QStringLiteral(".aux");
            if (QFileInfo::exists(aux))
                QFile::remove(aux);
        }
    }
    // A contents panel's file is its book, which stays open.
    if (p->PanelKind != ptTreeView)
        p->Filename.clear();
    if (!p->KeepID.isEmpty()) {
        const QString key = p->KeepID;
        p->KeepID.clear();
        if (UserIni) {
            UserIni->DeleteKey(kOpenPanels, key);
            UserIni->UpdateFile();
        }
    }
}

void KeptTabs::dropEntries(const QStringList &keys)
{
    if (keys.isEmpty() || !UserIni)
        return;
    for (const QString &k : keys)
        UserIni->DeleteKey(kOpenPanels, k);
    UserIni->UpdateFile();
}

void KeptTabs::Customize()
{
    if (init_)
        return;
    init_ = true;
    TViewer *v = viewer();
    QString stage;
    try {
        stage = QStringLiteral("Init");
        if (BookOpeningDuty *opening = v->peer<BookOpeningDuty>())
            opening->updateBooks();
        if (UserIni)
            v->SetSearchAdvanced(UserIni->ReadString(QStringLiteral("Options"), QStringLiteral("Search"),
                                                     QStringLiteral("Simple")) == QLatin1String("Advanced"));

        stage = QStringLiteral("Re-open books");
        QStringList lines;
        if (UserIni)
            UserIni->ReadSectionValues(kOpenPanels, lines);
        auto firstTab = std::make_shared<QPointer<TabItem>>();
        reopenBooks(lines, firstTab);

        stage = QStringLiteral("Re-open resources");
        reopenResources(lines, firstTab);

        stage = QStringLiteral("Updated documents");
        if (UpdateStatusDuty *status = v->peer<UpdateStatusDuty>())
            status->startStatusCheck();
        v->SetLoadBooksFilled(true);
    } catch (const std::exception &e) {
        reportKept(QStringLiteral("Viewer.Customization"),
                   QStringList{QStringLiteral("Viewer.Customization Last location: ") + stage} + exceptionLines(e));
    }
}

void KeptTabs::reopenBooks(const QStringList &lines, const std::shared_ptr<QPointer<TabItem>> &firstTab)
{
    TViewer *v = viewer();
    OpenTab *open = OpenTab::of(v);
    QStringList missing;
    // A kept entry takes a tab this start opens anyway, one entry to a tab:
    // an open book's tab that stands for no entry, or the tab of a book the
    // command line opens. Every other entry re-opens its book, so two entries
    // for one book bring it back twice.
    QStringList commandLine = v->CommandLine();
    auto takeCommandLineBook = [&commandLine](const QString &path) {
        for (qsizetype i = 0; i < commandLine.size(); ++i) {
            if (SameBookFile(commandLine.at(i), path)) {
                commandLine.removeAt(i);
                return true;
            }
        }
        return false;
    };
    for (const auto &[key, value] : KeptEntries(lines, true)) {
        const std::unique_ptr<IniString> record = IniString::FromString(value);
        if (!record || record->value.isEmpty())
            continue;
        const QString file = record->value.first();
        if (takeOpenTab(file, key))
            continue;
        if (!open)
            continue;
        QStringList resolved;
        QString path;
        if (IO::FileExists(file, &resolved) && !resolved.isEmpty())
            path = resolved.first();
        else if (!keptFileGone(file))
            path = file; // there, but no book file: its load says why in its own tab
        if (path.isEmpty()) {
            missing << key;
            continue;
        }
        if (takeCommandLineBook(path)) {
            waiting_.append({path, key});
            continue;
        }
        const int id = v->NextBookId();
        auto *book = new Book(id);
        v->ShowLoading(book, QStringLiteral("Loading Saved Books & Tabs"), false);
        auto *ti = new TabItem;
        v->TabControlLeft()->addItem(ti);
        if (file.toLower().contains(QLatin1String("help (english).quorvel")) && !v->HelpTab())
            v->SetHelpTab(ti);
        QPointer<KeptTabs> self = this;
        QPointer<TabItem> reserved = ti;
        open->StartLoad(book, path, u'_' + QString::number(id) + u'_', key, firstTab, ti,
                        [self, reserved, firstTab, path](Book *b) {
                            if (self)
                                self->keptBookLoaded(b, path, reserved, firstTab);
                        });
    }
    dropEntries(missing);
}

bool KeptTabs::takeOpenTab(const QString &file, const QString &key)
{
    for (Book *b : viewer()->Books()) {
        if (!SameBookFile(b->SourceFile, file))
            continue;
        auto *host = qobject_cast<TabItem *>(b->HostTab);
        auto *p = host ? qobject_cast<TAppPanel *>(host->tagObject()) : nullptr;
        if (!p || !p->KeepID.isEmpty() || p->Closing)
            continue;
        p->KeepID = key;
        p->KeepPressed = true;
        showKept(p);
        return true;
    }
    return false;
}

void KeptTabs::bookOpened(Book *book)
{
    if (!book)
        return;
    for (qsizetype i = 0; i < waiting_.size(); ++i) {
        if (!SameBookFile(waiting_.at(i).file, book->SourceFile))
            continue;
        auto *host = qobject_cast<TabItem *>(book->HostTab);
        auto *p = host ? qobject_cast<TAppPanel *>(host->tagObject()) : nullptr;
        if (!p || !p->KeepID.isEmpty())
            return; // a tab that stands for an entry already
        p->KeepID = waiting_.takeAt(i).key;
        p->KeepPressed = true;
        showKept(p);
        return;
    }
}

void KeptTabs::keptBookLoaded(Book *book, const QString &file, QPointer<TabItem> reserved,
                              const std::shared_ptr<QPointer<TabItem>> &firstTab)
{
    TViewer *v = viewer();
    if (!book)
        return;
    auto *host = qobject_cast<TabItem *>(book->HostTab);
    const bool loaded = book->LoadResult;
    // The main window's load callback adds the book (or frees a failed one),
    // brings the first tab forward and shows the help book's topic.
    v->InitialLoadCallback(book, firstTab);
    // The tab stands for its entry, whether it reads the book or says why it
    // cannot: it is kept, and its mark and its keep command say so.
    if (auto *p = host ? qobject_cast<TAppPanel *>(host->tagObject()) : nullptr;
        p && (loaded || !p->KeepID.isEmpty())) {
        p->KeepPressed = true;
        showKept(p);
    }
    if (loaded)
        return;
    // No panel could be made to show the failure: the reserved tab is empty; drop it.
    if (reserved && !qobject_cast<TAppPanel *>(reserved->tagObject())) {
        if (v->HelpTab() == reserved)
            v->SetHelpTab(nullptr);
        if (TabControl *tc = reserved->tabControl())
            tc->takeItem(tc->indexOf(reserved));
        reserved->deleteLater();
        reportKept(QStringLiteral("Viewer.Customization"),
                   {QStringLiteral("A kept book could not be opened: ") + QDir::toNativeSeparators(file)});
    }
}

// The kept documents are read on a worker, one after the other in the
// lines' order, and handed back one by one: the start goes on meanwhile, and
// each document becomes its tab on the main thread, laid out in pieces. The
// main window's close or the program's quit stops the read between two
// pieces of a file or two items, so the end never waits on a whole document.
struct KeptTabs::Reopening {
    struct Entry {
        QString key;
        std::shared_ptr<IniString> record;
        QString file;
        bool hasFile = false;
    };
    std::vector<Entry> entries;
    std::shared_ptr<QPointer<TabItem>> firstTab;
    std::shared_ptr<std::atomic_bool> stop = std::make_shared<std::atomic_bool>(false);
    QStringList missing;
    QStringList refused;
};

// What the worker hands back for one entry.
struct KeptTabs::ReadDocument {
    size_t entry = 0;
    bool missing = false;
    QString error;                     // the document could not be read
    std::shared_ptr<RichDocument> doc; // read when the entry has a document
};

void KeptTabs::reopenResources(const QStringList &lines, const std::shared_ptr<QPointer<TabItem>> &firstTab)
{
    auto job = std::make_shared<Reopening>();
    job->firstTab = firstTab;
    for (const auto &[key, value] : KeptEntries(lines, false)) {
        std::shared_ptr<IniString> record(IniString::FromString(value).release());
        if (!record)
            continue;
        const bool hasFile = record->attr.contains(QStringLiteral("File"));
        job->entries.push_back({key, record, record->attr.value(QStringLiteral("File")), hasFile});
    }
    if (job->entries.empty())
        return;
    reopening_ = job;

    struct Wanted {
        QString file;
        bool hasFile;
    };
    std::vector<Wanted> wanted;
    for (const Reopening::Entry &e : job->entries)
        wanted.push_back({e.file, e.hasFile});
    QPointer<KeptTabs> self = this;
    const qint64 maxSize = MaxDocumentSize, maxParts = MaxDocumentParts, maxStep = MaxDocumentStep;
    startWorker([self, job, wanted = std::move(wanted), maxSize, maxParts, maxStep, stop = job->stop, poll = readPoll] {
        // Only the file names, limits and the stop flag are read here; job stays the main thread's.
        const auto stopNow = [&stop] { return stop->load() || isQuitting(); };
        const RichDocumentStop stopped = [&stopNow, &poll](const RichDocumentProgress &at) {
            if (poll)
                poll(at);
            return stopNow();
        };
        for (size_t i = 0; i < wanted.size() && !stopNow(); ++i) {
            auto read = std::make_shared<ReadDocument>();
            read->entry = i;
            const Wanted &w = wanted[i];
            if (w.hasFile && keptFileGone(w.file)) {
                read->missing = true;
            } else if (!w.file.isEmpty()) {
                try {
                    read->doc = std::make_shared<RichDocument>();
                    QString error;
                    if (!loadRichDocumentFile(w.file, *read->doc, &error, maxSize, stopped))
                        read->error = error;
                    else
                        read->error = KeptDocumentRefusal(*read->doc, maxParts, maxStep);
                } catch (const std::exception &e) {
                    read->error = QString::fromLocal8Bit(e.what()); // out of memory, say
                }
                if (!read->error.isEmpty())
                    read->doc.reset();
                if (stopNow())
                    break; // cut short: nothing to say about this one
            }
            queueOnMainThread([self, job, read] {
                if (self && self->reopening_ == job && !job->stop->load())
                    self->resourceRead(*read);
            });
        }
        queueOnMainThread([self, job] {
            if (self && self->reopening_ == job)
                self->resourcesDone();
        });
    });
}

void KeptTabs::stopReopening()
{
    if (reopening_)
        reopening_->stop->store(true);
}

bool KeptTabs::eventFilter(QObject *watched, QEvent *event)
{
    // The main window's close is never refused: what is still being read stays for the next start.
    if (watched == viewer() && event->type() == QEvent::Close)
        stopReopening();
    return ViewerDuty::eventFilter(watched, event);
}

KeptTabs::~KeptTabs()
{
    stopReopening();
}

void KeptTabs::resourceRead(ReadDocument &read)
{
    Reopening &job = *reopening_;
    const Reopening::Entry &e = job.entries.at(read.entry);
    if (read.missing) {
        job.missing << e.key;
        return;
    }
    // A document that cannot be read must not keep the others from opening.
    // Its entry and the document stay as they are: the user may mend or
    // release them, and only a document that is gone drops its entry.
    if (!read.error.isEmpty()) {
        job.refused << QStringLiteral("A kept tab could not be opened and stays kept: ") +
                           QDir::toNativeSeparators(e.file)
                    << QStringLiteral("Error: ") + read.error;
        return;
    }
    TViewer *v = viewer();
    try {
        const IniString &record = *e.record;
        const QString name = record.attr.value(QStringLiteral("Name"));
        const QString shortName = record.attr.value(QStringLiteral("ShortName"));
        std::shared_ptr<IniString> child;
        if (record.children.size() == 1) {
            // The panel owns its creation record: a detached copy of the child.
            child.reset(IniString::FromString(record.children.front()->ToString()).release());
        }
        const PanelType kind = KeptPanelKind(record, child.get());
        const bool web =
            record.attr.contains(QStringLiteral("url")) || (child && child->attr.contains(QStringLiteral("url")));
        TAppPanel *p = v->NewPanel(child, name, shortName, kind, *job.firstTab, nullptr, true);
        if (!p)
            return; // NewPanel has reported it
        p->KeepPressed = true;
        p->KeepID = e.key;
        if (read.doc) {
            p->Filename = e.file;
            if (RichView *rv = p->GetRichView()) {
                RichDocument &doc = *read.doc;
                v->Styles().FixTextStyles(doc);
                bool footnotes = false;
                for (int i = 0; i < doc.count() && !footnotes; ++i)
                    footnotes = doc.itemStyle(i) == 36 || doc.itemStyle(i) == 37;
                p->FnFlag = footnotes;
                rv->setRichDocumentInPieces(std::move(doc));
            }
        } else if (web) {
            p->Creation = e.record;
            if (WebBrowserHost *browser = p->GetBrowser()) {
                const QString url = record.attr.contains(QStringLiteral("url"))
                                        ? record.attr.value(QStringLiteral("url"))
                                        : child->attr.value(QStringLiteral("url"));
                browser->setAddress(url);
            }
        }
        showKept(p);
    } catch (const std::exception &ex) {
        reportKept(QStringLiteral("Viewer.Customization"),
                   QStringList{QStringLiteral("Viewer.Customization Last location: Re-open resources")} +
                       exceptionLines(ex));
    }
}

void KeptTabs::resourcesDone()
{
    const std::shared_ptr<Reopening> job = std::move(reopening_);
    if (job->stop->load())
        return; // the close came first: the file stays as it was
    dropEntries(job->missing);
    if (!job->refused.isEmpty())
        reportKept(QStringLiteral("Viewer.Customization"), job->refused);
}

} // namespace qv
