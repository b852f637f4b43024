// Books of one chapter are cited by verse alone ("Jude 25"); books of more
// chapters keep reading the number as a chapter.
#include "BookTestUtil.h"
#include "book/search/References.h"
#include "tests/support/lib/BookRefs.h"

using namespace qv;

namespace {

const char *kSource = R"(@name One Chapter Test
@abbrev OCT
@flags %1
@tiers Books; Chapters
= Obadiah | abbr=Obad
== Obadiah 1 | abbr=1
[1] a
[2] b
[3] c
= Jonah | abbr=Jon
== Jonah 1 | abbr=1
[1] d
[2] e
== Jonah 2 | abbr=2
[1] f
= Jude | abbr=Jude
== Jude 1 | abbr=1
[1] g
[24] h
[25] i
= 3 John | abbr="3 Jn"
== 3 John 1 | abbr=1
[13] j
[14] k
)";

} // namespace

TEST(SingleChapterReferences, ANumberAfterABookOfOneChapterIsAVerse)
{
    // With the Bible's names, and without them by the book's own short names.
    for (const char *flags : {"bible", "0x0"}) {
        SCOPED_TRACE(flags);
        const bool names = flags[0] == 'b';
        Book bk(1);
        const QString err = qvtest::loadImage(bk, qvtest::compileSource(QString::fromUtf8(kSource).arg(flags)));
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        struct Case {
            const char *request;
            QStringList tags;
        } const cases[] = {
            {"Jude 25", {"Jude 1", "Jude 1:25"}},
            {"Jude 24-25", {"Jude 1", "Jude 1:24", "Jude 1:25"}},
            {"Jude 1:24", {"Jude 1", "Jude 1:24"}},
            // the number that names the chapter still names the chapter
            {"Jude 1", {"Jude 1", "Jude 1:1", "Jude 1:24", "Jude 1:25"}},
            {"Obadiah 3", {"Obadiah 1", "Obadiah 1:3"}},
            {"3 John 14", {"3 John 1", "3 John 1:14"}},
            // past the end: the last verse, as with a chapter's verses
            {"Obadiah 30", {"Obadiah 1", "Obadiah 1:3"}},
            // a book of two chapters reads the number as a chapter only
            {"Jonah 2", {"Jonah 2", "Jonah 2:1"}},
            {"Jonah 5", {}},
        };
        for (const Case &c : cases) {
            QString request = QString::fromUtf8(c.request);
            if (!names)
                request.replace(QLatin1String("Obadiah"), QLatin1String("Obad"))
                    .replace(QLatin1String("Jonah"), QLatin1String("Jon"));
            EXPECT_EQ(qvtest::byRef(bk, request), c.tags) << request.toStdString();
        }
    }
}
