#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Quorvellanthine"));
    QLabel label(QStringLiteral("Quorvellanthine"));
    label.setWindowTitle(QStringLiteral("Quorvellanthine"));
    label.resize(640, 400);
    label.show();
    return app.exec();
}
