// Pictures of the customization window and of each panel arrangement, light
// and dark, for looking at by eye. Runs only when QV_SHOTS_DIR names a folder.
#include "tests/customization/ProgramFixture.h"

#include "customization/hymn/PlayTimeScan.h"
#include "platform/core/RichDocument.h"
#include "platform/ui/RichView.h"
#include "platform/ui/TabControl.h"
#include "tests/support/lib/ScopedFolders.h"
#include "viewer/contents/ContentsTree.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>

using namespace qv;
using qvtest::Program;

namespace {

// Pending events are pumped first so the last change is laid out and painted. The widget's grab is
// then saved as name.png in the folder QV_SHOTS_DIR names.
void shoot(QWidget *w, const QString &name)
{
    QApplication::processEvents();
    w->grab().save(QDir(qEnvironmentVariable("QV_SHOTS_DIR")).filePath(name + QStringLiteral(".png")));
}

// Gives the main window content for the pictures: one contents-tree panel and two rich-text
// panels, each made from a Show record with its own Tags and Book. The tree gets four top-level
// books of three chapters each, and only the first book is expanded.
void fillMainWindow(TViewer *v)
{
    auto show = [](const QString &tags) {
        auto r = std::make_shared<IniString>(QStringLiteral("Show"));
        r->attr.insert(QStringLiteral("Tags"), tags);
        r->attr.insert(QStringLiteral("Book"), QStringLiteral("KJV"));
        return r;
    };
    QPointer<TabItem> first;
    TAppPanel *tree = v->NewPanel(show(QStringLiteral("0")), QStringLiteral("King James Version"),
                                  QStringLiteral("KJV"), ptTreeView, first, nullptr, true);
    QTreeWidget *tv = tree->GetTreeView();
    new ContentsTree(tv);
    for (const char *b : {"Genesis", "Exodus", "Leviticus", "Numbers"}) {
        auto *top = new QTreeWidgetItem(tv, {QString::fromLatin1(b)});
        for (int ch = 1; ch <= 3; ++ch)
            new QTreeWidgetItem(top, {QStringLiteral("Chapter %1").arg(ch)});
    }
    tv->expandItem(tv->topLevelItem(0));
    for (const char *name : {"Gen 1", "John 1"}) {
        TAppPanel *p = v->NewPanel(show(QString::fromLatin1(name)), QString::fromLatin1(name),
                                   QString::fromLatin1(name), ptRichView, first, nullptr, true);
        RichDocument doc;
        doc.addTextNewLine(QStringLiteral("%1").arg(QString::fromLatin1(name)), 3);
        doc.addTextNewLine(QStringLiteral("In the beginning was the Word, and the Word was with God, and the Word "
                                          "was God. The same was in the beginning with God."),
                           0);
        p->GetRichView()->setRichDocument(doc);
    }
}

} // namespace

TEST(SettingsScreenshots, CustomizationWindowAndArrangements)
{
    if (qEnvironmentVariableIsEmpty("QV_SHOTS_DIR"))
        GTEST_SKIP() << "set QV_SHOTS_DIR to take the pictures";
    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
    Program program{fakes};
    // The styles are packed and a hymn record is written to the shared settings file before start,
    // so the program finds both when it starts.
    Program::packStyles();
    IniString hyx(QStringLiteral("HYX"));
    hyx.attr.insert(QStringLiteral("Audio"), QStringLiteral("/media/hymns/audio"));
    hyx.attr.insert(QStringLiteral("Images"), QStringLiteral("/media/hymns/tif"));
    hyx.attr.insert(QStringLiteral("Times"), QStringLiteral("2025-03-30T14:30:15.250Z"));
    Program::store(true, hyx);
    program.start(1200, 760);
    fillMainWindow(program.viewer);
    TCustomization *c = program.custom;
    // The customization window is opened through the utility tab's button, as a user would click
    // it.
    Program::click(ViewerTestAccess::utility(*program.viewer).btCustomization);

    for (const char *mode : {"Quorvel Light", "Quorvel Dark"}) {
        // The mode name's second word in lower case, "light" or "dark", becomes part of the file
        // names.
        const QString tone = QString::fromLatin1(mode).section(QLatin1Char(' '), 1).toLower();
        Program::chooseByKeys(c->cbMode, QString::fromLatin1(mode));
        c->RecordOptions();
        shoot(c, QStringLiteral("customization-") + tone);
        // Besides the top of the window, a second picture is taken scrolled to the bottom. The
        // scroll is reset before the arrangement pictures.
        QScrollBar *bar = c->VertScrollBox1->verticalScrollBar();
        bar->setValue(bar->maximum());
        shoot(c, QStringLiteral("customization-hymns-") + tone);
        bar->setValue(0);
        for (const char *display : {"TWO Panels, side by side", "TWO Panels, over/under", "ONE Panel"}) {
            Program::chooseByKeys(c->cbManageDisplay, QString::fromLatin1(display));
            c->RecordOptions();
            // The file-name part is the text after the last comma, trimmed, with spaces and
            // slashes turned into hyphens and then lower-cased. "TWO Panels, over/under" gives
            // "over-under", and "ONE Panel", which has no comma, gives "one-panel".
            const QString arrangement = QString::fromLatin1(display)
                                            .section(QLatin1Char(','), -1)
                                            .trimmed()
                                            .replace(QLatin1Char(' '), QLatin1Char('-'))
                                            .replace(QLatin1Char('/'), QLatin1Char('-'))
                                            .toLower();
            shoot(program.viewer, QStringLiteral("main-") + arrangement + QLatin1Char('-') + tone);
        }
    }
    // The loop ended on the dark mode, so this picture stays dark. The light picture below first
    // switches to the utility tab.
    Program::chooseByKeys(c->cbManageDisplay, QStringLiteral("TWO Panels, side by side"));
    Program::chooseByKeys(c->cbManagePanel, QStringLiteral("Tabs (Bottom)"));
    Program::chooseByKeys(c->cbManageFontSize, QStringLiteral("16"));
    c->RecordOptions();
    shoot(program.viewer, QStringLiteral("main-tabs-bottom-size16-dark"));
    program.viewer->TabControlLeft()->setCurrentItem(program.viewer->UtilityTab());
    Program::chooseByKeys(c->cbManagePanel, QStringLiteral("Tabs (Default)"));
    Program::chooseByKeys(c->cbMode, QStringLiteral("Quorvel Light"));
    c->RecordOptions();
    shoot(program.viewer, QStringLiteral("main-open-tab-size16-light"));
}

// The customization window during a scan whose message is far wider than the
// window: the message is cut with an ellipsis, the "+" buttons stay in sight.
TEST(SettingsScreenshots, CustomizationWindowDuringAScanWithALongMessage)
{
    if (qEnvironmentVariableIsEmpty("QV_SHOTS_DIR"))
        GTEST_SKIP() << "set QV_SHOTS_DIR to take the pictures";
    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
    Program program{fakes};
    program.start(1200, 760);
    TCustomization *c = program.custom;
    Program::click(ViewerTestAccess::utility(*program.viewer).btCustomization);
    QScrollBar *bar = c->VertScrollBox1->verticalScrollBar();
    bar->setValue(bar->maximum());
    // The message is about 330 characters long, because its folder part alone repeats a
    // 24-character text 12 times, giving 288 characters.
    Q_EMIT PlayTimesScan().progress(QStringLiteral("Err: ") + QStringLiteral("/media/hymns/audio/") +
                                    QStringLiteral("a very long folder name ").repeated(12) +
                                    QStringLiteral("101 - Hymn.mp3: the file could not be opened"));
    shoot(c, QStringLiteral("h3-customization-long-message"));
}
