#include "customization/tools/DirPicker.h"

namespace qv {

TDirectoryPicker *DirectoryPicker = nullptr;

TDirectoryPicker::TDirectoryPicker(QWidget *parent) : TBase(parent)
{
    setObjectName(QStringLiteral("DirectoryPicker"));
    setWindowTitle(QStringLiteral("Directory Picker"));
}

} // namespace qv
