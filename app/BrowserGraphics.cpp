/*
 * Decides, before the application object exists, whether the news browser gets the graphics card's
 * OpenGL. It checks the arguments, then the environment, then the device folder, in that order.
 * The answer is false as soon as a check finds no screen of its own, a request for software
 * rendering, or no graphics device.
 */
#include "app/BrowserGraphics.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The platform plugin Qt will load: "-platform name" among the arguments before QT_QPA_PLATFORM, the first
// of a list, its options aside.
QString platformName(const QStringList& AArguments, const QProcessEnvironment& AEnvironment)
{
    QString named = AEnvironment.value(QStringLiteral("QT_QPA_PLATFORM"));
    // The argument wins over the environment, and of several "-platform" arguments the last one
    // wins; a trailing "-platform" with no name after it is ignored.
    for (qsizetype i = 0; i + 1 < AArguments.size(); ++i) {
        if (AArguments[i] == QLatin1String("-platform") || AArguments[i] == QLatin1String("--platform"))
            named = AArguments[i + 1];
    }
    // "xcb;wayland" gives "xcb", and "vnc:size=800x600" gives "vnc".
    return named.section(QLatin1Char(';'), 0, 0).section(QLatin1Char(':'), 0, 0).trimmed();
}

bool hasGraphicsDevice(const QString& ADeviceFolder)
{
    const QDir dri(ADeviceFolder + QStringLiteral("/dri"));
    // Device nodes are not regular files, so QDir::System is needed to list them.
    return !dri.entryList({QStringLiteral("renderD*")}, QDir::Files | QDir::System).isEmpty() ||
           QFileInfo::exists(ADeviceFolder + QStringLiteral("/nvidiactl"));
}

} // namespace

bool NewsBrowserRendersWithGl(const QStringList& AArguments, const QProcessEnvironment& AEnvironment,
                              const QString& ADeviceFolder)
{
    static const QStringList withoutScreen = {QStringLiteral("offscreen"), QStringLiteral("minimal"),
                                              QStringLiteral("vnc"), QStringLiteral("linuxfb")};
    if (withoutScreen.contains(platformName(AArguments, AEnvironment)))
        return false;
    const QString softwareGl = AEnvironment.value(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"));
    // Any value but "0" asks for software, e.g. "1" or "true". "--disable-gpu" must be a whole
    // flag, so "--disable-gpu-compositing" alone does not count.
    if ((!softwareGl.isEmpty() && softwareGl != QLatin1String("0")) ||
        AEnvironment.value(QStringLiteral("QT_QUICK_BACKEND")) == QLatin1String("software") ||
        AEnvironment.value(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"))
            .split(QLatin1Char(' '), Qt::SkipEmptyParts)
            .contains(QLatin1String("--disable-gpu")))
        return false;
    return hasGraphicsDevice(ADeviceFolder);
}
