#pragma once
// Small helpers for the book tests: compile source text, load images from
// memory the way the loader does after reading the file.
#include "book/file/Book.h"
#include "book/file/BookLoad.h"
#include "book/writer/BookSource.h"
#include "book/writer/BookWriter.h"

#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>

namespace qvtest {

inline qv::BookImage compileSource(const QString &text, const QString &baseDir = QString())
{
    qv::BookImage image;
    QString error;
    const bool ok = qv::CompileBookSourceText(text, QStringLiteral("test.qvs"), baseDir, &image, &error);
    EXPECT_TRUE(ok) << error.toStdString();
    return image;
}

// Loads image (bent by raw) into book; returns the error text, empty on success.
inline QString loadImage(qv::Book &book, const qv::BookImage &image, const qv::BookRawOptions &raw = {},
                         const qv::BookLoadSnapshot &snap = {})
{
    try {
        book.id = QStringLiteral("_1_");
        qv::LoadBookData(book, qv::SerializeBook(image, raw), QStringLiteral("mem.quorvel"), snap);
        book.LoadResult = true;
        return {};
    } catch (const qv::BookLoadError &e) {
        return e.message();
    }
}

inline QString invalid(const char *section)
{
    return qv::InvalidBookText(QStringLiteral("mem.quorvel"), QLatin1String(section));
}

} // namespace qvtest
