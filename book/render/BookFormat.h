#pragma once
// Verse markup to rich-document items: the pre-pass (placeholders, refrains,
// link verses, checkpoints, paragraph marks, superscript labels), search-word
// highlighting and the tag parser with its links, footnote markers and
// pictures. Works without a book and without a panel for texts that need
// neither.
#include "foundation/RichViewConsts.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

namespace qv {

class Book;
class BookHost;
class BookPanel;
class RichDocument;
struct RichPicture;
struct Verse;

// A copy of a verse record handed to the pre-pass.
struct eVerse {
    qint32 block = -1;
    qint32 ref = -1;
    qint32 text = -1;
    qint32 next = -1;
};

// Where items go: a document, and the panel it lies in (null: outside any
// panel, so no hover texts and no footnote markers).
struct RVTarget {
    RichDocument *doc = nullptr;
    BookPanel *panel = nullptr;
};

namespace markup {

// Wraps whole-word matches of the words in "<b>".."</b>", never inside tags,
// link texts or "<asis>" runs; longer words first (words is sorted in place).
// Then joins adjacent bold runs.
QString HilightWords(const QString &text, QStringList &words);

// Paragraph number after a paragraph tag, given the pending one; -2 for a
// name that is no paragraph tag.
int ParaAfterTag(const QString &name, int pending);

// True for a tag name the markup knows (its closing form included).
bool IsKnownTag(const QString &name);

} // namespace markup

class BookFormatter
{
public:
    // bk and host may be null.
    BookFormatter(Book *bk, BookHost *host);

    eVerse GetEVerse(const Verse &v) const;

    // Pre-pass of verse tag div 16.
    QString RVMarkup(eVerse &ev, qint32 tag, bool dup, const RVTarget &rv);
    // Pre-pass of a given text.
    QString RVMarkup(const QString &input, eVerse &ev, qint32 tag, bool dup, const RVTarget &rv);

    // What a refrain reference to verse n stands for: the pre-pass of that
    // verse one level down (a refrain inside it shows nothing); empty when n
    // is no verse of the book.
    QString RefrainTarget(qint32 n, const RVTarget &rv);

    // Parses str into items of rv; returns the text left unparsed.
    QString RVFormatVerse(const RVTarget &rv, const QString &str, QStringList *notes, qint32 tag,
                          const QList<qint32> *show, qint32 from, int minpara, QStringList *hilight, bool footnote);

    // Ends what the text items from first on leave open of direction
    // embeddings, overrides and isolates (at the end of the last of them),
    // so a verse cannot turn the direction of the verses after it.
    static void CloseDirections(RichDocument &doc, int first);

    void RVLink(const RVTarget &rv, const TextAttr &text, int para, const QString &link, bool hilite,
                const QString &hottxt, const QString &boldtxt = {}, const QString &plaintxt = {});

    // A footnote marker "[k]" for the note at pool offset text; returns the
    // note entry (empty when nothing was added).
    QString RVNote(const RVTarget &rv, const QString &text, const QString &ref, QStringList *notes,
                   const TextAttr &textfmt);

    // "vellik" + LinkID + ":FromJS("R")"; without a book "vellik:FromJS("R")".
    QString BookLink(const QString &request) const;

    // Fits every picture of doc, table cells included, to panelWidth - 50
    // (scale not below 0.25). A picture's natural size is asked of
    // naturalSize only when the picture does not know it yet. True when an
    // explicit size changed.
    static bool RVAdjustImages(RichDocument &doc, int panelWidth,
                               const std::function<QSize(const QByteArray &)> &naturalSize);
    // Fits one picture of known natural size; true when its size changed.
    static bool FitPicture(RichPicture &pic, int panelWidth);

    Book *book() const { return bk_; }
    BookHost *host() const { return host_; }

private:
    QString formatVerse(const RVTarget &rv, const QString &str, QStringList *notes, qint32 tag,
                        const QList<qint32> *show, qint32 from, int minpara, QStringList *hilight, bool footnote);
    void reportUnknownTag(const QString &name);
    QString prePass(const QString &input, eVerse &ev, qint32 tag, bool dup, const RVTarget &rv, int depth);
    QString refrainTarget(qint32 n, const RVTarget &rv, int depth);
    void addPicture(const RVTarget &rv, qint32 offset, int para);

    Book *bk_;
    BookHost *host_;
};

} // namespace qv
