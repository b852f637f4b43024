/*
 * Drives the viewer's status check end to end against a local HTTP test server. Each test sets the
 * stored LastUpdtCk record, starts the check through the UpdateStatusDuty peer and waits for
 * StatusCheck::finished. It then inspects what the check changed: the record, the paths the server
 * was asked for, the window title and the update tab. SetUp builds the viewer with fake services
 * and a fixed fake clock, points the home INI's UpdateServer option at the test server, and
 * registers one answer for each of the three paths a check requests.
 */
#include "viewer/updates/StatusCheck.h"

#include "foundation/Configuration.h"
#include "foundation/ErrorLog.h"
#include "foundation/IniStrings.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "platform/core/Clock.h"
#include "platform/core/Threads.h"
#include "platform/ui/RichView.h"
#include "platform/ui/TabControl.h"
#include "tests/support/lib/HttpTestServer.h"
#include "tests/support/lib/NoServer.h"
#include "tests/support/lib/ScopedFolders.h"
#include "tests/support/lib/TempDir.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerClock.h"
#include "viewer/updates/UpdateRules.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace qv;

namespace {

class StatusCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a listening server every check would fail as unreachable, so the whole test
        // stops here rather than reporting misleading failures.
        ASSERT_TRUE(server.isListening());
        viewer = qvtest::makeViewer(fakes, 1000, 700);
        // The fake clock is installed and ResetNow is called before the check is built, so times
        // the check stores can be compared exactly with StatusTimeText(clock.now()).
        setCurrentClock(&clock);
        ResetNow();
        check = new StatusCheck(viewer.get());
        qvtest::showViewer(*viewer);
        QDir().mkpath(HomePath);
        // Request paths below resolve against this root URL of the test server.
        HomeIni->WriteString(QStringLiteral("Options"), QStringLiteral("UpdateServer"),
                             server.url(QStringLiteral("/")));
        // Default answers: a version text, a book list whose lines end in CR LF, and an HYX list
        // naming HYX_Links.txt with size 10. Individual tests override these with failing, held or
        // trickling answers.
        server.addFixture("/QuorvellanthineWin.version", "v0.1");
        server.addFixture("/books/available", "100 A.quorvel\r\nA:Alpha\r\n");
        server.addFixture("/hyx_available", "10 HYX_Links.txt\n");
    }
    void TearDown() override { qvtest::dropViewer(viewer); }

    IniString &record() { return *Configuration->LastUpdtCk; }
    // Replaces the configuration's record with a fresh one. An empty version leaves out the
    // Version attribute. The default null status leaves out Status, while an empty but non-null
    // one would insert an empty Status.
    void setRecord(const QStringList &value, const QString &version, const QString &status = {})
    {
        auto rec = std::make_unique<IniString>(QStringLiteral("LastUpdtCk"));
        rec->value = value;
        if (!version.isEmpty())
            rec->attr.insert(QStringLiteral("Version"), version);
        if (!status.isNull())
            rec->attr.insert(QStringLiteral("Status"), status);
        Configuration->replaceLastUpdtCk(std::move(rec));
    }
    // The customize step's call, then the check to its end.
    bool runCheck()
    {
        // The spy exists before the start, so a finished signal emitted during startStatusCheck is
        // still caught; the result is false if 30 s pass without it.
        QSignalSpy done(check, &StatusCheck::finished);
        viewer->peer<UpdateStatusDuty>()->startStatusCheck();
        return qvtest::waitFor([&] { return !done.isEmpty(); }, 30000);
    }
    // Paths in the order the server received them; callers slice with mid() to keep only the
    // current case's requests.
    QStringList paths() const
    {
        QStringList out;
        for (const auto &r : server.requests())
            out << QString::fromLatin1(r.path);
        return out;
    }
    QString storedRecord() const
    {
        // Reads the INI file from disk anew instead of the in-memory configuration, so the result
        // shows what the check actually wrote.
        const TQXMemIniFile file(HomeIni->FileName());
        return file.ReadString(QStringLiteral("Options"), QStringLiteral("LastUpdtCk"), QString());
    }

    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
    FakeClock clock{QDateTime(QDate(2026, 6, 20), QTime(12, 0))};
    qvtest::HttpTestServer server;
    std::unique_ptr<TViewer> viewer;
    StatusCheck *check = nullptr;
};

} // namespace

TEST_F(StatusCheckTest, DueCheckAsksTheServerExactlyWhenDue)
{
    const QDateTime now = clock.now();
    const QString own = GetVersionBrief();
    struct Case {
        const char *name;
        QStringList value;
        QString version;
        bool asks;
    } cases[] = {
        {"no value", {}, own, true},
        {"9 days", {updates::StatusTimeText(now.addDays(-9))}, own, false},
        {"11 days", {updates::StatusTimeText(now.addDays(-11))}, own, true},
        {"other version", {updates::StatusTimeText(now.addDays(-1))}, QStringLiteral("v99.99"), true},
    };
    // Each case gets a new StatusCheck, so nothing from the previous case's run carries over into
    // the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        delete check;
        check = new StatusCheck(viewer.get());
        // Requests from earlier cases are counted so that only this case's requests are compared.
        const qsizetype before = server.requests().size();
        setRecord(c.value, c.version);
        if (c.asks) {
            ASSERT_TRUE(runCheck());
            // A due check asks for all three paths, in this order, and stores the current time as
            // the record's single value.
            EXPECT_EQ(paths().mid(before),
                      (QStringList{"/QuorvellanthineWin.version", "/books/available", "/hyx_available"}));
            EXPECT_EQ(record().value, QStringList{updates::StatusTimeText(now)});
        } else {
            // A check that is not due emits no finished signal to wait for, so the event loop is
            // only settled. The server must see no request and the record must stay as set.
            viewer->peer<UpdateStatusDuty>()->startStatusCheck();
            qvtest::settle();
            EXPECT_EQ(server.requests().size(), before);
            EXPECT_EQ(record().value, c.value);
        }
    }
}

TEST_F(StatusCheckTest, CheckStoresTheRecordAndShowsTheUpdateTab)
{
    // No stored book list and no local HYX_Links.txt, so both the books and the HYX notices are
    // expected.
    setRecord({}, QString());
    ASSERT_TRUE(runCheck());
    EXPECT_EQ(record().attr.value(QStringLiteral("Status")), QStringLiteral("New books, New HYX information"));
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Quorvellanthine -- New books, New HYX information PENDING"));
    const QString stored = storedRecord();
    EXPECT_FALSE(stored.contains(QLatin1Char('\r')));
    // The stored text is parsed again with the key prefixed. This proves the record survives the
    // write without carriage returns, keeping both its Status and its time.
    const auto reread = IniString::FromString(QStringLiteral("LastUpdtCk=") + stored);
    EXPECT_EQ(reread->attr.value(QStringLiteral("Status")), record().attr.value(QStringLiteral("Status")));
    EXPECT_EQ(reread->value, record().value);

    TAppPanel *p = check->FindUpdatePanel();
    ASSERT_NE(p, nullptr);
    auto *ti = qobject_cast<TabItem *>(p->parentWidget());
    ASSERT_NE(ti, nullptr);
    EXPECT_EQ(ti->tabControl()->currentItem(), ti);
    // The panel must sit in the current tab and not be keepable. Its text covers the two notices
    // but not the install paragraph, since no new-version notice was set.
    EXPECT_FALSE(p->bKeepable);
    const QString shown = p->GetRichView()->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("Available Files"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Update Links"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("install the update")));
}

TEST_F(StatusCheckTest, BookListNowEqualToTheStoredOneClosesTheTab)
{
    // Starts with a pending "New books" notice and a stored book list equal to the server's answer
    // once its CR LF line ends become "|".
    setRecord({}, QString(), QStringLiteral("New books"));
    record().attr.insert(QStringLiteral("books"), QStringLiteral("100 A.quorvel|A:Alpha|"));
    check->UpdateTab();
    ASSERT_NE(check->FindUpdatePanel(), nullptr);
    EXPECT_TRUE(viewer->windowTitle().endsWith(QStringLiteral("PENDING")));

    // A 12-byte file against the listed 10 differs by 2, within the tolerance, so the HYX file
    // counts as current. With both notices cleared, the check closes the tab and resets the title.
    qvtest::writeFile(HomePath + QStringLiteral("/HYX_Links.txt"), QByteArray(12, 'x')); // within 3 bytes
    ASSERT_TRUE(runCheck());
    EXPECT_EQ(record().attr.value(QStringLiteral("Status")), QString());
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Quorvellanthine"));
    EXPECT_EQ(check->FindUpdatePanel(), nullptr);
}

TEST_F(StatusCheckTest, UnreachableServerLeavesTheRecordDueAndShowsNothing)
{
    HomeIni->WriteString(QStringLiteral("Options"), QStringLiteral("UpdateServer"), qvtest::noServerUrl());
    const QString old = updates::StatusTimeText(clock.now().addDays(-20));
    // The record is 20 days old, so the check is due; after the failure it keeps the old time and
    // stays due.
    setRecord({old}, GetVersionBrief());
    QSignalSpy done(check, &StatusCheck::finished);
    viewer->peer<UpdateStatusDuty>()->startStatusCheck();
    ASSERT_TRUE(qvtest::waitFor([&] { return !done.isEmpty(); }, 30000));
    EXPECT_EQ(record().value, QStringList{old});
    EXPECT_EQ(check->FindUpdatePanel(), nullptr);
    // A failed check shows no message memo, no update tab and no pending title.
    EXPECT_FALSE(DisplayMemo->isVisible());
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Quorvellanthine"));
}

TEST_F(StatusCheckTest, ServerErrorAnswersCountAsFailures)
{
    // HTTP error codes count as failed requests even though they carry a body. Only the HYX answer
    // succeeds, so no time is stored and only newhyx is set ("update", as no local file exists).
    server.addFixture("/QuorvellanthineWin.version", "v99.0", 500);
    server.addFixture("/books/available", "changed", 404);
    setRecord({}, QString());
    ASSERT_TRUE(runCheck());
    EXPECT_TRUE(record().value.isEmpty());
    EXPECT_FALSE(record().attr.contains(QStringLiteral("Software")));
    EXPECT_FALSE(record().attr.contains(QStringLiteral("newbooks")));
    EXPECT_EQ(record().attr.value(QStringLiteral("newhyx")), QStringLiteral("update"));
}

// The start goes on while the server holds its answer: the check waits on
// its own thread, and ends when the answer comes.
TEST_F(StatusCheckTest, TheStartGoesOnWhileTheServerHoldsItsAnswer)
{
    // The version answer is held until release is called.
    server.addGated("/QuorvellanthineWin.version", "v0.1", -1);
    setRecord({}, QString());
    QSignalSpy done(check, &StatusCheck::finished);
    viewer->peer<UpdateStatusDuty>()->startStatusCheck();
    // Once the first request has arrived and the event loop has settled, the check must still be
    // unfinished. Nothing is stored, and the later requests are not yet sent, because they follow
    // the version answer.
    ASSERT_TRUE(qvtest::waitFor([&] { return !server.requests().isEmpty(); }));
    qvtest::settle();
    EXPECT_TRUE(done.isEmpty());
    EXPECT_TRUE(record().value.isEmpty());
    EXPECT_EQ(paths(), QStringList{"/QuorvellanthineWin.version"});
    server.release("/QuorvellanthineWin.version");
    ASSERT_TRUE(qvtest::waitFor([&] { return !done.isEmpty(); }));
    EXPECT_EQ(record().value, QStringList{updates::StatusTimeText(clock.now())});
}

// Quitting while the check waits on a server that trickles its answer: the
// workers end at once, so the program's bounded wait for them succeeds.
TEST_F(StatusCheckTest, QuittingDuringACheckEndsItsWorkerAtOnce)
{
    // The destructor clears the quitting flag even when an assertion ends the test early, so later
    // tests do not start out quitting.
    struct QuittingReset {
        ~QuittingReset() { setQuitting(false); }
    } reset;
    // A byte every 200 ms, so no pause ends the call, of an answer that would
    // take hours: only the whole call's limit, a minute, ends it but for quitting.
    server.addTrickle("/QuorvellanthineWin.version", QByteArray(100000, 'v'), 200);
    setRecord({}, QString());
    viewer->peer<UpdateStatusDuty>()->startStatusCheck();
    // Waiting for more than one byte makes sure the request is mid-answer when quitting is set.
    ASSERT_TRUE(qvtest::waitFor([&] { return server.bytesStreamed() > 1; }));
    setQuitting();
    // The wait is half the call's limit: only against a hang.
    EXPECT_TRUE(waitForWorkers(30000)) << "a check worker was still running";
    // Nothing was asked after the cancelled request.
    EXPECT_EQ(paths(), QStringList{"/QuorvellanthineWin.version"});
}
