// The file inspector's rules: dump lines, views per file type, list order,
// folder entries, the view read back as lines, heading navigation.
#include "customization/tools/inspect/InspectRules.h"

#include "platform/core/RichDocument.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::inspect;

namespace {

QByteArray ascii(const char *s)
{
    return QByteArray(s);
}

} // namespace

TEST(InspectDump, GoldenLines)
{
    QByteArray all;
    for (int i = 0; i < 40; ++i)
        all += char(0x41 + i % 26);
    QByteArray mixed("\x00\x1F\x20\x7E\x7F\x80\xFF"
                     "a",
                     8);
    const struct {
        qint64 offset;
        QByteArray bytes;
        int width;
        const char *line;
    } cases[] = {
        {0, ascii("ABCDEFGHIJKLMNOP"), 16, "0000  41424344 45464748 494A4B4C 4D4E4F50  ABCDEFGHIJKLMNOP"},
        {0, ascii("Hello"), 16, "0000  48656C6C 6F                          Hello           "},
        {0x10, mixed, 16, "0010  001F207E 7F80FF61                    .. ~...a        "},
        {0, all.left(32), 32,
         "0000  41424344 45464748 494A4B4C 4D4E4F50  51525354 55565758 595A4142 43444546  ABCDEFGHIJKLMNOP "
         "QRSTUVWXYZABCDEF"},
        {0x20, ascii("Hi"), 32,
         "0020  4869                                                                      Hi              "
         "                 "},
        {0x1234560, ascii("Z"), 16, "1234560  5A                                   Z               "},
        // Any width up to 16 dumps 16 bytes a line.
        {0, ascii("AB"), 8, "0000  4142                                 AB              "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DumpLine(c.offset, c.bytes, c.width), QString::fromLatin1(c.line)) << c.line;
    EXPECT_EQ(DumpLine(0, ascii("AB"), 16).size(), 59);
    EXPECT_EQ(DumpLine(0, ascii("AB"), 32).size(), 113);
}

TEST(InspectViews, OfferedPerFileType)
{
    const struct {
        const char *path;
        bool unpackChecked;
        OfferedViews views;
    } cases[] = {
        {"/h/KJV.quorvel", false, {true, false, true}},
        {"/h/KJV.QUORVEL", true, {true, false, true}},
        {"/h/Styles_Windows.bin", false, {true, false, false}},
        {"/h/Styles_Windows.bin", true, {true, true, false}},
        {"/h/Thesaurus.bin", true, {true, true, false}},
        {"/h/thesaurus.bin", true, {false, false, false}}, // the name part is case-sensitive
        {"/h/Other.bin", true, {false, false, false}},
        {"/h/Thesaurus/Other.bin", true, {true, true, false}}, // anywhere in the path
        {"/h/quorvellanthine.ini", false, {false, true, false}},
        {"/h/HYX_Links.TXT", false, {false, true, false}},
        {"/h/HYX_License.csv", false, {false, true, false}},
        {"/u/SavedTabs/1.rvf", false, {false, false, true}},
        {"/h/KJV.aux", false, {false, false, true}},
        {"/h/FatalError.log", false, {false, false, false}},
        {"/h/music.mp3", false, {false, false, false}},
        {"/h/ini", false, {false, false, false}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ViewsFor(QString::fromLatin1(c.path), c.unpackChecked), c.views) << c.path;
        EXPECT_EQ(IsDeletableName(QString::fromLatin1(c.path)), c.views.remove) << c.path;
    }
}

TEST(InspectLists, FilesSortNumberedFirstThenByFoldedName)
{
    const QStringList sorted = SortedFileList(
        {"/m/b.txt", "/m/12.mp3", "/m/A.txt", "/m/7.mp3", "/m/045 Song.mp3", "/m/_x.txt", "/m/1999.txt", "/m/45.wav"});
    // 045 and 45 share number 45 and then go by name; "_" sorts after the letters once they are upper case.
    EXPECT_EQ(sorted, QStringList({"/m/7.mp3", "/m/12.mp3", "/m/045 Song.mp3", "/m/45.wav", "/m/1999.txt", "/m/A.txt",
                                   "/m/b.txt", "/m/_x.txt"}));
}

TEST(InspectLists, FolderEntries)
{
    const auto locations = [](const QString &folder) -> QStringList {
        if (folder == QLatin1String("/media/a/audio"))
            return {"/media/a/audio", "/media/b/audio"};
        if (folder.startsWith(QLatin1String("/missing")))
            return {};
        return {folder};
    };
    const struct {
        FolderSources sources;
        QStringList entries;
    } cases[] = {
        {{"/p", "/p", "/p", {}, {}}, {"Program Folder: /p"}},
        {{"/p", "/h", "/u", "/u/SavedTabs", {}},
         {"Program Folder: /p", "Data Folder: /h", "User Folder: /u", "Saved Tabs: /u/SavedTabs"}},
        {{"/p", "/h", "/h", {}, {}}, {"Program Folder: /p", "Data Folder: /h"}},
        {{"/p",
          "/p",
          "/p",
          {},
          {{"Addtl Paths:", ""}, {"HYX Audio:", "/music, /media/a/audio,/missing"}, {"HYX Video:", "/missing/v"}}},
         {"Program Folder: /p", "HYX Audio (1): /music", "HYX Audio (2): /media/a/audio",
          "HYX Audio (3): /media/b/audio"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FolderEntries(c.sources, locations), c.entries);

    EXPECT_EQ(FolderOfEntry("Data Folder: /h/x/"), "/h/x");
    EXPECT_EQ(FolderOfEntry("HYX Audio (2): C:\\music\\"), "C:\\music");
    EXPECT_EQ(FolderOfEntry("Program Folder: /p: q"), "/p: q");
    EXPECT_EQ(FolderOfEntry("no separator"), "");
}

TEST(InspectHeader, LinesAndSizeWithThousands)
{
    EXPECT_EQ(ModifiedLine(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))), "Modified: 2026-03-04 05:06");
    const QString size = SizeLine(20971520);
    EXPECT_TRUE(size.startsWith("Size: 20"));
    EXPECT_EQ(size.size(), QString("Size: 20,971,520").size()); // grouped, whatever the separator
}

namespace {

// The view of a text file: the header, then the text in pieces.
RichDocument textView(const QString &path, const QStringList &pieces)
{
    RichDocument d;
    d.addText(path, kStyleBold, 0);
    d.addText("Modified: 2026-01-02 03:04", kStyleBold, 0);
    d.addText("Size: 12", kStyleBold, 0);
    d.addText(QString(), kStyleNormal, 0);
    for (const QString &p : pieces)
        d.addText(p, kStyleNormal, 0);
    return d;
}

} // namespace

TEST(InspectText, ViewReadBackAsLines)
{
    const RichDocument d = textView("/h/a.ini", {"[Options]\nA=1", "B=2\n\n"});
    EXPECT_EQ(GetRVLines(d, -1), QStringList({"/h/a.ini", "Modified: 2026-01-02 03:04", "Size: 12", "", "[Options]",
                                              "A=1", "B=2"})); // trailing empty lines trimmed
    EXPECT_EQ(ContentLines(d), QStringList({"[Options]", "A=1", "B=2"}));
    // The limit stops once more breaks than asked for were added, the last break kept.
    EXPECT_EQ(GetRVText(d, 2), "/h/a.ini\r\nModified: 2026-01-02 03:04\r\nSize: 12\r\n");

    // Same-style neighbours on one line are still broken apart; different styles stay on one line.
    RichDocument heading;
    heading.addText(kHeadingMark, kStyleBold, 0);
    heading.addText("Dark", kStyleBoldHL);
    heading.addText(" more", kStyleBoldHL);
    EXPECT_EQ(GetRVText(heading, -1), "****** Dark\r\n more");

    // An edited view carries its line breaks as separators; a table's cells each on a line.
    RichDocument edited = textView("/h/a.txt", {QString("one") + QChar(QChar::LineSeparator) + "two"});
    const int t = edited.addTable(1, 2, 0);
    edited.table(t)->cell(0, 0).addText("c1", 0, 0);
    edited.table(t)->cell(0, 1).addText("c2", 0, 0);
    EXPECT_EQ(ContentLines(edited), QStringList({"one", "two", "c1", "c2"}));

    // Styles go through the style map: 120 standing for 0 repeats the style before it.
    RichDocument mapped;
    mapped.addText("x", 0, 0);
    mapped.addText("y", 120);
    EXPECT_EQ(GetRVText(mapped, -1, {{120, 0}}), "x\r\ny");
    EXPECT_EQ(GetRVText(mapped, -1), "xy");
}

TEST(InspectText, EditableOnlyWithItsHeader)
{
    const struct {
        RichDocument doc;
        bool editable;
    } cases[] = {
        {textView("/h/a.ini", {"A=1"}), true},   {textView("/h/a.CSV", {"1;2"}), true},
        {textView("/h/a.bin", {"text"}), false}, {textView("/h/a.txt", {}), false}, // four items only
        {textView("/h/a.txt", {""}), false}, // nothing after the header: trimmed away
    };
    for (const auto &c : cases)
        EXPECT_EQ(HoldsEditableText(c.doc), c.editable);

    // The user deleted the header lines of a .csv: no longer offered for writing.
    RichDocument cut;
    cut.addText("/h/a.csv", kStyleBold, 0);
    cut.addText("1;2", kStyleNormal, 0);
    cut.addText("3;4", kStyleNormal, 0);
    cut.addText("5;6", kStyleNormal, 0);
    cut.addText("7;8", kStyleNormal, 0);
    EXPECT_FALSE(HoldsEditableText(cut));
}

TEST(InspectHeadings, NextAndPreviousWrap)
{
    RichDocument d;
    d.addText("header", 1, 0); // 0
    for (const char *name : {"A", "B", "C"}) {
        d.addText(kHeadingRule, 1, 0); // 1, 5, 9
        d.addText(kHeadingMark, 1, 0); // 2, 6, 10
        d.addText(name, 10);           // 3, 7, 11
        d.addText(kHeadingRule, 1, 0); // 4, 8, 12
    }
    d.addText("tail", 54, 0); // 13
    const struct {
        int caret;
        bool forward;
        int selected;
    } cases[] = {
        {0, true, 3},                  // from the top: the first name
        {3, true, 7},                  // from a selected name: the next one
        {11, true, 3},                 // after the last: wraps to the first
        {13, true, 3},  {7, false, 3}, // back from B: A
        {3, false, 11},                // back from the first: wraps to the last
        {0, false, 11},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NextHeading(d, c.caret, c.forward), c.selected) << c.caret << c.forward;

    RichDocument none;
    none.addText("no headings", 0, 0);
    none.addText(kHeadingMark, 1, 0); // a mark with nothing after it names nothing
    EXPECT_EQ(NextHeading(none, 0, true), -1);
    EXPECT_EQ(NextHeading(RichDocument(), 0, false), -1);
}
