// The bevel and border ring inside the tree's border: its widths by kind, cut and edges, the
// header, scroll bars and client area inside it, its pixels, copying it to another tree, and the
// header's last column without a right border beside a bevel.

#include "TreeView/TreeTestSupport.h"

#include "TreeView/Source/core/LTColors.h"
#include "TreeView/Source/header/LTHeader.h"

#include "Platform/graphics/Colors.h"

#include <QCoreApplication>
#include <QImage>
#include <QMargins>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class TRingTree : public TTestTree {
public:
    TRingTree()
    {
        TreeOptions().SetPaintOptions(TreeOptions().PaintOptions() - toThemeAware);
        Header().SetOptions(Header().Options() + hoVisible);
        Header().SetHeight(20);
        Header().Columns().AddColumn()->SetWidth(120);
        SetRootNodeCount(100);
        Colors().SetColor(TLTColors::BorderColorIndex, clRed);
    }
    using TTestTree::BorderInsets;
};

struct TRingCase {
    const char* Name;
    TBevelKind Kind;
    TBevelCut Inner;
    TBevelCut Outer;
    TBevelEdges Edges;
    int BevelWidth;
    int BorderWidth;
    QMargins Ring;
};

const TRingCase RingCases[] = {
    {"flat, both bevels, all edges, a border", TBevelKind::bkFlat, TBevelCut::bvRaised, TBevelCut::bvLowered,
     AllBevelEdges, 2, 3, {7, 7, 7, 7}},
    {"no kind: the bevels take no room", TBevelKind::bkNone, TBevelCut::bvRaised, TBevelCut::bvLowered,
     AllBevelEdges, 5, 0, {0, 0, 0, 0}},
    {"no kind, a border", TBevelKind::bkNone, TBevelCut::bvRaised, TBevelCut::bvLowered, AllBevelEdges, 5, 2,
     {2, 2, 2, 2}},
    {"only the outer bevel, left and top", TBevelKind::bkTile, TBevelCut::bvNone, TBevelCut::bvRaised,
     TBevelEdges{beLeft, beTop}, 2, 0, {2, 2, 0, 0}},
    {"both bevels right and bottom, a border", TBevelKind::bkSoft, TBevelCut::bvLowered, TBevelCut::bvRaised,
     TBevelEdges{beRight, beBottom}, 1, 1, {1, 1, 3, 3}},
};

void SetRing(TBaseLazyTree& tree, const TRingCase& c)
{
    tree.SetBevelKind(c.Kind);
    tree.SetBevelInner(c.Inner);
    tree.SetBevelOuter(c.Outer);
    tree.SetBevelEdges(c.Edges);
    tree.SetBevelWidth(c.BevelWidth);
    tree.SetBorderWidth(c.BorderWidth);
}

} // namespace

// The ring takes its widths from the bevels on their edges and the border width all round; the
// header, the scroll bars and the client area move inside it, in both reading directions.
TEST(BevelRing, TheHeaderScrollBarsAndClientAreaLieInsideIt)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        for (const TRingCase& c : RingCases) {
            SCOPED_TRACE(std::string(c.Name) + (direction == Qt::RightToLeft ? ", right to left" : ""));
            TRingTree tree;
            tree.setLayoutDirection(direction);
            QCoreApplication::processEvents();
            const QSize client(tree.ClientWidth(), tree.ClientHeight());
            SetRing(tree, c);
            QCoreApplication::processEvents();
            EXPECT_EQ(tree.BevelRing(), c.Ring);
            EXPECT_EQ(tree.ClientWidth(), client.width() - c.Ring.left() - c.Ring.right());
            EXPECT_EQ(tree.ClientHeight(), client.height() - c.Ring.top() - c.Ring.bottom());

            const TPoint insets = tree.BorderInsets();
            const QRect inner = tree.rect().adjusted(-insets.X, -insets.Y, insets.X, insets.Y) - c.Ring;
            const TRect expectedHeader{inner.left(), inner.top(), inner.right() + 1, inner.top() + 20};
            EXPECT_EQ(tree.HeaderRect(), expectedHeader);
            EXPECT_EQ(tree.Header().Widget()->geometry(), expectedHeader.ToQt());
            const QScrollBar* bar = tree.verticalScrollBar();
            ASSERT_TRUE(bar->isVisible());
            const QRect barRect(bar->mapTo(&tree, QPoint(0, 0)), bar->size());
            if (direction == Qt::LeftToRight)
                EXPECT_EQ(barRect.right(), inner.right()) << "the bar ends at the ring";
            else
                EXPECT_EQ(barRect.left(), inner.left()) << "the bar starts at the ring";
            EXPECT_LE(barRect.bottom(), inner.bottom());
            const QRect area(tree.viewport()->mapTo(&tree, QPoint(0, 0)), tree.viewport()->size());
            EXPECT_TRUE(inner.contains(area)) << "the client area lies inside the ring";
        }
    }
}

// A flat bevel of width 2 on each side and a border of 3 paint, from the border inwards: the
// outer and the inner bevel in the shadow colour, then the border colour, then the tree.
TEST(BevelRing, PaintsItsBevelsAndBorderColour)
{
    TRingTree tree;
    SetRing(tree, RingCases[0]);
    QCoreApplication::processEvents();
    const QImage shot = tree.grab().toImage();
    const TPoint insets = tree.BorderInsets();
    const int y = tree.height() / 2;
    const int x = tree.width() / 2;
    const QColor shadow = ToQColor(clBtnShadow);
    const QColor border = ToQColor(clRed);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const QColor expected = i < 4 ? shadow : border;
        EXPECT_EQ(QColor(shot.pixel(-insets.X + i, y)), expected) << "left";
        EXPECT_EQ(QColor(shot.pixel(tree.width() - 1 + insets.X - i, y)), expected) << "right";
        EXPECT_EQ(QColor(shot.pixel(x, -insets.Y + i)), expected) << "top";
        EXPECT_EQ(QColor(shot.pixel(x, tree.height() - 1 + insets.Y - i)), expected) << "bottom";
    }
    EXPECT_NE(QColor(shot.pixel(-insets.X + 7, y)), border) << "the ring ends after seven pixels";
}

// Copying settings takes the bevels and the border width, and with them the same client area.
TEST(BevelRing, CopyingSettingsTakesTheRing)
{
    TRingTree source;
    SetRing(source, RingCases[4]);
    TRingTree target;
    target.CopySettingsFrom(source);
    EXPECT_EQ(target.BevelKind(), TBevelKind::bkSoft);
    EXPECT_EQ(target.BevelInner(), TBevelCut::bvLowered);
    EXPECT_EQ(target.BevelOuter(), TBevelCut::bvRaised);
    EXPECT_EQ(target.BevelEdges(), (TBevelEdges{beRight, beBottom}));
    EXPECT_EQ(target.BevelWidth(), 1);
    EXPECT_EQ(target.BorderWidth(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(target.ClientWidth(), source.ClientWidth());
    EXPECT_EQ(target.HeaderRect(), source.HeaderRect());
}

namespace {

// The width inside the border that the client area and the vertical bar leave to the ring.
int RingWidthLeft(TRingTree& tree)
{
    QCoreApplication::processEvents();
    const QScrollBar* bar = tree.verticalScrollBar();
    const int inside = tree.viewport()->width() + (bar->isVisible() ? bar->width() : 0);
    return tree.width() + 2 * tree.BorderInsets().X - inside;
}

} // namespace

// A style set on the tree while it has a ring keeps the ring, and the tree's look follows that
// style; taking the ring away leaves the tree with the style it was given.
TEST(BevelRing, AStyleSetOnTheTreeKeepsTheRing)
{
    const std::unique_ptr<QStyle> classic(QStyleFactory::create("windows"));
    ASSERT_TRUE(classic);
    TRingTree tree;
    tree.TreeOptions().SetPaintOptions(tree.TreeOptions().PaintOptions() + toThemeAware);
    SetRing(tree, RingCases[0]);
    EXPECT_EQ(RingWidthLeft(tree), 14);
    tree.setStyle(classic.get());
    EXPECT_EQ(RingWidthLeft(tree), 14) << "the ring stays with the new style";
    EXPECT_FALSE(tree.TreeStates().Contains(tsUseThemes)) << "the classic look counts";
    tree.SetBorderWidth(0);
    tree.SetBevelKind(TBevelKind::bkNone);
    EXPECT_EQ(tree.style(), classic.get());
    EXPECT_EQ(RingWidthLeft(tree), 0);
    tree.setStyle(nullptr);
}

// Beside a bevel, an automatically sized header's last column draws no right border.
TEST(BevelRing, TheLastHeaderColumnHasNoRightBorderBesideABevel)
{
    for (const TBevelKind kind : {TBevelKind::bkNone, TBevelKind::bkFlat}) {
        SCOPED_TRACE(kind == TBevelKind::bkNone ? "no bevel" : "a bevel");
        TRingTree tree;
        tree.Header().SetStyle(TLTHeaderStyle::hsFlatButtons);
        tree.Header().SetBackground(clWhite);
        tree.Header().SetOptions(tree.Header().Options() + hoAutoResize);
        tree.SetBevelKind(kind);
        const int width = tree.Header().Columns().ColumnAt(0)->Width();
        QImage image(width + 10, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        tree.Header().Columns().PaintHeaderTo(painter, {0, 0, width + 10, 20});
        painter.end();
        int dark = 0;
        for (int x = width - 2; x < width; ++x)
            dark += qGray(image.pixel(x, 10)) < 200;
        EXPECT_EQ(dark > 0, kind == TBevelKind::bkNone);
    }
}
