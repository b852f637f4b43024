#include "customization/tools/VideoDownload.h"

namespace qv {

TVideoDL *VideoDL = nullptr;

TVideoDL::TVideoDL(QWidget *parent) : TBase(parent)
{
    setObjectName(QStringLiteral("VideoDL"));
    setWindowTitle(QStringLiteral("Video Download"));
}

} // namespace qv
