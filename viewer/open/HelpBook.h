#pragma once
// Help until the help window's own operation is wired: shows the help book,
// loading it first when it is not open.
#include "viewer/main/ViewerPeers.h"

#include <QObject>
#include <QString>

namespace qv {

class OpenTab;

class HelpBook : public QObject, public HelpDuty
{
    Q_OBJECT
public:
    // Loads go through the Open tab (also the help book's parent).
    explicit HelpBook(OpenTab &open);

    void showHelp(QObject *sender) override;
    // Where the help book is: the home folder, else the program's data.
    static QString Path();

private:
    OpenTab &open_;
    bool loading_ = false;
};

} // namespace qv
