// The inspector's formatting work on its own: pieces, unpacked containers,
// the thesaurus, book files, damaged and oversized content.
#include "customization/tools/inspect/InspectJob.h"
#include "customization/tools/inspect/InspectRules.h"

#include "foundation/ContainerWriter.h"
#include "foundation/ZlibStream.h"
#include "tests/book/BookTestUtil.h"
#include "tests/support/lib/TempDir.h"

#include <gtest/gtest.h>

#include <QBuffer>

using namespace qv;
using namespace qv::inspect;

namespace {

// Keeps what the job hands over; dump bytes as the lines they show.
class Collect : public PieceSink
{
public:
    // Counts every piece. A dump piece's bytes become fixed-style, left-aligned lines through
    // FormatBytes before the piece's rich items are copied. It returns false once pieces reaches
    // stopAfter, which is how a test makes the job stop; a negative stopAfter never stops it.
    bool put(Piece piece) override
    {
        ++pieces;
        if (piece.isDump()) {
            doc.addText(FormatBytes(piece.offset, piece.bytes(), piece.width), kStyleFixed, kParaLeft);
            dumpBytes += piece.length;
        }
        // Items go after any dump text, so a dump piece that also carries items shows its bytes
        // first.
        for (const RichItem &it : piece.items.items())
            doc.addItem(it);
        // With stopAfter 1 the first call already returns false, because pieces has just become 1.
        return stopAfter < 0 || pieces < stopAfter;
    }
    // Flattens the collected document into one string per item, in order, so a whole view can be
    // compared as a single list.
    QStringList texts() const
    {
        QStringList t;
        for (const RichItem &it : doc.items())
            t << it.text;
        return t;
    }
    RichDocument doc;
    int pieces = 0;
    int stopAfter = -1;
    // Sum of piece.length over dump pieces only; text pieces add nothing.
    qint64 dumpBytes = 0;
};

// The request is built as location, text-view flag, dump width and unpack flag, in that order;
// width defaults to 16 bytes a line.
JobOutcome run(const QString &location, bool text, bool unpack, Collect &sink, int width = 16)
{
    return RunJob({location, text, width, unpack}, sink);
}

} // namespace

TEST(InspectJob, DumpComesInPiecesOf128Lines)
{
    // 16 * 300 + 5 bytes make 300 full lines plus one line of 5 bytes. Those 301 lines split into
    // pieces of 128, 128 and 45.
    QByteArray bytes(16 * 300 + 5, 'x');
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    in.seek(100); // the dump starts from the stream's start whatever its position
    Collect sink;
    ASSERT_TRUE(DumpBytes(in, 16, sink));
    ASSERT_EQ(sink.pieces, 3); // 128 + 128 + 45 lines
    const QStringList first = sink.doc.item(0).text.split('\n');
    const QStringList last = sink.doc.item(2).text.split('\n');
    EXPECT_EQ(first.size(), 128);
    EXPECT_EQ(last.size(), 45);
    // The last line starts at offset 4800, the first byte past the 300 full lines, and holds the 5
    // bytes left over.
    EXPECT_EQ(last.last(), DumpLine(16 * 300, "xxxxx", 16));
    for (const RichItem &it : sink.doc.items()) {
        EXPECT_EQ(it.style, kStyleFixed);
        // Each piece is expected to open its own fixed-style paragraph, never to continue the one
        // before it.
        EXPECT_TRUE(it.startsParagraph());
    }

    // A sink that stops the job ends it at once.
    Collect stopping;
    stopping.stopAfter = 1;
    // The same buffer is dumped again, this time at width 32. DumpBytes returns false as soon as
    // the sink refuses a piece, and no further piece is offered.
    EXPECT_FALSE(DumpBytes(in, 32, stopping));
    EXPECT_EQ(stopping.pieces, 1);

    QByteArray none;
    QBuffer empty(&none);
    empty.open(QIODevice::ReadOnly);
    Collect nothing;
    // An empty stream yields no piece at all and still counts as success.
    EXPECT_TRUE(DumpBytes(empty, 16, nothing));
    EXPECT_EQ(nothing.pieces, 0);
}

TEST(InspectJob, TextPiecesKeepEveryLine)
{
    // These counts sit on both sides of 128 to check where pieces split.
    for (const int lines : {1, 127, 128, 129, 300}) {
        QStringList all;
        for (int i = 0; i < lines; ++i)
            all << QStringLiteral("line %1").arg(i);
        Collect sink;
        ASSERT_TRUE(PutText(all.join("\r\n") + "\r\n", sink));
        QStringList back;
        for (const RichItem &it : sink.doc.items())
            back << it.text.split('\n');
        EXPECT_EQ(back, all + QStringList{QString()}) << lines; // the last line break leaves an empty line
        // The final line break adds one empty line. So 128 lines become 129 and need 2 pieces, and
        // lines / 128 + 1 gives 2. For 127 lines it gives 1, and for 300 lines it gives 3.
        EXPECT_EQ(sink.pieces, lines / 128 + 1) << lines;
    }
}

TEST(InspectJob, UnpackedContainerShowsEachMemberUnderItsHeading)
{
    qvtest::TempDir dir;
    ContainerWriter w;
    // The three members are: plain text; text led by a UTF-8 byte-order mark with CRLF breaks; and
    // bytes that are not valid UTF-8.
    ASSERT_TRUE(w.add("Light", "@style Fusion\nwindow text"));
    ASSERT_TRUE(w.add("Dark", QByteArray("\xEF\xBB\xBF") + "dark\r\nsecond"));
    ASSERT_TRUE(w.add("Broken", QByteArray("bad \xFF\xFE bytes")));
    // ViewsFor offers the unpacked view for a Styles_ name like this one when unpack is checked.
    const QString path = dir.file("Styles_Windows.bin");
    ASSERT_TRUE(w.write(path));

    Collect text;
    const JobOutcome o = run(path, true, true, text);
    // headings is set because members were shown under headings. fileText stays false because the
    // view is not one file's own text.
    EXPECT_TRUE(o.headings);
    EXPECT_FALSE(o.fileText);
    const QString rule(40, '*');
    // Each member gets a rule of 40 asterisks, the mark, its name, another rule, its content and
    // an empty item. The byte-order mark and the CR characters are gone. The invalid member shows
    // kErrorProcessing and a reason instead of its bytes.
    EXPECT_EQ(text.texts(), QStringList({rule, "****** ", "Light", rule, "@style Fusion\nwindow text", "", //
                                         rule, "****** ", "Dark", rule, "dark\nsecond", "",                //
                                         rule, "****** ", "Broken", rule, kErrorProcessing,
                                         "The content is not valid UTF-8 text.", ""}));
    // Item 2 is the first member's name, in bold highlight.
    EXPECT_EQ(text.doc.item(2).style, kStyleBoldHL);
    EXPECT_FALSE(text.doc.item(2).startsParagraph()); // the name stands beside its mark

    Collect dump;
    run(path, false, true, dump);
    const QStringList t = dump.texts();
    ASSERT_GE(t.size(), 6);
    // In the dump view the content item of Light holds dump lines. The first of them covers
    // Light's first 16 bytes, including its newline.
    EXPECT_EQ(t[4].split('\n').first(), DumpLine(0, "@style Fusion\nwi", 16));
    EXPECT_EQ(t[5], "");
    EXPECT_EQ(dump.doc.item(5).style, kStyleFixed);
}

TEST(InspectJob, ThesaurusHeadingsAndBookBytes)
{
    qvtest::TempDir dir;
    const QString thesaurus = dir.file("Thesaurus.bin");
    // The thesaurus is stored zlib-packed. Each line starting with <b> begins a heading named by
    // the rest of that line.
    ASSERT_TRUE(qvtest::writeFile(thesaurus, deflateZlib("<b>Alpha\r\na;;b\r\nc;;d\r\n<b>Beta\r\ne;;f")));
    Collect text;
    // Thesaurus headings are the mark, then the name followed by asterisks, with no rules around
    // them as container headings have. The lines under each heading are joined with \n.
    EXPECT_TRUE(run(thesaurus, true, true, text).headings);
    // No byte-order mark: the first character stays.
    EXPECT_EQ(text.texts(), QStringList({"****** ", "Alpha ******", "a;;b\nc;;d", "****** ", "Beta ******", "e;;f"}));
    EXPECT_EQ(text.doc.item(0).style, kStyleBoldHL);

    const QString book = dir.file("Small.quorvel");
    // The book is compiled and packed as zlib data. Its unpacked dump must match the inflated
    // bytes exactly.
    const QByteArray packed =
        WriteBookBytes(qvtest::compileSource("@name Small\n@abbrev SM\n= Part | abbr=P\n[1] x\n"));
    ASSERT_TRUE(qvtest::writeFile(book, packed));
    QByteArray inflated;
    ASSERT_TRUE(inflateZlib(packed, inflated));
    Collect dump;
    EXPECT_FALSE(run(book, false, true, dump).headings);
    QStringList lines;
    for (const QString &piece : dump.texts())
        lines << piece.split('\n');
    // (size + 15) / 16 rounds up to whole lines; for example, 33 bytes give 3 lines.
    ASSERT_EQ(lines.size(), (inflated.size() + 15) / 16);
    EXPECT_EQ(lines.first(), DumpLine(0, inflated.left(16), 16));

    Collect raw;
    // Without unpack, the dump shows the packed bytes as they are stored.
    run(book, false, false, raw);
    EXPECT_EQ(raw.texts().first().split('\n').first(), DumpLine(0, packed.left(16), 16));
}

TEST(InspectJob, DamagedOrOversizedContentIsAnErrorNotACrash)
{
    qvtest::TempDir dir;
    const QString damaged = dir.file("Damaged.quorvel");
    ASSERT_TRUE(qvtest::writeFile(damaged, "not a zlib stream at all"));
    Collect a;
    run(damaged, false, true, a);
    // An error shows as exactly two items: kErrorProcessing, then a line with the reason.
    ASSERT_EQ(a.texts().size(), 2);
    EXPECT_EQ(a.texts().first(), kErrorProcessing);

    // A small file that would unpack past the cap.
    const QString bomb = dir.file("Bomb.quorvel");
    // kUnpackCap + 1 zero bytes deflate to a small file that inflates one byte past the cap. The
    // reason line is expected to name the cap.
    ASSERT_TRUE(qvtest::writeFile(bomb, deflateZlib(QByteArray(kUnpackCap + 1, '\0'))));
    Collect b;
    run(bomb, false, true, b);
    ASSERT_EQ(b.texts().size(), 2);
    EXPECT_EQ(b.texts().first(), kErrorProcessing);
    EXPECT_TRUE(b.texts().last().contains(QString::number(kUnpackCap))) << b.texts().last().toStdString();

    // Members that add up past the cap: the rest is not shown.
    ContainerWriter w;
    // Each member holds kUnpackCap / 2 + 1 bytes, so the first two together pass the cap by 2.
    // Only two headings appear, and the view ends with the notice instead of the third member.
    const QByteArray big(kUnpackCap / 2 + 1, 'z');
    for (const char *name : {"One", "Two", "Three"})
        ASSERT_TRUE(w.add(name, big));
    const QString container = dir.file("Styles_Big.bin");
    ASSERT_TRUE(w.write(container));
    Collect c;
    c.stopAfter = -1;
    run(container, true, true, c);
    const QStringList t = c.texts();
    EXPECT_EQ(t.count("****** "), 2);
    EXPECT_EQ(t.last(), QStringLiteral("More than 64 MiB unpacked; the rest is not shown."));

    // A text file that is no UTF-8 shows why instead of its lines and is not the file's text.
    const QString latin = dir.file("old.ini");
    // The lone byte after Caf is not valid UTF-8. So the job returns no lines, fileText stays
    // false, and the view holds only the error and its reason.
    ASSERT_TRUE(qvtest::writeFile(latin, "[Options]\r\nName=Caf\xE9\r\n"));
    Collect d;
    const JobOutcome o = run(latin, true, false, d);
    EXPECT_FALSE(o.fileText);
    EXPECT_TRUE(o.lines.isEmpty());
    EXPECT_EQ(d.texts(), QStringList({kErrorProcessing, "The content is not valid UTF-8 text."}));
    Collect e;
    const QString good = dir.file("good.ini");
    // This file starts with a byte-order mark and uses CRLF. Its lines come back without either,
    // the final CRLF adds no empty line, and the view holds them as one item joined with \n.
    ASSERT_TRUE(qvtest::writeFile(good, "\xEF\xBB\xBF[Options]\r\nName=Caf\xC3\xA9\r\n"));
    const JobOutcome og = run(good, true, false, e);
    EXPECT_TRUE(og.fileText);
    EXPECT_EQ(og.lines, QStringList({"[Options]", "Name=Caf\u00E9"}));
    EXPECT_EQ(e.texts(), QStringList({"[Options]\nName=Caf\u00E9"}));
    // A file that is gone says so.
    Collect g;
    // A missing file is reported through the same two-item error, with fileText false.
    EXPECT_FALSE(run(dir.file("gone.txt"), true, false, g).fileText);
    EXPECT_EQ(g.texts(), QStringList({kErrorProcessing, "The file cannot be read."}));
}

namespace {

// Counts what the job hands over without reading dump bytes.
class Shapes : public PieceSink
{
public:
    // Adds the length of dump pieces and counts those that carry a file, without reading their
    // bytes. That keeps a dump of a large sparse file cheap. Item texts are kept for comparison.
    bool put(Piece piece) override
    {
        if (piece.isDump()) {
            dumpBytes += piece.length;
            files += piece.file ? 1 : 0;
        }
        for (const RichItem &it : piece.items.items())
            texts << it.text;
        return true;
    }
    qint64 dumpBytes = 0;
    int files = 0;
    QStringList texts;
};

} // namespace

// Past its caps a view shows the first part of a file and a line that says so;
// the dump of a plain file holds none of its bytes.
TEST(InspectJob, FilesPastTheCapsShowTheirStartAndSaySo)
{
    qvtest::TempDir dir;
    // Text: whole lines of the first kTextCap bytes.
    const QString text = dir.file("big.txt");
    QByteArray lines;
    // The loop stops only once the text passes kTextCap, so the file is longer than the cap by at
    // most one line.
    for (int i = 0; lines.size() <= kTextCap; ++i)
        lines += "line " + QByteArray::number(i) + "\r\n";
    ASSERT_TRUE(qvtest::writeFile(text, lines));
    Collect a;
    const JobOutcome o = run(text, true, false, a);
    EXPECT_FALSE(o.fileText);
    EXPECT_TRUE(o.lines.isEmpty());
    const QStringList t = a.texts();
    ASSERT_GE(t.size(), 2);
    // The notice is the last item; every item before it is the shown text.
    EXPECT_TRUE(t.last().startsWith("The text display shows the first 8 MiB")) << t.last().toStdString();
    const QString shown = t.mid(0, t.size() - 1).join('\n');
    EXPECT_TRUE(shown.startsWith("line 0\nline 1\n"));
    const QByteArray cut = lines.left(kTextCap);
    // The expected text is the first kTextCap bytes cut back to their last \n, so a line the cap
    // splits is dropped whole. CRLF and any stray CR then become \n.
    EXPECT_EQ(shown, QString::fromUtf8(cut.left(cut.lastIndexOf('\n'))).replace("\r\n", "\n").remove('\r'));

    // No line end at all: a character the cap cuts in two is left out whole.
    const QString euros = dir.file("euros.txt");
    // Each euro sign is three UTF-8 bytes, so kTextCap / 3 + 10 of them pass the cap. Only whole
    // characters are kept: a cap of 10 bytes would keep 3 signs and drop the fourth, which the cap
    // cuts after its first byte.
    ASSERT_TRUE(qvtest::writeFile(euros, QString(kTextCap / 3 + 10, QChar(0x20AC)).toUtf8()));
    Collect b;
    run(euros, true, false, b);
    ASSERT_EQ(b.texts().size(), 2);
    QString body = b.texts().first();
    // The unbroken line gets zero-width spaces as break points, so they are removed before
    // comparing.
    body.remove(QChar(0x200B));
    EXPECT_EQ(body, QString(kTextCap / 3, QChar(0x20AC)));

    // Dump: one piece read where it is shown, and past the line cap a line saying so.
    const QString sparse = dir.file("sparse.dat");
    {
        QFile f(sparse);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // resize sets the length without writing any data, one byte past what the dump shows at
        // width 16.
        ASSERT_TRUE(f.resize(kDumpLineCap * 16 + 1));
    }
    Shapes c;
    RunJob({sparse, false, 16, false}, c);
    EXPECT_EQ(c.files, 1);
    // At width 16 the dump stops after kDumpLineCap lines of 16 bytes and adds the notice. The
    // file is handed over as one piece that is read where it is shown.
    EXPECT_EQ(c.dumpBytes, kDumpLineCap * 16);
    EXPECT_EQ(c.texts, QStringList({"The dump shows the first 16 GiB of this file."}));
    Shapes d;
    // At width 32 a line holds 32 bytes, so the same line cap covers twice as much and the whole
    // file fits with no notice.
    RunJob({sparse, false, 32, false}, d);
    EXPECT_EQ(d.dumpBytes, kDumpLineCap * 16 + 1);
    EXPECT_TRUE(d.texts.isEmpty());
}

TEST(InspectJob, FileWindowReadsWhereAskedAndHoldsOneWindow)
{
    qvtest::TempDir dir;
    // The size is three windows plus 77 bytes. Each byte is i * 7 % 253, so every offset has a
    // known value; for example, offset 40 holds 280 % 253 = 27.
    QByteArray bytes(3 * FileWindow::kWindow + 77, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 % 253);
    ASSERT_TRUE(qvtest::writeFile(dir.file("w.bin"), bytes));
    FileWindow w(dir.file("w.bin"));
    // Offsets jump forward, back and near the end, so the window must move both ways while held()
    // never exceeds one window. At size - 5 only 5 bytes come back, just as mid gives.
    for (const qint64 at : {qint64(0), qint64(5), FileWindow::kWindow * 2 + 3, qint64(bytes.size() - 16), qint64(100),
                            qint64(bytes.size() - 5)}) {
        EXPECT_EQ(w.bytes(at, 16).toByteArray(), bytes.mid(at, 16)) << at;
        EXPECT_LE(w.held(), FileWindow::kWindow);
    }
    // Reading at the end gives nothing, and a file that does not exist gives nothing rather than
    // an error.
    EXPECT_TRUE(w.bytes(bytes.size(), 16).isEmpty());
    FileWindow gone(dir.file("none.bin"));
    EXPECT_TRUE(gone.bytes(0, 16).isEmpty());
}
