#pragma once
// Holds the kept documents' read (KeptTabs::readPoll) the first time it asks
// whether to stop having read at least so many bytes and items, until the
// test lets it go or the program quits; notes where that was and counts the
// times the read asks after.
#include "platform/core/RichDocumentFile.h"
#include "platform/core/Threads.h"
#include "viewer/kept/KeptTabs.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QSemaphore>

#include <atomic>
#include <memory>

namespace qvtest {

struct KeptReadGate {
    explicit KeptReadGate(qv::RichDocumentProgress from) : holdFrom(from) {}

    void poll(const qv::RichDocumentProgress &at)
    {
        if (opened)
            ++askedAfter;
        else if (!reached && at.bytes >= holdFrom.bytes && at.items >= holdFrom.items) {
            heldAt = at;
            reached = true;
            const QDeadlineTimer guard(60000); // against a hang only
            while (!go.tryAcquire(1, 10) && !qv::isQuitting() && !guard.hasExpired()) {
            }
            opened = true;
        }
    }
    void release() { go.release(); }

    const qv::RichDocumentProgress holdFrom;
    qv::RichDocumentProgress heldAt; // written before reached is set
    std::atomic<int> askedAfter{0};
    std::atomic<bool> reached{false}, opened{false};
    QSemaphore go;
};

// Installs a gate as the kept documents' read observer until the returned
// guard goes; the gate is let go then too.
inline auto holdKeptRead(const std::shared_ptr<KeptReadGate> &gate)
{
    qv::KeptTabs::readPoll = [gate](const qv::RichDocumentProgress &at) { gate->poll(at); };
    return qScopeGuard([gate] {
        gate->release();
        qv::KeptTabs::readPoll = nullptr;
    });
}

} // namespace qvtest
