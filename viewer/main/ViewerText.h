#pragma once
// Text services of the main window that other windows call.

#include <QString>

namespace qv {

// "&", "<", ">" and the double quote as XML entities (the ampersand first,
// so an entity in the input has its ampersand replaced too).
QString XMLize(const QString &input);

// DeHTML is the book engine's (book/contents/ContentsModel.h): one rule for both layers.

} // namespace qv
