// Builds and shows a document of 30,000 verse-like tagged items; prints one
// "name value unit" line per figure.
#include "bench/OffscreenDefault.h"
#include "platform/core/RichDocument.h"
#include "platform/core/RichDocumentFile.h"
#include "platform/ui/RichView.h"
#include "tests/support/lib/ProcessMemory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTextDocument>
#include <cstdio>

// Each figure times one step on its own, because t.restart() returns the time since the last
// restart and starts counting again.
int main(int argc, char **argv)
{
    // This is set before QApplication is built, since the platform plugin is chosen then; a value
    // already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    useOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    constexpr int kItems = 30000;
    // Resident memory in KiB, read before any view or document exists, is the baseline for the
    // later resident figures.
    const long before = qvtest::processStatusKiB("VmRSS");

    QElapsedTimer t;
    t.start();
    // Creating the first view loads the font database: a once-per-run cost.
    qv::RichView view;
    view.resize(900, 700);
    const qint64 createMs = t.restart();
    qv::RichDocument &doc = view.richDocument();
    // An empty first item carries the document's tag and counts toward kItems.
    doc.addText(QString(), 0, -1);
    doc.setItemTag(0, QString(QChar(5)) + QStringLiteral("_1_:BENCH"));
    // Each verse: a checkpoint, a superscript label and the verse text.
    for (int v = 0; doc.count() < kItems; ++v) {
        // Tags step by 16 from 2: verse 3 gets 50, its checkpoint is T50, and its text's tag names
        // the same 50.
        const int tag = v * 16 + 2;
        doc.addCheckpoint(QStringLiteral("T%1").arg(tag));
        // Labels cycle from 1 to 176; every 30th verse (0, 30, 60) passes 9 as the last argument,
        // and the others pass -1.
        const int label = doc.addText(QStringLiteral("%1 ").arg(v % 176 + 1), 18, v % 30 == 0 ? 9 : -1);
        doc.setItemTag(label, QString(QChar(4)) + QStringLiteral("EOF"));
        const int text = doc.addText(
            QStringLiteral("And the word went out over all the land, and they heard it in verse %1; ").arg(v), 0, -1);
        doc.setItemTag(text, QStringLiteral("vellik_BENCH_1_:FromJS(\"%1\")").arg(tag));
    }
    const qint64 buildMs = t.restart();
    view.format();
    const qint64 formatMs = t.restart();
    view.show();
    // Running the events queued by show() makes showMs take in the first layout and paint.
    QApplication::processEvents();
    const qint64 showMs = t.restart();
    const long shown = qvtest::processStatusKiB("VmRSS");
    t.restart();
    // (kItems/2/2)*16+2 = 7500*16+2 = 120002, so the view scrolls to checkpoint T120002.
    view.scrollToCheckpoint(QStringLiteral("T%1").arg((kItems / 2 / 2) * 16 + 2));
    QApplication::processEvents();
    const qint64 scrollMs = t.restart();
    // The save and the load into a separate document are timed together as one figure.
    const QByteArray saved = qv::saveRichDocument(view.richDocument());
    qv::RichDocument back;
    qv::loadRichDocument(saved, back);
    const qint64 saveLoadMs = t.restart();
    // The loaded copy is still alive here, so its memory counts toward this figure.
    const long after = qvtest::processStatusKiB("VmRSS");
    t.restart();
    view.format();
    QApplication::processEvents();
    const qint64 reformatMs = t.restart();

    std::printf("items %d count\n", view.richDocument().count());
    std::printf("first_view_create %lld ms\n", static_cast<long long>(createMs));
    std::printf("build_model %lld ms\n", static_cast<long long>(buildMs));
    std::printf("format %lld ms\n", static_cast<long long>(formatMs));
    std::printf("first_show %lld ms\n", static_cast<long long>(showMs));
    std::printf("build_and_show %lld ms\n", static_cast<long long>(buildMs + formatMs + showMs));
    std::printf("scroll_to_middle_checkpoint %lld ms\n", static_cast<long long>(scrollMs));
    std::printf("save_and_load %lld ms\n", static_cast<long long>(saveLoadMs));
    std::printf("format_again %lld ms\n", static_cast<long long>(reformatMs));
    std::printf("saved_size %lld KiB\n", static_cast<long long>(saved.size() / 1024));
    std::printf("resident_before %ld KiB\n", before);
    std::printf("resident_shown %ld KiB\n", shown);
    std::printf("resident_end %ld KiB\n", after);
    return 0;
}
