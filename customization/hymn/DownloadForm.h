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

namespace qv {

class ElidedLabel;

class TDownload : public TBase
{
    Q_OBJECT
public:
    explicit TDownload(QWidget *parent = nullptr);
    ~TDownload() override;

    // Removes every offered book.
    void ClearOffers();
    // One check box per book, from the top, hints from the descriptions. A
    // name that may imitate another (NameWarning) says so on its box.
    void Offer(const QList<bookupdates::BookOffer> &books, const QList<QPair<QString, QString>> &descriptions);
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
    // The book list of the main window, after books were written.
    std::function<void()> booksWritten;

Q_SIGNALS:
    // The downloads have ended (done, failed or cancelled).
    void downloadsEnded();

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
    void setBold(QCheckBox *box, bool bold);
    void showOutcome(QCheckBox *box, const QString &word, const QString &reason);

    QList<Job> queue_;
    Job current_; // the download running now
    std::shared_ptr<std::atomic_bool> cancel_;
    bool running_ = false;
    int jobs_ = 0;
    int written_ = 0;
    QStringList failures_;
};

extern TDownload *Download;

} // namespace qv
