#pragma once
#include <QDateTime>
#include <QString>

namespace qv {

// Everything the program reads from the machine it runs on goes through this
// one provider, so tests can run in temporary folders with a fixed clock.
class Environment
{
public:
    virtual ~Environment();

    // Full path of the running executable, with "/" separators.
    virtual QString programFile() const = 0;
    // Per-user settings root: $XDG_CONFIG_HOME, else ~/.config.
    virtual QString userDataRoot() const = 0;
    // Shared (home) data root: $XDG_DATA_HOME, else ~/.local/share.
    virtual QString sharedDataRoot() const = 0;
    // The process's current folder.
    virtual QString currentFolder() const = 0;
    // Local wall-clock time (the platform clock on the real machine).
    virtual QDateTime now() const = 0;

    // The provider in use; the real machine unless a test installed another.
    static Environment &current();
    // Installs a provider (not owned); nullptr goes back to the real machine.
    static void install(Environment *env);
};

// The real machine.
class SystemEnvironment : public Environment
{
public:
    QString programFile() const override;
    QString userDataRoot() const override;
    QString sharedDataRoot() const override;
    QString currentFolder() const override;
    QDateTime now() const override;
};

// A settable environment for tests and tools.
class FixedEnvironment : public Environment
{
public:
    QString program;
    QString userRoot;
    QString sharedRoot;
    QString current;
    QDateTime clock;

    QString programFile() const override { return program; }
    QString userDataRoot() const override { return userRoot; }
    QString sharedDataRoot() const override { return sharedRoot; }
    QString currentFolder() const override { return current; }
    QDateTime now() const override { return clock; }
};

// Installs a provider for the lifetime of the guard and restores the previous one.
class ScopedEnvironment
{
public:
    explicit ScopedEnvironment(Environment *env);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    Environment *previous_;
};

} // namespace qv
