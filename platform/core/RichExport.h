#pragma once
// Writing a rich document out as plain text, HTML or RTF (our own writers).
// Link items pass through a hook that may rewrite the link target and add
// extras (an HTML attribute text, or the switches of an RTF hyperlink field).

#include <QByteArray>
#include <QString>
#include <functional>

namespace qv {

class RichDocument;
struct RichStyleSheet;
struct RichTextStyle;

enum class RichSaveFormat { Text, Html, Rtf };

// target starts as the item's tag and extras empty; the hook may change both.
using RichWriteHyperlink =
    std::function<void(const RichDocument &doc, int item, RichSaveFormat format, QString &target, QString &extras)>;

struct RichExportOptions {
    QString lineBreak = QStringLiteral("\r\n"); // plain text only
    bool includeHidden = true;                  // text of hidden styles
    RichWriteHyperlink writeHyperlink;
};

// The style of number n: the sheet's, else an extra style the document brought,
// else the sheet's style 0.
const RichTextStyle &richStyleOf(const RichDocument &doc, const RichStyleSheet &sheet, int n);

QString richToPlainText(const RichDocument &doc, const RichStyleSheet &sheet, const RichExportOptions &opts = {});
QString richToHtml(const RichDocument &doc, const RichStyleSheet &sheet, const RichExportOptions &opts = {});
QByteArray richToRtf(const RichDocument &doc, const RichStyleSheet &sheet, const RichExportOptions &opts = {});

// RTF text escaping: \ { } escaped, everything outside printable ASCII as \uN?.
QByteArray rtfEscape(const QString &text);
// Picture type from its first bytes: "png", "jpeg", "tiff", "gif", "bmp" or empty.
QString richPictureType(const QByteArray &bytes);

} // namespace qv
