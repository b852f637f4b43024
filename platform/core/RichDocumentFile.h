#pragma once
// Our own file form of a rich document (kept tabs, ".rvf"; also the clipboard
// format between our views). Every field of every item round-trips exactly:
// texts and tags are stored as UTF-16 code units, so lone surrogates survive.
// Loading checks every length against the bytes left, so a damaged or foreign
// file fails with an error and never allocates more than it holds.

#include <QByteArray>
#include <QString>

#include <functional>

namespace qv {

class RichDocument;

// MIME type of the clipboard copy in this form.
inline QString richDocumentMimeType()
{
    return QStringLiteral("application/x-quorvel-richdoc");
}

// How far a load has come: the file's bytes read, the items read.
struct RichDocumentProgress {
    qint64 bytes = 0;
    qint64 items = 0;
};
// Asked by a load before each piece of the file and before each item: true
// ends the load (false, error "Stopped"), so a reader on a worker can be let go.
using RichDocumentStop = std::function<bool(const RichDocumentProgress &)>;

QByteArray saveRichDocument(const RichDocument &doc);
// On failure returns false, sets *error and leaves out empty.
bool loadRichDocument(const QByteArray &bytes, RichDocument &out, QString *error = nullptr,
                      const RichDocumentStop &stop = {});

bool saveRichDocumentFile(const QString &path, const RichDocument &doc, QString *error = nullptr);
// Files above this size are refused unread.
constexpr qint64 kRichDocumentMaxFileSize = qint64(1) << 30;

// The file is read in pieces of this size, stop asked before each.
constexpr qint64 kRichDocumentReadPiece = qint64(1) << 20;

// Only a regular file (after links) of at most maxSize bytes is read; a FIFO
// or device is refused without blocking.
bool loadRichDocumentFile(const QString &path, RichDocument &out, QString *error = nullptr,
                          qint64 maxSize = kRichDocumentMaxFileSize, const RichDocumentStop &stop = {});

} // namespace qv
