#include "app/WindowPlace.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace {

const QString GeometryKey = QStringLiteral("window/geometry");

QSettings UserSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("ZQConnect"),
                     QStringLiteral("ZQConnect"));
}

// Whether most of ARect lies on one screen, so that the window can be reached and moved.
bool FitsAScreen(const QRect& ARect)
{
    const qint64 area = qint64(ARect.width()) * ARect.height();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shared = screen->availableGeometry().intersected(ARect);
        if (area > 0 && qint64(shared.width()) * shared.height() * 2 >= area)
            return true;
    }
    return false;
}

} // namespace

namespace WindowPlace {

void Show(QWidget& AWindow)
{
    const QByteArray kept = UserSettings().value(GeometryKey).toByteArray();
    if (!kept.isEmpty() && AWindow.restoreGeometry(kept) && FitsAScreen(AWindow.frameGeometry())) {
        AWindow.show();
        return;
    }
    // The screen's size first: where no window manager maximises it (a bare X server), the window would
    // otherwise take the size its pages ask for, past the screen's edge.
    AWindow.setGeometry(AWindow.screen()->availableGeometry());
    AWindow.showMaximized();
}

void Keep(const QWidget& AWindow)
{
    UserSettings().setValue(GeometryKey, AWindow.saveGeometry());
}

} // namespace WindowPlace
