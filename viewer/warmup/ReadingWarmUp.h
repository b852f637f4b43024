#pragma once
// The first chapter a user opens should open as fast as the second. Once the
// main window has painted itself and the program waits, a throw-away rich
// view in the reading styles is laid out and painted off screen, one font at
// a time between other events: Qt then has the fonts matched, their glyphs
// drawn and their shaping set up.
#include "viewer/main/ViewerDuty.h"

#include <QImage>
#include <QList>

#include <memory>

namespace qv {

class RichView;

class ReadingWarmUp : public ViewerDuty<ReadingWarmUp>
{
    Q_OBJECT
public:
    // Waits for the main window's first paint.
    explicit ReadingWarmUp(TViewer *viewer);
    ~ReadingWarmUp() override;

    // Font caches are the process's: the warm-up runs once per process.
    // Whether it has ended in this process.
    static bool done();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start();
    void tick();
    // One font's paragraph, or at the end a table and a scroll bar; false when nothing was left.
    bool step();
    void finish();

    bool watchingWindow_ = false;
    std::unique_ptr<RichView> view_;
    QList<int> styles_; // one text style per font, still to be warmed
    bool tableDone_ = false;
    QImage image_;
};

} // namespace qv
