#pragma once
// The book download window "Download options": the books the server offers
// as check boxes, and the download of the ticked ones into the home folder.
// Each download runs on a worker thread, so the window stays responsive and
// Cancel stops it; the main thread checks and writes what arrived.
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

class TDownload : public TBase
{
    Q_OBJECT
public:
    explicit TDownload(QWidget *parent = nullptr);
    ~TDownload() override;

    // Removes every offered book.
    void ClearOffers();
    // One check box per book, from the top, hints from the descriptions.
    void Offer(const QList<bookupdates::BookOffer> &books, const QList<QPair<QString, QString>> &descriptions);
    QList<QCheckBox *> offerBoxes() const;
    // The download bar of a book's box.
    static QProgressBar *barOf(QCheckBox *box);

    // Fetches the ticked books, one after the other.
    void btDownloadClick();
    // Stops a running download; otherwise hides the window.
    void btCancelClick();
    bool isDownloading() const { return running_; }

    QScrollArea *VertScrollBox1 = nullptr;
    QWidget *OfferList = nullptr;
    QLabel *lbStatus = nullptr;
    QPushButton *btDownload = nullptr;
    QPushButton *btCancel = nullptr;

    // Where books come from and go (default: the update server, the home folder).
    QString ServerBase;
    QString HomeFolder;
    // The book list of the main window, after books were written.
    std::function<void()> booksWritten;

Q_SIGNALS:
    // The downloads have ended (done, failed or cancelled).
    void downloadsEnded();

private:
    struct Job {
        QPointer<QCheckBox> box;
        bookupdates::BookOffer offer;
    };
    void next();
    void fetched(const Job &job, bool ok, const QByteArray &bytes, const QString &error);
    void progressed(QCheckBox *box, qint64 received);
    void finish();
    void setBold(QCheckBox *box, bool bold);

    QList<Job> queue_;
    std::shared_ptr<std::atomic_bool> cancel_;
    bool running_ = false;
    int failures_ = 0;
};

extern TDownload *Download;

} // namespace qv
