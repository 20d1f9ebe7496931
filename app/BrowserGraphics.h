#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Whether the news browser will render with the graphics card's OpenGL. The engine needs the windows'
// shared GL context to be set up before the application object exists, and creating it costs every start
// the GL libraries, so it is decided beforehand: not on a platform without a screen of its own (offscreen,
// minimal, vnc, linuxfb), not when the environment asks for software rendering (LIBGL_ALWAYS_SOFTWARE,
// QT_QUICK_BACKEND=software, --disable-gpu among the engine's flags), and not without a graphics device (no
// DRM render node, no NVIDIA control device), where GL would run in software, which the engine does not
// composite with anyway. Without GL the browser renders in software.
bool NewsBrowserRendersWithGl(const QStringList& AArguments, const QProcessEnvironment& AEnvironment,
                              const QString& ADeviceFolder = QStringLiteral("/dev"));
