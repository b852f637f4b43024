// The customization window's hymn tools: the play-time scan and the
// deployed-files report.
#include "customization/settings/CustomizationForm.h"

#include "customization/hymn/DeployedFiles.h"
#include "customization/hymn/PlayTimeRules.h"
#include "customization/hymn/PlayTimeScan.h"
#include "foundation/ui/DisplayMemoForm.h"
#include "viewer/main/ViewerClock.h"
#include "viewer/media/PlayControl.h"
#include "viewer/port/MainWindowPort.h"

#include <QLabel>

namespace qv {

void TCustomization::connectPlayTimes()
{
    PlayTimeScan &scan = PlayTimesScan();
    connect(&scan, &PlayTimeScan::progress, this, [this](const QString &text) {
        WorkingOn->setText(text);
        WorkingOn->repaint();
    });
    connect(&scan, &PlayTimeScan::finished, this, [this] {
        LastPlaytimes = GetNow();
        // A failed write is told; the time shows all the same and goes with the next options stored.
        RecordOptionsOrReport();
        showTime(WorkingOn, LastPlaytimes);
        WorkingOn->setText(WorkingOn->text() + playtimes::UnreadText(PlayTimesScan().unread()));
    });
}

void TCustomization::btPlayTimesClick()
{
    const QStringList lines = port_ ? port_->linkPaths() : QStringList();
    PlayTimesScan().start(lines, media::PlayTimeRecorder::PlayListPath());
}

void TCustomization::btFileInfoClick()
{
    const QString report = DeployedFilesReport(Configuration);
    if (DisplayMemo)
        DisplayMemo->Report(QStringLiteral("Information"), report);
}

} // namespace qv
