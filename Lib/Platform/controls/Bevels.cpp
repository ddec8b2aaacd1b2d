/*
 * Computes the room the bevel ring takes and paints it in the system button colours, the outer
 * bevel first and the inner one inside it.
 */
#include "Platform/controls/Bevels.h"

#include "Platform/graphics/Colors.h"

#include <QPainter>
#include <QRect>

QMargins TBevels::Ring() const
{
    // Each cut bevel adds Width, so a shown kind with both cuts takes twice Width on each edge it
    // runs along: Width 2 with a raised inner and a lowered outer bevel gives margins of 4.
    int bevel = 0;
    if (Kind != TBevelKind::bkNone) {
        if (Inner != TBevelCut::bvNone)
            bevel += Width;
        if (Outer != TBevelCut::bvNone)
            bevel += Width;
    }
    const auto side = [&](TBevelEdge edge) { return Edges.Contains(edge) ? bevel : 0; };
    return {side(beLeft), side(beTop), side(beRight), side(beBottom)};
}

void TBevels::Paint(QPainter& painter, QRect& r) const
{
    // Paints one bevel Width deep along each chosen edge, the first colour on the left and top and
    // the second on the right and bottom, then shrinks r so the next bevel lies inside it. The
    // right and bottom strips start at right() - w + 1 because QRect's right() and bottom() are
    // the last pixel inside, and being painted last they cover the corners they share with the
    // left and top strips.
    const auto edges = [&](const QColor& topLeft, const QColor& bottomRight) {
        const int w = Width;
        if (Edges.Contains(beLeft))
            painter.fillRect(QRect(r.left(), r.top(), w, r.height()), topLeft);
        if (Edges.Contains(beTop))
            painter.fillRect(QRect(r.left(), r.top(), r.width(), w), topLeft);
        if (Edges.Contains(beRight))
            painter.fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()), bottomRight);
        if (Edges.Contains(beBottom))
            painter.fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), bottomRight);
        r.adjust(Edges.Contains(beLeft) ? w : 0, Edges.Contains(beTop) ? w : 0, Edges.Contains(beRight) ? -w : 0,
                 Edges.Contains(beBottom) ? -w : 0);
    };
    // A flat bevel is a line of the shadow colour, a raised one light above and left and dark
    // below and right, a lowered one the other way round, a spaced one the face colour.
    for (const TBevelCut cut : {Outer, Inner}) {
        if (Kind == TBevelKind::bkNone || cut == TBevelCut::bvNone)
            continue;
        const QColor light = ToQColor(clBtnHighlight);
        const QColor dark = ToQColor(clBtnShadow);
        if (Kind == TBevelKind::bkFlat)
            edges(dark, dark);
        else if (cut == TBevelCut::bvRaised)
            edges(light, dark);
        else if (cut == TBevelCut::bvLowered)
            edges(dark, light);
        else
            edges(ToQColor(clBtnFace), ToQColor(clBtnFace));
    }
}
