// The references of the start-up benchmark: a bare Qt window with a title, nothing else; with --share-gl
// the same window in an application that creates the shared OpenGL context first.
#include <QApplication>
#include <QWidget>
#include <cstring>

int main(int argc, char* argv[])
{
    const bool shareGl = argc > 1 && std::strcmp(argv[1], "--share-gl") == 0;
    if (shareGl)
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(shareGl ? QStringLiteral("Bare GL window") : QStringLiteral("Bare window"));
    window.resize(849, 660);
    window.show();
    return application.exec();
}
