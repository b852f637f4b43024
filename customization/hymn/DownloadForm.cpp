#include "customization/hymn/DownloadForm.h"

#include "foundation/Configuration.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXIO.h"
#include "platform/core/Threads.h"
#include "platform/net/WebClient.h"
#include "viewer/open/BookList.h"
#include "viewer/updates/StatusCheck.h"

#include <QCheckBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace qv {

TDownload *Download = nullptr;

namespace {

const char *const kServerNameProperty = "TagString";
const char *const kSizeProperty = "ListedSize";
const char *const kLocalNameProperty = "LocalName";

} // namespace

TDownload::TDownload(QWidget *parent) : TBase(parent)
{
    setObjectName(QStringLiteral("Download"));
    setWindowTitle(QStringLiteral("Download options"));
    resize(328, 460);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    VertScrollBox1 = new QScrollArea(this);
    VertScrollBox1->setObjectName(QStringLiteral("VertScrollBox1"));
    VertScrollBox1->setWidgetResizable(true);
    VertScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    OfferList = new QWidget;
    OfferList->setObjectName(QStringLiteral("OfferList"));
    VertScrollBox1->setWidget(OfferList);
    root->addWidget(VertScrollBox1, 1);

    lbStatus = new QLabel(this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setTextFormat(Qt::PlainText);
    lbStatus->setWordWrap(true);
    root->addWidget(lbStatus);

    auto *buttons = new QHBoxLayout;
    btDownload = new QPushButton(QStringLiteral("&Download"), this);
    btDownload->setObjectName(QStringLiteral("btDownload"));
    btCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addStretch();
    buttons->addWidget(btDownload);
    buttons->addWidget(btCancel);
    root->addLayout(buttons);

    connect(btDownload, &QPushButton::clicked, this, [this] { btDownloadClick(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { btCancelClick(); });
}

TDownload::~TDownload()
{
    if (cancel_)
        *cancel_ = true;
}

QList<QCheckBox *> TDownload::offerBoxes() const
{
    return OfferList->findChildren<QCheckBox *>(Qt::FindDirectChildrenOnly);
}

QProgressBar *TDownload::barOf(QCheckBox *box)
{
    return box ? box->findChild<QProgressBar *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void TDownload::ClearOffers()
{
    qDeleteAll(offerBoxes());
    OfferList->setMinimumHeight(0);
}

void TDownload::Offer(const QList<bookupdates::BookOffer> &books, const QList<QPair<QString, QString>> &descriptions)
{
    ClearOffers();
    const double size = Configuration ? Configuration->Font.size : 12.0;
    const bool enlarge = Configuration && Configuration->EnlargeLinks;
    const bookupdates::OfferBoxMetrics m = bookupdates::OfferBoxSizes(size, enlarge);
    QFont font = OfferList->font();
    if (Configuration && !Configuration->Font.family.isEmpty())
        font.setFamily(Configuration->Font.family);
    font.setPointSizeF(m.fontSize);
    const int width = std::max(40, VertScrollBox1->viewport()->width() - 8);
    const int height = int(std::ceil(m.height));
    int y = 2;
    for (const bookupdates::BookOffer &b : books) {
        QString caption = b.localName;
        caption.chop(int(qstrlen(bookupdates::kBookExtension)));
        auto *cb = new QCheckBox(caption, OfferList);
        cb->setObjectName(QStringLiteral("Offer_%1").arg(offerBoxes().size()));
        cb->setProperty(kServerNameProperty, b.serverName);
        cb->setProperty(kLocalNameProperty, b.localName);
        cb->setProperty(kSizeProperty, b.size);
        // Server text: shown as plain text, never as markup.
        const QString hint = BookHint(b.serverName, descriptions);
        cb->setToolTip(hint.isEmpty() ? QString() : PlainToolTip(hint));
        cb->setFont(font);
        cb->setGeometry(4, y, width, height);
        auto *bar = new QProgressBar(cb);
        bar->setRange(0, 1000);
        bar->setValue(0);
        bar->setTextVisible(false);
        bar->setGeometry(std::max(0, width - 84), 3, 80, std::max(6, height - 6));
        bar->hide();
        cb->show();
        y += height + 2;
    }
    OfferList->setMinimumHeight(y);
}

void TDownload::setBold(QCheckBox *box, bool bold)
{
    if (!box)
        return;
    QFont f = box->font();
    f.setBold(bold);
    box->setFont(f);
}

void TDownload::btDownloadClick()
{
    if (running_)
        return;
    queue_.clear();
    for (QCheckBox *cb : offerBoxes()) {
        if (!cb->isChecked())
            continue;
        Job j;
        j.box = cb;
        j.offer.serverName = cb->property(kServerNameProperty).toString();
        j.offer.localName = cb->property(kLocalNameProperty).toString();
        j.offer.size = cb->property(kSizeProperty).toLongLong();
        queue_ << j;
    }
    if (queue_.isEmpty())
        return;
    cancel_ = std::make_shared<std::atomic_bool>(false);
    running_ = true;
    failures_ = 0;
    btDownload->setEnabled(false);
    next();
}

void TDownload::btCancelClick()
{
    if (running_) {
        *cancel_ = true;
        lbStatus->setText(QStringLiteral("Cancelling..."));
        return;
    }
    hide();
}

void TDownload::next()
{
    if (*cancel_ || queue_.isEmpty()) {
        finish();
        return;
    }
    const Job job = queue_.takeFirst();
    if (!job.box) {
        next();
        return;
    }
    setBold(job.box, true);
    lbStatus->setText(QStringLiteral("Download ") + job.box->text());
    if (QProgressBar *bar = barOf(job.box)) {
        bar->setValue(0);
        bar->show();
    }
    const QString base = ServerBase.isEmpty() ? UpdateServerBase() : ServerBase;
    const QString url = base + bookupdates::BookRequestPath(job.offer.serverName);
    QPointer<TDownload> self(this);
    QPointer<QCheckBox> box = job.box;
    auto cancel = cancel_;
    const qint64 size = job.offer.size;
    startWorker([self, box, cancel, url, size, job] {
        WebOptions o;
        o.maxBytes = size; // a larger answer is no book of this list
        o.connectTimeoutMs = 15000;
        o.responseTimeoutMs = 30000;
        o.transferTimeoutMs = 30000;
        o.totalTimeoutMs = 30 * 60 * 1000;
        int lastShown = -1;
        o.progress = [self, box, cancel, size, &lastShown](qint64 received, qint64) {
            const int permille = size > 0 ? int(std::min<qint64>(1000, received * 1000 / size)) : 0;
            if (permille != lastShown) {
                lastShown = permille;
                queueOnMainThread([self, box, received] {
                    if (self)
                        self->progressed(box, received);
                });
            }
            return !*cancel;
        };
        WebClient client(o);
        QByteArray bytes;
        const bool ok = client.getBytes(url, bytes);
        const QString error = *cancel ? QStringLiteral("Cancelled") : client.lastError();
        queueOnMainThread([self, job, ok, bytes, error] {
            if (self)
                self->fetched(job, ok, bytes, error);
        });
    });
}

void TDownload::progressed(QCheckBox *box, qint64 received)
{
    if (!box)
        return;
    const qint64 size = box->property(kSizeProperty).toLongLong();
    if (QProgressBar *bar = barOf(box); bar && size > 0)
        bar->setValue(int(std::min<qint64>(1000, received * 1000 / size)));
}

void TDownload::fetched(const Job &job, bool ok, const QByteArray &bytes, const QString &error)
{
    const QString text = job.box ? job.box->text() : job.offer.localName;
    QString failure;
    if (!ok) {
        failure = QStringLiteral("Download of ") + text + QStringLiteral(" failed: ") + error;
    } else if (!bookupdates::LooksLikeBook(bytes, job.offer.size)) {
        failure = QStringLiteral("Download of ") + text + QStringLiteral(" failed: the answer is not the listed book");
    } else {
        lbStatus->setText(QStringLiteral("Writing ") + text);
        const QString home = HomeFolder.isEmpty() ? HomePath : HomeFolder;
        const QString path = bookupdates::BookPathInHome(home, job.offer.localName);
        if (path.isEmpty()) {
            failure = QStringLiteral("Cannot write ") + job.offer.localName + QStringLiteral(" into ") + home;
        } else {
            // Written beside and renamed over: a failure leaves the old book.
            QSaveFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
                failure = QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + f.errorString();
            else
                IO::FileAdd(path);
        }
    }
    if (!failure.isEmpty()) {
        ++failures_;
        lbStatus->setText(failure);
    }
    setBold(job.box, false);
    if (QProgressBar *bar = barOf(job.box)) {
        bar->setValue(failure.isEmpty() ? 1000 : 0);
        bar->hide();
    }
    if (failure.isEmpty() && job.box)
        job.box->setChecked(false);
    next();
}

void TDownload::finish()
{
    const bool cancelled = cancel_ && *cancel_;
    running_ = false;
    queue_.clear();
    btDownload->setEnabled(true);
    if (booksWritten)
        booksWritten();
    if (cancelled) {
        lbStatus->setText(QStringLiteral("Download cancelled"));
    } else if (failures_ == 0) {
        lbStatus->clear();
        hide();
    }
    Q_EMIT downloadsEnded();
}

} // namespace qv
