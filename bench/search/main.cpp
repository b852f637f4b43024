// quorvel-bench-search BOOK [THESAURUS] [SWORD-MODULE]
// Times the searches and reference lookups on one book (the KJV sample) and,
// where diatheke can run the same kind of search, diatheke as well. One line
// per case: "case NAME ms MEDIAN hits N [diatheke_ms M ratio R]".
#include "book/file/Book.h"
#include "book/file/BookLoad.h"
#include "book/search/References.h"
#include "book/search/Search.h"
#include "book/search/SearchRequest.h"
#include "book/search/SearchThesaurus.h"
#include "book/thesaurus/Synonyms.h"
#include "foundation/IniStrings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace qv;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Runs f n times (after one warm-up run) and returns the median in ms.
double timeIt(int n, const std::function<void()> &f)
{
    f();
    std::vector<double> ms;
    QElapsedTimer t;
    for (int i = 0; i < n; ++i) {
        t.start();
        f();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return median(ms);
}

QString simpleDoc(const QString &book, const QString &query, const QString &verse, const QString &syn = {})
{
    IniString root(QStringLiteral("Simple"));
    root.attr.insert(QStringLiteral("verse"), verse);
    if (!syn.isEmpty())
        root.attr.insert(QStringLiteral("synonyms"), syn);
    root.CreateChild(QStringLiteral("target"))->value = QStringList{query};
    root.CreateChild(QStringLiteral("book"))->value = QStringList{book};
    return root.ToString();
}

QString advancedDoc(const QString &book, const QStringList &lines, const QString &word, const QString &verse)
{
    IniString root(QStringLiteral("Advanced"));
    if (!word.isEmpty())
        root.attr.insert(QStringLiteral("word"), word);
    root.attr.insert(QStringLiteral("verse"), verse);
    root.CreateChild(QStringLiteral("target"))->value = lines;
    root.CreateChild(QStringLiteral("book"))->value = QStringList{book};
    return root.ToString();
}

// A few entries for the synonym case when no thesaurus file is given.
MapThesaurus builtinThesaurus()
{
    MapThesaurus t;
    t.entries.insert(QStringLiteral("love"), {{QStringLiteral("loved"), QStringLiteral("loveth"), QStringLiteral("loving")},
                                              {QStringLiteral("charity"), QStringLiteral("lovingkindness"),
                                               QStringLiteral("the love of God"), QStringLiteral("kindness")}});
    t.entries.insert(QStringLiteral("loved"), {{}, {QStringLiteral("cherished"), QStringLiteral("delighted")}});
    t.entries.insert(QStringLiteral("joy"), {{QStringLiteral("joyful")}, {QStringLiteral("gladness"),
                                                                          QStringLiteral("rejoice"), QStringLiteral("mirth")}});
    t.entries.insert(QStringLiteral("joyful"), {{}, {QStringLiteral("glad"), QStringLiteral("merry")}});
    return t;
}

double diathekeMs(const QString &module, const QString &type, const QString &query)
{
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("diatheke"));
    if (exe.isEmpty() || module.isEmpty())
        return -1;
    std::vector<double> ms;
    for (int i = 0; i < 3; ++i) {
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(exe, {QStringLiteral("-b"), module, QStringLiteral("-s"), type, QStringLiteral("-k"), query});
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
            return -1;
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return median(ms);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: quorvel-bench-search BOOK [THESAURUS] [SWORD-MODULE]\n");
        return 2;
    }
    Book bk(1);
    QString error;
    if (!LoadBook(bk, args[1], QStringLiteral("_1_"), BookLoadSnapshot{}, {}, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    MapThesaurus builtin = builtinThesaurus();
    const ThesaurusView *thesaurus = &builtin;
    if (args.size() > 2 && !args[2].isEmpty()) {
        QString err;
        if (!LoadSynonyms(QFileInfo(args[2]).absolutePath(), &err, &BookFileMutex())) {
            std::fprintf(stderr, "%s\n", qPrintable(err));
            return 1;
        }
        thesaurus = &ProcessThesaurus();
    }
    const QString module = args.size() > 3 ? args[3] : QStringLiteral("engKJV2006eb");
    const QString title = bk.name();
    const QList<OpenBookInfo> open = {{&bk, title, QFileInfo(bk.SourceFile).fileName()}};

    struct Case {
        const char *name;
        QString doc;
        int runs;
        QString diathekeType, diathekeQuery;
    };
    const QString book = title;
    const Case cases[] = {
        {"rare_word", simpleDoc(book, QStringLiteral("Methuselah"), QStringLiteral("1")), 51, {}, {}},
        {"frequent_word_the", simpleDoc(book, QStringLiteral("the"), QStringLiteral("1")), 21, {}, {}},
        {"phrase_the_love_of_god", simpleDoc(book, QStringLiteral("\"the love of God\""), QStringLiteral("1")), 51,
         QStringLiteral("phrase"), QStringLiteral("the love of God")},
        {"pattern_lov*", simpleDoc(book, QStringLiteral("lov*"), QStringLiteral("1")), 21, QStringLiteral("regex"),
         QStringLiteral("\\blov")},
        {"pattern_*eth", simpleDoc(book, QStringLiteral("*eth"), QStringLiteral("1")), 21, QStringLiteral("regex"),
         QStringLiteral("eth\\b")},
        {"love_joy_verse", simpleDoc(book, QStringLiteral("love joy"), QStringLiteral("1")), 51,
         QStringLiteral("multiword"), QStringLiteral("love joy")},
        {"love_joy_chapter", simpleDoc(book, QStringLiteral("love joy"), QStringLiteral("Chapter")), 51, {}, {}},
        {"advanced_exact_the_lord", advancedDoc(book, {QStringLiteral("the lord")}, QStringLiteral("E"), QStringLiteral("1")),
         21, QStringLiteral("phrase"), QStringLiteral("the lord")},
        {"three_words_chapter", simpleDoc(book, QStringLiteral("lord god people"), QStringLiteral("Chapter")), 21, {}, {}},
        {"advanced_three_words_chapter",
         advancedDoc(book, {QStringLiteral("lord"), QStringLiteral("god"), QStringLiteral("people")}, {},
                     QStringLiteral("Chapter")),
         21, {}, {}},
        {"broad_synonyms_love_joy", simpleDoc(book, QStringLiteral("love joy"), QStringLiteral("1"), QStringLiteral("Broad")),
         21, {}, {}},
    };
    // QV_BENCH_ONLY=NAME runs one case; QV_BENCH_NO_DIATHEKE=1 leaves diatheke out.
    const QString only = qEnvironmentVariable("QV_BENCH_ONLY");
    const bool withDiatheke = qEnvironmentVariable("QV_BENCH_NO_DIATHEKE") != QLatin1String("1");
    for (const Case &c : cases) {
        if (!only.isEmpty() && only != QLatin1String(c.name))
            continue;
        qsizetype hits = 0;
        const double ms = timeIt(c.runs, [&] {
            auto info = TSearchFormInfo::CreateFromXML(c.doc, &bk, open, thesaurus);
            hits = PerformSearch(bk, *info).size();
        });
        std::printf("case %s ms %.3f hits %lld", c.name, ms, static_cast<long long>(hits));
        if (withDiatheke && !c.diathekeType.isEmpty()) {
            const double d = diathekeMs(module, c.diathekeType, c.diathekeQuery);
            if (d >= 0)
                std::printf(" diatheke_ms %.1f ratio %.0f", d, ms > 0 ? d / ms : 0.0);
        }
        std::printf("\n");
        std::fflush(stdout);
    }

    if (!only.isEmpty() && only != QLatin1String("references_20"))
        return 0;
    const QString refs = QStringLiteral(
        "Gen 1:1-3; Ex 20:1-17; Lev 19:18; Deut 6:4-9; Josh 1:9; Ps 23; Ps 119:105; Prov 3:5-6; Isa 40:31; "
        "Isa 53:5; Jer 29:11; Mic 6:8; Matt 5:3-12; Matt 28:19-20; John 3:16-18; John 14:6; Rom 8:28; "
        "1 Cor 13:4-7; Eph 2:8-9; Rev 21:4");
    qsizetype tags = 0;
    const double ms = timeIt(51, [&] {
        QString ctx;
        tags = ByReference(bk, ctx, refs).size();
    });
    std::printf("case references_20 ms %.3f hits %lld\n", ms, static_cast<long long>(tags));
    return 0;
}
