/*
 * Exercises the rich document model and its binary reader and writer. One shared sample holds an
 * item of every kind; tests copy, compare, save and reload it. The reader is then fed empty,
 * foreign, truncated, mutated, spliced and random bytes, and it must either return a document or
 * fail with an error message and an emptied output. File loading adds a size cap, refuses links to
 * devices, pipes and folders, and gives messages that name the cause. The standard style sheets
 * are checked by number against their names, hidden and jump flags and a few colours.
 */
#include "platform/core/RichDocument.h"
#include "platform/core/RichDocumentFile.h"
#include "tests/support/lib/TempDir.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <iterator>

#include <sys/stat.h>

using namespace qv;

namespace {

// Lone surrogates are not valid UTF-16 on their own, so a tag or text ending in one only comes
// back if the format keeps raw 16-bit units; a conversion through UTF-8 would not keep them.
const QString kLoneHigh = QString(QChar(0xD800));
const QString kLoneLow = QString(QChar(0xDC00));

// A document with everything a book rendering produces: the empty book tag
// item, separators and lone surrogates in tags, checkpoints, a new line, a
// picture and a table with a nested cell document.
RichDocument sampleDocument()
{
    RichDocument d;
    // Item 0: an empty text item given paragraph -1 in an empty document; the paragraph test shows
    // such an item still starts paragraph 0.
    d.addText(QString(), 0, -1);
    d.setItemTag(0, QString(QChar(5)) + QStringLiteral("_1_:KJV"));
    d.addCheckpoint(QStringLiteral("T33"));
    d.addText(QStringLiteral("In the beginning"), 0, 8);
    // Control characters 3, 4 and 6 sit between ordinary letters, with a lone high surrogate last,
    // so the round trip must keep every unit in place and in order.
    d.setItemTag(1, QStringLiteral("L") + QChar(3) + QStringLiteral("h") + QChar(4) + QStringLiteral("EOF") + QChar(6) +
                        kLoneHigh);
    d.addText(QStringLiteral("God"), 8, -1);
    d.setItemTag(2, QStringLiteral("vellik_KJV_:FromJS(\"17\")") + kLoneLow);
    // A new-line item breaks the line but keeps the paragraph of the item before; the second
    // argument is its style.
    d.addTextNewLine(QStringLiteral("second line ") + kLoneLow + QStringLiteral(" end"), 36);
    d.addText(QString(), 90, -1);
    // The bytes only begin like a PNG, so the round trip must keep them byte for byte without
    // decoding them; this is item 5, whose width 40 the copy test reads back.
    d.addPicture(QByteArray("\x89PNG not really", 15), 40, 0, 2);
    // addTable returns the new item's index, 6 here; the table starts with one row, and cell (1,1)
    // exists only after appendRows below.
    const int t = d.addTable(1, 2, 0);
    RichTable *tab = d.table(t);
    tab->style().borderWidth = 1;
    tab->style().color = 0xFF112233;
    tab->cell(0, 0).addText(QStringLiteral("cell"), 10, 8);
    tab->cell(0, 0).setItemTag(0, QStringLiteral("celltag"));
    tab->appendRows(1);
    // A checkpoint in a cell attaches to that cell's next item, "x", so the round trip test finds
    // T7 at item 0 of cell (1,1).
    tab->cell(1, 1).addCheckpoint(QStringLiteral("T7"));
    tab->cell(1, 1).addText(QStringLiteral("x"), 0, 1);
    d.addText(QStringLiteral("after"), 120, 9);
    RichTextStyle extra;
    extra.name = QStringLiteral("Mine");
    extra.family = QStringLiteral("Liberation Serif");
    extra.size = 13.5;
    extra.bold = true;
    extra.backColor = 0xFFFFFF00;
    // The extra style is stored under 120, the style number given to the "after" item, and the
    // round trip test reads its family back under that key.
    d.extraStyles().insert(120, extra);
    // Nothing follows this checkpoint, so it stays pending; the round trip test expects it in
    // pendingCheckpoints.
    d.addCheckpoint(QStringLiteral("Tend"));
    return d;
}

} // namespace

TEST(RichDocument, ParagraphNumbersForContinuingAndStartingItems)
{
    RichDocument d;
    struct Case {
        const char *text;
        int para;
        bool newLine;
        int wantPara;
        RichBreak wantBreak;
    };
    // The cases run in order on one document, each depending on the one before: -1 in an empty
    // document starts paragraph 0; later -1 keeps the last number and continues; an explicit
    // number starts that paragraph, even 0 again; and a new-line item keeps the paragraph but
    // breaks the line.
    const Case cases[] = {
        {"first continues in an empty document", -1, false, 0, RichBreak::Paragraph},
        {"continues", -1, false, 0, RichBreak::Continue},
        {"starts 9", 9, false, 9, RichBreak::Paragraph},
        {"continues 9", -1, false, 9, RichBreak::Continue},
        {"new line in 9", -1, true, 9, RichBreak::NewLine},
        {"starts 0", 0, false, 0, RichBreak::Paragraph},
    };
    for (const Case &c : cases) {
        const int i = c.newLine ? d.addTextNewLine(QString::fromLatin1(c.text), 0)
                                : d.addText(QString::fromLatin1(c.text), 0, c.para);
        EXPECT_EQ(d.itemPara(i), c.wantPara) << c.text;
        EXPECT_EQ(d.item(i).brk, c.wantBreak) << c.text;
    }
}

// Two equal neighbours and two empty items stay four items. Tags, checkpoints and positions
// address items by index, so joining items would shift them.
TEST(RichDocument, ItemsAreNeverMergedAndEmptyItemsCount)
{
    RichDocument d;
    d.addText(QStringLiteral("a"), 0, 0);
    d.addText(QStringLiteral("a"), 0, -1);
    d.addText(QString(), 0, -1);
    d.addText(QString(), 0, -1);
    ASSERT_EQ(d.count(), 4);
    EXPECT_EQ(d.itemText(1), QStringLiteral("a"));
    EXPECT_TRUE(d.itemText(3).isEmpty());
}

TEST(RichDocument, CheckpointsAttachToNextItemAndFirstWins)
{
    RichDocument d;
    d.addText(QStringLiteral("head"), 0, 0);
    d.addCheckpoint(QStringLiteral("T16"));
    d.addCheckpoint(QStringLiteral("T32")); // empty verse: both land on the next item
    d.addText(QStringLiteral("v"), 0, -1);
    // A second T16 further on does not move the first: findCheckpoint gives the first item
    // carrying it, index 1.
    d.addCheckpoint(QStringLiteral("T16"));
    d.addText(QStringLiteral("w"), 0, -1);
    d.addCheckpoint(QStringLiteral("Tlast"));
    EXPECT_EQ(d.findCheckpoint(QStringLiteral("T16")), 1);
    EXPECT_EQ(d.findCheckpoint(QStringLiteral("T32")), 1);
    // Tlast has no item after it yet, so it cannot be found until "x" is added, which then takes
    // index 3.
    EXPECT_EQ(d.findCheckpoint(QStringLiteral("Tlast")), -1);
    EXPECT_EQ(d.findCheckpoint(QStringLiteral("T1")), -1);
    d.addText(QStringLiteral("x"), 0, -1);
    EXPECT_EQ(d.findCheckpoint(QStringLiteral("Tlast")), 3);
}

TEST(RichDocument, CopyIsDeepForTablesAndPictures)
{
    RichDocument a = sampleDocument();
    RichDocument b = a;
    EXPECT_EQ(a, b);
    // In the sample, item 6 is the table and item 5 the picture.
    const int t = 6;
    ASSERT_EQ(b.item(t).kind, RichItemKind::Table);
    // Changing the copy's nested cell and picture must leave the original alone; a copy that
    // shared the table or picture objects would change a too.
    b.table(t)->cell(0, 0).setItemTag(0, QStringLiteral("changed"));
    b.picture(5)->width = 1;
    EXPECT_EQ(a.table(t)->cell(0, 0).itemTag(0), QStringLiteral("celltag"));
    EXPECT_EQ(a.picture(5)->width, 40);
    EXPECT_NE(a, b);
}

TEST(RichDocumentFile, EveryFieldRoundTrips)
{
    const RichDocument d = sampleDocument();
    RichDocument back;
    QString err;
    // saveRichDocument gives the bytes and loadRichDocument reads them into back; on failure err
    // holds the reason.
    ASSERT_TRUE(loadRichDocument(saveRichDocument(d), back, &err)) << err.toStdString();
    EXPECT_EQ(back, d);
    EXPECT_EQ(back.itemTag(1).back(), QChar(0xD800));
    EXPECT_EQ(back.table(6)->rows(), 2);
    EXPECT_EQ(back.table(6)->cell(1, 1).findCheckpoint(QStringLiteral("T7")), 0);
    EXPECT_EQ(back.extraStyles().value(120).family, QStringLiteral("Liberation Serif"));
    EXPECT_EQ(back.pendingCheckpoints(), QStringList{QStringLiteral("Tend")});
}

TEST(RichDocumentFile, FileRoundTripAndMissingFile)
{
    qvtest::TempDir dir;
    const RichDocument d = sampleDocument();
    QString err;
    ASSERT_TRUE(saveRichDocumentFile(dir.file(QStringLiteral("a.rvf")), d, &err)) << err.toStdString();
    RichDocument back;
    ASSERT_TRUE(loadRichDocumentFile(dir.file(QStringLiteral("a.rvf")), back, &err));
    EXPECT_EQ(back, d);
    // A failed load of a missing file also empties the target, though it held the document loaded
    // just before.
    EXPECT_FALSE(loadRichDocumentFile(dir.file(QStringLiteral("none.rvf")), back, &err));
    EXPECT_TRUE(back.isEmpty());
}

TEST(RichDocumentFile, DamagedOrForeignBytesFailCleanly)
{
    const QByteArray good = saveRichDocument(sampleDocument());
    // Only the 12-byte header is kept and an item count is appended. The reader must refuse a
    // count the remaining bytes cannot hold instead of allocating for it.
    QByteArray hugeCount = good.left(12);
    hugeCount.append("\xff\xff\xff\x7f", 4); // two billion items announced, none there
    QByteArray badVersion = good;
    // Byte 8 lies in the header; 9 there must be refused as a version the reader does not know.
    badVersion[8] = 9;
    // A complete document with one byte more must fail: the end of the items has to be the end of
    // the bytes.
    QByteArray trailing = good + "x";
    QByteArray badEnum = good;
    badEnum[16] = 7; // kind of item 0
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", QByteArray()},      {"foreign", QByteArray("{\\rtf1\\ansi hello}")},
        {"version", badVersion},      {"huge count", hugeCount},
        {"trailing bytes", trailing}, {"bad kind", badEnum},
    };
    for (const Case &c : cases) {
        // out starts full, so each case shows that a failed load clears it and leaves none of the
        // old items.
        RichDocument out = sampleDocument();
        QString err;
        EXPECT_FALSE(loadRichDocument(c.bytes, out, &err)) << c.name;
        EXPECT_FALSE(err.isEmpty()) << c.name;
        EXPECT_TRUE(out.isEmpty()) << c.name;
    }
    // Every truncation of a good file fails, none crashes.
    for (qsizetype n = 0; n < good.size(); ++n) {
        RichDocument out;
        EXPECT_FALSE(loadRichDocument(good.left(n), out)) << n;
    }
}

TEST(RichStyleSheet, StandardSheetsFollowTheNumbering)
{
    const RichStyleSheet light = RichStyleSheet::standard(false);
    const RichStyleSheet dark = RichStyleSheet::standard(true);
    ASSERT_EQ(light.text.size(), kRichBaseTextStyles);
    ASSERT_EQ(light.para.size(), kRichBaseParaStyles);
    struct Case {
        int n;
        const char *name;
        bool hidden;
        bool jump;
    };
    const Case cases[] = {
        {0, "Normal", false, false},         {17, "JumpHL", false, true},
        {26, "SuperJump", false, true},      {36, "FNNormal", true, false},
        {53, "FNJumpHL", true, true},        {61, "FixedSmallCaseBoldItalics", false, false},
        {80, "SubJump", false, true},        {90, "FootnoteLink", true, false},
        {91, "FootnoteLinkHL", true, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(light.text[c.n].name, QString::fromLatin1(c.name)) << c.n;
        EXPECT_EQ(light.isHidden(c.n), c.hidden) << c.n;
        EXPECT_EQ(light.isJump(c.n), c.jump) << c.n;
    }
    EXPECT_EQ(light.text[61].family, QStringLiteral("Courier New"));
    EXPECT_EQ(light.text[9].backColor, richcolor::Yellow);
    EXPECT_EQ(dark.text[9].backColor, richcolor::DarkGoldenrod);
    EXPECT_EQ(light.text[17].hoverBackColor, richcolor::YellowGreen);
    EXPECT_EQ(light.text[53].hoverBackColor, richcolor::Lavender);
    EXPECT_EQ(light.para[7].name, QStringLiteral("Centered_SpaceBeore"));
    EXPECT_EQ(light.para[5].leftIndent, 18);
    EXPECT_EQ(light.textStyle(500).name, QStringLiteral("Normal")); // unknown falls back to 0
}

TEST(RichDocumentFile, MutatedFilesNeverCrash)
{
    const QByteArray good = saveRichDocument(sampleDocument());
    quint32 seed = 12345;
    // A linear congruential generator with a fixed seed, so every run mutates the same bytes and a
    // failure repeats.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 3000; ++round) {
        QByteArray bad = good;
        // One to four bytes are overwritten per round, each at a position taken modulo the size.
        const int flips = 1 + int(next() % 4);
        for (int f = 0; f < flips; ++f)
            bad[qsizetype(next() % quint32(bad.size()))] = char(next() >> 16);
        RichDocument out;
        QString err;
        // Only failures are checked: a mutated file may still load, for example when the changed
        // byte is inside some text.
        if (!loadRichDocument(bad, out, &err)) {
            EXPECT_TRUE(out.isEmpty());
        }
    }
}

namespace {

// Items and table cells of a document, nested ones included: what the
// reader allocated for it.
qint64 elementCount(const RichDocument &d)
{
    // n starts at 1 for the document itself and each item adds one; each cell's document counts
    // itself and its items through the recursion. A document with one 1x1 table whose cell holds
    // one item gives 1 + 1 + (1 + 1) = 4.
    qint64 n = 1;
    for (const RichItem &it : d.items()) {
        ++n;
        if (it.kind == RichItemKind::Table)
            for (int r = 0; r < it.table->rows(); ++r)
                for (int c = 0; c < it.table->columns(); ++c)
                    n += elementCount(it.table->cell(r, c));
    }
    return n;
}

// Nested tables three deep, so length fields sit at many depths.
RichDocument nestedDocument()
{
    // Starting from the sample, each round adds a 2x2 table and descends into cell (0,1) of the
    // new table, so each table sits in a cell of the one before, three levels deep.
    RichDocument d = sampleDocument();
    RichDocument *at = &d;
    for (int depth = 0; depth < 3; ++depth) {
        const int t = at->addTable(2, 2, 0);
        at->table(t)->cell(1, 0).addText(QStringLiteral("deep %1").arg(depth), 3, 0);
        at = &at->table(t)->cell(0, 1);
        at->addPicture(QByteArray(7, 'p'), 2, 3);
    }
    return d;
}

} // namespace

// Random and mutated documents: a load fails cleanly or gives a document that
// saves back to a loadable one, and never holds more elements than the bytes
// could describe (no count is trusted beyond the bytes left).
TEST(RichDocumentFile, FuzzedInputsFailCleanlyOrStayWithinTheirBytes)
{
    // The nested document puts fields at several depths. The 12-byte header is kept whole so that
    // random tails pass the header check and reach the item reader.
    const QByteArray good = saveRichDocument(nestedDocument());
    const QByteArray header = good.left(12);
    // An xorshift generator with a fixed nonzero seed; xorshift never reaches zero from a nonzero
    // state, so it never gets stuck.
    quint32 seed = 0x9e3779b9u;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    auto check = [](const QByteArray &bytes, const char *how, int round) {
        RichDocument out;
        QString err;
        if (!loadRichDocument(bytes, out, &err)) {
            EXPECT_TRUE(out.isEmpty()) << how << round;
            EXPECT_FALSE(err.isEmpty()) << how << round;
            return;
        }
        // Each element takes at least 12 bytes in the file.
        EXPECT_LE(elementCount(out), bytes.size() / 12 + 1) << how << round;
        // Compared as bytes: a mutated size may be NaN, which never equals itself.
        const QByteArray saved = saveRichDocument(out);
        RichDocument again;
        // Saving the loaded document again must give the same bytes; this would catch a load that
        // accepted something the writer cannot reproduce.
        EXPECT_TRUE(loadRichDocument(saved, again)) << how << round;
        EXPECT_EQ(saveRichDocument(again), saved) << how << round;
    };
    // Lengths tried: all bits set, both edges of the signed 32-bit range, large, middling and
    // small values, and zero.
    const quint32 lengths[] = {0xffffffffu, 0x7fffffffu, 0x80000000u, 0x10000000u, 0x00ffffffu, 0x1000u, 0};
    for (int round = 0; round < 2000; ++round) {
        // Random bytes behind a valid header.
        QByteArray random = header;
        const int n = int(next() % 200);
        for (int i = 0; i < n; ++i)
            random.append(char(next()));
        check(random, "random", round);

        // A large or zero length written over any four bytes.
        QByteArray length = good;
        // at runs from 12 up to good.size() - 4, so the four bytes written always lie past the
        // header and inside the data.
        const qsizetype at = 12 + qsizetype(next() % quint32(good.size() - 15));
        qToLittleEndian(lengths[next() % std::size(lengths)], length.data() + at);
        check(length, "length", round);

        // A piece cut out, or repeated in place.
        QByteArray spliced = good;
        const qsizetype from = 12 + qsizetype(next() % quint32(good.size() - 12));
        // One to 64 bytes, clipped to what is left after from, so neither remove nor mid runs past
        // the end.
        const qsizetype size = qMin<qsizetype>(1 + next() % 64, good.size() - from);
        // Removal shortens the data; insertion repeats the same bytes right after themselves.
        if (next() % 2)
            spliced.remove(from, size);
        else
            spliced.insert(from, good.mid(from, size));
        check(spliced, "splice", round);
    }
}

// The same reader from files: at most the cap is read, and a file that is
// not regular is never opened for reading in a way that can block or grow.
TEST(RichDocumentFile, OnlyRegularFilesWithinTheCapAreRead)
{
    qvtest::TempDir dir;
    const QByteArray good = saveRichDocument(sampleDocument());
    const QString file = dir.file(QStringLiteral("a.rvf"));
    ASSERT_TRUE(qvtest::writeFile(file, good));
    const QString link = dir.file(QStringLiteral("link.rvf"));
    // A symbolic link to the regular file, which must load as the file itself does.
    ASSERT_TRUE(QFile::link(file, link));
    const QString zero = dir.file(QStringLiteral("zero.rvf"));
    // A link to /dev/zero, which reads as endless zeros; it must fail.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString fifo = dir.file(QStringLiteral("fifo.rvf"));
    // A FIFO with no writer: an ordinary open of a FIFO for reading would block, and the loader
    // must refuse it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        QString path;
        qint64 cap;
        bool loads;
    };
    // The cap is inclusive: a cap equal to the file's size loads, and a cap one byte smaller
    // fails.
    const Case cases[] = {
        {file, kRichDocumentMaxFileSize, true},
        {link, kRichDocumentMaxFileSize, true}, // a link to a regular file is followed
        {file, good.size(), true},
        {file, good.size() - 1, false},
        {zero, kRichDocumentMaxFileSize, false},
        {fifo, kRichDocumentMaxFileSize, false},
        {dir.path(), kRichDocumentMaxFileSize, false},
    };
    for (const Case &c : cases) {
        RichDocument out;
        QString err;
        EXPECT_EQ(loadRichDocumentFile(c.path, out, &err, c.cap), c.loads) << c.path.toStdString();
        // The error text is empty exactly when the load succeeds.
        EXPECT_EQ(err.isEmpty(), c.loads) << c.path.toStdString();
    }
}

namespace {

// A word and a table of one cell, that cell again the same, `depth` tables in all.
RichDocument tablesInTables(int depth)
{
    // With depth 16 there are 16 tables, each in the only cell of the one before, a "level" item
    // at every level and "deepest" in the innermost cell; depth 0 gives a single item.
    RichDocument d;
    RichDocument *at = &d;
    for (int i = 0; i < depth; ++i) {
        at->addText(QStringLiteral("level %1").arg(i), 0, 0);
        at = &at->table(at->addTable(1, 1, 0))->cell(0, 0);
    }
    at->addText(QStringLiteral("deepest"), 0, 0);
    return d;
}

} // namespace

// A refusal names its cause: a file past the cap gives its size and the cap,
// tables nested past the limit say so with the limit, and only bytes that do
// not read are "damaged".
TEST(RichDocumentFile, ARefusalNamesItsCause)
{
    qvtest::TempDir dir;
    const QByteArray sample = saveRichDocument(sampleDocument());
    // 16 levels are the deepest accepted; 17 and 40 both get this same message naming the limit.
    const QString tooDeep =
        QStringLiteral("Rich document nested too deeply: its tables go 17 deep or more, at most 16");
    struct Case {
        const char *name;
        QByteArray bytes;
        qint64 cap;
        QString error; // empty: loads
    };
    const Case cases[] = {
        {"tables nested 16 deep", saveRichDocument(tablesInTables(16)), kRichDocumentMaxFileSize, {}},
        {"tables nested 17 deep", saveRichDocument(tablesInTables(17)), kRichDocumentMaxFileSize, tooDeep},
        {"tables nested 40 deep", saveRichDocument(tablesInTables(40)), kRichDocumentMaxFileSize, tooDeep},
        {"a byte short", sample.chopped(1), kRichDocumentMaxFileSize, QStringLiteral("Damaged rich document")},
        {"exactly as large as the cap", sample, sample.size(), {}},
        {"a byte over the cap", sample, sample.size() - 1,
         QStringLiteral("Rich document too large: %L1 bytes, at most %L2").arg(sample.size()).arg(sample.size() - 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.file(QStringLiteral("a.rvf"));
        // Each case rewrites the same file, so cap and depth are checked on the bytes read from
        // disk.
        ASSERT_TRUE(qvtest::writeFile(file, c.bytes));
        RichDocument out;
        QString error;
        EXPECT_EQ(loadRichDocumentFile(file, out, &error, c.cap), c.error.isEmpty());
        // Compared as std::string so a failing expectation prints both messages.
        EXPECT_EQ(error.toStdString(), c.error.toStdString());
        // The output is empty exactly when the load is refused.
        EXPECT_EQ(out.isEmpty(), !c.error.isEmpty());
    }
}
