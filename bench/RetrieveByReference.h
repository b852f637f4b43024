#pragma once
// One retrieval from the reference window, as the benchmarks time it.
#include "bench/ThrowAwayInstall.h"
#include "search/ByReferenceForm.h"
#include "search/reference/ReferenceMarkup.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/Startup.h"
#include "viewer/main/ViewerTestAccess.h"
#include "viewer/port/ViewerPort.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStringList>

#include <cstdio>

// The request loaded, then Retrieve (or Retr Parallel) pressed; the time
// until the tab is done, or -1 when nothing was found (the window stays open).
inline qint64 retrieveByReference(qv::TViewer &v, const QStringList &lines, bool tabPer, bool parallel)
{
    using namespace qv;
    v.btByRefClick();
    QApplication::processEvents();
    QString markup;
    for (const QString &l : lines)
        markup += l + QStringLiteral("\r\n");
    ByReference->XMLToForm(refmarkup::RequestDocument(markup, tabPer), false);
    QElapsedTimer clock;
    clock.start();
    (parallel ? ByReference->btRetrParallel : ByReference->btRetrieve)->click();
    const qint64 ms = clock.elapsed();
    QApplication::processEvents();
    return ByReference->isVisible() ? -1 : ms;
}

// The main window shown with the reference window made and every given book
// opened from the Open tab; false (said on stderr) when they do not all open.
inline bool openForReferences(qv::TViewer &v, const QStringList &books)
{
    using namespace qv;
    Viewer = &v;
    OpenTab *tab = showViewer(v, 1400, 900, books);
    // The window keeps its port: one for the program, following v.
    static ViewerPort port(nullptr);
    port = ViewerPort(&v);
    CreateWindows({{QStringLiteral("ByReference"), [] { return ByReference = TBase::Make<TByReference>(port); }}});
    for (QCheckBox *cb : tab->bookBoxes())
        cb->setChecked(true);
    tab->btOpenClick();
    const qsizetype n = books.size();
    if (waitUntil([&v, n] { return v.Books().size() == n && ViewerTestAccess::loading(v).OpeningBooks == 0; }, 120000))
        return true;
    std::fprintf(stderr, "could not open the books\n");
    return false;
}

// The windows openForReferences made go before the main window does.
inline void closeReferenceWindows()
{
    using namespace qv;
    delete ByReference;
    ByReference = nullptr;
    ForgetStartupWindows();
    Viewer = nullptr;
}
