#pragma once
#include "foundation/ui/TBaseForm.h"

namespace qv {

// The book download window.
class TDownload : public TBase
{
    Q_OBJECT
public:
    explicit TDownload(QWidget *parent = nullptr);
};

extern TDownload *Download;

} // namespace qv
