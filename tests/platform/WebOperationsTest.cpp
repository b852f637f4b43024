/*
 * Checks the three web calls, WebGet for text, WebGet for bytes and WebPost, plus a WebClient
 * built from WebOptions, against a local HttpTestServer. The server holds fixed answers, an echo
 * and a slow trickle. Each output is preloaded with "unchanged" and compared after every failing
 * call, because a failing call is expected to leave its output alone. The second test drives a
 * progress callback whose false return is expected to stop the request and set lastError to
 * "Cancelled".
 */
#include "platform/net/WebOperations.h"
#include "platform/net/WebClient.h"

#include "tests/support/lib/HttpTestServer.h"

#include <gtest/gtest.h>

using namespace qv;
using qvtest::HttpTestServer;

TEST(WebOperations, AnswersAndFailuresOfTheThreeOperations)
{
    HttpTestServer server;
    ASSERT_TRUE(server.isListening());
    // The fixture starts with a UTF-8 byte order mark (3 bytes), then "caf" (3) and é (2), 8 bytes
    // in all. The text call is expected to drop the mark and decode é, while the bytes call keeps
    // all 8 bytes.
    server.addFixture("/ok", "\xEF\xBB\xBF"
                             "caf\xC3\xA9");
    server.addFixture("/bad", "error page", 500);
    server.addFixture("/redirected", "moved", 302);
    server.addEcho("/echo");

    QString text = QStringLiteral("unchanged");
    EXPECT_TRUE(WebGet(server.url("/ok"), text));
    EXPECT_EQ(text, QStringLiteral("caf\u00e9"));
    text = QStringLiteral("unchanged");
    EXPECT_FALSE(WebGet(server.url("/bad"), text));
    EXPECT_FALSE(WebGet(server.url("/redirected"), text)); // no Location: a failure, not a page
    EXPECT_EQ(text, QStringLiteral("unchanged"));

    QByteArray bytes("unchanged");
    EXPECT_TRUE(WebGet(server.url("/ok"), bytes));
    EXPECT_EQ(bytes, QByteArray("\xEF\xBB\xBF"
                                "caf\xC3\xA9"));
    bytes = "unchanged";
    // A cap of 4 is below the 8-byte body, so the call is expected to fail and leave the bytes
    // unchanged.
    EXPECT_FALSE(WebGet(server.url("/ok"), bytes, 4)); // above the cap
    EXPECT_FALSE(WebGet(server.url("/bad"), bytes));
    EXPECT_EQ(bytes, QByteArray("unchanged"));

    // The echo returns the posted form, and the blank in "a=b c" is expected back as "+", which is
    // how form encoding writes a space.
    EXPECT_TRUE(WebPost(server.url("/echo"), {QStringLiteral("a=b c")}, text));
    EXPECT_EQ(text, QStringLiteral("a=b+c"));
    text = QStringLiteral("unchanged");
    EXPECT_FALSE(WebPost(server.url("/bad"), {QStringLiteral("a=b")}, text));
    EXPECT_EQ(text, QStringLiteral("unchanged"));
}

TEST(WebOperations, ProgressSeesTheBytesAndCanStopTheRequest)
{
    HttpTestServer server;
    ASSERT_TRUE(server.isListening());
    // A byte every 10 ms for a quarter of an hour: only the stop ends the call.
    server.addTrickle("/slow", QByteArray(100000, 'x'), 10);
    WebOptions o;
    o.totalTimeoutMs = 60000; // only against a hang
    qint64 seen = 0;
    // The callback gets the bytes received so far and the announced total, and returns whether to
    // go on; it returns false once 5 bytes have arrived.
    o.progress = [&](qint64 received, qint64 total) {
        EXPECT_EQ(total, 100000);
        seen = received;
        return received < 5;
    };
    WebClient client(o);
    QByteArray bytes("unchanged");
    EXPECT_FALSE(client.getBytes(server.url("/slow"), bytes));
    EXPECT_GE(seen, 5);
    EXPECT_EQ(client.lastError(), QStringLiteral("Cancelled"));
    EXPECT_EQ(bytes, QByteArray("unchanged"));
}
