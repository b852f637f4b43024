#pragma once
// What the media tests share: a folder of media files with their file links,
// the play list in the home folder, and clicks on the player's controls.
#include "book/hymn/HymnData.h"
#include "foundation/Configuration.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXIO.h"
#include "platform/media/FakeMediaPlayer.h"
#include "tests/support/lib/ScopedFolders.h"
#include "tests/support/lib/TempDir.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/media/MediaPlay.h"

#include <QImage>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace qvtest {

class MediaFolder
{
public:
    QString file(const char *name) const { return dir.file(QString::fromUtf8(name)); }
    // The file link a hymnal gives for the file.
    QString link(const char *name) const { return QStringLiteral("file://") + file(name); }
    TempDir dir;
};

// The play list "HYX_PlayList.txt" of the home folder, as text.
inline QString playListText()
{
    return readText(qv::IO::Combine(qv::HomePath, QLatin1String(qv::hymn::kPlayListFile)));
}

// The named control below root.
template <class T>
T *control(const QObject *root, const char *name)
{
    return root->findChild<T *>(QString::fromLatin1(name));
}

// A left click on a control that shows, as a person gives it.
inline void clickShown(QWidget *w)
{
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
    QTest::mouseClick(w, Qt::LeftButton);
    settle();
}

// The main window with media play and fake players, shown, in its own
// folders; the play-time table empty before and after.
class MediaWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qv::hymn::PlayTimeTable::shared().clear();
        viewer = makeViewer(fakes, 1000, 700);
        media = new qv::MediaPlay(viewer.get());
        mainPlayer = players.last();
        media->pictureStopMs = 0;
    }
    void TearDown() override
    {
        dropViewer(viewer);
        qv::hymn::PlayTimeTable::shared().clear();
    }
    QString file(const char *name) const { return mediaDir.file(name); }
    QString link(const char *name) const { return mediaDir.link(name); }
    static QString playList() { return playListText(); }
    static void click(QWidget *w) { clickShown(w); }
    // Writes a media file of size bytes (a picture for the picture kinds).
    void put(const char *name, int size)
    {
        const QString path = file(name);
        if (qv::media::KindOfFile(path) == qv::media::MediaKind::Picture) {
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(Qt::darkGreen);
            ASSERT_TRUE(picture.save(path));
        } else {
            ASSERT_TRUE(writeFile(path, QByteArray(size, 'm')));
        }
        qv::IO::InitMaps();
    }

    ScopedFolders folders;
    qv::ScopedFakeServices fakes;
    qv::FakeMediaPlayers players;
    MediaFolder mediaDir;
    std::unique_ptr<qv::TViewer> viewer;
    qv::MediaPlay *media = nullptr;
    QPointer<qv::FakeMediaPlayer> mainPlayer;
};

} // namespace qvtest
