#pragma once
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>
#include <memory>
#include <vector>

namespace qv {

// A settings tree node with a one-line escaped text form:
//   name="value=v1:v2,attr=k=v:k2=v2,attrs=k=a;b:k2=c,children=<escaped child>:<escaped child>"
// The characters \ = : ; , " are structural and escaped with a backslash; CR LF is
// written as \n, a lone CR as \r and a lone LF as \l, so the text form never holds
// a raw carriage return or line feed and every break reads back as it was.
//
// Ownership: a node owns its children (children holds them); parent is a plain
// back pointer. Nodes are neither copied nor moved, so those pointers stay valid.
class IniString
{
public:
    IniString() = default;
    explicit IniString(const QString &name);
    ~IniString();

    IniString(const IniString &) = delete;
    IniString &operator=(const IniString &) = delete;

    // A new node named `name` appended to this node's children; owned by this node.
    IniString *CreateChild(const QString &name);

    QString ToString() const;
    // The text form after the escaped name and its equals sign: what a settings
    // file keeps under a key equal to the node's name.
    QString StoredValue() const;

    // Reads a tree from its text form; null when the text holds no node.
    static std::unique_ptr<IniString> FromString(const QString &str);
    // Same, the new node joining parent's children; returns it (owned by parent) or null.
    static IniString *FromString(const QString &str, IniString &parent);

    // First node in pre-order (this node, then each child's subtree) whose name
    // equals str; null when none.
    IniString *FindName(const QString &str, Qt::CaseSensitivity cs = Qt::CaseInsensitive);
    const IniString *FindName(const QString &str, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const;

    static QString EscString(QStringView str);
    static QString UnEscString(QStringView str);
    // Smallest index at or after start where one of tokens stands bare (not
    // escaped); -1 when none.
    static qsizetype FindBare(QStringView str, std::initializer_list<QChar> tokens, qsizetype start);
    // FindBare limited to indexes below `end`.
    static qsizetype FindBare(QStringView str, std::initializer_list<QChar> tokens, qsizetype start, qsizetype end);

    QString name;
    QStringList value;
    QMap<QString, QString> attr;      // keys in ordinal order
    QMap<QString, QStringList> attrs; // keys in ordinal order
    IniString *parent = nullptr;      // not owned
    std::vector<std::unique_ptr<IniString>> children;

private:
    static IniString *parseInto(QStringView str, IniString *parent, std::unique_ptr<IniString> *owner);
    void writeTo(QString &out) const;
};

// True when the character at index is preceded by an odd number of consecutive backslashes.
bool IsEscaped(QStringView str, qsizetype index);

} // namespace qv
