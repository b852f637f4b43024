#pragma once
// The lectionary: the schedule service's month page read into the lines of
// one Sunday (date, themes, readings), and those lines written into the
// reference window's input as reference markup.
#include <QDate>
#include <QString>
#include <QStringList>

namespace qv {

class RichDocument;

namespace lectionary {

// The longest the fetch waits for the service to connect and to answer.
extern int TimeoutMs;

// What one fetch writes into the input at most: a Sunday's readings take a
// few lines, so a larger answer is cut rather than freezing the window.
constexpr int kMaxParagraphs = 200;
constexpr int kMaxCharacters = 50000;

// Marks the border between two dates inside one table cell.
inline const QString kSep = QStringLiteral("\r\n===\r\n");

// "January" .. "December" (English, whatever the user's language).
QString MonthName(int month);
// "March 3, 2024".
QString DateKey(const QDate &sunday);
// The form fields of the month that holds the Sunday.
QStringList RequestFields(const QDate &sunday);
// "/cgi-bin/Scheduler" on the service's address; empty for an address that
// is not plain http(s) with a host.
QString RequestUrl(const QString &service);

// A cell's text cleaned: line breaks, rules as kSep, only the tags the input
// understands kept, dashes made plain, trimmed.
QString CleanCell(const QString &cell);

// The Sunday's lines from the service's answer (at most kMaxParagraphs);
// false when the answer has no schedule table or the Sunday is not in it.
bool ParseSchedule(QString answer, const QDate &sunday, QStringList &lines);

// The one line written when the readings are not available.
QString FailureLine(const QDate &sunday);

// Appends the lines to the input's document, at most kMaxParagraphs
// paragraphs and kMaxCharacters characters. The first line continues the
// last paragraph when the input holds no text yet.
void AppendLines(RichDocument &doc, const QStringList &lines, bool inputEmpty);
// Appends the failure line in bold as a paragraph of its own.
void AppendFailure(RichDocument &doc, const QDate &sunday);

} // namespace lectionary
} // namespace qv
