// The stored forms of the options, as tables.
#include "customization/settings/OptionRules.h"

#include "foundation/IniStrings.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::options;

namespace {

// Builds a record named Options that holds only the given attributes. An empty list gives a record
// with no attributes, and that record is compared with a null one below.
std::unique_ptr<IniString> record(std::initializer_list<std::pair<const char *, const char *>> attrs)
{
    auto r = std::make_unique<IniString>(QStringLiteral("Options"));
    for (const auto &[k, v] : attrs)
        r->attr.insert(QString::fromUtf8(k), QString::fromUtf8(v));
    return r;
}

// Fixed mode and font lists replace whatever the standard entries hold, so the indexes the cases
// expect do not depend on the installed fonts or the packed styles. The default family sits at
// index 1 of the font list.
OptionEntries entries()
{
    OptionEntries e = StandardEntries();
    e.mode = {QStringLiteral(" DEFAULT"), QStringLiteral("Quorvel Dark"), QStringLiteral("Quorvel Light")};
    e.fonts = {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"), QStringLiteral("Noto Serif")};
    e.defaultFamily = QStringLiteral("Liberation Sans");
    return e;
}

} // namespace

TEST(OptionsRecord, StoredTextsAndTheirFallbacks)
{
    const OptionEntries e = entries();
    // One attribute stored at a time; the rest of the controls keep the window's defaults.
    const struct {
        const char *key, *stored;
        int OptionControls::*field;
        int want;
    } cases[] = {
        {"Display", "ONE Panel", &OptionControls::display, 0},
        {"Display", "two panels, OVER/under", &OptionControls::display, 2},
        {"Display", "TWO Panels (left/right)", &OptionControls::display, 1}, // an older wording
        {"Panel", "Only Popup Menu (Bottom)", &OptionControls::panel, 4},
        {"Panel", "Menus", &OptionControls::panel, 0},
        {"Mode", "quorvel dark", &OptionControls::mode, 1},
        {"Mode", "Removed Style", &OptionControls::mode, 0},
        {"Font", "Noto Serif", &OptionControls::font, 2},
        {"Font", "noto serif", &OptionControls::font, 1}, // families compare exactly: the default
        {"Font", "Gone Family", &OptionControls::font, 1},
        {"Size", "16", &OptionControls::size, 3},
        {"Size", "13", &OptionControls::size, 1},
        {"TVChars", "60", &OptionControls::tvChars, 2},
        {"TVChars", "", &OptionControls::tvChars, 4},
        {"Play", "External Window", &OptionControls::play, 2},
        {"Play", "Full Window", &OptionControls::play, 1},
        {"Play", "Somewhere", &OptionControls::play, 0},
        {"VideoOpt", "Ask (move to primary)", &OptionControls::videoOpt, 0},
        {"VideoOpt", "Move to primary, start", &OptionControls::videoOpt, 2},
        {"VideoOpt", "Start on current screen", &OptionControls::videoOpt, 3},
        {"VideoOpt", "Ask (start on current)", &OptionControls::videoOpt, 1},
        {"CopyOpts", "14", &OptionControls::copyOpts, 14},
        {"CopyOpts", "0", &OptionControls::copyOpts, 0},
        {"CopyOpts", "32", &OptionControls::copyOpts, 6},
        {"CopyOpts", "-1", &OptionControls::copyOpts, 6},
        {"CopyOpts", "x", &OptionControls::copyOpts, 6},
        {"HistSearch", "100", &OptionControls::histSearch, 2},
        {"HistRef", "25", &OptionControls::histRef, 1},
        {"HistRef", "50", &OptionControls::histRef, 0},
        {"Refrain", "true", &OptionControls::refrain, 2},
        {"Refrain", "Show", &OptionControls::refrain, 2},
        {"Refrain", "Hint", &OptionControls::refrain, 1},
        {"Refrain", "First", &OptionControls::refrain, 0},
        {"Refrain", "false", &OptionControls::refrain, 0},
        {"Volume", "150", &OptionControls::volume, 90},
        {"Volume", "x", &OptionControls::volume, 90},
        {"Volume", "-1", &OptionControls::volume, 90},
        {"Volume", "100", &OptionControls::volume, 100},
        {"Volume", "0", &OptionControls::volume, 0},
        {"Volume", "", &OptionControls::volume, 90},
    };
    // Each record holds only the one attribute, and the streamed key and text name the case that
    // failed.
    for (const auto &c : cases) {
        const auto r = record({{c.key, c.stored}});
        EXPECT_EQ(ReadOptionsRecord(r.get(), e).*c.field, c.want) << c.key << "=" << c.stored;
    }
}

TEST(OptionsRecord, CheckBoxesFromTrueOnlyAndTheFormStateWhenAbsent)
{
    const OptionEntries e = entries();
    // The null record and the empty record must give the same controls. These are the form's
    // defaults, and every field a case does not name keeps them.
    const OptionControls none = ReadOptionsRecord(nullptr, e);
    EXPECT_EQ(none, ReadOptionsRecord(record({}).get(), e));
    EXPECT_FALSE(none.formPos);
    EXPECT_TRUE(none.askVideos);
    EXPECT_TRUE(none.startHelp);
    EXPECT_FALSE(none.hideFootnotes);
    EXPECT_EQ(none.font, 1); // the default family
    // Check boxes read true only from the exact lower-case text "true", so "TRUE" gives false.
    // AskVideos and StartHELP default to on and are turned off by "false".
    const struct {
        const char *key, *stored;
        bool OptionControls::*field;
        bool want;
    } cases[] = {
        {"FormPos", "true", &OptionControls::formPos, true},
        {"FormPos", "false", &OptionControls::formPos, false},
        {"FormPos", "TRUE", &OptionControls::formPos, false},
        {"AskVideos", "false", &OptionControls::askVideos, false},
        {"StartHELP", "false", &OptionControls::startHelp, false},
        {"HideFootnotes", "true", &OptionControls::hideFootnotes, true},
        {"EnlargeLinks", "true", &OptionControls::enlargeLinks, true},
        {"ExtBrowser", "true", &OptionControls::extBrowser, true},
        {"UseEdge", "true", &OptionControls::useEdge, true},
        {"Debug", "true", &OptionControls::debug, true},
    };
    for (const auto &c : cases) {
        const auto r = record({{c.key, c.stored}});
        EXPECT_EQ(ReadOptionsRecord(r.get(), e).*c.field, c.want) << c.key << "=" << c.stored;
    }
}

TEST(OptionsRecord, WrittenKeysAndTextsReadBackTheSame)
{
    const OptionEntries e = entries();
    // Every field is set away from its default, so a key the writer drops or misnames shows up in
    // the round trip below. Index fields write the matching entry's text: mode 1 writes the second
    // mode entry and font 2 the third font, "Noto Serif". Size 3 writes "16", the same pair the
    // reading cases use.
    OptionControls c;
    c.display = 3;
    c.panel = 2;
    c.mode = 1;
    c.font = 2;
    c.size = 3;
    c.tvChars = 9;
    c.addtlPaths = QStringLiteral("/books/a,/books/b");
    c.play = 1;
    c.videoOpt = 3;
    c.formPos = true;
    c.enlargeLinks = true;
    c.askVideos = false;
    c.copyOpts = 22;
    c.hideFootnotes = true;
    c.startHelp = false;
    c.extBrowser = true;
    c.useEdge = true;
    c.debug = true;
    c.histSearch = 1;
    c.histRef = 2;
    c.refrain = 1;
    c.volume = 55;
    // The written Volume comes from the third argument, not from c.volume; here both happen to be
    // 55.
    const auto r = WriteOptionsRecord(c, e, QStringLiteral("55"));
    EXPECT_EQ(r->name, QStringLiteral("Options"));
    const QMap<QString, QString> want{
        {"Display", "TWO Panels, best fit"},
        {"Panel", "Tabs (Bottom)"},
        {"Mode", "Quorvel Dark"},
        {"Font", "Noto Serif"},
        {"Size", "16"},
        {"TVChars", "200"},
        {"AddtlPaths", "/books/a,/books/b"},
        {"Play", "Full Window"},
        {"VideoOpt", "Start on current screen"},
        {"FormPos", "true"},
        {"EnlargeLinks", "true"},
        {"AskVideos", "false"},
        {"CopyOpts", "22"},
        {"HideFootnotes", "true"},
        {"StartHELP", "false"},
        {"ExtBrowser", "true"},
        {"UseEdge", "true"},
        {"Debug", "true"},
        {"HistSearch", "25"},
        {"HistRef", "100"},
        {"Refrain", "Hint"},
        {"Volume", "55"},
    };
    EXPECT_EQ(r->attr, want);
    // Through the settings line and back.
    const auto again = IniString::FromString(r->ToString());
    ASSERT_TRUE(again);
    EXPECT_EQ(ReadOptionsRecord(again.get(), e), c);

    // No stored volume: none is written; the defaults write their own texts.
    const auto plain = WriteOptionsRecord(OptionControls{}, e, std::nullopt);
    EXPECT_FALSE(plain->attr.contains(QStringLiteral("Volume")));
    EXPECT_EQ(plain->attr.value(QStringLiteral("Display")), QStringLiteral("TWO Panels, side by side"));
    EXPECT_EQ(plain->attr.value(QStringLiteral("CopyOpts")), QStringLiteral("6"));
    EXPECT_EQ(plain->attr.value(QStringLiteral("Refrain")), QStringLiteral("First"));
    EXPECT_EQ(plain->attr.value(QStringLiteral("Font")), QString()); // none selected
    EXPECT_EQ(plain->attr.value(QStringLiteral("Refrain")), RefrainText(0));
    EXPECT_EQ(RefrainText(2), QStringLiteral("Show"));
    EXPECT_EQ(BoolString(true), QStringLiteral("true"));
    EXPECT_EQ(BoolString(false), QStringLiteral("false"));
}

TEST(HymnRecord, EmptyFieldsAndNeverTimesAreLeftOut)
{
    HymnResources r;
    r.audio = QStringLiteral("/m/audio,/m/more");
    r.images = QStringLiteral("/m/tif");
    r.times = QDateTime(QDate(2025, 3, 30), QTime(2, 30, 15, 250));
    r.hymns = true;
    r.hlLicense = QStringLiteral("need some license");
    // The second argument is the license-highlight text treated as the default. HlLicense is
    // written only when it differs from it, as the bare record below shows, where the two are
    // equal.
    const auto rec = WriteHymnRecord(r, QStringLiteral("Don't highlight license issues"));
    EXPECT_EQ(rec->name, QStringLiteral("HYX"));
    const QMap<QString, QString> want{{"Audio", "/m/audio,/m/more"},
                                      {"Images", "/m/tif"},
                                      {"Times", "2025-03-30T02:30:15.250Z"},
                                      {"Hymns", "true"},
                                      {"HlLicense", "need some license"}};
    EXPECT_EQ(rec->attr, want);
    // Reading the written line back must give an equal HymnResources, so Times keeps its
    // milliseconds through the round trip.
    EXPECT_EQ(ReadHymnRecord(IniString::FromString(rec->ToString()).get()), r);

    HymnResources none;
    none.hlLicense = QStringLiteral("Don't highlight license issues");
    const auto bare = WriteHymnRecord(none, none.hlLicense);
    // Empty paths and an invalid Times are left out. Hymns is always written, even when false.
    EXPECT_EQ(bare->attr, (QMap<QString, QString>{{"Hymns", "false"}}));

    auto stored = std::make_unique<IniString>(QStringLiteral("HYX"));
    stored->attr.insert(QStringLiteral("Hymns"), QStringLiteral("TRUE"));
    stored->attr.insert(QStringLiteral("Exts"), QStringLiteral("yesterday"));
    // Hymns is read without regard to letter case, unlike the options check boxes. An Exts text
    // that is not a stored time reads as an invalid date-time.
    const HymnResources read = ReadHymnRecord(stored.get());
    EXPECT_TRUE(read.hymns); // read back ignoring letter case
    EXPECT_FALSE(read.exts.isValid());
}

TEST(StoredTimes, LocalClockTimeWithoutConversion)
{
    // As the cases show, the milliseconds and the trailing Z are both optional when reading. An
    // impossible calendar day, another date format and an empty text all give an invalid value.
    const struct {
        const char *text;
        QDateTime want; // invalid: does not read
    } cases[] = {
        {"2025-03-30T02:30:15.250Z", QDateTime(QDate(2025, 3, 30), QTime(2, 30, 15, 250))},
        {"2025-12-01T23:59:59.000Z", QDateTime(QDate(2025, 12, 1), QTime(23, 59, 59))},
        {"2025-12-01T23:59:59Z", QDateTime(QDate(2025, 12, 1), QTime(23, 59, 59))},
        {"2025-12-01T23:59:59", QDateTime(QDate(2025, 12, 1), QTime(23, 59, 59))},
        {"2025-02-30T10:00:00.000Z", QDateTime()},
        {"12/01/2025 10:00", QDateTime()},
        {"", QDateTime()},
    };
    for (const auto &c : cases) {
        const QDateTime got = FromIsoText(QString::fromUtf8(c.text));
        // Validity is compared first. Date and time are then compared separately, so the time spec
        // the reader sets plays no part.
        EXPECT_EQ(got.isValid(), c.want.isValid()) << c.text;
        if (c.want.isValid()) {
            EXPECT_EQ(got.date(), c.want.date()) << c.text;
            EXPECT_EQ(got.time(), c.want.time()) << c.text;
        }
    }
    // A UTC value is written with its own clock time, not converted.
    const QDateTime utc(QDate(2025, 6, 1), QTime(8, 0), Qt::UTC);
    EXPECT_EQ(IsoText(utc), QStringLiteral("2025-06-01T08:00:00.000Z"));
}

TEST(StatusRecord, BookDescriptionsFromTheBookList)
{
    // The text is split on '|'. The expected list shows that the first field and the pieces
    // without a colon yield nothing, and neither does "7 books:not a pair". An empty key before
    // the colon is kept, and a description with more colons keeps only the text before the next
    // one.
    const QString books = QStringLiteral("123456 KJV.quorvel|KJV:King James Version|NIV:New: International:Version|"
                                         "0Ref:Reference shelf|x|:empty key|7 books:not a pair|NoColon");
    const QList<QPair<QString, QString>> want{
        {"KJV", "King James Version"}, {"NIV", "New"}, {"0Ref", "Reference shelf"}, {"", "empty key"}};
    EXPECT_EQ(BookDescriptions(books), want);
    EXPECT_TRUE(BookDescriptions(QString()).isEmpty());
}

TEST(FontFamilies, EnumeratedOnceSortedWithoutVerticalNames)
{
    EXPECT_EQ(InstalledFontFamilies({"Arial", "arial", "ARIAL", "Noto", "Arial"}),
              (QStringList{"Arial", "Noto", "Arial"}));
    EXPECT_EQ(FamilyEntries({"noto", "@MS Gothic", "Arial", "DejaVu Sans"}),
              (QStringList{"Arial", "DejaVu Sans", "noto"}));
    const struct {
        const char *label;
        QStringList entries;
        const char *want;
    } cases[] = {
        {"DejaVu Sans", {"Arial", "DejaVu Sans"}, "DejaVu Sans"},
        {"Sans Serif", {"Droid Sans", "Times New Roman"}, "Times New Roman"},
        {"Sans Serif", {"Liberation Sans", "Noto"}, "Liberation Sans"}, // Arial's twin
        {"Sans Serif", {"Noto", "Cantarell"}, ""},
    };
    // As the cases show, DefaultFamily returns the label when it is among the entries. For the
    // generic label it returns one of the listed families, or an empty text when none of the
    // families it accepts is present.
    for (const auto &c : cases)
        EXPECT_EQ(DefaultFamily(QString::fromUtf8(c.label), c.entries), QString::fromUtf8(c.want)) << c.label;
}
