/*
 * Builds folder and file trees under a root for the picker's tests. A failed creation fails the
 * test, but it only returns from the helper, so the calling test goes on.
 */
#pragma once
// Folder trees for the picker's tests.
#include "tests/support/lib/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>

namespace qvtest {

inline void makeDirs(const QString &root, const QStringList &dirs)
{
    for (const QString &d : dirs)
        ASSERT_TRUE(QDir().mkpath(root + QLatin1Char('/') + d)) << d.toStdString();
}

inline void touchFiles(const QString &root, const QStringList &files)
{
    for (const QString &f : files)
        ASSERT_TRUE(writeFile(root + QLatin1Char('/') + f, "x")) << f.toStdString();
}

} // namespace qvtest
