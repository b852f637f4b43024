#pragma once
// The rich view's clipboard formats: what a copy offers, and which of the
// formats on offer a paste takes.

#include "platform/core/RichDocument.h"
#include "platform/core/RichExport.h"
#include "platform/core/RichStyles.h"
#include "platform/ui/RichViewHtmlImport.h"

#include <QMap>
#include <optional>

class QMimeData;

namespace qv {

// Clipboard formats of a copy (a bit set).
enum RichCopyFormat {
    RichCopyText = 1,
    RichCopyUnicodeText = 2,
    RichCopyRtf = 4,
    RichCopyDocument = 8,
    RichCopyImage = 16,
};

// Clipboard data of doc in the given formats. The RTF and our own document
// carry extraStyles (the styles the view's documents brought); the plain text
// uses options with "\n" line breaks; an image is offered only for a document
// that is a single picture.
QMimeData *richMimeData(const RichDocument &doc, const QMap<int, RichTextStyle> &extraStyles,
                        const RichStyleSheet &sheet, const RichExportOptions &options, int formats);

// Whether source offers anything a paste can take.
bool richCanPaste(const QMimeData *source);
// The items a paste inserts, from the best format on offer: our own document,
// else HTML (links through readHyperlink), else an image (kept as PNG).
// Nothing when only plain text, or nothing readable, is on offer.
std::optional<RichDocument> richPasteDocument(const QMimeData *source, const RichStyleSheet &sheet,
                                              const RichReadHyperlink &readHyperlink);

} // namespace qv
