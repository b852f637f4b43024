#pragma once
// Compiles the human-editable book source (UTF-8, one item a line) into a
// book image:
//   # comment
//   @name NAME / @abbrev ABBR / @flags bible,superscript,... or 0x24
//   @tiers A; B; C / @concordance on|off / @include FILE / @note TEXT
//   = Title | abbr=Gen id=gen flags=heading,para,nolinks   (== deeper, ...)
//     (a title ends at the first "|"; a value with blanks is quoted: abbr="1 Cor")
//   [LABEL] TEXT    a labelled verse (the text starts with the label)
//   | TEXT          an unlabelled verse
// Inline in verse text: {id:NAME} {fn:CALLER|NOTE} {link:@id|TEXT}
//   {img:FILE} {refrain:@id} {cmd:U|TEXT}; other verse markup passes through.
//   A footnote's NOTE and a link's TEXT end at the first "}".
// Errors name the file and line: "FILE:LINE: message".
#include "book/writer/BookWriter.h"

#include <QString>

namespace qv {

// Flag words of @flags and of a block's flags=; 0 and false for an unknown word.
bool BookFlagByName(const QString &word, qint32 *flag);
bool BlockFlagByName(const QString &word, qint32 *flag);

// Text safe to print on a terminal on one line: backslash, line breaks and
// every other control or direction character written as an escape.
QString EscapeForTerminal(const QString &text);
// The text of a source file: UTF-16 after its byte-order mark, else UTF-8.
QString DecodeBookSource(const QByteArray &bytes);
// Compiles a source file (includes and pictures relative to its folder).
bool CompileBookSourceFile(const QString &path, BookImage *out, QString *error);
// Compiles source text; fileName names it in errors, baseDir resolves
// includes and pictures.
bool CompileBookSourceText(const QString &text, const QString &fileName, const QString &baseDir, BookImage *out,
                           QString *error);

} // namespace qv
