/*
 * Compiles a pattern once with PCRE2 in its 16-bit mode, straight from a QString's UTF-16 code
 * units, and keeps the compiled code with a match context holding the match, depth and heap limits
 * in a private Code object. A failed compile or context allocation leaves code_ null and error_
 * set, so isValid is false and matches returns false. Each matches call creates and frees its own
 * match data, so calls share only the compiled code and the context.
 */
#include "foundation/NamePattern.h"

// Selects the 16-bit PCRE2 functions and types, the width of QString's units; it has to be defined
// before pcre2.h is included.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

namespace qv {

namespace {
// Enough for any sensible name pattern; stops runaway backtracking.
constexpr uint32_t kMatchLimit = 200000;
constexpr uint32_t kDepthLimit = 2000;
constexpr uint32_t kHeapLimitKiB = 4096;
} // namespace

struct NamePattern::Code {
    pcre2_code_16 *code = nullptr;
    pcre2_match_context_16 *context = nullptr;
    ~Code()
    {
        pcre2_match_context_free_16(context);
        pcre2_code_free_16(code);
    }
};

NamePattern::NamePattern(const QString &pattern)
{
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    // PCRE2_MATCH_INVALID_UTF lets subjects with ill-formed UTF-16, such as a lone surrogate, be
    // searched rather than making the match return an error.
    pcre2_code_16 *code = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(pattern.utf16()), PCRE2_SIZE(pattern.size()),
                                           PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &errorCode, &errorOffset, nullptr);
    if (!code) {
        PCRE2_UCHAR16 buf[256];
        const int n = pcre2_get_error_message_16(errorCode, buf, 256);
        error_ =
            n > 0 ? QString::fromUtf16(reinterpret_cast<const char16_t *>(buf), n) : QStringLiteral("invalid pattern");
        return;
    }
    auto c = std::make_unique<Code>();
    c->code = code;
    c->context = pcre2_match_context_create_16(nullptr);
    // Returning here drops c, whose destructor frees the compiled code, and code_ stays null.
    if (!c->context) {
        error_ = QStringLiteral("out of memory");
        return;
    }
    pcre2_set_match_limit_16(c->context, kMatchLimit);
    pcre2_set_depth_limit_16(c->context, kDepthLimit);
    // The heap limit is counted in kibibytes, so this allows 4 MiB.
    pcre2_set_heap_limit_16(c->context, kHeapLimitKiB);
    code_ = std::move(c);
}

NamePattern::~NamePattern() = default;
NamePattern::NamePattern(NamePattern &&) noexcept = default;
NamePattern &NamePattern::operator=(NamePattern &&) noexcept = default;

bool NamePattern::isValid() const
{
    return code_ != nullptr;
}

bool NamePattern::matches(const QString &text) const
{
    if (!code_)
        return false;
    pcre2_match_data_16 *md = pcre2_match_data_create_from_pattern_16(code_->code, nullptr);
    if (!md)
        return false;
    // PCRE2_NOTEMPTY rejects empty matches; any negative result, whether no match or a hit limit,
    // reads as false.
    const int rc = pcre2_match_16(code_->code, reinterpret_cast<PCRE2_SPTR16>(text.utf16()), PCRE2_SIZE(text.size()), 0,
                                  PCRE2_NOTEMPTY, md, code_->context);
    pcre2_match_data_free_16(md);
    return rc >= 0;
}

} // namespace qv
