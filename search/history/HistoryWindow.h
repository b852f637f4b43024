#pragma once
// What the search and reference windows share around their histories: their
// buttons and labels, the history bar in its box, the bar's change
// step, and storing a history section.
#include "search/history/SBInfo.h"

#include <QString>
#include <QStringList>
#include <functional>

class QLabel;
class QPushButton;
class QWidget;

namespace qv {

class HistoryBar;

// The clock's time in ms since the epoch (the bar's timing).
qint64 HistoryClockMs();

QPushButton *MakeWindowButton(QWidget *parent, const char *name, const QString &text);
QLabel *MakeWindowLabel(QWidget *parent, const char *name, const QString &text, QWidget *buddy = nullptr);
// A box on the style's field ground (white in a light style) holding a new
// history bar (named "rHistory" and "sbHistory").
QWidget *MakeHistoryBox(QWidget *parent, HistoryBar *&bar);

// Erases section and writes the last ten entries as keys "1", "2", ...
// oldest first, then the settings file; a failure is told once per run
// ("<what> could not be saved: ...").
void StoreHistorySection(const QString &section, const QStringList &entries, const QString &what);
// The two halves of that: the section in memory, then the file.
void PutHistorySection(const QString &section, const QStringList &entries);
void SaveHistoryFile(const QString &section, const QString &what);

struct HistoryBarSteps {
    std::function<void(int entry)> load; // an entry chosen by the user (1-based; may lie beyond the list)
    std::function<void()> enable;        // the window's buttons follow
};

// The bar's change handler: the entry the value stands for is loaded unless
// the program moves the bar; the bar settles on it and the label shows
// "entry/maximum".
void HistoryBarChanged(HistoryBar *bar, TSBInfo &info, QLabel *label, const HistoryBarSteps &steps);
// Sets the bar while the change handler loads nothing; the label follows.
void SetHistoryBar(HistoryBar *bar, TSBInfo &info, double min, double max, double value,
                   const std::function<void()> &changed);

} // namespace qv
