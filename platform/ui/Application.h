#pragma once
// The program's application object: event delivery runs behind the
// exception boundary, so nothing thrown by a handler crosses Qt's event loop;
// what is caught goes to the handler set with qv::setExceptionHandler.

#include <QApplication>

namespace qv {

class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    ~Application() override;

    bool notify(QObject *receiver, QEvent *event) override;
};

// Delivers event to receiver through the running application object's
// normal delivery, catching and reporting whatever the handlers throw (false
// then). Application::notify is exactly this.
bool deliverGuarded(QObject *receiver, QEvent *event);

} // namespace qv
