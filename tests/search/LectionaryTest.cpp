// The lectionary: the schedule page read into a Sunday's lines, the lines
// written into the reference window's input, and the fetch from a local
// service with every way it can fail.
#include "tests/search/ReferenceWindowFixture.h"

#include "book/contents/ContentsModel.h"
#include "foundation/QXINIFiles.h"
#include "platform/core/RichDocument.h"
#include "platform/core/Threads.h"
#include "search/reference/ReferenceMarkup.h"
#include "tests/support/lib/EventPump.h"
#include "tests/support/lib/HttpTestServer.h"
#include "tests/support/lib/NoServer.h"
#include "tests/support/lib/WindowSystemClose.h"
#include "tests/support/lib/WindowSystemInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <random>

using namespace qv;
using namespace qvtest;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A month page as the service writes it: a form, then the schedule table,
// one column per Sunday; the third column holds two Sundays.
QString schedulePage(const QString &rowTag = QStringLiteral("<tr>"))
{
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Orvantic Lectionary "
                          "Scheduler</title></head>\n<body>\n<h1>Schedule for March 2024</h1>\n"
                          "<form method=\"post\" action=\"/cgi-bin/Scheduler\"><input type=\"hidden\" "
                          "name=\"screen\" value=\"schedule\"><select name=\"action\"><option>March "
                          "2024</option></select></form>\n"
                          "<table>\n") +
           rowTag +
           QStringLiteral("<td>March 3, 2024</td><td>March 10, 2024</td><td>March 17, 2024</td>"
                          "<td><b>March 31, 2024</b></td></tr>\n") +
           rowTag +
           QStringLiteral("<td><strong>Third Sunday in Lent</strong></td><td>Fourth Sunday \u2013 "
                          "Laetare<span class=\"n\">*</span></td>"
                          "<td>Fifth Sunday in Lent<HR class=\"x\">March 24, 2024<br/>Palm Sunday</td>"
                          "<td>Easter Day</td></tr>\n") +
           rowTag +
           QStringLiteral("<td>Exodus 20:1-17<br>Psalm 19<BR>John 2:13-22</td><td>Numbers 21:4-9; John 3:14-21</td>"
                          "<td>Jeremiah 31:31-34<hr>Mark 11:1-11</td>"
                          "<td>Mark 16:1-8 <a href=\"https://lect.example/easter.html\">notes</a></td></tr>\n"
                          "</table>\n<p>Other months: <a href=\"?m=4\">April</a></p>\n</body></html>\n");
}

} // namespace

TEST(Lectionary, OneSundayGivesDateThemeAndReadings)
{
    QStringList lines;
    ASSERT_TRUE(lectionary::ParseSchedule(schedulePage(), QDate(2024, 3, 3), lines));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("------Date: March 3, 2024"),
                                  QStringLiteral("----Theme: <strong>Third Sunday in Lent</strong>"),
                                  QStringLiteral("Exodus 20:1-17") + kCrLf + QStringLiteral("Psalm 19") + kCrLf +
                                      QStringLiteral("John 2:13-22")}));
    ASSERT_TRUE(lectionary::ParseSchedule(schedulePage(), QDate(2024, 3, 10), lines));
    EXPECT_EQ(lines[1], QStringLiteral("----Theme: Fourth Sunday - Laetare*")) << "dashes plain, other tags gone";
}

TEST(Lectionary, ACellWithSeveralDatesGivesALinePerDate)
{
    QStringList lines;
    ASSERT_TRUE(lectionary::ParseSchedule(schedulePage(), QDate(2024, 3, 17), lines));
    EXPECT_EQ(
        lines,
        (QStringList{QStringLiteral("------Date: March 17, 2024"), QStringLiteral("----Theme: Fifth Sunday in Lent"),
                     QStringLiteral("Jeremiah 31:31-34"),
                     QStringLiteral("------Date: March 24, 2024") + kCrLf + QStringLiteral("----Theme: Palm Sunday"),
                     QStringLiteral("Mark 11:1-11")}));
}

TEST(Lectionary, PagesThatHoldNoSuchSunday)
{
    QString withBom = schedulePage();
    withBom.prepend(QChar(0xFEFF));
    const struct {
        const char *what;
        QString page;
        QDate sunday;
        bool found;
    } cases[] = {
        {"no table", QStringLiteral("<html><body>The scheduler is down.</body></html>"), QDate(2024, 3, 3), false},
        {"no table end", QStringLiteral("<table><tr><td>March 3, 2024</td></tr>"), QDate(2024, 3, 3), false},
        {"missing Sunday", schedulePage(), QDate(2024, 4, 7), false},
        {"date cell with a kept tag", schedulePage(), QDate(2024, 3, 31), false},
        {"rows with attributes", schedulePage(QStringLiteral("<tr class=\"odd\">")), QDate(2024, 3, 3), false},
        {"fewer than three rows", QStringLiteral("<table><tr><td>March 3, 2024</td></tr></table>"), QDate(2024, 3, 3),
         false},
        {"upper-case tags", schedulePage(QStringLiteral("<TR>")), QDate(2024, 3, 3), true},
        {"byte-order mark", withBom, QDate(2024, 3, 3), true},
    };
    for (const auto &c : cases) {
        QStringList lines;
        EXPECT_EQ(lectionary::ParseSchedule(c.page, c.sunday, lines), c.found) << c.what;
    }
}

TEST(Lectionary, CleaningCells)
{
    const struct {
        QString cell, clean;
    } cases[] = {
        {QStringLiteral(" a<br>b<BR/>c</br>d "), QStringLiteral("a\r\nb\r\nc\r\nd")},
        {QStringLiteral("a<hr/>b"), QStringLiteral("a") + lectionary::kSep + QStringLiteral("b")},
        {QStringLiteral("<span>x</span><b>y</b><I>z</I><skip><a href=\"u\">l</a>"),
         QStringLiteral("x<b>y</b><I>z</I><skip><a href=\"u\">l</a>")},
        {QStringLiteral("a\u2012b\u2013c\u2014d\u2015e"), QStringLiteral("a-b-c-d-e")},
        {QStringLiteral("a<font>b < c"), QStringLiteral("ab < c")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lectionary::CleanCell(c.cell), c.clean) << c.cell.toStdString();
}

TEST(Lectionary, LinesIntoTheInput)
{
    RichDocument doc;
    lectionary::AppendLines(doc,
                            {QStringLiteral("------Date: March 3, 2024"),
                             QStringLiteral("----Theme: <strong>Lent</strong> <a href=\"https://x.example/a b\">see "
                                            "<b>it</a> after"),
                             QStringLiteral("R1\r\nR2<skip>"),
                             QStringLiteral("<a href=\"javascript:alert(1)\">bad</a> and <a href='file:///etc'>f</a>")},
                            true);
    // Each line a paragraph, every line break one more; the first line
    // continues the empty input.
    QStringList paragraphs;
    for (const RichItem &it : doc.items()) {
        if (it.startsParagraph() || paragraphs.isEmpty())
            paragraphs << QString();
        paragraphs.last() += it.text;
    }
    EXPECT_EQ(paragraphs,
              (QStringList{QStringLiteral("------Date: March 3, 2024"), QStringLiteral("----Theme: Lent see it after"),
                           QStringLiteral("R1"), QStringLiteral("R2"), QStringLiteral("bad and f")}));
    const QString markup = refmarkup::GetRVText(doc, {}, true);
    // Bold inside a link changes the style after the link, not the link's own;
    // only web addresses become links.
    EXPECT_TRUE(markup.contains(QStringLiteral("<a=\"https://x.example/a\">see </a><a=\"https://x.example/a\">it</a>")))
        << markup.toStdString();
    EXPECT_TRUE(markup.contains(QStringLiteral("<b> after"))) << markup.toStdString();
    EXPECT_TRUE(markup.contains(QStringLiteral("R2<A=\"\x06\"/>"))) << markup.toStdString();
    EXPECT_FALSE(markup.contains(QStringLiteral("javascript")));
    EXPECT_FALSE(markup.contains(QStringLiteral("file:")));
}

TEST(Lectionary, OnlyWebAddressesWithAHostBecomeLinks)
{
    const struct {
        const char *href;
        bool link;
    } cases[] = {
        {"https://x.example/a", true},
        {"http://x.example/a", true},
        {"'https://x.example/a'", true},
        {"ftp://x.example/a", false},
        {"file://x.example/etc/passwd", false},
        {"javascript://x.example/%0Aalert(1)", false},
        {"https:///a", false},
        {"x.example/a", false},
    };
    for (const auto &c : cases) {
        RichDocument doc;
        lectionary::AppendLines(doc, {QStringLiteral("<a href=%1>see</a> after").arg(QLatin1String(c.href))}, true);
        const QString markup = refmarkup::GetRVText(doc, {}, true);
        EXPECT_EQ(markup.contains(QLatin1String("<a=")), c.link) << c.href << ": " << markup.toStdString();
        EXPECT_TRUE(DeHTML(markup).startsWith(QLatin1String("see after"))) << c.href;
    }
    // The service's own address likewise.
    EXPECT_EQ(lectionary::RequestUrl(QStringLiteral("https://x.example/")),
              QStringLiteral("https://x.example/cgi-bin/Scheduler"));
    for (const char *refused : {"ftp://x.example/a", "file:///etc", "gopher://x.example", "x.example"})
        EXPECT_TRUE(lectionary::RequestUrl(QLatin1String(refused)).isEmpty()) << refused;
}

namespace {

int paragraphsOf(const RichDocument &doc)
{
    int n = 0;
    for (const RichItem &it : doc.items())
        n += it.startsLine() ? 1 : 0;
    return n;
}

// A page whose readings cell is huge.
QString pageWithReadings(const QString &readings)
{
    return QStringLiteral("<table><tr><td>March 3, 2024</td></tr><tr><td>Theme</td></tr><tr><td>") + readings +
           QStringLiteral("</td></tr></table>");
}

} // namespace

TEST(Lectionary, HugeAnswersAreCut)
{
    const struct {
        const char *what;
        QString page;
    } cases[] = {
        {"350,000 line breaks", pageWithReadings(QStringLiteral("<br>Gen 1:1").repeated(350000))},
        {"100,000 rules", pageWithReadings(QStringLiteral("Gen 1:1<hr>").repeated(100000))},
        {"one line of 4 MB", pageWithReadings(QStringLiteral("Gen 1:1 ").repeated(500000))},
        {"a million tag starts", pageWithReadings(QStringLiteral("<").repeated(1000000))},
        {"100,000 marks and styles", pageWithReadings(QStringLiteral("<skip><b>x</b>").repeated(100000))},
    };
    for (const auto &c : cases) {
        QStringList lines;
        ASSERT_TRUE(lectionary::ParseSchedule(c.page, QDate(2024, 3, 3), lines)) << c.what;
        EXPECT_LE(lines.size(), lectionary::kMaxParagraphs + 2) << c.what;
        RichDocument doc;
        lectionary::AppendLines(doc, lines, true);
        EXPECT_LE(paragraphsOf(doc), lectionary::kMaxParagraphs) << c.what;
        EXPECT_LE(doc.count(), 11 * lectionary::kMaxParagraphs) << c.what;
        qsizetype chars = 0;
        for (const RichItem &it : doc.items())
            chars += it.text.size();
        EXPECT_LE(chars, lectionary::kMaxCharacters) << c.what;
        EXPECT_TRUE(doc.itemText(0).startsWith(QLatin1String("------Date: March 3, 2024"))) << c.what;
    }
}

TEST(Lectionary, RandomAndMutatedPagesNeverCrashOrHang)
{
    std::mt19937 rng(20240303);
    const QStringList pieces{
        QStringLiteral("<"),
        QStringLiteral(">"),
        QStringLiteral("<tr>"),
        QStringLiteral("</tr>"),
        QStringLiteral("<td>"),
        QStringLiteral("</td>"),
        QStringLiteral("<TABLE>"),
        QStringLiteral("</table>"),
        QStringLiteral("<hr>"),
        QStringLiteral("<br>"),
        QStringLiteral("<a href=\""),
        QStringLiteral("</a>"),
        QStringLiteral("<b>"),
        QStringLiteral("</i>"),
        QStringLiteral("<skip>"),
        lectionary::kSep,
        QStringLiteral("\r\n"),
        QStringLiteral("\""),
        QStringLiteral("&amp;"),
        QString(QChar(0xFFFD)),
        QString(QChar(0x202E)),
        QString(QChar(0xD800)),
        QStringLiteral("March 3, 2024"),
        QStringLiteral("<A=\"\x06\"/>"),
        QStringLiteral(".rtf"),
        QString(QChar(0)),
    };
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    const QString base = schedulePage();
    const QList<QDate> sundays{QDate(2024, 3, 3), QDate(2024, 3, 10), QDate(2024, 3, 17), QDate(2024, 3, 24)};
    for (int round = 0; round < 1500; ++round) {
        QString page;
        if (round % 5 == 4) {
            // Wholly random: pieces and characters.
            for (int k = pick(200); k >= 0; --k)
                page += pick(2) ? pieces[pick(int(pieces.size()))] : QString(QChar(char16_t(pick(0x3000))));
        } else {
            page = base;
            for (int m = pick(8); m >= 0; --m) {
                const int at = pick(int(page.size()) + 1);
                switch (pick(4)) {
                case 0:
                    page.insert(at, pieces[pick(int(pieces.size()))]);
                    break;
                case 1:
                    page.remove(at, pick(40));
                    break;
                case 2:
                    page.insert(at, page.mid(pick(int(page.size()) + 1), pick(200)));
                    break;
                default:
                    if (at < page.size())
                        page[at] = QChar(char16_t(pick(0x10000)));
                    break;
                }
            }
        }
        for (const QDate &sunday : sundays) {
            QStringList lines;
            if (!lectionary::ParseSchedule(page, sunday, lines))
                continue;
            RichDocument doc;
            lectionary::AppendLines(doc, lines, round % 2 == 0);
            ASSERT_LE(paragraphsOf(doc), lectionary::kMaxParagraphs) << round;
            // What the input then hands on reads back.
            const QString markup = refmarkup::GetRVText(doc, {}, true);
            RichDocument back;
            for (const QString &line : markup.split(QStringLiteral("\r\n")))
                refmarkup::ReadMarkupLine(back, line, true);
        }
    }
}

// ---- the fetch from the window, against a local service

class LectionaryFetchTest : public ReferenceWindowTest
{
protected:
    void useService(const QString &address)
    {
        UserIni->WriteString(QStringLiteral("Options"), QStringLiteral("Lectionary"), address);
    }
    // Fetches the Sunday of date with the window's Fetch button.
    void fetch(const QDate &date)
    {
        viewer->btByRef()->click();
        settle();
        ByReference->btClearClick();
        ByReference->FetchDate->setDate(date);
        QTest::mouseClick(ByReference->btFetch, Qt::LeftButton);
        settle();
    }
    // The input's lines as text (the markup's tags left out).
    QStringList inputLines() const { return DeHTML(memoText()).split(kCrLf); }

    HttpTestServer server;
};

// Only against a hang: a fetch the window never lets end is made to end a
// minute on, as quitting ends every call, and says so.
class FetchHangGuard
{
public:
    FetchHangGuard()
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            fired = true;
            setQuitting();
        });
        timer_.start(60000);
    }
    ~FetchHangGuard() { setQuitting(false); }
    bool fired = false;

private:
    QTimer timer_;
};

// Runs then once, inside the fetch's wait, as soon as the server has seen
// count requests.
class AtRequest
{
public:
    AtRequest(const HttpTestServer &server, qsizetype count, std::function<void()> then)
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this, &server, count, then = std::move(then)] {
            if (server.requests().size() < count)
                return;
            timer_.stop();
            then();
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

TEST_F(LectionaryFetchTest, PostsTheMonthAndWritesTheSunday)
{
    ASSERT_TRUE(server.isListening());
    server.addFixture("/cgi-bin/Scheduler", schedulePage().toUtf8(), 200, "text/html; charset=utf-8");
    useService(server.url(QString()));
    writeBook(QStringLiteral("Alpha Bible"), QStringLiteral("AB"));
    openBooks({QStringLiteral("Alpha Bible")});

    fetch(QDate(2024, 3, 13)); // a Wednesday: the Sunday after
    EXPECT_EQ(ByReference->FetchDate->date(), QDate(2024, 3, 17));
    EXPECT_EQ(
        inputLines(),
        (QStringList{QStringLiteral("------Date: March 17, 2024"), QStringLiteral("----Theme: Fifth Sunday in Lent"),
                     QStringLiteral("Jeremiah 31:31-34"), QStringLiteral("------Date: March 24, 2024"),
                     QStringLiteral("----Theme: Palm Sunday"), QStringLiteral("Mark 11:1-11")}));
    EXPECT_TRUE(ByReference->btRetrieve->isEnabled());
    EXPECT_TRUE(ByReference->btFetch->isEnabled());

    const QList<HttpTestServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, QByteArray("POST"));
    EXPECT_EQ(requests[0].path, QByteArray("/cgi-bin/Scheduler"));
    EXPECT_TRUE(requests[0].headers.value("content-type").startsWith("application/x-www-form-urlencoded"));
    EXPECT_EQ(requests[0].body, QByteArray("screen=schedule&action=March+2024"));

    // The readings are then retrieved like typed references; dates and themes are comments.
    clickRetrieve();
    EXPECT_TRUE(referenceTabNames().isEmpty() || !referenceTabNames().contains(QStringLiteral("AB~------Date")));
}

TEST_F(LectionaryFetchTest, AFirstSundayIsLookedUpInItsOwnMonth)
{
    server.addEcho("/cgi-bin/Scheduler");
    useService(server.url(QString()));
    fetch(QDate(2024, 2, 29));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].body, QByteArray("screen=schedule&action=March+2024"));
}

TEST_F(LectionaryFetchTest, AWindows1252PageIsRead)
{
    QByteArray page = schedulePage().toUtf8();
    page.replace(QByteArray("Third Sunday in Lent"), QByteArray("Third Sunday \x96 Lent"));
    server.addFixture("/cgi-bin/Scheduler", page, 200, "text/html; charset=windows-1252");
    useService(server.url(QString()));
    fetch(QDate(2024, 3, 3));
    EXPECT_EQ(inputLines().value(1), QStringLiteral("----Theme: Third Sunday - Lent"));
}

TEST_F(LectionaryFetchTest, EveryFailureWritesOneNotAvailableLine)
{
    server.addFixture("/none/cgi-bin/Scheduler", "<html><body>No schedule today.</body></html>", 200, "text/html");
    server.addFixture("/rows/cgi-bin/Scheduler", schedulePage(QStringLiteral("<tr class=\"r\">")).toUtf8(), 200,
                      "text/html");
    server.addFixture("/march/cgi-bin/Scheduler", schedulePage().toUtf8(), 200, "text/html");
    server.addFixture("/error/cgi-bin/Scheduler", schedulePage().toUtf8(), 500, "text/html");
    server.addGated("/slow/cgi-bin/Scheduler", schedulePage().toUtf8(), -1); // never answered
    // Every answer but the one never given is in long before its limit.
    constexpr int kGenerous = 60000;
    const struct {
        const char *what;
        QString service;
        QDate date;
        int timeoutMs;
    } cases[] = {
        {"no table", server.url(QStringLiteral("/none")), QDate(2024, 3, 3), kGenerous},
        {"rows with attributes", server.url(QStringLiteral("/rows")), QDate(2024, 3, 3), kGenerous},
        {"missing Sunday", server.url(QStringLiteral("/march")), QDate(2024, 4, 7), kGenerous},
        {"server error", server.url(QStringLiteral("/error")), QDate(2024, 3, 3), kGenerous},
        {"slow past the time-out", server.url(QStringLiteral("/slow")), QDate(2024, 3, 3), 400},
        {"refused connection", qvtest::noServerUrl(QString()), QDate(2024, 3, 3), kGenerous},
        {"no address set", QString(), QDate(2024, 3, 3), kGenerous},
        {"not a web address", QStringLiteral("file:///etc"), QDate(2024, 3, 3), kGenerous},
        {"another scheme with a host", QStringLiteral("ftp://x.example/a"), QDate(2024, 3, 3), kGenerous},
    };
    for (const auto &c : cases) {
        lectionary::TimeoutMs = c.timeoutMs;
        useService(c.service);
        fetch(c.date);
        const QString want = QStringLiteral("------Date: ") + lectionary::MonthName(c.date.month()) + u' ' +
                             QString::number(c.date.year()) + QStringLiteral(" -- Not available now");
        EXPECT_EQ(memoText(), QStringLiteral("<b>") + want) << c.what;
        EXPECT_EQ(ByReference->Memo1->richDocument().item(0).style, 1) << c.what;
        EXPECT_TRUE(ByReference->btFetch->isEnabled()) << c.what;
    }
}

TEST_F(LectionaryFetchTest, ButtonsAreHeldWhileTheRequestRuns)
{
    // Answered only once the probe has looked at the window.
    server.addGated("/cgi-bin/Scheduler", schedulePage().toUtf8(), -1);
    useService(server.url(QString()));
    writeBook(QStringLiteral("Alpha Bible"), QStringLiteral("AB"));
    openBooks({QStringLiteral("Alpha Bible")});
    viewer->btByRef()->click();
    settle();
    QTest::keyClicks(ByReference->Memo1, QStringLiteral("Gen 1:1"));
    ASSERT_TRUE(ByReference->btRetrieve->isEnabled());
    ByReference->FetchDate->setDate(QDate(2024, 3, 3));
    bool sawHeld = false, painted = false;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // Once the request is in, while it waits: timers still run, the window is not frozen.
        if (server.requests().isEmpty())
            return;
        painted = true;
        sawHeld = !ByReference->btFetch->isEnabled() && !ByReference->btRetrieve->isEnabled() &&
                  !ByReference->btRetrParallel->isEnabled();
        probe.stop();
        server.release("/cgi-bin/Scheduler");
    });
    probe.start();
    QTest::mouseClick(ByReference->btFetch, Qt::LeftButton);
    EXPECT_TRUE(painted);
    EXPECT_TRUE(sawHeld);
    EXPECT_TRUE(ByReference->btFetch->isEnabled());
    EXPECT_TRUE(ByReference->btRetrieve->isEnabled());
    EXPECT_EQ(inputLines().value(0), QStringLiteral("Gen 1:1"));
    EXPECT_EQ(inputLines().value(1), QStringLiteral("------Date: March 3, 2024"));
}

TEST_F(LectionaryFetchTest, AHugeAnswerIsCutInTheInput)
{
    server.addFixture("/cgi-bin/Scheduler", pageWithReadings(QStringLiteral("<br>Gen 1:1").repeated(350000)).toUtf8(),
                      200, "text/html");
    useService(server.url(QString()));
    fetch(QDate(2024, 3, 3));
    const QStringList lines = inputLines();
    EXPECT_EQ(lines.value(0), QStringLiteral("------Date: March 3, 2024"));
    EXPECT_EQ(lines.value(2), QStringLiteral("Gen 1:1"));
    EXPECT_LE(lines.size(), lectionary::kMaxParagraphs);
    EXPECT_TRUE(ByReference->btFetch->isEnabled());
}

TEST_F(LectionaryFetchTest, ATricklingServerIsLeftAtTheLimitOrWhenTheWindowCloses)
{
    // A byte every 20 ms, so no pause ever reaches the limit, of a page that
    // would take hours: only the limit of the whole call or the close ends it.
    QByteArray page = schedulePage().toUtf8();
    page += QByteArray(1000000, ' ');
    server.addTrickle("/cgi-bin/Scheduler", page, 20);
    useService(server.url(QString()));
    const struct {
        const char *what;
        int timeoutMs;
        std::function<void()> during; // run while the fetch waits
        bool failureLine;
    } cases[] = {
        {"the whole call keeps the limit", 1500, nullptr, true},
        {"closing the window", 600000, [] { ByReference->close(); }, false},
        {"the main window closing hides it", 600000, [] { ByReference->hide(); }, false},
    };
    for (const auto &c : cases) {
        lectionary::TimeoutMs = c.timeoutMs;
        viewer->btByRef()->click();
        settle();
        ByReference->btClearClick();
        QTest::keyClicks(ByReference->Memo1, QStringLiteral("Gen 1:1"));
        ByReference->FetchDate->setDate(QDate(2024, 3, 3));
        // Once the trickle has begun, in the fetch's own loop.
        const qint64 before = server.bytesStreamed();
        QTimer during;
        if (c.during)
            QObject::connect(&during, &QTimer::timeout, [&] {
                if (server.bytesStreamed() > before) {
                    during.stop();
                    c.during();
                }
            });
        during.start(0);
        FetchHangGuard guard;
        QTest::mouseClick(ByReference->btFetch, Qt::LeftButton);
        EXPECT_FALSE(guard.fired) << c.what << ": the fetch went on";
        const QStringList lines = inputLines();
        EXPECT_EQ(lines.value(0), QStringLiteral("Gen 1:1")) << c.what << ": the input is kept";
        if (c.failureLine)
            EXPECT_TRUE(lines.value(1).endsWith(QStringLiteral("Not available now"))) << c.what;
        else
            EXPECT_EQ(lines.size(), 1) << c.what << ": nothing written after the close";
        EXPECT_TRUE(ByReference->btFetch->isEnabled()) << c.what;
    }
}

// A double-click on Fetch against a slow service: the first click fetches;
// the second comes while that call waits and Fetch is off, so it does
// nothing once the call is over. The clicks come as the window system
// delivers them, to the window first.
TEST_F(LectionaryFetchTest, ADoubleClickOnFetchFetchesOnce)
{
    server.addGated("/cgi-bin/Scheduler", schedulePage().toUtf8(), -1);
    useService(server.url(QString()));
    viewer->btByRef()->click();
    settle();
    ByReference->btClearClick();
    ByReference->FetchDate->setDate(QDate(2024, 3, 3));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ByReference, 60000));
    QPushButton *fetch = ByReference->btFetch;
    QCheckBox *tabPer = ByReference->cbTabPer;
    const bool tabPerBefore = tabPer->isChecked();
    bool offDuring = false;
    const AtRequest during(server, 1, [&] {
        offDuring = !fetch->isEnabled();
        // Within the double-click time of the first click.
        mouseAsWindowSystem(fetch, QEvent::MouseButtonPress, 10);
        mouseAsWindowSystem(fetch, QEvent::MouseButtonRelease, 10);
        // Then a click on a box that is on, to see when the held input is through.
        clickAsWindowSystem(tabPer);
        server.release("/cgi-bin/Scheduler");
    });
    FetchHangGuard guard;
    clickAsWindowSystem(fetch);
    ASSERT_FALSE(guard.fired);
    EXPECT_TRUE(offDuring);
    ASSERT_TRUE(pumpUntil([&] { return tabPer->isChecked() != tabPerBefore; }));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(
        inputLines(),
        (QStringList{QStringLiteral("------Date: March 3, 2024"), QStringLiteral("----Theme: Third Sunday in Lent"),
                     QStringLiteral("Exodus 20:1-17"), QStringLiteral("Psalm 19"), QStringLiteral("John 2:13-22")}));
    EXPECT_TRUE(fetch->isEnabled());
    // Fetch takes a click again.
    clickAsWindowSystem(fetch);
    EXPECT_EQ(server.requests().size(), 2);
}

// A fetch from a service that never answers, ended by the user while it
// waits. The call ends at once (long before any limit of its own), writes
// nothing into the input, leaves each button as it was before it, and says
// nothing for the window that went.
class LectionaryEndTest : public LectionaryFetchTest
{
protected:
    void fetchEndedBy(const std::function<void()> &end)
    {
        server.addGated("/cgi-bin/Scheduler", schedulePage().toUtf8(), -1);
        useService(server.url(QString()));
        lectionary::TimeoutMs = 10 * 60 * 1000; // only the user ends it
        viewer->btByRef()->click();
        settle();
        ByReference->btClearClick();
        QTest::keyClicks(ByReference->Memo1, QStringLiteral("Gen 1:1"));
        ByReference->FetchDate->setDate(QDate(2024, 3, 3));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ByReference, 60000));
        // No book is open: Retrieve is off, and must stay so.
        ASSERT_FALSE(ByReference->btRetrieve->isEnabled());
        const AtRequest during(server, 1, end);
        FetchHangGuard guard;
        clickAsWindowSystem(ByReference->btFetch);
        ASSERT_FALSE(guard.fired) << "the fetch waited on";
        EXPECT_EQ(server.requests().size(), 1);
        EXPECT_FALSE(ByReference->isVisible());
        EXPECT_EQ(inputLines(), QStringList{QStringLiteral("Gen 1:1")}) << "the fetch wrote into the input";
        EXPECT_TRUE(ByReference->btFetch->isEnabled());
        EXPECT_TRUE(ByReference->FetchDate->isEnabled());
        EXPECT_FALSE(ByReference->btRetrieve->isEnabled()) << "Retrieve came on with no book open";
        EXPECT_FALSE(ByReference->btRetrParallel->isEnabled());
        EXPECT_TRUE(fakes.messages.shown.isEmpty());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
};

TEST_F(LectionaryEndTest, ClosingTheWindowEndsTheFetchAtOnce)
{
    fetchEndedBy([] { closeAsWindowSystem(ByReference); });
}

// Escape in the waiting window ends the call at once, then closes the window as it always does.
TEST_F(LectionaryEndTest, EscapeEndsTheFetchAtOnceAndClosesTheWindow)
{
    fetchEndedBy([] { escapeAsWindowSystem(ByReference); });
}

namespace {

// Counts the presses that reach a widget.
class PressCount : public QObject
{
public:
    explicit PressCount(QWidget *w) { w->installEventFilter(this); }
    int presses = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        return false;
    }
};

} // namespace

// Input given during a fetch, as the window system hands it over, is routed
// as the fetch's wait ends, or does nothing: a click on the box and a click
// on the History label after it toggle the box once and reach the label
// once; Alt+F again, with Fetch off, fetches nothing more and types
// nothing, and so does Alt+O, whose field is off; Enter, with Retrieve off,
// retrieves nothing; Space, with Fetch off and once its focus, toggles
// nothing, and the focus is back on Fetch afterwards, but a click into the
// input keeps it there; Alt+E, the input label's shortcut, which is on,
// takes the focus into the input only once the wait is over; Escape in
// another window does not end the fetch.
TEST_F(LectionaryFetchTest, InputDuringAFetchActsAsGivenOrNotAtAll)
{
    enum class Start { Click, AltF };
    struct Case {
        const char *what;
        Start start;
        std::function<void()> during;
        bool boxToggles;
        bool focusOnFetch; // afterwards; a click elsewhere takes it there
        std::function<void()> check = nullptr;
    };
    const auto alt = [](int key) {
        keyAsWindowSystem(ByReference, key, QString(QChar(key).toLower()), Qt::AltModifier);
    };
    std::unique_ptr<PressCount> labelPresses;
    bool focusInWait = false;
    const Case cases[] = {
        {"a click on Tab per Item, then one on the History label", Start::Click,
         [&] {
             labelPresses = std::make_unique<PressCount>(ByReference->lbRetrievals);
             qvtest::clickCheckAsWindowSystem(ByReference->cbTabPer);
             clickAsWindowSystem(ByReference->lbRetrievals);
         },
         true, false,
         [&] {
             EXPECT_EQ(labelPresses->presses, 1);
             // The label takes no focus: the box's click left it there.
             EXPECT_EQ(QApplication::focusWidget(), ByReference->cbTabPer);
         }},
        {"Alt+F again with the caret in the input", Start::AltF, [&] { alt(Qt::Key_F); }, false, false},
        {"Alt+O, its field off, with the caret in the input", Start::AltF, [&] { alt(Qt::Key_O); }, false, false,
         [] { EXPECT_EQ(QApplication::focusWidget(), ByReference->Memo1); }},
        {"Enter, Retrieve being off", Start::Click,
         [] { keyAsWindowSystem(ByReference, Qt::Key_Return, QStringLiteral("\r")); }, false, true},
        {"Space, Fetch having had the focus", Start::Click,
         [] { keyAsWindowSystem(ByReference, Qt::Key_Space, QStringLiteral(" ")); }, false, true},
        {"a click into the input, Fetch having had the focus", Start::Click,
         [] { clickAsWindowSystem(ByReference->Memo1); }, false, false,
         [] { EXPECT_EQ(QApplication::focusWidget(), ByReference->Memo1); }},
        {"Alt+E, the input's label, which is on", Start::Click,
         [&] {
             alt(Qt::Key_E);
             QCoreApplication::processEvents();
             focusInWait = QApplication::focusWidget() == ByReference->Memo1;
         },
         false, false,
         [&] {
             EXPECT_FALSE(focusInWait) << "the shortcut acted inside the wait";
             EXPECT_EQ(QApplication::focusWidget(), ByReference->Memo1) << "the shortcut never acted";
         }},
        {"Escape in the main window", Start::Click, [this] { escapeAsWindowSystem(viewer->window()); }, false, true},
    };
    writeBook(QStringLiteral("Alpha Bible"), QStringLiteral("AB"));
    openBooks({QStringLiteral("Alpha Bible")});
    useService(server.url(QString()));
    int route = 0;
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.what);
        server.addGated("/cgi-bin/Scheduler", schedulePage().toUtf8(), -1);
        viewer->btByRef()->click();
        settle();
        ByReference->btClearClick();
        ByReference->Memo1->setFocus();
        QTest::keyClicks(ByReference->Memo1, QStringLiteral("Gen 1:1"));
        ByReference->FetchDate->setDate(QDate(2024, 3, 3));
        ASSERT_TRUE(QTest::qWaitForWindowActive(ByReference, 60000));
        ASSERT_TRUE(ByReference->btRetrieve->isEnabled());
        const int tabs = int(panels(ptReference).size());
        const bool boxBefore = ByReference->cbTabPer->isChecked();
        const int asked = ++route;
        const AtRequest during(server, asked, [&] {
            tc.during();
            QCoreApplication::processEvents(); // the queued keys, still within the wait
            server.release("/cgi-bin/Scheduler");
        });
        FetchHangGuard guard;
        if (tc.start == Start::Click)
            clickAsWindowSystem(ByReference->btFetch);
        else
            alt(Qt::Key_F);
        // Alt+F presses the button a moment later, as Qt animates it.
        ASSERT_TRUE(pumpUntil([&] { return ByReference->btFetch->isEnabled() && inputLines().size() > 1; }));
        ASSERT_FALSE(guard.fired);
        settle();
        EXPECT_EQ(server.requests().size(), asked);
        EXPECT_EQ(ByReference->cbTabPer->isChecked(), tc.boxToggles ? !boxBefore : boxBefore);
        EXPECT_EQ(inputLines().first(), QStringLiteral("Gen 1:1")) << "a key was typed into the input";
        EXPECT_EQ(int(panels(ptReference).size()), tabs) << "something was retrieved";
        EXPECT_TRUE(ByReference->isVisible());
        if (tc.focusOnFetch) {
            EXPECT_EQ(QApplication::focusWidget(), ByReference->btFetch);
        }
        if (tc.check)
            tc.check();
        ByReference->cbTabPer->setChecked(boxBefore);
    }
}
