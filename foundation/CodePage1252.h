#pragma once
#include <QByteArrayView>
#include <QString>

namespace qv {

// Decodes Windows code page 1252. Never fails: the five bytes the code page leaves
// unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) come out as the control characters of
// the same number, as Windows itself maps them.
QString decodeCodePage1252(QByteArrayView bytes);

} // namespace qv
