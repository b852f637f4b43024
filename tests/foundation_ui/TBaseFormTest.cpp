/*
 * Checks how the base window remembers its place: the first RecordSize call or resize writes
 * nothing, later ones store the outer frame, state and splitter list under Forms in the user
 * settings, and a new window restores them only when the Options record has a FormPos attribute
 * and the spot fits a display. Probe stands in for a derived window with one left, splitter and
 * right control and keeps what SetAttributes receives. The fixture fakes one 1920 by 1040 display
 * and turns RememberDisplay on, and afterwards resets the configuration and clears the main
 * window.
 */
#include "foundation/ui/TBaseForm.h"

#include "foundation/Configuration.h"
#include "foundation/ErrorLog.h"
#include "foundation/IniStrings.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "platform/ui/FakeServices.h"
#include "tests/support/lib/ScopedFolders.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

using namespace qv;

namespace {

// A base window with one vertical splitter pair, as the windows built on it have.
class Probe : public TBase
{
public:
    // Left, splitter and right sit side by side: 100 wide, a 4-wide bar at 100, then the right
    // control at 104, so a moved splitter shows in their x and width.
    Probe()
    {
        setObjectName(QStringLiteral("Probe"));
        left = new QWidget(this);
        splitter = new QWidget(this);
        right = new QWidget(this);
        left->setGeometry(0, 0, 100, 100);
        splitter->setGeometry(100, 0, 4, 100);
        right->setGeometry(104, 0, 100, 100);
    }
    // Whatever a test puts in rememberOut becomes the Remember list that a recording stores.
    void RecordAttributes(QStringList &remember) override { remember << rememberOut; }
    // Keeps the arguments so tests can see whether restoring reached the splitters and with which
    // client size; -1 means it was never called.
    void SetAttributes(const QStringList &remember, float w, float h) override
    {
        applied = remember;
        appliedW = w;
        appliedH = h;
        for (const QString &r : remember)
            SetScrollBar(r, left, right, splitter, w, h);
    }
    QWidget *left, *splitter, *right;
    QStringList rememberOut;
    QStringList applied;
    float appliedW = -1, appliedH = -1;
};

void settleEvents()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

class BaseWindowTest : public ::testing::Test
{
protected:
    qvtest::ScopedFolders folders;
    qv::ScopedFakeServices fakes;
    void SetUp() override
    {
        EnsureConfiguration().RememberDisplay = true;
        // One 1920 by 1040 display as primary gives the placement checks a fixed screen to fit
        // into.
        fakes.displays.value.displays = {qv::DisplayRect{0, 0, 1920, 1040}};
        fakes.displays.value.primary = 0;
    }
    void TearDown() override
    {
        ResetConfigurationForTests();
        // Clears the main window so the next test does not keep a pointer to a window its own test
        // already destroyed.
        TBase::SetMainWindow(nullptr);
    }
    std::unique_ptr<IniString> stored(const QString &name = QStringLiteral("Probe"))
    {
        TQXMemIniFile fresh(folders.userFile());
        // The stored text is prefixed with its key so IniString parses it as a whole name=value
        // entry.
        return IniString::FromString(name + '=' + fresh.ReadString(QStringLiteral("Forms"), name, QString()));
    }
    void storeOptions(const QString &storedValue)
    {
        UserIni->WriteString(QStringLiteral("Options"), QStringLiteral("Options"), storedValue);
    }
};

} // namespace

TEST_F(BaseWindowTest, FirstResizeWritesNothingTheSecondDoes)
{
    std::unique_ptr<Probe> w(TBase::Make<Probe>());
    w->rememberOut = QStringList{QStringLiteral("VertSplit=true,0.2500")};
    w->show();
    settleEvents();
    // After only showing, nothing has been written and creating is still true.
    EXPECT_FALSE(QFile::exists(folders.userFile()));
    EXPECT_TRUE(w->creating);

    w->resize(500, 400);
    settleEvents();
    const auto node = stored();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->attr.value(QStringLiteral("State")), QStringLiteral("Normal"));
    const QRect outer = w->frameGeometry();
    EXPECT_EQ(outer.size() - w->size(), w->frameGeometry().size() - QSize(500, 400)); // outer size is stored
    // The stored value is the frame rectangle as left,top@width,height, in outer units rather than
    // the 500 by 400 client size.
    EXPECT_EQ(node->value,
              QStringList{
                  QStringLiteral("%1,%2@%3,%4").arg(outer.x()).arg(outer.y()).arg(outer.width()).arg(outer.height())});
    EXPECT_EQ(node->attrs.value(QStringLiteral("Remember")), w->rememberOut);
}

TEST_F(BaseWindowTest, NothingIsRecordedWithoutTheModelOrItsOption)
{
    std::unique_ptr<Probe> w(TBase::Make<Probe>());
    // The first call only ends the creating phase; after it, the option turned off and then no
    // configuration at all each give empty text too.
    EXPECT_TRUE(w->RecordSize().isEmpty()); // the first call never records
    Configuration->RememberDisplay = false;
    EXPECT_TRUE(w->RecordSize().isEmpty());
    ResetConfigurationForTests();
    EXPECT_TRUE(w->RecordSize().isEmpty());
    EXPECT_FALSE(QFile::exists(folders.userFile()));
}

TEST_F(BaseWindowTest, MaximizedKeepsTheLastNormalGeometryAndRestoresIt)
{
    QRect normalOuter;
    {
        std::unique_ptr<Probe> w(TBase::Make<Probe>());
        w->show();
        settleEvents();
        w->setGeometry(40, 50, 600, 450);
        settleEvents();
        normalOuter = w->frameGeometry();
        w->showMaximized();
        settleEvents();
        const auto node = stored();
        ASSERT_TRUE(node);
        EXPECT_EQ(node->attr.value(QStringLiteral("State")), QStringLiteral("Maximized"));
        EXPECT_EQ(node->value, QStringList{QStringLiteral("%1,%2@%3,%4")
                                               .arg(normalOuter.x())
                                               .arg(normalOuter.y())
                                               .arg(normalOuter.width())
                                               .arg(normalOuter.height())});
    }
    // Restored: placed by that entry, then maximized.
    UserIni = std::make_shared<TQXMemIniFile>(folders.userFile());
    // Only the presence of FormPos matters, so even false turns restoring on.
    storeOptions(QStringLiteral("\"attr=FormPos=false\""));
    std::unique_ptr<Probe> again(TBase::Make<Probe>());
    // The stored Maximized state is applied while the window is built, before it is shown;
    // showNormal then reveals the normal frame kept in the entry.
    EXPECT_TRUE(again->windowState() & Qt::WindowMaximized);
    again->show();
    settleEvents();
    again->showNormal();
    settleEvents();
    EXPECT_EQ(again->frameGeometry(), normalOuter);
}

TEST_F(BaseWindowTest, RestoreFollowsOptionsStateAndDisplayRules)
{
    // Client sizes are the stored box less 16 by 39: 300 by 200 gives 284 by 161, 17 by 40 gives 1
    // by 1, and 16 by 39 is too small. A box at 1770 would reach 1970, past the 1920-wide display.
    const struct {
        const char *formPos; // attribute FormPos of the options record; null: record without it
        bool optionsRecord;  // whether [Options] Options exists at all
        QStringList value;   // stored place entries
        const char *state;   // null: no State attribute
        bool remember;       // a Remember list is stored
        bool placed;
        bool maximized;
        float w, h; // client area given to SetAttributes (-1: not called)
    } cases[] = {
        {"true", true, {"10,20@300,200"}, "Normal", true, true, false, 284, 161},
        {"false", true, {"10,20@300,200"}, nullptr, true, true, false, 284, 161},     // presence decides, not the value
        {nullptr, false, {"10,20@300,200"}, "Maximized", true, false, false, -1, -1}, // nothing, splitters neither
        {nullptr, true, {"10,20@300,200"}, nullptr, true, false, false, -1, -1},      // record without FormPos
        {"true", true, {"-5,20@300,200"}, nullptr, false, false, false, -1, -1},      // off the display
        {"true", true, {"1770,20@300,200"}, nullptr, false, false, false, -1, -1},    // 200-unit box does not fit
        {"true", true, {"10,20@300,200"}, "Minimized", false, true, false, -1, -1},
        {"true", true, {"10,20@300,200"}, "Maximized", false, true, true, -1, -1},
        {"true", true, {"10,20@300,200", "11,21@300,200"}, nullptr, true, false, false, -1, -1}, // two entries
        {"true", true, {"10,20@16,39"}, nullptr, true, true, false, -1, -1}, // too small for splitters
        {"true", true, {"10,20@17,40"}, nullptr, true, true, false, 1, 1},
        {"true", true, {"-5,20@300,200"}, nullptr, true, false, false, 284, 161}, // sizes still reach the splitters
    };
    int row = 0;
    for (const auto &c : cases) {
        ++row;
        // Each row installs a new settings object on its own path before writing its Options and
        // Forms entries.
        UserIni = std::make_shared<TQXMemIniFile>(folders.userFile() + QStringLiteral(".none"));
        if (c.optionsRecord) {
            IniString options(QStringLiteral("Options"));
            // An unrelated attribute keeps the record non-empty when FormPos is left out.
            options.attr.insert(QStringLiteral("Other"), QStringLiteral("1"));
            if (c.formPos)
                options.attr.insert(QStringLiteral("FormPos"), QString::fromUtf8(c.formPos));
            storeOptions(options.StoredValue());
        }
        IniString form(QStringLiteral("Probe"));
        form.value = c.value;
        if (c.state)
            form.attr.insert(QStringLiteral("State"), QString::fromUtf8(c.state));
        if (c.remember)
            form.attrs.insert(QStringLiteral("Remember"), {QStringLiteral("VertSplit=true,0.5")});
        UserIni->WriteString(QStringLiteral("Forms"), QStringLiteral("Probe"), form.StoredValue());
        std::unique_ptr<Probe> w(TBase::Make<Probe>());
        EXPECT_EQ(w->pos() == QPoint(10, 20), c.placed) << "row " << row;
        EXPECT_EQ(bool(w->windowState() & Qt::WindowMaximized), c.maximized) << "row " << row;
        // No row ends minimized, not even one whose stored state is Minimized.
        EXPECT_FALSE(w->windowState() & Qt::WindowMinimized) << "row " << row;
        EXPECT_EQ(w->appliedW, c.w) << "row " << row;
        EXPECT_EQ(w->appliedH, c.h) << "row " << row;
        if (c.w > 100) {
            EXPECT_EQ(w->left->width(), 142) << "row " << row; // round(284 * 0.5)
        }
    }
}

TEST_F(BaseWindowTest, SplitterEntryMovesTheControlPair)
{
    std::unique_ptr<Probe> w(TBase::Make<Probe>());
    // With the second control off, the first takes the full 800 width, the bar goes to 800 times
    // 0.25 = 200, and the right control starts after the 4-wide bar at 204; both are hidden.
    w->SetScrollBar(QStringLiteral("VertSplit=false,0.25"), w->left, w->right, w->splitter, 800, 600);
    EXPECT_EQ(w->left->width(), 800);
    EXPECT_EQ(w->splitter->x(), 200);
    EXPECT_EQ(w->right->x(), 204);
    EXPECT_TRUE(w->splitter->isHidden());
    EXPECT_TRUE(w->right->isHidden());

    // 800 times 0.3333 is 266.64, which rounds to 267.
    w->SetScrollBar(QStringLiteral("VertSplit=true,0.3333"), w->left, w->right, w->splitter, 800, 600);
    EXPECT_EQ(w->left->width(), 267);
    EXPECT_EQ(w->splitter->x(), 267);
    EXPECT_EQ(w->right->x(), 271);
    EXPECT_FALSE(w->right->isHidden());

    // A fraction above 1 is not applied, so the pair keeps the previous layout.
    w->SetScrollBar(QStringLiteral("VertSplit=true,1.5"), w->left, w->right, w->splitter, 800, 600);
    EXPECT_EQ(w->left->width(), 267);
}

TEST_F(BaseWindowTest, CtrlF4ClosesABaseWindowButNotTheMainOne)
{
    std::unique_ptr<Probe> main(TBase::Make<Probe>());
    std::unique_ptr<Probe> other(TBase::Make<Probe>());
    TBase::SetMainWindow(main.get());
    main->show();
    other->show();
    settleEvents();
    // Ctrl+F4 goes to both windows; only the one not set as main closes.
    for (TBase *w : {static_cast<TBase *>(main.get()), static_cast<TBase *>(other.get())}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F4, Qt::ControlModifier);
        QApplication::sendEvent(w, &press);
    }
    settleEvents();
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(other->isVisible());

    QKeyEvent plain(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    QApplication::sendEvent(main.get(), &plain);
    EXPECT_TRUE(main->isVisible());
}

TEST_F(BaseWindowTest, FailedSettingsWriteIsReportedOnce)
{
    // A path inside folders the test never creates, so saving the settings cannot succeed.
    UserIni = std::make_shared<TQXMemIniFile>(folders.root() + QStringLiteral("/no/such/folder/x.ini"));
    std::unique_ptr<Probe> w(TBase::Make<Probe>());
    EXPECT_TRUE(w->RecordSize().isEmpty());
    // Each later call still returns the recorded text and throws nothing although saving fails.
    for (int i = 0; i < 3; ++i)
        EXPECT_NO_THROW(EXPECT_FALSE(w->RecordSize().isEmpty()));
    bool closed = true;
    EXPECT_NO_THROW(w->FormClose(closed));
    const QByteArray log = qvtest::readFile(ErrorLogPath());
    // Three failed recordings plus the close leave a single error-log line.
    EXPECT_EQ(log.count("Window positions could not be saved"), 1) << log.constData();
}

TEST_F(BaseWindowTest, RecordingReplacesSplittersAndKeepsOtherStoredParts)
{
    IniString old(QStringLiteral("Probe"));
    old.value = {QStringLiteral("1,2@3,4")};
    old.attr.insert(QStringLiteral("Extra"), QStringLiteral("kept"));
    old.attrs.insert(QStringLiteral("Remember"), {QStringLiteral("VertSplit=true,0.1000")});
    UserIni->WriteString(QStringLiteral("Forms"), QStringLiteral("Probe"), old.StoredValue());

    std::unique_ptr<Probe> w(TBase::Make<Probe>());
    w->RecordSize(); // the first call records nothing
    const QString text = w->RecordSize();
    const auto node = stored();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->ToString(), text);
    // Probe's rememberOut is empty here, so the stored Remember list is dropped rather than kept
    // from before.
    EXPECT_FALSE(node->attrs.contains(QStringLiteral("Remember"))); // the window has no splitters now
    EXPECT_EQ(node->attr.value(QStringLiteral("Extra")), QStringLiteral("kept"));
    // The value now holds the window's current frame instead of the old 1,2@3,4.
    EXPECT_NE(node->value, old.value);
}
