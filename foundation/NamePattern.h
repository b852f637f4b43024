#pragma once
#include <QString>

#include <memory>

namespace qv {

// A file-name pattern: a regular expression that matches anywhere in the name,
// case-sensitive, never with an empty match. Patterns can come from book and
// settings files, so matching runs under work limits; an invalid pattern, or
// one that runs out of its limits, matches nothing. Safe to share between threads.
class NamePattern
{
public:
    explicit NamePattern(const QString &pattern);
    ~NamePattern();
    NamePattern(NamePattern &&) noexcept;
    NamePattern &operator=(NamePattern &&) noexcept;

    bool isValid() const;
    QString errorText() const { return error_; }
    bool matches(const QString &text) const;

private:
    struct Code;
    std::unique_ptr<Code> code_;
    QString error_;
};

} // namespace qv
