#pragma once
// Where the codec advice window sends the user: the two codec packs' sites
// are settings of ours (shared settings file, section [Codecs]), the pages on
// them are fixed.
#include <QString>

namespace qv {

class TQXMemIniFile;

inline const QString kCodecSection = QStringLiteral("Codecs");
inline const QString kKLiteSiteKey = QStringLiteral("KLite");
inline const QString kSharkSiteKey = QStringLiteral("Shark007");
inline const QString kKLiteSiteDefault = QStringLiteral("https://www.codecguide.com");
inline const QString kSharkSiteDefault = QStringLiteral("https://shark007.net");
inline const QString kKLitePage = QStringLiteral("/download_k-lite_codec_pack_basic.htm");
inline const QString kSharkPage = QStringLiteral("/");

// A site setting as scheme and host: an http or https address with a host
// and nothing after it but one "/"; anything else gives fallback.
QString CodecSite(const QString &setting, const QString &fallback);
// The page to open for the chosen pack, from the sites set in ini (defaults
// when ini is null or lacks them).
QString CodecPageAddress(bool shark, const TQXMemIniFile *ini);

} // namespace qv
