#pragma once
// The deployed-files report ("Deployed Files"): the files of the program's
// folders and of the configured book and hymn-resource folders, each folder
// listed on a thread of its own.
#include <QString>

namespace qv {

class TConfiguration;

// The report text; the folder settings come from config (may be null).
QString DeployedFilesReport(const TConfiguration *config);

} // namespace qv
