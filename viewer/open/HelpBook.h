#pragma once
// Help: every help button and F1 bring the help book's contents tab forward,
// expand its tree and open the topic's item; a help book that is not open is
// loaded first.
#include "viewer/main/ViewerPeers.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace qv {

class OpenTab;

class HelpBook : public QObject, public HelpDuty
{
    Q_OBJECT
public:
    // Loads go through the Open tab (also the help book's parent).
    explicit HelpBook(OpenTab &open);

    void showHelp(QObject *sender) override { btHelpClick(sender, QString(), nullptr); }
    void showTopic(QObject *sender, const QString &topic, QWidget *form) override { btHelpClick(sender, topic, form); }
    // sender: none (a re-run once loaded), the help book's tab (its load
    // ended) or the control pressed; resolve: the topic; form: the window to
    // bring back once the topic shows.
    void btHelpClick(QObject *sender, const QString &resolve, QWidget *form);

    // Expands every level of t down to the parents of the deepest parents.
    static void TVExpand(QTreeWidgetItem *t);
    // The first item with children whose text is resolve (ignoring case), in
    // the first three levels: each top-level item, then its children, then theirs.
    static QTreeWidgetItem *FindTopic(QTreeWidget *tv, const QString &resolve);

    // Where the help book is: the home folder, else the program folder.
    static QString Path();
    bool loading() const { return loading_; }

private:
    void showTopicIn(QTreeWidget *tv, const QString &resolve, QWidget *form);
    void load(const QString &resolve, QWidget *form);

    OpenTab &open_;
    // A help load under way: requests meanwhile wait for it, the last one wins.
    bool loading_ = false;
    QString pendingTopic_;
    QPointer<QWidget> pendingForm_;
};

} // namespace qv
