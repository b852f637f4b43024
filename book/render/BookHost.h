#pragma once
// What the book engine needs from the main window: making and finding rich-text
// tabs, naming them, and the few services that live there. The viewer
// implements these; tests use fakes.
#include <QByteArray>
#include <QSize>
#include <QString>

namespace qv {

class IniString;
class RichDocument;
enum class HyxRefrain;

// One rich-text tab's panel as the engine sees it.
class BookPanel
{
public:
    virtual ~BookPanel() = default;
    virtual RichDocument &Document() = 0;
    // Width of the panel in pixels (pictures are fitted to it).
    virtual int Width() const = 0;
    // The document holds a footnote section.
    virtual void SetFnFlag() = 0;
    // True when the view has an editor (it can be formatted and scrolled).
    virtual bool HasEditor() const { return true; }
    // Formats the document and puts the caret at item 0, offset 0.
    virtual void FormatAndHome() = 0;
    // Scrolls vertically to the item that carries the named checkpoint.
    virtual void ScrollToCheckpoint(const QString &name) = 0;
    // Makes the tab the active tab of its tab control and focuses that control.
    virtual void Activate() = 0;
};

// Settings and texts the formatter reads.
struct BookRenderSettings {
    HyxRefrain refrain;
    QString versionText;
    QString buildText;
};

class BookHost
{
public:
    virtual ~BookHost() = default;
    // An open rich-text tab whose creation record matches ("Book" and "Tags").
    virtual BookPanel *FindPanel(const IniString &record, const QString &name, const QString &shortName) = 0;
    // A new keepable rich-text tab; null when it cannot be made.
    virtual BookPanel *NewPanel(const IniString &record, const QString &name, const QString &shortName) = 0;
    virtual void RVSetName(BookPanel *panel, const QString &name) = 0;
    virtual BookRenderSettings RenderSettings() const = 0;
    // Natural size of a picture; an invalid size when it cannot be decoded
    // (the decoder applies an allocation limit).
    virtual QSize PictureSize(const QByteArray &bytes) const = 0;
    // A warning about a book's content for the error log.
    virtual void LogWarning(const QString &) {}
};

} // namespace qv
