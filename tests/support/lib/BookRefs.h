#pragma once
// A book's tags as the references a reader would write: what lookup, search
// and report tests compare against.
#include "book/file/Book.h"
#include "book/file/BookRecords.h"
#include "book/search/References.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qvtest {

// "John 3" for a chapter block, "John 3:16a" for a verse, "John 3:-" for a
// verse without a label.
inline QStringList tagRefs(const qv::Book &bk, const QList<qint32> &tags)
{
    QStringList out;
    for (qint32 t : tags) {
        const qint32 idx = qv::TagIndexOf(t);
        if (qv::TagTypeOf(t) == qv::ttBook) {
            out.append(bk.GetStr(bk.Blocks[size_t(idx)].title));
        } else if (qv::TagTypeOf(t) == qv::ttVerse) {
            const qv::Verse &v = bk.Verses[size_t(idx)];
            const QString label = v.ref < 0 ? QStringLiteral("-") : bk.GetStr(v.ref);
            out.append(bk.GetStr(bk.Blocks[size_t(v.block)].title) + QLatin1Char(':') + label);
        }
    }
    return out;
}

// What a reference request finds in bk, as tagRefs; context, when given,
// carries the book and chapter from one request to the next.
inline QStringList byRef(const qv::Book &bk, const QString &request, QString *context = nullptr)
{
    QString start = context ? *context : QString();
    const QStringList r = tagRefs(bk, qv::ByReference(bk, start, request));
    if (context)
        *context = start;
    return r;
}

// A verse named the way the book names references ("1 John 3:16").
inline QString verseName(const qv::Book &bk, qint32 verse)
{
    const qint32 chapter = bk.Verses[size_t(verse)].block;
    return bk.MakeRef({qv::MakeTag(chapter, qv::ttBook), qv::MakeTag(verse, qv::ttVerse)});
}

} // namespace qvtest
