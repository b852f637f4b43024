// Readable in both styles: the user chooses "Quorvel Light" or "Quorvel Dark"
// in the customization window, and every text, glyph and box outline of the
// program's windows, as rendered, stands out from what lies behind it (text
// 4.5:1, glyphs and box outlines 3:1), hovered and not, checked and not,
// focused and not, enabled and not; scroll bars' handles from their grooves.
// A disabled button looks disabled, yet its text reads.
// QV_SHOTS_DIR set: the windows are saved as <style>-<window>.png;
// QV_SURVEY set: every reading is printed.
#include "tests/app/StartedProgram.h"
#include "tests/app/StartupFixture.h"

#include "customization/settings/CustomizationForm.h"
#include "customization/tools/DirPicker.h"
#include "foundation/BookFileOrder.h"
#include "foundation/ContainerWriter.h"
#include "foundation/IniStrings.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXIO.h"
#include "platform/core/RichDocument.h"
#include "platform/ui/RichView.h"
#include "platform/ui/TabControl.h"
#include "search/ByReferenceForm.h"
#include "search/SimpleSearchForm.h"
#include "tests/support/lib/Contrast.h"
#include "tests/support/lib/EventPump.h"
#include "tests/support/lib/TempDir.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/main/OpenCommand.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerTestAccess.h"
#include "viewer/menus/MenuForm.h"
#include "viewer/open/HelpBook.h"
#include "viewer/open/OpenTab.h"
#include "viewer/panels/FixedTabBar.h"
#include "viewer/styles/ViewerStyles.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QToolTip>

#include <iostream>

using namespace qv;
using qvtest::InkReading;
using qvtest::readInk;

namespace {

const char *const kStyles[] = {"Quorvel Light", "Quorvel Dark"};
// A ground set apart from its window by less than this belongs to it (a
// white field on a light grey window is about 1.1:1).
constexpr double kStripApart = 1.5;
// A disabled text's ink against the same text enabled: a change the eye
// sees at a glance.
constexpr double kDisabledApart = 1.75;

struct Reading {
    std::string what;
    InkReading ink;
    double least;
};

class StyleContrastTest : public qvtest::StartupFixture
{
protected:
    void startProgram()
    {
        RunStartup(ProgramStages({}, {}), [] { return 0; });
        ASSERT_TRUE(Viewer && Customization && DirectoryPicker);
        Viewer->resize(1200, 800);
        Viewer->FormPaint(); // the first paint's start-up fills the settings model
        qvtest::settle();
        ASSERT_TRUE(Configuration);
        qvtest::installShippedStyles();
        Viewer->move(0, 0);
        Viewer->show();
        // The start's own loads (the help book among them) bring their tabs
        // forward when they end: let them end before anything is read.
        ASSERT_TRUE(qvtest::waitFor([] {
            const auto *help = dynamic_cast<HelpBook *>(Viewer->peer<HelpDuty>());
            return ViewerTestAccess::startup(*Viewer).initialloaddone && (!help || !help->loading());
        }));
        qvtest::settle();
        Viewer->TabControlLeft()->setCurrentItem(Viewer->UtilityTab());
        qvtest::settle();
    }
    void TearDown() override
    {
        ApplyDefaultPresentationStyle();
        StartupFixture::TearDown();
    }

    // The user's way: the customization window, the style's entry, Save.
    void chooseStyle(const char *style)
    {
        const QString name = QString::fromLatin1(style);
        QTest::mouseClick(Viewer->OpenTabButton(OpenCommand::Customization), Qt::LeftButton);
        qvtest::settle();
        QComboBox *box = Customization->cbMode;
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < box->count() && box->currentText() != name; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        ASSERT_EQ(box->currentText(), name);
        QTest::mouseClick(Customization->btSave, Qt::LeftButton);
        qvtest::settle();
        ASSERT_EQ(Viewer->Styles().StyleName, name);
        ASSERT_EQ(Viewer->Styles().StyleDark, name.endsWith(QLatin1String("Dark")));
        Customization->hide();
        qvtest::settle();
    }

    void note(const std::string &what, const InkReading &r, double least) { read.push_back({what, r, least}); }

    // Every reading must reach its least contrast; a history strip must be
    // no further from its window than a field's ground is.
    void expectReadable()
    {
        ASSERT_FALSE(read.empty());
        const bool survey = qEnvironmentVariableIsSet("QV_SURVEY");
        for (const Reading &r : read) {
            if (survey)
                std::cerr << "  " << r.what << ": " << r.ink << "\n";
            EXPECT_GE(r.ink.ratio, r.least) << r.what << ": " << r.ink;
        }
        for (const Reading &r : strips) {
            if (survey)
                std::cerr << "  " << r.what << ": " << r.ink << "\n";
            EXPECT_LT(r.ink.ratio, kStripApart) << r.what << ": " << r.ink;
        }
        // The focused frame is another colour than the frame without focus.
        for (const FocusLook &f : focusShown) {
            const int apart = std::max({std::abs(f.focused.red() - f.unfocused.red()),
                                        std::abs(f.focused.green() - f.unfocused.green()),
                                        std::abs(f.focused.blue() - f.unfocused.blue())});
            EXPECT_GE(apart, 48) << f.what << ": " << f.focused.name().toStdString() << ", without focus "
                                 << f.unfocused.name().toStdString();
        }
    }

    static void save(QWidget *w, const char *style, const QString &name)
    {
        const QString shots = qEnvironmentVariable("QV_SHOTS_DIR");
        if (shots.isEmpty())
            return;
        QDir().mkpath(shots);
        const QString s = QString::fromLatin1(style).split(QLatin1Char(' ')).last();
        EXPECT_TRUE(w->grab().save(shots + QStringLiteral("/%1-%2.png").arg(s, name)));
    }

    // A widget shows whole: in a shown window and not scrolled out of sight.
    static bool showsWhole(QWidget *c, QWidget *w)
    {
        return c->isVisibleTo(w) && c->visibleRegion().boundingRect() == c->rect();
    }
    static QRect in(QWidget *w, QWidget *c, const QRect &r) { return QRect(c->mapTo(w, r.topLeft()), r.size()); }

    // Every text a user reads in window w: labels, captions of buttons, check
    // boxes and tabs, combo boxes, inputs and their hints.
    void readTexts(QWidget *w, const std::string &where)
    {
        const QImage img = w->grab().toImage();
        for (QWidget *c : w->findChildren<QWidget *>()) {
            if (!showsWhole(c, w))
                continue;
            const std::string name = where + "/" + c->metaObject()->className() + ":" + c->objectName().toStdString() +
                                     (c->isEnabled() ? "" : " (disabled)");
            const auto text = [&](const QString &t, const QRect &r) {
                note(name + " '" + t.left(40).toStdString() + "'", readInk(img, in(w, c, r)), kTextContrast);
            };
            if (auto *l = qobject_cast<QLabel *>(c); l && !l->text().trimmed().isEmpty()) {
                text(l->text(), l->contentsRect());
            } else if (auto *b = qobject_cast<QAbstractButton *>(c); b && !b->text().isEmpty()) {
                QStyleOptionButton o;
                o.initFrom(b);
                o.text = b->text();
                if (qobject_cast<QCheckBox *>(b))
                    text(b->text(), b->style()->subElementRect(QStyle::SE_CheckBoxContents, &o, b));
                else if (qobject_cast<QRadioButton *>(b))
                    text(b->text(), b->style()->subElementRect(QStyle::SE_RadioButtonContents, &o, b));
                else
                    text(b->text(), b->rect().adjusted(4, 4, -4, -4));
            } else if (auto *cb = qobject_cast<QComboBox *>(c); cb && !cb->currentText().isEmpty()) {
                text(cb->currentText(), cb->rect().adjusted(4, 4, -22, -4));
            } else if (auto *e = qobject_cast<QLineEdit *>(c);
                       e && (!e->text().isEmpty() || !e->placeholderText().isEmpty())) {
                text(e->text().isEmpty() ? e->placeholderText() : e->text(), e->rect().adjusted(3, 3, -3, -3));
            } else if (auto *t = qobject_cast<QTabBar *>(c)) {
                for (int i = 0; i < t->count(); ++i)
                    if (t->isTabVisible(i))
                        text(t->tabText(i), t->tabRect(i).adjusted(4, 4, -4, -4));
            }
        }
    }

    // Every check box's and radio button's box against the ground around it,
    // unchecked and checked, and a checked one's mark against the box.
    void readBoxes(QWidget *w, const std::string &where)
    {
        // Pumping events below lets the program go on: a load that ends rebuilds
        // the Open tab's book list, deleting boxes the list still holds.
        QList<QPointer<QAbstractButton>> buttons;
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
            buttons.append(b);
        for (const QPointer<QAbstractButton> &b : buttons) {
            if (!b)
                continue;
            const bool radio = qobject_cast<QRadioButton *>(b);
            if (!showsWhole(b, w) || !b->isCheckable() || (!radio && !qobject_cast<QCheckBox *>(b)))
                continue;
            QStyleOptionButton o;
            o.initFrom(b);
            const QRect box = in(w, b,
                                 b->style()->subElementRect(
                                     radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &o, b));
            const std::string name = where + "/" + b->objectName().toStdString() + " '" + b->text().toStdString() + "'";
            const bool was = b->isChecked();
            b->blockSignals(true);
            for (bool hovered : {false, true}) {
                if (hovered) {
                    QTest::mouseMove(b, b->rect().center());
                    // On a real display the pointer's own enter and leave
                    // can undo the test's move; the hovered look is what is read.
                    if (!qvtest::pumpUntil([&b] { return !b || b->underMouse(); }, 1000) && b &&
                        QGuiApplication::platformName() != QLatin1String("offscreen")) {
                        b->setAttribute(Qt::WA_UnderMouse, true);
                        b->update();
                    }
                    ASSERT_TRUE(!b || b->underMouse()) << name;
                    if (!b)
                        break;
                }
                for (bool checked : {false, true}) {
                    b->setChecked(checked);
                    const QImage img = w->grab().toImage();
                    const QColor around =
                        img.pixelColor(box.left() >= 2 ? box.left() - 2 : box.right() + 2, box.center().y());
                    const std::string state = std::string(checked ? ", checked" : "") + (hovered ? ", hovered" : "");
                    note(name + " box" + state, readInk(img, box, around), kGlyphContrast);
                    if (checked)
                        note(name + " mark" + state, readInk(img, box.adjusted(3, 3, -3, -3)), kGlyphContrast);
                }
            }
            if (b) {
                b->setChecked(was);
                b->blockSignals(false);
            }
        }
    }

    // Input fields, text areas and lists: an empty one shows only by its frame.
    void readFields(QWidget *w, const std::string &where)
    {
        const QImage img = w->grab().toImage();
        for (QWidget *c : w->findChildren<QWidget *>()) {
            auto *edit = qobject_cast<QLineEdit *>(c);
            auto *area = qobject_cast<QAbstractScrollArea *>(c);
            if (!showsWhole(c, w) || !((edit && edit->hasFrame()) || (area && area->frameShape() != QFrame::NoFrame)))
                continue;
            if (qobject_cast<QComboBox *>(c->parentWidget()))
                continue; // an editable combo box's own line
            const QRect r = in(w, c, c->rect());
            const QPoint around(r.left() >= 2 ? r.left() - 2 : r.right() + 2, r.center().y());
            if (!img.rect().contains(around))
                continue;
            note(where + "/" + c->metaObject()->className() + ":" + c->objectName().toStdString() + " frame",
                 qvtest::readEdge(img, r, img.pixelColor(around), 1), kGlyphContrast);
        }
    }

    // Every scroll bar's handle against its groove. A bar with nothing to
    // scroll (the history bars of a first run) is given a range to show its handle.
    void readScrollBars(QWidget *w, const std::string &where)
    {
        for (QScrollBar *bar : w->findChildren<QScrollBar *>()) {
            if (!showsWhole(bar, w))
                continue;
            const bool lent = bar->maximum() == bar->minimum();
            const int min = bar->minimum();
            const QSignalBlocker quiet(bar);
            if (lent)
                bar->setRange(min, min + 2 * std::max(1, bar->pageStep()));
            QStyleOptionSlider o;
            o.initFrom(bar);
            o.orientation = bar->orientation();
            o.minimum = bar->minimum();
            o.maximum = bar->maximum();
            o.sliderPosition = o.sliderValue = bar->value();
            o.pageStep = bar->pageStep();
            o.singleStep = bar->singleStep();
            o.subControls = QStyle::SC_All;
            const QRect groove =
                bar->style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarGroove, bar);
            const QRect handle =
                bar->style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarSlider, bar);
            // The groove where the handle is not: the longer side of it.
            const bool across = bar->orientation() == Qt::Horizontal;
            const QRect before =
                across ? QRect(groove.left(), groove.top(), handle.left() - groove.left(), groove.height())
                       : QRect(groove.left(), groove.top(), groove.width(), handle.top() - groove.top());
            const QRect after =
                across ? QRect(handle.right() + 1, groove.top(), groove.right() - handle.right(), groove.height())
                       : QRect(groove.left(), handle.bottom() + 1, groove.width(), groove.bottom() - handle.bottom());
            const QRect open = before.width() * before.height() >= after.width() * after.height() ? before : after;
            const QImage img = w->grab().toImage();
            InkReading r;
            r.ground = qvtest::groundOf(img, in(w, bar, open));
            r.ink = qvtest::groundOf(img, in(w, bar, handle.adjusted(2, 2, -2, -2)));
            r.ratio = ContrastRatio(r.ink, r.ground);
            note(where + "/scroll bar " + bar->objectName().toStdString() + " handle on its groove", r, kGlyphContrast);
            if (lent)
                bar->setRange(min, min);
        }
    }

    // A history strip lies on the window as the style's fields do: no light
    // patch in a dark window.
    void readHistoryStrip(QWidget *w, const std::string &where)
    {
        auto *strip = w->findChild<QWidget *>(QStringLiteral("rHistory"));
        if (!strip || !showsWhole(strip, w))
            return;
        const QImage img = w->grab().toImage();
        const QRect r = in(w, strip, strip->rect());
        const QColor ground = img.pixelColor(r.topLeft() + QPoint(1, 1));
        const QColor window = img.pixelColor(r.left() >= 2 ? r.left() - 2 : r.right() + 2, r.center().y());
        strips.push_back({where + "/history strip", InkReading{window, ground, ContrastRatio(ground, window)}, 0});
    }

    // Each field and box with the keyboard's focus: its frame or ring still
    // stands out from the ground around it.
    void readFocused(QWidget *w, const std::string &where)
    {
        w->activateWindow();
        QApplication::setActiveWindow(w);
        // As once the user has pressed Tab in the window: focus is shown
        // until a click.
        w->setAttribute(Qt::WA_KeyboardFocusChange, true);
        QList<QPointer<QWidget>> controls;
        for (QWidget *c : w->findChildren<QWidget *>()) {
            auto *edit = qobject_cast<QLineEdit *>(c);
            auto *area = qobject_cast<QAbstractScrollArea *>(c);
            const bool field = (edit && edit->hasFrame() && !qobject_cast<QComboBox *>(c->parentWidget())) ||
                               (area && area->frameShape() != QFrame::NoFrame) || qobject_cast<QComboBox *>(c);
            const bool box = qobject_cast<QCheckBox *>(c) || qobject_cast<QRadioButton *>(c);
            // Only what Tab reaches (an unticked radio button of a group is left out).
            if ((field || box) && c->isEnabled() && c->focusPolicy() & Qt::TabFocus && c->isVisibleTo(w))
                controls.append(c);
        }
        for (const QPointer<QWidget> &c : controls) {
            if (!c)
                continue;
            for (QWidget *p = c->parentWidget(); p && p != w; p = p->parentWidget())
                if (auto *area = qobject_cast<QScrollArea *>(p))
                    area->ensureWidgetVisible(c, 0, 0);
            if (!showsWhole(c, w))
                continue;
            // A one-line field shows its focus by its frame alone.
            const bool line = qobject_cast<QLineEdit *>(c.data()) || qobject_cast<QComboBox *>(c.data());
            QColor unfocused;
            if (line) {
                c->clearFocus(); // the window may have given it the focus
                qvtest::settle();
                const QImage before = w->grab().toImage();
                const QRect r = in(w, c, c->rect());
                unfocused = qvtest::readEdge(before, r, qvtest::groundAround(before, r), 1).ink;
            }
            c->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(qvtest::pumpUntil([&c] { return !c || c->hasFocus(); }))
                << where << "/" << c->objectName().toStdString();
            if (!c)
                continue;
            qvtest::settle();
            const QImage img = w->grab().toImage();
            const std::string name =
                where + "/" + c->metaObject()->className() + ":" + c->objectName().toStdString() + " focused";
            auto *b = qobject_cast<QAbstractButton *>(c.data());
            if (b) {
                QStyleOptionButton o;
                o.initFrom(b);
                o.text = b->text();
                const bool radio = qobject_cast<QRadioButton *>(b);
                const QRect box =
                    in(w, b,
                       b->style()->subElementRect(
                           radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &o, b));
                const QColor around =
                    img.pixelColor(box.left() >= 2 ? box.left() - 2 : box.right() + 2, box.center().y());
                note(name + " box", readInk(img, box, around), kGlyphContrast);
                // The frame the style draws around the focused one's caption.
                const QRect frame =
                    in(w, b,
                       b->style()->subElementRect(
                           radio ? QStyle::SE_RadioButtonFocusRect : QStyle::SE_CheckBoxFocusRect, &o, b));
                note(name + " focus frame", qvtest::readEdge(img, frame, qvtest::groundAround(img, frame, 1), 1),
                     kGlyphContrast);
                continue;
            }
            const QRect r = in(w, c, c->rect());
            const InkReading frame = qvtest::readEdge(img, r, qvtest::groundAround(img, r), 1);
            note(name + " frame", frame, kGlyphContrast);
            if (line)
                focusShown.push_back({name, frame.ink, unfocused});
        }
    }

    void readWindow(QWidget *w, const std::string &where)
    {
        readTexts(w, where);
        readBoxes(w, where);
        readFields(w, where);
        readScrollBars(w, where);
        readHistoryStrip(w, where);
        // What shows only further down a scrolled area.
        for (QScrollArea *area : w->findChildren<QScrollArea *>()) {
            QScrollBar *bar = area->verticalScrollBar();
            if (!area->isVisibleTo(w) || bar->maximum() == 0)
                continue;
            bar->setValue(bar->maximum());
            qvtest::settle();
            readTexts(w, where + " scrolled");
            readBoxes(w, where + " scrolled");
            readFields(w, where + " scrolled");
            bar->setValue(0);
        }
        readFocused(w, where);
        for (QScrollArea *area : w->findChildren<QScrollArea *>())
            area->verticalScrollBar()->setValue(0);
    }

    // A button as the user sees it disabled and then enabled by what the
    // user typed: the text reads both ways and the two looks differ at a glance.
    void readDisabledThenEnabled(QWidget *w, const std::vector<QPushButton *> &buttons, QWidget *input,
                                 const QString &typed, const std::string &where)
    {
        std::vector<InkReading> disabled;
        for (QPushButton *b : buttons) {
            ASSERT_FALSE(b->isEnabled()) << where << "/" << b->objectName().toStdString() << " with an empty box";
            const QImage img = w->grab().toImage();
            disabled.push_back(readInk(img, in(w, b, b->rect().adjusted(4, 4, -4, -4))));
        }
        input->setFocus();
        QTest::keyClicks(input, typed);
        qvtest::settle();
        for (size_t i = 0; i < buttons.size(); ++i) {
            QPushButton *b = buttons[i];
            const std::string name = where + "/" + b->objectName().toStdString() + " '" + b->text().toStdString() + "'";
            ASSERT_TRUE(b->isEnabled()) << name << " once the box holds text";
            QTest::mouseMove(w, QPoint(2, 2)); // neither hovered
            qvtest::settle();
            const QImage img = w->grab().toImage();
            const InkReading enabled = readInk(img, in(w, b, b->rect().adjusted(4, 4, -4, -4)));
            note(name + " disabled", disabled[i], kTextContrast);
            note(name + " enabled", enabled, kTextContrast);
            EXPECT_GE(ContrastRatio(disabled[i].ink, enabled.ink), kDisabledApart)
                << name << ": disabled " << disabled[i] << ", enabled " << enabled;
            EXPECT_LT(disabled[i].ratio, enabled.ratio) << name << ": the disabled text is the quieter";
        }
    }

    // The starting points' check boxes of the picker, opened from the
    // customization window's "+" as the user opens it.
    void readPickerList(const char *style)
    {
        Customization->show();
        QTest::mouseClick(Customization->btAudio, Qt::LeftButton);
        qvtest::settle();
        ASSERT_TRUE(DirectoryPicker->isVisible());
        QListWidget *list = DirectoryPicker->lbRoots;
        ASSERT_EQ(list->count(), 1);
        QListWidgetItem *item = list->item(0);
        const QRect row = list->visualItemRect(item);
        const QRect box(row.left(), row.top(), row.height() + 2, row.height());
        const std::string where = std::string(style) + "/DirectoryPicker starting point";
        QRect vp;
        QImage img = qvtest::shownPixels(list->viewport(), &vp);
        const QColor ground = qvtest::groundOf(img, row.translated(vp.topLeft()));
        note(where + " box", readInk(img, box.translated(vp.topLeft()), ground), kGlyphContrast);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          QPoint(row.left() + row.height() / 2, row.center().y()));
        ASSERT_EQ(item->checkState(), Qt::Checked);
        ASSERT_TRUE(qvtest::pumpUntil([] { return !DirectoryPicker->listingBusy(); }));
        qvtest::settle();
        img = qvtest::shownPixels(list->viewport(), &vp);
        note(where + " box, checked", readInk(img, box.translated(vp.topLeft()), ground), kGlyphContrast);
        readTexts(DirectoryPicker, std::string(style) + "/DirectoryPicker");
        save(DirectoryPicker, style, QStringLiteral("DirectoryPicker"));
        DirectoryPicker->btCancelClick();
        Customization->hide();
        qvtest::settle();
    }

    // A panel's glyphs and the Open/Utils bar's, as they show and under the mouse.
    void readGlyphs(const char *style, TAppPanel *panel)
    {
        const std::string where = std::string(style) + "/glyph ";
        const auto away = [] {
            QTest::mouseMove(Viewer, QPoint(5, Viewer->height() - 5));
            qvtest::settle();
        };
        // disc: under the mouse the picture is a disc with a mark on it (the
        // close button's): the disc stands out from the ground, read at its top
        // middle clear of the mark, and the mark stands out from the disc.
        const auto readButton = [&](QWidget *b, const std::string &name, bool disc = false) {
            QRect r;
            QImage img = qvtest::shownPixels(b, &r);
            const QColor ground = qvtest::groundOf(img, r);
            note(where + name, readInk(img, r), kGlyphContrast);
            QTest::mouseMove(b, b->rect().center());
            ASSERT_TRUE(qvtest::pumpUntil([b] { return b->underMouse(); }, 3000)) << name;
            qvtest::settle();
            img = qvtest::shownPixels(b, &r);
            if (!disc) {
                note(where + name + " hovered", readInk(img, r, ground), kGlyphContrast);
            } else {
                const int side = qMin(r.width(), r.height());
                const QRect square(r.center() - QPoint(side / 2, side / 2), QSize(side, side));
                const QRect top(square.left() + side * 10 / 24, square.top() + side * 3 / 24, side * 4 / 24,
                                side * 3 / 24);
                const QRect middle(square.left() + side / 4, square.top() + side / 4, side / 2, side / 2);
                const InkReading fill = readInk(img, top, ground);
                note(where + name + " hovered, its disc", fill, kGlyphContrast);
                note(where + name + " hovered, its mark", readInk(img, middle, fill.ink), kGlyphContrast);
            }
            away();
        };
        away();
        readButton(Viewer->UtilityBar()->menuButton(), "Open/Utils menu");
        readButton(panel->btMenu, "tab menu");
        readButton(panel->btClose, "tab close", true);
        readButton(panel->btKeep, "tab keep");
        QTest::mouseClick(panel->btKeep, Qt::LeftButton);
        away();
        ASSERT_TRUE(panel->KeepPressed);
        readButton(panel->btKeep, "tab kept");
        QTest::mouseClick(panel->btKeep, Qt::LeftButton);
        away();
    }

    // A link, a highlighted word and a highlighted link of a reading view, as
    // they show and under the mouse.
    void readReading(const char *style, RichView *view)
    {
        const struct {
            const char *what;
            int item;
        } items[] = {{"link", 1}, {"highlighted word", 3}, {"highlighted link", 5}};
        for (const auto &it : items) {
            QTextCursor a(view->document()), b(view->document());
            a.setPosition(view->cursorOfPos(RichPos{{}, it.item, 0}));
            b.setPosition(view->cursorOfPos(RichPos{{}, it.item + 1, 0}));
            const QRect first = view->cursorRect(a), last = view->cursorRect(b);
            ASSERT_EQ(first.top(), last.top()) << it.what << " shows on one line";
            const QRect text(first.left() + 2, first.top(), last.left() - first.left() - 4, first.height());
            const std::string where = std::string(style) + "/reading " + it.what;
            QRect vp;
            QImage img = qvtest::shownPixels(view->viewport(), &vp);
            note(where, readInk(img, text.translated(vp.topLeft())), kTextContrast);
            QTest::mouseMove(view->viewport(), text.center() - QPoint(1, 0));
            QTest::mouseMove(view->viewport(), text.center());
            if (view->isJumpAt(view->posAt(text.center()))) {
                ASSERT_TRUE(qvtest::pumpUntil(
                    [view] { return view->viewport()->cursor().shape() == Qt::PointingHandCursor; }, 3000))
                    << it.what << " shows as a link under the mouse";
            }
            qvtest::settle();
            img = qvtest::shownPixels(view->viewport(), &vp);
            note(where + " hovered", readInk(img, text.translated(vp.topLeft())), kTextContrast);
            if (it.item == 1)
                save(Viewer, style, QStringLiteral("Viewer-hovered-link"));
            QTest::mouseMove(view->viewport(), QPoint(view->viewport()->width() - 4, view->viewport()->height() - 4));
            qvtest::settle();
        }
    }

    // The menu window's lines and its highlighted line, active and not.
    void readMenu(const char *style, TAppPanel *panel)
    {
        QTest::mouseClick(panel->btMenu, Qt::LeftButton);
        qvtest::settle();
        auto *menu = qobject_cast<TMenuForm *>(StartupWidget(QStringLiteral("MenuFrm")));
        ASSERT_TRUE(menu && menu->isVisible());
        QTest::keyClick(menu->Memo, Qt::Key_Home);
        const auto readLines = [&](const std::string &state) {
            QRect vp;
            const QImage img = qvtest::shownPixels(menu->Memo->viewport(), &vp);
            for (QTextBlock b = menu->Memo->document()->begin(); b.isValid(); b = b.next()) {
                QTextCursor c(b);
                const QRect start = menu->Memo->cursorRect(c);
                c.movePosition(QTextCursor::EndOfBlock);
                const QRect line(start.left() + 1, start.top(), menu->Memo->cursorRect(c).left() - start.left() - 1,
                                 start.height());
                const bool highlighted = b.blockNumber() == menu->Selected;
                if (!highlighted && !state.empty())
                    continue;
                note(std::string(style) + "/menu line '" + b.text().trimmed().toStdString() + "'" +
                         (highlighted ? " highlighted" : "") + state,
                     readInk(img, line.translated(vp.topLeft())), kTextContrast);
            }
        };
        readLines("");
        save(menu, style, QStringLiteral("Menu"));
        // Another window active: the highlight stays, in the style's colours.
        Viewer->activateWindow();
        QApplication::setActiveWindow(Viewer);
        qvtest::settle();
        ASSERT_TRUE(menu->isVisible());
        readLines(", window not active");
        QTest::keyClick(menu->Memo, Qt::Key_Escape);
        qvtest::settle();
    }

    void readToolTip(const char *style)
    {
        QToolTip::showText(Viewer->mapToGlobal(QPoint(100, 100)), QStringLiteral("A hint to read"), Viewer);
        qvtest::settle();
        QWidget *tip = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible())
                tip = w;
        ASSERT_TRUE(tip);
        const QImage img = tip->grab().toImage();
        note(std::string(style) + "/tool tip", readInk(img, img.rect().adjusted(3, 3, -3, -3)), kTextContrast);
        QToolTip::hideText();
        qvtest::settle();
    }

    std::vector<Reading> read;
    std::vector<Reading> strips;
    struct FocusLook {
        std::string what;
        QColor focused, unfocused;
    };
    std::vector<FocusLook> focusShown;
};

TEST_F(StyleContrastTest, EveryWindowsTextsBoxesAndFieldsRead)
{
    startProgram();
    qvtest::TempDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("Hymns/Audio")));
    DirectoryPicker->rootSource = [path = root.path()] { return QStringList{QStringLiteral("Fixture|") + path}; };
    for (const char *style : kStyles) {
        chooseStyle(style);
        for (const char *stage :
             {"Viewer", "SimpleSearch", "AdvancedSearch", "ByReference", "ScriptPlay", "DisplayMemo", "Download",
              "Customization", "DirectoryPicker", "InspectFile", "VideoDL", "CodecDownload"}) {
            QWidget *w = StartupWidget(QString::fromLatin1(stage));
            ASSERT_TRUE(w) << stage;
            if (w != Viewer)
                w->move(Viewer->frameGeometry().right() + 20, 0); // clear of the main window, for the mouse
            w->show();
            qvtest::settle();
            readWindow(w, std::string(style) + "/" + stage);
            save(w, style, QString::fromLatin1(stage));
            if (w != Viewer)
                w->hide();
        }
        readPickerList(style);
    }
    expectReadable();
}

TEST_F(StyleContrastTest, GlyphsLinksMenuAndTipsRead)
{
    startProgram();
    auto creation = std::make_shared<IniString>(QStringLiteral("Show"));
    QPointer<TabItem> first;
    TAppPanel *tab = Viewer->NewPanel(creation, QStringLiteral("Reading"), QStringLiteral("Reading"), ptRichView, first,
                                      nullptr, true);
    ASSERT_TRUE(tab);
    RichDocument doc;
    doc.addText(QStringLiteral("Read "), 0, 0);
    doc.addText(QStringLiteral("the linked page"), 8); // "Jump"
    doc.addText(QStringLiteral(" and "), 0);
    doc.addText(QStringLiteral("a found word"), 9); // "NormalHL"
    doc.addText(QStringLiteral(" and "), 0);
    doc.addText(QStringLiteral("a found link"), 17); // "JumpHL"
    doc.addText(QStringLiteral(" here."), 0);
    doc.setItemTag(1, QStringLiteral("https://example.test/a"));
    doc.setItemTag(5, QStringLiteral("https://example.test/b"));
    tab->GetRichView()->setRichDocument(doc);
    qvtest::settle();
    for (const char *style : kStyles) {
        chooseStyle(style);
        Viewer->activateWindow();
        QApplication::setActiveWindow(Viewer);
        qvtest::settle();
        readGlyphs(style, tab);
        readReading(style, tab->GetRichView());
        readMenu(style, tab);
        readToolTip(style);
    }
    expectReadable();
}

// With an empty box the search window's Search and the reference window's
// Retrieve and Retr Parallel are disabled: they look it, as in the platform's
// own style, and their texts still read.
TEST_F(StyleContrastTest, DisabledButtonsLookDisabledAndStillRead)
{
    // A book open, so that only the empty box keeps the buttons disabled.
    qvtest::writeHomeBook(QStringLiteral("Gospel.quorvel"),
                          QStringLiteral("@name Gospel\n@abbrev Gos\n@tiers Books; Chapters\n= John | abbr=John\n"
                                         "== John 3 | abbr=3\n[16] <p>For God so loved the light.\n"));
    startProgram();
    ASSERT_TRUE(SimpleSearch && ByReference);
    OpenTab *open = OpenTab::of(Viewer);
    open->UpdateBooks();
    QCheckBox *book = nullptr;
    for (QCheckBox *cb : open->bookBoxes())
        if (BookFileName(cb->property("TagString").toString()) == QLatin1String("Gospel.quorvel"))
            book = cb;
    ASSERT_TRUE(book);
    QTest::mouseClick(book, Qt::LeftButton, {}, QPoint(6, book->height() / 2));
    QTest::mouseClick(Viewer->btOpen(), Qt::LeftButton);
    ASSERT_TRUE(qvtest::waitFor(
        [] { return Viewer->Books().size() == 1 && ViewerTestAccess::loading(*Viewer).loadbooks.isEmpty(); }));
    qvtest::settle();
    for (const char *style : kStyles) {
        chooseStyle(style);
        for (QWidget *w : {static_cast<QWidget *>(SimpleSearch), static_cast<QWidget *>(ByReference)}) {
            w->move(Viewer->frameGeometry().right() + 20, 0);
            w->show();
            w->activateWindow();
            QApplication::setActiveWindow(w);
            qvtest::settle();
        }
        QTest::mouseClick(SimpleSearch->btClear, Qt::LeftButton); // New Search: an empty box
        qvtest::settle();
        readDisabledThenEnabled(SimpleSearch, {SimpleSearch->btSearch}, SimpleSearch->edWords, QStringLiteral("light"),
                                std::string(style) + "/SimpleSearch");
        QTest::mouseClick(ByReference->btClear, Qt::LeftButton);
        qvtest::settle();
        readDisabledThenEnabled(ByReference, {ByReference->btRetrieve, ByReference->btRetrParallel}, ByReference->Memo1,
                                QStringLiteral("John 3:16"), std::string(style) + "/ByReference");
        for (QWidget *w : {static_cast<QWidget *>(SimpleSearch), static_cast<QWidget *>(ByReference)}) {
            save(w, style, w->objectName() + QStringLiteral("-typed"));
            w->hide();
        }
    }
    expectReadable();
}

} // namespace
