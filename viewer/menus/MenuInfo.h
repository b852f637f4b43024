#pragma once
// One line of a menu shown in the menu window: its text and the object the
// line operates when chosen (a button, a tab's panel, a tab item; null for a
// separator). Held through a guard, so a line whose object went away is
// skipped, never used.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace qv {

struct TMenuInfo {
    QString Text;
    QPointer<QObject> Obj;

    TMenuInfo() = default;
    TMenuInfo(const QString &text, QObject *obj) : Text(text), Obj(obj) {}
};

// The lines of one menu, in order.
using TMenuInfoList = QList<TMenuInfo>;

} // namespace qv
