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
#include "platform/ui/RichView.h"
#include "platform/ui/TabControl.h"
#include "viewer/kept/KeptTabRules.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerClock.h"
#include "viewer/open/OpenTab.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>
#include <stdexcept>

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

} // namespace

KeptTabs::KeptTabs(TViewer *owner) : ViewerDuty(owner)
{
    setObjectName(QStringLiteral("KeptTabs"));
    owner->attach<KeptTabsDuty>(this);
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
    // A panel can hold an entry without being kept (a kept book whose load
    // failed): the click releases that entry instead of storing another one.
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
    QStringList keys;
    ini.ReadSection(kOpenPanels, keys);
    const QString key = NextKeptKey(keys);

    QString text;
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
        text = record.ToString();
    } else {
        text = p->Creation->ToString();
    }
    p->KeepID = key;
    ini.WriteString(kOpenPanels, key, text);
    ini.UpdateFile();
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
        reopenResources(lines, *firstTab);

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
    QStringList missing, duplicates;
    // Each book opens once at a start, whichever of its loads ends first: the
    // files this step opens, and those the command line opens after it.
    QStringList opening;
    auto handled = [this, &opening](const QString &path) {
        for (const QString &f : std::as_const(opening))
            if (SameBookFile(f, path))
                return true;
        for (const WaitingEntry &w : std::as_const(waiting_))
            if (SameBookFile(w.file, path))
                return true;
        return false;
    };
    auto namedOnCommandLine = [v](const QString &path) {
        for (const QString &param : v->CommandLine())
            if (SameBookFile(param, path))
                return true;
        return false;
    };
    for (const auto &[key, value] : KeptEntries(lines, true)) {
        const std::unique_ptr<IniString> record = IniString::FromString(value);
        if (!record || record->value.isEmpty())
            continue;
        const QString file = record->value.first();
        bool alreadyOpen = false;
        for (Book *b : v->Books())
            alreadyOpen = alreadyOpen || b->SourceFile == file;
        if (alreadyOpen)
            continue;
        QStringList resolved;
        if (!IO::FileExists(file, &resolved) || resolved.isEmpty() || !open) {
            if (open)
                missing << key;
            continue;
        }
        const QString path = resolved.first();
        if (handled(path)) {
            // A second entry for the same book: it would only bring the book
            // back after the user released its tab.
            duplicates << key;
            continue;
        }
        if (namedOnCommandLine(path)) {
            waiting_.append({path, key});
            continue;
        }
        opening << path;
        const int id = v->NextBookId();
        auto *book = new Book(id);
        v->ShowLoading(book, QStringLiteral("Loading Saved Books & Tabs"), false);
        auto *ti = new TabItem;
        v->TabControlLeft()->addItem(ti);
        if (file.toLower().contains(QLatin1String("help (english).quorvel")) && !v->HelpTab())
            v->SetHelpTab(ti);
        QPointer<KeptTabs> self = this;
        QPointer<TabItem> reserved = ti;
        open->StartLoad(book, resolved.first(), u'_' + QString::number(id) + u'_', key, firstTab, ti,
                        [self, reserved, firstTab, path = resolved.first()](Book *b) {
                            if (self)
                                self->keptBookLoaded(b, path, reserved, firstTab);
                        });
    }
    dropEntries(missing + duplicates);
}

void KeptTabs::bookOpened(Book *book)
{
    if (!book || waiting_.isEmpty())
        return;
    for (qsizetype i = 0; i < waiting_.size(); ++i) {
        if (!SameBookFile(waiting_.at(i).file, book->SourceFile))
            continue;
        auto *host = qobject_cast<TabItem *>(book->HostTab);
        auto *p = host ? qobject_cast<TAppPanel *>(host->tagObject()) : nullptr;
        if (!p || !p->KeepID.isEmpty())
            return;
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
    if (loaded) {
        if (auto *p = host ? qobject_cast<TAppPanel *>(host->tagObject()) : nullptr) {
            p->KeepPressed = true;
            showKept(p);
        }
        return;
    }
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

void KeptTabs::reopenResources(const QStringList &lines, QPointer<TabItem> &firstTab)
{
    TViewer *v = viewer();
    QStringList missing;
    QStringList damaged;
    for (const auto &[key, value] : KeptEntries(lines, false)) {
        std::shared_ptr<IniString> record(IniString::FromString(value).release());
        if (!record)
            continue;
        const QString file = record->attr.value(QStringLiteral("File"));
        if (record->attr.contains(QStringLiteral("File")) && !QFileInfo::exists(file)) {
            missing << key;
            continue;
        }
        // One damaged document must not keep the others from opening.
        RichDocument doc;
        QString error;
        // Its entry goes, so the message comes once and not at every start;
        // the document itself is left for the user.
        if (!file.isEmpty() && !loadRichDocumentFile(file, doc, &error, MaxDocumentSize)) {
            damaged << QStringLiteral("A kept tab could not be read and is no longer kept: ") +
                           QDir::toNativeSeparators(file)
                    << QStringLiteral("Error: ") + error;
            missing << key;
            continue;
        }

        const QString name = record->attr.value(QStringLiteral("Name"));
        const QString shortName = record->attr.value(QStringLiteral("ShortName"));
        std::shared_ptr<IniString> child;
        if (record->children.size() == 1) {
            // The panel owns its creation record: a detached copy of the child.
            child.reset(IniString::FromString(record->children.front()->ToString()).release());
        }
        const PanelType kind = KeptPanelKind(*record, child.get());
        const bool web =
            record->attr.contains(QStringLiteral("url")) || (child && child->attr.contains(QStringLiteral("url")));
        TAppPanel *p = v->NewPanel(child, name, shortName, kind, firstTab, nullptr, true);
        if (!p)
            continue; // NewPanel has reported it
        p->KeepPressed = true;
        p->KeepID = key;
        if (!file.isEmpty()) {
            p->Filename = file;
            if (RichView *rv = p->GetRichView()) {
                v->Styles().FixTextStyles(doc);
                bool footnotes = false;
                for (int i = 0; i < doc.count() && !footnotes; ++i)
                    footnotes = doc.itemStyle(i) == 36 || doc.itemStyle(i) == 37;
                p->FnFlag = footnotes;
                rv->setRichDocument(std::move(doc));
            }
        } else if (web) {
            p->Creation = record;
            if (WebBrowserHost *browser = p->GetBrowser()) {
                const QString url = record->attr.contains(QStringLiteral("url"))
                                        ? record->attr.value(QStringLiteral("url"))
                                        : child->attr.value(QStringLiteral("url"));
                browser->setAddress(url);
            }
        }
        showKept(p);
    }
    dropEntries(missing);
    if (!damaged.isEmpty())
        reportKept(QStringLiteral("Viewer.Customization"), damaged);
}

} // namespace qv
