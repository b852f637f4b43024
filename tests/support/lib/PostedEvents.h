#pragma once
// Events posted now and then, and how many of them the event loop has
// handled: a step that finds every earlier one handled came after the
// program's turn, whatever the clock says.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace qvtest {

class PostedEvents : public QObject
{
public:
    void post()
    {
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        ++posted_;
    }
    int posted() const { return posted_; }
    int handled() const { return handled_; }
    int waiting() const { return posted_ - handled_; }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++handled_;
        return true;
    }

private:
    int posted_ = 0;
    int handled_ = 0;
};

} // namespace qvtest
