/*
 * Runs each of the three web operations on a fresh WebClient and returns its success. The client
 * gets default options, default options with the caller's byte cap, or the form-post profile.
 */
#include "platform/net/WebOperations.h"

#include "platform/net/WebClient.h"
#include "platform/net/WebProfiles.h"

namespace qv {

bool WebGet(const QString &request, QString &response)
{
    WebClient client;
    return client.getText(request, response);
}

bool WebGet(const QString &request, QByteArray &response, qint64 maxBytes)
{
    WebOptions o;
    o.maxBytes = maxBytes;
    WebClient client(o);
    return client.getBytes(request, response);
}

bool WebPost(const QString &request, const QStringList &postdata, QString &response)
{
    WebClient client(WebProfiles::formPost());
    return client.postForm(request, postdata, response);
}

} // namespace qv
