/*
 * Exercises the style layer. This covers the light and dark rich-text sheets, the dictionary from
 * document style numbers to sheet numbers, FixTextStyles on imported styles, and ModeChange
 * between presentation styles read from a styles container in a temporary home folder. It also
 * covers the presentation-style text with its "@style" and "@palette" lines, text measuring, font
 * substitutes, table colours following the chosen style, and light bands under the dark style.
 * ModeChange is driven through a struct of lambdas that record what it would apply, select and
 * reclone, so no real window is needed.
 */
#include "viewer/styles/ViewerStyles.h"

#include "foundation/Configuration.h"
#include "foundation/ContainerWriter.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXIO.h"
#include "platform/core/RichDocument.h"
#include "platform/ui/Palettes.h"
#include "platform/ui/WebView.h"
#include "tests/support/lib/TempDir.h"
#include "viewer/styles/StyleRules.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPalette>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTextBrowser>

using namespace qv;

namespace {

// Both sheets must hold 92 text styles and 14 paragraph styles. The rows pin the names, families
// and sizes of some of them by number.
TEST(ViewerStyles, SheetNamesAndColoursByNumber)
{
    const ViewerStyles vs;
    ASSERT_EQ(vs.RVStylesLight.text.size(), 92);
    ASSERT_EQ(vs.RVStylesDark.text.size(), 92);
    ASSERT_EQ(vs.RVStylesLight.para.size(), 14);
    const struct {
        int n;
        const char *name;
        const char *family;
        double size;
    } cases[] = {
        {0, "Normal", "Arial", 12},
        {10, "BoldHL", "Arial", 12},
        {24, "SuperSmallCaseItalics", "Arial", 10},
        {53, "FNJumpHL", "Arial", 12},
        {66, "FixedBoldItalicsHL", "Courier New", 12},
        {80, "SubJump", "Arial", 12},
        {90, "FootnoteLink", "Arial", 12},
        {91, "FootnoteLinkHL", "Arial", 12},
    };
    for (const auto &c : cases) {
        const RichTextStyle &t = vs.RVStylesLight.text.at(c.n);
        EXPECT_EQ(t.name, QString::fromLatin1(c.name)) << c.n;
        EXPECT_EQ(t.family, QString::fromLatin1(c.family)) << c.n;
        EXPECT_DOUBLE_EQ(t.size, c.size) << c.n;
        // the two sheets differ in colours only
        RichTextStyle d = vs.RVStylesDark.text.at(c.n);
        d.color = t.color;
        d.backColor = t.backColor;
        d.hoverBackColor = t.hoverBackColor;
        d.hoverUnderlineColor = t.hoverUnderlineColor;
        EXPECT_EQ(d, t) << c.n;
    }
    EXPECT_EQ(vs.RVStylesLight.text.at(9).backColor, richcolor::Yellow);
    EXPECT_EQ(vs.RVStylesDark.text.at(9).backColor, richcolor::DarkGoldenrod);
    EXPECT_EQ(vs.RVStylesLight.text.at(17).hoverBackColor, richcolor::YellowGreen); // JumpHL
    EXPECT_EQ(vs.RVStylesDark.text.at(53).hoverBackColor, richcolor::Lavender);     // FNJumpHL
    EXPECT_TRUE(vs.RVStylesLight.text.at(90).hidden);
    EXPECT_EQ(vs.RVStylesLight.para.at(7).name, QStringLiteral("Centered_SpaceBeore"));
    EXPECT_EQ(vs.RVStylesLight.para, vs.RVStylesDark.para);
    // Before any document is fixed, the dictionary maps each base number 0 to 91 to itself.
    for (int n = 0; n < 92; ++n)
        EXPECT_EQ(vs.StyleDict.value(n, -1), n);
}

// Style 95 has Times at 20 points but is bold, italic and on a yellow ground, and it is expected
// to map to base style 12. Style 120 resembles nothing and falls back to 0. Both imported styles
// are rewritten with the base style's family and size, and named after the base name plus "_L" and
// their own number.
TEST(ViewerStyles, FixTextStylesMapsImportedStyles)
{
    ViewerStyles vs;
    RichDocument doc;
    doc.addText(QStringLiteral("base"), 3);
    doc.addPicture(QByteArray("png"));
    RichTextStyle boldItalicHL; // looks of style 12 "BoldItalicsHL" in another font
    boldItalicHL.family = QStringLiteral("Times");
    boldItalicHL.size = 20;
    boldItalicHL.bold = boldItalicHL.italic = true;
    boldItalicHL.backColor = richcolor::Yellow;
    RichTextStyle odd; // no base style looks like it
    odd.family = QStringLiteral("Times");
    odd.size = 30;
    odd.backColor = 0xFF123456;
    odd.color = 0xFF00FF00;
    doc.extraStyles().insert(95, boldItalicHL);
    doc.extraStyles().insert(120, odd);
    doc.addText(QStringLiteral("imported"), 95);
    doc.addText(QStringLiteral("strange"), 120);
    doc.addText(QStringLiteral("again"), 95);

    vs.FixTextStyles(doc);
    EXPECT_EQ(vs.StyleDict.value(95, -1), 12);
    EXPECT_EQ(vs.StyleDict.value(120, -1), 0);
    EXPECT_EQ(vs.StyleDict.value(kRichStylePicture, 99), kRichStylePicture);
    // Three entries join the identity: 95, 120 and the negative picture style, which maps to
    // itself.
    EXPECT_EQ(vs.StyleDict.size(), 92 + 3);
    const RichTextStyle &s95 = doc.extraStyles().value(95);
    EXPECT_EQ(s95.name, QStringLiteral("BoldItalicsHL_L95"));
    EXPECT_EQ(s95.family, QStringLiteral("Arial"));
    EXPECT_DOUBLE_EQ(s95.size, 12);
    const RichTextStyle &s120 = doc.extraStyles().value(120);
    EXPECT_EQ(s120.name, QStringLiteral("Normal_L120"));
    EXPECT_EQ(s120.backColor, vs.RVStylesLight.text.at(0).backColor);
    EXPECT_EQ(s120.color, vs.RVStylesLight.text.at(0).color);
    EXPECT_DOUBLE_EQ(s120.size, 12);
}

// Base numbers 0 and 91 add nothing to the dictionary. Only the picture and table markers, which
// are negative, add one identity entry each, giving 94.
TEST(ViewerStyles, FixTextStylesOnBaseOnlyDocument)
{
    ViewerStyles vs;
    vs.StyleDark = true;
    RichDocument doc;
    doc.addText(QStringLiteral("a"), 0);
    doc.addPicture(QByteArray("png"));
    doc.addTable(1, 1);
    doc.addText(QStringLiteral("b"), 91);
    vs.FixTextStyles(doc);
    EXPECT_EQ(vs.StyleDict.size(), 92 + 2); // the identity plus one per negative style met
    EXPECT_EQ(vs.StyleDict.value(kRichStyleTable, 0), kRichStyleTable);
}

// A home folder with a styles container of three members.
class ModeChangeTest : public ::testing::Test
{
protected:
    // Each test gets a fresh home folder and no program path, so the container written here is the
    // only source of style names. InitMaps is called after the write so that IO sees the new file.
    void SetUp() override
    {
        ResetProgramFoldersForTests();
        HomePath = home.path();
        ProgramPath = QString();
        ContainerWriter w;
        w.add(QStringLiteral(" DEFAULT"), QByteArray("/* default */"));
        w.add(QStringLiteral("Quorvel Light"), QByteArray("@palette Window #fafafa\nQWidget { }\n"));
        w.add(QStringLiteral("Quorvel Dark"), QByteArray("@palette Window #202020\n@palette WindowText #e0e0e0\n"));
        ASSERT_TRUE(w.write(home.file(kStylesContainer)));
        IO::InitMaps();
        cfg = MakeConfiguration(QDateTime::currentDateTime());
        // The recorded apply reports success exactly when the style text parses. This lets a
        // broken member exercise the fallback.
        seams.apply = [this](const QByteArray &b) {
            applied.append(QString::fromUtf8(b));
            return ParsePresentationStyle(b).valid;
        };
        seams.applyDefault = [this] { applied.append(QStringLiteral("<default>")); };
        seams.selectMode = [this](const QString &m) { selected = m; };
        seams.recloneAll = [this] { ++reclones; };
    }
    // Resetting the folders and maps again keeps this fixture's temporary home from leaking into
    // the next test.
    void TearDown() override
    {
        ResetProgramFoldersForTests();
        IO::InitMaps();
    }

    qvtest::TempDir home;
    std::unique_ptr<TConfiguration> cfg;
    ViewerStyles vs;
    ViewerStyles::ModeSeams seams;
    QStringList applied;
    QString selected;
    int reclones = 0;
};

// The names come from the container in the order they were written. Choosing a style whose name
// ends in "Dark" selects the dark sheet, applies once and reclones the views once.
TEST_F(ModeChangeTest, DarkStyleSelectsTheDarkSheet)
{
    EXPECT_EQ(AvailableStyleNames(), (QStringList{" DEFAULT", "Quorvel Light", "Quorvel Dark"}));
    cfg->DisplayMode = QStringLiteral("Quorvel Dark");
    EXPECT_TRUE(vs.ModeChange(cfg.get(), seams));
    EXPECT_TRUE(vs.StyleDark);
    EXPECT_EQ(vs.StyleName, QStringLiteral("Quorvel Dark"));
    EXPECT_EQ(&vs.current(), &vs.RVStylesDark);
    EXPECT_EQ(applied.size(), 1);
    EXPECT_EQ(reclones, 1);
    EXPECT_FALSE(vs.ModeChange(cfg.get(), seams)); // the same style again: nothing
    cfg->DisplayMode = QStringLiteral("Quorvel Light");
    EXPECT_TRUE(vs.ModeChange(cfg.get(), seams));
    EXPECT_FALSE(vs.StyleDark);
}

// A preset dark object shows that the fallback clears the dark flag. For an unknown name or an
// empty one, the configuration, the style name and the selected mode all become " DEFAULT", and
// the default is the last thing applied.
TEST_F(ModeChangeTest, MissingStyleFallsBackToDefaultEverywhere)
{
    const QString cases[] = {QStringLiteral("Windows 10 Dark"), QString()};
    for (const QString &mode : cases) {
        ViewerStyles fresh; // coming from an applied dark style
        fresh.StyleDark = true;
        fresh.StyleName = QStringLiteral("Quorvel Dark");
        cfg->DisplayMode = mode;
        selected.clear();
        EXPECT_TRUE(fresh.ModeChange(cfg.get(), seams)) << qPrintable(mode);
        EXPECT_FALSE(fresh.StyleDark);
        EXPECT_EQ(cfg->DisplayMode, QStringLiteral(" DEFAULT"));
        EXPECT_EQ(fresh.StyleName, QStringLiteral(" DEFAULT"));
        EXPECT_EQ(selected, QStringLiteral(" DEFAULT"));
        EXPECT_EQ(applied.last(), QStringLiteral("<default>"));
        EXPECT_FALSE(fresh.ModeChange(cfg.get(), seams)); // and then nothing
    }
}

// The mode list names "Ghost Dark", but the container has no such member. The fallback to the
// default still happens, and the dark sheet is not chosen.
TEST_F(ModeChangeTest, ListedButUnusableMemberFallsBack)
{
    seams.modeList = [] { return QStringList{" DEFAULT", "Ghost Dark"}; };
    cfg->DisplayMode = QStringLiteral("Ghost Dark"); // listed, but not in the container
    vs.ModeChange(cfg.get(), seams);
    EXPECT_FALSE(vs.StyleDark);
    EXPECT_EQ(cfg->DisplayMode, QStringLiteral(" DEFAULT"));
}

// Without a configuration ModeChange reports no change and reclones nothing.
TEST_F(ModeChangeTest, NoModelDoesNothing)
{
    EXPECT_FALSE(vs.ModeChange(nullptr, seams));
    EXPECT_EQ(reclones, 0);
}

// "@style" names a widget style, and each "@palette" line sets a role to a "#rrggbb" colour.
// Remaining lines form the style sheet. An unknown role or an unreadable colour makes the whole
// text invalid.
TEST(PresentationStyle, ParsesPaletteStyleAndSheet)
{
    const PresentationStyle p =
        ParsePresentationStyle("@style Fusion\n@palette Window #101010\nQLabel { color: red; }\n");
    EXPECT_TRUE(p.valid);
    EXPECT_EQ(p.styleName, QStringLiteral("Fusion"));
    ASSERT_EQ(p.palette.size(), 1);
    EXPECT_EQ(p.palette.at(0).second, QColor(0x10, 0x10, 0x10));
    EXPECT_EQ(p.styleSheet, QStringLiteral("QLabel { color: red; }"));
    EXPECT_FALSE(ParsePresentationStyle("@palette NoSuchRole #101010\n").valid);
    EXPECT_FALSE(ParsePresentationStyle("@palette Window notacolour\n").valid);
}

// Returning to the default must give back the window colour that was in force before the styled
// one.
TEST(PresentationStyle, ApplyAndReturnToDefault)
{
    const QColor before = QApplication::palette().color(QPalette::Window);
    ASSERT_TRUE(ApplyPresentationStyle("@palette Window #123456\n"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56));
    ApplyDefaultPresentationStyle();
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), before);
}

// Each key's size is written in place. A single "&" is an accelerator and is not measured, while
// "&&" shows, and is measured, as one "&". Height is the line count times one line height.
TEST(GetSizes, AmpersandsLinesAndEmptyKeys)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(12);
    QMap<QString, QSizeF> q;
    for (const char *k : {"&Retrieve", "Retrieve", "A&&B", "A&B", "", "A\r\nB", "Wide line\r\nx\r\ny"})
        q.insert(QString::fromLatin1(k), QSizeF(-1, -1));
    GetSizes(font, q);
    EXPECT_EQ(q.value("&Retrieve"), q.value("Retrieve"));
    EXPECT_GT(q.value("Retrieve").width(), 0);
    EXPECT_GT(q.value("A&&B").width(), q.value("A&B").width()); // one "&" is measured
    EXPECT_EQ(q.value("").width(), 0);
    // Line height is taken from the two-line key and used as the unit for the three-line check.
    const double line = q.value("A\r\nB").height() / 2;
    EXPECT_GT(line, 0);
    EXPECT_DOUBLE_EQ(q.value("Wide line\r\nx\r\ny").height(), 3 * line);
    EXPECT_GT(q.value("Wide line\r\nx\r\ny").width(), q.value("A\r\nB").width());

    // the line height does not depend on the requested font
    QFont big = font;
    big.setPointSizeF(30);
    QMap<QString, QSizeF> q2{{QStringLiteral("A\r\nB"), QSizeF()}, {QStringLiteral("Retrieve"), QSizeF()}};
    GetSizes(big, q2);
    EXPECT_DOUBLE_EQ(q2.value("A\r\nB").height(), 2 * line);
    EXPECT_GT(q2.value("Retrieve").width(), q.value("Retrieve").width());
}

// The test is skipped where the Liberation fonts are absent. Where the Windows family itself is
// installed, nothing is asserted, because no substitute would be used.
TEST(Fonts, MissingWindowsFamiliesUseTheirMetricTwins)
{
    if (!QFontDatabase::families().contains(QStringLiteral("Liberation Sans")))
        GTEST_SKIP() << "Liberation fonts are not installed";
    InstallFontSubstitutes();
    if (!QFontDatabase::families().contains(QStringLiteral("Arial"))) {
        EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Arial"))).family(), QStringLiteral("Liberation Sans"));
    }
    if (!QFontDatabase::families().contains(QStringLiteral("Courier New"))) {
        EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Courier New"))).family(), QStringLiteral("Liberation Mono"));
    }
}

} // namespace

namespace {

// Each shipped style file under the source tree must parse. Only the light and dark files carry
// palette lines.
TEST(PresentationStyle, ShippedStylesParse)
{
    const struct {
        const char *file;
        bool hasPalette;
    } cases[] = {{"default.qss", false}, {"light.qss", true}, {"dark.qss", true}};
    for (const auto &c : cases) {
        QFile f(QStringLiteral(QV_SOURCE_DIR "/data/styles/") + QString::fromLatin1(c.file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.file;
        const PresentationStyle p = ParsePresentationStyle(f.readAll());
        EXPECT_TRUE(p.valid) << c.file;
        EXPECT_EQ(!p.palette.isEmpty(), c.hasPalette) << c.file;
    }
}

} // namespace

namespace {

// Builds text, then an outer table, then a second table inside that table's only cell. Both tables
// share the ground and line colours, so the check can see whether the rule reaches nested tables.
RichDocument tableDocument(quint32 ground, quint32 line)
{
    RichDocument d;
    d.addText(QStringLiteral("before"), 0, 0);
    const int t = d.addTable(1, 1, 0);
    d.table(t)->style().color = ground;
    d.table(t)->style().borderColor = line;
    d.table(t)->style().cellBorderColor = line;
    RichDocument &cell = d.table(t)->cell(0, 0);
    const int inner = cell.addTable(1, 1, 0);
    cell.table(inner)->style().color = ground;
    cell.table(inner)->style().cellBorderColor = line;
    return d;
}

} // namespace

// The rows show that white ground with black lines met under the dark style, or a dark ground with
// white lines met under the light style, loses its ground (0) and takes lines fit for the chosen
// style. A table that already matches, a coloured ground or no ground at all is left as it was.
TEST(ViewerStyles, TablesMadeUnderTheOtherStyleFollowTheChosenOne)
{
    const struct {
        const char *what;
        quint32 ground, line;
        bool dark;
        quint32 wantGround, wantLine;
    } cases[] = {
        {"light-made table, now dark", 0xFFFFFFFFu, 0xFF000000u, true, 0, 0xFFFFFFFFu},
        {"dark-made table, now light", 0xFF1E1E1Eu, 0xFFFFFFFFu, false, 0, 0xFF000000u},
        {"dark-made table, still dark", 0xFF1E1E1Eu, 0xFFFFFFFFu, true, 0xFF1E1E1Eu, 0xFFFFFFFFu},
        {"light-made table, still light", 0xFFFFFFFFu, 0xFF000000u, false, 0xFFFFFFFFu, 0xFF000000u},
        {"a coloured ground stays", 0xFF6495EDu, 0xFF808080u, true, 0xFF6495EDu, 0xFF808080u},
        {"no ground stays none", 0, 0xFF000000u, false, 0, 0xFF000000u},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RichDocument d = tableDocument(c.ground, c.line);
        FollowStyleInTables(d, c.dark);
        // Item 0 is the text, so the outer table is item 1.
        const RichTable *t = d.table(1);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->style().color, c.wantGround);
        EXPECT_EQ(t->style().borderColor, c.wantLine);
        EXPECT_EQ(t->style().cellBorderColor, c.wantLine);
        const RichTable *inner = t->cell(0, 0).table(0);
        ASSERT_TRUE(inner);
        EXPECT_EQ(inner->style().color, c.wantGround);
        EXPECT_EQ(inner->style().cellBorderColor, c.wantLine);
        EXPECT_EQ(d.itemText(0), QStringLiteral("before"));
    }
}

// A light band (coloured strips, the light web view) under the shipped dark
// style: its text, its choices' texts and a ticked box's tick stay dark on light.
TEST(PresentationStyle, LightBandsStayReadableInTheDarkStyle)
{
    QFile f(QStringLiteral(QV_SOURCE_DIR "/data/styles/dark.qss"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(ApplyPresentationStyle(f.readAll()));
    // The guard restores the default even when an ASSERT below returns early, so later tests do
    // not run under the dark palette.
    const auto restore = qScopeGuard([] { ApplyDefaultPresentationStyle(); });
    QWidget band;
    SetLightBand(&band, QColor(255, 255, 160));
    auto *box = new QCheckBox(QStringLiteral("have video links"), &band);
    auto *choice = new QRadioButton(QStringLiteral("a choice"), &band);
    auto *label = new QLabel(QStringLiteral("Searching"), &band);
    // Each child of the band must inherit dark inks and light grounds, even though the application
    // palette is dark.
    for (QWidget *w : {static_cast<QWidget *>(box), static_cast<QWidget *>(choice), static_cast<QWidget *>(label)}) {
        const QPalette p = w->palette();
        EXPECT_LT(p.color(QPalette::WindowText).lightnessF(), 0.3) << w->metaObject()->className();
        EXPECT_LT(p.color(QPalette::ButtonText).lightnessF(), 0.3) << w->metaObject()->className();
        EXPECT_LT(p.color(QPalette::Text).lightnessF(), 0.3) << w->metaObject()->className();
        EXPECT_GT(p.color(QPalette::Base).lightnessF(), 0.8) << w->metaObject()->className();
        EXPECT_GT(p.color(QPalette::Window).lightnessF(), 0.6) << w->metaObject()->className();
        // Disabled, it lies on the band's light grounds, not the dark style's,
        // and its dimmed text still reads there.
        EXPECT_EQ(p.color(QPalette::Disabled, QPalette::Window), p.color(QPalette::Active, QPalette::Window))
            << w->metaObject()->className();
        EXPECT_EQ(p.color(QPalette::Disabled, QPalette::Base), p.color(QPalette::Active, QPalette::Base))
            << w->metaObject()->className();
        const struct {
            QPalette::ColorRole ink, ground;
        } disabled[] = {{QPalette::WindowText, QPalette::Window},
                        {QPalette::ButtonText, QPalette::Button},
                        {QPalette::Text, QPalette::Base}};
        for (const auto &d : disabled)
            EXPECT_GE(ContrastRatio(p.color(QPalette::Disabled, d.ink), p.color(QPalette::Disabled, d.ground)),
                      kTextContrast)
                << w->metaObject()->className() << " disabled role " << int(d.ink);
    }
    // A page in the light web view: dark text on white, as pages are written for.
    std::unique_ptr<WebView> web(makeLightWebView(
        [](const QUrl &, QString &html, QString &) {
            html = QStringLiteral("<p>Page text</p>");
            return true;
        },
        nullptr));
    auto *page = web->findChild<QTextBrowser *>();
    ASSERT_TRUE(page);
    EXPECT_LT(page->palette().color(QPalette::Text).lightnessF(), 0.3);
    EXPECT_GT(page->palette().color(QPalette::Base).lightnessF(), 0.9);

    // The tick shows: a ticked box differs plainly from an unticked one.
    band.resize(200, 100);
    box->setGeometry(0, 0, 180, 24);
    choice->move(0, 30);
    label->move(0, 60);
    box->setChecked(false);
    // The grab is limited to the box, so only a change in the box's own pixels can differ between
    // the two images.
    const QImage off = band.grab(box->geometry()).toImage();
    box->setChecked(true);
    const QImage on = band.grab(box->geometry()).toImage();
    // A screenshot of the whole band is saved only when QV_SHOTS_DIR is set, for a visual check.
    if (!qEnvironmentVariableIsEmpty("QV_SHOTS_DIR"))
        band.grab().save(qEnvironmentVariable("QV_SHOTS_DIR") + QStringLiteral("/h5-dark-light-band.png"));
    ASSERT_EQ(on.size(), off.size());
    int darkOn = 0, darkOff = 0;
    // Only a square of up to 20 pixels at the top left is counted. More than 8 extra dark pixels
    // there when ticked shows the tick itself is drawn in a dark ink.
    const int indicator = qMin(on.height(), 20);
    for (int y = 0; y < indicator; ++y)
        for (int x = 0; x < indicator; ++x) {
            darkOn += QColor(on.pixel(x, y)).lightnessF() < 0.35;
            darkOff += QColor(off.pixel(x, y)).lightnessF() < 0.35;
        }
    EXPECT_GT(darkOn, darkOff + 8) << darkOn << " " << darkOff;
}
