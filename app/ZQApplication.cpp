#include "app/ZQApplication.h"

#include "app/BrowserGraphics.h"
#include "platform/widgets/KeyboardHelp.h"
#include "platform/widgets/PasswordAccessibility.h"
#include "util/HandlerGuard.h"
#include "util/OwnEnvironment.h"
#include "util/StandardOptions.h"
#include "util/ZQError.h"

#include <QIcon>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>

int& TZQApplication::BeforeCreation(int& AArgc, char** AArgv)
{
    // The embedded browser shares the windows' OpenGL contexts where it renders with GL.
    QStringList arguments;
    for (int i = 0; i < AArgc; ++i)
        arguments << QString::fromLocal8Bit(AArgv[i]);
    if (NewsBrowserRendersWithGl(arguments, QProcessEnvironment::systemEnvironment()))
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Elsewhere its view draws as a plain widget: a view composed with GL has the whole window flushed
    // through GL at every repaint, which without a graphics device runs on the processor. For this
    // process alone: the programs it starts draw as they would.
    else
        OwnEnvironment::SetUnlessGiven("QT_QUICK_BACKEND", "software");
    return AArgc;
}

TZQApplication::TZQApplication(int& argc, char** argv) : QApplication(BeforeCreation(argc, argv), argv)
{
    setApplicationName(QStringLiteral("ZQConnect"));
    setApplicationVersion(StandardOptions::Version());
    // The desktop entry names the icon of an installed program; the window's own is built in, at the size
    // a title bar and a task switcher show, so that the start decodes no larger picture.
    setDesktopFileName(QStringLiteral("de.zqsoftware.ZQConnect"));
    // Read as the PNG it is: an icon from a file name has Qt's image reader try every format plugin on it
    // first, loading each of them (gif, ico, jpeg and libjpeg) into the start.
    QImageReader icon(QStringLiteral(":/icons/de.zqsoftware.ZQConnect.png"), "png");
    icon.setAutoDetectImageFormat(false);
    setWindowIcon(QIcon(QPixmap::fromImage(icon.read())));
    HandlerGuard::SetReporter(&TZQApplication::ShowError);
    installEventFilter(new TReturnPressesButtons(this));
    PasswordAccessibility::Install();
    // The program speaks German, and so do Qt's own buttons and dialogs ("Abbrechen", not "Cancel"), its
    // dates and its numbers, whatever the system's language.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    if (FQtTranslator.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                           QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&FQtTranslator);
}

bool TZQApplication::notify(QObject* AReceiver, QEvent* AEvent)
{
    // Every handler runs inside its own guard; this is only the last net for one that does not.
    bool handled = false;
    HandlerGuard::Run([&] { handled = QApplication::notify(AReceiver, AEvent); });
    return handled;
}

void TZQApplication::ShowError(const QString& AMessage)
{
    QMessageBox::critical(activeWindow(), applicationName(), AMessage);
    FocusNamedField(AMessage);
}
