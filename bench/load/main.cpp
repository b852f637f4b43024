// quorvel-bench-load BOOK [--runs N]: load figures for one book, one
// "name value unit" line each (medians over the runs; peak memory over all).
#include "book/file/Book.h"
#include "book/file/BookLoad.h"
#include "book/contents/QXTreeViewItem.h"
#include "foundation/ZlibStream.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

size_t countNodes(const qv::QXTreeViewItem *n)
{
    size_t c = 1;
    for (const qv::QXTreeViewItem *k : n->Children)
        c += countNodes(k);
    return c;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    int runs = 5;
    const qsizetype r = args.indexOf(QStringLiteral("--runs"));
    if (r >= 0 && r + 1 < args.size()) {
        runs = std::max(1, args[r + 1].toInt());
        args.remove(r, 2);
    }
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: quorvel-bench-load BOOK [--runs N]\n");
        return 2;
    }
    const QString path = args[0];
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "File %s not accessed.\n", qPrintable(path));
        return 1;
    }
    const QByteArray compressed = f.readAll();
    f.close();

    std::vector<double> inflateMs, loadMs;
    qint64 uncompressed = 0;
    size_t nodes = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        QByteArray out;
        QString err;
        if (!qv::inflateZlib(compressed, out, qv::kBookInflateCap, &err)) {
            std::fprintf(stderr, "%s\n", qPrintable(err));
            return 1;
        }
        inflateMs.push_back(double(t.nsecsElapsed()) / 1e6);
        uncompressed = out.size();
        out = QByteArray();

        qv::Book book(1);
        QString error;
        t.restart();
        const bool ok = qv::LoadBook(book, path, QStringLiteral("_1_"), qv::BookLoadSnapshot{}, {}, &error);
        loadMs.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!ok) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        nodes = countNodes(book.contents.get());
    }
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("inflate %.1f ms\n", median(inflateMs));
    std::printf("load %.1f ms\n", median(loadMs));
    std::printf("peak-rss %.1f MB\n", double(ru.ru_maxrss) / 1024.0);
    std::printf("file-size %lld bytes\n", static_cast<long long>(compressed.size()));
    std::printf("uncompressed-size %lld bytes\n", static_cast<long long>(uncompressed));
    std::printf("tree-nodes %zu nodes\n", nodes);
    return 0;
}
