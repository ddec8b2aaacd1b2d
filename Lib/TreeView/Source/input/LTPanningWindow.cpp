/*
 * Draws the wheel-panning pictures and cursors in code and runs the small frameless window that
 * shows a picture where panning began. A shape goes through ArrowsOf to a set of arrow flags, and
 * DrawArrows turns each flag into an arrow head around a centre dot. The picture is a white disc
 * on the key colour with arrows at reach 13. The cursor is an antialiased, transparent pixmap with
 * arrows at reach 14 and its hot spot in the middle. The window masks out the key colour so only
 * the disc shows, and offers every event to its router before the default handling.
 */
#include "TreeView/Source/input/LTPanningWindow.h"

#include "TreeView/Source/core/LTErrors.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

// Pictures and cursors are 32 by 32 pixels; 15.5 is the middle of that pixel grid.
constexpr int Size = 32;

// An arrow head pointing from the centre in direction (dx, dy), drawn at distance `reach`.
void ArrowHead(QPainter& p, double dx, double dy, double reach)
{
    // Normalising gives diagonals the same reach as straight arrows: (1, -1) becomes about (0.707,
    // -0.707). dx and dy must not both be zero.
    const double length = std::hypot(dx, dy);
    dx /= length;
    dy /= length;
    // The tip lies at `reach` from the centre, the base 6 pixels closer, and the base is 4.5
    // pixels wide on each side of the direction. North at reach 13 gives tip (15.5, 2.5) and base
    // corners (20, 8.5) and (11, 8.5).
    const QPointF tip(15.5 + dx * reach, 15.5 + dy * reach);
    const QPointF back(15.5 + dx * (reach - 6), 15.5 + dy * (reach - 6));
    const QPointF side(-dy * 4.5, dx * 4.5);
    p.drawPolygon(QPolygonF({tip, back + side, back - side}));
}

struct TArrows {
    bool N = false, S = false, E = false, W = false, NE = false, NW = false, SE = false, SW = false;
};

TArrows ArrowsOf(TPanningShape shape)
{
    TArrows a;
    switch (shape) {
    case TPanningShape::MoveAll:
        a.N = a.S = a.E = a.W = true;
        break;
    case TPanningShape::MoveEW:
        a.E = a.W = true;
        break;
    case TPanningShape::MoveNS:
        a.N = a.S = true;
        break;
    case TPanningShape::MoveN:
        a.N = true;
        break;
    case TPanningShape::MoveS:
        a.S = true;
        break;
    case TPanningShape::MoveE:
        a.E = true;
        break;
    case TPanningShape::MoveW:
        a.W = true;
        break;
    case TPanningShape::MoveNE:
        a.NE = true;
        break;
    case TPanningShape::MoveNW:
        a.NW = true;
        break;
    case TPanningShape::MoveSE:
        a.SE = true;
        break;
    case TPanningShape::MoveSW:
        a.SW = true;
        break;
    }
    return a;
}

void DrawArrows(QPainter& p, const TArrows& a, double reach)
{
    // Arrow heads and the centre dot are black with a white outline.
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::black);
    if (a.N)
        ArrowHead(p, 0, -1, reach);
    if (a.S)
        ArrowHead(p, 0, 1, reach);
    if (a.E)
        ArrowHead(p, 1, 0, reach);
    if (a.W)
        ArrowHead(p, -1, 0, reach);
    if (a.NE)
        ArrowHead(p, 1, -1, reach);
    if (a.NW)
        ArrowHead(p, -1, -1, reach);
    if (a.SE)
        ArrowHead(p, 1, 1, reach);
    if (a.SW)
        ArrowHead(p, -1, 1, reach);
    p.drawEllipse(QPointF(15.5, 15.5), 2, 2);
}

} // namespace

QImage PanningImage(TPanningShape shape)
{
    // RGB32 has no alpha, so the key colour marks everything outside the disc, and the window's
    // mask is built from it.
    QImage image(Size, Size, QImage::Format_RGB32);
    image.fill(PanningKeyColor);
    QPainter p(&image);
    // Without antialiasing each pixel is either the key colour or drawn, so no blended edge pixels
    // are left outside the mask.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawEllipse(QRect(0, 0, Size - 1, Size - 1));
    DrawArrows(p, ArrowsOf(shape), 13);
    return image;
}

QCursor PanningCursor(TPanningShape shape)
{
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    DrawArrows(p, ArrowsOf(shape), 14);
    p.end();
    // The hot spot is the middle pixel, 16 by 16.
    return QCursor(pixmap, Size / 2, Size / 2);
}

TLTPanningWindow::TLTPanningWindow(QWidget* owner, const QImage& image, QPoint screenCentre, TRouter router)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint), FImage(image), FRouter(std::move(router))
{
    // Every pixel not of the key colour belongs to the mask; the assertion rejects a null image
    // and a mask with nothing in it.
    const QImage mask = image.createMaskFromColor(PanningKeyColor, Qt::MaskOutColor);
    const QBitmap bitmap = QBitmap::fromImage(mask);
    LTAssert(!image.isNull() && !QRegion(bitmap).isEmpty(), "Invalid wheel panning image.");
    // A tool-tip window that is never activated, lets the mouse pass through and takes no focus,
    // so input stays with the owner; the mask cuts the window to the picture's shape.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    resize(image.size());
    setMask(bitmap);
    // The window is centred on screenCentre: a 32 by 32 picture at (500, 300) gets its top-left
    // corner at (484, 284).
    move(screenCentre - QPoint(image.width() / 2, image.height() / 2));
}

bool TLTPanningWindow::event(QEvent* event)
{
    // The router sees every event first; returning true stops the default handling.
    if (FRouter && FRouter(this, event))
        return true;
    return QWidget::event(event);
}

void TLTPanningWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, FImage);
}
