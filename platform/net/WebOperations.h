#pragma once
// The program's three web operations. Each call uses a client of its own and
// reports failure (no answer, time-out, a status outside 2xx, an answer above
// the size cap) only by returning false, leaving the response as it was.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qv {

// GET; the body as text (UTF-8 or folded, a leading byte-order mark dropped,
// cut at the first NUL).
bool WebGet(const QString &request, QString &response);
// GET; the body's bytes. maxBytes caps the answer.
bool WebGet(const QString &request, QByteArray &response, qint64 maxBytes = 256LL * 1024 * 1024);
// POST of "name=value" form fields; the answer as text (not cut at NUL). The
// answer's head must come within 10 s.
bool WebPost(const QString &request, const QStringList &postdata, QString &response);

} // namespace qv
