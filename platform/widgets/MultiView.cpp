/*
 * Lays a pane over its host widget at one edge and folds it in and out. Relayout alone sizes and
 * shows the pane and the scrim behind it from FShowed and the mode; it runs on construction, on
 * width changes, on each open or fold, and on every resize of the host, which the pane watches
 * through an event filter. ShowMaster and HideMaster flip FShowed, emit their signal before
 * relayout and move the focus; the master button, Escape and a click on the scrim all lead to
 * them.
 */
#include "platform/widgets/MultiView.h"

#include "platform/widgets/FirstControl.h"
#include "util/HandlerGuard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

TMultiView::TMultiView(TMode AMode, Qt::Edge AEdge, QWidget* AHost)
    : QFrame(AHost), FMode(AMode), FEdge(AEdge), FScrim(new QWidget(AHost))
{
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setLayout(new QVBoxLayout);
    layout()->setContentsMargins(0, 0, 0, 0);

    // The scrim lies between the host's content and the open pane and catches the click that folds it.
    FScrim->setObjectName(QStringLiteral("Scrim"));
    FScrim->hide();
    FScrim->installEventFilter(this);
    // The host's resizes reach eventFilter, so the pane follows the host's height and edge.
    AHost->installEventFilter(this);
    Relayout();
}

void TMultiView::SetWidths(int ACollapsed, int AExpanded)
{
    FCollapsedWidth = ACollapsed;
    FExpandedWidth = AExpanded;
    Relayout();
}

void TMultiView::SetContent(QWidget* AContent)
{
    layout()->addWidget(AContent);
}

void TMultiView::SetMasterButton(QAbstractButton* AButton)
{
    // The old button's connection is dropped first, so a replaced button no longer toggles the
    // pane.
    disconnect(FMasterButton);
    FMasterButtonWidget = AButton;
    if (AButton)
        FMasterButton = connect(AButton, &QAbstractButton::clicked, this,
                                HandlerGuard::Guarded([this] { FShowed ? HideMaster() : ShowMaster(); }));
}

void TMultiView::ShowMaster()
{
    if (FShowed)
        return;
    emit StartShowing();
    FShowed = true;
    Relayout();
    // The keyboard works where the eye goes: in the pane's first control (the menu, a search box).
    FocusFirstControl(this);
}

void TMultiView::HideMaster()
{
    if (!FShowed)
        return;
    // Read before folding, since a hidden drawer can no longer hold the focus it had.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    emit StartHiding();
    FShowed = false;
    Relayout();
    if (hadFocus && FMasterButtonWidget)
        FMasterButtonWidget->setFocus(Qt::PopupFocusReason);
}

void TMultiView::keyPressEvent(QKeyEvent* AEvent)
{
    if (AEvent->key() != Qt::Key_Escape || !FShowed) {
        QFrame::keyPressEvent(AEvent);
        return;
    }
    HandlerGuard::Run([this] { HideMaster(); });
}

bool TMultiView::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == parent() && AEvent->type() == QEvent::Resize)
        Relayout();
    else if (AWatched == FScrim && AEvent->type() == QEvent::MouseButtonPress)
        HandlerGuard::Run([this] { HideMaster(); });
    return QFrame::eventFilter(AWatched, AEvent);
}

void TMultiView::Relayout()
{
    const QWidget* host = parentWidget();
    const int width = FShowed ? FExpandedWidth : FCollapsedWidth;
    // At the right edge the pane starts at the host width minus its own, e.g. 800 - 250 = 550 when
    // open.
    const int left = FEdge == Qt::RightEdge ? host->width() - width : 0;
    setGeometry(left, 0, width, host->height());
    setVisible(FShowed || FMode == TMode::NavigationPane);
    FScrim->setGeometry(host->rect());
    FScrim->setVisible(FShowed);
    // Raising the scrim, then the pane, keeps the order content, scrim, pane from bottom to top.
    FScrim->raise();
    raise();
}
