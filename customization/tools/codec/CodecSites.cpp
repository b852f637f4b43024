/*
 * Builds the address of a codec pack's page: the site comes from the settings file when it is a
 * bare http or https origin, else from the default, and the fixed page path is appended to it.
 */
#include "customization/tools/codec/CodecSites.h"

#include "foundation/QXINIFiles.h"

#include <QUrl>

namespace qv {

QString CodecSite(const QString &setting, const QString &fallback)
{
    QString s = setting.trimmed();
    if (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    const QUrl url(s, QUrl::StrictMode);
    const bool web = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
    // Only scheme and host may remain: a folder after the host, a query, a fragment or user info
    // gives fallback.
    if (!url.isValid() || !web || url.host().isEmpty() || !url.userInfo().isEmpty() || !url.path().isEmpty() ||
        url.hasQuery() || url.hasFragment())
        return fallback;
    return s;
}

QString CodecPageAddress(bool shark, const TQXMemIniFile *ini)
{
    const QString &key = shark ? kSharkSiteKey : kKLiteSiteKey;
    const QString &fallback = shark ? kSharkSiteDefault : kKLiteSiteDefault;
    const QString setting = ini ? ini->ReadString(kCodecSection, key, QString()) : QString();
    return CodecSite(setting, fallback) + (shark ? kSharkPage : kKLitePage);
}

} // namespace qv
