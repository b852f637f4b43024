/*
 * Builds the option set for each kind of web call. limits fills all four time-outs and the cap,
 * while formPost and webPage change one field of the defaults.
 */
#include "platform/net/WebProfiles.h"

namespace qv {

namespace {

WebOptions limits(int connectMs, int responseMs, int transferMs, int totalMs, qint64 maxBytes)
{
    WebOptions o;
    o.connectTimeoutMs = connectMs;
    o.responseTimeoutMs = responseMs;
    o.transferTimeoutMs = transferMs;
    o.totalTimeoutMs = totalMs;
    o.maxBytes = maxBytes;
    return o;
}

constexpr qint64 kMiB = 1024 * 1024;

} // namespace

WebOptions WebProfiles::statusCheck()
{
    return limits(10000, 20000, 20000, 60000, 4 * kMiB);
}

WebOptions WebProfiles::lectionary(int ms)
{
    // One budget bounds every phase and the whole call: with ms=5000, even an answer that keeps
    // trickling ends after 5 s.
    return limits(ms, ms, ms, ms, 4 * kMiB);
}

WebOptions WebProfiles::serverList()
{
    return limits(15000, 30000, 30000, 120000, 16 * kMiB);
}

WebOptions WebProfiles::download()
{
    // Each download caps its answer at the size its list gives.
    return limits(15000, 30000, 30000, 30 * 60 * 1000, WebOptions().maxBytes);
}

WebOptions WebProfiles::formPost()
{
    WebOptions o;
    o.responseTimeoutMs = 10000;
    return o;
}

WebOptions WebProfiles::webPage()
{
    WebOptions o;
    o.maxBytes = 16 * kMiB;
    return o;
}

} // namespace qv
