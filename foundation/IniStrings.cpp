/*
 * Reads and writes a tree of named records as one settings line: the name, "=", then a quoted list
 * of value, attr, attrs and children sections. Escaping keeps separators and line breaks out of
 * the raw text, and FindBare finds only unescaped separators by counting backslashes. writeTo
 * serializes a node with each child's whole text escaped once more as one item; parseInto reverses
 * this, recursing into each child after removing one level of escaping. Each node owns its
 * children through unique_ptr, and parent is a back-pointer.
 */
#include "foundation/IniStrings.h"

namespace qv {

namespace {

constexpr char16_t kBackslash = u'\\';

bool isOneOf(QChar c, std::initializer_list<QChar> tokens)
{
    for (QChar t : tokens)
        if (c == t)
            return true;
    return false;
}

// Character at pos, or NUL past the end (NUL is no token of the text form).
QChar charAt(QStringView t, qsizetype pos)
{
    return pos >= 0 && pos < t.size() ? t[pos] : QChar();
}

bool startsAt(QStringView t, qsizetype pos, QStringView word)
{
    // pos equal to the size is allowed, so a test at the very end is false rather than out of
    // range.
    return pos >= 0 && pos <= t.size() && t.sliced(pos).startsWith(word);
}

QStringView between(QStringView t, qsizetype from, qsizetype to)
{
    // Both ends are clamped: between over "abc" from 2 to 1 gives an empty view instead of an
    // out-of-range slice.
    from = qBound<qsizetype>(0, from, t.size());
    to = qBound<qsizetype>(from, to, t.size());
    return t.sliced(from, to - from);
}

qsizetype orEnd(qsizetype found, QStringView t)
{
    // FindBare's -1 becomes the text's length, so a field with no further separator runs to the
    // end.
    return found < 0 ? t.size() : found;
}

void appendEscaped(QString &out, QStringView str)
{
    const qsizetype n = str.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = str[i];
        switch (c.unicode()) {
        case u'\\':
            out += u"\\\\";
            break;
        case u'\r':
            // No raw break: it would split a settings line. \n has always stood
            // for CR LF, so lone breaks take letters no older file holds.
            if (i + 1 < n && str[i + 1] == u'\n') {
                ++i;
                out += u"\\n";
            } else {
                out += u"\\r";
            }
            break;
        case u'\n':
            // A lone LF takes \l, since \n already stands for CR LF.
            out += u"\\l";
            break;
        // Unescaped, each of these would end a value, key or section early.
        case u'=':
        case u':':
        case u';':
        case u',':
        case u'"':
            out += QChar(kBackslash);
            out += c;
            break;
        default:
            out += c;
        }
    }
}

} // namespace

bool IsEscaped(QStringView str, qsizetype index)
{
    // Index 0 has nothing before it, so it is never escaped.
    if (index <= 0 || index > str.size())
        return false;
    qsizetype run = 0;
    for (qsizetype i = index - 1; i >= 0 && str[i] == kBackslash; --i)
        ++run;
    // An odd run escapes: two backslashes before a character leave it bare, three escape it.
    return run % 2 == 1;
}

IniString::IniString(const QString &name_) : name(name_) {}

IniString::~IniString() = default;

IniString *IniString::CreateChild(const QString &childName)
{
    // This node keeps ownership; the returned pointer lives as long as the child stays in
    // children.
    auto child = std::make_unique<IniString>(childName);
    child->parent = this;
    children.push_back(std::move(child));
    return children.back().get();
}

QString IniString::EscString(QStringView str)
{
    QString out;
    out.reserve(str.size() + str.size() / 8 + 4);
    appendEscaped(out, str);
    return out;
}

QString IniString::UnEscString(QStringView str)
{
    QString out;
    out.reserve(str.size());
    const qsizetype n = str.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = str[i];
        // A lone backslash at the very end falls to the else branch and is kept as it is.
        if (c == kBackslash && i + 1 < n) {
            const QChar next = str[++i];
            if (next == u'n')
                out += u"\r\n";
            else if (next == u'r')
                out += u'\r';
            else if (next == u'l')
                out += u'\n';
            else
                out += next;
        } else {
            out += c;
        }
    }
    return out;
}

qsizetype IniString::FindBare(QStringView str, std::initializer_list<QChar> tokens, qsizetype start)
{
    return FindBare(str, tokens, start, str.size());
}

qsizetype IniString::FindBare(QStringView str, std::initializer_list<QChar> tokens, qsizetype start, qsizetype end)
{
    // One forward scan, carrying the parity of the backslash run, so that a
    // reader walking a long text stays linear.
    if (start < 0)
        start = 0;
    end = qMin(end, str.size());
    if (start >= end)
        return -1;
    // The parity at start comes from the text before it, so a search beginning right after one
    // backslash treats its first character as escaped.
    bool escaped = IsEscaped(str, start);
    for (qsizetype i = start; i < end; ++i) {
        const QChar c = str[i];
        if (!escaped && isOneOf(c, tokens))
            return i;
        // Each backslash flips the parity and any other character clears it; two backslashes
        // cancel, leaving a following comma bare.
        escaped = (c == kBackslash) ? !escaped : false;
    }
    return -1;
}

QString IniString::ToString() const
{
    QString out;
    writeTo(out);
    return out;
}

QString IniString::StoredValue() const
{
    QString out;
    writeTo(out);
    // Cuts the escaped name and its "=" from the full form, leaving only the quoted part, e.g.
    // "\"value=x\"" for a node named a.
    return out.sliced(EscString(name).size() + 1);
}

void IniString::writeTo(QString &out) const
{
    appendEscaped(out, name);
    out += u"=\"";
    bool first = true;
    auto section = [&](QStringView label) {
        if (!first)
            out += u',';
        first = false;
        out += label;
    };
    // Empty collections write no section, so a node with nothing in it is written as its name and
    // an empty quoted pair.
    if (!value.isEmpty()) {
        section(u"value=");
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (i)
                out += u':';
            appendEscaped(out, value[i]);
        }
    }
    if (!attr.isEmpty()) {
        section(u"attr=");
        bool firstEntry = true;
        for (auto it = attr.cbegin(); it != attr.cend(); ++it) {
            if (!firstEntry)
                out += u':';
            firstEntry = false;
            appendEscaped(out, it.key());
            out += u'=';
            appendEscaped(out, it.value());
        }
    }
    if (!attrs.isEmpty()) {
        section(u"attrs=");
        bool firstEntry = true;
        for (auto it = attrs.cbegin(); it != attrs.cend(); ++it) {
            if (!firstEntry)
                out += u':';
            firstEntry = false;
            appendEscaped(out, it.key());
            out += u'=';
            const QStringList &list = it.value();
            // Within an attrs entry, items are split by ';', while entries are split by ':'.
            for (qsizetype i = 0; i < list.size(); ++i) {
                if (i)
                    out += u';';
                appendEscaped(out, list[i]);
            }
        }
    }
    if (!children.empty()) {
        section(u"children=");
        bool firstChild = true;
        for (const auto &child : children) {
            if (!firstChild)
                out += u':';
            firstChild = false;
            // A child's whole text form is escaped again inside its parent.
            appendEscaped(out, child->ToString());
        }
    }
    out += u'"';
}

std::unique_ptr<IniString> IniString::FromString(const QString &str)
{
    std::unique_ptr<IniString> node;
    // node stays null when the text has no bare "=" followed by a quote.
    parseInto(str, nullptr, &node);
    return node;
}

IniString *IniString::FromString(const QString &str, IniString &parent)
{
    return parseInto(str, &parent, nullptr);
}

// Reads what it recognises and stops quietly at anything else; never fails.
// Nesting depth is bounded by the text: each level needs twice the backslashes
// of the one above it.
IniString *IniString::parseInto(QStringView str, IniString *parent, std::unique_ptr<IniString> *owner)
{
    QString text = str.toString();
    const qsizetype eq = FindBare(text, {u'='}, 0);
    // A text ending right after "=" gets an empty pair of quotes, so "key=" reads as an empty node
    // named key.
    if (eq >= 0 && text.size() < eq + 2)
        text += u"\"\"";
    const QStringView t = text;
    const qsizetype len = t.size();
    // Needs a quote right after "=" and at least one character after it; "key=x" gives null.
    if (eq < 0 || len <= eq + 2 || t[eq + 1] != u'"')
        return nullptr;

    const QString nodeName = UnEscString(t.first(eq));
    IniString *node = nullptr;
    if (parent) {
        node = parent->CreateChild(nodeName);
    } else {
        *owner = std::make_unique<IniString>(nodeName);
        node = owner->get();
    }

    qsizetype pos = eq + 2;
    for (;;) {
        // Each branch reads one section and stops at a bare ',' or '"'; escapes stay in place
        // until UnEscString.
        if (startsAt(t, pos, u"value=")) {
            pos += 6;
            while (pos < len && t[pos] != u',' && t[pos] != u'"') {
                if (t[pos] == u':')
                    ++pos;
                const qsizetype e = orEnd(FindBare(t, {u':', u',', u'"'}, pos), t);
                node->value.append(UnEscString(between(t, pos, e)));
                pos = e;
            }
        } else if (startsAt(t, pos, u"attr=")) {
            pos += 5;
            while (pos < len && t[pos] != u',' && t[pos] != u'"') {
                if (t[pos] == u':')
                    ++pos;
                const qsizetype e2 = orEnd(FindBare(t, {u':', u',', u'"'}, pos), t);
                // Only an equals sign before e2 counts, so search no further.
                const qsizetype e1 = FindBare(t, {u'='}, pos, e2);
                if (e1 >= 0) {
                    const QString key = UnEscString(between(t, pos, e1));
                    // The first occurrence of a key wins; a later repeat is dropped, and an entry
                    // with no bare "=" is skipped.
                    if (!node->attr.contains(key))
                        node->attr.insert(key, UnEscString(between(t, e1 + 1, e2)));
                }
                pos = e2;
            }
        } else if (startsAt(t, pos, u"attrs=")) {
            pos += 6;
            while (pos < len && t[pos] != u',' && t[pos] != u'"') {
                if (t[pos] == u':')
                    ++pos;
                // The key runs to the next bare "=", then items split by ';' run until ':', ',' or
                // '"'.
                const qsizetype e = orEnd(FindBare(t, {u'='}, pos), t);
                const QString key = UnEscString(between(t, pos, e));
                QStringList &list = node->attrs[key];
                pos = e + 1;
                while (pos < len && t[pos] != u',' && t[pos] != u':' && t[pos] != u'"') {
                    if (t[pos] == u';')
                        ++pos;
                    const qsizetype e3 = orEnd(FindBare(t, {u';', u':', u',', u'"'}, pos), t);
                    list.append(UnEscString(between(t, pos, e3)));
                    pos = e3;
                }
            }
        } else if (startsAt(t, pos, u"children=")) {
            pos += 9;
            qsizetype e = orEnd(FindBare(t, {u':', u',', u'"'}, pos), t);
            for (;;) {
                // Each child's text is unescaped one level and parsed with this node as parent;
                // text that does not parse adds no child.
                parseInto(UnEscString(between(t, pos, e)), node, nullptr);
                const QChar stepped = charAt(t, e);
                pos = e + 1;
                e = orEnd(FindBare(t, {u':', u',', u'"'}, pos), t);
                // Only a ':' leads to another child; a ',' or '"', or running past the end, ends
                // the list.
                if (pos > len || stepped != u':')
                    break;
            }
        } else {
            // The closing quote or any unknown label ends the reading, keeping what was read; a
            // comma only steps to the next label.
            if (pos >= len || t[pos] != u',')
                break;
            ++pos;
        }
    }
    return node;
}

IniString *IniString::FindName(const QString &str, Qt::CaseSensitivity cs)
{
    return const_cast<IniString *>(std::as_const(*this).FindName(str, cs));
}

const IniString *IniString::FindName(const QString &str, Qt::CaseSensitivity cs) const
{
    // Depth-first: this node first, then each child's subtree in order; the first match is
    // returned.
    if (QString::compare(name, str, cs) == 0)
        return this;
    for (const auto &child : children)
        if (const IniString *found = child->FindName(str, cs))
            return found;
    return nullptr;
}

} // namespace qv
