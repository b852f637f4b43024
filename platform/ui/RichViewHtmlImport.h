#pragma once
// Pasted HTML into rich items: one text item per run of the same style and
// link, line breaks as new-line items, pictures dropped. Nothing the HTML
// names (pictures, style sheets, local files) is fetched.

#include "platform/core/RichDocument.h"
#include "platform/core/RichStyles.h"

#include <functional>

namespace qv {

// Called for each hyperlink of pasted foreign content (HTML): target is the
// link address, extras its attribute text (title="..." when it has a title).
// style starts as the sheet's first link style and tag as target.
using RichReadHyperlink = std::function<void(const QString &target, const QString &extras, int &style, QString &tag)>;

// Plain runs take the sheet's first base style of the same weight and slant;
// links go through readHyperlink (when set).
RichDocument richDocumentFromHtml(const QString &html, const RichStyleSheet &sheet,
                                  const RichReadHyperlink &readHyperlink);

} // namespace qv
