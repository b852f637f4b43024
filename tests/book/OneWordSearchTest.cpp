// A request of one word against the plain form of the simple search, on
// books where the word fills every verse, stands several times in the last
// one, or stands once: the hits are its verses, each once, in order.
#include "BookTestUtil.h"
#include "SlowSearch.h"

using namespace qv;

TEST(OneWordSearch, SameAsPlainFormAtTheEdges)
{
    struct Case {
        const char *name;
        QStringList verses;
        const char *word;
        qsizetype hits;
    };
    const Case cases[] = {
        {"in every verse, twice", {"the the end", "the the", "and the the"}, "the", 3},
        {"repeated in the last verse", {"one", "two", "word word word"}, "word", 1},
        {"once", {"alpha", "beta gamma"}, "beta", 1},
        {"in no verse", {"alpha", "beta"}, "delta", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString source = QStringLiteral("@name One Word\n@tiers Books; Chapters\n= Book\n== 1\n");
        for (qsizetype v = 0; v < c.verses.size(); ++v)
            source += QStringLiteral("[%1] %2\n").arg(v + 1).arg(c.verses[v]);
        Book bk;
        ASSERT_EQ(qvtest::loadImage(bk, qvtest::compileSource(source)), QString());
        const QList<OpenBookInfo> open = {{&bk, QStringLiteral("One Word"), QStringLiteral("book.quorvel")}};
        for (bool chapter : {false, true}) {
            const QString doc =
                qvtest::slow::simpleRequestDoc(QStringLiteral("One Word"), QString::fromLatin1(c.word), chapter);
            auto fast = TSearchFormInfo::CreateFromXML(doc, &bk, open);
            auto plain = TSearchFormInfo::CreateFromXML(doc, &bk, open);
            const QList<SearchHit> hits = PerformSearch(bk, *fast);
            EXPECT_EQ(hits.size(), c.hits);
            EXPECT_EQ(hits,
                      qvtest::slow::simpleSearch(bk, *plain, qvtest::slow::slowJoinPhrase, qvtest::slow::slowCombine));
            EXPECT_EQ(fast->allwords, plain->allwords);
        }
    }
}
