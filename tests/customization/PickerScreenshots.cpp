// Pictures of the directory picker during a background search and of the
// video-download window, for looking at by eye. Runs only when QV_SHOTS_DIR
// names a folder.
#include "tests/customization/ProgramFixture.h"

#include "customization/tools/DirPicker.h"
#include "customization/tools/VideoDownload.h"
#include "tests/support/lib/EventPump.h"
#include "tests/support/lib/ScopedFolders.h"
#include "tests/support/lib/TempDir.h"
#include "viewer/port/ViewerPort.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTreeWidget>

using namespace qv;
using qvtest::Program;

namespace {

// Saves a picture of the widget as name.png in the QV_SHOTS_DIR folder; the save result is not
// checked, so a failed write does not fail the test.
void shootPicture(QWidget *w, const QString &name)
{
    // Handles pending events first, so layout and paint changes made just before the call appear
    // in the picture.
    QApplication::processEvents();
    w->grab().save(QDir(qEnvironmentVariable("QV_SHOTS_DIR")).filePath(name + QStringLiteral(".png")));
}

TEST(PickerScreenshots, PickerDuringASearchAndTheVideoWindow)
{
    if (qEnvironmentVariableIsEmpty("QV_SHOTS_DIR"))
        GTEST_SKIP() << "set QV_SHOTS_DIR to take the pictures";
    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
    Program program{fakes};
    qvtest::TempDir t;
    for (const char *d :
         {"Music/Hymns/Advent", "Music/Hymns/Easter", "Music/Choir", "Videos/Hymns", "Documents", ".config/app"})
        QDir().mkpath(t.file(QString::fromLatin1(d)));
    for (const char *f : {"Videos/Hymns/12 Amazing Grace.mp4", "Videos/Hymns/7 Be Thou My Vision.mp4",
                          "Music/Hymns/Easter/40 Christ Arose.mkv"})
        qvtest::writeFile(t.file(QString::fromLatin1(f)), "x");
    // Thousands of nested Archive folders give the search enough to walk that it can be pictured
    // while its label names one of them.
    for (int i = 0; i < 4000; ++i)
        QDir().mkpath(t.file(QStringLiteral("Archive/Year %1/Month/Day").arg(1000 + i)));

    program.start();
    ViewerPort port(program.viewer);
    DirectoryPicker = TBase::Make<TDirectoryPicker>(port);
    // Each entry is "label|path"; the second one, the fixture folder, is the row clicked below as
    // item 1.
    DirectoryPicker->rootSource = [root = t.path()] {
        return QStringList{QStringLiteral("/|/"), QStringLiteral("Fixture|") + root,
                           QStringLiteral("STICK|/media/user/STICK")};
    };
    program.viewer->attach<DirectoryPickerWindow>(DirectoryPicker);
    VideoDL = TBase::Make<TVideoDL>(port);
    program.custom->show();
    Program::click(program.custom->btVideoDL);
    VideoDL->edParent->setText(t.file(QStringLiteral("Videos")));
    shootPicture(VideoDL, QStringLiteral("video-download"));

    Program::click(VideoDL->btVideo);
    TDirectoryPicker &p = *DirectoryPicker;
    p.resize(640, 480);
    QListWidgetItem *item = p.lbRoots->item(1);
    const QRect r = p.lbRoots->visualItemRect(item);
    // Clicks half a row height in from the row's left edge at its vertical centre; a 20-high row
    // starting at x 0 is clicked at x 10.
    QTest::mouseClick(p.lbRoots->viewport(), Qt::LeftButton, {}, QPoint(r.left() + r.height() / 2, r.center().y()));
    QTreeWidgetItem *root = p.rootNodeOf(item);
    ASSERT_NE(root, nullptr);
    // Asserted so the steps below never run on a root whose listing has not arrived.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return p.nodeListed(root) && !p.listingBusy(); }));
    // Expands the named folders but skips Archive, whose thousands of children would crowd the
    // picture.
    for (int i = 0; i < root->childCount(); ++i)
        if (!root->child(i)->text(0).startsWith(QLatin1String("Archive")))
            root->child(i)->setExpanded(true);
    // Expanding can start new listings; the result is not checked, so a timeout still takes the
    // picture.
    qvtest::pumpUntil([&] { return !p.listingBusy(); });
    shootPicture(&p, QStringLiteral("picker-tree"));
    Program::click(p.btSearch);
    qvtest::pumpUntil([&] { return p.lbSearch->text().contains(QLatin1String("Year")); });
    shootPicture(&p, QStringLiteral("picker-searching"));
    p.closePicker();

    program.quit();
    delete VideoDL;
    // DirectoryPicker and VideoDL are shared variables, so they are reset to null after deletion.
    VideoDL = nullptr;
    delete DirectoryPicker;
    DirectoryPicker = nullptr;
}

} // namespace
