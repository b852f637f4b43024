#pragma once
// What the media tests share: a folder of media files with their file links,
// the play list in the home folder, and clicks on the player's controls.
#include "book/hymn/HymnData.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXIO.h"
#include "tests/support/lib/TempDir.h"
#include "tests/viewer/ViewerFixture.h"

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

} // namespace qvtest
