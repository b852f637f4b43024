/*
 * Holds the display-style state and applies presentation styles to the application. ModeChange
 * lists the styles container's members, reads the configured one and applies it through the
 * caller's seams, falling back to the default look. ParsePresentationStyle and
 * ApplyPresentationStyle turn a member's text into a QStyle, palette and style sheet. The first
 * look seen is recorded so the default can restore it. FixTextStyles maps a document's extra text
 * styles onto base ones. GetSizes measures captions.
 */
#include "viewer/styles/ViewerStyles.h"

#include "foundation/Configuration.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXIO.h"
#include "platform/core/RichDocument.h"
#include "platform/ui/Palettes.h"
#include "viewer/styles/ReadableStyle.h"
#include "viewer/styles/StyleRules.h"

#include <QApplication>
#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QMetaEnum>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <cmath>
#include <mutex>

namespace qv {

// StyleDict starts with each base style number mapped to itself; fixItems adds the other numbers
// as documents bring them.
ViewerStyles::ViewerStyles()
    : RVStylesLight(RichStyleSheet::standard(false)), RVStylesDark(RichStyleSheet::standard(true))
{
    for (int n = 0; n < kRichBaseTextStyles; ++n)
        StyleDict.insert(n, n);
}

namespace {

// Only ground, jump, bold, italic and underline decide whether an extra style counts as a base
// style; colour, size and family do not.
bool sameLooks(const RichTextStyle &a, const RichTextStyle &b)
{
    return a.backColor == b.backColor && a.jump == b.jump && a.bold == b.bold && a.italic == b.italic &&
           a.underline == b.underline;
}

// Cells are handled before their table item's own style. A number already in StyleDict is skipped,
// so each is resolved once for this ViewerStyles.
void fixItems(ViewerStyles &vs, RichDocument &doc, QMap<int, RichTextStyle> &extra)
{
    for (int i = 0; i < doc.count(); ++i) {
        RichItem &item = doc.item(i);
        const int s = item.style;
        if (item.kind == RichItemKind::Table && item.table) {
            RichTable &t = *item.table;
            for (int r = 0; r < t.rows(); ++r)
                for (int c = 0; c < t.columns(); ++c)
                    fixItems(vs, t.cell(r, c), extra);
        }
        if (vs.StyleDict.contains(s))
            continue;
        // Negative numbers map to themselves and get no extra entry.
        if (s < 0) {
            vs.StyleDict.insert(s, s);
            continue;
        }
        if (s < kRichBaseTextStyles)
            continue; // base styles are in the map from the start
        // QMap::value gives a default-constructed style when s has no entry.
        RichTextStyle own = extra.value(s);
        // For example, style 12 under the dark sheet gets the matched style's name plus "_D12".
        const QString suffix = (vs.StyleDark ? QStringLiteral("_D") : QStringLiteral("_L")) + QString::number(s);
        // Looks are compared against the light sheet whatever sheet is current, but size, family
        // and name come from the current sheet.
        const QList<RichTextStyle> &base = vs.RVStylesLight.text;
        int match = -1;
        for (int b = 0; b < base.size() && b < kRichBaseTextStyles; ++b)
            if (sameLooks(base.at(b), own)) {
                match = b;
                break;
            }
        if (match >= 0) {
            const RichTextStyle &b = vs.current().text.at(match);
            own.size = b.size;
            own.family = b.family;
            own.name = b.name + suffix;
        } else {
            const RichTextStyle &z = vs.current().text.at(0);
            own.size = z.size;
            own.family = z.family;
            own.color = z.color;
            own.backColor = z.backColor;
            own.jump = z.jump;
            own.bold = z.bold;
            own.italic = z.italic;
            own.underline = z.underline;
            own.name = z.name + suffix;
            match = 0;
        }
        extra.insert(s, own);
        vs.StyleDict.insert(s, match);
    }
}

} // namespace

void ViewerStyles::FixTextStyles(RichDocument &doc)
{
    // Cell documents keep no styles of their own: the top document's hold for all.
    fixItems(*this, doc, doc.extraStyles());
}

// Returns false only with no configuration or an unchanged mode. Otherwise some style is applied
// and true returned.
bool ViewerStyles::ModeChange(TConfiguration *cfg, const ModeSeams &seams)
{
    if (!cfg || StyleName == cfg->DisplayMode)
        return false;
    const QString mode = cfg->DisplayMode;
    bool applied = false;
    if (!mode.isEmpty()) {
        try {
            // A caller's modeList replaces reading the container. Any exception from listing,
            // reading or applying counts as failure.
            const QStringList listed = seams.modeList ? seams.modeList() : AvailableStyleNames();
            if (!StyleContainerPath().isEmpty() && listed.contains(mode)) {
                const QByteArray member = ReadStyleMember(mode);
                if (!member.isEmpty() && seams.apply && seams.apply(member)) {
                    StyleDark = IsDarkStyleName(mode);
                    StyleName = mode;
                    applied = true;
                }
            }
        } catch (...) {
            applied = false;
        }
    }
    // On failure or an empty mode the default look is applied and the configuration's mode reset,
    // so a later call with that same setting returns false.
    if (!applied) {
        if (seams.applyDefault)
            seams.applyDefault();
        StyleDark = false;
        cfg->DisplayMode = kDefaultDisplayMode;
        StyleName = kDefaultDisplayMode;
        if (seams.selectMode)
            seams.selectMode(kDefaultDisplayMode);
    }
    // Views are recloned whichever branch ran, so they pick up the new sheet.
    if (seams.recloneAll)
        seams.recloneAll();
    return true;
}

// The home folder is tried before the program folder; an empty string results when neither holds
// the container.
QString StyleContainerPath()
{
    const QStringList folders = {HomePath, ProgramPath};
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        const QString path = IO::Combine(folder, kStylesContainer);
        if (IO::FileExists(path))
            return path;
    }
    return QString();
}

QStringList AvailableStyleNames()
{
    // The default mode leads the list even with no container; an archive name equal to it is not
    // repeated.
    QStringList names{kDefaultDisplayMode};
    const QString path = StyleContainerPath();
    if (path.isEmpty())
        return names;
    for (const QString &n : IO::ReadZipFileNames(path, QString()))
        if (!names.contains(n))
            names.append(n);
    return names;
}

QByteArray ReadStyleMember(const QString &name)
{
    const QString path = StyleContainerPath();
    if (path.isEmpty())
        return QByteArray();
    // No stream gives an empty array, which ModeChange treats as failure.
    std::unique_ptr<QBuffer> b = IO::ReadZipAsStream(path, name);
    return b ? b->readAll() : QByteArray();
}

// "@style <name>" names a QStyle and "@palette <Role> <colour>" sets one palette role; every other
// line is style-sheet text. A palette line without exactly two parts, or with an unknown role or
// colour, returns p with valid still false.
PresentationStyle ParsePresentationStyle(const QByteArray &bytes)
{
    PresentationStyle p;
    const QString text = QString::fromUtf8(bytes);
    QStringList sheet;
    static const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        // Directives are matched after trimming, but sheet lines keep their indentation. A later
        // @style line replaces an earlier one.
        if (t.startsWith(QLatin1String("@style "))) {
            p.styleName = t.mid(7).trimmed();
        } else if (t.startsWith(QLatin1String("@palette "))) {
            const QStringList parts = t.mid(9).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (parts.size() != 2)
                return p;
            bool ok = false;
            // The role must be spelled as a QPalette::ColorRole enumerator, such as "Window" or
            // "WindowText".
            roles.keyToValue(parts.at(0).toLatin1().constData(), &ok);
            const QColor c = QColor::fromString(parts.at(1));
            if (!ok || !c.isValid())
                return p;
            p.palette.append({parts.at(0), c});
        } else {
            sheet.append(line);
        }
    }
    p.styleSheet = sheet.join(QLatin1Char('\n')).trimmed();
    p.valid = true;
    return p;
}

namespace {
// The application's style name and palette as first seen, before any presentation style; the
// default look restores them.
struct StartLooks {
    bool taken = false;
    QString style;
    QPalette palette;
};
StartLooks &startLooks()
{
    static StartLooks s;
    return s;
}
void takeStartLooks()
{
    StartLooks &s = startLooks();
    // Recorded only once; with no QApplication nothing is recorded and a later call tries again.
    if (s.taken || !qApp)
        return;
    s.taken = true;
    s.style = QApplication::style() ? QApplication::style()->name() : QString();
    s.palette = QApplication::palette();
}
} // namespace

bool ApplyPresentationStyle(const QByteArray &bytes)
{
    if (!qApp)
        return false;
    const PresentationStyle p = ParsePresentationStyle(bytes);
    if (!p.valid)
        return false;
    // Recorded before the first change, so the default look stays the one the program started
    // with.
    takeStartLooks();
    if (!p.styleName.isEmpty()) {
        // An unknown style name leaves the current QStyle in place; the palette and sheet are
        // still applied.
        if (QStyle *st = QStyleFactory::create(p.styleName)) {
            // Fusion's box rings are redrawn to read on our grounds.
            if (p.styleName.compare(QLatin1String("Fusion"), Qt::CaseInsensitive) == 0)
                st = new ReadableStyle(st);
            QApplication::setStyle(st);
        }
    }
    static const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
    // With no palette lines the start palette returns, so colours of an earlier sheet do not
    // linger. With any, unnamed roles come from the new style's standard palette.
    QPalette pal = startLooks().palette;
    if (!p.palette.isEmpty()) {
        pal = QApplication::style()->standardPalette();
        for (const auto &[role, color] : p.palette)
            pal.setColor(QPalette::ColorRole(roles.keyToValue(role.toLatin1().constData())), color);
        // The sheet's colours hold for every group: a disabled control would
        // look enabled.
        SetDisabledColors(pal);
    }
    QApplication::setPalette(pal);
    qApp->setStyleSheet(p.styleSheet);
    return true;
}

void ApplyDefaultPresentationStyle()
{
    if (!qApp)
        return;
    takeStartLooks();
    const StartLooks &s = startLooks();
    // The style is recreated only when the current one differs from the start one.
    if (!s.style.isEmpty() && QApplication::style()->name() != s.style)
        if (QStyle *st = QStyleFactory::create(s.style))
            QApplication::setStyle(st);
    QApplication::setPalette(s.palette);
    qApp->setStyleSheet(QString());
}

void InstallFontSubstitutes()
{
    const QStringList installed = QFontDatabase::families();
    for (const QString &family :
         {QStringLiteral("Arial"), QStringLiteral("Courier New"), QStringLiteral("Times New Roman")}) {
        // A family gets a substitution only when a different, non-empty name comes back.
        const QString twin = config::substituteFontFamily(family, installed);
        if (!twin.isEmpty() && twin != family)
            QFont::insertSubstitution(family, twin);
    }
}

// Sets each key's value to the size its text takes in font. One-line keys get their shown width
// and the font's height. Keys with CR LF get the widest line and the line count times lineHeight.
// The mutex serialises callers.
void GetSizes(const QFont &font, QMap<QString, QSizeF> &query)
{
    static std::mutex sizesMutex;
    std::lock_guard lk(sizesMutex);

    qsizetype longest = 0;
    bool anyMultiLine = false;
    for (auto it = query.cbegin(); it != query.cend(); ++it) {
        if (it.key().contains(QLatin1String("\r\n")))
            anyMultiLine = true;
        for (const QString &line : MeasureLines(it.key()))
            longest = qMax(longest, line.size());
    }
    const double pointSize = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
    // The bitmap is only the painter's device, about two point sizes wide per character of the
    // longest line and capped at 4096 each way: 10 characters at 12 points give 240 by 48.
    const int w = qMax(1, int(std::ceil(double(longest) * 2 * pointSize)));
    const int h = qMax(1, int(std::ceil(pointSize * 4)));
    QImage bitmap(qMin(w, 4096), qMin(h, 4096), QImage::Format_ARGB32_Premultiplied);
    QPainter canvas(&bitmap);

    double lineHeight = 0;
    // lineHeight is the rounded-up height of "A\nA" plus one, less the rounded-up single-line
    // height, taken in the canvas's default font before setFont.
    if (anyMultiLine) {
        const QFontMetricsF fm(canvas.font(), &bitmap);
        const QRectF two = fm.boundingRect(QRectF(0, 0, 1e6, 1e6), 0, QStringLiteral("A\nA"));
        lineHeight = std::ceil(two.height() + 1) - std::ceil(fm.height());
    }
    canvas.setFont(font);
    const QFontMetricsF fm(canvas.font(), &bitmap);
    for (auto it = query.begin(); it != query.end(); ++it) {
        const QString &key = it.key();
        // Only CR LF makes a key multi-line, as in the anyMultiLine test; a lone LF stays in a
        // single measured line.
        if (!key.contains(QLatin1String("\r\n"))) {
            const QString shown = AccelDisplayForm(key);
            it.value() = QSizeF(std::ceil(fm.horizontalAdvance(shown)), std::ceil(fm.height()));
            continue;
        }
        const QStringList lines = MeasureLines(key);
        double widest = 0;
        for (const QString &line : lines)
            widest = qMax(widest, std::ceil(fm.horizontalAdvance(AccelDisplayForm(line))));
        // Three lines with a lineHeight of 15 give a height of 45.
        it.value() = QSizeF(widest, double(lines.size()) * lineHeight);
    }
    canvas.end();
}

} // namespace qv
