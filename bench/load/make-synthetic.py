#!/usr/bin/env python3
"""Writes book sources for the load and search benchmarks. Deterministic.

  make-synthetic.py OUT.qvs
      A source of Bible size (66 books, 1,189 chapters, 31,102 verses, about
      790,000 words over a 13,000-word vocabulary), for when no real Bible
      book has been built.
  make-synthetic.py OUT.qvs --scale N [--from SOURCE.qvs]
      N times as large: N copies of SOURCE (a book source such as
      build/samples/source/"King James Version.qvs") or of the Bible-size
      text, each copy under a top-level division of its own. Every verse of
      copy 2 and later ends in its copy number (no word), so no two copies
      share a text in the book file and each copy's words count again.
"""
import argparse
import random
import sys


def synthetic_lines(rng, vocab, weights):
    chapters_per_book = [50, 40, 27, 36, 34, 24, 21, 4, 31, 24, 22, 25, 29, 36, 10, 13, 10, 42, 150, 31, 12, 8,
                         66, 52, 5, 48, 12, 14, 3, 9, 1, 4, 7, 3, 3, 3, 2, 14, 4, 28, 16, 24, 21, 28, 16, 16, 13, 6,
                         6, 4, 4, 5, 3, 6, 4, 3, 1, 13, 5, 5, 3, 5, 1, 1, 1, 22]
    total_ch = sum(chapters_per_book)  # 1189
    per_ch = [26] * total_ch
    extra = 31102 - 26 * total_ch
    for i in range(extra):
        per_ch[i % total_ch] += 1
    ch = 0
    for b, n in enumerate(chapters_per_book):
        if b == 0:
            yield "= Old Testament | abbr=OT"
        if b == 39:
            yield "= New Testament | abbr=NT"
        title = "Book%02d" % (b + 1)
        yield "== %s | abbr=B%02d" % (title, b + 1)
        for c in range(1, n + 1):
            yield "=== %s %d | abbr=%d" % (title, c, c)
            for v in range(1, per_ch[ch] + 1):
                words = rng.choices(vocab, weights, k=rng.randint(12, 38))
                words[0] = words[0].capitalize()
                yield "[%d] %s." % (v, " ".join(words))
            ch += 1


HEADER = "@name Synthetic Bible\n@abbrev SYN\n@flags bible\n@tiers Testaments; Books; Chapters\n@concordance on\n"


def write_synthetic(out, scale):
    rng = random.Random(1611)
    letters = "abcdefghilmnoprstuvwy"
    vocab = sorted({"".join(rng.choice(letters) for _ in range(rng.randint(2, 9))) for _ in range(14000)})[:13000]
    weights = [1.0 / (i + 1) for i in range(len(vocab))]
    header = HEADER
    if scale > 1:
        header = header.replace("@name Synthetic Bible", "@name Synthetic Bible x%d" % scale)
        header = header.replace("@tiers Testaments;", "@tiers Copies; Testaments;")
    with open(out, "w", encoding="utf-8") as f:
        f.write(header)
        for copy in range(1, scale + 1):
            if scale > 1:
                f.write("= Copy %d | abbr=C%d\n" % (copy, copy))
            for line in synthetic_lines(rng, vocab, weights):
                # Each copy draws its own text, so copies never share one.
                f.write(("=" + line if scale > 1 and line.startswith("=") else line) + "\n")


def write_copies(out, source, scale):
    with open(source, encoding="utf-8") as f:
        lines = f.read().splitlines()
    first = next((i for i, l in enumerate(lines) if l.startswith("=")), len(lines))
    head = [l for l in lines[:first] if l.startswith("@")]
    body = [l for l in lines[first:] if l and not l.startswith("#")]
    with open(out, "w", encoding="utf-8") as f:
        for l in head:
            if l.startswith("@name "):
                l += " x%d" % scale
            elif l.startswith("@tiers "):
                l = "@tiers Copy; " + l[len("@tiers "):]
            f.write(l + "\n")
        for copy in range(1, scale + 1):
            f.write("= Copy %d | abbr=C%d\n" % (copy, copy))
            for l in body:
                if l.startswith("="):
                    l = "=" + l  # one level deeper, under the copy
                elif copy > 1 and (l.startswith("[") or l.startswith("|")):
                    l += " (%d)" % copy
                f.write(l + "\n")


def main():
    p = argparse.ArgumentParser(description="Writes book sources for the benchmarks.")
    p.add_argument("out")
    p.add_argument("--scale", type=int, default=1, help="copies of the book (2, 4, 8, ...)")
    p.add_argument("--from", dest="source", help="a book source to copy instead of the Bible-size text")
    a = p.parse_args()
    if a.scale < 1:
        sys.exit("--scale must be 1 or more")
    if a.source:
        write_copies(a.out, a.source, a.scale)
    else:
        write_synthetic(a.out, a.scale)


if __name__ == "__main__":
    main()
