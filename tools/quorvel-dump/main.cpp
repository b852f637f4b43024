// quorvel-dump BOOK [--blocks N] [--verses N]: loads a book with the real
// loader and prints its header, tiers, counts and first blocks and verses.
// Exits 1 with the loader's message when the book does not load.
#include "book/file/Book.h"
#include "book/file/BookLoad.h"
#include "book/writer/BookSource.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

namespace {
// Book text is outside input: nothing in it may drive the terminal.
QString oneLine(const QString &s)
{
    return qv::EscapeForTerminal(s);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    // Drops the program name.
    args.removeFirst();
    int maxBlocks = 10, maxVerses = 10;
    QString path;
    // --blocks and --verses take the next argument only when one follows; a trailing "--blocks"
    // becomes the path. toInt gives 0 for a non-number, so "--blocks x" prints no blocks. A second
    // positional argument clears path and ends the loop, so "a b" exits with usage (2).
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--blocks") && i + 1 < args.size())
            maxBlocks = args[++i].toInt();
        else if (args[i] == QLatin1String("--verses") && i + 1 < args.size())
            maxVerses = args[++i].toInt();
        else if (path.isEmpty())
            path = args[i];
        else
            path.clear(), i = args.size();
    }
    if (path.isEmpty()) {
        std::fprintf(stderr, "usage: quorvel-dump BOOK [--blocks N] [--verses N]\n");
        return 2;
    }
    qv::Book book(1);
    QString error;
    // A load failure exits with 1, apart from usage's 2, and prints the loader's own message.
    if (!qv::LoadBook(book, path, QStringLiteral("_1_"), qv::BookLoadSnapshot{}, {}, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QTextStream out(stdout);
    const qv::Ptrs &p = book.ptrs;
    // Pairs each header name with its value so the header prints in this fixed order.
    const std::pair<const char *, qint32> fields[] = {
        {"charnext", p.charnext},   {"tiernext", p.tiernext},   {"unitnext", p.unitnext},
        {"versenext", p.versenext}, {"vrefnext", p.vrefnext},   {"wordnext", p.wordnext},
        {"refnext", p.refnext},     {"vreffirst", p.vreffirst}, {"vreflast", p.vreflast},
        {"wordfirst", p.wordfirst}, {"wordlast", p.wordlast},   {"words_indexed", p.words_indexed},
        {"flags", p.flags}};
    out << "name " << oneLine(book.name()) << "\n";
    out << "abbrev " << oneLine(book.abbreviation()) << "\n";
    for (const auto &f : fields)
        out << "header " << f.first << ' ' << f.second << "\n";
    // Counts blocks per tier, indexed by each block's tier.
    std::vector<int> perTier(book.Tiers.size(), 0);
    for (const qv::Block &b : book.Blocks)
        ++perTier[size_t(b.tier)];
    for (size_t t = 0; t < book.Tiers.size(); ++t) {
        QString name = book.GetStr(book.Tiers[t].desc);
        // An unnamed tier prints as its index, e.g. "tier2".
        if (name.isEmpty())
            name = QStringLiteral("tier%1").arg(t);
        out << "tier " << oneLine(name) << ' ' << perTier[t] << "\n";
    }
    int labelled = 0;
    for (const qv::Verse &v : book.Verses)
        labelled += v.ref != -1;
    out << "labelled-verses " << labelled << "\n";
    out << "words " << book.wordidx.size() << "\n";
    out << "chapter-keys " << book.chapters.size() << "\n";
    // Each loop stops at the smaller of its limit and the real count; a limit of 0 or below prints
    // nothing.
    for (int b = 0; b < maxBlocks && size_t(b) < book.Blocks.size(); ++b) {
        const qv::Block &blk = book.Blocks[size_t(b)];
        out << "block " << b << " tier=" << blk.tier << " parent=" << blk.parent
            << " abbrev=" << oneLine(book.GetStr(blk.abbrev)) << " title=" << oneLine(book.GetStr(blk.title)) << "\n";
    }
    for (int v = 0; v < maxVerses && size_t(v) < book.Verses.size(); ++v) {
        const qv::Verse &vr = book.Verses[size_t(v)];
        out << "verse " << v << " block=" << vr.block
            << " label=" << oneLine(vr.ref >= 0 ? book.GetStr(vr.ref) : QString())
            << " text=" << oneLine(book.GetStr(vr.text)) << "\n";
    }
    return 0;
}
