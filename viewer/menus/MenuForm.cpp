#include "viewer/menus/MenuForm.h"

namespace qv {

TMenuForm *MenuForm = nullptr;

TMenuForm::TMenuForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("MenuForm"));
    setWindowTitle(QStringLiteral("Menu"));
}

} // namespace qv
