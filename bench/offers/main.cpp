// The download window lists a server's offers ([COUNT], default 20,000, a
// description every seventh) as the "Available Files" button does; prints one
// "name value unit" line per figure: the listing from the first box to the
// last, and the longest the window went without a turn of its event loop
// (the longest slice), both with the window shown.
#include "bench/OffscreenDefault.h"
#include "customization/hymn/BookUpdateRules.h"
#include "customization/hymn/DownloadForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    useOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20000;

    QString list;
    QList<QPair<QString, QString>> descriptions;
    for (int i = 0; i < count; ++i)
        list += QStringLiteral("100 Book %1.quorvel\n").arg(100000 + i);
    for (int i = 0; i < count; i += 7)
        descriptions.append({QStringLiteral("Book %1").arg(100000 + i), QStringLiteral("The book numbered %1").arg(i)});
    QElapsedTimer t;
    t.start();
    const QList<qv::TDownload::OfferEntry> entries =
        qv::TDownload::PrepareOffers(qv::bookupdates::BookListOffers(list), descriptions);
    const qint64 prepareMs = t.elapsed();

    qv::TDownload window;
    window.show();
    QApplication::processEvents();

    // A timer that runs at every turn of the event loop: the longest gap
    // between two of its runs is the longest the window was held.
    QElapsedTimer sinceTurn;
    qint64 longest = 0;
    int turns = 0;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTurn.restart());
        ++turns;
    });
    QEventLoop loop;
    QObject::connect(&window, &qv::TDownload::listingEnded, &loop, &QEventLoop::quit);
    t.restart();
    sinceTurn.start();
    probe.start();
    window.Offer(entries);
    loop.exec();
    probe.stop();
    longest = std::max(longest, sinceTurn.elapsed());
    const qint64 listingMs = t.elapsed();
    t.restart();
    QApplication::processEvents(); // the first paint of the whole list
    const qint64 paintMs = t.elapsed();

    std::printf("offers %lld count\n", static_cast<long long>(window.offerBoxes().size()));
    std::printf("prepare_offers %lld ms\n", static_cast<long long>(prepareMs));
    std::printf("listing %lld ms\n", static_cast<long long>(listingMs));
    std::printf("longest_block %lld ms\n", static_cast<long long>(longest));
    std::printf("loop_turns_while_listing %d count\n", turns);
    std::printf("first_paint_after %lld ms\n", static_cast<long long>(paintMs));
    return 0;
}
