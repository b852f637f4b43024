#pragma once
// Kept tabs: a panel's keep button (and Ctrl+K) stores the tab under
// [OpenPanels] of the per-user settings, with its document in "SavedTabs";
// the customize step, once per run, re-opens the kept books and tabs.
#include "platform/core/RichDocumentFile.h"
#include "viewer/main/ViewerDuty.h"
#include "viewer/main/ViewerPeers.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace qv {

class Book;
class TabItem;
class TAppPanel;
class TViewer;

class KeptTabs : public ViewerDuty<KeptTabs>, private KeptTabsDuty
{
    Q_OBJECT
public:
    // Attaches itself as the main window's kept-tabs duty.
    explicit KeptTabs(TViewer *owner);
    ~KeptTabs() override;

    // Keeps a tab that is not kept, releases one that is.
    void KeepClick(TAppPanel *panel);
    // The one-time customize step: re-opens what was kept.
    void Customize();
    bool customized() const { return init_; }

    // The folder of the saved documents under the per-user folder.
    static QString SavedTabsPath();
    // The largest kept document: more than twice a whole Bible in one tab,
    // well below what re-opening can lay out in reasonable memory.
    static constexpr qint64 DefaultMaxDocumentSize = qint64(32) << 20;
    static inline qint64 MaxDocumentSize = DefaultMaxDocumentSize; // tests lower it
    // And at most this many items and table cells (KeptDocumentParts, a
    // cell counted again for every table around it): a shown item costs
    // about a kilobyte however short it is, so a file of short items within
    // the size above would take gigabytes to show. Twice the search report
    // of "the" over a whole Bible fits.
    static constexpr qint64 DefaultMaxDocumentParts = 450000;
    static inline qint64 MaxDocumentParts = DefaultMaxDocumentParts; // tests lower it
    // And no row of a table (with the tables nested in it) costs more than
    // this: the view lays a row out in one go, and this much takes a few
    // tenths of a second.
    static constexpr qint64 DefaultMaxDocumentStep = 20000;
    static inline qint64 MaxDocumentStep = DefaultMaxDocumentStep; // tests lower it

    // The kept documents are still being read (re-opened tabs still coming).
    bool reopening() const { return reopening_ != nullptr; }

    // Tests: runs on the worker each time a kept document's read asks
    // whether to stop (before each piece of the file and each item).
    static inline std::function<void(const RichDocumentProgress &)> readPoll;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void keepClick(TAppPanel *panel) override { KeepClick(panel); }
    void bookOpened(Book *book) override;
    void keep(TAppPanel *p);
    void release(TAppPanel *p);
    void reopenBooks(const QStringList &lines, const std::shared_ptr<QPointer<TabItem>> &firstTab);
    struct Reopening;
    struct ReadDocument;
    void reopenResources(const QStringList &lines, const std::shared_ptr<QPointer<TabItem>> &firstTab);
    void resourceRead(ReadDocument &read);
    void resourcesDone();
    // The read of the kept documents ends at its next piece; nothing more is shown.
    void stopReopening();
    // An open book's tab that stands for no entry takes key; false when none.
    bool takeOpenTab(const QString &file, const QString &key);
    void keptBookLoaded(Book *book, const QString &file, QPointer<TabItem> reserved,
                        const std::shared_ptr<QPointer<TabItem>> &firstTab);
    void dropEntries(const QStringList &keys);
    static void showKept(TAppPanel *p);

    bool init_ = false;
    // Kept books the command line opens at this start: the entry goes to the
    // tab of that load once it has opened the book, one entry to a tab.
    struct WaitingEntry {
        QString file;
        QString key;
    };
    QList<WaitingEntry> waiting_;
    std::shared_ptr<Reopening> reopening_;
};

} // namespace qv
