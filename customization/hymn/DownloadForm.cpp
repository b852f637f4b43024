#include "customization/hymn/DownloadForm.h"

namespace qv {

TDownload *Download = nullptr;

TDownload::TDownload(QWidget *parent) : TBase(parent)
{
    setObjectName(QStringLiteral("Download"));
    setWindowTitle(QStringLiteral("Download"));
}

} // namespace qv
