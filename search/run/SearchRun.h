#pragma once
// One search run: searches every book the request names, on the main thread,
// and writes the report into a new tab of the main window, pumping messages
// often enough that the program stays responsive. The window's cancel flag,
// the report tab's closing and the main window's close stop it at the next
// checkpoint.
#include "viewer/panels/AppPanel.h"

#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>

namespace qv {

class Book;
class MainWindowPort;

class SearchRun
{
public:
    // The books and the report tab come from port; progress receives 0..100
    // and should repaint.
    SearchRun(MainWindowPort &port, const std::atomic<bool> &cancel, std::function<void(int)> progress);

    // Searches the books and writes the report; runs its last step (the
    // "Cancelled" mark, formatting, the caret) whatever happened before.
    void Run(const QString &request);

    TAppPanel *report() const { return report_; }
    bool stopped() const;

    // The longest the run works between two message pumps.
    static int pumpIntervalMs;

private:
    void pump();
    bool pumpDue() const;
    bool stillOpen(const Book *bk) const;

    MainWindowPort &port_;
    const std::atomic<bool> &cancel_;
    std::function<void(int)> progress_;
    QPointer<TAppPanel> report_;
    qint64 lastPump_ = 0;
};

} // namespace qv
