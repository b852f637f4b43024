#pragma once
// The benchmark's peer: one SWORD module opened once in this process, with
// its own scan searches and its CLucene index. Built only where the SWORD
// development package is installed; no SWORD header is needed to use it.
#include <memory>
#include <string>

namespace qvbench {

class SwordPeer
{
public:
    // How the peer scans: its phrase search (a substring of the verse text),
    // its multi-word search (every word a substring of the verse) or a POSIX
    // extended regular expression; all ignoring case.
    enum class Scan { Phrase, Words, Regex };

    virtual ~SwordPeer() = default;
    // Verses found; window: let a match take in the verse before (the
    // peer's default), else one verse at a time.
    virtual long scan(Scan type, const std::string &query, bool window) = 0;
    // Verses found by a query of its index (CLucene query syntax).
    virtual long index(const std::string &query) = 0;
    virtual bool hasIndex() const = 0;
    // Verses named by a list of references ("Gen 1:1-3; Ps 23"), parsed by
    // the peer's own reference parser.
    virtual long references(const std::string &list) = 0;
    // Renders every verse of a reference (as the peer does for display) and
    // returns the characters rendered.
    virtual long render(const std::string &reference) = 0;
};

// Opens module from the SWORD library folder library (its "mods.d" there);
// null with *error set when it cannot. Defined only when the peer is built.
std::unique_ptr<SwordPeer> OpenSwordPeer(const std::string &library, const std::string &module, std::string *error);

} // namespace qvbench
