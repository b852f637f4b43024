#pragma once
// One retrieval from the reference window, as the benchmarks time it.
#include "search/ByReferenceForm.h"
#include "search/reference/ReferenceMarkup.h"
#include "viewer/main/QuorvRV.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStringList>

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
