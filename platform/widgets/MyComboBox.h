#pragma once

#include "platform/bind/ListControl.h"
#include "util/SteadyClock.h"

#include <QComboBox>
#include <optional>

// A combo box with type-ahead: letters and digits typed within 500 ms of each other select the first item
// that begins with them (case ignored). Enter is swallowed. A key that matches no item, and every other
// key, is handled as by any combo box.
class TMyComboBox : public QComboBox, public TListControl
{
    Q_OBJECT

public:
    explicit TMyComboBox(QWidget* AParent = nullptr);

    void SetItemSource(TListItemSource AItems) override;
    void ItemChanged(int AIndex) override;
    void SetCurrentItem(int AIndex) override;

    const QString& Keys() const { return FKeys; }
    // The clock that measures the pause between keys.
    void SetClock(TSteadyClock AClock) { FClock = std::move(AClock); }

protected:
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    static constexpr qint64 TypeAheadMilliseconds = 500;

    std::function<QString(int)> FTexts; // where the items' texts are read
    QString FKeys;
    TSteadyClock FClock = SteadyMilliseconds;
    std::optional<qint64> FLastTimeKeydown;
};
