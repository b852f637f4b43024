/*
 * Implements the desktop seams on Qt. Shell targets are resolved to an address before
 * QDesktopServices opens them, message boxes show plain text, displays come from QScreen and font
 * families are de-duplicated. Each Services accessor returns the replacement when one is set, else
 * a function-local static real service, so a test sets a fake and clears it again with nullptr.
 */
#include "platform/ui/Services.h"

#include <QDesktopServices>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QUrl>

namespace qv {

QString shellTargetUrl(const QString &target)
{
    const QString t = target.trimmed();
    if (t.isEmpty())
        return {};
    // Tolerant mode accepts rough input such as unescaped spaces.
    const QUrl url(t, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    // One letter before ":" is a drive-style path, not a scheme.
    if (url.isValid() && scheme.size() > 1) {
        if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
            return url.toString(QUrl::FullyEncoded);
        if (scheme == QLatin1String("file") && url.isLocalFile())
            return url.toString(QUrl::FullyEncoded);
        // Any other scheme, or an http address with no host, gives an empty address, so open()
        // returns false.
        return {};
    }
    // Text with no scheme is a path, made absolute against the current directory and cleaned:
    // "docs/../a.txt" becomes the current directory plus "/a.txt".
    return QUrl::fromLocalFile(QDir::cleanPath(QDir::current().absoluteFilePath(t))).toString(QUrl::FullyEncoded);
}

bool RealShell::open(const QString &target)
{
    const QString url = shellTargetUrl(target);
    if (url.isEmpty())
        return false;
    // The address is already fully encoded, so it is parsed again in strict mode.
    return QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode));
}

void RealMessages::information(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText); // texts may quote book content
    box.exec();
}

DisplayLayout RealDisplays::layout() const
{
    DisplayLayout out;
    const QScreen *primary = QGuiApplication::primaryScreen();
    const auto screens = QGuiApplication::screens();
    // With no primary screen, desktop stays all zero and primary stays -1, even when screens lists
    // displays.
    if (primary) {
        const QRect d = primary->virtualGeometry();
        out.desktop = {double(d.x()), double(d.y()), double(d.width()), double(d.height())};
    }
    for (const QScreen *s : screens) {
        const QRect a = s->availableGeometry();
        if (s == primary)
            out.primary = int(out.displays.size());
        out.displays.append({double(a.x()), double(a.y()), double(a.width()), double(a.height())});
    }
    return out;
}

QStringList RealFonts::families() const
{
    QStringList out;
    // The first occurrence of each name is kept, in the order the font database reports them.
    for (const QString &f : QFontDatabase::families())
        if (!out.contains(f))
            out.append(f);
    return out;
}

ShellService &Services::shell()
{
    // The real service is built on first use and lives until the program ends.
    static RealShell real;
    return shell_ ? *shell_ : real;
}

MessageService &Services::messages()
{
    static RealMessages real;
    return messages_ ? *messages_ : real;
}

DisplayService &Services::displays()
{
    static RealDisplays real;
    return displays_ ? *displays_ : real;
}

FontService &Services::fonts()
{
    static RealFonts real;
    return fonts_ ? *fonts_ : real;
}

Services &services()
{
    static Services s;
    return s;
}

} // namespace qv
