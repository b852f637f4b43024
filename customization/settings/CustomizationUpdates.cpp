// The customization window's commands that reach the maker's server: the
// hymn-resource lists, the book list with its download offer, and the folder
// "+" buttons.
#include "customization/hymn/BookUpdateRules.h"
#include "customization/hymn/DownloadForm.h"
#include "customization/settings/CustomizationForm.h"
#include "customization/settings/OptionRules.h"

#include "foundation/ErrorLog.h"
#include "foundation/IniStrings.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "foundation/QXIO.h"
#include "platform/core/Threads.h"
#include "platform/net/WebClient.h"
#include "platform/net/WebProfiles.h"
#include "platform/ui/BusyControls.h"
#include "platform/ui/InputGuards.h"
#include "platform/ui/Services.h"
#include "viewer/main/ViewerClock.h"
#include "viewer/port/MainWindowPort.h"
#include "viewer/updates/StatusCheck.h"
#include "viewer/updates/UpdateRules.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QSaveFile>

#include <exception>
#include <functional>
#include <memory>

namespace qv {

namespace {

// Lets the labels repaint between steps; the user's clicks wait.
void repaintLabels()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// stop: true ends the call ("Cancelled"); window: the window that waits
// when the call is made on the main thread.
bool fetchListText(const QString &url, QString &text, QString *error, std::function<bool()> stop = {},
                   QObject *window = nullptr)
{
    WebOptions options = WebProfiles::serverList();
    options.stop = std::move(stop);
    options.window = window;
    WebClient client(options);
    const bool ok = client.getText(url, text);
    if (!ok && error)
        *error = client.lastError();
    return ok;
}

// Replaces the home folder's file by text (UTF-8 without byte-order mark);
// a failed write leaves the old file.
bool saveHomeText(const QString &name, const QString &text)
{
    if (HomePath.isEmpty())
        return false;
    QSaveFile f(IO::Combine(HomePath, name));
    const QByteArray bytes = text.toUtf8();
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

qint64 existingFileSize(const QString &path)
{
    if (!IO::FileExists(path))
        return -1;
    const QFileInfo fi(path);
    return fi.isFile() ? fi.size() : -1;
}

} // namespace

void TCustomization::storeStatusRecord()
{
    if (!HomeIni || !Configuration || !Configuration->LastUpdtCk)
        return;
    const IniString &rec = *Configuration->LastUpdtCk;
    HomeIni->WriteString(QStringLiteral("Options"), rec.name, rec.StoredValue());
    HomeIni->UpdateFile();
}

void TCustomization::btHYXUpdateClick()
{
    const QString title = QStringLiteral("Update Links & \u00a9s");
    if (const QString problem = UpdateServerProblem(); !problem.isEmpty()) {
        services().messages().information(this, title, problem);
        return;
    }
    const QString base = UpdateServerBase();
    QStringList failed;
    // Escape here, or closing this window (the main window's close hides
    // it), ends the call at once; being minimized does not.
    const QPointer<TCustomization> self(this);
    const bool shown = isVisible();
    const auto gone = [self, shown] { return !self || (shown && !self->isVisible()); };
    bool stopped = false;
    auto fetch = [&](const QString &name) {
        lbLinks_License->setText(QStringLiteral("Get ") + name);
        repaintLabels();
        QString text;
        QString error;
        if (!fetchListText(base + name, text, &error, gone, this)) {
            stopped = error == QLatin1String("Cancelled");
            failed << name + QStringLiteral(": ") + error;
            return false;
        }
        if (!saveHomeText(name, text)) {
            failed << name + QStringLiteral(": cannot write it into ") + HomePath;
            return false;
        }
        return true;
    };
    bool license = false;
    bool links = false;
    {
        // One round per click: the button is off until both lists are in.
        const BusyControls busy({btHYXUpdate});
        license = fetch(QStringLiteral("HYX_License.csv"));
        // A list that came whole is kept; a window that went asks no more.
        stopped = stopped || gone();
        links = !stopped && fetch(QStringLiteral("HYX_Links.txt"));
    }
    if (!self)
        return;
    // The main window's close cut the fetch short: nothing to report to a program that ends.
    if (port_ && port_->closing())
        return;
    if (stopped || gone()) {
        // Said in the window while it is there; a window that went shows nothing for it.
        if (gone())
            showTime(lbLinks_License, LastExternals);
        else
            lbLinks_License->setText(QStringLiteral("Cancelled"));
        return;
    }
    if (!license || !links || !Configuration || !Configuration->LastUpdtCk) {
        // The label shows the last update again; what failed is said once.
        showTime(lbLinks_License, LastExternals);
        if (!failed.isEmpty())
            services().messages().information(this, title,
                                              QStringLiteral("Could not update the hymn lists from ") + base +
                                                  QStringLiteral(":\n") + failed.join(QLatin1Char('\n')));
        return;
    }

    try {
        LastExternals = GetNow();
        showTime(lbLinks_License, LastExternals);
        RecordOptions();
        IniString &rec = *Configuration->LastUpdtCk;
        const QString statusKey = QStringLiteral("Status");
        if (rec.attr.contains(statusKey))
            rec.attr.insert(statusKey,
                            updates::RemoveNotice(rec.attr.value(statusKey), QString::fromLatin1(updates::kNewHyx)));
        rec.attr.insert(QStringLiteral("newhyx"), QStringLiteral("current"));
        storeStatusRecord();
    } catch (const std::exception &e) {
        reportFailure(QString::fromUtf8(e.what()), {});
    }
    if (port_)
        port_->updateTab();
}

void TCustomization::btAvailableClick()
{
    if (!Download)
        return;
    TDownload *d = Download;
    if (d->isDownloading() || d->isListing()) {
        d->show();
        d->raise();
        return;
    }
    d->ListingStarted();
    d->booksWritten = [this] {
        if (port_)
            port_->updateBooks();
    };
    d->show();
    d->raise();

    if (const QString problem = UpdateServerProblem(); !problem.isEmpty()) {
        d->ListingEnded(problem);
        return;
    }
    // The list is fetched, read and compared with the books present on a
    // worker; the window takes the record and the boxes on the main thread.
    struct Listing {
        bool fetched = false;
        QString error;
        QString books; // the list as the status record keeps it
        QList<QPair<QString, QString>> descriptions;
        QList<TDownload::OfferEntry> offers;
    };
    const QString url = UpdateServerBase() + QStringLiteral("books/available");
    const bool record = Configuration && Configuration->LastUpdtCk;
    const QString extra = Configuration ? Configuration->AddtlPaths : edAddtlPaths->text();
    const QStringList folders = bookupdates::BookFolders(HomePath, extra, ProgramPath);
    const QList<QPair<QString, QString>> known = BookDesc;
    const QPointer<TCustomization> self(this);
    const QPointer<TDownload> window(d);
    // Closing the download window stops the listing: its call, the offers'
    // preparation, and what it would store.
    const std::function<bool()> stop = d->listingStop();
    startWorker([self, window, url, record, folders, known, stop] {
        auto l = std::make_shared<Listing>();
        QString list;
        l->fetched = fetchListText(url, list, &l->error, stop);
        if (l->fetched) {
            l->books = updates::StoredBookList(list);
            // The hints come from the list just read when the record takes it.
            l->descriptions = record ? options::BookDescriptions(l->books) : known;
            l->offers = TDownload::PrepareOffers(
                bookupdates::BooksToOffer(bookupdates::BookListOffers(list), folders, existingFileSize),
                l->descriptions, [stop] { return isQuitting() || stop(); });
        }
        queueOnMainThread([self, window, url, l, stop] {
            if (!window || stop())
                return;
            if (!l->fetched) {
                // Not "Nothing to download": the list was not read, and the record keeps what it knew.
                window->ListingEnded(QStringLiteral("Could not retrieve the file list: ") + l->error +
                                     QStringLiteral("\n(") + url + QLatin1Char(')'));
                return;
            }
            if (self && Configuration && Configuration->LastUpdtCk) {
                IniString &rec = *Configuration->LastUpdtCk;
                rec.attr.insert(QStringLiteral("books"), l->books);
                const QString statusKey = QStringLiteral("Status");
                if (rec.attr.contains(statusKey))
                    rec.attr.insert(statusKey, updates::RemoveNotice(rec.attr.value(statusKey),
                                                                     QString::fromLatin1(updates::kNewBooks)));
                rec.attr.insert(QStringLiteral("newbooks"), QStringLiteral("current"));
                try {
                    self->storeStatusRecord();
                } catch (const std::exception &e) {
                    self->reportFailure(QString::fromUtf8(e.what()), {});
                }
                self->BookDesc = options::BookDescriptions(l->books);
                if (self->port_) {
                    self->port_->updateBooks();
                    self->port_->updateTab();
                }
            }
            if (l->offers.isEmpty())
                window->ListingEnded(QStringLiteral("Nothing to download"));
            else
                window->Offer(l->offers);
        });
    });
}

void TCustomization::edPathLookupEnter(QObject *sender, QLineEdit *edit)
{
    const bookupdates::FolderPick pick = bookupdates::FolderPickFor(sender ? sender->objectName() : QString());
    if (edit && port_)
        port_->pickFolders(pick.caption, edit, pick.pattern, pick.extensions);
}

} // namespace qv
