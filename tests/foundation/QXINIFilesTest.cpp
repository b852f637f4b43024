/*
 * Tests the in-memory settings file TQXMemIniFile and its helpers iniTrim and decodeIniText: how
 * bytes are decoded, how lines split into sections and pairs, how lookups and edits treat
 * duplicate sections, and how UpdateFile, UpdateAttr and PrepareWrite put text on disk. Most tests
 * write bytes through the IniFileTest fixture, load them and compare describe's flat rendering
 * with an expected string. The write tests check refusals: a file that could not be read, or that
 * no read would accept now or after the write, is never written, the thrown error names the file
 * and the reason, and the old bytes survive. Tests that expect a logged error point qv::UserPath
 * at the temporary folder so the error log lands there, restoring it at the end.
 */
#include "foundation/QXINIFiles.h"

#include "foundation/ErrorLog.h"
#include "foundation/ProgramFolders.h"

#include "foundation/IniStrings.h"
#include "tests/support/lib/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <functional>
#include <grp.h>
#include <iostream>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using qv::TQXMemIniFile;

namespace {

// [Name]k=v|k=v[Name]... with control characters made visible.
QString describe(const TQXMemIniFile &ini)
{
    // Reads Sections directly instead of going through ReadString, so duplicate sections, repeated
    // keys and their file order all show in the result.
    QString d;
    for (const auto &set : ini.Sections()) {
        d += u'[' + set.Name + u']';
        QStringList pairs;
        for (const auto &p : set.List)
            pairs.append(p.first + u'=' + p.second);
        d += pairs.join(u'|');
    }
    d.replace(u"\r"_qs, u"<CR>"_qs);
    d.replace(u"\n"_qs, u"<LF>"_qs);
    return d;
}

QByteArray bom()
{
    return QByteArray("\xEF\xBB\xBF");
}

// The child that runs as an unprivileged user finds its folder here.
constexpr char kUnprivilegedFolder[] = "QV_INI_UNPRIVILEGED_FOLDER";
constexpr uid_t kNobody = 65534;

class IniFileTest : public ::testing::Test
{
protected:
    qvtest::TempDir dir;
    // The path lies in the fixture's own temporary folder, so every test starts without the file.
    QString path = dir.file(u"Quorvellanthine.ini"_qs);

    TQXMemIniFile load(const QByteArray &bytes)
    {
        EXPECT_TRUE(qvtest::writeFile(path, bytes));
        // The object reads path when it is built, so the bytes must be on disk first.
        return TQXMemIniFile(path);
    }
};

} // namespace

// iniTrim strips only codes from 0 up to the blank at both ends; inner blanks stay, and wider
// Unicode spaces such as no-break space or ideographic space count as text.
TEST(IniTrim, RemovesOnlyCodesUpToBlank)
{
    struct Case {
        QString in, out;
    } cases[] = {
        {u""_qs, u""_qs},
        {u" \t "_qs, u""_qs},
        {u" \t\r\n\x01key\x1f "_qs, u"key"_qs},
        {QString(QChar(0)) + u"x"_qs + QChar(0), u"x"_qs},
        {u"a b"_qs, u"a b"_qs},
        // Wider white space is text here.
        {u"\u00A0x\u00A0"_qs, u"\u00A0x\u00A0"_qs},
        {u"\u3000x\u2028"_qs, u"\u3000x\u2028"_qs},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qv::iniTrim(c.in), c.out);
}

// decodeIniText keeps the input as UTF-8 only when all of it is valid UTF-8, otherwise it reads
// every byte as code page 1252, as the cut-short, overlong and surrogate rows show; a leading
// byte-order mark is dropped either way, and the five bytes 1252 leaves unassigned become the
// matching U+0080 to U+009F codes.
TEST(IniDecoding, Utf8ElseCodePage1252)
{
    struct Case {
        const char *label;
        QByteArray in;
        QString out;
    } cases[] = {
        {"ascii", "abc", u"abc"_qs},
        {"utf-8 with bom", bom() + "Zo\xC3\xAB", u"Zoë"_qs},
        {"utf-8 without bom", "\xE2\x82\xAC", u"€"_qs},
        {"bom only", bom(), u""_qs},
        {"empty", "", u""_qs},
        {"1252 letter", "caf\xE9", u"café"_qs},
        {"1252 high block", "\x80\x85\x8A\x93\x94\x96\x99\x9F", u"€…Š“”–™Ÿ"_qs},
        {"1252 unassigned", "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"_qs},
        {"1252 latin-1 part", "\xA0\xC0\xFF", u"\u00A0Àÿ"_qs},
        {"utf-8 cut short", "caf\xC3", u"cafÃ"_qs},
        {"overlong", "\xC0\x80", u"À€"_qs},
        {"encoded surrogate", "\xED\xA0\x80", u"í\u00A0€"_qs},
        {"bom then 1252", bom() + "\xE9", u"é"_qs},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qv::decodeIniText(c.in), c.out) << c.label;
}

TEST_F(IniFileTest, ReadsSectionsAndPairs)
{
    // Lines break at CR, LF or CRLF and empty lines vanish; lines before the first header and
    // lines without an equals sign are dropped, text after a header's closing bracket is ignored,
    // a pair splits at its first equals sign, and semicolon or hash lines are ordinary pairs, so
    // [x=y reads as key [x with value y.
    struct Case {
        const char *label;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"utf-8 with bom", bom() + "[Options]\r\nName=Zo\xC3\xAB\r\n", u"[Options]Name=Zoë"_qs},
        {"code page 1252", "[Options]\r\nName=Zo\xEB\r\nQuote=\x93x\x94\r\n", u"[Options]Name=Zoë|Quote=“x”"_qs},
        {"CR-only line ends", "[A]\rk=1\rl=2\r[B]\rm=3", u"[A]k=1|l=2[B]m=3"_qs},
        {"mixed line ends", "[A]\nk=1\r\nl=2\r\r\nm=3\n\r", u"[A]k=1|l=2|m=3"_qs},
        {"duplicate sections stay apart", "[Options]\na=1\n[Other]\nx=1\n[Options]\nb=2",
         u"[Options]a=1[Other]x=1[Options]b=2"_qs},
        {"blanks trimmed", "  [ S p ]  tail\n \t key \t = \t v a l \t \nk2=a=b", u"[S p]key=v a l|k2=a=b"_qs},
        {"dropped lines", "before=1\n[S]\nno equals\n[broken\n;comment=1\n#hash=2\n=empty key\n[x=y\n",
         u"[S];comment=1|#hash=2|=empty key|[x=y"_qs},
        {"odd headers", "[]\n[A]]\n[ ]x=1\n", u"[][A][]"_qs},
        {"repeated keys kept", "[S]\nk=1\nk=2\n", u"[S]k=1|k=2"_qs},
        {"wide blanks are text", "[S]\n\xC2\xA0k=v\xC2\xA0\n", u"[S]\u00A0k=v\u00A0"_qs},
        {"empty file", "", u""_qs},
    };
    for (const Case &c : cases)
        EXPECT_EQ(describe(load(c.bytes)), c.expected) << c.label;

    // A missing file and a folder both read as empty, without throwing.
    EXPECT_EQ(describe(TQXMemIniFile(dir.file(u"missing.ini"_qs))), u""_qs);
    EXPECT_EQ(describe(TQXMemIniFile(dir.path())), u""_qs);
}

TEST_F(IniFileTest, LookupsAreExactAndSpanDuplicateSections)
{
    TQXMemIniFile ini = load("[Options]\na=1\nk=first\n[Other]\nk=other\n[Options]\nb=2\nk=second\n");
    // Section and key are trimmed but matched with case; a key is searched through every duplicate
    // section in file order and the first match wins, so k gives first, not second.
    struct Case {
        QString section, key, expected;
    } reads[] = {
        {u"Options"_qs, u"a"_qs, u"1"_qs},     {u"Options"_qs, u"b"_qs, u"2"_qs},
        {u"Options"_qs, u"k"_qs, u"first"_qs}, {u" Options "_qs, u"\tb "_qs, u"2"_qs},
        {u"options"_qs, u"a"_qs, u"def"_qs},   {u"Options"_qs, u"A"_qs, u"def"_qs},
        {u"Nowhere"_qs, u"a"_qs, u"def"_qs},
    };
    for (const Case &c : reads)
        EXPECT_EQ(ini.ReadString(c.section, c.key, u"def"_qs), c.expected)
            << c.section.toStdString() << "/" << c.key.toStdString();

    QStringList keys{u"kept"_qs};
    ini.ReadSection(u"Options"_qs, keys);
    // ReadSection appends rather than clears, so kept stays first, followed by every key of both
    // Options sections in order, k twice.
    EXPECT_EQ(keys, QStringList({u"kept"_qs, u"a"_qs, u"k"_qs, u"b"_qs, u"k"_qs}));
    QStringList values;
    ini.ReadSectionValues(u"Options"_qs, values);
    EXPECT_EQ(values, QStringList({u"a=1"_qs, u"k=first"_qs, u"b=2"_qs, u"k=second"_qs}));
    values.clear();
    // Matching is case-sensitive, so OPTIONS finds no section and nothing is appended.
    ini.ReadSectionValues(u"OPTIONS"_qs, values);
    EXPECT_TRUE(values.isEmpty());
}

TEST_F(IniFileTest, ChangesInMemory)
{
    const QByteArray start = "[Options]\na=1\nk=first\n[Other]\nk=other\n[Options]\nb=2\nk=second\n";
    // WriteString trims section, key and value, replaces the first matching key in place across
    // duplicates, else appends to the first matching section, else adds the section at the end; a
    // section or key that trims to nothing is ignored. EraseSection empties every matching section
    // but keeps its header, and DeleteKey removes the key from every matching section.
    struct Case {
        const char *label;
        std::function<void(TQXMemIniFile &)> change;
        QString expected;
    } cases[] = {
        {"replace keeps place", [](TQXMemIniFile &i) { i.WriteString(u"Options"_qs, u"a"_qs, u" 9 "_qs); },
         u"[Options]a=9|k=first[Other]k=other[Options]b=2|k=second"_qs},
        {"replace in second duplicate", [](TQXMemIniFile &i) { i.WriteString(u"Options"_qs, u"b"_qs, u"3"_qs); },
         u"[Options]a=1|k=first[Other]k=other[Options]b=3|k=second"_qs},
        {"first match only", [](TQXMemIniFile &i) { i.WriteString(u"Options"_qs, u"k"_qs, u"new"_qs); },
         u"[Options]a=1|k=new[Other]k=other[Options]b=2|k=second"_qs},
        {"new key goes to first duplicate",
         [](TQXMemIniFile &i) { i.WriteString(u" Options"_qs, u" z "_qs, u"v=w"_qs); },
         u"[Options]a=1|k=first|z=v=w[Other]k=other[Options]b=2|k=second"_qs},
        {"new section at end", [](TQXMemIniFile &i) { i.WriteString(u"New"_qs, u"x"_qs, u""_qs); },
         u"[Options]a=1|k=first[Other]k=other[Options]b=2|k=second[New]x="_qs},
        {"blank section or key ignored",
         [](TQXMemIniFile &i) {
             i.WriteString(u" "_qs, u"x"_qs, u"1"_qs);
             i.WriteString(u"Options"_qs, u"\t"_qs, u"1"_qs);
             i.WriteString(u""_qs, u""_qs, u"1"_qs);
         },
         u"[Options]a=1|k=first[Other]k=other[Options]b=2|k=second"_qs},
        {"erase empties every duplicate", [](TQXMemIniFile &i) { i.EraseSection(u"Options "_qs); },
         u"[Options][Other]k=other[Options]"_qs},
        {"erase is exact", [](TQXMemIniFile &i) { i.EraseSection(u"options"_qs); },
         u"[Options]a=1|k=first[Other]k=other[Options]b=2|k=second"_qs},
        {"delete key everywhere in section", [](TQXMemIniFile &i) { i.DeleteKey(u"Options"_qs, u"k"_qs); },
         u"[Options]a=1[Other]k=other[Options]b=2"_qs},
        {"delete missing key", [](TQXMemIniFile &i) { i.DeleteKey(u"Other"_qs, u"a"_qs); },
         u"[Options]a=1|k=first[Other]k=other[Options]b=2|k=second"_qs},
    };
    for (const Case &c : cases) {
        TQXMemIniFile ini = load(start);
        c.change(ini);
        EXPECT_EQ(describe(ini), c.expected) << c.label;
        // Memory only: the file is as it was.
        EXPECT_EQ(qvtest::readFile(path), start) << c.label;
    }
}

TEST_F(IniFileTest, UpdateFileWritesUtf8WithBomAndCrLf)
{
    // The junk line before the first header is dropped, the 1252 byte is rewritten as UTF-8, the
    // erased section keeps its empty header, and x = y = z becomes key x with value y = z; every
    // line ends in CRLF after the byte-order mark.
    TQXMemIniFile ini = load("junk before\n[Options]\r\nName=Zo\xEB\r\n[Empty]\rk=1\r[Options]\nx = y = z\n");
    ini.EraseSection(u"Empty"_qs);
    ini.WriteString(u"Added"_qs, u"key"_qs, u"€"_qs);
    ini.UpdateFile();
    const QByteArray expected = bom() + "[Options]\r\nName=Zo\xC3\xAB\r\n[Empty]\r\n[Options]\r\nx=y = z\r\n"
                                        "[Added]\r\nkey=\xE2\x82\xAC\r\n";
    EXPECT_EQ(qvtest::readFile(path), expected);
    EXPECT_EQ(describe(TQXMemIniFile(path)), describe(ini));

    // An object for a missing file with no pairs writes just the byte-order mark.
    TQXMemIniFile empty(dir.file(u"new.ini"_qs));
    empty.UpdateFile();
    EXPECT_EQ(qvtest::readFile(dir.file(u"new.ini"_qs)), bom());
}

TEST_F(IniFileTest, FailedWriteRaisesAndKeepsMemory)
{
    // The folder does not exist, so UpdateFile throws; memory keeps the pair, and a retry after
    // the folder is made writes it.
    TQXMemIniFile ini(dir.file(u"no/such/folder/s.ini"_qs));
    ini.WriteString(u"S"_qs, u"k"_qs, u"v"_qs);
    EXPECT_THROW(ini.UpdateFile(), qv::IniFileError);
    EXPECT_EQ(describe(ini), u"[S]k=v"_qs);

    ASSERT_TRUE(QDir().mkpath(dir.file(u"no/such/folder"_qs)));
    EXPECT_NO_THROW(ini.UpdateFile());
    EXPECT_EQ(describe(TQXMemIniFile(ini.FileName())), u"[S]k=v"_qs);
}

// A write cut short (here by the file-size limit, which binds root too) leaves
// the old file whole.
TEST_F(IniFileTest, FailedWriteKeepsTheOldFile)
{
    const QByteArray old = bom() + "[Options]\r\nkeep=me\r\n";
    TQXMemIniFile ini = load(old);
    // A 200000-character value makes the text far larger than the 4096-byte file-size limit set
    // below.
    ini.WriteString(u"Big"_qs, u"blob"_qs, QString(200000, u'x'));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, writing past the limit fails with an error instead of ending the test
    // process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool threw = false;
    try {
        ini.UpdateFile();
    } catch (const qv::IniFileError &e) {
        threw = true;
        EXPECT_TRUE(e.message().contains(path)) << e.what();
    }
    // The limit and the handler are put back before any check, so later tests write without the
    // 4096-byte limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(threw);
    EXPECT_EQ(qvtest::readFile(path), old);
    // Only the settings file is in the folder, so the failed write left no other file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({u"Quorvellanthine.ini"_qs}));
    EXPECT_EQ(ini.ReadString(u"Big"_qs, u"blob"_qs, {}).size(), 200000);
}

// No value, key or section name can split its line and forge another entry.
TEST_F(IniFileTest, LineBreaksCannotForgeEntries)
{
    const QByteArray start = "[A]\r\na=1\r\n[B]\r\nb=2\r\n";
    struct Case {
        QString section, key, value;
        QString expected;
    } cases[] = {
        {u"A"_qs, u"x"_qs, u"one\ntwo"_qs, u"[A]a=1|x=one two[B]b=2"_qs},
        {u"A"_qs, u"x"_qs, u"v\n[B]\nb=forged"_qs, u"[A]a=1|x=v [B] b=forged[B]b=2"_qs},
        {u"A"_qs, u"x"_qs, u"v\ra=forged"_qs, u"[A]a=1|x=v a=forged[B]b=2"_qs},
        {u"A"_qs, u"x"_qs, u"v\r\n\r\nb=3\n"_qs, u"[A]a=1|x=v  b=3[B]b=2"_qs},
        {u"A"_qs, u"x\nb"_qs, u"1"_qs, u"[A]a=1|x b=1[B]b=2"_qs},
        {u"A\n[B"_qs, u"b"_qs, u"forged"_qs, u"[A]a=1[B]b=2[A [B]b=forged"_qs},
    };
    // Each CR, LF or CRLF in a section, key or value becomes one space, for example v, two CRLF
    // pairs and b=3 become v, two spaces and b=3; a section named A [B is appended at the end
    // rather than reaching [B], and the original a and b survive a write and a re-read.
    for (const Case &c : cases) {
        TQXMemIniFile ini = load(start);
        ini.WriteString(c.section, c.key, c.value);
        EXPECT_EQ(describe(ini), c.expected);
        ini.UpdateFile();
        TQXMemIniFile again(path);
        EXPECT_EQ(describe(again), c.expected);
        EXPECT_EQ(again.ReadString(u"A"_qs, u"a"_qs, {}), u"1"_qs);
        EXPECT_EQ(again.ReadString(u"B"_qs, u"b"_qs, {}), u"2"_qs);
    }
}

// A multi-line text kept in a node: the break survives, nothing else moves.
TEST_F(IniFileTest, NodeWithLoneLineFeedSurvivesWriteAndRead)
{
    TQXMemIniFile ini = load("[Options]\r\nBefore=1\r\nAfter=2\r\n[Next]\r\nk=v\r\n");
    // The node's value holds a line feed and its attribute holds text that looks like a new
    // section; StoredValue must encode both so the file keeps two sections and three Options keys.
    qv::IniString node(u"Notes"_qs);
    node.value = {u"line one\nline two"_qs};
    node.attr.insert(u"x"_qs, u"a\n[Next]\nk=forged"_qs);
    ini.WriteString(u"Options"_qs, node.name, node.StoredValue());
    ini.UpdateFile();

    TQXMemIniFile again(path);
    EXPECT_EQ(again.Sections().size(), 2);
    EXPECT_EQ(again.ReadString(u"Options"_qs, u"Before"_qs, {}), u"1"_qs);
    EXPECT_EQ(again.ReadString(u"Options"_qs, u"After"_qs, {}), u"2"_qs);
    EXPECT_EQ(again.ReadString(u"Next"_qs, u"k"_qs, {}), u"v"_qs);
    QStringList keys;
    again.ReadSection(u"Options"_qs, keys);
    EXPECT_EQ(keys, QStringList({u"Before"_qs, u"After"_qs, u"Notes"_qs}));
    // FromString parses a whole name=value line, so the key is put back in front of the stored
    // text.
    auto read = qv::IniString::FromString(u"Notes="_qs + again.ReadString(u"Options"_qs, u"Notes"_qs, {}));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->value, QStringList({u"line one\nline two"_qs}));
    EXPECT_EQ(read->attr.value(u"x"_qs), u"a\n[Next]\nk=forged"_qs);
}

TEST_F(IniFileTest, UpdateAttrSetsOneAttributeAndWrites)
{
    // UpdateAttr reads the key's value as a node, sets one attribute, writes the node back and
    // saves the file at once, which is why each case also checks a fresh read of path; a missing
    // key gets a new section, a value holding no node is replaced by a node with only that
    // attribute, and other attributes keep their order.
    struct Case {
        const char *label;
        QByteArray start;
        QString expected;
    } cases[] = {
        {"new key and section", "[Other]\r\nk=v\r\n", uR"([Other]k=v[Options]Options="attr=Volume=50")"_qs},
        {"keeps the rest of the node", "[Options]\r\nOptions=\"value=x,attr=A=1:Volume=10:Z=2\"\r\n",
         uR"([Options]Options="value=x,attr=A=1:Volume=50:Z=2")"_qs},
        {"missing value", "[Options]\r\nOptions=\r\n", uR"([Options]Options="attr=Volume=50")"_qs},
        {"value that holds no node", "[Options]\r\nOptions=garbage\r\n", uR"([Options]Options="attr=Volume=50")"_qs},
        {"key in second duplicate", "[Options]\r\na=1\r\n[Options]\r\nOptions=\"attr=B=2\"\r\n",
         uR"([Options]a=1[Options]Options="attr=B=2:Volume=50")"_qs},
    };
    for (const Case &c : cases) {
        TQXMemIniFile ini = load(c.start);
        ini.UpdateAttr(u"Options"_qs, u"Options"_qs, u"Volume"_qs, u"50"_qs);
        EXPECT_EQ(describe(ini), c.expected) << c.label;
        EXPECT_EQ(describe(TQXMemIniFile(path)), c.expected) << c.label;
    }
}

// Random and mutated file bytes: reading never fails, and what was read writes
// out and reads back unchanged.
TEST_F(IniFileTest, FuzzedFilesReadWriteAndReadBackUnchanged)
{
    // The fixed seed makes every round repeatable, and a failing round prints its bytes in hex.
    std::mt19937 rng(1252);
    const QByteArray seed = bom() + "[Options]\r\nOptions=\"value=x,attr=A=1\"\r\n[Forms]\r\nMain=\"attr=Left=1\"\r\n";
    const QByteArray pieces[] = {"[",    "]",    "=",  "\r", "\n",  "\r\n", " ", "\t", "\xC3", "\xA9", "\xEF\xBB\xBF",
                                 "\x80", "\x81", "\0", "a",  "key", ";",    "#"};
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes;
        // Every third round is up to 199 random bytes; the others apply one to six random inserts
        // of pieces or removals of up to four bytes to the seed file.
        if (round % 3 == 0) {
            for (int i = int(rng() % 200); i > 0; --i)
                bytes += char(rng() % 256);
        } else {
            bytes = seed;
            for (int m = int(rng() % 6) + 1; m > 0; --m) {
                const qsizetype at = qsizetype(rng() % (bytes.size() + 1));
                if (rng() % 2) {
                    const QByteArray &p = pieces[rng() % std::size(pieces)];
                    // The piece written as a NUL literal is an empty byte array, since the literal
                    // ends at the NUL, so this branch inserts a real zero byte in its place.
                    bytes.insert(at, p.isEmpty() ? QByteArray(1, '\0') : p);
                } else {
                    bytes.remove(at, qsizetype(rng() % 5));
                }
            }
        }
        TQXMemIniFile ini = load(bytes);
        const QString first = describe(ini);
        ini.UpdateFile();
        // Whatever the first read made of the bytes must survive UpdateFile and a second read
        // unchanged.
        ASSERT_EQ(describe(TQXMemIniFile(path)), first) << round << ": " << bytes.toHex().toStdString();
    }
}

// A settings file kept as a link (dotfile managers do this) stays a link.
TEST_F(IniFileTest, WriteThroughLinkKeepsTheLink)
{
    const QString target = dir.file(u"real/settings.ini"_qs);
    ASSERT_TRUE(qvtest::writeFile(target, "[S]\r\nk=1\r\n"));
    // path becomes a symbolic link to the real file; UpdateFile must write into the target and
    // leave path a link.
    ASSERT_TRUE(QFile::link(target, path));
    TQXMemIniFile ini(path);
    ini.WriteString(u"S"_qs, u"k"_qs, u"2"_qs);
    ini.UpdateFile();
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(qvtest::readFile(target), bom() + "[S]\r\nk=2\r\n");
}

TEST_F(IniFileTest, OnlyRegularFilesOfBoundedSizeAreRead)
{
    const QString saved = qv::UserPath;
    // Pointing UserPath at the temporary folder makes ErrorLogPath land there, so the logged
    // reasons can be read back.
    qv::UserPath = dir.path();
    const QString fifo = dir.file(u"fifo.ini"_qs), zero = dir.file(u"zero.ini"_qs), big = dir.file(u"big.ini"_qs);
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    // A link to the zero device is refused as not a regular file, even though the link itself is
    // ordinary.
    ASSERT_TRUE(QFile::link(u"/dev/zero"_qs, zero));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Resizing past kIniFileCap makes a sparse file one byte over the cap without writing its
        // bytes.
        ASSERT_TRUE(f.write("[S]\nk=v\n") > 0 && f.resize(qv::kIniFileCap + 1)); // sparse
    }
    struct Case {
        QString file;
        const char *logged;
    } cases[] = {
        {fifo, "is not a regular file"},
        {zero, "is not a regular file"},
        {big, "is larger than"},
    };
    for (const Case &c : cases) {
        // Each refused file reads as empty, and the log holds its path followed by the reason.
        EXPECT_EQ(describe(TQXMemIniFile(c.file)), u""_qs) << c.file.toStdString();
        const QString log = QString::fromUtf8(qvtest::readFile(qv::ErrorLogPath()));
        EXPECT_TRUE(log.contains(c.file + u' ' + QLatin1String(c.logged))) << log.toStdString();
    }
    qv::UserPath = saved;
}

// A file that is there but could not be read is never written: the object
// holds none of it. Each write says which file and why; the file stays as it was.
TEST_F(IniFileTest, FileThatCouldNotBeReadIsNeverWritten)
{
    const QString saved = qv::UserPath;
    qv::UserPath = dir.path();
    const QString fifo = dir.file(u"fifo.ini"_qs), big = dir.file(u"big.ini"_qs);
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    QByteArray bigBytes = "[Canary]\r\nKeep=yes\r\n";
    // The file is 1024 bytes over the cap, with a canary section first that must still be there
    // after every refused write.
    bigBytes += QByteArray(int(qv::kIniFileCap + 1024 - bigBytes.size()), 'x');
    ASSERT_TRUE(qvtest::writeFile(big, bigBytes));
    struct Case {
        QString file;
        QString why;
    } cases[] = {
        {fifo, u"it is not a regular file"_qs},
        {big, u"it is larger than 16777216 bytes"_qs},
    };
    for (const Case &c : cases) {
        TQXMemIniFile ini(c.file);
        EXPECT_EQ(ini.ReadFailure(), c.why);
        ini.WriteString(u"Options"_qs, u"k"_qs, u"v"_qs);
        // Both UpdateFile and UpdateAttr must throw IniFileError with unread() set and the full
        // message; neither may reach the disk.
        for (const auto &write : {std::function<void()>([&] { ini.UpdateFile(); }), std::function<void()>([&] {
                                      ini.UpdateAttr(u"Options"_qs, u"Options"_qs, u"Volume"_qs, u"5"_qs);
                                  })}) {
            try {
                write();
                ADD_FAILURE() << "written: " << c.file.toStdString();
            } catch (const qv::IniFileError &e) {
                EXPECT_TRUE(e.unread());
                EXPECT_EQ(e.message(), u"Settings file "_qs + c.file + u" is not written: it could not be read ("_qs +
                                           c.why + u"), and writing it would lose what it holds."_qs);
            }
        }
        // Memory keeps the change; the disk does not.
        EXPECT_EQ(ini.ReadString(u"Options"_qs, u"k"_qs, {}), u"v"_qs);
    }
    EXPECT_EQ(qvtest::readFile(big), bigBytes);
    EXPECT_FALSE(QFileInfo(fifo).isFile());
    EXPECT_TRUE(QFileInfo::exists(fifo));
    // Only the error log, the big file and the FIFO are left, so no refused write left a temporary
    // file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System, QDir::Name),
              QStringList({u"FatalError.txt"_qs, u"big.ini"_qs, u"fifo.ini"_qs}));

    // A missing file is no failure: it is written as before.
    TQXMemIniFile fresh(dir.file(u"new.ini"_qs));
    // ReadFailure is empty for a missing file, so the first write of a new settings file goes
    // ahead.
    EXPECT_TRUE(fresh.ReadFailure().isEmpty());
    EXPECT_NO_THROW(fresh.UpdateFile());
    qv::UserPath = saved;
}

namespace {

// The refusal of a write where a read would fail.
QString unreadRefusal(const QString &file, const QString &why)
{
    return u"Settings file "_qs + file + u" is not written: it could not be read ("_qs + why +
           u"), and writing it would lose what it holds."_qs;
}

// Both ways a settings object is written; each must throw the refusal.
void expectEveryWriteRefused(TQXMemIniFile &ini, const QString &message)
{
    for (const auto &write : {std::function<void()>([&] { ini.UpdateFile(); }), std::function<void()>([&] {
                                  ini.UpdateAttr(u"Options"_qs, u"Options"_qs, u"Volume"_qs, u"5"_qs);
                              })}) {
        try {
            write();
            ADD_FAILURE() << "written: " << ini.FileName().toStdString();
        } catch (const qv::IniFileError &e) {
            EXPECT_TRUE(e.unread());
            EXPECT_EQ(e.message(), message);
        }
    }
}

// A snapshot of one path: whether it exists, its mode, inode and st_rdev, the device number of a
// special file; sameNode compares every field so a test can tell the path was not replaced or
// changed.
struct Node {
    bool found = false;
    mode_t mode = 0;
    ino_t inode = 0;
    dev_t device = 0;
};

Node lookAt(const QString &path, bool follow = false)
{
    struct stat st;
    const QByteArray name = QFile::encodeName(path);
    // lstat looks at a link itself; stat, when follow is set, looks at what it points to.
    if ((follow ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) != 0)
        return {};
    return {true, st.st_mode, st.st_ino, st.st_rdev};
}

bool sameNode(const Node &a, const Node &b)
{
    return a.found == b.found && a.mode == b.mode && a.inode == b.inode && a.device == b.device;
}

} // namespace

// Another program may put something else at the path after the file was read,
// made beside it and renamed over it as editors and sync tools do. A write looks
// at the path again as a read does: where a read would fail now, it writes
// nothing, follows no link onto something that is not a regular file, and
// names the file and why. A missing file is a first run; a regular file, or a
// link to one, that another program wrote is written over (last writer wins).
TEST_F(IniFileTest, AWriteLooksAtThePathAgainAsAReadWould)
{
    const QString saved = qv::UserPath;
    qv::UserPath = dir.path(); // the error log
    const QString staged = dir.file(u"staged"_qs), other = dir.file(u"other.ini"_qs);
    const QString device = dir.file(u"null-device"_qs);
    // A device node of the test's own: a writer that followed the link would replace it, never /dev/null.
    const bool haveDevice = ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    QByteArray big = "[Canary]\r\nKeep=yes\r\n";
    // 17 MiB is one MiB over the 16777216-byte cap a read accepts.
    big += QByteArray(int(17 * 1024 * 1024 - big.size()), '#');
    const QByteArray start = bom() + "[Options]\r\nk=old\r\n";
    const auto link = [&](const QString &to) {
        return ::symlink(QFile::encodeName(to).constData(), QFile::encodeName(staged).constData()) == 0;
    };
    struct Case {
        const char *name;
        std::function<bool()> stage; // makes `staged`, renamed over the path after the read
        QString why;                 // empty: written
        const char *unlessMissing = nullptr;
    } cases[] = {
        {"17 MiB file", [&] { return qvtest::writeFile(staged, big); }, u"it is larger than 16777216 bytes"_qs},
        {"FIFO", [&] { return ::mkfifo(QFile::encodeName(staged).constData(), 0600) == 0; },
         u"it is not a regular file"_qs},
        {"link to a character device", [&] { return link(device); }, u"it is not a regular file"_qs,
         haveDevice ? nullptr : "no device node could be made"},
        {"link loop", [&] { return link(path); }, u"Too many levels of symbolic links"_qs},
        {"folder", [&] { return QDir().mkdir(staged); }, u"Is a directory"_qs},
        {"link to a folder", [&] { return link(dir.path()); }, u"Is a directory"_qs},
        {"nothing", [&] { return true; }, {}},
        {"another regular file", [&] { return qvtest::writeFile(staged, "[Other]\r\nx=1\r\n"); }, {}},
        {"link to a regular file", [&] { return qvtest::writeFile(other, "[Other]\r\nx=1\r\n") && link(other); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.unlessMissing) {
            std::cout << "[ SKIPPED  ] " << c.name << ": " << c.unlessMissing << '\n';
            continue;
        }
        // Each case reads a good file, changes memory, removes the file and renames a staged
        // replacement over path, so the object's view of the file is stale when it writes.
        ASSERT_TRUE(qvtest::writeFile(path, start));
        TQXMemIniFile ini(path);
        ASSERT_TRUE(ini.ReadFailure().isEmpty());
        ini.WriteString(u"Options"_qs, u"k"_qs, u"new"_qs);
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(c.stage());
        // exists follows links and is false for a dangling or looping link, so isSymLink is
        // checked too; in the nothing case no stage is made and path stays missing.
        if (QFileInfo::exists(staged) || QFileInfo(staged).isSymLink()) {
            ASSERT_EQ(::rename(QFile::encodeName(staged).constData(), QFile::encodeName(path).constData()), 0);
        }
        const Node before = lookAt(path), deviceBefore = lookAt(device);

        if (c.why.isEmpty()) {
            EXPECT_NO_THROW(ini.UpdateFile());
            EXPECT_EQ(TQXMemIniFile(path).ReadString(u"Options"_qs, u"k"_qs, {}), u"new"_qs);
            // After a write path is a link exactly when it was one before: a link to a regular
            // file is written through, and a plain replacement stays plain.
            EXPECT_EQ(QFileInfo(path).isSymLink(), before.found && S_ISLNK(before.mode));
        } else {
            expectEveryWriteRefused(ini, unreadRefusal(path, c.why));
            EXPECT_TRUE(sameNode(lookAt(path), before));
            if (c.why.startsWith(u"it is larger")) {
                EXPECT_EQ(qvtest::readFile(path), big);
            }
        }
        if (haveDevice) {
            // The device node is unchanged and still a character device, so no write followed the
            // link onto it.
            EXPECT_TRUE(sameNode(lookAt(device), deviceBefore));
            EXPECT_TRUE(S_ISCHR(lookAt(device).mode));
        }
        // No text was left beside the file.
        QStringList left =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        left.removeAll(u"FatalError.txt"_qs);
        left.removeAll(u"null-device"_qs);
        left.removeAll(u"other.ini"_qs);
        // Apart from the fixtures only the settings path remains, so no staged or temporary file
        // was left beside it.
        EXPECT_EQ(left, QStringList{u"Quorvellanthine.ini"_qs});

        // A real folder at path needs rmdir, while a link to a folder is removed as a file.
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            ASSERT_TRUE(QDir().rmdir(path));
        else
            ASSERT_TRUE(QFile::remove(path));
        QFile::remove(other);
    }
    qv::UserPath = saved;
}

// The next start reads no file over the cap, so none is written: a text that
// would grow over it is refused naming the file and the limit, and the file
// keeps every byte; a text of exactly the cap is written and read back.
TEST_F(IniFileTest, NoTextLargerThanAReadAcceptsIsWritten)
{
    const QByteArray head = bom() + "[Options]\r\nPad=";
    // fileOf builds a file of exactly size bytes: for 64 the head is 3 + 15 = 18 bytes, the
    // padding 44 and CRLF 2.
    const auto fileOf = [&](qint64 size) { return head + QByteArray(int(size - head.size() - 2), 'p') + "\r\n"; };
    struct Case {
        const char *name;
        qint64 startSize;
        QString added; // the value of a key added before the write
        bool written;
    } cases[] = {
        {"just under the cap, growing over it", qv::kIniFileCap - 20, u"0123456789012345678901234567890"_qs, false},
        {"a value of 16 MiB", 64, QString(int(qv::kIniFileCap), u'v'), false},
        {"growing to the cap exactly", qv::kIniFileCap - 10, u"123456"_qs, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = fileOf(c.startSize);
        ASSERT_TRUE(qvtest::writeFile(path, before));
        TQXMemIniFile ini(path);
        ASSERT_TRUE(ini.ReadFailure().isEmpty());
        ini.WriteString(u"Options"_qs, u"k"_qs, c.added);
        if (c.written) {
            EXPECT_NO_THROW(ini.UpdateFile());
            EXPECT_EQ(QFileInfo(path).size(), qv::kIniFileCap);
            TQXMemIniFile again(path);
            EXPECT_TRUE(again.ReadFailure().isEmpty());
            EXPECT_EQ(again.ReadString(u"Options"_qs, u"k"_qs, {}), c.added);
            continue;
        }
        try {
            ini.UpdateFile();
            ADD_FAILURE() << "written";
        } catch (const qv::IniFileError &e) {
            EXPECT_TRUE(e.unread());
            EXPECT_EQ(e.message(), u"Settings file "_qs + path +
                                       u" is not written: it would be larger than the 16777216 bytes a settings file "
                                       u"may hold."_qs);
        }
        EXPECT_EQ(qvtest::readFile(path), before);
    }
}

// A Save over two files puts the first in place, then the second; when the
// second cannot be, the first is put back as it was, or removed if it was not there.
TEST_F(IniFileTest, ACommittedWriteIsTakenBackWhole)
{
    const QByteArray before = bom() + "[Options]\r\nk=old\r\nOther=kept\r\n";
    struct Case {
        const char *name;
        bool existed;
        bool asLink;
    } cases[] = {{"a file", true, false}, {"a link to a file", true, true}, {"no file", false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = c.asLink ? dir.file(u"real/settings.ini"_qs) : path;
        QFile::remove(path);
        QFile::remove(target);
        if (c.existed) {
            ASSERT_TRUE(qvtest::writeFile(target, before));
        }
        if (c.asLink) {
            ASSERT_TRUE(QFile::link(target, path));
        }
        TQXMemIniFile ini(path);
        ini.WriteString(u"Options"_qs, u"k"_qs, u"new"_qs);
        // PrepareWrite stages the text without touching path; commit puts it in place, and undo
        // puts back the old bytes, or removes path if there was no file, keeping a link a link.
        std::unique_ptr<qv::PendingIniWrite> write = ini.PrepareWrite(true);
        EXPECT_EQ(qvtest::readFile(path), c.existed ? before : QByteArray()); // not in place yet
        write->commit();
        EXPECT_EQ(TQXMemIniFile(path).ReadString(u"Options"_qs, u"k"_qs, {}), u"new"_qs);
        // undo returns an empty string when it put the file back.
        EXPECT_EQ(write->undo(), QString());
        EXPECT_EQ(QFileInfo::exists(path), c.existed);
        if (c.existed) {
            EXPECT_EQ(qvtest::readFile(path), before);
        }
        EXPECT_EQ(QFileInfo(path).isSymLink(), c.asLink);
    }
}

// The tests run as root, whom no mode keeps from reading: this child drops to
// an unprivileged user first, then meets a file it may write but not read, as
// it is at the start and as another program leaves it after the start.
TEST(IniFileUnprivileged, ChildMeetsFilesItMayNotRead)
{
    const QString folder = qEnvironmentVariable(kUnprivilegedFolder);
    // This test only runs as the child started by the test below, which sets the folder in its
    // environment; run directly it is skipped.
    if (folder.isEmpty())
        GTEST_SKIP() << "run by IniFileUnprivileged.AFileItsUserMayNotReadIsNeverWritten";
    // Supplementary groups and the group ids are dropped before the user id, since after setresuid
    // to an unprivileged user the process may no longer change them.
    ASSERT_EQ(::setgroups(0, nullptr), 0);
    ASSERT_EQ(::setresgid(kNobody, kNobody, kNobody), 0);
    ASSERT_EQ(::setresuid(kNobody, kNobody, kNobody), 0);
    qv::UserPath = folder; // the error log
    const QString atStart = folder + u"/at-start.ini"_qs, later = folder + u"/later.ini"_qs;
    {
        TQXMemIniFile ini(atStart);
        EXPECT_EQ(ini.ReadFailure(), u"Permission denied"_qs);
        ini.WriteString(u"Options"_qs, u"k"_qs, u"new"_qs);
        expectEveryWriteRefused(ini, unreadRefusal(atStart, u"Permission denied"_qs));
    }
    {
        TQXMemIniFile ini(later);
        ASSERT_TRUE(ini.ReadFailure().isEmpty());
        ASSERT_EQ(ini.ReadString(u"Options"_qs, u"k"_qs, {}), u"old"_qs);
        // later.ini was read at the start; mode 0200 makes it write-only, so the write finds that
        // a read would now fail.
        ASSERT_EQ(::chmod(QFile::encodeName(later).constData(), 0200), 0);
        ini.WriteString(u"Options"_qs, u"k"_qs, u"new"_qs);
        expectEveryWriteRefused(ini, unreadRefusal(later, u"Permission denied"_qs));
    }
}

TEST(IniFileUnprivileged, AFileItsUserMayNotReadIsNeverWritten)
{
    qvtest::TempDir root;
    // The temporary folder is opened to 0755 so the unprivileged child can reach the folder inside
    // it.
    ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
    const QString folder = root.file(u"nobody"_qs);
    ASSERT_TRUE(QDir().mkdir(folder));
    const QByteArray bytes = bom() + "[Options]\r\nk=old\r\n";
    const QString atStart = folder + u"/at-start.ini"_qs, later = folder + u"/later.ini"_qs;
    ASSERT_TRUE(qvtest::writeFile(atStart, bytes));
    ASSERT_TRUE(qvtest::writeFile(later, bytes));
    // at-start.ini is write-only for its owner from the start, later.ini readable until the child
    // changes it, and the folder is the child's own so it could create files there.
    for (const auto &[file, mode] : {std::pair{atStart, 0200}, std::pair{later, 0600}, std::pair{folder, 0700}}) {
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), mode_t(mode)), 0);
    }

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kUnprivilegedFolder), folder);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The child is this same test binary, filtered to the child test; its output is merged so a
    // failure can be shown.
    child.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter=IniFileUnprivileged.ChildMeetsFilesItMayNotRead"_qs});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray said = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << said.toStdString();
    // A skipped child would report no passed test, so this proves the child test really ran.
    EXPECT_TRUE(said.contains("[  PASSED  ] 1 test")) << said.toStdString();
    // Both files keep every byte; nothing else was left in the folder but the error log.
    EXPECT_EQ(qvtest::readFile(atStart), bytes);
    EXPECT_EQ(qvtest::readFile(later), bytes);
    QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    left.removeAll(u"FatalError.txt"_qs);
    EXPECT_EQ(left, QStringList({u"at-start.ini"_qs, u"later.ini"_qs}));
}

TEST_F(IniFileTest, OneStrayByteSpoilsOnlyItsLine)
{
    EXPECT_EQ(describe(load("[Options]\r\nName=Zo\xC3\xAB\r\nStray=a\xE9z\r\nQuote=\xE2\x80\x9Cx\xE2\x80\x9D\r\n")),
              u"[Options]Name=Zoë|Stray=aéz|Quote=“x”"_qs);
}
