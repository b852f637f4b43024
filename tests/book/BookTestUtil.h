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

// Each word's occurrences in its chain's order.
inline std::vector<std::vector<qint32>> imageChains(const qv::BookImage &image)
{
    std::vector<std::vector<qint32>> chains;
    for (const qv::bookWord &w : image.words) {
        chains.emplace_back();
        for (qint32 r = w.firstref; r >= 0; r = image.refs[size_t(r)].next)
            chains.back().push_back(r);
    }
    return chains;
}

// Links each word's occurrences in the order given.
inline void relink(qv::BookImage &image, const std::vector<std::vector<qint32>> &chains)
{
    for (size_t w = 0; w < chains.size(); ++w) {
        const std::vector<qint32> &c = chains[w];
        image.words[w].firstref = c.empty() ? -1 : c.front();
        for (size_t i = 0; i < c.size(); ++i)
            image.refs[size_t(c[i])].next = i + 1 < c.size() ? c[i + 1] : -1;
    }
}

inline QString invalid(const char *section)
{
    return qv::InvalidBookText(QStringLiteral("mem.quorvel"), QLatin1String(section));
}

} // namespace qvtest
