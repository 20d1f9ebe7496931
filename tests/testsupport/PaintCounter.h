#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

// Counts the paint events of a control and those inside it (a whole window, a page) while counting is on.
class TPaintCounter : public QObject
{
public:
    explicit TPaintCounter(QWidget* AScope = nullptr) : FScope(AScope)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    // From now on, the paints of AScope, counted from none; without a scope nothing is counted.
    void Watch(QWidget* AScope)
    {
        FScope = AScope;
        count = 0;
        counting = AScope != nullptr;
    }

    bool counting = false;
    int count = 0;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (counting && FScope && AEvent->type() == QEvent::Paint && AWatched->isWidgetType() &&
            (AWatched == FScope || FScope->isAncestorOf(static_cast<QWidget*>(AWatched))))
            ++count;
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    QWidget* FScope;
};
