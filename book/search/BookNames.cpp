/*
 * Turns typed Bible and Book of Mormon references into pieces that chapter keys and verses can be
 * looked up by. Two alias tables are parsed from the ';'- and ','-separated lists on first use and
 * only read afterwards. They map a lower-cased name to a book number and that number back to all
 * the book's names. GetBooks splits a typed name into name and trailing chapter, then
 * binary-searches a case-folded, sorted copy of the keys (built by IndexChapterKeys) for keys
 * starting with any alias of the name. ParseRefContext reads the current book, chapter and verse,
 * and ApplySlashRule and ReferenceTokens rewrite and split one typed part.
 */
#include "book/search/BookNames.h"

#include "book/file/BookRecords.h"
#include "book/search/WordMatch.h"

#include <algorithm>
#include <mutex>

namespace qv {

namespace {

// Books separated by ";", a book's names by ","; the first name is the
// English title.
static const char16_t kBibleText[] =
    u"Genesis,Gen,Gene,Genèse,Genese,Génesis,Gén,Ge,Gn;"
    u"Exodus,Exo,Exod,Exode,Éxodo,Exodo,Éxo,Ex,Éx;"
    u"Leviticus,Lev,Levi,Lévitique,Levitique,Levítico,Lv;"
    u"Numbers,Num,Numb,Nombres,Nomb,Números,Núm,Numeros,Nm,Nu,Numeri;"
    u"Deuteronomy,Deut,Deuter,Deutéronome,Deuteronome,Deuteronomio,Dt,Deuteronomium;"
    u"Joshua,Jos,Josh,Josué,Josue,Jozua;"
    u"Judges,Jud,Judg,Juges,Jueces,Jue,Jdg,Jg,Richteren;"
    u"Ruth,Rut,Ru;"
    u"1 Samuel,1 Sam,1 Sm,1 Samuël;"
    u"2 Samuel,2 Sam,2 Sm,2 Samuël;"
    u"1 Kings,1 Kgs,1 Ki,1 Rois,1 Reyes,1 Rey,1 Koningen;"
    u"2 Kings,2 Kgs,2 Ki,2 Rois,2 Reyes,2 Rey,2 Koningen;"
    u"1 Chronicles,1 Chron,1 Chroniques,1 Crónicas,1 Crón,1 Cronicas,1 Cron,1 Chr,1 Ch,1 Kronieken;"
    u"2 Chronicles,2 Chron,2 Chroniques,2 Crónicas,2 Crón,2 Cronicas,2 Cron,2 Chr,2 Ch,2 Kronieken;"
    u"Ezra,Esdras,Esd,Ezr;"
    u"Nehemiah,Neh,Nehe,Néhémie,Néh,Nehemie,Nehemías,Nehemias,Ne,Nehemia;"
    u"Esther,Est,Esth,Ester,Es;"
    u"Job;"
    u"Psalms,Psalm,Psa,Psaume,Salmos,Libro,Ps,Pss,Pslm,Psm,Psalmen;"
    u"Proverbs,Prov,Proverb,Proverbes,Proverbios,Pro,Prv,Pr,Spreuken;"
    u"Ecclesiastes,Eccl,Eccles,Ecclésiaste,Ecclesiaste,Eclesiastés,Eclesiastes,Ecc,Ec,Qoh,Prediker;"
    u"Song of Solomon,Song,Song of Songs,Solomon,Sol,Cantique Des "
    u"Cantiqu,Cantique,Cantiqu,Cantares,Cant,So,SOS,Canticles,Hooglied;"
    u"Isaiah,Isa,Ésaïe,Esaie,Isaías,Isaias,Is,Jesaja;"
    u"Jeremiah,Jer,Jere,Jérémie,Jeremie,Jeremías,Jeremias,Je,Jr,Jeremia;"
    u"Lamentations,Lam,Lamentaciones,La,Klaagliederen;"
    u"Ezekiel,Eze,Ezek,Ezequiel,Ezk,Ezechiël,Ezechiel;"
    u"Daniel,Dan,Dn,Daniël;"
    u"Hosea,Hos,Osée,Osee,Oseas,Ose,Ho;"
    u"Joel,Joël,Jl;"
    u"Amos,Amós,Am;"
    u"Obadiah,Oba,Obad,Abdias,Abdías,Abd,Ob,Obadja;"
    u"Jonah,Jonas,Jonáh,Jnh,Jon,Jona;"
    u"Micah,Michée,Michee,Miqueas,Miq,Mic,Mc,Micha;"
    u"Nahum,Nah,Nahúm,Na;"
    u"Habakkuk,Hab,Haba,Habacuc,Hb,Habakuk;"
    u"Zephaniah,Zeph,Sophonie,Sofonías,Sofonias,Sof,Zep,Zp,Zefanja,Sefanja;"
    u"Haggai,Hag,Aggée,Aggee,Hageo,Hg,Haggaï;"
    u"Zechariah,Zech,Cacharie,Zacarías,Zacarias,Zac,Zec,Zc,Zacharia,Zacharie;"
    u"Malachi,Mal,Mala,Malachie,Malaquías,Malaquias,Ml,Maleachi;"
    u"Matthew,Mat,Matt,Matthieu,Mateo,Mt,Mattheüs,Mattheus;"
    u"Mark,Marc,Marcos,Mk,Mr,Markus;"
    u"Luke,Luk,Luc,Lucas,Lk,Lukas;"
    u"John,Jean,Juan,Jn,Johannes;"
    u"Acts,Actes,Hechos,Ac,Handelingen;"
    u"Romans,Rom,Romains,Romanos,Ro,Romeinen;"
    u"1 Corinthians,1 Cor,1 Corinthiens,1 Corintios,1 Co,1 Corinthiërs,1 Korinthiers;"
    u"2 Corinthians,2 Cor,2 Corinthiens,2 Corintios,2 Co,2 Corinthiër,2 Korinthiers;"
    u"Galatians,Gal,Gala,Galates,Gálatas,Galatas,Gál,Ga,Galaten;"
    u"Ephesians,Eph,Ephe,Éphésiens,Ephesiens,Efesios,Efe,Ep,Efeziërs,Efeziers;"
    u"Philippians,Phil,Philippiens,Filipenses,Filip,Php,Ph,Filippenzen,Filippiers;"
    u"Colossians,Col,Colo,Colossiens,Colosenses,Co,Colossenzen,Kolossers;"
    u"1 Thessalonians,1 Thes,1 Thessaloniciens,1 Tesalonicenses,1 Tes,1 Th,1 Thessalonicenzen,1 Thessalonikers;"
    u"2 Thessalonians,2 Thes,2 Thessaloniciens,2 Tesalonicenses,2 Tes,2 Th,2 Thessalonicenzen,2 Thessalonikers;"
    u"1 Timothy,1 Tim,1 Timothée,1 Timothee,1 Timoteo,1 Tm,1 Timotheüs,1 Timotheus;"
    u"2 Timothy,2 Tim,2 Timothée,2 Timothee,2 Timoteo,2 Tm,2 Timotheüs,2 Timotheus;"
    u"Titus,Tite,Tito,Tit,Ti;"
    u"Philemon,Philémon,Filemón,Filemon,Filem,Phlm,Phm,Filémon;"
    u"Hebrews,Heb,Hebr,Hébreux,Hebreux,Hebreos,He,Hebreeën,Hebreeen;"
    u"James,Jacques,Santiago,San,Jas,Ja,Jm,Jakobus;"
    u"1 Peter,1 Pet,1 Pierre,1 Pedro,1 Pt,1 Petrus;"
    u"2 Peter,2 Pet,2 Pierre,2 Pedro,2 Pt,2 Petrus;"
    u"1 John,1 Jean,1 Juan,1 Jn,1 Johannes;"
    u"2 John,2 Jean,2 Juan,2 Jn,2 Johannes;"
    u"3 John,3 Jean,3 Juan,3 Jn,3 Johannes;"
    u"Jude,Judas,Jd;"
    u"Revelation,Revelations,Rev,Reve,Revel,Apocalypse,Apocalipsis,Apo,Rv,Openbaring";

// Kept apart from the Bible table, so a short name in both lists, such as "Jm" here and for James
// there, is settled by which table GetBooks consults first rather than clashing inside one table.
static const char16_t kMormonText[] = u"1 Nephi,1 Néphi,1 Nefi,1 N;"
                                      u"2 Nephi,2 Néphi,2 Nefi,2 N;"
                                      u"Jacob,Jb;"
                                      u"Enos,Énos,Enós,En;"
                                      u"Jarom,Jm;"
                                      u"Omni,O;"
                                      u"Words of Mormon,Paroles de Mormon,Palabras de Mormón,Palabras de Mormon,WM,PM;"
                                      u"Mosiah,Mosíah,Mos;"
                                      u"Alma,A;"
                                      u"Helaman,Hélaman,Helemán,H;"
                                      u"3 Nephi,3 Néphi,3 Nefi,3 N;"
                                      u"4 Nephi,4 Néphi,4 Nefi,4 N;"
                                      u"Mormon,Mormón,Mn;"
                                      u"Ether,Éther,Éter,E;"
                                      u"Moroni,Mi";

// Both stay null until the call_once in InitBookNames fills them, which is why each accessor calls
// it first.
BookNameTable *gBible = nullptr;
BookNameTable *gMormon = nullptr;
std::once_flag gNamesOnce;

// A book's position in the list is its number, and each name is keyed by LowerWord. A key already
// taken, whether by an earlier book or earlier in the same book, is skipped and left out of this
// book's aliases too. So the first book listing a name owns it, and every alias maps back to its
// own book.
BookNameTable *buildTable(const char16_t *text)
{
    auto *t = new BookNameTable;
    const QStringList books = QString::fromUtf16(text).split(QLatin1Char(';'));
    for (const QString &book : books) {
        const int number = int(t->aliases.size());
        t->aliases.append(QStringList());
        for (const QString &name : book.split(QLatin1Char(','))) {
            const QString key = LowerWord(name);
            if (t->names.contains(key))
                continue;
            t->names.insert(key, number);
            t->aliases.last().append(name);
        }
    }
    return t;
}

// Word letters plus '.' and '&', so abbreviations such as "GEN." and names such as "D&C" stay in
// the book part that ParseRefContext reads.
inline bool isNameChar(QChar c)
{
    return IsWordLetter(c) || c == QLatin1Char('.') || c == QLatin1Char('&');
}

} // namespace

// The accessors below call this themselves. With std::call_once, threads racing on first use wait
// until both tables exist.
void InitBookNames()
{
    // Built once and never changed afterwards, so readers need no lock.
    std::call_once(gNamesOnce, [] {
        gBible = buildTable(kBibleText);
        gMormon = buildTable(kMormonText);
    });
}

const BookNameTable &BibleBookNames()
{
    InitBookNames();
    return *gBible;
}

const BookNameTable &MormonBookNames()
{
    InitBookNames();
    return *gMormon;
}

// Output has exactly one unit per input unit, so folded keys keep the length of the keys. ASCII
// capitals are lowered by adding 32 ('G' 71 -> 'g' 103). A well-formed surrogate pair is folded as
// one code point and split again, and any other unit, including a lone surrogate, is folded on its
// own.
QString FoldedText(const QString &s)
{
    QString out;
    out.reserve(s.size());
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (c.unicode() < 0x80) {
            out += (c.unicode() >= u'A' && c.unicode() <= u'Z') ? QChar(char16_t(c.unicode() + 32)) : c;
        } else if (c.isHighSurrogate() && i + 1 < n && s[i + 1].isLowSurrogate()) {
            const char32_t f = QChar::toCaseFolded(QChar::surrogateToUcs4(c, s[i + 1]));
            out += QChar(QChar::highSurrogate(f));
            out += QChar(QChar::lowSurrogate(f));
            ++i;
        } else {
            out += QChar(char16_t(QChar::toCaseFolded(char32_t(c.unicode()))));
        }
    }
    return out;
}

// Sorting (folded key, index) pairs puts keys sharing a prefix into one contiguous run. Equal
// folded keys keep their order in chapters, because the index breaks the tie.
void IndexChapterKeys(const QStringList &chapters, QStringList &folded, std::vector<qint32> &at)
{
    std::vector<std::pair<QString, qint32>> keys;
    keys.reserve(size_t(chapters.size()));
    for (qsizetype i = 0; i < chapters.size(); ++i)
        keys.emplace_back(FoldedText(chapters[i]), qint32(i));
    std::sort(keys.begin(), keys.end());
    folded.clear();
    folded.reserve(qsizetype(keys.size()));
    at.clear();
    at.reserve(keys.size());
    for (auto &k : keys) {
        folded.append(std::move(k.first));
        at.push_back(k.second);
    }
}

// Indexes the keys on every call; the five-argument form also comes back here when the index it is
// given no longer matches chapters in size.
QStringList GetBooks(const QString &name, const QStringList &chapters, int flags)
{
    QStringList folded;
    std::vector<qint32> at;
    IndexChapterKeys(chapters, folded, at);
    return GetBooks(name, chapters, folded, at, flags);
}

QStringList GetBooks(const QString &name, const QStringList &chapters, const QStringList &folded,
                     const std::vector<qint32> &at, int flags)
{
    QStringList result;
    // Trailing ASCII digits are the chapter: "1 JOHN 3" gives n "1 JOHN" and d "3". An all-digit
    // name leaves n empty and finds nothing.
    qsizetype cut = name.size();
    while (cut > 0 && IsAsciiDigit(name[cut - 1]))
        --cut;
    QString d = name.mid(cut);
    const QString n = name.left(cut).trimmed();
    if (n.isEmpty())
        return result;
    if (folded.size() != chapters.size() || at.size() != size_t(chapters.size()))
        return GetBooks(name, chapters, flags); // keys changed since they were indexed
    // The leading space lets chapter "3" match "John 3" but not "John 13". With no digits, d stays
    // empty and every key ends in it, so all of a book's chapters are candidates.
    if (!d.isEmpty())
        d.prepend(QLatin1Char(' '));

    // The places of the keys that start with text (case-blind) and end in
    // the chapter: one run of the sorted folded keys.
    auto eachKey = [&](const QString &text, auto &&take) {
        const QString f = FoldedText(text);
        // lower_bound finds the start of the run of keys with this prefix, and the walk stops at
        // the first key without it.
        for (auto it = std::lower_bound(folded.begin(), folded.end(), f); it != folded.end() && it->startsWith(f);
             ++it) {
            const qint32 place = at[size_t(it - folded.begin())];
            if (chapters[place].endsWith(d))
                take(place);
        }
    };

    const QString lower = LowerWord(n);
    const QStringList *aliases = nullptr;
    // When both flags are set and both tables know the name, the Bible table wins. A name in
    // neither table is matched as typed.
    if ((flags & kFlagBibleNames) && BibleBookNames().names.contains(lower))
        aliases = &BibleBookNames().aliases.at(BibleBookNames().names.value(lower));
    else if ((flags & kFlagMormonNames) && MormonBookNames().names.contains(lower))
        aliases = &MormonBookNames().aliases.at(MormonBookNames().names.value(lower));
    std::vector<qint32> places;
    auto take = [&places](qint32 place) { places.push_back(place); };
    // The trailing space keeps an alias from matching a longer word: "Jud " (Judges) does not take
    // "Jude 1".
    if (aliases) {
        for (const QString &a : *aliases)
            eachKey(a + QLatin1Char(' '), take);
    } else {
        eachKey(n + QLatin1Char(' '), take);
    }
    // With no alias match, the typed name is tried as a bare prefix, e.g. "PHILI 2" reaches
    // "Philippians 2". Only the earliest such key in chapters is returned.
    if (places.empty()) {
        qint32 first = -1;
        eachKey(n, [&first](qint32 place) {
            if (first < 0 || place < first)
                first = place;
        });
        if (first >= 0)
            result.append(chapters[first]);
        return result;
    }
    // In the keys' own order, each once.
    std::sort(places.begin(), places.end());
    // Duplicates arise when a key starts with two aliases: "Song of Songs 1" starts with both
    // "Song " and "Song of Songs ".
    places.erase(std::unique(places.begin(), places.end()), places.end());
    result.reserve(qsizetype(places.size()));
    for (qint32 place : places)
        result.append(chapters[place]);
    return result;
}

// Upper-cased text is walked as a state machine that skips spaces. The states are: 0 start, 1
// after a leading 1–4, 2 in the name, 3 in chapter digits, 4 after ':', 5 in verse digits, 6 in
// letters after them ("16A"). A character that fits no state stops the walk and keeps the fields
// already taken. Traced: "1 JOHN 3:16" gives book "1 JOHN", chapter "3", verse "16".
RefContext ParseRefContext(const QString &startFrom)
{
    RefContext ctx;
    const QString s = startFrom.toUpper().trimmed();
    int state = 0;
    qsizetype chapterStart = -1, verseStart = -1;
    bool stopped = false;
    for (qsizetype i = 0; i < s.size() && !stopped; ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char(' '))
            continue;
        switch (state) {
        case 0:
            if (c >= QLatin1Char('1') && c <= QLatin1Char('4'))
                state = 1;
            else if (isNameChar(c))
                state = 2;
            else
                stopped = true;
            break;
        case 1:
            if (isNameChar(c))
                state = 2;
            else
                stopped = true;
            break;
        case 2:
            if (isNameChar(c))
                break;
            ctx.book = s.left(i).trimmed();
            if (IsAsciiDigit(c)) {
                state = 3;
                chapterStart = i;
            } else {
                stopped = true;
            }
            break;
        case 3:
            if (IsAsciiDigit(c))
                break;
            ctx.chapter = s.mid(chapterStart, i - chapterStart).remove(QLatin1Char(' '));
            if (c == QLatin1Char(':'))
                state = 4;
            else
                stopped = true;
            break;
        case 4:
            if (IsAsciiDigit(c)) {
                state = 5;
                verseStart = i;
            } else {
                stopped = true;
            }
            break;
        case 5:
            if (IsAsciiDigit(c))
                break;
            if (isNameChar(c))
                state = 6;
            else
                stopped = true;
            break;
        case 6:
            if (!isNameChar(c))
                stopped = true;
            break;
        }
    }
    // Fields running to the end of the text are taken here, since no later character closed them.
    // A stop inside the verse leaves verse empty.
    if (!stopped) {
        if (state == 3)
            ctx.chapter = s.mid(chapterStart).remove(QLatin1Char(' '));
        else if (state >= 5)
            ctx.verse = s.mid(verseStart).remove(QLatin1Char(' '));
    }
    return ctx;
}

// A tail after '/' matters only when "IV" follows the slash. Without kFlagSlashIV the text before
// the slash is kept ("GEN/1 IV" -> "GEN"). With it, the text before "IV" is kept, with the slash
// turned into a space and the non-letters just before the slash dropped ("GEN./1 IV" -> "GEN 1").
QString ApplySlashRule(const QString &part, int flags)
{
    const qsizetype slash = part.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return part;
    const qsizetype iv = part.indexOf(QLatin1String("IV"), slash + 1);
    if (iv < 0)
        return part;
    if (!(flags & kFlagSlashIV))
        return part.left(slash);
    const QString before = part.left(iv).trimmed();
    const qsizetype s2 = before.indexOf(QLatin1Char('/'));
    if (s2 < 0)
        return before;
    qsizetype letter = s2 - 1;
    while (letter >= 0 && !IsWordLetter(before[letter]))
        --letter;
    if (letter < 0)
        return before;
    return before.left(letter + 1) + QLatin1Char(' ') + before.mid(s2 + 1);
}

// The first pass splits on spaces, ',', ':' and dashes. Consecutive letter words join into one
// token ("SONG OF SONGS"), digits after letters start a new token ("JOHN3" -> "JOHN", "3"), and
// letters after digits stay ("16A"). Other characters are dropped without ending a word, so
// "GEN.1" gives "GEN", "1".
QStringList ReferenceTokens(const QString &part)
{
    QStringList tokens;
    QString word;
    auto endWord = [&] {
        if (!word.isEmpty())
            tokens.append(word);
        word.clear();
    };
    for (QChar c : part) {
        if (c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char(':') || IsDashChar(c)) {
            endWord();
            if (c == QLatin1Char(',') || c == QLatin1Char(':'))
                tokens.append(QString(c));
            else if (IsDashChar(c))
                tokens.append(QStringLiteral("-"));
            continue;
        }
        const bool letterLike = IsWordLetter(c) || c == QLatin1Char('&');
        if (letterLike && word.isEmpty() && !tokens.isEmpty() && !tokens.last().isEmpty() &&
            (IsWordLetter(tokens.last().back()) || tokens.last().back() == QLatin1Char('&'))) {
            word = tokens.takeLast() + QLatin1Char(' ');
        } else if (!word.isEmpty() && IsAsciiDigit(c) && !IsAsciiDigit(word.back())) {
            endWord();
        }
        if (letterLike || IsAsciiDigit(c))
            word += c;
    }
    endWord();

    static const QString romans[] = {QStringLiteral("I"), QStringLiteral("II"), QStringLiteral("III"),
                                     QStringLiteral("IV")};
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        QString t = tokens[i];
        if (t.size() >= 2 && IsAsciiDigit(t[0]) && IsWordLetter(t[1]))
            t = t.left(1) + QLatin1Char(' ') + t.mid(1);
        // A lone digit before a name token merges with it ("1", "JOHN" -> "1 JOHN"). Removing the
        // next token lets the loop go on to the one after.
        if (t.size() == 1 && IsAsciiDigit(t[0]) && i + 1 < tokens.size() && !tokens[i + 1].isEmpty() &&
            IsWordLetter(tokens[i + 1][0])) {
            t += QLatin1Char(' ') + tokens[i + 1];
            tokens.removeAt(i + 1);
        }
        if (t.startsWith(QLatin1Char('I')) && t.contains(QLatin1Char(' '))) {
            const QString first = t.left(t.indexOf(QLatin1Char(' ')));
            for (int r = 0; r < 4; ++r) {
                if (first == romans[r]) {
                    t = QString::number(r + 1) + t.mid(first.size());
                    break;
                }
            }
        }
        // Roman prefixes glued to the name ("IIKINGS" -> "2 KINGS") are tested longest first, so
        // "III" is not read as "I". Words starting "IS" are spared, which keeps "ISAIAH".
        if (t.startsWith(QLatin1Char('I'))) {
            if (t.size() >= 3 && t.startsWith(QLatin1String("IV")))
                t = QStringLiteral("4 ") + t.mid(2);
            else if (t.size() >= 4 && t.startsWith(QLatin1String("III")))
                t = QStringLiteral("3 ") + t.mid(3);
            else if (t.size() >= 3 && t.startsWith(QLatin1String("II")))
                t = QStringLiteral("2 ") + t.mid(2);
            else if (t.size() >= 2 && !t.startsWith(QLatin1String("IS")))
                t = QStringLiteral("1 ") + t.mid(1);
        }
        // ByReference skips a part whose only token is "D&C" or "HYX".
        if (t.startsWith(QLatin1String("DOC")) && t.contains(QLatin1String("COV")))
            t = QStringLiteral("D&C");
        if (t.startsWith(QLatin1String("QOX")) && t.contains(QLatin1String("QFX")) && t.contains(QLatin1String("SING")))
            t = QStringLiteral("HYX");
        tokens[i] = t;
    }
    return tokens;
}

} // namespace qv
