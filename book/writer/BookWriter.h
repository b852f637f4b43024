#pragma once
// Writes ".quorvel" book files. Uses the loader's record layout, tokenizer
// and lower-casing (BookRecords.h), so what it writes is what the loader
// reads. A raw mode bends the output for malformed test books.
#include "book/file/BookRecords.h"

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace qv {

// The sections of a book in memory, exactly as they go to the file.
struct BookImage {
    Ptrs ptrs;
    QString chars;
    std::vector<Tier> tiers;
    std::vector<Block> blocks;
    std::vector<Verse> verses;
    std::vector<bookWord> words;
    std::vector<Ref> refs;
};

// Section numbers for raw overrides.
enum BookSection { bsHeader = 0, bsChars, bsTiers, bsBlocks, bsVerses, bsWords, bsRefs, bsCount };

// Ways to bend a book for malformed fixtures. Defaults write a sound book.
struct BookRawOptions {
    // Element size written for a section (0 = the real size). Records are cut
    // or zero-padded to it.
    int elementSize[bsCount] = {0, 0, 0, 0, 0, 0, 0};
    // Element count written in a section's own header (-1 = the real count).
    // Only as many records as exist are written, so a larger count runs off
    // the data.
    qint64 elementCount[bsCount] = {-1, -1, -1, -1, -1, -1, -1};
    qint64 truncateInflatedAt = -1;   // cut the inflated data to this many bytes
    qint64 truncateCompressedAt = -1; // cut the zlib stream to this many bytes
    qint64 corruptCompressedAt = -1;  // flip the bits of this byte of the zlib stream
    QByteArray trailing;              // bytes after the last section
};

// The inflated bytes of a book.
QByteArray SerializeBook(const BookImage &image, const BookRawOptions &raw = {});
// The file bytes: the zlib stream of SerializeBook, bent as raw says.
QByteArray WriteBookBytes(const BookImage &image, const BookRawOptions &raw = {});

// Writes all of bytes to dev. False with *error set to the device's reason
// when a write fails or comes up short (a full disk).
bool WriteWhole(QIODevice &dev, const QByteArray &bytes, QString *error);
// Writes a book file through a temporary file renamed over path once all of
// it is on disk; on failure the old file stays and *error says why.
bool SaveBookFile(const QString &path, const QByteArray &bytes, QString *error);

// Builds a book from blocks and verses in reading order. Blocks are given
// in pre-order (depth 0 for top level, at most one deeper than the block
// before); verses belong to the block added last.
class BookBuilder
{
public:
    BookBuilder(const QString &name, const QString &abbrev);

    void setFlags(qint32 flags) { flags_ = flags; }
    qint32 flags() const { return flags_; }
    void setTiers(const QStringList &names) { tierNames_ = names; }
    void setConcordance(bool on) { concordance_ = on; }
    void setName(const QString &name) { name_ = name; }
    void setAbbrev(const QString &abbrev) { abbrev_ = abbrev; }

    // Returns the block index, or -1 with *error set for a bad depth.
    qint32 addBlock(int depth, const QString &title, const QString &abbrev = {}, qint32 flags = 0,
                    QString *error = nullptr);
    void setBlockNote(qint32 block, const QString &note);
    qint32 blockCount() const { return qint32(blocks_.size()); }
    qint32 lastBlock() const { return qint32(blocks_.size()) - 1; }

    // Returns the verse index, or -1 with *error set when no block is open.
    qint32 addVerse(const QString &label, bool hasLabel, const QString &text, QString *error = nullptr);
    void setVerseText(qint32 verse, const QString &text) { verses_[size_t(verse)].text = text; }
    const QString &verseText(qint32 verse) const { return verses_[size_t(verse)].text; }
    qint32 verseBlock(qint32 verse) const { return verses_[size_t(verse)].block; }
    qint32 verseCount() const { return qint32(verses_.size()); }

    // Pool entries for verse markup (footnote texts, pictures). The result is
    // a placeholder to put in verse text; build() turns it into the decimal
    // pool offset once the pool's layout is known.
    QString stringRef(const QString &s);
    QString pictureRef(const QByteArray &bytes);

    // Words, occurrences, concordance blocks and the header. False with
    // *error set when a verse is too long for the occurrence records;
    // failedVerse() then names it.
    bool build(BookImage *out, QString *error = nullptr);
    qint32 failedVerse() const { return failedVerse_; }

private:
    struct WBlock {
        int depth = 0;
        int tier = -1; // -1: the depth
        QString title, abbrev, note;
        bool hasNote = false;
        qint32 flags = 0;
        qint32 parent = -1;
    };
    struct WVerse {
        QString label, text;
        bool hasLabel = false;
        qint32 block = 0;
    };
    QString name_, abbrev_;
    qint32 flags_ = 0;
    QStringList tierNames_;
    bool concordance_ = false;
    std::vector<WBlock> blocks_;
    std::vector<WVerse> verses_;
    QStringList refStrings_;
    QList<QByteArray> pictures_;
    std::vector<qint32> depthStack_;
    qint32 failedVerse_ = -1;
};

// Characters the writer keeps for its own placeholders in verse text.
bool IsBookPlaceholder(QChar c);

} // namespace qv
