/*
 * A notice frame with one word-wrapped message, hidden until Tell shows it and hidden again by its
 * OK button.
 */
#include "app/NoticeBar.h"

#include "platform/widgets/Named.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TNoticeBar::TNoticeBar(QWidget* AParent) : QFrame(AParent)
{
    setObjectName(QStringLiteral("P_Notice"));
    setFrameShape(QFrame::StyledPanel);
    L_Notice = Named(new QLabel, "L_Notice");
    L_Notice->setWordWrap(true);
    auto* dismiss = Named(new QPushButton(QStringLiteral("OK")), "BT_NoticeOk");
    dismiss->setAccessibleName(QStringLiteral("Hinweis schließen"));
    connect(dismiss, &QPushButton::clicked, this, &QWidget::hide);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(L_Notice, 1);
    layout->addWidget(dismiss);
    hide();
}

void TNoticeBar::Tell(const QString& AText)
{
    if (AText.isEmpty())
        return;
    L_Notice->setText(AText);
    show();
}

QString TNoticeBar::Text() const
{
    // A dismissed notice reads as empty, although the label still holds its text.
    return isVisible() ? L_Notice->text() : QString();
}
