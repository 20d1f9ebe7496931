#include "app/WindowPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// The window's size and place between starts: kept where it fits a screen, maximised otherwise.
class TestWindowPlace : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FConfig;

private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", FConfig.path().toUtf8()); }

    void aWindowComesBackWhereItWasClosed()
    {
        QWidget closed;
        closed.setGeometry(120, 90, 500, 300);
        closed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&closed));
        WindowPlace::Keep(closed);

        QWidget started;
        WindowPlace::Show(started);
        QVERIFY(QTest::qWaitForWindowExposed(&started));
        QVERIFY(!started.isMaximized());
        QCOMPARE(started.geometry(), closed.geometry());
    }

    // The first start fills the screen and no more, also where no window manager maximises it.
    void theFirstStartFitsTheScreen()
    {
        QWidget started;
        started.setMinimumSize(200, 100);
        started.resize(5000, 3000); // as large as pages could ask
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("ZQConnect"),
                  QStringLiteral("ZQConnect"))
            .clear();
        WindowPlace::Show(started);
        QVERIFY(QTest::qWaitForWindowExposed(&started));
        const QRect screen = started.screen()->availableGeometry();
        QVERIFY2(screen.contains(started.geometry()),
                 qPrintable(QStringLiteral("%1 x %2").arg(started.width()).arg(started.height())));
    }

    void aPlaceNoScreenShowsAnyMoreIsNotTaken()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget closed;
        closed.setGeometry(screen.right() + 2000, screen.bottom() + 2000, 500, 300);
        WindowPlace::Keep(closed);

        QWidget started;
        WindowPlace::Show(started);
        QVERIFY(QTest::qWaitForWindowExposed(&started));
        QVERIFY(screen.intersects(started.frameGeometry()));
    }
};

QTEST_MAIN(TestWindowPlace)
#include "tst_windowplace.moc"
