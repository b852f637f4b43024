/*
 * These helpers are what the history windows share. Button and label factories, and the history
 * bar in its box, set object names and focus behaviour. Storing writes a history section to
 * UserIni, then the file. The bar's change handler tells user moves from program moves through
 * TSBInfo: managed is set while the program moves the bar or loads an entry, so nothing is loaded
 * again. update is set while the handler adjusts the bar, so the change it causes does not adjust
 * again.
 */
#include "search/history/HistoryWindow.h"

#include "foundation/ErrorLog.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "foundation/ui/DisplayMemoForm.h"
#include "platform/core/Clock.h"
#include "search/history/HistoryBar.h"
#include "search/history/SearchHistory.h"
#include "viewer/main/ViewerServices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>

#include <exception>

namespace qv {

qint64 HistoryClockMs()
{
    return currentClock().now().toMSecsSinceEpoch();
}

QPushButton *MakeWindowButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // With autoDefault off, a focused button does not become the default that Enter presses.
    b->setAutoDefault(false);
    return b;
}

QLabel *MakeWindowLabel(QWidget *parent, const char *name, const QString &text, QWidget *buddy)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

QWidget *MakeHistoryBox(QWidget *parent, HistoryBar *&bar)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("rHistory"));
    // The style's field ground: white in a light style, and in a dark one a
    // dark strip whose bar takes the style's colours.
    box->setBackgroundRole(QPalette::Base);
    box->setAutoFillBackground(true);
    bar = new HistoryBar(box);
    bar->setObjectName(QStringLiteral("sbHistory"));
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(bar);
    return box;
}

void StoreHistorySection(const QString &section, const QStringList &entries, const QString &what)
{
    PutHistorySection(section, entries);
    SaveHistoryFile(section, what);
}

void PutHistorySection(const QString &section, const QStringList &entries)
{
    // Without user settings, or for a request with no root name (empty section), nothing is
    // stored.
    if (!UserIni || section.isEmpty())
        return;
    // The section is erased first, so keys left over from an earlier, longer list do not stay.
    UserIni->EraseSection(section);
    const QStringList kept = StoredHistory(entries);
    for (qsizetype i = 0; i < kept.size(); ++i)
        UserIni->WriteString(section, QString::number(i + 1), kept[i]);
}

void SaveHistoryFile(const QString &section, const QString &what)
{
    if (!UserIni || section.isEmpty())
        return;
    try {
        UserIni->UpdateFile();
    } catch (const std::exception &e) {
        // When TellUnreadSettingsFile returns true, the error has been dealt with and nothing more
        // is shown.
        if (TellUnreadSettingsFile(e))
            return;
        // The history stays in memory and the next run writes it again; say it once.
        static QSet<QString> reported;
        if (reported.contains(section))
            return;
        reported.insert(section);
        // The settings error's own message is preferred, and what() is used otherwise.
        const auto *ini = dynamic_cast<const IniFileError *>(&e);
        ShowErr(what + QStringLiteral(" could not be saved: ") +
                (ini ? ini->message() : QString::fromLocal8Bit(e.what())));
    }
}

void HistoryBarChanged(HistoryBar *bar, TSBInfo &info, QLabel *label, const HistoryBarSteps &steps)
{
    const double v = bar->valueF();
    const qint64 now = HistoryClockMs();
    const int b = HistoryBarEntry(info, v, bar->minF(), bar->maxF(), now);
    // An entry is loaded only for a user move. managed stays set during the load, so bar changes
    // the load itself makes do not load again.
    const bool load = !info.managed;
    if (load) {
        info.managed = true;
        steps.load(b);
        info.managed = false;
    }
    const bool dragging = bar->isSliderDown();
    // The bar is adjusted when the value is off the entry, when the maximum changed or after a
    // load. A right-arrow click at 3.00 gives 3.10, entry 4, and then setValueF(4). update stops
    // the nested handler call from adjusting again.
    if ((qAbs(v - b) > 1e-9 || float(bar->maxF()) != info.max || load) && !info.update) {
        info.update = true;
        info.max = float(bar->maxF());
        // During a drag, setting the value would fight the mouse, so only the label and the
        // buttons follow.
        if (!dragging) {
            const bool was = info.managed;
            info.managed = true;
            bar->setValueF(b);
            info.managed = was;
        }
        bar->update();
        // The label reads entry/maximum, for example "4/12".
        label->setText(QString::number(b) + u'/' + QString::number(qRound(bar->maxF())));
        steps.enable();
        info.update = false;
    }
    // While a drag goes on the bar stays under the mouse and the last value
    // seen is the mouse's; otherwise it is the entry the bar now shows.
    HistoryBarSeen(info, dragging ? v : bar->valueF(), b, now);
}

void SetHistoryBar(HistoryBar *bar, TSBInfo &info, double min, double max, double value,
                   const std::function<void()> &changed)
{
    const bool was = info.managed;
    info.managed = true;
    // The range is set before the value, so the value is clamped against the new range and not the
    // old one.
    bar->setMinF(min);
    bar->setMaxF(max);
    bar->setValueF(value);
    changed(); // the label follows even when the value stayed
    info.managed = was;
}

} // namespace qv
