/*
 * Points the program's environment at a fresh temporary tree for one benchmark, with the current
 * time as its clock, through a scoped guard.
 */
#pragma once
#include "foundation/Environment.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <memory>

// The program's folders in a temporary tree for one benchmark run.
class BenchEnvironment
{
public:
    BenchEnvironment()
    {
        env_.program = tmp_.path() + QStringLiteral("/bin/quorvellanthine");
        env_.userRoot = tmp_.path() + QStringLiteral("/config");
        env_.sharedRoot = tmp_.path() + QStringLiteral("/share");
        env_.current = tmp_.path();
        env_.clock = QDateTime::currentDateTime();
        guard_ = std::make_unique<qv::ScopedEnvironment>(&env_);
    }
    QString path() const { return tmp_.path(); }

private:
    // Declaration order matters: tmp_ exists before env_ takes its path, and guard_ is destroyed
    // first, before env_ and the folder go.
    QTemporaryDir tmp_;
    qv::FixedEnvironment env_;
    std::unique_ptr<qv::ScopedEnvironment> guard_;
};
