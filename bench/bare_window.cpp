// The references of the start-up benchmark: a bare Qt window with a title, nothing else; with --share-gl
// the same window in an application that creates the shared OpenGL context first; with --text the same
// window holding one text field, which costs what any window with text pays first (the font database,
// a font, the style's metrics).
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <cstring>

int main(int argc, char* argv[])
{
    const bool shareGl = argc > 1 && std::strcmp(argv[1], "--share-gl") == 0;
    const bool text = argc > 1 && std::strcmp(argv[1], "--text") == 0;
    if (shareGl)
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(shareGl ? QStringLiteral("Bare GL window")
                          : text  ? QStringLiteral("Bare text window")
                                  : QStringLiteral("Bare window"));
    if (text)
        (new QVBoxLayout(&window))->addWidget(new QLineEdit(QStringLiteral("E-Mail")));
    window.resize(849, 660);
    window.show();
    return application.exec();
}
