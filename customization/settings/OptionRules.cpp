/*
 * Converts between the settings window's control values and their stored record texts, and also
 * parses book descriptions, date-times and font families. The ChoiceOptions and CheckOptions
 * tables drive the default construction, ReadOptionsRecord and WriteOptionsRecord alike. Each
 * table entry selects its field through member pointers into OptionControls and OptionEntries, so
 * adding an option to a table is enough for it to be defaulted, read and written. ReadHymnRecord
 * and WriteHymnRecord follow the same pairing for the "HYX" record, and IsoText and FromIsoText
 * give the date-time text that both records use.
 */
#include "customization/settings/OptionRules.h"

#include "foundation/Configuration.h"
#include "foundation/IniStrings.h"

#include <algorithm>

namespace qv::options {

namespace {

const QString kAddtlPaths = QStringLiteral("AddtlPaths");
const QString kVolume = QStringLiteral("Volume");

// Tells an absent attribute (nullopt) apart from one stored as empty text, so an empty value is
// still handed to the option's reader as text.
std::optional<QString> attrOf(const IniString *record, const QString &key)
{
    if (!record || !record->attr.contains(key))
        return std::nullopt;
    return record->attr.value(key);
}

bool sameText(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

QString entryText(const QStringList &entries, int index)
{
    // An index of -1 (no selection) or one past the end writes empty text.
    return index >= 0 && index < entries.size() ? entries.at(index) : QString();
}

} // namespace

OptionControls::OptionControls()
{
    // Only the tabled fields are set here; volume keeps its in-class 90 and addtlPaths starts
    // empty.
    for (const ChoiceOption &o : ChoiceOptions())
        this->*o.control = o.byDefault;
    for (const CheckOption &o : CheckOptions())
        this->*o.control = o.byDefault;
}

QString BoolString(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

OptionEntries StandardEntries()
{
    OptionEntries e;
    // An option without items (the font list) keeps an empty list; those entries are filled in
    // from outside.
    for (const ChoiceOption &o : ChoiceOptions())
        if (o.items)
            e.*o.entries = o.items();
    return e;
}

int EntryIndex(const QStringList &entries, const QString &text, int fallback)
{
    // The first match wins; for example, entries {"Top","Bottom"} with text "bottom" give 1, and
    // "Left" gives the fallback.
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return fallback;
}

namespace {
struct StoredEntry {
    const char *text;
    int entry;
};
// The entry of the first text equal to stored (ignoring case), else fallback.
int entryFor(const QString &stored, std::initializer_list<StoredEntry> table, int fallback)
{
    for (const StoredEntry &e : table)
        if (sameText(stored, e.text))
            return e.entry;
    return fallback;
}
} // namespace

int PlayEntryFor(const QString &stored)
{
    // For example, "full window" gives 1, while empty or unlisted text gives 0.
    return entryFor(stored, {{"External Window", 2}, {"Full Window", 1}}, 0);
}

int VideoOptEntryFor(const QString &stored)
{
    return entryFor(stored,
                    {{"Ask (move to primary)", 0}, {"Move to primary, start", 2}, {"Start on current screen", 3}}, 1);
}

int RefrainEntryFor(const QString &stored)
{
    // A stored "true" reads as entry 2, and RefrainText writes it back as "Show".
    return entryFor(stored, {{"Show", 2}, {"true", 2}, {"Hint", 1}}, 0);
}

QString RefrainText(int entry)
{
    switch (entry) {
    case 1:
        return QStringLiteral("Hint");
    case 2:
        return QStringLiteral("Show");
    default:
        return QStringLiteral("First");
    }
}

int CopyOptsEntryFor(const QString &stored)
{
    const auto n = config::integerFromText(stored);
    // For example, "12" gives 12, while "32", "-1" or a text that is not a number gives 6.
    return n && *n >= 0 && *n <= 31 ? *n : 6;
}

int FontEntryFor(const QString *stored, const OptionEntries &e)
{
    // Families are compared exactly; a family no longer installed gives the default.
    const int at = stored && !stored->isEmpty() ? int(e.fonts.indexOf(*stored)) : -1;
    if (at < 0 && !e.defaultFamily.isEmpty())
        return int(e.fonts.indexOf(e.defaultFamily));
    return at;
}

int VolumeFor(const QString &stored)
{
    const auto n = config::integerFromText(stored);
    // An absent attribute reaches here as empty text and so gives 90, as does "150".
    return n && *n >= 0 && *n <= 100 ? *n : 90;
}

OptionControls ReadOptionsRecord(const IniString *record, const OptionEntries &e)
{
    OptionControls c;
    for (const ChoiceOption &o : ChoiceOptions()) {
        const auto v = attrOf(record, QLatin1String(o.key));
        // stored points into v, which lives until the end of this loop step.
        const QString *stored = v ? &*v : nullptr;
        c.*o.control =
            o.read ? o.read(stored, e) : (stored ? EntryIndex(e.*o.entries, *stored, o.byDefault) : o.byDefault);
    }
    c.addtlPaths = attrOf(record, kAddtlPaths).value_or(QString());
    for (const CheckOption &o : CheckOptions()) {
        const auto v = attrOf(record, QLatin1String(o.key));
        // Only the exact lowercase "true" reads as checked; any other stored text reads as
        // unchecked, and only an absent attribute gives the default.
        c.*o.control = v ? *v == QLatin1String("true") : o.byDefault;
    }
    c.volume = VolumeFor(attrOf(record, kVolume).value_or(QString()));
    return c;
}

std::unique_ptr<IniString> WriteOptionsRecord(const OptionControls &c, const OptionEntries &e,
                                              const std::optional<QString> &volume)
{
    auto r = std::make_unique<IniString>(QStringLiteral("Options"));
    QMap<QString, QString> &a = r->attr;
    for (const ChoiceOption &o : ChoiceOptions())
        a.insert(QLatin1String(o.key),
                 o.write ? o.write(e.*o.entries, c.*o.control) : entryText(e.*o.entries, c.*o.control));
    a.insert(kAddtlPaths, c.addtlPaths);
    // Every check box is stored, so each keeps its value across runs.
    for (const CheckOption &o : CheckOptions())
        a.insert(QLatin1String(o.key), BoolString(c.*o.control));
    // Without a volume the record has no "Volume" attribute at all.
    if (volume)
        a.insert(kVolume, *volume);
    return r;
}

namespace {
const QString kAudio = QStringLiteral("Audio");
const QString kVideo = QStringLiteral("Video");
const QString kText = QStringLiteral("Text");
const QString kLicense = QStringLiteral("License");
const QString kImages = QStringLiteral("Images");
const QString kTimes = QStringLiteral("Times");
const QString kExts = QStringLiteral("Exts");
const QString kHymns = QStringLiteral("Hymns");
const QString kHlLicense = QStringLiteral("HlLicense");
} // namespace

HymnResources ReadHymnRecord(const IniString *record)
{
    HymnResources r;
    // A null record gives empty texts, invalid (never) times and hymns false.
    if (!record)
        return r;
    const QMap<QString, QString> &a = record->attr;
    r.audio = a.value(kAudio);
    r.video = a.value(kVideo);
    r.text = a.value(kText);
    r.license = a.value(kLicense);
    r.images = a.value(kImages);
    r.times = FromIsoText(a.value(kTimes));
    r.exts = FromIsoText(a.value(kExts));
    r.hymns = a.value(kHymns).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    r.hlLicense = a.value(kHlLicense);
    return r;
}

std::unique_ptr<IniString> WriteHymnRecord(const HymnResources &r, const QString &noHighlight)
{
    auto rec = std::make_unique<IniString>(QStringLiteral("HYX"));
    QMap<QString, QString> &a = rec->attr;
    // Empty texts are left out, and reading them back gives empty text again, so each such field
    // round-trips.
    const std::pair<const QString *, const QString *> texts[] = {
        {&kAudio, &r.audio}, {&kVideo, &r.video}, {&kText, &r.text}, {&kLicense, &r.license}, {&kImages, &r.images}};
    for (const auto &[key, value] : texts)
        if (!value->isEmpty())
            a.insert(*key, *value);
    if (r.times.isValid())
        a.insert(kTimes, IsoText(r.times));
    if (r.exts.isValid())
        a.insert(kExts, IsoText(r.exts));
    a.insert(kHymns, BoolString(r.hymns));
    // The first highlighting entry is not stored; it reads back as empty, which means the same
    // "none".
    if (!r.hlLicense.isEmpty() && r.hlLicense != noHighlight)
        a.insert(kHlLicense, r.hlLicense);
    return rec;
}

QList<QPair<QString, QString>> BookDescriptions(const QString &books)
{
    QList<QPair<QString, QString>> pairs;
    // For example, "Hymnal:The Hymnal:x|2:y|A|B:desc" gives ("Hymnal","The Hymnal") and
    // ("B","desc"); "2:y" is skipped for its digit and "A" for its length.
    for (const QString &piece : books.split(QLatin1Char('|'))) {
        if (piece.size() <= 1)
            continue;
        const QChar first = piece.at(0);
        if (first >= QLatin1Char('1') && first <= QLatin1Char('9'))
            continue;
        const qsizetype colon = piece.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const qsizetype second = piece.indexOf(QLatin1Char(':'), colon + 1);
        pairs.append({piece.left(colon), piece.mid(colon + 1, second < 0 ? -1 : second - colon - 1)});
    }
    return pairs;
}

QString IsoText(const QDateTime &local)
{
    // The clock time as shown, whatever zone the value carries.
    return local.date().toString(Qt::ISODate) + QLatin1Char('T') +
           local.time().toString(QStringLiteral("HH:mm:ss.zzz")) + QLatin1Char('Z');
}

QDateTime FromIsoText(const QString &text)
{
    QString t = text.trimmed();
    if (t.endsWith(QLatin1Char('Z')) || t.endsWith(QLatin1Char('z')))
        t.chop(1);
    const qsizetype sep = t.indexOf(QLatin1Char('T'));
    // The separator must sit at index 10, just after a yyyy-MM-dd date; any other position reads
    // as invalid.
    if (sep != 10)
        return {};
    const QDate d = QDate::fromString(t.left(sep), Qt::ISODate);
    const QString clock = t.mid(sep + 1);
    // The milliseconds form is tried first, then seconds only.
    QTime tm = QTime::fromString(clock, QStringLiteral("HH:mm:ss.zzz"));
    if (!tm.isValid())
        tm = QTime::fromString(clock, QStringLiteral("HH:mm:ss"));
    if (!d.isValid() || !tm.isValid())
        return {};
    // The result has no zone conversion, as the fields are taken to be local clock time.
    return QDateTime(d, tm);
}

QStringList InstalledFontFamilies(const QStringList &enumerated)
{
    QStringList out;
    for (const QString &f : enumerated)
        if (out.isEmpty() || out.last().compare(f, Qt::CaseInsensitive) != 0)
            out.append(f);
    return out;
}

QStringList FamilyEntries(const QStringList &installed)
{
    QStringList out;
    for (const QString &f : installed)
        if (!f.startsWith(QLatin1Char('@')))
            out.append(f);
    // The stable sort keeps names that are equal ignoring case in their enumerated order.
    std::stable_sort(out.begin(), out.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return out;
}

QString DefaultFamily(const QString &labelFamily, const QStringList &entries)
{
    // The label family must match an entry exactly, including letter case.
    if (!labelFamily.isEmpty() && entries.contains(labelFamily))
        return labelFamily;
    return config::fallbackFontFamily(entries);
}

} // namespace qv::options
