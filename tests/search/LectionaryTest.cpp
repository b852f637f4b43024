// The lectionary: the schedule page read into a Sunday's lines, the lines
// written into the reference window's input, and the fetch from a local
// service with every way it can fail.
#include "tests/search/ReferenceWindowFixture.h"

#include "book/contents/ContentsModel.h"
#include "foundation/QXINIFiles.h"
#include "platform/core/RichDocument.h"
#include "search/reference/ReferenceMarkup.h"
#include "tests/support/lib/HttpTestServer.h"

#include <QDateEdit>
#include <QPushButton>
#include <QTimer>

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
    lectionary::TimeoutMs = 400;
    QString refused;
    {
        HttpTestServer gone;
        refused = gone.url(QString());
    }
    server.addFixture("/none/cgi-bin/Scheduler", "<html><body>No schedule today.</body></html>", 200, "text/html");
    server.addFixture("/rows/cgi-bin/Scheduler", schedulePage(QStringLiteral("<tr class=\"r\">")).toUtf8(), 200,
                      "text/html");
    server.addFixture("/march/cgi-bin/Scheduler", schedulePage().toUtf8(), 200, "text/html");
    server.addFixture("/error/cgi-bin/Scheduler", schedulePage().toUtf8(), 500, "text/html");
    server.addSlow("/slow/cgi-bin/Scheduler", schedulePage().toUtf8(), 3000);
    const struct {
        const char *what;
        QString service;
        QDate date;
    } cases[] = {
        {"no table", server.url(QStringLiteral("/none")), QDate(2024, 3, 3)},
        {"rows with attributes", server.url(QStringLiteral("/rows")), QDate(2024, 3, 3)},
        {"missing Sunday", server.url(QStringLiteral("/march")), QDate(2024, 4, 7)},
        {"server error", server.url(QStringLiteral("/error")), QDate(2024, 3, 3)},
        {"slow past the time-out", server.url(QStringLiteral("/slow")), QDate(2024, 3, 3)},
        {"refused connection", refused, QDate(2024, 3, 3)},
        {"no address set", QString(), QDate(2024, 3, 3)},
        {"not a web address", QStringLiteral("file:///etc"), QDate(2024, 3, 3)},
    };
    for (const auto &c : cases) {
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
    server.addSlow("/cgi-bin/Scheduler", schedulePage().toUtf8(), 600);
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
    probe.setInterval(100);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // Timers still run while the request waits: the window is not frozen.
        painted = true;
        sawHeld = !ByReference->btFetch->isEnabled() && !ByReference->btRetrieve->isEnabled() &&
                  !ByReference->btRetrParallel->isEnabled();
        probe.stop();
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
