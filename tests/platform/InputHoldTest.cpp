// Input given while a web call waits on the main thread, as the window
// system hands it over: it is handed over as the wait ends and routed then,
// as a busy program's queue would be, or not at all; nothing is left
// pressed or moved.
#include "platform/net/WebClient.h"
#include "platform/ui/BusyControls.h"

#include "tests/support/lib/CallHangGuard.h"
#include "tests/support/lib/EventPump.h"
#include "tests/support/lib/HttpTestServer.h"
#include "tests/support/lib/WindowSystemClose.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace qv;
using qvtest::HttpTestServer;

namespace {

// A window as the program's fetching windows are: a field, "&Fetch" that
// waits for the server with its buttons off, a box, a "History" button, a
// default button "Retrieve" that is off while the call runs (Enter presses
// it), a command on Ctrl+R, and a message box when the call fails.
class FetchWindow : public QWidget
{
public:
    explicit FetchWindow(QString url) : url_(std::move(url))
    {
        auto *lay = new QVBoxLayout(this);
        input = new QLineEdit(QStringLiteral("John 3"), this);
        fetch = new QPushButton(QStringLiteral("&Fetch"), this);
        box = new QCheckBox(QStringLiteral("Tab per Item"), this);
        history = new QPushButton(QStringLiteral("History"), this);
        retrieve = new QPushButton(QStringLiteral("Retrieve"), this);
        lay->addWidget(input);
        lay->addWidget(fetch);
        // At its own size: a click on its middle is on its text.
        lay->addWidget(box, 0, Qt::AlignLeft);
        lay->addWidget(history);
        lay->addWidget(retrieve);
        command = new QAction(this);
        command->setShortcut(Qt::CTRL | Qt::Key_R);
        addAction(command);
        connect(fetch, &QPushButton::clicked, this, [this] { fetchClick(); });
        connect(history, &QPushButton::clicked, this, [this] { ++histories; });
        connect(retrieve, &QPushButton::clicked, this, [this] { ++retrieves; });
        connect(command, &QAction::triggered, this, [this] { ++commands; });
        resize(240, 220);
    }

    QLineEdit *input;
    QPushButton *fetch, *history, *retrieve;
    QCheckBox *box;
    QAction *command;
    int fetches = 0, done = 0, histories = 0, retrieves = 0, commands = 0;
    bool fail = false;                    // the call ends in failure once the input is in
    std::function<void(QDialog &)> onBox; // runs inside the failure's message box

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && retrieve->isEnabled()) {
            retrieve->click();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    void fetchClick()
    {
        ++fetches;
        bool ok = false;
        {
            BusyControls busy({fetch, retrieve});
            WebOptions o;
            o.totalTimeoutMs = 60000; // only against a hang
            o.window = this;
            o.stop = [this] { return fail; };
            WebClient client(o);
            QByteArray bytes;
            ok = client.getBytes(url_, bytes);
        }
        ++done;
        if (!ok && onBox) {
            QDialog message(this);
            message.setModal(true);
            QTimer::singleShot(0, &message, [&] {
                onBox(message);
                message.accept();
            });
            message.exec();
        }
    }

    QString url_;
};

// A key typed in w's window, taken by the event loop at once.
void keyAsWindowSystem(QWidget *w, int key, Qt::KeyboardModifiers mods, const QString &text)
{
    QWindow *window = w->window()->windowHandle();
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(window, type, key, mods,
                                                                                             text, false, 1);
    QWindowSystemInterface::flushWindowSystemEvents(QEventLoop::AllEvents);
}

} // namespace

TEST(InputHoldTest, InputDuringAWaitActsAsGivenOrNotAtAll)
{
    HttpTestServer server;
    ASSERT_TRUE(server.isListening());
    enum class Start { Click, AltF };
    struct Case {
        const char *what;
        Start start;
        // Given while the call waits; then the call is let go.
        std::function<void(FetchWindow &)> during;
        std::function<void(FetchWindow &, bool boxBefore)> check;
    };
    const Case cases[] = {
        {"a click on the box, then one on another control", Start::Click,
         [](FetchWindow &w) {
             qvtest::clickAsWindowSystem(w.box);
             qvtest::clickAsWindowSystem(w.history);
         },
         [](FetchWindow &w, bool boxBefore) {
             EXPECT_EQ(w.box->isChecked(), !boxBefore);
             EXPECT_EQ(w.histories, 1);
         }},
        {"a double-click on Fetch", Start::Click,
         [](FetchWindow &w) {
             qvtest::mouseAsWindowSystem(w.fetch, QEvent::MouseButtonPress, 10);
             qvtest::mouseAsWindowSystem(w.fetch, QEvent::MouseButtonRelease, 10);
         },
         [](FetchWindow &w, bool) { EXPECT_EQ(w.fetches, 1); }},
        {"Alt+F again with the caret in the field", Start::AltF,
         [](FetchWindow &w) { keyAsWindowSystem(w.input, Qt::Key_F, Qt::AltModifier, QStringLiteral("f")); },
         [](FetchWindow &w, bool) {
             EXPECT_EQ(w.fetches, 1);
             EXPECT_EQ(w.input->text(), QStringLiteral("John 3"));
         }},
        {"Enter, the default button being off", Start::Click,
         [](FetchWindow &w) { keyAsWindowSystem(w.input, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); },
         [](FetchWindow &w, bool) { EXPECT_EQ(w.retrieves, 0); }},
        {"Space, Fetch having had the focus", Start::Click,
         [](FetchWindow &w) { keyAsWindowSystem(w.input, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")); },
         [](FetchWindow &w, bool boxBefore) {
             EXPECT_EQ(w.box->isChecked(), boxBefore);
             EXPECT_EQ(w.fetches, 1);
             EXPECT_EQ(QApplication::focusWidget(), w.fetch);
         }},
        {"a press whose release comes while a modal window is up on top", Start::Click,
         [](FetchWindow &w) {
             qvtest::mouseAsWindowSystem(w.history, QEvent::MouseButtonPress, 10000);
             QDialog top(&w);
             top.setModal(true);
             QTimer::singleShot(0, &top, [&] {
                 qvtest::mouseAsWindowSystem(w.history, QEvent::MouseButtonRelease, 10);
                 top.accept();
             });
             top.exec();
         },
         [](FetchWindow &w, bool) {
             EXPECT_FALSE(w.history->isDown());
             EXPECT_EQ(w.histories, 0);
         }},
    };
    int route = 0;
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.what);
        const QByteArray path = "/fetch" + QByteArray::number(++route);
        server.addGated(path, "done", -1);
        FetchWindow w(server.url(QString::fromLatin1(path)));
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 60000));
        const bool boxBefore = w.box->isChecked();
        // Runs in the call's loop once the request is in: the call waits
        // for the held answer.
        QTimer probe;
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (server.requests().size() < route)
                return;
            probe.stop();
            tc.during(w);
            server.release(path);
        });
        probe.start();
        if (tc.start == Start::Click) {
            qvtest::clickAsWindowSystem(w.fetch);
        } else {
            w.input->setFocus();
            keyAsWindowSystem(w.input, Qt::Key_F, Qt::AltModifier, QStringLiteral("f"));
        }
        // Alt+F presses the button a moment later, as Qt animates it.
        ASSERT_TRUE(qvtest::pumpUntil([&] { return w.done == 1; }));
        EXPECT_EQ(w.fetches, 1);
        EXPECT_EQ(server.requests().size(), route);
        EXPECT_TRUE(w.fetch->isEnabled());
        EXPECT_TRUE(w.retrieve->isEnabled());
        tc.check(w, boxBefore);
        // Afterwards each control takes its input again.
        const int histories = w.histories;
        qvtest::clickAsWindowSystem(w.history);
        EXPECT_EQ(w.histories, histories + 1);
    }
}

// A shortcut of a command that is on, given during a call that fails, acts
// once as the wait ends, before the caller's message box; while the box is
// up, nothing reaches the window behind it.
TEST(InputHoldTest, NothingFiresBehindTheMessageBoxOfAFailedCall)
{
    HttpTestServer server;
    ASSERT_TRUE(server.isListening());
    server.addGated("/never", "never", -1);
    FetchWindow w(server.url(QStringLiteral("/never")));
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 60000));
    int commandsAtBox = -1, commandsAfterBoxKeys = -1;
    w.onBox = [&](QDialog &) {
        commandsAtBox = w.commands;
        keyAsWindowSystem(w.input, Qt::Key_R, Qt::ControlModifier, QString());
        qvtest::clickAsWindowSystem(w.history);
        commandsAfterBoxKeys = w.commands;
    };
    QTimer::singleShot(0, [&] {
        keyAsWindowSystem(w.input, Qt::Key_R, Qt::ControlModifier, QString());
        w.fail = true;
    });
    qvtest::clickAsWindowSystem(w.fetch);
    EXPECT_EQ(commandsAtBox, 1);
    EXPECT_EQ(commandsAfterBoxKeys, 1);
    EXPECT_EQ(w.histories, 0);
    EXPECT_EQ(w.commands, 1);
}

// Escape typed in the window that waits ends the call at once; the window
// then takes the key as it would have (here: it does nothing with it).
TEST(InputHoldTest, EscapeInTheWindowThatWaitsEndsTheCall)
{
    HttpTestServer server;
    ASSERT_TRUE(server.isListening());
    server.addGated("/never", "never", -1);
    FetchWindow w(server.url(QStringLiteral("/never")));
    bool failed = false;
    w.onBox = [&](QDialog &) { failed = true; };
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 60000));
    QTimer::singleShot(0, [&] { keyAsWindowSystem(w.input, Qt::Key_Escape, Qt::NoModifier, QString()); });
    qvtest::clickAsWindowSystem(w.fetch);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(w.fetch->isEnabled());
}

namespace {

// A widget that counts the presses and double-clicks it is given.
class ClickCounter : public QWidget
{
public:
    using QWidget::QWidget;
    int presses = 0, doubleClicks = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    void mouseDoubleClickEvent(QMouseEvent *) override { ++doubleClicks; }
};

// A window whose controls open what later input meets: "Fetch" and
// "Second" each wait for a call of their own; "Locate" opens a modal
// message box; "Menu" opens a menu in its own loop; "X" and "Y" write their
// names into the log, and so do the calls as they end.
class HandOverWindow : public QWidget
{
public:
    HandOverWindow(QString first, QString second) : first_(std::move(first)), second_(std::move(second))
    {
        auto *lay = new QVBoxLayout(this);
        for (auto [button, name] : {std::pair{&fetch, "Fetch"},
                                    {&secondCall, "Second"},
                                    {&locate, "Locate"},
                                    {&menuButton, "Menu"},
                                    {&x, "X"},
                                    {&y, "Y"},
                                    {&history, "History"}}) {
            *button = new QPushButton(QString::fromLatin1(name), this);
            lay->addWidget(*button);
        }
        counter = new ClickCounter(this);
        counter->setMinimumHeight(30);
        lay->addWidget(counter);
        menu = new QMenu(this);
        menu->addAction(QStringLiteral("Copy"), this, [this] { log << QStringLiteral("Copy"); });
        connect(fetch, &QPushButton::clicked, this, [this] { call(fetch, first_, QStringLiteral("first done")); });
        connect(secondCall, &QPushButton::clicked, this,
                [this] { call(secondCall, second_, QStringLiteral("second done")); });
        connect(locate, &QPushButton::clicked, this, [this] {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Link"), QStringLiteral("Unable to locate it."),
                            QMessageBox::Ok, this);
            box.exec();
        });
        connect(menuButton, &QPushButton::clicked, this,
                [this] { menu->exec(menuButton->mapToGlobal(menuButton->rect().bottomLeft())); });
        connect(x, &QPushButton::clicked, this, [this] { log << QStringLiteral("X"); });
        connect(y, &QPushButton::clicked, this, [this] { log << QStringLiteral("Y"); });
        connect(history, &QPushButton::clicked, this, [this] { log << QStringLiteral("History"); });
        resize(240, 360);
    }

    QPushButton *fetch, *secondCall, *locate, *menuButton, *x, *y, *history;
    ClickCounter *counter;
    QMenu *menu;
    QStringList log;

private:
    void call(QPushButton *button, const QString &url, const QString &done)
    {
        {
            BusyControls busy({button});
            WebOptions o;
            o.totalTimeoutMs = 60000; // only against a hang
            o.window = this;
            WebClient client(o);
            QByteArray bytes;
            client.getBytes(url, bytes);
        }
        log << done;
    }

    QString first_, second_;
};

} // namespace

// Each held event reaches the program one at a time as the wait ends, so a
// later one meets what an earlier one opened, as a busy program's queue
// would: a modal box keeps a click from the window behind it, a click
// outside a menu closes it and does nothing else, a double-click is one
// press and a double-click, and input given in a wait that held input
// started comes after what was given before it.
TEST(InputHoldTest, HeldInputMeetsWhatEarlierHeldInputOpened)
{
    HttpTestServer server;
    ASSERT_TRUE(server.isListening());
    struct Case {
        const char *what;
        std::function<void(HandOverWindow &)> during;       // in the first call's wait
        std::function<void(HandOverWindow &)> duringSecond; // in the second's, if one starts
        std::function<void(HandOverWindow &)> check;
    };
    const Case cases[] = {
        {"a click that opens a message box, then a click on the window behind it",
         [](HandOverWindow &w) {
             qvtest::clickAsWindowSystem(w.locate);
             qvtest::clickAsWindowSystem(w.history);
         },
         nullptr,
         [](HandOverWindow &w) {
             EXPECT_FALSE(w.log.contains(QStringLiteral("History"))) << w.log.join(u' ').toStdString();
         }},
        {"a click that opens a menu, then a click elsewhere",
         [](HandOverWindow &w) {
             qvtest::clickAsWindowSystem(w.menuButton);
             qvtest::clickAsWindowSystem(w.history);
         },
         nullptr,
         [](HandOverWindow &w) {
             EXPECT_FALSE(w.menu->isVisible());
             EXPECT_FALSE(w.log.contains(QStringLiteral("History"))) << w.log.join(u' ').toStdString();
             EXPECT_FALSE(w.log.contains(QStringLiteral("Copy")));
         }},
        {"a double-click",
         [](HandOverWindow &w) {
             qvtest::mouseAsWindowSystem(w.counter, QEvent::MouseButtonPress, 10000);
             qvtest::mouseAsWindowSystem(w.counter, QEvent::MouseButtonRelease, 10);
             qvtest::mouseAsWindowSystem(w.counter, QEvent::MouseButtonPress, 10);
             qvtest::mouseAsWindowSystem(w.counter, QEvent::MouseButtonRelease, 10);
         },
         nullptr,
         [](HandOverWindow &w) {
             EXPECT_EQ(w.counter->presses, 1);
             EXPECT_EQ(w.counter->doubleClicks, 1);
         }},
        {"a click that starts another call, then X; Y in that call's wait",
         [](HandOverWindow &w) {
             qvtest::clickAsWindowSystem(w.secondCall);
             qvtest::clickAsWindowSystem(w.x);
         },
         [](HandOverWindow &w) { qvtest::clickAsWindowSystem(w.y); },
         [](HandOverWindow &w) {
             const QStringList log = w.log;
             EXPECT_TRUE(log.contains(QStringLiteral("second done")));
             ASSERT_TRUE(log.contains(QStringLiteral("X")) && log.contains(QStringLiteral("Y")))
                 << log.join(u' ').toStdString();
             EXPECT_LT(log.indexOf(QStringLiteral("X")), log.indexOf(QStringLiteral("Y")))
                 << log.join(u' ').toStdString();
         }},
    };
    int route = 0;
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.what);
        const QByteArray first = "/first" + QByteArray::number(++route);
        const QByteArray second = "/second" + QByteArray::number(route);
        server.addGated(first, "done", -1);
        server.addGated(second, "done", -1);
        HandOverWindow w(server.url(QString::fromLatin1(first)), server.url(QString::fromLatin1(second)));
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 60000));
        const qsizetype asked = server.requests().size();
        // Runs in the calls' loops: the first wait's input once its request
        // is in, the second's once that one's is.
        int step = 0;
        QTimer probe;
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qsizetype seen = server.requests().size() - asked;
            if (step == 0 && seen >= 1) {
                step = 1;
                tc.during(w);
                QCoreApplication::processEvents(); // still within the wait
                server.release(first);
            } else if (step == 1 && seen >= 2 && tc.duringSecond) {
                step = 2;
                tc.duringSecond(w);
                QCoreApplication::processEvents();
                server.release(second);
            } else if (QWindowSystemInterface::windowSystemEventsQueued() == 0) {
                // A box or menu one of them opened, closed as the user would
                // once the input given before has reached it.
                if (QWidget *box = QApplication::activeModalWidget())
                    box->close();
                else if (w.menu->isVisible())
                    w.menu->hide();
            }
        });
        probe.start();
        qvtest::CallHangGuard guard;
        qvtest::clickAsWindowSystem(w.fetch);
        ASSERT_TRUE(qvtest::pumpUntil([&] { return w.log.contains(QStringLiteral("first done")); }));
        ASSERT_FALSE(guard.fired());
        QCoreApplication::processEvents();
        tc.check(w);
        w.menu->hide();
    }
}
