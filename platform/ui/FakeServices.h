#pragma once
// Fakes of the desktop seams for tests: they record what was asked and answer
// what the test set up.

#include "platform/ui/Services.h"

namespace qv {

class FakeShell final : public ShellService
{
public:
    bool open(const QString &target) override
    {
        opened.append(target);
        return result;
    }
    QStringList opened;
    bool result = true;
};

class FakeMessages final : public MessageService
{
public:
    struct Shown {
        QString title, text;
    };
    void information(QWidget *, const QString &title, const QString &text) override { shown.append({title, text}); }
    QList<Shown> shown;
};

class FakeDisplays final : public DisplayService
{
public:
    DisplayLayout layout() const override { return value; }
    DisplayLayout value;
};

class FakeFonts final : public FontService
{
public:
    QStringList families() const override { return value; }
    QStringList value;
};

// Installs fakes into services() for one scope and restores the real ones.
class ScopedFakeServices
{
public:
    ScopedFakeServices()
    {
        services().setShell(&shell);
        services().setMessages(&messages);
        services().setDisplays(&displays);
        services().setFonts(&fonts);
    }
    ~ScopedFakeServices()
    {
        services().setShell(nullptr);
        services().setMessages(nullptr);
        services().setDisplays(nullptr);
        services().setFonts(nullptr);
    }
    ScopedFakeServices(const ScopedFakeServices &) = delete;
    ScopedFakeServices &operator=(const ScopedFakeServices &) = delete;

    FakeShell shell;
    FakeMessages messages;
    FakeDisplays displays;
    FakeFonts fonts;
};

} // namespace qv
