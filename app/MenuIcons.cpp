/*
 * Draws the icons of the menu and header buttons as grey line glyphs in a 64 by 64 square.
 * MenuIcon gives each icon its own engine, which keeps only the glyph kind and draws the pixmap at
 * the first paint or pixmap request. Every later request is answered from that drawn icon, with Qt
 * scaling it and deriving its disabled and selected looks.
 */
#include "app/MenuIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>

namespace {

// The coordinates of every glyph are in this square.
constexpr int IconSize = 64;

void drawHome(QPainter& APainter)
{
    APainter.drawPolyline(QPolygonF({{8, 32}, {32, 10}, {56, 32}}));
    APainter.drawRect(QRectF(16, 30, 32, 24));
    APainter.drawRect(QRectF(28, 40, 8, 14));
}

void drawDownloads(QPainter& APainter)
{
    APainter.drawLine(QPointF(32, 8), QPointF(32, 40));
    APainter.drawPolyline(QPolygonF({{20, 28}, {32, 40}, {44, 28}}));
    APainter.drawPolyline(QPolygonF({{10, 42}, {10, 54}, {54, 54}, {54, 42}}));
}

void drawCustomers(QPainter& APainter)
{
    APainter.drawEllipse(QPointF(24, 22), 8, 8);
    // Qt's arc angles are in sixteenths of a degree, counted counter-clockwise from three o'clock.
    // 0 to 180*16 is the upper half, so each arc forms shoulders below a head.
    APainter.drawArc(QRectF(10, 34, 28, 28), 0, 180 * 16);
    APainter.drawEllipse(QPointF(44, 24), 6, 6);
    APainter.drawArc(QRectF(34, 36, 22, 22), 0, 180 * 16);
}

void drawUpdates(QPainter& APainter)
{
    // Starting at 30 degrees and sweeping 300 leaves a 60-degree gap around three o'clock, below
    // the arrowhead at the top right.
    APainter.drawArc(QRectF(12, 12, 40, 40), 30 * 16, 300 * 16);
    APainter.drawPolyline(QPolygonF({{50, 12}, {50, 24}, {38, 24}}));
}

void drawSettings(QPainter& APainter)
{
    APainter.drawEllipse(QPointF(32, 32), 14, 14);
    APainter.drawEllipse(QPointF(32, 32), 5, 5);
    // Eight teeth, one every 45 degrees, each a stroke from the ring at radius 14 out to 22; save
    // and restore undo each turn.
    for (int tooth = 0; tooth < 8; ++tooth) {
        APainter.save();
        APainter.translate(32, 32);
        APainter.rotate(45.0 * tooth);
        APainter.drawLine(QPointF(0, -14), QPointF(0, -22));
        APainter.restore();
    }
}

void drawMenu(QPainter& APainter)
{
    for (const int y : {18, 32, 46})
        APainter.drawLine(QPointF(12, y), QPointF(52, y));
}

void drawOrganisation(QPainter& APainter)
{
    APainter.drawRect(QRectF(14, 10, 36, 44));
    for (const int y : {18, 28, 38})
        for (const int x : {22, 36})
            APainter.drawRect(QRectF(x, y, 6, 5));
}

void drawAbout(QPainter& APainter)
{
    APainter.drawEllipse(QPointF(32, 32), 22, 22);
    APainter.drawLine(QPointF(32, 28), QPointF(32, 44));
    // With the pen's round cap and width 4, the point shows as a dot.
    APainter.drawPoint(QPointF(32, 20));
}

QPixmap drawn(TMenuIcon AIcon)
{
    QPixmap pixmap(IconSize, IconSize);
    // A new pixmap's contents are undefined; the fill leaves everything outside the strokes
    // transparent.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Round caps and joins keep line ends and corners soft at every scale.
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (AIcon) {
    case TMenuIcon::Home:
        drawHome(painter);
        break;
    case TMenuIcon::Downloads:
        drawDownloads(painter);
        break;
    case TMenuIcon::Customers:
        drawCustomers(painter);
        break;
    case TMenuIcon::Updates:
        drawUpdates(painter);
        break;
    case TMenuIcon::Settings:
        drawSettings(painter);
        break;
    case TMenuIcon::Menu:
        drawMenu(painter);
        break;
    case TMenuIcon::Organisation:
        drawOrganisation(painter);
        break;
    case TMenuIcon::About:
        drawAbout(painter);
        break;
    // None leaves the pixmap transparent; MenuIcon makes no engine for it.
    case TMenuIcon::None:
        break;
    }
    return pixmap;
}

// Draws its glyph when it is first painted or asked for, not when the menu is made: the menu and the
// header wait hidden behind the login bar at the start. Once drawn, it is an icon of its pixmap, with Qt's
// disabled and selected looks.
class TDrawnIconEngine : public QIconEngine
{
public:
    explicit TDrawnIconEngine(TMenuIcon AIcon) : FGlyph(AIcon) {}

    void paint(QPainter* APainter, const QRect& ARect, QIcon::Mode AMode, QIcon::State AState) override
    {
        Drawn().paint(APainter, ARect, Qt::AlignCenter, AMode, AState);
    }
    QPixmap pixmap(const QSize& ASize, QIcon::Mode AMode, QIcon::State AState) override
    {
        return Drawn().pixmap(ASize, AMode, AState);
    }
    // As an icon of one square pixmap answers: never larger than the pixmap.
    QSize actualSize(const QSize& ASize, QIcon::Mode, QIcon::State) override
    {
        // A request of 32 x 48 is answered with 32 x 32, and one of 128 x 128 with 64 x 64.
        const int side = std::min({ASize.width(), ASize.height(), IconSize});
        return {side, side};
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(IconSize, IconSize)}; }
    // A copy made after drawing shares the drawn icon; one made before draws its own when first
    // asked.
    QIconEngine* clone() const override { return new TDrawnIconEngine(*this); }
    QString key() const override { return QStringLiteral("TDrawnIconEngine"); }

private:
    const QIcon& Drawn()
    {
        // Drawn once per engine: after this FDrawn is no longer null.
        if (FDrawn.isNull())
            FDrawn = QIcon(drawn(FGlyph));
        return FDrawn;
    }

    TMenuIcon FGlyph;
    QIcon FDrawn;
};

} // namespace

QIcon MenuIcon(TMenuIcon AIcon)
{
    // A null icon has no engine, so nothing is ever drawn for it.
    if (AIcon == TMenuIcon::None)
        return {};
    return QIcon(new TDrawnIconEngine(AIcon));
}
