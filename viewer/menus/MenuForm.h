#pragma once
#include <QWidget>

namespace qv {

// The menu window (not a base window).
class TMenuForm : public QWidget
{
    Q_OBJECT
public:
    explicit TMenuForm(QWidget *parent = nullptr);
};

extern TMenuForm *MenuForm;

} // namespace qv
