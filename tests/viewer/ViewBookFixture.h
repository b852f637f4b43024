#pragma once
// Books for the view tests, compiled from source by the book writer and put
// into a Book record by record (the view tests need no word index).
#include "book/file/Book.h"
#include "book/writer/BookSource.h"
#include "book/writer/BookWriter.h"

#include <gtest/gtest.h>

namespace qvtest {

inline bool viewBook(qv::Book &book, const QString &source, const QString &id = QStringLiteral("_1_"))
{
    qv::BookImage image;
    QString error;
    if (!qv::CompileBookSourceText(source, QStringLiteral("view.qvs"), QString(), &image, &error)) {
        ADD_FAILURE() << error.toStdString();
        return false;
    }
    book.ptrs = image.ptrs;
    book.Chars = image.chars;
    book.Tiers.assign(image.tiers.begin(), image.tiers.end());
    book.Blocks.assign(image.blocks.begin(), image.blocks.end());
    book.Verses.assign(image.verses.begin(), image.verses.end());
    book.Words.assign(image.words.begin(), image.words.end());
    book.Refs.assign(image.refs.begin(), image.refs.end());
    book.id = id;
    book.Name = 0;
    book.Abbrev = qint32(book.GetStr(0).size()) + 1;
    book.LinkID = u'_' + book.GetStr(book.Abbrev) + u'_' + book.id;
    book.SourceFile = QStringLiteral("view.quorvel");
    book.LoadResult = true;
    return true;
}

} // namespace qvtest
