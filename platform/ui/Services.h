#pragma once
// Seams to the desktop: the shell's "open", the modal message box, the
// displays and the installed font families. Each has the real implementation
// and a fake for tests (FakeServices.h); services() hands out the ones in use.

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

class QWidget;

namespace qv {

class ShellService
{
public:
    virtual ~ShellService() = default;
    // Opens a web address (http, https) or a local file (a path or a file:
    // address) with the desktop's default handler. False when the target is
    // none of these or the desktop refused.
    virtual bool open(const QString &target) = 0;
};

class MessageService
{
public:
    virtual ~MessageService() = default;
    // A modal information box with an OK button; the text is plain text.
    virtual void information(QWidget *parent, const QString &title, const QString &text) = 0;
};

// A rectangle in desktop coordinates (logical pixels).
struct DisplayRect {
    double left = 0, top = 0, width = 0, height = 0;
    bool operator==(const DisplayRect &) const = default;
};

struct DisplayLayout {
    DisplayRect desktop;         // the whole virtual desktop
    QList<DisplayRect> displays; // each display's work area, in order
    int primary = -1;            // index of the primary display, -1 for none
};

class DisplayService
{
public:
    virtual ~DisplayService() = default;
    virtual DisplayLayout layout() const = 0;
};

class FontService
{
public:
    virtual ~FontService() = default;
    // Installed font families, each once.
    virtual QStringList families() const = 0;
};

class RealShell final : public ShellService
{
public:
    bool open(const QString &target) override;
};

class RealMessages final : public MessageService
{
public:
    void information(QWidget *parent, const QString &title, const QString &text) override;
};

class RealDisplays final : public DisplayService
{
public:
    DisplayLayout layout() const override;
};

class RealFonts final : public FontService
{
public:
    QStringList families() const override;
};

// The services in use: the real ones unless replaced. Replacements are not
// owned; pass nullptr to return to the real one.
struct Services {
    ShellService &shell();
    MessageService &messages();
    DisplayService &displays();
    FontService &fonts();

    void setShell(ShellService *s) { shell_ = s; }
    void setMessages(MessageService *s) { messages_ = s; }
    void setDisplays(DisplayService *s) { displays_ = s; }
    void setFonts(FontService *s) { fonts_ = s; }

private:
    ShellService *shell_ = nullptr;
    MessageService *messages_ = nullptr;
    DisplayService *displays_ = nullptr;
    FontService *fonts_ = nullptr;
};

// Main thread only.
Services &services();

// Turns a shell target into the address to open: http and https addresses as
// they are, file: addresses and absolute or relative paths as local files;
// an empty address for anything else.
QString shellTargetUrl(const QString &target);

} // namespace qv
