#pragma once
#include "foundation/ui/TBaseForm.h"

namespace qv {

// The directory picker.
class TDirectoryPicker : public TBase
{
    Q_OBJECT
public:
    explicit TDirectoryPicker(QWidget *parent = nullptr);
};

extern TDirectoryPicker *DirectoryPicker;

} // namespace qv
