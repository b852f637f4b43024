#pragma once
// The book download window "Download options": the books the server offers
// as check boxes, and the download of the ticked ones into the home folder.
// Each download runs on a worker thread, so the window stays responsive and
// Cancel stops it: the worker streams the answer into a temporary file beside
// the book, opens it as the loader would, and only a book that passes
// replaces the old one. The main thread shows each book's outcome.
#include "customization/hymn/BookUpdateRules.h"
#include "foundation/ui/TBaseForm.h"

#include <QList>
#include <QPair>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTimer;

namespace qv {

class ElidedLabel;

class TDownload : public TBase
{
    Q_OBJECT
public:
    explicit TDownload(QWidget *parent = nullptr);
    ~TDownload() override;

    // One offered book's box as worked out before any widget is made, on
    // any thread: a name that may imitate another (NameWarning) says so in
    // its caption and hint; the hint is rich text, empty when there is none.
    struct OfferEntry {
        bookupdates::BookOffer offer;
        QString name; // the local name without the extension
        QString caption;
        QString hint;
    };
    // stop, when given, is asked between books: true ends the work early.
    static QList<OfferEntry> PrepareOffers(const QList<bookupdates::BookOffer> &books,
                                           const QList<QPair<QString, QString>> &descriptions,
                                           const std::function<bool()> &stop = {});

    // Removes every offered book (and stops a listing that is still filling).
    void ClearOffers();
    // A new list is being fetched: the old offers go, the status says so.
    void ListingStarted();
    // The listing ends with nothing offered; the status says why.
    void ListingEnded(const QString &status);
    // One check box per book, from the top. The boxes are made a slice of
    // time at a time, so the window answers while thousands are listed;
    // listingEnded() follows the last one.
    void Offer(const QList<OfferEntry> &entries);
    // From ListingStarted until the last box is made (or ListingEnded).
    bool isListing() const { return listing_; }
    // For the listing begun last: true once it was stopped (the window
    // closed, or a newer listing began); safe to call on any thread.
    std::function<bool()> listingStop() const
    {
        return [flag = listingStop_] { return flag && flag->load(); };
    }
    QList<QCheckBox *> offerBoxes() const;
    // The download bar of a book's box (made on first use, hidden).
    static QProgressBar *barOf(QCheckBox *box);
    // The outcome of a box's last download ("written", "failed", "cancelled"),
    // its hover hint the reason; null before any download of it.
    static QLabel *outcomeOf(QCheckBox *box);
    // The name a box offers (its local name without the extension).
    static QString offeredName(QCheckBox *box);

    // Fetches the ticked books, one after the other.
    void btDownloadClick();
    // Stops a running download; otherwise hides the window.
    void btCancelClick();
    bool isDownloading() const { return running_; }

    QScrollArea *VertScrollBox1 = nullptr;
    QWidget *OfferList = nullptr;
    ElidedLabel *lbStatus = nullptr;
    QPushButton *btDownload = nullptr;
    QPushButton *btCancel = nullptr;

    // Where books come from and go (default: the update server, the home folder).
    QString ServerBase;
    QString HomeFolder;
    // The largest answer taken for one book.
    qint64 MaxBookBytes = bookupdates::kMaxBookDownload;
    // Puts a written book on the disk before it replaces the old one, as
    // fsync does (null: fsync); a test puts in a disk that fails it.
    int (*SyncBook)(int fd) = nullptr;
    // The book list of the main window, after books were written.
    std::function<void()> booksWritten;

Q_SIGNALS:
    // The downloads have ended (done, failed or cancelled).
    void downloadsEnded();
    // The offer list is complete (or the listing ended without offers).
    void listingEnded();

protected:
    // Escape is Cancel; closing the window stops what it waits for.
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Job {
        QPointer<QCheckBox> box;
        bookupdates::BookOffer offer;
        QString name; // as offered
    };
    void next();
    void fetched(const Job job, bool written, const QString &path, const QString &error);
    void progressed(qint64 received);
    void finish();
    void fillSlice();
    void closeFillPage();
    void endListing();
    void setBold(QCheckBox *box, bool bold);
    void showOutcome(QCheckBox *box, const QString &word, const QString &reason);

    QList<Job> queue_;
    Job current_; // the download running now
    std::shared_ptr<std::atomic_bool> cancel_;
    bool running_ = false;
    int jobs_ = 0;
    int written_ = 0;
    QStringList failures_;

    // The listing being filled: what is left to make and where it goes.
    bool listing_ = false;
    std::shared_ptr<std::atomic_bool> listingStop_;
    QList<OfferEntry> fill_;
    qsizetype fillNext_ = 0;
    QWidget *fillPage_ = nullptr;
    int fillPageTop_ = 0;
    int fillY_ = 2;
    int fillWidth_ = 0;
    int fillHeight_ = 0;
    QTimer *fillTimer_ = nullptr;
};

extern TDownload *Download;

} // namespace qv
