// quorvel-pack OUT NAME=FILE ...   packs each FILE as member NAME of a container written to OUT
// quorvel-pack --list FILE          prints each member's name and inflated size
#include "foundation/ContainerWriter.h"
#include "foundation/ZipHelper.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

namespace {

// Only prints; each caller picks its own exit code.
void fail(const QString &text)
{
    std::fprintf(stderr, "quorvel-pack: %s\n", qPrintable(text));
}

int usage()
{
    std::fprintf(stderr, "usage: quorvel-pack OUT.bin NAME=FILE [NAME=FILE ...]\n"
                         "       quorvel-pack --list FILE.bin\n"
                         "Each FILE becomes member NAME (at most 32 bytes of UTF-8).\n");
    return 2;
}

// Opens each member's stream to learn its inflated size. A failing member prints its error and
// sets the exit code to 1, but the listing goes on.
int list(const QString &path)
{
    qv::ZipFileRdr reader(path);
    if (!reader.Valid()) {
        fail(QStringLiteral("cannot open %1").arg(path));
        return 1;
    }
    int rc = 0;
    for (const QString &name : reader.FileList()) {
        QString error;
        const auto member = reader.GetStream(name, &error);
        if (member) {
            std::printf("%s\t%lld\n", qPrintable(name), static_cast<long long>(member->size()));
        } else {
            fail(error);
            rc = 1;
        }
    }
    return rc;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // --list is recognised only with exactly one file; "--list a b" falls through and is rejected
    // because it starts with '-'.
    if (args.size() == 2 && args.first() == QLatin1String("--list"))
        return list(args.at(1));
    // Needs OUT plus at least one NAME=FILE, and an OUT starting with '-' is refused.
    if (args.size() < 2 || args.first().startsWith(QLatin1Char('-')))
        return usage();

    qv::ContainerWriter writer;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        // Rejects a missing '=' (eq -1), an empty name ("=f") and an empty file ("a="). The split
        // is at the first '=', so "a=b=c" gives name a and file "b=c".
        if (eq <= 0 || eq == arg.size() - 1) {
            fail(QStringLiteral("expected NAME=FILE, got \"%1\"").arg(arg));
            return usage();
        }
        const QString name = arg.left(eq);
        const QString path = arg.mid(eq + 1);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            fail(QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
            return 1;
        }
        const QByteArray data = f.readAll();
        QString error;
        if (f.error() != QFileDevice::NoError || !writer.add(name, data, &error)) {
            // Without an error text from the writer, a read error is reported instead.
            fail(error.isEmpty() ? QStringLiteral("cannot read %1").arg(path) : error);
            return 1;
        }
    }
    QString error;
    // OUT is written only after every member was added; any earlier failure returns before this
    // point.
    if (!writer.write(args.first(), &error)) {
        fail(error);
        return 1;
    }
    return 0;
}
