// The places of a phrase, found from its rarest word, against the words of
// the occurrences read from the chains: with neighbours far commoner than
// the rarest word and about as common, on books whose chains run forward (as
// the writer makes them) and on books whose chains do not.
#include "BookTestUtil.h"
#include "SlowSearch.h"

#include "book/search/SearchWords.h"

#include <algorithm>
#include <functional>

using namespace qv;

namespace {

// "the" stands in every verse, "rare" in six: a phrase of the two looks next
// to each "rare" among many more "the"; one of "the" and "word" walks the
// two lists together.
QString phraseSource()
{
    QString src = QStringLiteral("@name Phrase Places\n@tiers Books; Chapters\n= Book\n== 1\n");
    for (int v = 1; v <= 120; ++v) {
        QString text = QStringLiteral("the word and the thing");
        if (v % 3 == 0)
            text = QStringLiteral("word the");
        if (v % 40 == 7)
            text = QStringLiteral("the rare word the");
        if (v % 40 == 20)
            text = QStringLiteral("rare the word");
        src += QStringLiteral("[%1] %2\n").arg(v).arg(text);
    }
    return src;
}

// The places of the phrase: runs of occurrences of its words, in one verse
// at positions one after another, told by the words the chains give them.
QList<int> plainPlaces(const Book &bk, const std::vector<int> &wordOf, const QList<int> &words)
{
    QList<int> out;
    for (qsizetype a = 0; a + words.size() <= qsizetype(bk.Refs.size()); ++a) {
        const Ref &first = bk.Refs[size_t(a)];
        bool ok = true;
        for (qsizetype i = 0; i < words.size() && ok; ++i) {
            const Ref &x = bk.Refs[size_t(a + i)];
            ok = wordOf[size_t(a + i)] == words[i] && x.verse == first.verse &&
                 x.position() == first.position() + quint32(i);
        }
        if (ok)
            out.append(int(a));
    }
    return out;
}

struct ChainShape {
    const char *name;
    std::function<void(const BookImage &, std::vector<std::vector<qint32>> &)> bend;
};

qint32 wordNumber(const BookImage &image, const char *text)
{
    for (size_t w = 0; w < image.words.size(); ++w) {
        const qint32 at = image.words[w].word;
        if (image.chars.mid(at, image.chars.indexOf(QChar(0), at) - at) == QLatin1String(text))
            return qint32(w);
    }
    ADD_FAILURE() << "no word " << text;
    return 0;
}

} // namespace

TEST(PhrasePlaces, SameAsTheChainsInEveryListOrder)
{
    const ChainShape shapes[] = {
        {"as written", [](const BookImage &, auto &) {}},
        {"the commonest word's last occurrence first",
         [](const BookImage &image, auto &chains) {
             auto &c = chains[size_t(wordNumber(image, "the"))];
             std::rotate(c.begin(), c.end() - 1, c.end());
         }},
        {"a middling word's chain backwards",
         [](const BookImage &image, auto &chains) {
             auto &c = chains[size_t(wordNumber(image, "word"))];
             std::reverse(c.begin(), c.end());
         }},
        {"every chain backwards",
         [](const BookImage &, auto &chains) {
             for (auto &c : chains)
                 std::reverse(c.begin(), c.end());
         }},
    };
    const QStringList phrases = {
        QStringLiteral("the rare"),      QStringLiteral("rare the"),
        QStringLiteral("the word"),      QStringLiteral("word the"),
        QStringLiteral("the rare word"), QStringLiteral("rare the word"),
        QStringLiteral("word and the"),  QStringLiteral("the word and the thing"),
        QStringLiteral("word rare"), // never side by side
        QStringLiteral("the the"),
    };
    const BookImage written = qvtest::compileSource(phraseSource());
    for (const ChainShape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        BookImage image = written;
        auto chains = qvtest::imageChains(image);
        shape.bend(image, chains);
        qvtest::relink(image, chains);
        Book bk;
        ASSERT_EQ(qvtest::loadImage(bk, image), QString());
        const std::vector<int> wordOf = qvtest::slow::wordOfRefs(bk);
        for (const QString &phrase : phrases) {
            QList<int> words;
            for (const QString &w : phrase.split(QLatin1Char(' ')))
                words.append(LookupWord(bk, w));
            const QList<int> want = plainPlaces(bk, wordOf, words);
            EXPECT_EQ(PhrasePlaces(bk, words), want) << phrase.toStdString();
            if (phrase != QLatin1String("word rare") && phrase != QLatin1String("the the")) {
                EXPECT_FALSE(want.isEmpty()) << phrase.toStdString();
            }
        }
        // The exact sequences of the advanced search, by the word-mode rule.
        EXPECT_GT(qvtest::slow::checkExactSearches(bk, QStringLiteral("Phrase Places"), 7, 200), 100);
    }
}
