#pragma once
#include "foundation/ui/TBaseForm.h"

namespace qv {

// The customization window.
class TCustomization : public TBase
{
    Q_OBJECT
public:
    explicit TCustomization(QWidget *parent = nullptr);

    // The start-up step run by the main window's first paint: makes the
    // settings model, applies the presentation style and tells the main
    // window the model is ready.
    void FormStartup();
};

extern TCustomization *Customization;

} // namespace qv
