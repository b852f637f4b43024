#pragma once
// Everything the search windows take from the main window, in one place:
// the open books, the report tab, help, completion words and the choice of
// search window.
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QObject;

namespace qv {

class Book;
class BookHost;
class BookPanel;
class IniString;
class RichView;
class TAppPanel;

namespace searchhost {

bool MainWindowExists();
// The open books, in the main window's order.
QList<Book *> OpenBooks();
// Which search window the main window's Search command shows.
void SetSearchAdvanced(bool advanced);
void ShowHelp(QObject *sender, const QString &topic);
// Completion candidates of all open books.
QStringList WordOpts(const QString &leading);

// A new keepable search-report tab; null when none could be made.
TAppPanel *NewReportPanel(std::shared_ptr<IniString> creation, const QString &name, const QString &shortName);
QString UniqueTabName(const QString &base, int &index);
// The book engine's host and its view of a report tab.
BookHost *MainBookHost();
BookPanel *PanelOf(TAppPanel *panel);

} // namespace searchhost
} // namespace qv
