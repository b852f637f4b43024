/*
 * Checks the exception boundary: deliverGuarded and guarded slots catch what a handler throws,
 * report it through the installed exception handler and return false or nothing instead of letting
 * it escape, while a handler that itself throws stays inside runGuarded. Reports collects the
 * messages for one test.
 */
#include "platform/core/ExceptionBoundary.h"
#include "platform/ui/Application.h"

#include <QEvent>
#include <QObject>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace qv;

namespace {

class Thrower : public QObject
{
public:
    bool event(QEvent *e) override
    {
        // The text is UTF-8 bytes, and the report must carry it decoded rather than as raw bytes.
        if (e->type() == QEvent::User)
            throw std::runtime_error("handler failed \xC3\xA9");
        // A thrown int is no std::exception and is reported as Unknown exception.
        if (e->type() == QEvent::User + 1)
            throw 42;
        if (e->type() == QEvent::User + 2) {
            ++plain;
            return true;
        }
        return QObject::event(e);
    }
    int plain = 0;
};

// Collects reports for one test and restores the default handler.
struct Reports {
    Reports()
    {
        setExceptionHandler([this](const QString &m) { messages.append(m); });
    }
    // Resetting matters because the collecting handler points at this object, which is gone once
    // the test ends.
    ~Reports() { setExceptionHandler(nullptr); }
    QStringList messages;
};

} // namespace

TEST(ExceptionBoundary, EventDeliverySwallowsAndReports)
{
    Reports r;
    Thrower t;
    QEvent failing(QEvent::User);
    QEvent odd(QEvent::Type(QEvent::User + 1));
    QEvent fine(QEvent::Type(QEvent::User + 2));

    EXPECT_NO_THROW(EXPECT_FALSE(deliverGuarded(&t, &failing)));
    EXPECT_NO_THROW(EXPECT_FALSE(deliverGuarded(&t, &odd)));
    EXPECT_TRUE(deliverGuarded(&t, &fine));
    EXPECT_EQ(t.plain, 1);
    EXPECT_EQ(r.messages, (QStringList{QStringLiteral("handler failed \u00E9"), QStringLiteral("Unknown exception")}));
}

TEST(ExceptionBoundary, GuardedSlotNeverThrowsIntoTheSignal)
{
    Reports r;
    QObject sender;
    QObject::connect(&sender, &QObject::objectNameChanged,
                     guarded([](const QString &name) { throw std::runtime_error("bad " + name.toStdString()); }));
    EXPECT_NO_THROW(sender.setObjectName(QStringLiteral("tab")));
    EXPECT_EQ(r.messages, QStringList{QStringLiteral("bad tab")});
}

TEST(ExceptionBoundary, FailingHandlerDoesNotEscape)
{
    setExceptionHandler([](const QString &) { throw std::runtime_error("log full"); });
    // runGuarded still returns false when the handler itself throws.
    EXPECT_FALSE(runGuarded([] { throw std::runtime_error("x"); }));
    setExceptionHandler(nullptr);
    EXPECT_TRUE(runGuarded([] {}));
}
