/*
 * Converts a RichDocument to and from a little-endian binary form: an 8-byte magic, a version
 * number, then the document written recursively, with each table cell as a nested document. Writer
 * appends to a byte array. Reader walks one with a count of bytes left; at its first failure it
 * clears ok and from then on returns zero or empty values, so readDoc can keep calling it and
 * check ok once. writeDoc and readDoc must keep their fields in the same order. The file functions
 * add QSaveFile writing and a guarded, piecewise file read.
 */
#include "platform/core/RichDocumentFile.h"

#include "platform/core/RichDocument.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

// Compared byte for byte before any other byte is read.
constexpr char kMagic[8] = {'Q', 'V', 'R', 'I', 'C', 'H', '\x1a', '\n'};
// Only this exact value loads; any other version fails with its own error.
constexpr quint16 kVersion = 1;
// The top document is depth 0; a cell document at depth 17 fails the load.
constexpr int kMaxDepth = 16; // tables inside cells inside tables ...

// Smallest encodings, used to bound counts before allocating.
constexpr quint64 kMinItemBytes = 1 + 4 + 4 + 1 + 4 + 4 + 4;
// An empty document is its three u32 counts (items, pending checkpoints, extra styles): 12 bytes.
// The smallest item above is 22: kind, style, para, break, two string lengths and a checkpoint
// count.
constexpr quint64 kMinDocBytes = 4 + 4 + 4;

// Append-only encoder: integers are little-endian, and signed values are stored as their 32-bit
// two's-complement pattern.
class Writer
{
public:
    QByteArray out;
    void u8(quint8 v) { out.append(char(v)); }
    void u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    }
    void i32(qint32 v) { u32(quint32(v)); }
    // The double's bit pattern is stored as is, so the value round-trips exactly.
    void f64(double v)
    {
        quint64 bits;
        static_assert(sizeof bits == sizeof v);
        memcpy(&bits, &v, sizeof bits);
        char b[8];
        qToLittleEndian(bits, b);
        out.append(b, 8);
    }
    // A code-unit count and then two bytes per UTF-16 unit, with no terminator. Example: "hi"
    // gives the length 2 followed by 4 bytes.
    void str(const QString &s)
    {
        u32(quint32(s.size()));
        const qsizetype at = out.size();
        out.resize(at + s.size() * 2);
        qToLittleEndian<quint16>(s.utf16(), s.size(), out.data() + at);
    }
    void bytes(const QByteArray &b)
    {
        u32(quint32(b.size()));
        out.append(b);
    }
};

// Holds stop by reference, so the caller's stop must outlive the reader. One reader is passed down
// through every nested readDoc.
class Reader
{
public:
    Reader(const QByteArray &b, const RichDocumentStop &stop)
        : p_(reinterpret_cast<const uchar *>(b.constData())), left_(quint64(b.size())), stop_(stop), at_{b.size(), 0}
    {}
    // Sticky: once false it is never set back, and later reads return zero or empty values.
    bool ok = true;
    bool stopped = false;
    bool tooDeep = false; // tables nested past kMaxDepth
    // Asked before each item: a stop ends the read as a failure.
    bool goOn()
    {
        // The stop sees the items read so far, cell items included; the count grows even when the
        // stop fires.
        if (ok && stop_ && stop_(at_)) {
            stopped = true;
            ok = false;
        }
        ++at_.items;
        return ok;
    }
    quint64 left() const { return left_; }

    bool need(quint64 n)
    {
        // Bounds every read against what is left, so no pointer ever moves past the end of the
        // buffer.
        if (!ok || n > left_)
            ok = false;
        return ok;
    }
    quint8 u8()
    {
        if (!need(1))
            return 0;
        --left_;
        return *p_++;
    }
    quint32 u32()
    {
        if (!need(4))
            return 0;
        const quint32 v = qFromLittleEndian<quint32>(p_);
        p_ += 4;
        left_ -= 4;
        return v;
    }
    qint32 i32() { return qint32(u32()); }
    double f64()
    {
        if (!need(8))
            return 0;
        const quint64 bits = qFromLittleEndian<quint64>(p_);
        p_ += 8;
        left_ -= 8;
        double v;
        memcpy(&v, &bits, sizeof v);
        return v;
    }
    bool boolean()
    {
        const quint8 v = u8();
        // Any byte other than 0 or 1 fails the read instead of being taken as true.
        if (v > 1)
            ok = false;
        return v == 1;
    }
    QString str()
    {
        // n is at most 2^32 - 1, so n * 2 cannot overflow quint64, and need rejects it before the
        // string is allocated.
        const quint64 n = u32();
        if (!need(n * 2))
            return {};
        // Left uninitialized because the next line fills all n units.
        QString s(qsizetype(n), Qt::Uninitialized);
        qFromLittleEndian<quint16>(p_, qsizetype(n), s.data());
        p_ += n * 2;
        left_ -= n * 2;
        return s;
    }
    QByteArray bytes()
    {
        const quint64 n = u32();
        if (!need(n))
            return {};
        QByteArray b(reinterpret_cast<const char *>(p_), qsizetype(n));
        p_ += n;
        left_ -= n;
        return b;
    }
    // An enum value 0..max.
    quint8 small(quint8 max)
    {
        // Bounds enum bytes: small(2) accepts 0, 1 and 2 and fails on 3.
        const quint8 v = u8();
        if (v > max)
            ok = false;
        return v;
    }
    // A count of elements each at least minBytes long.
    quint32 count(quint64 minBytes)
    {
        // Refuses a count whose smallest encoding already exceeds the bytes left, before anything
        // is allocated. Example: 1000 items of at least 22 bytes need 22000 bytes. The product is
        // taken in 64 bits.
        const quint32 n = u32();
        if (ok && quint64(n) * minBytes > left_)
            ok = false;
        return ok ? n : 0;
    }

private:
    const uchar *p_;
    quint64 left_;
    const RichDocumentStop &stop_;
    // bytes holds the whole buffer's size, since everything is already in memory; items grows with
    // each goOn.
    RichDocumentProgress at_;
};

// The field order must match readStyle exactly; each flag is one byte.
void writeStyle(Writer &w, const RichTextStyle &s)
{
    w.str(s.name);
    w.str(s.family);
    w.f64(s.size);
    w.u8(s.bold);
    w.u8(s.italic);
    w.u8(s.underline);
    w.u8(s.hidden);
    w.u8(s.jump);
    w.u8(quint8(s.script));
    w.u32(s.color);
    w.u32(s.backColor);
    w.u32(s.hoverBackColor);
    w.u32(s.hoverUnderlineColor);
}

// Flags must be 0 or 1 and script 0..2; anything else clears ok.
RichTextStyle readStyle(Reader &r)
{
    RichTextStyle s;
    s.name = r.str();
    s.family = r.str();
    s.size = r.f64();
    s.bold = r.boolean();
    s.italic = r.boolean();
    s.underline = r.boolean();
    s.hidden = r.boolean();
    s.jump = r.boolean();
    s.script = RichScript(r.small(2));
    s.color = r.u32();
    s.backColor = r.u32();
    s.hoverBackColor = r.u32();
    s.hoverUnderlineColor = r.u32();
    return s;
}

// Each item: kind, style, para, break, text, tag and its checkpoints, followed by a picture block
// or a table block when the kind has one.
void writeDoc(Writer &w, const RichDocument &doc)
{
    w.u32(quint32(doc.count()));
    for (const RichItem &it : doc.items()) {
        w.u8(quint8(it.kind));
        w.i32(it.style);
        w.i32(it.para);
        w.u8(quint8(it.brk));
        w.str(it.text);
        w.str(it.tag);
        w.u32(quint32(it.checkpoints.size()));
        for (const QString &c : it.checkpoints)
            w.str(c);
        if (it.kind == RichItemKind::Picture) {
            w.bytes(it.picture->bytes);
            w.i32(it.picture->width);
            w.i32(it.picture->height);
            w.u8(quint8(it.picture->align));
        } else if (it.kind == RichItemKind::Table) {
            const RichTable &t = *it.table;
            const RichTableStyle &s = t.style();
            w.u32(quint32(t.rows()));
            w.u32(quint32(t.columns()));
            w.i32(s.borderWidth);
            w.i32(s.cellBorderWidth);
            w.i32(s.cellPadding);
            w.i32(s.cellSpacing);
            w.u32(s.color);
            w.u32(s.borderColor);
            w.u32(s.cellBorderColor);
            // Cells go row by row, each as a whole document with its own three counts.
            for (int r = 0; r < t.rows(); ++r)
                for (int c = 0; c < t.columns(); ++c)
                    writeDoc(w, t.cell(r, c));
        }
    }
    // Pending checkpoints and extra styles follow the items. QMap iterates keys in ascending
    // order, so the same styles always give the same bytes.
    w.u32(quint32(doc.pendingCheckpoints().size()));
    for (const QString &c : doc.pendingCheckpoints())
        w.str(c);
    w.u32(quint32(doc.extraStyles().size()));
    for (auto i = doc.extraStyles().cbegin(); i != doc.extraStyles().cend(); ++i) {
        w.i32(i.key());
        writeStyle(w, i.value());
    }
}

// Reads the layout writeDoc emits. Items go in through addItem, and the pending checkpoints are
// added after the last item, so they stay pending as they were saved.
bool readDoc(Reader &r, RichDocument &doc, int depth)
{
    if (depth > kMaxDepth) {
        r.tooDeep = true;
        r.ok = false;
        return false;
    }
    // Checked against the bytes left before the loop, so a huge count fails without a single
    // iteration.
    const quint32 n = r.count(kMinItemBytes);
    // goOn is asked once before each remaining item and not after the last one.
    for (quint32 i = 0; i < n && r.goOn(); ++i) {
        RichItem it;
        it.kind = RichItemKind(r.small(2));
        it.style = r.i32();
        it.para = r.i32();
        it.brk = RichBreak(r.small(2));
        it.text = r.str();
        it.tag = r.str();
        // Each checkpoint takes at least its 4-byte length.
        const quint32 nc = r.count(4);
        for (quint32 c = 0; c < nc && r.ok; ++c)
            it.checkpoints.append(r.str());
        if (it.kind == RichItemKind::Picture) {
            auto p = std::make_shared<RichPicture>();
            p->bytes = r.bytes();
            p->width = r.i32();
            p->height = r.i32();
            p->align = RichVAlign(r.small(2));
            // Saved sizes are never negative (addPicture clamps them), so a negative value counts
            // as damage.
            if (p->width < 0 || p->height < 0)
                r.ok = false;
            it.picture = std::move(p);
        } else if (it.kind == RichItemKind::Table) {
            const quint32 rows = r.u32();
            const quint32 cols = r.u32();
            // rows x cols cell documents of at least 12 bytes each must fit in what is left,
            // checked before RichTable allocates them; 0 columns count as 1. Example: 120 bytes
            // left and 3 columns allow at most 3 rows.
            if (!r.ok || rows > 0x7fffffff || cols > 0x7fffffff ||
                quint64(rows) > r.left() / (quint64(qMax<quint32>(cols, 1)) * kMinDocBytes)) {
                r.ok = false;
                // Leaves the item loop; with ok false, the counts read afterwards come back as 0.
                break;
            }
            auto t = std::make_shared<RichTable>(int(rows), int(cols));
            RichTableStyle &s = t->style();
            s.borderWidth = r.i32();
            s.cellBorderWidth = r.i32();
            s.cellPadding = r.i32();
            s.cellSpacing = r.i32();
            s.color = r.u32();
            s.borderColor = r.u32();
            s.cellBorderColor = r.u32();
            // Stops at the first failing cell, so a damaged table reads no further.
            for (int row = 0; row < int(rows) && r.ok; ++row)
                for (int col = 0; col < int(cols) && r.ok; ++col)
                    readDoc(r, t->cell(row, col), depth + 1);
            it.table = std::move(t);
        }
        // A partly read item is dropped, not added.
        if (r.ok)
            doc.addItem(std::move(it));
    }
    const quint32 np = r.count(4);
    for (quint32 c = 0; c < np && r.ok; ++c)
        doc.addCheckpoint(r.str());
    // A style entry takes at least its key, two string lengths and the 8-byte size: 20 bytes.
    const quint32 ns = r.count(4 + 4 + 4 + 8);
    for (quint32 c = 0; c < ns && r.ok; ++c) {
        const int key = r.i32();
        RichTextStyle s = readStyle(r);
        // A style that failed to read whole is not inserted.
        if (r.ok)
            doc.extraStyles().insert(key, s);
    }
    return r.ok;
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

// Magic, then version, then the top document.
QByteArray saveRichDocument(const RichDocument &doc)
{
    Writer w;
    w.out.append(kMagic, sizeof kMagic);
    w.u32(kVersion);
    writeDoc(w, doc);
    return w.out;
}

bool loadRichDocument(const QByteArray &bytes, RichDocument &out, QString *error, const RichDocumentStop &stop)
{
    // Cleared first so that every failure leaves out empty; the document is built in doc and moved
    // in only on success.
    out.clear();
    // The magic and the 4-byte version need at least 12 bytes.
    if (bytes.size() < qsizetype(sizeof kMagic) + 4 || memcmp(bytes.constData(), kMagic, sizeof kMagic) != 0) {
        setError(error, QStringLiteral("Not a rich document"));
        return false;
    }
    Reader r(bytes, stop);
    // Advances the reader past the magic already compared above.
    for (size_t i = 0; i < sizeof kMagic; ++i)
        r.u8();
    const quint32 version = r.u32();
    if (version != kVersion) {
        setError(error, QStringLiteral("Unsupported rich document version %1").arg(version));
        return false;
    }
    RichDocument doc;
    // Bytes left over after the top document count as damage, so the buffer must hold exactly one
    // document. Stopped and too-deep are reported ahead of damage.
    if (!readDoc(r, doc, 0) || r.left() != 0) {
        // How deep the tables go past the limit is not read: that is what the limit spares.
        setError(error, r.stopped   ? QStringLiteral("Stopped")
                        : r.tooDeep ? QStringLiteral("Rich document nested too deeply: its tables go %1 deep or "
                                                     "more, at most %2")
                                          .arg(kMaxDepth + 1)
                                          .arg(kMaxDepth)
                                    : QStringLiteral("Damaged rich document"));
        return false;
    }
    out = std::move(doc);
    return true;
}

bool saveRichDocumentFile(const QString &path, const RichDocument &doc, QString *error)
{
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed save
    // leaves any old file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        setError(error, f.errorString());
        return false;
    }
    const QByteArray bytes = saveRichDocument(doc);
    // A short write or a failed commit both report the file's error string.
    if (f.write(bytes) != bytes.size() || !f.commit()) {
        setError(error, f.errorString());
        return false;
    }
    return true;
}

bool loadRichDocumentFile(const QString &path, RichDocument &out, QString *error, qint64 maxSize,
                          const RichDocumentStop &stop)
{
    out.clear();
    // Opened without blocking and checked on the open descriptor: a FIFO, a
    // device or a link to one is refused before a byte is read.
    const QByteArray native = QFile::encodeName(path);
    // O_CLOEXEC keeps the descriptor out of child processes, and O_NOCTTY stops a terminal device
    // from becoming the controlling terminal.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        setError(error, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    QFile f;
    // QFile takes the descriptor and closes it when destroyed; only if that handover fails does
    // the code close it here.
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        setError(error, f.errorString());
        return false;
    }
    struct stat st;
    // fstat runs on the same descriptor, so the file checked is the file read, even if path
    // changes meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        setError(error, QStringLiteral("Not a regular file"));
        return false;
    }
    // The smaller of the caller's limit and the 1 GiB ceiling; a larger maxSize cannot raise it.
    if (const qint64 cap = qMin(maxSize, kRichDocumentMaxFileSize); st.st_size > cap) {
        setError(error,
                 QStringLiteral("Rich document too large: %L1 bytes, at most %L2").arg(qint64(st.st_size)).arg(cap));
        return false;
    }
    // In pieces, so that a stop is heard however slow the file is; no more
    // than was checked, even if the file grows meanwhile.
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    // got counts the bytes read so far and never exceeds the size fstat gave.
    qint64 got = 0;
    while (got < st.st_size) {
        // The stop sees the bytes read so far, with items at 0.
        if (stop && stop(RichDocumentProgress{got, 0})) {
            setError(error, QStringLiteral("Stopped"));
            return false;
        }
        // At most one piece per read and never past the checked size: a 2.5 MiB file reads as 1, 1
        // and 0.5 MiB.
        const qint64 n = f.read(bytes.data() + got, qMin(kRichDocumentReadPiece, qint64(st.st_size) - got));
        if (n < 0) {
            setError(error, f.errorString());
            return false;
        }
        // A 0 read means the file ended early; the check below reports it as changed.
        if (n == 0)
            break;
        got += n;
    }
    char more;
    // A file that gave fewer bytes than fstat reported, or still yields one more byte, changed
    // during the read.
    if (got < st.st_size || f.read(&more, 1) != 0) {
        setError(error, QStringLiteral("Rich document changed while it was read"));
        return false;
    }
    // The same stop is passed on, so reading the items can be stopped too.
    return loadRichDocument(bytes, out, error, stop);
}

} // namespace qv
