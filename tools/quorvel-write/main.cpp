// quorvel-write SOURCE OUTPUT.quorvel: compiles a book source into a book file.
#include "book/writer/BookSource.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The arguments include the program name, so exactly two are required. A usage error exits
    // with 2, a compile or save failure with 1.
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
    // A failed compile returns before this point, so nothing is saved.
    if (!qv::SaveBookFile(args[2], qv::WriteBookBytes(image), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
