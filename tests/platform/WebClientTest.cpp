#include "platform/net/WebClient.h"
#include "platform/core/Threads.h"

#include "tests/support/lib/EventPump.h"
#include "tests/support/lib/HttpTestServer.h"
#include "tests/support/lib/NoServer.h"
#include "tests/support/lib/WindowSystemInput.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace qv;
using qvtest::HttpTestServer;

namespace {

class WebClientTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.isListening()); }
    HttpTestServer server;
};

QByteArray binary()
{
    QByteArray b;
    for (int i = 0; i < 600; ++i)
        b.append(char(i * 37 % 256));
    return b;
}

} // namespace

TEST_F(WebClientTest, GetTextDecodesUtf8AndDropsByteOrderMark)
{
    server.addFixture("/bom", QByteArray("\xEF\xBB\xBF") + "Gr\xC3\xBC\xC3\x9F" + "e\n");
    QString text;
    WebClient c;
    ASSERT_TRUE(c.getText(server.url("/bom"), text)) << c.lastError().toStdString();
    EXPECT_EQ(text, QStringLiteral("Gr\u00FC\u00DFe\n"));
    EXPECT_EQ(c.lastStatus(), 200);
}

TEST_F(WebClientTest, GetTextFoldsWindows1252AndCutsAtNul)
{
    server.addFixture("/cp1252", "\x93quoted\x94 caf\xE9 na\xEFve \x96 end");
    server.addFixture("/nul", QByteArray("before\0after", 12));
    QString text;
    WebClient c;
    ASSERT_TRUE(c.getText(server.url("/cp1252"), text));
    EXPECT_EQ(text, QStringLiteral("\"quoted\" cafe naive - end"));
    ASSERT_TRUE(c.getText(server.url("/nul"), text));
    EXPECT_EQ(text, QStringLiteral("before"));
}

TEST_F(WebClientTest, GetBytesReturnsTheBodyExactly)
{
    server.addFixture("/bin", binary(), 200, "application/octet-stream");
    server.addFixture("/empty", QByteArray());
    QByteArray bytes = "old";
    WebClient c;
    ASSERT_TRUE(c.getBytes(server.url("/bin"), bytes));
    EXPECT_EQ(bytes, binary());
    ASSERT_TRUE(c.getBytes(server.url("/empty"), bytes));
    EXPECT_TRUE(bytes.isEmpty());
}

TEST_F(WebClientTest, FailuresLeaveTheResponseUnchanged)
{
    server.addFixture("/gone", "page text", 404);
    server.addFixture("/broken", "oops", 500);
    server.addFixture("/moved", "", 301);
    struct Case {
        const char *name;
        QString url;
    };
    const Case cases[] = {
        {"404 with a body", server.url("/gone")},
        {"500", server.url("/broken")},
        {"redirect without a target", server.url("/moved")},
        {"unknown path", server.url("/nothing")},
        {"no server at the address", qvtest::noServerUrl(QStringLiteral("/x"))},
        {"not a web address", QStringLiteral("file:///etc/hostname")},
        {"no host", QStringLiteral("http:///x")},
    };
    for (const Case &tc : cases) {
        WebClient c;
        QString text = QStringLiteral("unchanged");
        QByteArray bytes = "unchanged";
        EXPECT_FALSE(c.getText(tc.url, text)) << tc.name;
        EXPECT_EQ(text, QStringLiteral("unchanged")) << tc.name;
        EXPECT_FALSE(c.getBytes(tc.url, bytes)) << tc.name;
        EXPECT_EQ(bytes, QByteArray("unchanged")) << tc.name;
        EXPECT_FALSE(c.lastError().isEmpty()) << tc.name;
    }
}

TEST_F(WebClientTest, SlowAnswerFailsAfterTheResponseTimeOut)
{
    // Never answered: only the client's own limit ends the call.
    server.addGated("/slow", "late", -1);
    WebOptions o;
    o.responseTimeoutMs = 200;
    WebClient c(o);
    QString text = QStringLiteral("unchanged");
    EXPECT_FALSE(c.getText(server.url("/slow"), text));
    EXPECT_EQ(text, QStringLiteral("unchanged"));
    EXPECT_EQ(c.lastError(), QStringLiteral("Response timed out"));

    // Within the default limits an answer held until the request is in arrives.
    server.addGated("/lagging", "late", -1);
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (!server.requests().isEmpty() && server.requests().last().path == "/lagging") {
            answer.stop();
            server.release("/lagging");
        }
    });
    answer.start(1);
    WebClient patient;
    ASSERT_TRUE(patient.getText(server.url("/lagging"), text)) << patient.lastError().toStdString();
    EXPECT_EQ(text, QStringLiteral("late"));
}

TEST_F(WebClientTest, BodyThatStopsHalfWayFailsAfterTheTransferTimeOut)
{
    server.addStalled("/stalled", QByteArray(4000, 'b'));
    WebOptions o;
    o.transferTimeoutMs = 200;
    WebClient c(o);
    QByteArray bytes = "unchanged";
    EXPECT_FALSE(c.getBytes(server.url("/stalled"), bytes));
    EXPECT_EQ(bytes, QByteArray("unchanged"));
}

TEST_F(WebClientTest, PostSendsFormFieldsInOrder)
{
    server.addEcho("/cgi-bin/Scheduler");
    WebClient c;
    QString answer;
    const QStringList fields = {QStringLiteral("screen=schedule"), QStringLiteral("action=March 2024"),
                                QStringLiteral("odd=a&b=c+d%"), QStringLiteral("word=\u00E9t\u00E9"),
                                QStringLiteral("bare")};
    ASSERT_TRUE(c.postForm(server.url("/cgi-bin/Scheduler"), fields, answer)) << c.lastError().toStdString();

    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1);
    EXPECT_EQ(reqs[0].method, QByteArray("POST"));
    EXPECT_TRUE(reqs[0].headers.value("content-type").startsWith("application/x-www-form-urlencoded"));
    EXPECT_EQ(answer, QString::fromLatin1(reqs[0].body));

    // A form decoder sees exactly the fields that were given.
    QString decodable = answer;
    decodable.replace(QLatin1Char('+'), QLatin1Char(' '));
    const QUrlQuery q(decodable);
    const auto items = q.queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0], qMakePair(QStringLiteral("screen"), QStringLiteral("schedule")));
    EXPECT_EQ(items[1], qMakePair(QStringLiteral("action"), QStringLiteral("March 2024")));
    EXPECT_EQ(items[2], qMakePair(QStringLiteral("odd"), QStringLiteral("a&b=c+d%")));
    EXPECT_EQ(items[3], qMakePair(QStringLiteral("word"), QStringLiteral("\u00E9t\u00E9")));
    EXPECT_EQ(items[4].first, QStringLiteral("bare"));
}

TEST_F(WebClientTest, PostAnswerKeepsTextAfterNul)
{
    server.addFixture("/post", QByteArray("\xEF\xBB\xBFone\0two", 10));
    WebClient c;
    QString answer;
    ASSERT_TRUE(c.postForm(server.url("/post"), {QStringLiteral("a=1")}, answer));
    EXPECT_EQ(answer, QString::fromUtf8("one\0two", 7));
}

TEST_F(WebClientTest, AnswersAboveTheSizeCapFail)
{
    const QByteArray big(20000, 'x');
    server.addFixture("/big", big);
    server.addUnsized("/stream", big);
    for (const char *path : {"/big", "/stream"}) {
        WebOptions o;
        o.maxBytes = 10000;
        WebClient c(o);
        QByteArray bytes = "unchanged";
        EXPECT_FALSE(c.getBytes(server.url(QString::fromLatin1(path)), bytes)) << path;
        EXPECT_EQ(bytes, QByteArray("unchanged")) << path;

        o.maxBytes = big.size();
        WebClient fits(o);
        ASSERT_TRUE(fits.getBytes(server.url(QString::fromLatin1(path)), bytes)) << path;
        EXPECT_EQ(bytes, big) << path;
    }
}

TEST_F(WebClientTest, WorksFromAWorkerThread)
{
    server.addFixture("/list", "a\nb\n");
    QString text;
    bool ok = false;
    std::thread t([&] {
        WebClient c;
        ok = c.getText(server.url("/list"), text);
    });
    t.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(text, QStringLiteral("a\nb\n"));
}

TEST(WebText, FoldTableMapsEveryHighByte)
{
    struct Case {
        unsigned char byte;
        char folded;
    };
    const Case cases[] = {
        {0x80, ' '}, {0x82, ','}, {0xB8, ','}, {0x91, '\''}, {0x92, '\''}, {0x93, '"'}, {0x94, '"'}, {0x96, '-'},
        {0x97, '-'}, {0xC0, ' '}, {0xDF, ' '}, {0xE0, 'a'},  {0xE5, 'a'},  {0xE6, ' '}, {0xE7, ' '}, {0xE8, 'e'},
        {0xEB, 'e'}, {0xEC, 'i'}, {0xEF, 'i'}, {0xF0, 'o'},  {0xF1, 'n'},  {0xF2, 'o'}, {0xF6, 'o'}, {0xF7, ' '},
        {0xF8, ' '}, {0xF9, 'u'}, {0xFC, 'u'}, {0xFD, 'y'},  {0xFE, ' '},  {0xFF, 'y'},
    };
    for (const Case &tc : cases) {
        const QByteArray in(1, char(tc.byte));
        EXPECT_EQ(foldWebBytes(in), QByteArray(1, tc.folded)) << int(tc.byte);
    }
    EXPECT_EQ(foldWebBytes("plain ASCII\x7F"), QByteArray("plain ASCII\x7F"));
}

TEST(WebText, DecodeDropsOnlyOneLeadingByteOrderMark)
{
    EXPECT_EQ(decodeWebText("\xEF\xBB\xBF\xEF\xBB\xBFx", false), QString(QChar(0xFEFF)) + QLatin1Char('x'));
    EXPECT_EQ(decodeWebText("a\xEF\xBB\xBF", false), QStringLiteral("a\uFEFF"));
    EXPECT_EQ(decodeWebText(QByteArray(), true), QString());
}

TEST_F(WebClientTest, BlockingCallOnMainThreadKeepsServingTimers)
{
    // The answer comes only once a timer has run on the waiting thread.
    server.addGated("/wait", "done", -1);
    bool timerRan = false;
    QTimer::singleShot(0, [&] {
        timerRan = true;
        server.release("/wait");
    });
    WebClient c;
    QString text;
    ASSERT_TRUE(c.getText(server.url("/wait"), text));
    EXPECT_EQ(text, QStringLiteral("done"));
    EXPECT_TRUE(timerRan); // the window stays alive while the call waits
}

namespace {

// A call on the main thread for an answer the test holds; its limit only
// guards against a hang.
bool getHeld(const QString &url, QByteArray &bytes, QString *error = nullptr)
{
    WebOptions o;
    o.totalTimeoutMs = 60000;
    WebClient c(o);
    const bool ok = c.getBytes(url, bytes);
    if (error)
        *error = c.lastError();
    return ok;
}

// A window with a line edit that has the focus and a button that writes
// "-" into it, for input during a call that waits on the main thread.
struct TypingWindow {
    TypingWindow()
    {
        edit = new QLineEdit(&window);
        auto *button = new QPushButton(QStringLiteral("-"), &window);
        button->move(0, 40);
        // As a tool button: a click leaves the focus in the field.
        button->setFocusPolicy(Qt::NoFocus);
        dash = button;
        QObject::connect(button, &QPushButton::clicked, edit, [this] { edit->insert(QStringLiteral("-")); });
        window.resize(200, 100);
        window.show();
        window.activateWindow();
        edit->setFocus();
    }
    QWidget window;
    QLineEdit *edit = nullptr;
    QPushButton *dash = nullptr;
};

// Calls then as its widget hides.
class HideWatch : public QObject
{
public:
    HideWatch(QWidget *widget, std::function<void()> then) : then_(std::move(then))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            then_();
        return false;
    }

private:
    std::function<void()> then_;
};

} // namespace

// Keys and clicks that come while a call waits on the main thread reach
// their widgets as the wait ends, before the call returns, in the order they
// came and before any input that comes after it; nothing reaches them while
// it waits. The server holds its answer half sent until the input is in.
// Input sent to a widget from code passes no window system and is not held.
TEST_F(WebClientTest, InputDuringAWaitOnTheMainThreadArrivesAsItEndsInOrder)
{
    server.addGated("/held", QByteArray(400, 'h'), 100);
    struct Case {
        const char *how;
        // Types during the call, then calls release once the input is in.
        std::function<void(TypingWindow &, std::function<void()> release)> type;
        QString arrives;
    };
    const Case cases[] = {
        {"keys",
         [&](TypingWindow &w, std::function<void()> release) {
             qvtest::typeAsWindowSystem(w.edit, QStringLiteral("abc"));
             release();
         },
         QStringLiteral("abcz")},
        {"keys and a click",
         [](TypingWindow &w, std::function<void()> release) {
             qvtest::typeAsWindowSystem(w.edit, QStringLiteral("ab"));
             qvtest::clickAsWindowSystem(w.dash);
             qvtest::typeAsWindowSystem(w.edit, QStringLiteral("c"));
             release();
         },
         QStringLiteral("ab-cz")},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.how);
        TypingWindow w;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window, 60000));
        QString duringCall = QStringLiteral("not looked at");
        // Runs in the call's loop: the call waits for the held answer.
        QTimer::singleShot(0, [&] {
            tc.type(w, [&] {
                duringCall = w.edit->text();
                server.release("/held");
            });
        });
        QByteArray bytes;
        QString error;
        ASSERT_TRUE(getHeld(server.url("/held"), bytes, &error)) << error.toStdString();
        EXPECT_EQ(bytes, QByteArray(400, 'h'));
        EXPECT_EQ(duringCall, QString());
        // Handed over before the caller goes on.
        EXPECT_EQ(w.edit->text() + QLatin1Char('z'), tc.arrives);
        QTest::keyClicks(w.edit, QStringLiteral("z"));
        EXPECT_EQ(w.edit->text(), tc.arrives);
        // Afterwards input goes straight where it goes.
        QTest::keyClicks(w.edit, QStringLiteral("y"));
        EXPECT_EQ(w.edit->text(), tc.arrives + QLatin1Char('y'));
    }
}

// A window opened on top of a waiting call (a message box a timer shows)
// takes its keys at once; what was typed into the call's window before it
// still waits for the call's end.
TEST_F(WebClientTest, AWindowOpenedOnTopOfAWaitTakesItsInputAtOnce)
{
    server.addGated("/held", "done", -1);
    TypingWindow w;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window, 60000));
    QString inDialog = QStringLiteral("not looked at");
    QString behind = QStringLiteral("not looked at");
    // Runs in the call's loop: the call waits for the held answer.
    QTimer::singleShot(0, [&] {
        qvtest::typeAsWindowSystem(w.edit, QStringLiteral("a"));
        QDialog dialog;
        auto *edit = new QLineEdit(&dialog);
        QTimer::singleShot(0, &dialog, [&] {
            QTest::keyClicks(edit, QStringLiteral("b"));
            inDialog = edit->text();
            behind = w.edit->text();
            dialog.accept();
        });
        dialog.exec();
        server.release("/held");
    });
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(getHeld(server.url("/held"), bytes, &error)) << error.toStdString();
    EXPECT_EQ(inDialog, QStringLiteral("b"));
    EXPECT_EQ(behind, QString());
    EXPECT_TRUE(qvtest::pumpUntil([&] { return w.edit->text() == QLatin1String("a"); }))
        << w.edit->text().toStdString();
}

// A call made from a window opened on top of a waiting call: the keys typed
// into that window during it reach it as that call ends, in the order they
// came, while the first call still waits and holds what it was given.
TEST_F(WebClientTest, InputDuringANestedWaitReachesTheWindowOnTopOfTheFirst)
{
    server.addGated("/outer", "outer", -1);
    server.addGated("/inner", "inner", -1);
    TypingWindow w;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window, 60000));
    QString duringInner = QStringLiteral("not looked at");
    bool innerDone = false, arrived = false;
    QString inDialog;
    QString behindAfterInner = QStringLiteral("not looked at");
    // Runs in the first call's loop: that call waits for the held answer.
    QTimer::singleShot(0, [&] {
        qvtest::typeAsWindowSystem(w.edit, QStringLiteral("a"));
        QDialog dialog;
        auto *edit = new QLineEdit(&dialog);
        QTimer::singleShot(0, &dialog, [&] {
            // Runs in the second call's loop.
            QTimer::singleShot(0, [&] {
                qvtest::typeAsWindowSystem(edit, QStringLiteral("b"));
                duringInner = edit->text();
                server.release("/inner");
            });
            QByteArray bytes;
            innerDone = getHeld(server.url("/inner"), bytes);
            qvtest::typeAsWindowSystem(edit, QStringLiteral("c"));
            // A guard well within the first call's own.
            arrived = qvtest::pumpUntil([&] { return edit->text() == QLatin1String("bc"); }, 30000);
            inDialog = edit->text();
            behindAfterInner = w.edit->text();
            dialog.accept();
        });
        dialog.exec();
        server.release("/outer");
    });
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(getHeld(server.url("/outer"), bytes, &error)) << error.toStdString();
    EXPECT_TRUE(innerDone);
    EXPECT_EQ(duringInner, QString());
    EXPECT_TRUE(arrived) << inDialog.toStdString();
    EXPECT_EQ(behindAfterInner, QString());
    EXPECT_EQ(w.edit->text(), QStringLiteral("a"));
}

// Input aimed at a control that is off while a call waits (the caller turns
// its buttons off for the call and on again after it) does nothing once the
// call is over, whatever its kind and however it comes; a key typed into
// the field that has the focus still arrives. Afterwards the control takes
// its input again.
TEST_F(WebClientTest, InputAtAControlThatWasOffDoesNothingAfterTheWait)
{
    struct Case {
        const char *what;
        std::function<void(TypingWindow &)> input;
    };
    const Case cases[] = {
        {"a click through the window system", [](TypingWindow &w) { qvtest::clickAsWindowSystem(w.dash); }},
        {"a double-click through the window system",
         [](TypingWindow &w) {
             qvtest::clickAsWindowSystem(w.dash);
             qvtest::mouseAsWindowSystem(w.dash, QEvent::MouseButtonPress, 10);
             qvtest::mouseAsWindowSystem(w.dash, QEvent::MouseButtonRelease, 10);
         }},
        {"the shortcut of its command",
         [](TypingWindow &w) { qvtest::keyAsWindowSystem(w.edit, Qt::Key_D, QString(), Qt::ControlModifier); }},
    };
    int route = 0;
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.what);
        const QByteArray path = "/off" + QByteArray::number(++route);
        server.addGated(path, "done", -1);
        TypingWindow w;
        auto *command = new QAction(&w.window);
        command->setShortcut(Qt::CTRL | Qt::Key_D);
        w.window.addAction(command);
        QObject::connect(command, &QAction::triggered, w.dash, &QPushButton::click);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window, 60000));
        // Runs in the call's loop: the call waits for the held answer.
        QTimer::singleShot(0, [&] {
            tc.input(w);
            qvtest::typeAsWindowSystem(w.edit, QStringLiteral("a"));
            server.release(path);
        });
        w.dash->setEnabled(false);
        command->setEnabled(false);
        QByteArray bytes;
        QString error;
        ASSERT_TRUE(getHeld(server.url(QString::fromLatin1(path)), bytes, &error)) << error.toStdString();
        w.dash->setEnabled(true);
        command->setEnabled(true);
        // The key typed after the input arrives once everything before it has.
        EXPECT_TRUE(qvtest::pumpUntil([&] { return !w.edit->text().isEmpty(); }));
        EXPECT_EQ(w.edit->text(), QStringLiteral("a"));
        qvtest::clickAsWindowSystem(w.dash);
        EXPECT_EQ(w.edit->text(), QStringLiteral("a-"));
    }
}

// Keys typed during a call reach their window as the wait ends, before the
// caller opens its message box after the call; while the box is up, keys
// typed for the window behind it do nothing, and the box takes its own.
TEST_F(WebClientTest, HeldKeysArriveBeforeTheCallersMessageBoxAndNoneReachTheWindowBehindIt)
{
    {
        const QByteArray path = "/modal";
        server.addGated(path, "done", -1);
        TypingWindow w;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window, 60000));
        // Runs in the call's loop: the call waits for the held answer.
        QTimer::singleShot(0, [&] {
            qvtest::typeAsWindowSystem(w.edit, QStringLiteral("abc"));
            server.release(path);
        });
        QByteArray bytes;
        ASSERT_TRUE(getHeld(server.url(QString::fromLatin1(path)), bytes));
        EXPECT_EQ(w.edit->text(), QStringLiteral("abc"));
        // The caller's message box, modal, right after the call.
        QDialog box;
        auto *boxEdit = new QLineEdit(&box);
        QTimer::singleShot(0, &box, [&] {
            qvtest::typeAsWindowSystem(w.edit, QStringLiteral("d"));
            qvtest::typeAsWindowSystem(boxEdit, QStringLiteral("x"));
            qvtest::pumpUntil([&] { return boxEdit->text() == QLatin1String("x"); }, 60000);
            box.accept();
        });
        box.exec();
        EXPECT_EQ(boxEdit->text(), QStringLiteral("x"));
        QCoreApplication::processEvents();
        EXPECT_EQ(w.edit->text(), QStringLiteral("abc"));
    }
}

// A call waiting on the main thread for a server that holds its answer: the
// window system's close of the window that waits gets in at once and ends
// the call, whether the call names that window or it was the active one.
// Keys typed before the close reach the window as the wait ends, never
// while it waits.
TEST_F(WebClientTest, AWindowsCloseEndsAWaitOnTheMainThread)
{
    server.addGated("/held", QByteArray(400, 'h'), 100); // never released
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "the call names its window" : "the active window");
        TypingWindow w;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window, 60000));
        QString atClose = QStringLiteral("not closed");
        HideWatch hides(&w.window, [&] { atClose = w.edit->text(); });
        // Runs in the call's loop: the call waits for the held answer.
        QTimer::singleShot(0, [&] {
            qvtest::typeAsWindowSystem(w.edit, QStringLiteral("typed"));
            qvtest::closeAsWindowSystem(&w.window);
        });
        WebOptions o;
        o.totalTimeoutMs = 60000; // only against a hang: the close must end it long before
        if (named)
            o.window = &w.window;
        WebClient c(o);
        QByteArray bytes;
        EXPECT_FALSE(c.getBytes(server.url("/held"), bytes));
        EXPECT_EQ(c.lastError(), QStringLiteral("Cancelled"));
        EXPECT_EQ(atClose, QString()) << "a key reached the window during the call";
        EXPECT_EQ(w.edit->text(), QStringLiteral("typed"));
    }
}

TEST_F(WebClientTest, HostileAnswersAreCutOffEarly)
{
    server.addEndless("/endless", QByteArray(64 * 1024, 'e'));
    // A byte every 200 ms for hours: only the whole call's limit ends it.
    server.addTrickle("/trickle", QByteArray(100000, 't'), 200);
    server.addOverlong("/overlong", "short body", 100000);
    struct Case {
        const char *path;
        qint64 maxBytes;
        int totalMs;
        const char *error;
    };
    const Case cases[] = {
        {"/endless", 2 * 1024 * 1024, 60000, "Answer too large"},
        {"/trickle", 1024 * 1024, 1000, "Timed out"},
        {"/overlong", 1024 * 1024, 60000, nullptr},
    };
    for (const Case &c : cases) {
        WebOptions o;
        o.maxBytes = c.maxBytes;
        o.totalTimeoutMs = c.totalMs;
        WebClient client(o);
        QByteArray bytes = "unchanged";
        EXPECT_FALSE(client.getBytes(server.url(QString::fromLatin1(c.path)), bytes)) << c.path;
        EXPECT_EQ(bytes, QByteArray("unchanged")) << c.path;
        if (c.error) {
            EXPECT_EQ(client.lastError(), QLatin1String(c.error)) << c.path;
        }
    }
    // The endless answer stopped near the cap, not long after it.
    EXPECT_LT(server.bytesStreamed(), 64LL * 1024 * 1024);
}

// A device that only counts what is written and keeps the largest write, so
// the test sees the body pass through in pieces instead of piling up.
class CountingDevice : public QIODevice
{
public:
    CountingDevice() { open(QIODevice::WriteOnly); }
    qint64 total = 0;
    qint64 largestWrite = 0;
    bool refuse = false;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 len) override
    {
        if (refuse)
            return -1;
        total += len;
        largestWrite = std::max(largestWrite, len);
        return len;
    }
};

TEST_F(WebClientTest, GetToDeviceStreamsTheBodyUnderTheCap)
{
    server.addFixture("/bin", binary(), 200, "application/octet-stream");
    server.addEndless("/endless", QByteArray(64 * 1024, 'e'));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WebClient c;
    ASSERT_TRUE(c.getToDevice(server.url("/bin"), buffer)) << c.lastError().toStdString();
    EXPECT_EQ(buffer.data(), binary());

    // An endless body reaches the device in pieces and stops at the cap.
    WebOptions o;
    o.maxBytes = 8 * 1024 * 1024;
    WebClient capped(o);
    CountingDevice sink;
    EXPECT_FALSE(capped.getToDevice(server.url("/endless"), sink));
    EXPECT_EQ(capped.lastError(), QStringLiteral("Answer too large"));
    EXPECT_LE(sink.total, o.maxBytes);
    EXPECT_GT(sink.total, 0);
    EXPECT_LE(sink.largestWrite, 2 * 1024 * 1024);

    // A device that cannot take the bytes fails the call.
    CountingDevice full;
    full.refuse = true;
    WebClient d;
    EXPECT_FALSE(d.getToDevice(server.url("/bin"), full));
    EXPECT_TRUE(d.lastError().startsWith(QStringLiteral("Cannot write the answer"))) << d.lastError().toStdString();
}

TEST_F(WebClientTest, QuittingCancelsACallOnAWorkerAtOnce)
{
    struct QuittingReset {
        ~QuittingReset() { setQuitting(false); }
    } reset;
    // Half sent, the rest held until the test lets it go.
    server.addGated("/held", QByteArray(1000, 'h'), 500);
    std::atomic<bool> done{false};
    QString error;
    std::thread t([&] {
        WebClient c; // default limits: a minute without bytes
        QByteArray bytes;
        c.getBytes(server.url("/held"), bytes);
        error = c.lastError();
        done = true;
    });
    const auto waitFor = [](const std::function<bool()> &cond) {
        // Only against a hang.
        for (int i = 0; i < 3000 && !cond(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return cond();
    };
    // The call runs: its request is in.
    EXPECT_TRUE(waitFor([&] { return !server.requests().isEmpty(); }));
    setQuitting();
    EXPECT_TRUE(waitFor([&] { return bool(done); })) << "the call went on after quitting";
    server.release("/held"); // a call that went on ends now
    t.join();
    EXPECT_EQ(error, QStringLiteral("Cancelled"));
}
