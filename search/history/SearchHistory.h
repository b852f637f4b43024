#pragma once
// The history of search requests: request documents, oldest first, each
// request once; the last ten are kept in the per-user settings.
#include <QString>
#include <QStringList>

namespace qv {

inline constexpr int kStoredHistory = 10;

// Records the request of a run: an equal entry moves to the end, a new one is
// appended. Returns its index (the last); an empty request records nothing (-1).
int RecordRequest(QStringList &searches, const QString &request);
// Records a document loaded into a form unless it is empty or already there.
// Returns its 1-based number, 0 for an empty document.
int RecordLoaded(QStringList &searches, const QString &request);
// What the settings keep: the last ten entries, oldest first.
QStringList StoredHistory(const QStringList &searches);
// The settings section of a request: its root name + "Search"; empty for a
// document without a root name.
QString HistorySection(const QString &request);
// The history from the lines of a settings section ("key=value"): the values
// that parse as settings trees, in order.
QStringList HistoryFromSection(const QStringList &lines);

} // namespace qv
