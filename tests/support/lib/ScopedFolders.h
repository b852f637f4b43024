#pragma once
#include "foundation/Environment.h"
#include "tests/support/lib/TempDir.h"

#include <memory>

namespace qvtest {

// Program folders in a temporary tree for one test: a fixed environment is
// installed and the folder variables and settings objects point below it, so
// nothing touches the real ~/.config. Restores empty folders afterwards.
class ScopedFolders
{
public:
    // With `oneFolder`, the home and per-user folders coincide (one settings object).
    explicit ScopedFolders(bool oneFolder = false);
    ~ScopedFolders();

    QString root() const { return tmp_.path(); }
    QString userFile() const; // the per-user settings file
    qv::FixedEnvironment env;

private:
    TempDir tmp_;
    std::unique_ptr<qv::ScopedEnvironment> guard_;
};

} // namespace qvtest
