#pragma once
#include "foundation/ui/TBaseForm.h"

namespace qv {

// The video-download script builder.
class TVideoDL : public TBase
{
    Q_OBJECT
public:
    explicit TVideoDL(QWidget *parent = nullptr);
};

extern TVideoDL *VideoDL;

} // namespace qv
