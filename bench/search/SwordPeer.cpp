/*
 * Puts one SWORD module behind the SwordPeer interface, each call returning a count from the
 * module's search, reference parser or renderer. OpenSwordPeer hands Peer the manager together
 * with the module found in it, and Peer keeps that manager alive while it uses the module.
 */
#include "SwordPeer.h"

#include <listkey.h>
#include <swmgr.h>
#include <swmodule.h>
#include <versekey.h>

#include <regex.h>

namespace qvbench {

namespace {

class Peer : public SwordPeer
{
public:
    Peer(std::unique_ptr<sword::SWMgr> mgr, sword::SWModule *module) : mgr_(std::move(mgr)), module_(module) {}

    long scan(Scan type, const std::string &query, bool window) override
    {
        // A regular expression goes in as type 1 (0 would be one too, but the
        // peer honours the strict verse boundary only for a positive type).
        const int searchType = type == Scan::Phrase ? -1 : type == Scan::Words ? -2 : 1;
        // Every scan type ignores case.
        int flags = REG_ICASE;
        if (!window)
            flags |= SEARCHFLAG_STRICTBOUNDARIES;
        return module_->search(query.c_str(), searchType, flags).getCount();
    }

    long index(const std::string &query) override { return module_->search(query.c_str(), -4, 0).getCount(); }

    // The probe search runs only where the module has a search framework.
    bool hasIndex() const override { return module_->hasSearchFramework() && indexBuilt(); }
    long references(const std::string &list) override
    {
        sword::VerseKey parser;
        sword::ListKey verses = parser.parseVerseList(list.c_str(), "Gen 1:1", true);
        long n = 0;
        // Counts verses from the list's top until popError reports the end.
        for (verses = sword::TOP; !verses.popError(); verses++)
            ++n;
        return n;
    }
    long render(const std::string &reference) override
    {
        sword::VerseKey parser;
        sword::ListKey verses = parser.parseVerseList(reference.c_str(), "Gen 1:1", true);
        long chars = 0;
        for (verses = sword::TOP; !verses.popError(); verses++) {
            // Each verse is made the module's key before rendering, and the rendered lengths are
            // summed.
            module_->setKey(verses);
            chars += long(module_->renderText().length());
        }
        return chars;
    }

private:
    bool indexBuilt() const
    {
        bool supported = false;
        // This is the same type -4 query that index uses; only the supported flag it fills is
        // kept, and the hits are dropped.
        module_->search("x", -4, 0, nullptr, &supported);
        return supported;
    }

    std::unique_ptr<sword::SWMgr> mgr_;
    sword::SWModule *module_;
};

} // namespace

std::unique_ptr<SwordPeer> OpenSwordPeer(const std::string &library, const std::string &module, std::string *error)
{
    // Only the library named: nothing from the user's own SWORD folder.
    auto mgr = std::make_unique<sword::SWMgr>(library.c_str(), true, nullptr, false, false);
    sword::SWModule *m = mgr->getModule(module.c_str());
    // On failure the error is filled only when a pointer was given, and the manager is freed on
    // return.
    if (!m) {
        if (error)
            *error = "SWORD module " + module + " not found in " + library;
        return nullptr;
    }
    return std::make_unique<Peer>(std::move(mgr), m);
}

} // namespace qvbench
