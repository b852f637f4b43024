#pragma once
// The program's kinds of web call, each with its time-outs and answer cap
// declared once. A caller takes its kind's options and adds what is its own
// (progress, a cap from a list).
#include "platform/net/WebClient.h"

namespace qv {

struct WebProfiles {
    // The background status check: a server that does not answer must not
    // keep the check's thread for long.
    static WebOptions statusCheck();
    // The lectionary service: every limit is ms, the whole call included, so
    // a server that trickles ends within it too.
    static WebOptions lectionary(int ms);
    // A list the update server gives (the books on offer).
    static WebOptions serverList();
    // A book download: slow lines get half an hour for the whole book.
    static WebOptions download();
    // A form sent with WebPost: the answer's head within 10 s.
    static WebOptions formPost();
    // A page shown in a web tab by the light viewer.
    static WebOptions webPage();
};

} // namespace qv
