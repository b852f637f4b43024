/*
 * Thin wrappers that let the search windows reach the global Viewer main window. Each one checks
 * that Viewer exists and, when it does not, gives an empty list, a null, no action or a plain
 * fallback name.
 */
#include "search/run/SearchHost.h"

#include "foundation/IniStrings.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerPeers.h"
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
    return Viewer ? Viewer->Books() : QList<Book *>();
}

void SetSearchAdvanced(bool advanced)
{
    if (Viewer)
        Viewer->SetSearchAdvanced(advanced);
}

void ShowHelp(QObject *sender, const QString &topic)
{
    auto *control = qobject_cast<QWidget *>(sender);
    // Help shows only when the main window has a HelpDuty peer. The sender's window is passed
    // along when the sender is a widget, otherwise null.
    if (HelpDuty *help = Viewer ? Viewer->peer<HelpDuty>() : nullptr)
        help->showTopic(sender, topic, control ? control->window() : nullptr);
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
    // Without a main window the name is base plus the index, e.g. "Search " and 3 give "Search 3",
    // and the index is left as it is.
    return Viewer ? Viewer->GetUniqueTabName(base, index) : base + QString::number(index);
}

BookHost *MainBookHost()
{
    return Viewer ? &BookHostOf(*Viewer) : nullptr;
}

BookPanel *PanelOf(TAppPanel *panel)
{
    return Viewer && panel ? BookHostOf(*Viewer).PanelFor(panel) : nullptr;
}

} // namespace qv::searchhost
