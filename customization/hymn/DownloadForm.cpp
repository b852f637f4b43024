#include "customization/hymn/DownloadForm.h"

#include "book/file/Book.h"
#include "book/file/BookLoad.h"
#include "foundation/Configuration.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXIO.h"
#include "platform/core/Threads.h"
#include "platform/net/WebClient.h"
#include "platform/net/WebProfiles.h"
#include "platform/ui/InputGuards.h"
#include "viewer/open/BookList.h"
#include "viewer/updates/StatusCheck.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cerrno>
#include <cmath>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

TDownload *Download = nullptr;

namespace {

const char *const kServerNameProperty = "TagString";
const char *const kSizeProperty = "ListedSize";
const char *const kLocalNameProperty = "LocalName";
const char *const kOfferedNameProperty = "OfferedName";
const QString kOutcomeName = QStringLiteral("Outcome");
constexpr int kStatusLines = 5;
constexpr int kBoxesPerPage = 64;
const QString kPageName = QStringLiteral("OfferPage");

// Opens a downloaded file as the loader does, without the hymn side files
// or the windows: the sections read and checked, the occurrences indexed.
bool opensAsBook(const QString &path, const QString &shownName, QString *why)
{
    try {
        Book book;
        const StreamedBook read = ReadBookStream(book, path);
        CheckBookHead(read, path);
        CheckBookRecords(book, read, path);
        WordIndexing words(book, path);
        words.wait();
        return true;
    } catch (const BookLoadError &e) {
        *why = e.message();
    } catch (const std::bad_alloc &) {
        *why = QStringLiteral("Out of memory");
    }
    why->replace(path, shownName);
    return false;
}

struct Fetched {
    bool written = false;
    QString error;
};

// The temporary file a book is streamed into, beside the book. Made as any
// new file of the user is (0666 less the umask), never shared with another
// process. It has no name until it is placed (Linux's O_TMPFILE), so a run
// killed part of the way leaves nothing behind; where the file system has no
// unnamed files it is a hidden file of its own (O_EXCL), removed unless kept.
// Each write goes to the disk whole or fails with the system's reason (a full
// disk), never half done in silence.
class PartFile : public QIODevice
{
public:
    explicit PartFile(const QString &folder) : dir_(QFile::encodeName(folder))
    {
        fd_ = ::open(dir_.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
            for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
                path_ = freshName();
                fd_ = ::open(path_.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                if (fd_ < 0 && errno != EEXIST)
                    break;
            }
            if (fd_ < 0)
                path_.clear();
        }
        if (fd_ < 0)
            reason_ = qt_error_string(errno);
        else
            QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    ~PartFile() override
    {
        QIODevice::close();
        if (fd_ >= 0)
            ::close(fd_);
        if (!path_.isEmpty() && !kept_)
            ::unlink(path_.constData());
    }
    bool made() const { return fd_ >= 0; }
    // Where it can be opened while it is written.
    QString path() const
    {
        return path_.isEmpty() ? QStringLiteral("/proc/self/fd/%1").arg(fd_) : QFile::decodeName(path_);
    }
    // Puts the file in target's place in one step: readers see the old file
    // or the new one. False, with the reason, when it cannot.
    bool place(const QString &target)
    {
        const QByteArray to = QFile::encodeName(target);
        if (path_.isEmpty()) {
            const QByteArray self = QFile::encodeName(path());
            // A new book takes its name at once; a book that is replaced
            // by a name of its own for the moment of the rename.
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, to.constData(), AT_SYMLINK_FOLLOW) == 0) {
                kept_ = true;
                return true;
            }
            for (int attempt = 0; attempt < 100 && errno == EEXIST; ++attempt) {
                const QByteArray name = freshName();
                if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
                    path_ = name;
                    break;
                }
            }
            if (path_.isEmpty()) {
                reason_ = qt_error_string(errno);
                return false;
            }
        }
        if (::rename(path_.constData(), to.constData()) != 0) {
            reason_ = qt_error_string(errno);
            return false;
        }
        kept_ = true;
        return true;
    }
    // Why the file could not be made or written; empty while all went well.
    QString reason() const { return reason_; }
    qint64 written() const { return written_; }
    bool isSequential() const override { return true; }

    // The first bytes as written.
    QByteArray head(int n) const
    {
        QByteArray b(n, '\0');
        const ssize_t got = ::pread(fd_, b.data(), size_t(n), 0);
        b.resize(got > 0 ? int(got) : 0);
        return b;
    }
    // On the disk before it replaces anything: a disk that fills only now says so here.
    bool sync(int (*syncFile)(int))
    {
        if (syncFile(fd_) == 0)
            return true;
        reason_ = qt_error_string(errno);
        return false;
    }
    bool setMode(mode_t mode)
    {
        if (::fchmod(fd_, mode) == 0)
            return true;
        reason_ = qt_error_string(errno);
        return false;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        qint64 done = 0;
        while (done < size) {
            const ssize_t n = ::write(fd_, data + done, size_t(size - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                reason_ = n < 0 ? qt_error_string(errno) : QStringLiteral("nothing could be written");
                setErrorString(reason_);
                return -1;
            }
            done += n;
        }
        written_ += done;
        return done;
    }

private:
    static constexpr char kNameLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray freshName() const
    {
        QByteArray name = dir_ + "/.quorvel-download-";
        for (int i = 0; i < 6; ++i)
            name += kNameLetters[QRandomGenerator::global()->bounded(int(sizeof kNameLetters) - 1)];
        return name;
    }
    QByteArray dir_;
    QByteArray path_; // empty while the file has no name
    int fd_ = -1;
    bool kept_ = false;
    qint64 written_ = 0;
    QString reason_;
};

// On the worker: the answer into a temporary file beside target, checked,
// then renamed over target. Any failure leaves target as it was.
Fetched fetchBook(const QString &url, const QString &target, const QString &shownName, qint64 listed, qint64 cap,
                  int (*syncFile)(int), const std::shared_ptr<std::atomic_bool> &cancel,
                  const std::function<bool(qint64 received, qint64 total)> &progress)
{
    Fetched r;
    if (listed < 2) {
        r.error = QStringLiteral("the list gives no size a book can have");
        return r;
    }
    if (listed > cap) {
        r.error = QStringLiteral("the listed size (%1 bytes) is larger than any book (at most %2 MiB)")
                      .arg(listed)
                      .arg(cap / (1024 * 1024));
        return r;
    }
    const QString folder = QFileInfo(target).absolutePath();
    // Names the book, its folder and the system's reason.
    const auto cannotWrite = [&](const QString &reason) {
        return QStringLiteral("Cannot write ") + shownName + QStringLiteral(" into ") + folder + QStringLiteral(": ") +
               reason;
    };
    PartFile part(folder);
    if (!part.made()) {
        r.error = cannotWrite(part.reason());
        return r;
    }
    WebOptions o = WebProfiles::download();
    o.maxBytes = listed; // a larger answer is no book of this list
    o.progress = progress;
    o.stop = [cancel] { return cancel->load(); }; // a server that sends nothing
    WebClient client(o);
    const bool got = client.getToDevice(url, part);
    if (*cancel) {
        r.error = QStringLiteral("Cancelled");
        return r;
    }
    if (!part.reason().isEmpty()) {
        r.error = cannotWrite(part.reason());
        return r;
    }
    if (!got) {
        r.error = client.lastError() == QLatin1String("Answer too large")
                      ? QStringLiteral("the answer is larger than the listed size")
                      : client.lastError();
        return r;
    }
    if (part.written() != listed || !bookupdates::ZlibHeader(part.head(2))) {
        r.error = QStringLiteral("the answer is not the listed book");
        return r;
    }
    if (!part.sync(syncFile)) {
        r.error = cannotWrite(part.reason());
        return r;
    }
    QString why;
    if (!opensAsBook(part.path(), shownName, &why)) {
        r.error = QStringLiteral("the answer is not a readable book (") + why + QLatin1Char(')');
        return r;
    }
    if (*cancel) {
        r.error = QStringLiteral("Cancelled");
        return r;
    }
    // A replaced book keeps its mode; a new one has the mode it was made with.
    struct stat old {};
    if (::stat(QFile::encodeName(target).constData(), &old) == 0 && S_ISREG(old.st_mode) &&
        !part.setMode(old.st_mode & 0777)) {
        r.error = cannotWrite(part.reason());
        return r;
    }
    if (!part.place(target)) {
        r.error = cannotWrite(part.reason());
        return r;
    }
    r.written = true;
    return r;
}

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
    // Replaced by ClearOffers; reach it through the member, never keep it.
    OfferList = new QWidget;
    OfferList->setObjectName(QStringLiteral("OfferList"));
    VertScrollBox1->setWidget(OfferList);
    root->addWidget(VertScrollBox1, 1);

    // Server names and error texts: elided, so the window keeps its width.
    lbStatus = new ElidedLabel(this, kStatusLines);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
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

    fillTimer_ = new QTimer(this);
    fillTimer_->setSingleShot(true);
    fillTimer_->setInterval(0);
    connect(fillTimer_, &QTimer::timeout, this, [this] { fillSlice(); });

    connect(btDownload, &QPushButton::clicked, this, [this] { btDownloadClick(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { btCancelClick(); });
}

TDownload::~TDownload()
{
    if (cancel_)
        *cancel_ = true;
    if (listingStop_)
        *listingStop_ = true;
}

void TDownload::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        btCancelClick();
        return;
    }
    TBase::keyPressEvent(event);
}

void TDownload::hideEvent(QHideEvent *event)
{
    // Closed, or hidden with the main window: a download and a listing end
    // here; being minimized ends nothing.
    if (!event->spontaneous()) {
        if (running_ && cancel_ && !*cancel_) {
            *cancel_ = true;
            lbStatus->setText(QStringLiteral("Cancelling..."));
        }
        // The list's own fill (its call over) goes on while hidden.
        if (listing_ && fill_.isEmpty()) {
            if (listingStop_)
                *listingStop_ = true;
            ListingEnded(QStringLiteral("Cancelled"));
        }
    }
    TBase::hideEvent(event);
}

QList<QCheckBox *> TDownload::offerBoxes() const
{
    QList<QCheckBox *> out;
    // The list's children are its pages, the pages' children its boxes.
    for (QWidget *page : OfferList->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        out << page->findChildren<QCheckBox *>(Qt::FindDirectChildrenOnly);
    return out;
}

QProgressBar *TDownload::barOf(QCheckBox *box)
{
    if (!box)
        return nullptr;
    if (auto *bar = box->findChild<QProgressBar *>(QString(), Qt::FindDirectChildrenOnly))
        return bar;
    // Made when first needed: a list of thousands of books needs few bars.
    auto *bar = new QProgressBar(box);
    bar->setRange(0, 1000);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setGeometry(std::max(0, box->width() - 84), 3, 80, std::max(6, box->height() - 6));
    bar->hide();
    return bar;
}

QLabel *TDownload::outcomeOf(QCheckBox *box)
{
    // A box's one label is its outcome.
    return box ? box->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QString TDownload::offeredName(QCheckBox *box)
{
    return box ? box->property(kOfferedNameProperty).toString() : QString();
}

QList<TDownload::OfferEntry> TDownload::PrepareOffers(const QList<bookupdates::BookOffer> &books,
                                                      const QList<QPair<QString, QString>> &descriptions,
                                                      const std::function<bool()> &stop)
{
    QList<OfferEntry> out;
    out.reserve(books.size());
    for (const bookupdates::BookOffer &b : books) {
        if (stop && stop())
            break;
        OfferEntry e;
        e.offer = b;
        e.name = b.localName;
        e.name.chop(int(qstrlen(bookupdates::kBookExtension)));
        const QString warning = bookupdates::NameWarning(e.name);
        e.caption = warning.isEmpty() ? e.name : e.name + QStringLiteral("  [") + warning + QLatin1Char(']');
        // Server text: shown as plain text, never as markup.
        QString hint = BookHint(b.serverName, descriptions);
        if (!warning.isEmpty())
            hint = QStringLiteral("This name ") + warning + QStringLiteral(": it may imitate another book's name.") +
                   (hint.isEmpty() ? QString() : QStringLiteral("\n") + hint);
        e.hint = hint.isEmpty() ? QString() : PlainToolTip(hint);
        out << e;
    }
    return out;
}

void TDownload::ClearOffers()
{
    fillTimer_->stop();
    fill_.clear();
    fillNext_ = 0;
    fillPage_ = nullptr;
    if (offerBoxes().isEmpty())
        return;
    // A fresh list: the old one goes with all its boxes at once, where
    // deleting box after box costs time in the number of boxes each.
    delete VertScrollBox1->takeWidget();
    OfferList = new QWidget;
    OfferList->setObjectName(QStringLiteral("OfferList"));
    VertScrollBox1->setWidget(OfferList);
}

void TDownload::ListingStarted()
{
    ClearOffers();
    listing_ = true;
    if (listingStop_)
        *listingStop_ = true; // one listing at a time: what an older one brings is left
    listingStop_ = std::make_shared<std::atomic_bool>(false);
    btDownload->setEnabled(false);
    lbStatus->setText(QStringLiteral("Retrieving file list"));
    lbStatus->show();
}

void TDownload::ListingEnded(const QString &status)
{
    ClearOffers();
    lbStatus->setText(status);
    endListing();
}

void TDownload::endListing()
{
    listing_ = false;
    btDownload->setEnabled(!running_);
    Q_EMIT listingEnded();
}

void TDownload::Offer(const QList<OfferEntry> &entries)
{
    ClearOffers();
    listing_ = true;
    btDownload->setEnabled(false);
    const double size = Configuration ? Configuration->Font.size : 12.0;
    const bool enlarge = Configuration && Configuration->EnlargeLinks;
    const bookupdates::OfferBoxMetrics m = bookupdates::OfferBoxSizes(size, enlarge);
    QFont font = OfferList->font();
    if (Configuration && !Configuration->Font.family.isEmpty())
        font.setFamily(Configuration->Font.family);
    font.setPointSizeF(m.fontSize);
    OfferList->setFont(font); // the boxes take it from the list
    fillWidth_ = std::max(40, VertScrollBox1->viewport()->width() - 8);
    fillHeight_ = int(std::ceil(m.height));
    fillY_ = 2;
    fill_ = entries;
    lbStatus->setText(QStringLiteral("Listing the books: 0 of %1").arg(fill_.size()));
    // The first boxes come in a turn of their own, apart from the caller's work.
    fillTimer_->start();
}

void TDownload::closeFillPage()
{
    if (!fillPage_)
        return;
    fillPage_->resize(fillWidth_ + 8, fillY_ - fillPageTop_);
    fillPage_->show();
    OfferList->setMinimumHeight(fillY_);
    fillPage_ = nullptr;
}

void TDownload::fillSlice()
{
    // About a frame's time per turn of the event loop: paints and clicks
    // come in between.
    constexpr qint64 kSliceMs = 20;
    QElapsedTimer slice;
    slice.start();
    while (fillNext_ < fill_.size()) {
        // The boxes go in pages of a few dozen: painting a box looks at each
        // of its siblings, so one parent for thousands of boxes paints in
        // quadratic time. A page shows once it is full.
        if (fillNext_ % kBoxesPerPage == 0) {
            closeFillPage();
            fillPage_ = new QWidget(OfferList);
            fillPage_->setObjectName(kPageName);
            fillPage_->hide();
            fillPageTop_ = fillY_;
            fillPage_->move(0, fillPageTop_);
        }
        const OfferEntry &e = fill_.at(fillNext_);
        auto *cb = new QCheckBox(e.caption, fillPage_);
        cb->setObjectName(QStringLiteral("Offer_%1").arg(fillNext_));
        cb->setProperty(kServerNameProperty, e.offer.serverName);
        cb->setProperty(kLocalNameProperty, e.offer.localName);
        cb->setProperty(kOfferedNameProperty, e.name);
        cb->setProperty(kSizeProperty, e.offer.size);
        cb->setToolTip(e.hint);
        cb->setGeometry(4, fillY_ - fillPageTop_, fillWidth_, fillHeight_);
        cb->show();
        fillY_ += fillHeight_ + 2;
        ++fillNext_;
        if (slice.elapsed() >= kSliceMs)
            break;
    }
    if (fillNext_ < fill_.size()) {
        lbStatus->setText(QStringLiteral("Listing the books: %1 of %2").arg(fillNext_).arg(fill_.size()));
        fillTimer_->start();
        return;
    }
    closeFillPage();
    OfferList->setMinimumHeight(fillY_);
    fill_.clear();
    fillNext_ = 0;
    lbStatus->clear();
    endListing();
}

void TDownload::setBold(QCheckBox *box, bool bold)
{
    if (!box)
        return;
    QFont f = box->font();
    f.setBold(bold);
    box->setFont(f);
}

void TDownload::showOutcome(QCheckBox *box, const QString &word, const QString &reason)
{
    if (!box)
        return;
    QLabel *label = outcomeOf(box);
    if (!label) {
        label = new QLabel(box);
        label->setObjectName(kOutcomeName);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setAutoFillBackground(true);
    }
    label->setText(word);
    label->setToolTip(reason.isEmpty() ? QString() : PlainToolTip(reason));
    const int w = label->sizeHint().width() + 6;
    label->setGeometry(std::max(0, box->width() - w), 0, w, box->height()); // over the name's end
    label->show();
}

void TDownload::btDownloadClick()
{
    if (running_ || listing_)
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
        j.name = offeredName(cb);
        if (QLabel *old = outcomeOf(cb))
            old->hide();
        queue_ << j;
    }
    if (queue_.isEmpty())
        return;
    cancel_ = std::make_shared<std::atomic_bool>(false);
    running_ = true;
    jobs_ = int(queue_.size());
    written_ = 0;
    failures_.clear();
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
        // What was never started says so too.
        for (const Job &j : std::as_const(queue_))
            showOutcome(j.box, QStringLiteral("cancelled"),
                        QStringLiteral("Not downloaded: the download was cancelled"));
        finish();
        return;
    }
    const Job job = queue_.takeFirst();
    if (!job.box) {
        next();
        return;
    }
    setBold(job.box, true);
    lbStatus->setText(QStringLiteral("Download ") + job.name);
    if (QProgressBar *bar = barOf(job.box)) {
        bar->setValue(0);
        bar->show();
    }
    const QString base = ServerBase.isEmpty() ? UpdateServerBase() : ServerBase;
    const QString url = base + bookupdates::BookRequestPath(job.offer.serverName);
    const QString home = HomeFolder.isEmpty() ? HomePath : HomeFolder;
    const QString target = bookupdates::BookPathInHome(home, job.offer.localName);
    if (target.isEmpty()) {
        // Asynchronously, as a finished download would, so the queue unwinds the same way.
        QPointer<TDownload> self(this);
        const QString error = QStringLiteral("Cannot write ") + job.offer.localName + QStringLiteral(" into ") + home;
        current_ = job;
        queueOnMainThread([self, error] {
            if (self)
                self->fetched(self->current_, false, QString(), error);
        });
        return;
    }
    current_ = job;
    QPointer<TDownload> self(this);
    auto cancel = cancel_;
    const qint64 size = job.offer.size;
    const qint64 cap = MaxBookBytes;
    int (*const syncFile)(int) = SyncBook ? SyncBook : ::fsync;
    const QString shown = job.offer.localName;
    // The worker holds no widget; the main thread finds the box in current_.
    startWorker([self, cancel, url, target, shown, size, cap, syncFile] {
        int lastShown = -1;
        auto progress = [self, cancel, size, &lastShown](qint64 received, qint64) {
            const int permille = size > 0 ? int(std::min<qint64>(1000, received * 1000 / size)) : 0;
            if (permille != lastShown) {
                lastShown = permille;
                queueOnMainThread([self, received] {
                    if (self)
                        self->progressed(received);
                });
            }
            return !*cancel;
        };
        const Fetched r = fetchBook(url, target, shown, size, cap, syncFile, cancel, progress);
        queueOnMainThread([self, r, target] {
            if (self)
                self->fetched(self->current_, r.written, target, r.error);
        });
    });
}

void TDownload::progressed(qint64 received)
{
    QCheckBox *box = current_.box;
    if (!box || !running_)
        return;
    const qint64 size = box->property(kSizeProperty).toLongLong();
    if (QProgressBar *bar = barOf(box); bar && size > 0)
        bar->setValue(int(std::min<qint64>(1000, received * 1000 / size)));
}

void TDownload::fetched(const Job job, bool written, const QString &path, const QString &error)
{
    if (written) {
        ++written_;
        IO::FileAdd(path);
        showOutcome(job.box, QStringLiteral("written"), QStringLiteral("Written to ") + path);
    } else if (error == QLatin1String("Cancelled")) {
        showOutcome(job.box, QStringLiteral("cancelled"), QStringLiteral("The download was cancelled"));
    } else {
        const QString line = error.startsWith(QLatin1String("Cannot write"))
                                 ? error
                                 : QStringLiteral("Download of ") + job.name + QStringLiteral(" failed: ") + error;
        failures_ << line;
        showOutcome(job.box, QStringLiteral("failed"), line);
    }
    setBold(job.box, false);
    if (QProgressBar *bar = barOf(job.box)) {
        bar->setValue(written ? 1000 : 0);
        bar->hide();
    }
    if (written && job.box)
        job.box->setChecked(false);
    next();
}

void TDownload::finish()
{
    const bool cancelled = cancel_ && *cancel_;
    running_ = false;
    queue_.clear();
    btDownload->setEnabled(!listing_);
    if (booksWritten)
        booksWritten();
    if (!cancelled && failures_.isEmpty()) {
        lbStatus->clear();
        hide();
    } else {
        // The outcome stays in sight: what failed and why, and how many were written.
        QStringList lines;
        if (cancelled)
            lines << QStringLiteral("Download cancelled");
        lines << failures_;
        if (jobs_ > 1)
            lines << QStringLiteral("%1 of %2 books written").arg(written_).arg(jobs_);
        lbStatus->setText(lines.join(QLatin1Char('\n')));
    }
    Q_EMIT downloadsEnded();
}

} // namespace qv
