#pragma once
// The bevel ring a windowed control may have inside its window's edge: its kind (flat or
// three-dimensional looks), the cut of its outer and inner bevel, the edges it runs along and
// the width of each bevel. The control's contents lie inside the ring.

#include "Platform/core/Set.h"

#include <QMargins>

class QPainter;
class QRect;

enum class TBevelKind { bkNone, bkTile, bkSoft, bkFlat };
enum class TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TBevelEdge { beLeft, beTop, beRight, beBottom };
using TBevelEdges = TSet<TBevelEdge>;
constexpr TBevelEdges AllBevelEdges{beLeft, beTop, beRight, beBottom};

struct TBevels {
    TBevelKind Kind = TBevelKind::bkNone;
    TBevelCut Inner = TBevelCut::bvRaised;
    TBevelCut Outer = TBevelCut::bvLowered;
    TBevelEdges Edges = AllBevelEdges;
    int Width = 1;

    bool operator==(const TBevels&) const = default;
    // The room the bevels take on each edge: a bevel takes room only when it is shown (a kind)
    // and cut (not bvNone).
    QMargins Ring() const;
    // Draws the outer bevel, then the inner one, along the edges of `r`, which shrinks by them.
    void Paint(QPainter& painter, QRect& r) const;
};
