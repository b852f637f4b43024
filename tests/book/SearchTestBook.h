#pragma once
// A small book for the search and reference tests, built with the book
// writer from the source below, and helpers to name its verses "2:4".
#include "BookTestUtil.h"

#include <QHash>

namespace qvtest {

// Verses exercise adjacency (love joy), words far apart in one verse, verse
// and chapter boundaries, repeated words, apostrophes and dashes of other
// kinds, a phrase synonym (loving kindness) and Hebrew and Han words.
inline const char *kSearchSource = R"(@name Search Test
@abbrev SRT
@tiers Books; Chapters
= Alpha | abbr=Al
== Alpha 1 | abbr=1
[1] love joy and peace
[2] joy came before love
[3] the love of God is great
[4] love of the brethren; the love of God abides
[5] nothing here but words
[6] mercy and loving kindness end with love
== Alpha 2 | abbr=2
[1] joy begins this chapter
[2] a long verse with love far from the joy word
[3] the Lord is my shepherd
[4] don’t fear, the LORD God is near
[5] well—being of the soul
[6] אהבה ושלום and 爱 你
[7] love love love
== Alpha 3 | abbr=3
[1] joy
[2] filler one
[3] filler two
[4] filler three
[5] filler four
[6] love at six
[7] filler five
[8] filler six
[9] filler seven
[10] filler eight
[11] filler nine
[12] joy at twelve
[13] charity never faileth
)";

class SearchBookFixture
{
public:
    static qv::Book &book()
    {
        static qv::Book *b = [] {
            auto *bk = new qv::Book(1);
            const QString err = loadImage(*bk, compileSource(QString::fromUtf8(kSearchSource)));
            EXPECT_TRUE(err.isEmpty()) << err.toStdString();
            return bk;
        }();
        return *b;
    }
};

// Verse index of "chapter:label" in a book whose chapter blocks carry the
// chapter number as abbreviation.
inline int verseOf(const qv::Book &bk, const QString &ref)
{
    const QString ch = ref.section(QLatin1Char(':'), 0, 0), label = ref.section(QLatin1Char(':'), 1);
    for (size_t b = 0; b < bk.Blocks.size(); ++b) {
        if (bk.GetStr(bk.Blocks[b].abbrev) != ch || bk.Blocks[b].verse < 0)
            continue;
        for (qint32 v = bk.Blocks[b].verse; v >= 0; v = bk.Verses[size_t(v)].next)
            if (bk.GetStr(bk.Verses[size_t(v)].ref) == label)
                return v;
    }
    ADD_FAILURE() << "no verse " << ref.toStdString();
    return -1;
}

inline QString refOf(const qv::Book &bk, int v)
{
    const qv::Verse &vr = bk.Verses[size_t(v)];
    return bk.GetStr(bk.Blocks[size_t(vr.block)].abbrev) + QLatin1Char(':') + bk.GetStr(vr.ref);
}

} // namespace qvtest
