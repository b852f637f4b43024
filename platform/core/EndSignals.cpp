/*
 * Turns SIGTERM, SIGINT and SIGHUP into one call of a function on the main thread. The signal
 * handler only flips an atomic state and writes the signal number into a non-blocking pipe.
 * EndListener watches the pipe's reading end with a QSocketNotifier and calls the function from
 * the event loop. InstallEndSignals makes the listener a child of the application, so the handlers
 * last as long as the application does.
 */
#include "platform/core/EndSignals.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace qv {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// What the handler may touch: lock-free atomics, write and _exit.
enum : int { kNoListener, kListening, kEnding };
std::atomic<int> endState{kNoListener};
std::atomic<int> wakeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onEndSignal(int signal)
{
    int listening = kListening;
    // A signal that arrives while not listening, such as a second one, ends the process with 128
    // plus the signal number, so SIGTERM gives 143.
    if (!endState.compare_exchange_strong(listening, kEnding))
        ::_exit(128 + signal); // asked again while the first request's end runs
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    const int fd = wakeFd.load();
    // Retries only when interrupted; any other failure leaves the byte unwritten.
    while (fd >= 0 && ::write(fd, &byte, 1) < 0 && errno == EINTR) {
    }
    errno = saved;
}

// The pipe's reading end on the main thread; the handlers are ours while it lives.
class EndListener : public QObject
{
public:
    EndListener(const int fds[2], std::function<void()> end) : readFd_(fds[0]), writeFd_(fds[1]), end_(std::move(end))
    {
        notifier_ = new QSocketNotifier(readFd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { woken(); });
        wakeFd = writeFd_;
        endState = kListening;
        struct sigaction action {};
        action.sa_handler = onEndSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        // The three signals are blocked while the handler runs, so none interrupts another.
        for (const int s : kSignals)
            sigaddset(&action.sa_mask, s);
        for (size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &action, &before_[i]);
    }
    ~EndListener() override
    {
        // From here a signal ends the process by itself; the pipe is never
        // written once it is closed.
        endState = kNoListener;
        for (size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &before_[i], nullptr);
        wakeFd = -1;
        ::close(readFd_);
        ::close(writeFd_);
    }

private:
    void woken()
    {
        unsigned char byte = 0;
        // Drains every byte; the non-blocking read stops once the pipe is empty.
        while (::read(readFd_, &byte, 1) > 0) {
        }
        if (called_)
            return;
        called_ = true;
        notifier_->setEnabled(false);
        if (end_)
            end_();
    }

    int readFd_;
    int writeFd_;
    std::function<void()> end_;
    QSocketNotifier *notifier_ = nullptr;
    bool called_ = false;
    struct sigaction before_[std::size(kSignals)]{};
};

QPointer<EndListener> listener;

} // namespace

void InstallEndSignals(std::function<void()> end)
{
    // The old listener goes first, so its destructor restores the earlier handlers before the new
    // one saves them.
    delete listener.data();
    QCoreApplication *app = QCoreApplication::instance();
    int fds[2];
    if (!app || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    listener = new EndListener(fds, std::move(end));
    listener->setParent(app);
}

} // namespace qv
