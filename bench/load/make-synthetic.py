#!/usr/bin/env python3
"""Writes a book source of Bible size (66 books, 1,189 chapters, 31,102
verses, about 790,000 words over a 13,000-word vocabulary) for load
benchmarks when no real Bible book has been built. Deterministic."""
import random
import sys

def main(out):
    rng = random.Random(1611)
    letters = "abcdefghilmnoprstuvwy"
    vocab = sorted({"".join(rng.choice(letters) for _ in range(rng.randint(2, 9))) for _ in range(14000)})[:13000]
    weights = [1.0 / (i + 1) for i in range(len(vocab))]
    chapters_per_book = [50, 40, 27, 36, 34, 24, 21, 4, 31, 24, 22, 25, 29, 36, 10, 13, 10, 42, 150, 31, 12, 8,
                         66, 52, 5, 48, 12, 14, 3, 9, 1, 4, 7, 3, 3, 3, 2, 14, 4, 28, 16, 24, 21, 28, 16, 16, 13, 6,
                         6, 4, 4, 5, 3, 6, 4, 3, 1, 13, 5, 5, 3, 5, 1, 1, 1, 22]
    total_ch = sum(chapters_per_book)  # 1189
    per_ch = [26] * total_ch
    extra = 31102 - 26 * total_ch
    for i in range(extra):
        per_ch[i % total_ch] += 1
    with open(out, "w", encoding="utf-8") as f:
        f.write("@name Synthetic Bible\n@abbrev SYN\n@flags bible\n@tiers Testaments; Books; Chapters\n@concordance on\n")
        ch = 0
        for b, n in enumerate(chapters_per_book):
            if b == 0:
                f.write("= Old Testament | abbr=OT\n")
            if b == 39:
                f.write("= New Testament | abbr=NT\n")
            title = "Book%02d" % (b + 1)
            f.write("== %s | abbr=B%02d\n" % (title, b + 1))
            for c in range(1, n + 1):
                f.write("=== %s %d | abbr=%d\n" % (title, c, c))
                for v in range(1, per_ch[ch] + 1):
                    words = rng.choices(vocab, weights, k=rng.randint(12, 38))
                    words[0] = words[0].capitalize()
                    f.write("[%d] %s.\n" % (v, " ".join(words)))
                ch += 1

if __name__ == "__main__":
    main(sys.argv[1])
