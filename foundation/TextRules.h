#pragma once
// Text rules shared by the book engine and the windows.

#include <QString>

namespace qv {

// A font size from 11.99 to 12.01 is set as 11.98 (a twelve-point font is
// drawn badly by the style the sizes were tuned against).
double FontSizeRule(double size);

// Every "&" doubled, so a label or tab shows the text as it is.
QString DoubleAmpersands(const QString &text);

// True when text holds a direction embedding, override or isolate (or the
// marks that end them).
bool HasDirectionControls(QStringView text);
// The marks that end the embeddings, overrides and isolates text leaves open
// (innermost first), so that text cannot turn the direction of what follows.
// Empty when nothing is left open.
QString ClosingDirectionMarks(QStringView text);
// text with those marks appended.
QString WithDirectionsClosed(const QString &text);

// Whether a tab counts as text (a memo's Tab key types one) or as a control
// character.
enum class TabIs { Control, Text };
// True for a character no saved text may hold: a C0 control (U+0000 to
// U+001F), DEL, or a line or paragraph separator (U+2028, U+2029). A settings
// file or a script would keep it as it is, and a one-line field shows it as a
// blank or a box.
bool IsControlCharacter(QChar c, TabIs tab = TabIs::Control);
// True when text holds one.
bool HoldsControlCharacter(QStringView text, TabIs tab = TabIs::Control);

// Text layout slows down with the square of a run's length when the run
// offers no place to break a line. Longer runs than this get a zero-width
// space (U+200B) after every so many code units.
inline constexpr int kLongestUnbrokenRun = 64;
// text with a zero-width space put into every run of more than longest code
// units that holds no blank, dash or zero-width space, never inside a
// surrogate pair or before a combining mark. Returns text itself when no
// run is that long.
QString WithBreakOpportunities(const QString &text, int longest = kLongestUnbrokenRun);

} // namespace qv
