/*
 * Builds the clipboard data for a copy and turns an offered paste back into items. richMimeData
 * fills one QMimeData with each format the formats bits ask for. richCanPaste accepts plain text,
 * but richPasteDocument makes nothing from it, so a text-only offer passes the check and still
 * gives nullopt.
 */
#include "platform/ui/RichViewClipboard.h"

#include "platform/core/RichDocumentFile.h"
#include "platform/ui/RichPictureDecode.h"

#include <QBuffer>
#include <QMimeData>

namespace qv {

QMimeData *richMimeData(const RichDocument &doc, const QMap<int, RichTextStyle> &extraStyles,
                        const RichStyleSheet &sheet, const RichExportOptions &options, int formats)
{
    auto *md = new QMimeData;
    // The copy carries extraStyles and is used for the RTF and document formats; the plain text is
    // made from doc without them.
    RichDocument withStyles = doc;
    withStyles.extraStyles() = extraStyles;
    if (formats & (RichCopyText | RichCopyUnicodeText)) {
        RichExportOptions textOptions = options;
        // Both text bits set one text entry, always with "\n" breaks, whatever options.lineBreak
        // holds.
        textOptions.lineBreak = QStringLiteral("\n");
        md->setText(richToPlainText(doc, sheet, textOptions));
    }
    if (formats & RichCopyRtf) {
        const QByteArray rtf = richToRtf(withStyles, sheet, options);
        md->setData(QStringLiteral("text/rtf"), rtf);
        // The same RTF bytes go under both MIME names, so a reader that looks for either one finds
        // them.
        md->setData(QStringLiteral("application/rtf"), rtf);
    }
    if (formats & RichCopyDocument)
        md->setData(richDocumentMimeType(), saveRichDocument(withStyles));
    // An image is offered only for a document of exactly one picture item; a picture that fails to
    // decode adds nothing.
    if ((formats & RichCopyImage) && doc.count() == 1 && doc.item(0).kind == RichItemKind::Picture) {
        const QImage img = decodeRichPicture(doc.item(0).picture->bytes);
        if (!img.isNull())
            md->setImageData(img);
    }
    return md;
}

bool richCanPaste(const QMimeData *source)
{
    if (!source)
        return false;
    return source->hasFormat(richDocumentMimeType()) || source->hasHtml() || source->hasText() || source->hasImage();
}

std::optional<RichDocument> richPasteDocument(const QMimeData *source, const RichStyleSheet &sheet,
                                              const RichReadHyperlink &readHyperlink)
{
    if (!source)
        return std::nullopt;
    if (source->hasFormat(richDocumentMimeType())) {
        RichDocument doc;
        // A document entry that fails to load falls through to the HTML and image formats.
        if (loadRichDocument(source->data(richDocumentMimeType()), doc))
            return doc;
    }
    if (source->hasHtml())
        return richDocumentFromHtml(source->html(), sheet, readHyperlink);
    if (source->hasImage()) {
        const QImage img = qvariant_cast<QImage>(source->imageData());
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        // The image is encoded again as PNG in memory; a null image or a failed save gives
        // nullopt.
        if (!img.isNull() && img.save(&buf, "PNG")) {
            RichDocument doc;
            doc.addPicture(png);
            return doc;
        }
    }
    return std::nullopt;
}

} // namespace qv
