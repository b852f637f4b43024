// quorvel-write SOURCE OUTPUT.quorvel: compiles a book source into a book file.
#include "book/writer/BookSource.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: quorvel-write SOURCE OUTPUT.quorvel\n");
        return 2;
    }
    qv::BookImage image;
    QString error;
    if (!qv::CompileBookSourceFile(args[1], &image, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QSaveFile out(args[2]);
    if (!out.open(QIODevice::WriteOnly) || out.write(qv::WriteBookBytes(image)) < 0 || !out.commit()) {
        std::fprintf(stderr, "%s: cannot write\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
