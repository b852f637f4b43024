#!/usr/bin/env python3
"""Tests of bible-convert.py on small exports shaped like diatheke's.

    python3 scripts/test-bible-convert.py            small fixtures only
    QV_BIBLE_EXPORT=path/engKJV2006eb.txt python3 scripts/test-bible-convert.py
                                                     also counts a real KJV export
    QV_WEB_EXPORT=path/engWEB2015eb.txt ...          also checks words in a real WEB export
"""
import functools
import importlib.util
import os
import re
import unittest

_spec = importlib.util.spec_from_file_location(
    "bible_convert", os.path.join(os.path.dirname(os.path.abspath(__file__)), "bible-convert.py"))
bc = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(bc)


def title(text, sid):
    return (f'<title canonical="true" type="psalm">{text}</title> <lg sID="gen{sid}"/> '
            f'<l level="1" sID="gen{sid + 1}"/>')


def convert(lines):
    out, stats = bc.convert(lines, "Test Bible", "TB")
    return out, stats


def body(out):
    return [l for l in out if not l.startswith(("#", "@"))]


class StripMarkupTest(unittest.TestCase):
    def test_cases(self):
        cases = [
            # joined word elements are separate words, even across other tags
            ("<w>God</w><w>created</w> the", "God created the"),
            ('<w>weeds</w></q><q marker=""><w>also</w>', "weeds also"),
            ("<w>end</w>.", "end."),
            # back-to-back quotation elements separate words, not punctuation
            ('only born</q><q marker=""><w>Son</w>,', "only born Son,"),
            ('phylacteries</q><q marker="">broad', "phylacteries broad"),
            ('am he</q><q marker="">,’ and', "am he,’ and"),
            ('I AM.</q><q marker="">”</q>', "I AM.”"),
            ('fringes</q><q marker="">“of', "fringes “of"),
            # the name of God in capitals, possessive kept lower case
            ("the <divineName><w>Lord</w></divineName>’s law", "the LORD’s law"),
            # added words in italics, nested markup flattened
            ('<transChange type="added">the <seg><divineName>Lord</divineName></seg></transChange>',
             "<i>the LORD</i>"),
            # line milestones separate, whitespace collapses
            ('Yah!<l eID="x" level="1"/> <l level="2" sID="y"/><w>I</w>  will', "Yah! I will"),
            ("one<lb type=\"x-p\"/>two", "one two"),
            ("a &amp; b", "a & b"),
            # plain text straight before a word element is a word of its own
            ('Yahweh<w savlm="x">will</w> <w>command</w>', "Yahweh will command"),
            ("conceived</w>,<w>and</w> gave", "conceived, and gave"),
            ("men<q><w>from</w>", "men from"),
            # a hyphen, an apostrophe or a dash joins
            ("<w>God</w>-<w>ward</w>", "God-ward"),
            ("<w>day</w>’<w>s</w>", "day’s"),
            ("<w>Yahweh</w>—<w>he</w>", "Yahweh—he"),
            # escapes of another markup: the name of God opened by "\\nd", others dropped
            ('The \\nd <w>Lord</w></divineName> <transChange type="added">is</transChange> slow',
             "The LORD <i>is</i> slow"),
            ("the \\nd Lord\\nd* is", "the LORD is"),
            ("a \\add word\\add* here \\wj*", "a word here"),
        ]
        for raw, want in cases:
            with self.subTest(raw=raw):
                self.assertEqual(bc.strip_markup(raw, True), want)

    def test_no_stray_markup_or_inline_commands(self):
        text = bc.source_text(bc.strip_markup("a &lt;b&gt; {id:x}", False))
        self.assertNotIn("<", text)
        self.assertNotIn("{", text)


class ConvertTest(unittest.TestCase):
    def test_structure_and_labels(self):
        out, stats = convert([
            "Genesis 1:1: <w>In</w> <w>the</w> <w>beginning</w>",
            "Genesis 1:2: And",
            "Genesis 2:1: Thus",
            "Matthew 1:1: The book",
            "(engKJV2006eb)",
        ])
        self.assertEqual(body(out), [
            "= Old Testament",
            "== Genesis | abbr=Gen",
            "=== Genesis 1 | abbr=1 flags=para",
            "[1] In the beginning",
            "[2] And",
            "=== Genesis 2 | abbr=2 flags=para",
            "[1] Thus",
            "= New Testament",
            "== Matthew | abbr=Matt",
            "=== Matthew 1 | abbr=1 flags=para",
            "[1] The book",
        ])
        self.assertIn("@flags bible superscript", out)
        self.assertIn("@concordance on", out)
        self.assertEqual((stats["books"], stats["chapters"], stats["verses"]), (2, 3, 4))

    def test_book_names_are_the_english_titles(self):
        out, _ = convert(["I Samuel 1:1: a", "Song of Solomon 1:1: b",
                          "III John 1:1: c", "Revelation of John 1:1: d"])
        books = [l for l in out if l.startswith("== ")]
        self.assertEqual(books, ["== 1 Samuel | abbr=\"1 Sam\"", "== Song of Solomon | abbr=Song",
                                 "== 3 John | abbr=\"3 John\"", "== Revelation | abbr=Rev"])

    def test_psalm_titles_kept_once_each(self):
        # diatheke repeats the last title before every later verse; a later psalm with
        # the same words has new milestone ids and keeps its title.
        out, stats = convert([
            title("A Psalm of David.", 10) + "Psalms 23:1: The LORD",
            title("A Psalm of David.", 10) + "Psalms 23:2: He maketh",
            title("A Psalm of David.", 20) + "Psalms 24:1: The earth",
            title("A Psalm of David.", 20) + "Psalms 24:2: For he",
            title("A Psalm of David.", 20) + "Psalms 25:1: Unto thee",
            title("A Psalm of David.", 20) + "Proverbs 1:1: The proverbs",
        ])
        self.assertEqual(body(out)[1:], [
            "== Psalms | abbr=Ps",
            "=== Psalms 23 | abbr=23 flags=para",
            "| <center><i>A Psalm of David.</i>",
            "[1] The LORD",
            "[2] He maketh",
            "=== Psalms 24 | abbr=24 flags=para",
            "| <center><i>A Psalm of David.</i>",
            "[1] The earth",
            "[2] For he",
            "=== Psalms 25 | abbr=25 flags=para",
            "[1] Unto thee",
            "== Proverbs | abbr=Prov",
            "=== Proverbs 1 | abbr=1 flags=para",
            "[1] The proverbs",
        ])
        self.assertEqual(stats["headings"], 2)

    def test_plain_export_titles(self):
        out, _ = convert([
            "", "A Song of degrees.", "   Psalms 120:1: In my distress",
            "", "A Song of degrees.", "   Psalms 120:2: Deliver",
        ])
        self.assertEqual([l for l in out if l.startswith("| ")],
                         ["| <center><i>A Song of degrees.</i>"])

    def test_other_books_left_out_with_their_titles(self):
        out, stats = convert([
            "Malachi 4:6: And he",
            title("Extra psalm title.", 50) + "Additional Psalm 1:1: I was small",
            title("Extra psalm title.", 50) + "Tobit 1:1: The book of",
            title("Extra psalm title.", 50) + "Esther (Greek) 1:1: In the",
            title("Extra psalm title.", 50) + "Matthew 1:1: The book",
        ])
        # The extra psalm's title, repeated by diatheke, must not reach Matthew.
        self.assertNotIn("Extra psalm title", "\n".join(out))
        self.assertEqual(stats["skipped"], 3)
        m = out.index("=== Matthew 1 | abbr=1 flags=para")
        self.assertEqual(out[m + 1], "[1] The book")

    def test_bad_exports_fail_clearly(self):
        cases = [
            ([], "no verses"),
            (["Exodus 1:1: a", "Genesis 1:1: b"], "after a later book"),
            (["Genesis 2:1: a", "Genesis 1:1: b"], "chapter 1"),
            (["Genesis 1:2: a", "Genesis 1:2: b"], "out of order"),
            (["Genesis 1:1: a", "Exodus 1:1: b", "Genesis 1:1: c"], "after a later book"),
        ]
        for lines, message in cases:
            with self.subTest(lines=lines):
                with self.assertRaisesRegex(bc.ConvertError, message):
                    convert(lines)


@functools.lru_cache(maxsize=None)
def converted(path, name, abbrev):
    """A real export and its conversion, made once for all the tests that read it."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    return lines, bc.convert(lines, name, abbrev)


def whole_text_faults(path, name, abbrev):
    """Over a whole real export: verses with leftover markup escapes, and words
    run together (a token of the converted text that the export never has on
    its own, or a comma, semicolon or colon with a letter straight after it)."""
    lines, (out, _) = converted(path, name, abbrev)
    words = set()
    for line in lines:
        words.update(w.lower() for w in re.findall(r"[^\W\d_]+", bc.TAG.sub(" ", line)))
    faults = []
    for line in out:
        if not re.match(r"\[\d+\] |\| ", line):
            continue
        text = bc.TAG.sub(" ", line)
        if "\\" in text:
            faults.append(("escape", line))
        for m in re.finditer(r"[,;:][^\W\d_]", text):
            faults.append(("mark", text[max(0, m.start() - 20):m.end() + 20]))
        for w in re.findall(r"[^\W\d_]+", text):
            if w.lower() not in words:
                faults.append(("joined", w))
    return faults


@unittest.skipUnless(os.path.isfile(os.environ.get("QV_WEB_EXPORT", "")), "no real WEB export given")
class RealWebExportTest(unittest.TestCase):
    """Words the export writes in separate quotation elements stay apart."""

    def setUp(self):
        _, (out, _) = converted(os.environ["QV_WEB_EXPORT"], "World English Bible", "WEB")
        self.verses = {}
        chapter = None
        for line in out:
            if line.startswith("=== "):
                chapter = line[4:].split(" | ")[0]
            m = re.match(r"\[(\d+)\] (.*)", line)
            if m:
                self.verses[f"{chapter}:{m.group(1)}"] = m.group(2)

    def test_known_verses(self):
        for ref, words in [("John 3:16", "only born Son"),
                           ("Matthew 23:5", "phylacteries broad"),
                           ("Matthew 23:5", "fringes of"),
                           ("Luke 12:25", "cubit to"),
                           ("Luke 14:26", "disregard his")]:
            with self.subTest(ref=ref):
                self.assertIn(words, self.verses[ref])

    def test_whole_text_has_no_escapes_or_joined_words(self):
        self.assertEqual(whole_text_faults(os.environ["QV_WEB_EXPORT"], "World English Bible", "WEB"), [])

    def test_no_lower_upper_runs(self):
        # A lower-case letter followed by a capital inside a word is a lost space.
        joined = [(ref, m.group(0)) for ref, text in self.verses.items()
                  for m in re.finditer(r"\b\w*[a-z][A-Z]\w*", text)]
        self.assertEqual(joined, [])


@unittest.skipUnless(os.path.isfile(os.environ.get("QV_BIBLE_EXPORT", "")), "no real export given")
class RealExportTest(unittest.TestCase):
    def test_kjv_counts(self):
        _, (out, stats) = converted(os.environ["QV_BIBLE_EXPORT"], "King James Version", "KJV")
        per_book = {}
        book = None
        for line in out:
            if line.startswith("== "):
                book = line[3:].split(" | ")[0]
            elif re.match(r"\[\d+\] ", line):
                per_book[book] = per_book.get(book, 0) + 1
        self.assertEqual(len(per_book), 66)
        self.assertEqual(sum(per_book.values()), 31102)
        self.assertEqual(sum(1 for l in out if l.startswith("=== ")), 1189)
        for name, count in [("Genesis", 1533), ("Psalms", 2461), ("3 John", 14),
                            ("Revelation", 404)]:
            self.assertEqual(per_book[name], count, name)
        self.assertEqual(stats["headings"], 116)  # the psalm titles of this edition

    def test_whole_text_has_no_escapes_or_joined_words(self):
        self.assertEqual(whole_text_faults(os.environ["QV_BIBLE_EXPORT"], "King James Version", "KJV"), [])

    def test_nahum_1_3(self):
        _, (out, _) = converted(os.environ["QV_BIBLE_EXPORT"], "King James Version", "KJV")
        n = out.index("=== Nahum 1 | abbr=1 flags=para")
        verse = next(l for l in out[n:] if l.startswith("[3] "))
        self.assertTrue(verse.startswith("[3] The LORD <i>is</i> slow to anger"), verse)


if __name__ == "__main__":
    unittest.main()
