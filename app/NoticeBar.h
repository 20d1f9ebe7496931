#pragma once

#include <QFrame>

class QLabel;

// A note across the top of the page area that the user dismisses with "OK": it tells without stopping
// the work, as a message box would.
class TNoticeBar : public QFrame
{
    Q_OBJECT

public:
    explicit TNoticeBar(QWidget* AParent = nullptr);

    // Shows AText; an empty text changes nothing.
    void Tell(const QString& AText);
    QString Text() const;

private:
    QLabel* L_Notice = nullptr;
};
