#pragma once
// A book file, or the thesaurus, inflated whole into memory for looking at
// its bytes (the loader streams into the sections instead).
#include <QByteArray>
#include <QString>

#include <functional>

namespace qv {

// Reads path through the file layer and inflates it as one zlib stream under
// BookFileMutex(), copying through pieces of 1 MiB, into out; at most cap
// bytes. False with *error when the file cannot be read, the data is damaged
// or inflates past cap. cancelled is asked between pieces and while another
// reader holds the mutex; a cancelled read is false with the error "Aborted".
bool InflateWholeFile(const QString &path, qint64 cap, QByteArray &out, QString *error,
                      const std::function<bool()> &cancelled = {});

} // namespace qv
