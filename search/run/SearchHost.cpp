#include "search/run/SearchHost.h"

#include "foundation/IniStrings.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/open/OpenTab.h"
#include "viewer/reading/ViewerBookHost.h"

#include <QPointer>

namespace qv::searchhost {

bool MainWindowExists()
{
    return Viewer != nullptr;
}

QList<Book *> OpenBooks()
{
    return Viewer ? Viewer->Books : QList<Book *>();
}

void SetSearchAdvanced(bool advanced)
{
    if (Viewer)
        Viewer->SearchAdvanced = advanced;
}

void ShowHelp(QObject *sender, const QString &)
{
    // The help operation does not take a topic yet: it shows the help book.
    if (Viewer && Viewer->hooks.help)
        Viewer->hooks.help(sender);
}

QStringList WordOpts(const QString &leading)
{
    const OpenTab *open = OpenTab::of(Viewer);
    return open ? open->GetWordOpts(leading) : QStringList();
}

TAppPanel *NewReportPanel(std::shared_ptr<IniString> creation, const QString &name, const QString &shortName)
{
    if (!Viewer)
        return nullptr;
    QPointer<TabItem> first;
    return Viewer->NewPanel(std::move(creation), name, shortName, ptSearch, first, nullptr, true);
}

QString UniqueTabName(const QString &base, int &index)
{
    return Viewer ? Viewer->GetUniqueTabName(base, index) : base + QString::number(index);
}

IBookHost *BookHost()
{
    return Viewer ? &BookHostOf(*Viewer) : nullptr;
}

IBookPanel *BookPanel(TAppPanel *panel)
{
    return Viewer && panel ? BookHostOf(*Viewer).PanelFor(panel) : nullptr;
}

} // namespace qv::searchhost
