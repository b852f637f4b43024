#include "customization/tools/CodecDownloadForm.h"

namespace qv {

TCodecDownload *CodecDownload = nullptr;

TCodecDownload::TCodecDownload(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("CodecDownload"));
    setWindowTitle(QStringLiteral("Codec Download"));
}

} // namespace qv
