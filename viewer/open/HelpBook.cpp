#include "viewer/open/HelpBook.h"

#include "book/file/Book.h"
#include "foundation/ProgramFolders.h"
#include "platform/ui/TabControl.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/open/OpenTab.h"

#include <QDir>
#include <QFileInfo>
#include <QTreeWidget>

namespace qv {

HelpBook::HelpBook(OpenTab &open) : QObject(&open), open_(open)
{
    setObjectName(QStringLiteral("HelpBook"));
}

QString HelpBook::Path()
{
    for (const QString &folder : {HomePath, ProgramPath, ProgramPath + QStringLiteral("/../data")}) {
        if (folder.isEmpty())
            continue;
        const QString path = QDir::cleanPath(folder + u'/' + HelpBookName);
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

void HelpBook::showHelp(QObject *)
{
    TViewer *v = open_.viewer();
    for (Book *b : v->Books()) {
        if (!b->SourceFile.toLower().contains(QLatin1String("help (english).quorvel")))
            continue;
        auto *ti = qobject_cast<TabItem *>(b->HostTab);
        if (ti && ti->tabControl()) {
            ti->setItemVisible(true);
            ti->tabControl()->setCurrentItem(ti);
        }
        if (auto *tv = qobject_cast<QTreeWidget *>(b->TreeView)) {
            for (int i = 0; i < tv->topLevelItemCount(); ++i)
                tv->topLevelItem(i)->setExpanded(true);
        }
        return;
    }
    const QString path = Path();
    if (loading_ || path.isEmpty())
        return;
    loading_ = true;
    const int id = v->NextBookId();
    auto *book = new Book(id);
    auto firstTab = std::make_shared<QPointer<TabItem>>();
    QPointer<HelpBook> self = this;
    open_.StartLoad(book, path, u'_' + QString::number(id) + u'_', QString(), firstTab, nullptr,
                    [v, self, firstTab](Book *b) {
                        if (self)
                            self->loading_ = false;
                        v->InitialLoadCallback(b, firstTab); // shows it again once open
                    });
}

} // namespace qv
