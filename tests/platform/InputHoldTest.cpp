// Input given while a web call waits on the main thread, as the window
// system hands it over: it acts as it would have when it was given, or not
// at all, and nothing is left pressed or moved.
#include "platform/net/WebClient.h"
#include "platform/ui/BusyControls.h"

#include "tests/support/lib/EventPump.h"
#include "tests/support/lib/HttpTestServer.h"
#include "tests/support/lib/WindowSystemClose.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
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

void keyAsWindowSystem(QWidget *w, int key, Qt::KeyboardModifiers mods, const QString &text)
{
    QWindow *window = w->window()->windowHandle();
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(window, type, key, mods,
                                                                                            text, false, 1);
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
