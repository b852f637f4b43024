#pragma once
// The main window's status check: once per run, when it is due, a worker asks
// the maker's server for its version, book list and hymn-resource list; the
// main thread applies the answers to the status record "LastUpdtCk", stores it
// in the shared settings and shows the notices (caption and "UPDATE" tab).
#include "viewer/main/ViewerDuty.h"
#include "viewer/main/ViewerPeers.h"
#include "viewer/updates/UpdateRules.h"

#include <QObject>
#include <QString>

namespace qv {

class IniString;
class TAppPanel;
class TViewer;

// The maker's server, ending in "/": [Options] "UpdateServer" of the shared
// settings, else the environment's QUORVEL_UPDATE_SERVER, else none (empty).
QString UpdateServerBase();
// Why the update server cannot be asked, and where to set it; empty when it
// can: none is set, or the address set is not a web address (http or https
// with a host).
QString UpdateServerProblem();

class StatusCheck : public ViewerDuty<StatusCheck>, private UpdateStatusDuty
{
    Q_OBJECT
public:
    // Attaches itself to the main window.
    explicit StatusCheck(TViewer *owner);
    ~StatusCheck() override;

    // Starts the check when it is due; otherwise shows the last check's notices.
    void StartIfDue();
    // Starts the check on its own thread (once per run).
    void Start();
    // Shows the status record's notices in the caption and the update tab.
    void UpdateTab();
    // The open update tab's panel, or null.
    TAppPanel *FindUpdatePanel() const;

    // The store step, on the main thread: the answers into the record, the
    // record into the shared settings, then UpdateTab.
    void Store(const updates::CheckAnswers &answers);

Q_SIGNALS:
    // The check has ended (stored, or failed with a report).
    void finished();

private:
    void startStatusCheck() override { StartIfDue(); }
    void updateTab() override { UpdateTab(); }
    IniString &record();

    bool started_ = false;
};

} // namespace qv
