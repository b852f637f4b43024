#!/usr/bin/env python3
"""Turn a diatheke export of a whole Bible into a book source for quorvel-write.

Input: the module's raw text as `diatheke -f internal` prints it, one verse a line:
    [PREVERSE]BOOK CHAPTER:VERSE: TEXT
where PREVERSE holds the psalm titles (<title>...</title>) with their line-group
milestones. diatheke keeps printing the last title before every later verse that
has none; each real title carries its own milestone ids, so a title is kept only
the first time its exact preverse text shows up.

Plain and OSIS exports are read as well (titles are then recognised only by text,
which loses a psalm title equal to the one before it).

Books outside the 66 of the Protestant canon (the deuterocanon, glossaries) are
left out so that every Bible lines up book for book.
"""

import argparse
import re
import sys

# (name diatheke prints, title the reference lookup knows, usual abbreviation)
BOOKS = [
    ("Genesis", "Genesis", "Gen"), ("Exodus", "Exodus", "Exod"),
    ("Leviticus", "Leviticus", "Lev"), ("Numbers", "Numbers", "Num"),
    ("Deuteronomy", "Deuteronomy", "Deut"), ("Joshua", "Joshua", "Josh"),
    ("Judges", "Judges", "Judg"), ("Ruth", "Ruth", "Ruth"),
    ("I Samuel", "1 Samuel", "1 Sam"), ("II Samuel", "2 Samuel", "2 Sam"),
    ("I Kings", "1 Kings", "1 Kgs"), ("II Kings", "2 Kings", "2 Kgs"),
    ("I Chronicles", "1 Chronicles", "1 Chr"), ("II Chronicles", "2 Chronicles", "2 Chr"),
    ("Ezra", "Ezra", "Ezra"), ("Nehemiah", "Nehemiah", "Neh"),
    ("Esther", "Esther", "Esth"), ("Job", "Job", "Job"),
    ("Psalms", "Psalms", "Ps"), ("Proverbs", "Proverbs", "Prov"),
    ("Ecclesiastes", "Ecclesiastes", "Eccl"), ("Song of Solomon", "Song of Solomon", "Song"),
    ("Isaiah", "Isaiah", "Isa"), ("Jeremiah", "Jeremiah", "Jer"),
    ("Lamentations", "Lamentations", "Lam"), ("Ezekiel", "Ezekiel", "Ezek"),
    ("Daniel", "Daniel", "Dan"), ("Hosea", "Hosea", "Hos"),
    ("Joel", "Joel", "Joel"), ("Amos", "Amos", "Amos"),
    ("Obadiah", "Obadiah", "Obad"), ("Jonah", "Jonah", "Jonah"),
    ("Micah", "Micah", "Mic"), ("Nahum", "Nahum", "Nah"),
    ("Habakkuk", "Habakkuk", "Hab"), ("Zephaniah", "Zephaniah", "Zeph"),
    ("Haggai", "Haggai", "Hag"), ("Zechariah", "Zechariah", "Zech"),
    ("Malachi", "Malachi", "Mal"),
    ("Matthew", "Matthew", "Matt"), ("Mark", "Mark", "Mark"),
    ("Luke", "Luke", "Luke"), ("John", "John", "John"),
    ("Acts", "Acts", "Acts"), ("Romans", "Romans", "Rom"),
    ("I Corinthians", "1 Corinthians", "1 Cor"), ("II Corinthians", "2 Corinthians", "2 Cor"),
    ("Galatians", "Galatians", "Gal"), ("Ephesians", "Ephesians", "Eph"),
    ("Philippians", "Philippians", "Phil"), ("Colossians", "Colossians", "Col"),
    ("I Thessalonians", "1 Thessalonians", "1 Thes"),
    ("II Thessalonians", "2 Thessalonians", "2 Thes"),
    ("I Timothy", "1 Timothy", "1 Tim"), ("II Timothy", "2 Timothy", "2 Tim"),
    ("Titus", "Titus", "Titus"), ("Philemon", "Philemon", "Phlm"),
    ("Hebrews", "Hebrews", "Heb"), ("James", "James", "Jas"),
    ("I Peter", "1 Peter", "1 Pet"), ("II Peter", "2 Peter", "2 Pet"),
    ("I John", "1 John", "1 John"), ("II John", "2 John", "2 John"),
    ("III John", "3 John", "3 John"), ("Jude", "Jude", "Jude"),
    ("Revelation of John", "Revelation", "Rev"),
]
OLD_TESTAMENT_BOOKS = 39
BOOK_INDEX = {name: i for i, (name, _, _) in enumerate(BOOKS)}

# A verse key: a capitalised book name (roman-numbered, maybe "(Greek)"), chapter, verse.
KEY = re.compile(
    r"(?:^|(?<=\s)|(?<=>))"
    r"((?:I{1,3} |IV )?[A-Z][A-Za-z]*(?: \([A-Za-z]+\))?(?: (?:of|and|the|[A-Z][A-Za-z]*))*)"
    r" (\d+):(\d+): ")
TITLE = re.compile(r"<title\b[^>]*>(.*?)</title>", re.S)
TAG = re.compile(r"<[^>]*>")
SPACES = re.compile(r"\s+")
# Word elements written back to back ("<w>God</w><w>created</w>") are separate words.
WORD_JOIN = re.compile(r"</w>(?=(?:<[^>]*>)*<w[\s>])")
# So is plain text ending in a letter or a sentence mark directly before a word
# element ("Yahweh<w>will</w>", "conceived</w>,<w>and</w>"); a hyphen, an
# apostrophe or a dash before it joins ("God-<w>ward</w>", "day’<w>s</w>").
TEXT_BEFORE_WORD = re.compile(r"(?<=[^\W_]|[,;:.!?])(?=(?:<(?!/)[^>]*>)*<w[\s>])")
# Escapes of another markup left in some verses: "\nd " opens the name of God
# ("\nd*" closes it); any other such marker carries nothing to show.
NAME_ESCAPE_OPEN = re.compile(r"\\nd(?![*\w]) ?")
NAME_ESCAPE_CLOSE = re.compile(r"\\nd\*")
OTHER_ESCAPE = re.compile(r"\\[a-z]+\d*(?:\*| ?)")
# So are quotation elements written back to back ("only born</q><q>Son"), unless
# what follows is punctuation that closes the word before it.
QUOTE_JOIN = re.compile(r"</q>(?=<q\b[^>]*>(?:<[^>]*>)*[\w“‘(\[])")
# The name of God is printed in capitals.
DIVINE_NAME = re.compile(r"<divineName>(.*?)</divineName>", re.S)
LINE_BREAK = re.compile(r"<lb\b[^>]*/>|<l\b[^>]*/>")
ADDED = re.compile(r'<transChange type="added">(.*?)</transChange>', re.S)


class ConvertError(Exception):
    pass


def strip_markup(text, italics_for_added):
    """Module markup -> plain text, or text with <i> for words the translators added."""
    text = NAME_ESCAPE_OPEN.sub("<divineName>", text)
    text = NAME_ESCAPE_CLOSE.sub("</divineName>", text)
    text = OTHER_ESCAPE.sub("", text)
    text = WORD_JOIN.sub("</w> ", text)
    text = TEXT_BEFORE_WORD.sub(" ", text)
    text = QUOTE_JOIN.sub("</q> ", text)
    text = DIVINE_NAME.sub(
        lambda m: re.sub(r"([’'])S\b", r"\1s", TAG.sub("", m.group(1)).upper()), text)
    text = LINE_BREAK.sub(" ", text)
    if italics_for_added:
        text = ADDED.sub(lambda m: "\x01" + TAG.sub("", m.group(1)) + "\x02", text)
    text = TAG.sub("", text)
    text = text.replace("&amp;", "&").replace("&lt;", "\u2039").replace("&gt;", "\u203a")
    text = SPACES.sub(" ", text).strip()
    # The book markup uses <...> for its own tags: keep no stray angle brackets.
    text = text.replace("<", "\u2039").replace(">", "\u203a")
    text = text.replace("\x01", "<i>").replace("\x02", "</i>").replace("<i></i>", "")
    return text


def source_text(text):
    """A line of book source must not open an inline command."""
    return text.replace("{", "(").replace("}", ")")


def attribute(value):
    """A block attribute value; one with blanks goes in double quotes."""
    return f'"{value}"' if " " in value else value


def parse_export(lines):
    """Yields (book index or None, sword book name, chapter, verse, preverse, text)."""
    pending = []  # plain/OSIS exports print titles on lines of their own
    for number, line in enumerate(lines, 1):
        line = line.rstrip("\n")
        if not line.strip():
            continue
        m = KEY.search(line)
        if not m:
            if re.fullmatch(r"\s*\([A-Za-z0-9]+\)\s*", line):
                continue  # the module name diatheke prints last
            pending.append(line.strip())
            continue
        name, chapter, verse = m.group(1), int(m.group(2)), int(m.group(3))
        preverse = "\n".join(pending + [line[:m.start()].strip()]).strip()
        pending = []
        yield number, BOOK_INDEX.get(name), name, chapter, verse, preverse, line[m.end():]


def headings_of(preverse):
    titles = TITLE.findall(preverse)
    if not titles and preverse and "<" not in preverse:
        titles = [t for t in preverse.split("\n") if t.strip()]  # plain export
    if not titles and preverse:
        stripped = strip_markup(preverse, False)
        titles = [stripped] if stripped else []
    return [strip_markup(t, False) for t in titles if strip_markup(t, False)]


def convert(lines, name, abbrev, italics_for_added=True):
    out = [
        "# Made by scripts/make-sample-books.sh from a SWORD module export; do not edit.",
        "@name " + name,
        "@abbrev " + abbrev,
        "@flags bible superscript",
        "@tiers Testament; Book; Chapter",
        "@concordance on",
    ]
    stats = {"verses": 0, "chapters": 0, "books": 0, "headings": 0, "skipped": 0,
             "per_book": {}}
    seen_preverse = set()
    previous_preverse = ""
    book = chapter = None
    last_verse = 0
    for number, index, sword_name, ch, vs, preverse, text in parse_export(lines):
        # A title repeated from the verse before is diatheke's leftover; with milestone
        # ids in the export a title is new exactly when its ids are.
        is_new = preverse and preverse != previous_preverse and (
            "sID=" not in preverse or preverse not in seen_preverse)
        previous_preverse = preverse
        if is_new:
            seen_preverse.add(preverse)
        if index is None:
            stats["skipped"] += 1
            continue
        if index != book:
            if book is not None and index < book:
                raise ConvertError(f"line {number}: {sword_name} comes after a later book")
            if index in stats["per_book"]:
                raise ConvertError(f"line {number}: {sword_name} appears twice")
            if book is None and index >= OLD_TESTAMENT_BOOKS or (
                    book is not None and book < OLD_TESTAMENT_BOOKS <= index):
                out.append("= New Testament")
            elif book is None:
                out.append("= Old Testament")
            title, babbr = BOOKS[index][1], BOOKS[index][2]
            out.append(f"== {title} | abbr={attribute(babbr)}")
            book, chapter, last_verse = index, None, 0
            stats["books"] += 1
            stats["per_book"][index] = 0
        if ch != chapter:
            if chapter is not None and ch < chapter:
                raise ConvertError(f"line {number}: chapter {ch} of {sword_name} after {chapter}")
            out.append(f"=== {BOOKS[index][1]} {ch} | abbr={ch} flags=para")
            chapter, last_verse = ch, 0
            stats["chapters"] += 1
        if vs <= last_verse:
            raise ConvertError(f"line {number}: {sword_name} {ch}:{vs} out of order")
        last_verse = vs
        if is_new:
            for heading in headings_of(preverse):
                out.append("| <center><i>" + source_text(heading) + "</i>")
                stats["headings"] += 1
        body = source_text(strip_markup(text, italics_for_added))
        out.append(f"[{vs}] {body}".rstrip())
        stats["verses"] += 1
        stats["per_book"][index] += 1
    if stats["books"] == 0:
        raise ConvertError("no verses found")
    return out, stats


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("export", help="diatheke output file ('-' for standard input)")
    ap.add_argument("output", help="book source file to write ('-' for standard output)")
    ap.add_argument("--name", required=True, help="book name")
    ap.add_argument("--abbrev", required=True, help="book abbreviation")
    ap.add_argument("--plain-added", action="store_true",
                    help="do not set translators' added words in italics")
    ap.add_argument("--expect-verses", type=int, default=0,
                    help="fail unless exactly this many verses were converted")
    args = ap.parse_args(argv)

    src = sys.stdin if args.export == "-" else open(args.export, encoding="utf-8")
    with src:
        lines = src.read().split("\n")
    try:
        out, stats = convert(lines, args.name, args.abbrev, not args.plain_added)
    except ConvertError as e:
        print(f"bible-convert: {args.export}: {e}", file=sys.stderr)
        return 1
    if args.expect_verses and stats["verses"] != args.expect_verses:
        print(f"bible-convert: {args.export}: {stats['verses']} verses, "
              f"expected {args.expect_verses}", file=sys.stderr)
        return 1
    text = "\n".join(out) + "\n"
    if args.output == "-":
        sys.stdout.write(text)
    else:
        with open(args.output, "w", encoding="utf-8") as f:
            f.write(text)
    print(f"{args.name}: {stats['books']} books, {stats['chapters']} chapters, "
          f"{stats['verses']} verses, {stats['headings']} headings, "
          f"{stats['skipped']} verses of other books left out", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
