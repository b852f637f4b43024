// quorvel-bench-search BOOK [THESAURUS] [SWORD-MODULE]
// Times the searches and reference lookups on one book (the KJV sample, or a
// scaled copy of it made by bench/load/make-synthetic.py). One line per case:
//   case NAME ms MEDIAN hits N [scan_ms A scan_hits B] [index_ms C index_hits D]
// Where the SWORD development package was found at build time, the peer
// fields are the same case searched with SWORD (module engKJV2006eb, opened
// once in this process): its scan of the verse texts and its CLucene index
// (built into the build folder). Each side is warmed up and then timed run
// after run; figures are medians. A "note NAME ..." line says why the peer's
// hits differ where they do.
// SWORD-MODULE "-" (or QV_BENCH_NO_PEER=1) leaves the peer out, as for a
// scaled book, which the peer's module does not match. QV_BENCH_ONLY=NAME
// runs one case; QV_BENCH_RUNS=N times every case N times, one run a timing
// (otherwise a case that takes microseconds is timed in batches).
// QV_BENCH_GROWTH=LARGE (a scaled copy of BOOK) loads both books and times
// each case on one and then the other, in rounds, in this one process, so
// the machine's swings (another tenant, another processor) fall on both
// alike; one line per case:
//   growth NAME x RATIO ms A large_ms B hits N large_hits M
// RATIO is the median of the rounds' large-to-small ratios; A and B are the
// medians of the two books' timings.
#include "book/file/Book.h"
#include "book/file/BookLoad.h"
#include "book/search/References.h"
#include "book/search/Search.h"
#include "book/search/SearchRequest.h"
#include "book/search/SearchThesaurus.h"
#include "book/thesaurus/Synonyms.h"
#include "foundation/IniStrings.h"

#include "SwordPeer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

using namespace qv;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// What one timing of ours takes at least (a batch of short runs), what the
// timings of a case add up to at least, and at most how many there are.
constexpr double kBatchMs = 0.05;
constexpr double kMinTotalMs = 300;
constexpr int kMaxTimings = 20000;

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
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
    t.entries.insert(QStringLiteral("love"),
                     {{QStringLiteral("loved"), QStringLiteral("loveth"), QStringLiteral("loving")},
                      {QStringLiteral("charity"), QStringLiteral("lovingkindness"), QStringLiteral("the love of God"),
                       QStringLiteral("kindness")}});
    t.entries.insert(QStringLiteral("loved"), {{}, {QStringLiteral("cherished"), QStringLiteral("delighted")}});
    t.entries.insert(
        QStringLiteral("joy"),
        {{QStringLiteral("joyful")}, {QStringLiteral("gladness"), QStringLiteral("rejoice"), QStringLiteral("mirth")}});
    t.entries.insert(QStringLiteral("joyful"), {{}, {QStringLiteral("glad"), QStringLiteral("merry")}});
    return t;
}

// What a word stands for under broad synonyms: itself, its stems, its
// synonyms and those of its stems (as the search widens it).
QStringList broadAlternates(const ThesaurusView &th, const QString &word)
{
    QStringList out{word};
    ThesaurusEntry e;
    if (!th.find(word, e))
        return out;
    out += e.stems;
    out += e.synonyms;
    for (const QString &stem : std::as_const(e.stems)) {
        ThesaurusEntry s;
        if (th.find(stem, s))
            out += s.synonyms;
    }
    out.removeDuplicates();
    return out;
}

// The peer's side of a case: its scan, its index query (empty: its index
// cannot run it), and why its hits may differ from ours.
struct PeerCase {
    qvbench::SwordPeer::Scan scan;
    std::string scanQuery;
    bool window; // the peer's 2-verse window stands in for our chapter range
    std::string indexQuery;
    std::string scanWhy;
    std::string indexWhy;
};

struct Case {
    const char *name;
    QString doc;
    int runs;
    std::optional<PeerCase> peer;
};

// Why the peer's verse counts differ from ours (found by comparing the
// verses each side gives).
const std::string kSubstrings = "its scan matches inside longer words (\"the\" in \"then\", \"lord\" in \"lords\")";
const std::string kBreaks =
    "it breaks words at apostrophes and hyphens (\"Lord's\" holds \"lord\", \"Beth-lehem\" a word ending in \"eth\")";
const std::string kTitles = "our book keeps the psalm titles as entries of their own, the peer inside the first verse";
const std::string kWindow = "it has no chapter range: its scan takes two verses at a time, its index one";
const std::string kNoLeadingWildcard = "its index refuses a pattern that starts with \"*\"";

std::string regexAlternation(const QStringList &words)
{
    return "\\b(" + words.join(QLatin1Char('|')).toStdString() + ")\\b";
}

std::string indexAlternation(QStringList words)
{
    for (QString &w : words)
        if (w.contains(QLatin1Char(' ')))
            w = QLatin1Char('"') + w + QLatin1Char('"');
    return "+(" + words.join(QLatin1Char(' ')).toStdString() + ")";
}

// The cases, their requests naming the book by its title.
std::vector<Case> makeCases(const QString &book, const QStringList &love, const QStringList &joy)
{
    using Scan = qvbench::SwordPeer::Scan;
    const std::string loveRe = regexAlternation(love), joyRe = regexAlternation(joy);
    return {
        {"rare_word", simpleDoc(book, QStringLiteral("Methuselah"), QStringLiteral("1")), 51,
         PeerCase{Scan::Words, "Methuselah", false, "Methuselah", kSubstrings, kBreaks}},
        {"frequent_word_the", simpleDoc(book, QStringLiteral("the"), QStringLiteral("1")), 21,
         PeerCase{Scan::Words, "the", false, "the", kSubstrings, kTitles}},
        {"phrase_the_love_of_god", simpleDoc(book, QStringLiteral("\"the love of God\""), QStringLiteral("1")), 51,
         PeerCase{Scan::Phrase, "the love of God", false, "\"the love of God\"", kSubstrings, kBreaks}},
        {"pattern_lov*", simpleDoc(book, QStringLiteral("lov*"), QStringLiteral("1")), 21,
         PeerCase{Scan::Regex, "\\blov", false, "lov*", kTitles, kTitles}},
        {"pattern_*eth", simpleDoc(book, QStringLiteral("*eth"), QStringLiteral("1")), 21,
         PeerCase{Scan::Regex, "eth\\b", false, "", kBreaks, kNoLeadingWildcard}},
        {"love_joy_verse", simpleDoc(book, QStringLiteral("love joy"), QStringLiteral("1")), 51,
         PeerCase{Scan::Words, "love joy", false, "+love +joy", kSubstrings, kBreaks}},
        {"love_joy_chapter", simpleDoc(book, QStringLiteral("love joy"), QStringLiteral("Chapter")), 51,
         PeerCase{Scan::Words, "love joy", true, "+love +joy", kWindow, kWindow}},
        {"three_words_verse", simpleDoc(book, QStringLiteral("lord god people"), QStringLiteral("1")), 21,
         PeerCase{Scan::Words, "lord god people", false, "+lord +god +people", kSubstrings, kBreaks}},
        {"advanced_three_words_verse", advancedDoc(book, {QStringLiteral("lord god people")}, {}, QStringLiteral("1")),
         21, PeerCase{Scan::Words, "lord god people", false, "+lord +god +people", kSubstrings, kBreaks}},
        {"advanced_exact_the_lord",
         advancedDoc(book, {QStringLiteral("the lord")}, QStringLiteral("E"), QStringLiteral("1")), 21,
         PeerCase{Scan::Phrase, "the lord", false, "\"the lord\"", kSubstrings + "; " + kTitles,
                  kBreaks + "; " + kTitles}},
        {"three_words_chapter", simpleDoc(book, QStringLiteral("lord god people"), QStringLiteral("Chapter")), 21,
         PeerCase{Scan::Words, "lord god people", true, "+lord +god +people", kWindow, kWindow}},
        {"advanced_three_words_chapter",
         advancedDoc(book, {QStringLiteral("lord"), QStringLiteral("god"), QStringLiteral("people")}, {},
                     QStringLiteral("Chapter")),
         21, PeerCase{Scan::Words, "lord god people", true, "+lord +god +people", kWindow, kWindow}},
        // A pasted text saying the same two words 10,000 times over.
        {"pasted_the_lord", simpleDoc(book, QStringLiteral("the lord ").repeated(10000), QStringLiteral("1")), 5, {}},
        {"broad_synonyms_love_joy",
         simpleDoc(book, QStringLiteral("love joy"), QStringLiteral("1"), QStringLiteral("Broad")), 21,
         PeerCase{Scan::Regex, loveRe + ".*" + joyRe + "|" + joyRe + ".*" + loveRe, false,
                  indexAlternation(love) + " " + indexAlternation(joy), kBreaks, kBreaks}},
    };
}

// The median of a search's timings: batches of runs (so a run of
// microseconds is timed above the clock's steps), at least runs of them and
// on until they add up to minTotalMs (forcedRuns > 0: that many single
// runs). hits: the search's hit count.
double timeSearch(const std::function<qsizetype()> &search, int runs, int forcedRuns, double minTotalMs,
                  qsizetype *hits)
{
    double fastest = 1e9;
    QElapsedTimer t;
    for (int i = 0; i < 3; ++i) {
        t.start();
        *hits = search();
        fastest = std::min(fastest, msSince(t));
    }
    const int batch = forcedRuns > 0 ? 1 : std::clamp(int(kBatchMs / std::max(fastest, 1e-6)) + 1, 1, 1000);
    std::vector<double> ms;
    double total = 0;
    for (int i = 0; forcedRuns > 0 ? i < forcedRuns : (i < runs || total < minTotalMs) && i < kMaxTimings; ++i) {
        t.start();
        for (int b = 0; b < batch; ++b)
            search();
        const double took = msSince(t);
        total += took;
        ms.push_back(took / batch);
    }
    return median(ms);
}

bool loadBook(Book &bk, const QString &path)
{
    QString error;
    if (!LoadBook(bk, path, QStringLiteral("_1_"), BookLoadSnapshot{}, {}, &error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(error));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: quorvel-bench-search BOOK [THESAURUS] [SWORD-MODULE|-]\n");
        return 2;
    }
    Book bk(1);
    if (!loadBook(bk, args[1]))
        return 1;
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
    const QString title = bk.name();
    const QList<OpenBookInfo> open = {{&bk, title, QFileInfo(bk.SourceFile).fileName()}};

    std::unique_ptr<qvbench::SwordPeer> peer;
#ifdef QV_BENCH_SWORD_LIBRARY
    const QString module = args.size() > 3 ? args[3] : QStringLiteral(QV_BENCH_SWORD_MODULE);
    if (module != QLatin1String("-") && qEnvironmentVariable("QV_BENCH_NO_PEER") != QLatin1String("1")) {
        std::string err;
        peer = qvbench::OpenSwordPeer(QV_BENCH_SWORD_LIBRARY, module.toStdString(), &err);
        if (!peer)
            std::fprintf(stderr, "no peer: %s\n", err.c_str());
        else if (!peer->hasIndex())
            std::fprintf(stderr, "the peer's module has no index: its index figures are left out\n");
    }
#endif

    const QStringList love = broadAlternates(*thesaurus, QStringLiteral("love")),
                      joy = broadAlternates(*thesaurus, QStringLiteral("joy"));
    const std::vector<Case> cases = makeCases(title, love, joy);
    const QString only = qEnvironmentVariable("QV_BENCH_ONLY");
    const int forcedRuns = qEnvironmentVariableIntValue("QV_BENCH_RUNS");

    const QString growth = qEnvironmentVariable("QV_BENCH_GROWTH");
    if (!growth.isEmpty()) {
        Book large(2);
        if (!loadBook(large, growth))
            return 1;
        const QString largeTitle = large.name();
        const QList<OpenBookInfo> largeOpen = {{&large, largeTitle, QFileInfo(large.SourceFile).fileName()}};
        const std::vector<Case> largeCases = makeCases(largeTitle, love, joy);
        // Rounds of a tenth of a second a book; the ratio of each round.
        const int rounds = forcedRuns > 0 ? 1 : 9;
        for (size_t i = 0; i < cases.size(); ++i) {
            const Case &c = cases[i], &lc = largeCases[i];
            if (!only.isEmpty() && only != QLatin1String(c.name))
                continue;
            auto small = [&] {
                return PerformSearch(bk, *TSearchFormInfo::CreateFromXML(c.doc, &bk, open, thesaurus)).size();
            };
            auto big = [&] {
                return PerformSearch(large, *TSearchFormInfo::CreateFromXML(lc.doc, &large, largeOpen, thesaurus))
                    .size();
            };
            std::vector<double> ratio, smallMs, bigMs;
            qsizetype hits = 0, bigHits = 0;
            for (int r = 0; r < rounds; ++r) {
                smallMs.push_back(timeSearch(small, 1, forcedRuns, 100, &hits));
                bigMs.push_back(timeSearch(big, 1, forcedRuns, 100, &bigHits));
                ratio.push_back(bigMs.back() / std::max(smallMs.back(), 1e-9));
            }
            std::printf("growth %s x %.2f ms %.4f large_ms %.4f hits %lld large_hits %lld\n", c.name, median(ratio),
                        median(smallMs), median(bigMs), static_cast<long long>(hits), static_cast<long long>(bigHits));
            std::fflush(stdout);
        }
        return 0;
    }
    // The peer's scans read the whole module each time (a second or more):
    // a few runs do, without a warm-up.
    const int scanRuns = 3;
    for (const Case &c : cases) {
        if (!only.isEmpty() && only != QLatin1String(c.name))
            continue;
        const int runs = forcedRuns > 0 ? forcedRuns : c.runs;
        qsizetype hits = 0;
        std::vector<double> scanMs, indexMs;
        long scanHits = -1, indexHits = -1;
        const bool withPeer = peer && c.peer;
        const bool withIndex = withPeer && peer->hasIndex() && !c.peer->indexQuery.empty();
        auto peerScan = [&] { scanHits = peer->scan(c.peer->scan, c.peer->scanQuery, c.peer->window); };
        auto peerIndex = [&] { indexHits = peer->index(c.peer->indexQuery); };
        // Each side warmed up, then timed run after run: ours, the peer's
        // index, the peer's scan.
        auto timeRuns = [](int n, const std::function<void()> &f, std::vector<double> &out, bool warm = true) {
            if (warm)
                f();
            QElapsedTimer t;
            for (int i = 0; i < n; ++i) {
                t.start();
                f();
                out.push_back(msSince(t));
            }
        };
        // Ours takes microseconds for some cases: timed in batches until the
        // timings add up to a fraction of a second, so the median does not
        // wander with the clock's steps or one run's interruption.
        const double ourMs = timeSearch(
            [&] { return PerformSearch(bk, *TSearchFormInfo::CreateFromXML(c.doc, &bk, open, thesaurus)).size(); },
            runs, forcedRuns, kMinTotalMs, &hits);
        if (withIndex)
            timeRuns(runs, peerIndex, indexMs);
        if (withPeer)
            timeRuns(scanRuns, peerScan, scanMs, false);
        std::printf("case %s ms %.4f hits %lld", c.name, ourMs, static_cast<long long>(hits));
        if (withPeer)
            std::printf(" scan_ms %.1f scan_hits %ld", median(scanMs), scanHits);
        if (withIndex)
            std::printf(" index_ms %.3f index_hits %ld", median(indexMs), indexHits);
        std::printf("\n");
        if (withPeer && scanHits != hits)
            std::printf("note %s scan_hits differ: %s\n", c.name, c.peer->scanWhy.c_str());
        if (withPeer && !withIndex && c.peer->indexQuery.empty())
            std::printf("note %s no index figures: %s\n", c.name, c.peer->indexWhy.c_str());
        else if (withIndex && indexHits != hits)
            std::printf("note %s index_hits differ: %s\n", c.name, c.peer->indexWhy.c_str());
        std::fflush(stdout);
    }

    if (!only.isEmpty() && only != QLatin1String("references_20"))
        return 0;
    const QString refs = QStringLiteral(
        "Gen 1:1-3; Ex 20:1-17; Lev 19:18; Deut 6:4-9; Josh 1:9; Ps 23; Ps 119:105; Prov 3:5-6; Isa 40:31; "
        "Isa 53:5; Jer 29:11; Mic 6:8; Matt 5:3-12; Matt 28:19-20; John 3:16-18; John 14:6; Rom 8:28; "
        "1 Cor 13:4-7; Eph 2:8-9; Rev 21:4");
    qsizetype tags = 0;
    std::vector<double> ms;
    const int runs = forcedRuns > 0 ? forcedRuns : 51;
    QElapsedTimer t;
    for (int i = 0; i <= runs; ++i) {
        t.start();
        QString ctx;
        tags = ByReference(bk, ctx, refs).size();
        if (i > 0) // the first is a warm-up
            ms.push_back(msSince(t));
    }
    std::printf("case references_20 ms %.3f hits %lld", median(ms), static_cast<long long>(tags));
#ifdef QV_BENCH_SWORD_LIBRARY
    if (peer) {
        // The peer parses the same list into its verses (ours gives chapter
        // and verse tags, so the counts differ by the chapters).
        long verses = 0;
        std::vector<double> peerMs;
        for (int i = 0; i <= runs; ++i) {
            t.start();
            verses = peer->references(refs.toStdString());
            if (i > 0)
                peerMs.push_back(msSince(t));
        }
        std::printf(" peer_ms %.3f peer_verses %ld", median(peerMs), verses);
    }
#endif
    std::printf("\n");
#ifdef QV_BENCH_SWORD_LIBRARY
    if (peer && (only.isEmpty() || only == QLatin1String("references_20"))) {
        // What quorvel-bench-render times as "render genesis1", done by the
        // peer: every verse of the chapter rendered for display; the first
        // rendering in this process, then the median of warm ones.
        QElapsedTimer first;
        first.start();
        long chars = peer->render("Gen 1");
        const double firstMs = msSince(first);
        std::vector<double> renderMs;
        for (int i = 0; i < runs; ++i) {
            t.start();
            chars = peer->render("Gen 1");
            renderMs.push_back(msSince(t));
        }
        std::printf("peer render_genesis1 first_ms %.3f ms %.3f chars %ld\n", firstMs, median(renderMs), chars);
        // What quorvel-bench-reference times as "parallel_john3": the chapter
        // rendered from the KJV and the WEB modules of the system library.
        std::string err;
        const auto web = qvbench::OpenSwordPeer(QV_BENCH_SWORD_SYSTEM, "engWEB2015eb", &err);
        if (web) {
            std::vector<double> parallelMs;
            for (int i = 0; i <= runs; ++i) {
                t.start();
                chars = peer->render("John 3") + web->render("John 3");
                if (i > 0)
                    parallelMs.push_back(msSince(t));
            }
            std::printf("peer parallel_john3 ms %.3f chars %ld\n", median(parallelMs), chars);
        }
    }
#endif
    return 0;
}
