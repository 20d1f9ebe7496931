#include "app/WindowPlace.h"

#include <QGuiApplication>
#include <QScreen>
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
