#pragma once
// What the file inspector needs of the main window, and the main window's
// side of it.

#include <QMap>
#include <QString>

namespace qv {

class RichView;

class InspectFileHost
{
public:
    virtual ~InspectFileHost();
    // Gives the view its own copy of the style sheet in use and lets later
    // display-style and font changes reach it.
    virtual void StyleView(RichView *view) = 0;
    // The style map of documents (style number -> base style).
    virtual QMap<int, int> StyleMap() const = 0;
    // Refreshes the Open tab's book list (after a book file was deleted).
    virtual void UpdateBooks() = 0;
    // Shows help on a topic.
    virtual void Help(const QString &topic) = 0;
};

// The main window as the inspector's host; does nothing while there is none.
InspectFileHost &ViewerInspectHost();

} // namespace qv
