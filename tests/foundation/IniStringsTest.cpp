/*
 * Checks IniString, a tree node with a name, a value list, a single-valued attr map, a list-valued
 * attrs map and owned children, written as one line of text and read back. Helpers draw a tree as
 * a compact text picture, so two trees compare by their pictures; they also verify parent links
 * after a read. The tests cover escaping, the exact text written, how malformed or truncated text
 * is read, search by name, and random trees and texts for round trips, crashes and running time.
 */
#include "foundation/IniStrings.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using qv::IniString;

namespace {

// Replaces CR and LF with markers, so failure messages and tree pictures show breaks instead of
// breaking lines; CR LF and a lone LF also look different.
QString visible(const QString &s)
{
    QString out = s;
    out.replace(QStringLiteral("\r"), QStringLiteral("<CR>"));
    out.replace(QStringLiteral("\n"), QStringLiteral("<LF>"));
    return out;
}

// A compact picture of a tree: name|v:[..][..]|a:[k=v]|s:{k:[..]}|c:(child)(child)
QString describe(const IniString &n)
{
    QString d = visible(n.name);
    // Empty parts are left out, so a node holding nothing draws as its name alone. The parts
    // follow the writer's order: value, attr, attrs, children.
    if (!n.value.isEmpty()) {
        d += QStringLiteral("|v:");
        for (const QString &v : n.value)
            d += u'[' + visible(v) + u']';
    }
    if (!n.attr.isEmpty()) {
        d += QStringLiteral("|a:");
        for (auto it = n.attr.cbegin(); it != n.attr.cend(); ++it)
            d += u'[' + visible(it.key()) + u'=' + visible(it.value()) + u']';
    }
    if (!n.attrs.isEmpty()) {
        d += QStringLiteral("|s:");
        for (auto it = n.attrs.cbegin(); it != n.attrs.cend(); ++it) {
            d += u'{' + visible(it.key()) + u':';
            for (const QString &v : it.value())
                d += u'[' + visible(v) + u']';
            d += u'}';
        }
    }
    if (!n.children.empty()) {
        d += QStringLiteral("|c:");
        // Children recurse, so one picture covers the whole subtree and a difference anywhere in
        // it fails the comparison.
        for (const auto &c : n.children)
            d += u'(' + describe(*c) + u')';
    }
    return d;
}

QString describeParsed(const QString &text)
{
    auto node = IniString::FromString(text);
    return node ? describe(*node) : QStringLiteral("<none>");
}

// Every child points back at the node that holds it.
void expectParentsConsistent(const IniString &n)
{
    // In gtest, an ASSERT inside a void helper returns only from that call; a bad link stops that
    // branch of the walk while the test carries on.
    for (const auto &c : n.children) {
        ASSERT_EQ(c->parent, &n);
        expectParentsConsistent(*c);
    }
}

} // namespace

TEST(IniStringEscaping, EscapesStructuralCharactersAndLineBreaks)
{
    // Backslash and = : ; , " each get a backslash. CR LF becomes \n, a lone LF \l, a lone CR \r.
    // The mixed row reads left to right: a lone CR gives \r, the CR LF after it gives \n, then the
    // LF gives \l and the last CR \r. In "\n\r" the LF comes first, so the two never pair.
    struct Case {
        QString in, out;
    } cases[] = {
        {u""_qs, u""_qs},
        {u"plain text é"_qs, u"plain text é"_qs},
        {uR"(a\b)"_qs, uR"(a\\b)"_qs},
        {uR"(=:;,")"_qs, uR"(\=\:\;\,\")"_qs},
        {uR"(\=)"_qs, uR"(\\\=)"_qs},
        {u"a\r\nb"_qs, uR"(a\nb)"_qs},
        // Lone breaks keep their kind, never written raw.
        {u"a\nb"_qs, uR"(a\lb)"_qs},
        {u"a\rb"_qs, uR"(a\rb)"_qs},
        {u"\r\r\n\n\r"_qs, uR"(\r\n\l\r)"_qs},
        {u"\n\r"_qs, uR"(\l\r)"_qs},
        {uR"(\n)"_qs, uR"(\\n)"_qs},
        {uR"(\r\l)"_qs, uR"(\\r\\l)"_qs},
    };
    for (const Case &c : cases) {
        const QString esc = IniString::EscString(c.in);
        EXPECT_EQ(esc, c.out) << visible(c.in).toStdString();
        // No escaped output may hold a raw CR or LF, so any escaped text fits on one line.
        EXPECT_FALSE(esc.contains(u'\r') || esc.contains(u'\n'));
    }
}

// UnEscString reads left to right and takes a backslash and the following character as one pair,
// so \\\n gives one backslash and then CR LF, and is never read twice. An unknown pair such as \x
// drops the backslash. A trailing lone backslash stays, and raw breaks pass through untouched.
TEST(IniStringEscaping, UnescapesPairsOnce)
{
    struct Case {
        QString in, out;
    } cases[] = {
        {uR"(\n)"_qs, u"\r\n"_qs},
        {uR"(\\n)"_qs, uR"(\n)"_qs},
        {uR"(\\\n)"_qs, u"\\\r\n"_qs},
        {uR"(\\\\)"_qs, uR"(\\)"_qs},
        {uR"(\=\:\;\,\")"_qs, uR"(=:;,")"_qs},
        {uR"(\x\r)"_qs, u"x\r"_qs},
        {uR"(\l\n\r)"_qs, u"\n\r\n\r"_qs},
        {uR"(\\l\\r)"_qs, uR"(\l\r)"_qs},
        {uR"(trailing\)"_qs, uR"(trailing\)"_qs},
        {uR"(\)"_qs, uR"(\)"_qs},
        {u"raw\nbreak"_qs, u"raw\nbreak"_qs},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IniString::UnEscString(c.in), c.out) << c.in.toStdString();

    // Backslashes before structural characters, a quote, and real CR LF breaks must all survive
    // escaping and then unescaping unchanged.
    const QString tricky = uR"(a\\=b\n"c\\\;d,)"_qs + u"\r\ne\r\n"_qs;
    EXPECT_EQ(IniString::UnEscString(IniString::EscString(tricky)), tricky);
}

// FindBare returns the first position at or after start of any listed token that has an even run
// of backslashes right before it, or -1 if there is none. In a\\=b the two backslashes escape each
// other, so the = at 3 is bare; in a\\\=b the odd run escapes it. A start past the end gives -1.
TEST(IniStringEscaping, FindBareAndIsEscapedCountBackslashRuns)
{
    struct Case {
        QString text;
        std::initializer_list<QChar> tokens;
        qsizetype start;
        qsizetype expected;
    } cases[] = {
        {u"a=b"_qs, {u'='}, 0, 1},
        {uR"(a\=b=c)"_qs, {u'='}, 0, 4},
        {uR"(a\\=b)"_qs, {u'='}, 0, 3},
        {uR"(a\\\=b)"_qs, {u'='}, 0, -1},
        {u"a:b,c"_qs, {u',', u':'}, 0, 1},
        {u"a:b,c"_qs, {u',', u':'}, 2, 3},
        {u"a:b,c"_qs, {u',', u':'}, 1, 1},
        // The start lies on an escaped token: the backslash before it still counts.
        {uR"(\=x=)"_qs, {u'='}, 1, 3},
        {uR"(\\=)"_qs, {u'='}, 2, 2},
        {u"abc"_qs, {u'='}, 0, -1},
        {u"a="_qs, {u'='}, 5, -1},
        {u""_qs, {u'='}, 0, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IniString::FindBare(c.text, c.tokens, c.start), c.expected)
            << c.text.toStdString() << " from " << c.start;

    // IsEscaped counts the backslashes directly before the index: one or three mean escaped, none
    // or two mean bare.
    EXPECT_TRUE(qv::IsEscaped(uR"(\a)"_qs, 1));
    EXPECT_FALSE(qv::IsEscaped(uR"(\\a)"_qs, 2));
    EXPECT_TRUE(qv::IsEscaped(uR"(x\\\a)"_qs, 4));
    EXPECT_FALSE(qv::IsEscaped(u"a"_qs, 0));
}

// Parts go out as value, attr, attrs, children, separated by commas inside one pair of quotes
// after name=, whatever order the build filled them in. Every row is also read back and must draw
// the same picture as the built node.
TEST(IniStringText, WritesSectionsInFixedOrder)
{
    struct Case {
        const char *label;
        std::function<void(IniString &)> build;
        QString expected;
    } cases[] = {
        {"empty", [](IniString &) {}, uR"(n="")"_qs},
        {"values",
         [](IniString &n) {
             n.value = {u"a"_qs, u"b c"_qs};
         },
         uR"(n="value=a:b c")"_qs},
        {"attr keys sort ordinally",
         [](IniString &n) {
             // Keys go out in ordinal order, so "B" (0x42) comes before "a" (0x61).
             n.attr.insert(u"b"_qs, u"3"_qs);
             n.attr.insert(u"a"_qs, u"2"_qs);
             n.attr.insert(u"B"_qs, u"1"_qs);
         },
         uR"(n="attr=B=1:a=2:b=3")"_qs},
        {"attrs",
         [](IniString &n) {
             n.attrs.insert(u"l"_qs, {u"z"_qs});
             n.attrs.insert(u"k"_qs, {u"x"_qs, u"y"_qs});
         },
         uR"(n="attrs=k=x;y:l=z")"_qs},
        {"all sections",
         [](IniString &n) {
             n.CreateChild(u"c"_qs);
             n.attrs.insert(u"m"_qs, {u"x"_qs});
             n.attr.insert(u"k"_qs, u"1"_qs);
             n.value = {u"v"_qs};
         },
         uR"(n="value=v,attr=k=1,attrs=m=x,children=c\=\"\"")"_qs},
        {"escaped parts",
         [](IniString &n) {
             n.value = {u"a:b"_qs, u"line1\r\nline2"_qs, u"lone\nbreak"_qs};
             n.attr.insert(u"k=1"_qs, u"x;y"_qs);
         },
         uR"(n="value=a\:b:line1\nline2:lone\lbreak,attr=k\=1=x\;y")"_qs},
        {"nesting doubles backslashes",
         [](IniString &n) {
             // A child's whole text is stored as an escaped item of its parent, so every level
             // escapes once more. The grandchild's comma gets 1 backslash in its own value, 3 once
             // it is inside c, and 7 once it is inside n, because each level turns k backslashes
             // into 2k+1.
             IniString *c = n.CreateChild(u"c"_qs);
             c->CreateChild(u"g"_qs)->value = {u"x,y"_qs};
         },
         QStringLiteral(R"x(n="children=c\=\"children\=g\\\=\\\"value\\\=x\\\\\\\,y\\\"\"")x")},
    };
    for (const Case &c : cases) {
        IniString n(u"n"_qs);
        c.build(n);
        // ToString and "n=" plus StoredValue must agree, and reading the text back must give the
        // same picture.
        EXPECT_EQ(n.ToString(), c.expected) << c.label;
        EXPECT_EQ(u"n="_qs + n.StoredValue(), c.expected) << c.label;
        EXPECT_EQ(describeParsed(n.ToString()), describe(n)) << c.label;
    }

    // Structural characters in the name are escaped as well, and a node holding nothing else
    // writes an empty quoted value.
    IniString odd(uR"(a\=:;,"b)"_qs);
    EXPECT_EQ(odd.ToString(), uR"(a\\\=\:\;\,\"b="")"_qs);
    EXPECT_EQ(odd.StoredValue(), u"\"\""_qs);
    EXPECT_EQ(describeParsed(odd.ToString()), odd.name);
}

TEST(IniStringText, ReadsQuirksAsStored)
{
    // Only name= alone, name="" or name= followed by a quote and some body hold a node. A bare
    // name, an escaped =, unquoted text such as xy, or a quote with nothing after it give none.
    // Inside attr, an item without = is skipped, and only the first = splits key from value. Part
    // names are case-sensitive, so "Value" counts as unknown text and ends the read.
    struct Case {
        QString text;
        QString expected;
    } cases[] = {
        // What holds a node at all.
        {u"k="_qs, u"k"_qs},
        {u"k=\"\""_qs, u"k"_qs},
        {u"k=\""_qs, u"<none>"_qs},
        {u"k"_qs, u"<none>"_qs},
        {u""_qs, u"<none>"_qs},
        {uR"(k\=)"_qs, u"<none>"_qs},
        {u"k=xy"_qs, u"<none>"_qs},
        {uR"(a\=b\:c="value=1")"_qs, u"a=b:c|v:[1]"_qs},
        {u"=\"\""_qs, u""_qs},
        // An empty first value is taken as a separator; later empty ones stay.
        {u"n=\"value=:b\""_qs, u"n|v:[b]"_qs},
        {u"n=\"value=\""_qs, u"n"_qs},
        {u"n=\"value=a::\""_qs, u"n|v:[a][][]"_qs},
        {u"n=\"value=::b\""_qs, u"n|v:[][b]"_qs},
        {u"n=\"attrs=k=;b\""_qs, u"n|s:{k:[b]}"_qs},
        {u"n=\"attrs=k=\""_qs, u"n|s:{k:}"_qs},
        {u"n=\"attrs=k=a;;b:l=\""_qs, u"n|s:{k:[a][][b]}{l:}"_qs},
        // The first occurrence of a single-valued attribute wins, across sections too.
        {u"n=\"attr=k=1:k=2\""_qs, u"n|a:[k=1]"_qs},
        {u"n=\"attr=k=1,attr=k=2:j=3\""_qs, u"n|a:[j=3][k=1]"_qs},
        {u"n=\"attr=junk:k=v\""_qs, u"n|a:[k=v]"_qs},
        {u"n=\"attr=k=a=b\""_qs, u"n|a:[k=a=b]"_qs},
        // Sections in any order and repeated; lists accumulate.
        {u"n=\"attr=k=v,value=a,value=b\""_qs, u"n|v:[a][b]|a:[k=v]"_qs},
        {u"n=\"attrs=k=a,attrs=k=b\""_qs, u"n|s:{k:[a][b]}"_qs},
        // Unknown text ends the reading; what came before is kept.
        {u"n=\"value=a,bogus=1,value=b\""_qs, u"n|v:[a]"_qs},
        {u"n=\"value=a\",value=b"_qs, u"n|v:[a]"_qs},
        {u"n=\"Value=a\""_qs, u"n"_qs},
        // Truncated text is read up to the cut.
        {u"n=\"value=a:b,attr=k=v:j=w"_qs, u"n|v:[a][b]|a:[j=w][k=v]"_qs},
        {u"n=\"value=a:b"_qs, u"n|v:[a][b]"_qs},
        {u"n=\"attr=k=va"_qs, u"n|a:[k=va]"_qs},
        {u"n=\"attrs=k=x;y"_qs, u"n|s:{k:[x][y]}"_qs},
        {uR"(p="value=1,children=c\=\"value\=x:y)"_qs, u"p|v:[1]|c:(c|v:[x])"_qs},
        {uR"(n="value=a\")"_qs, u"n|v:[a\"]"_qs},
        // Escapes inside values.
        {uR"(n="value=a\nb:c\\nd")"_qs, u"n|v:[a<CR><LF>b][c\\nd]"_qs},
        // Children: texts that hold no node add nothing.
        {uR"(p="children=x:c\=\"\":\=\"\"")"_qs, u"p|c:(c)()"_qs},
        {uR"(p="children=a\=:b\=")"_qs, u"p|c:(a)(b)"_qs},
    };
    // Rows that end early show that nothing after the cut or after the closing quote is read. A
    // child text that holds no node is dropped, which is why "x" adds no child.
    for (const Case &c : cases)
        EXPECT_EQ(describeParsed(c.text), c.expected) << c.text.toStdString();
}

// Given a parent, FromString appends the node to its children and returns a raw pointer the parent
// owns. Text holding no node returns nullptr and adds nothing, so b lands at index 1.
TEST(IniStringText, ReadUnderParentJoinsItsChildren)
{
    IniString root(u"root"_qs);
    IniString *a = IniString::FromString(u"a=\"value=1\""_qs, root);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(IniString::FromString(u"no node"_qs, root), nullptr);
    IniString *b = IniString::FromString(u"b="_qs, root);
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0].get(), a);
    EXPECT_EQ(root.children[1].get(), b);
    EXPECT_EQ(a->parent, &root);
    // Without a parent, the read node has a null parent link.
    EXPECT_EQ(IniString::FromString(u"top=\"\""_qs)->parent, nullptr);
}

// Twelve levels of the same hostile text, each with a sibling beside the next link, must come back
// with an equal picture, consistent parents and identical text. Backslash runs roughly double at
// each level, so the deepest texts are long.
TEST(IniStringText, DeepNestingWithHostileTextSurvives)
{
    const QString nasty = uR"(a,b:c;d="e\f\n)"_qs + u"\r\n"_qs;
    IniString root(nasty + u"0"_qs);
    IniString *cur = &root;
    const int depth = 12;
    for (int i = 1; i <= depth; ++i) {
        cur->value = {nasty, QString::number(i)};
        cur->attr.insert(nasty, nasty);
        cur->CreateChild(u"sibling"_qs + nasty);
        cur = cur->CreateChild(nasty + QString::number(i));
    }
    cur->attrs.insert(u"leaf"_qs, {nasty, nasty});

    auto read = IniString::FromString(root.ToString());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(describe(*read), describe(root));
    expectParentsConsistent(*read);
    EXPECT_EQ(read->ToString(), root.ToString());
}

TEST(IniStringText, RandomTreesRoundTrip)
{
    // A constant seed makes all 400 rounds repeat exactly, so a failure can be reproduced.
    std::mt19937 rng(20261214);
    // The alphabet mixes structural characters and backslash with letters, a space, é, CR, LF and
    // U+2028.
    const QString alphabet = uR"(\=:;,"anv )"_qs + u"é\r\n\u2028"_qs;
    auto text = [&](int maxLen) {
        QString s;
        const int n = int(rng() % (maxLen + 1));
        for (int i = 0; i < n; ++i)
            s += alphabet[int(rng() % alphabet.size())];
        return s;
    };
    auto normal = [](QString s) { return s; }; // every break comes back as it was
    // Builds a random tree and, alongside, the tree a reader should give back.
    std::function<void(IniString &, IniString &, int)> grow = [&](IniString &n, IniString &want, int depth) {
        const int values = int(rng() % 4);
        for (int i = 0; i < values; ++i) {
            // A leading empty value does not survive; keep the first one non-empty.
            QString v = text(6);
            if (i == 0 && v.isEmpty())
                v = u"x"_qs;
            n.value.append(v);
            want.value.append(normal(v));
        }
        for (int i = int(rng() % 3); i > 0; --i) {
            const QString k = text(4), v = text(5);
            n.attr.insert(k, v);
            want.attr.insert(normal(k), normal(v));
        }
        for (int i = int(rng() % 3); i > 0; --i) {
            const QString k = text(4);
            QStringList list, wantList;
            for (int j = int(rng() % 3); j > 0; --j) {
                QString v = text(4);
                // The same rule holds for attrs lists, whose first item is kept non-empty. A list
                // that got no items stays empty and reads back as a key with no items.
                if (list.isEmpty() && v.isEmpty())
                    v = u"y"_qs;
                list.append(v);
                wantList.append(normal(v));
            }
            n.attrs.insert(k, list);
            want.attrs.insert(normal(k), wantList);
        }
        if (depth < 3) {
            for (int i = int(rng() % 3); i > 0; --i) {
                const QString name = text(5);
                grow(*n.CreateChild(name), *want.CreateChild(normal(name)), depth + 1);
            }
        }
    };
    for (int round = 0; round < 400; ++round) {
        IniString tree(text(6));
        IniString want(normal(tree.name));
        grow(tree, want, 0);
        const QString form = tree.ToString();
        // Checked before reading: whatever the texts hold, the written form never contains a raw
        // break.
        ASSERT_FALSE(form.contains(u'\r') || form.contains(u'\n')) << round;
        auto read = IniString::FromString(form);
        ASSERT_NE(read, nullptr) << visible(form).toStdString();
        ASSERT_EQ(describe(*read), describe(want)) << visible(form).toStdString();
        expectParentsConsistent(*read);
    }
}

TEST(IniStringText, LoneLineFeedNeverReachesTheTextForm)
{
    IniString n(u"Notes"_qs);
    n.value = {u"first\nsecond"_qs, u"third\rfourth"_qs};
    // The value holds lines shaped like an INI section header and key. Because each break is
    // escaped, the form stays on one line and the value comes back whole with its lone LFs.
    n.attr.insert(u"k"_qs, u"x\n[Section]\nForged=1"_qs);
    const QString form = n.ToString();
    EXPECT_FALSE(form.contains(u'\n'));
    EXPECT_FALSE(form.contains(u'\r'));
    auto read = IniString::FromString(form);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->value, QStringList({u"first\nsecond"_qs, u"third\rfourth"_qs}));
    EXPECT_EQ(read->attr.value(u"k"_qs), u"x\n[Section]\nForged=1"_qs);
}

// Whatever breaks a text holds, and however deep its node sits, it comes back
// exactly; a text form written before lone breaks had their own escapes reads
// as it always did.
TEST(IniStringText, LineBreaksRoundTripAndOldFormsReadAsBefore)
{
    const QString lf = u"/home/u/odd\nname.quorvel"_qs;
    const QString trips[] = {
        lf,
        u"/home/u/odd\rname.quorvel"_qs,
        u"/home/u/odd\r\nname.quorvel"_qs,
        u"\n\r"_qs,
        u"\r\r\n\n"_qs,
        u"\n\n\n"_qs,
        u"end\r"_qs,
        u"a\\\nb"_qs,
        uR"(\n \r \l \\l)"_qs,
        u"x=\n:;,\"\r"_qs,
    };
    // Each text is used as the root's name, as a value, as an attr key and value, and as attrs
    // items. It also appears two levels down, in a child's name, a value and an attr value.
    for (const QString &t : trips) {
        EXPECT_EQ(IniString::UnEscString(IniString::EscString(t)), t) << visible(t).toStdString();
        IniString root(t);
        root.value = {u"v"_qs, t};
        root.attr.insert(t, t);
        root.attrs.insert(u"s"_qs, {t, t});
        IniString *deep = root.CreateChild(t)->CreateChild(u"c"_qs);
        deep->value = {t};
        deep->attr.insert(u"File"_qs, t);
        auto read = IniString::FromString(root.ToString());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(describe(*read), describe(root)) << visible(t).toStdString();
    }

    // Older writers put \n for every break (or only for CR LF): it still means CR LF.
    struct Old {
        QString form, name, file;
    } olds[] = {
        {uR"(Book="attr=File=/b/x\ny.quorvel")"_qs, u"Book"_qs, u"/b/x\r\ny.quorvel"_qs},
        {uR"(Two\nLines="attr=File=a\n\nb")"_qs, u"Two\r\nLines"_qs, u"a\r\n\r\nb"_qs},
    };
    // \n reads as CR LF wherever it sits, in the name as well as in the value, and two in a row
    // give two CR LFs.
    for (const Old &o : olds) {
        auto read = IniString::FromString(o.form);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->name, o.name);
        EXPECT_EQ(read->attr.value(u"File"_qs), o.file);
    }
}

// FindName checks the node itself before its children and searches depth first. Ignoring case, the
// deep Target under a is found before the later child target; with CaseSensitive only the
// lower-case one matches. From root, the root matches ROOT before its grandchild named root.
TEST(IniStringFind, PreOrderSelfFirstIgnoringCase)
{
    IniString root(u"Root"_qs);
    IniString *a = root.CreateChild(u"a"_qs);
    a->CreateChild(u"root"_qs);
    IniString *deep = a->CreateChild(u"x"_qs)->CreateChild(u"Target"_qs);
    IniString *later = root.CreateChild(u"target"_qs);

    EXPECT_EQ(root.FindName(u"ROOT"_qs), &root);
    EXPECT_EQ(root.FindName(u"target"_qs), deep);
    EXPECT_EQ(root.FindName(u"target"_qs, Qt::CaseSensitive), later);
    EXPECT_EQ(a->FindName(u"target"_qs), deep);
    EXPECT_EQ(root.FindName(u"missing"_qs), nullptr);
    const IniString &croot = root;
    EXPECT_EQ(croot.FindName(u"A"_qs), a);
}

// Random and mutated texts: the reader never crashes, never loops, and what it
// reads writes out again as a node of the same name.
TEST(IniStringFuzz, RandomAndMutatedTextsAreReadSafely)
{
    // A constant seed keeps the 20000 rounds repeatable.
    std::mt19937 rng(7);
    const QStringList pieces = {uR"(\)"_qs,       u"="_qs,     u":"_qs,      u";"_qs,
                                u","_qs,          u"\""_qs,    u"a"_qs,      u"n"_qs,
                                u"value="_qs,     u"attr="_qs, u"attrs="_qs, u"children="_qs,
                                u"\r"_qs,         u"\n"_qs,    u"é"_qs,      QString(QChar(0xD800)),
                                QString(QChar(0))};
    IniString seed(u"s"_qs);
    seed.value = {u"a,b"_qs, u"c"_qs};
    seed.attr.insert(u"k"_qs, u"v:w"_qs);
    seed.attrs.insert(u"m"_qs, {u"1"_qs, u"2"_qs});
    seed.CreateChild(u"c"_qs)->CreateChild(u"g"_qs)->value = {u"x\"y"_qs};
    const QString valid = seed.ToString();

    for (int round = 0; round < 20000; ++round) {
        QString s;
        // Odd rounds apply one to four edits to a valid form: insert a piece, delete up to three
        // characters, or truncate. Even rounds put up to 39 pieces after n=. The pieces include a
        // lone high surrogate and a NUL character.
        if (round % 2) {
            s = valid;
            for (int m = int(rng() % 4) + 1; m > 0; --m) {
                const qsizetype at = qsizetype(rng() % (s.size() + 1));
                switch (rng() % 3) {
                case 0:
                    s.insert(at, pieces[int(rng() % pieces.size())]);
                    break;
                case 1:
                    s.remove(at, qsizetype(rng() % 4));
                    break;
                default:
                    s.truncate(at);
                }
            }
        } else {
            s = u"n="_qs;
            for (int i = int(rng() % 40); i > 0; --i)
                s += pieces[int(rng() % pieces.size())];
        }
        auto read = IniString::FromString(s);
        // Texts that hold no node are skipped. For the rest, the written form must read again, and
        // the name must equal what one escape and unescape of the read name gives.
        if (!read)
            continue;
        expectParentsConsistent(*read);
        auto again = IniString::FromString(read->ToString());
        ASSERT_NE(again, nullptr) << visible(s).toStdString();
        EXPECT_EQ(visible(again->name), visible(IniString::UnEscString(IniString::EscString(read->name))));
    }
}

// Long hostile texts: a reader that rescans for each item would take hours here.
TEST(IniStringFuzz, LongRunsAreReadInOnePass)
{
    // With n = 200000: "value=" followed by n colons gives n+1 empty pieces, and dropping the
    // first as a separator leaves n values. Colons after "attr=" hold no key=value items, and
    // colons after "children=" hold no nodes, so both give none. Each "a=:" adds one child, so
    // there are n/3 children. Text after the closing quote is ignored, leaving one value and no
    // attr.
    const qsizetype n = 200000;
    struct Case {
        QString text;
        int values;
        int attrs;
        size_t children;
    } cases[] = {
        {u"n=\"attr="_qs + QString(n, u':'), 0, 0, 0},
        {u"n=\"value="_qs + QString(n, u':'), int(n), 0, 0},
        {u"n=\"children="_qs + QString(n, u':'), 0, 0, 0},
        {u"n=\"attr="_qs + QString(n, u'\\'), 0, 0, 0},
        {u"n=\"children="_qs + QString(n / 3, u'a').replace(u"a"_qs, u"a=:"_qs), 0, 0, size_t(n / 3)},
        {u"n=\"value="_qs + QString(n, u'x') + u"\",attr=k=v"_qs, 1, 0, 0},
    };
    for (const Case &c : cases) {
        auto read = IniString::FromString(c.text);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->value.size(), c.values);
        EXPECT_EQ(read->attr.size(), c.attrs);
        EXPECT_EQ(read->children.size(), c.children);
    }
    // n is even, so the = after the backslash run is bare and found at index n; starting mid-run
    // at n/2 still has to count the backslashes before the start.
    EXPECT_EQ(IniString::FindBare(QString(n, u'\\') + u'=', {u'='}, n / 2), n);
}
