// The scroll offsets of TBaseLazyTree, its scroll bars, the header area above the client area
// and the reaction to size changes.

#include "TreeView/Source/core/LazyTree.h"

#include "TreeView/Source/core/LTScrollBarOptions.h"
#include "TreeView/Source/header/LTHeader.h"

#include "Platform/controls/ControlDrag.h"
#include "Platform/graphics/ImgList.h"

#include <QCursor>
#include <QPoint>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWidget>
#include <algorithm>

namespace {
bool Allows(TScrollStyle style, bool vertical)
{
    return style == TScrollStyle::ssBoth || style == (vertical ? TScrollStyle::ssVertical : TScrollStyle::ssHorizontal);
}
} // namespace

void TBaseLazyTree::SetOffsetX(int value)
{
    ApplyScrollOffset({value, FOffsetY});
}

void TBaseLazyTree::SetOffsetY(int value)
{
    ApplyScrollOffset({FOffsetX, value});
}

bool TBaseLazyTree::ApplyScrollOffset(TPoint offset, TScrollUpdateOptions options, const TRect* clipRect)
{
    const int x = std::clamp(offset.X, std::min(0, ClientWidth() - FRangeX), 0);
    const int y = std::clamp(offset.Y, std::min(0, ClientHeight() - FRangeY), 0);
    const int dx = x - FOffsetX;
    const int dy = y - FOffsetY;
    if (dx == 0 && dy == 0)
        return false;
    FOffsetX = x;
    FOffsetY = y;
    CancelHint();
    if (FUpdateDepth == 0 && WindowExists()) {
        // The image of a drag between controls is out of the way while the rows move, so that
        // no copy of it moves with them.
        QWidget* dragImage = DraggingControl() ? DragImageWindow() : nullptr;
        const bool hideDragImage = dragImage && dragImage->isVisible();
        if (hideDragImage)
            dragImage->hide();
        if (options.Contains(suoScrollClientArea)) {
            const QRect area = clipRect ? clipRect->ToQt() : viewport()->rect();
            const int fixedWidth =
                FHeader && FHeader->Columns().Count() > 0 ? FHeader->Columns().FixedColumnsWidth() : 0;
            if (HasOption(toShowBackground) && !FBackground.isNull()) {
                // The picture stays where it is, so nothing is scrolled: the controls on the rows
                // move by hand and the whole client is painted again.
                viewport()->setUpdatesEnabled(false);
                for (QWidget* child : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                    if (!child->isWindow())
                        child->move(child->pos() + QPoint(dx, dy));
                viewport()->setUpdatesEnabled(true);
                InvalidateClient();
            } else if (dx == 0 || fixedWidth == 0) {
                // Without a clip rectangle the controls on the rows move with them.
                if (clipRect)
                    viewport()->scroll(dx, dy, area);
                else
                    viewport()->scroll(dx, dy);
            } else {
                // The fixed columns stay; only the part right of them moves sideways.
                const QRect movable = area.intersected(QRect(fixedWidth, 0, viewport()->width() - fixedWidth,
                                                             viewport()->height()));
                viewport()->scroll(dx, 0, movable);
                if (dy != 0)
                    viewport()->scroll(0, dy, area);
            }
        }
        if (options.Contains(suoUpdateNCArea)) {
            if (dx != 0 && FHeader && options.Contains(suoRepaintHeader))
                FHeader->RepaintHeader();
            FSyncingScrollBars = true;
            if (dx != 0 && !FStates.Contains(tsSizing))
                horizontalScrollBar()->setValue(-FOffsetX);
            FSyncingScrollBars = false;
            if (dy != 0 && !FStates.Contains(tsSizing) && !FStates.Contains(tsThumbTracking)) {
                const bool repaintBars = options.Contains(suoRepaintScrollbars);
                RefreshVerticalScrollBar(repaintBars);
                // why: without columns the width to scroll is that of the rows now shown; a long
                // row scrolled into view must become reachable sideways.
                if ((!FHeader || FHeader->Columns().Count() == 0) && !MouseSelecting())
                    RefreshHorizontalScrollBar(repaintBars);
            }
        }
        if (hideDragImage)
            dragImage->show();
    }
    PositionEditor();
    const QPoint cursor = viewport()->mapFromGlobal(QCursor::pos());
    if (viewport()->rect().contains(cursor) && viewport()->underMouse())
        TrackHotNode(cursor.x(), cursor.y());
    FireScroll(dx, dy);
    return true;
}

void TBaseLazyTree::scrollContentsBy(int, int)
{
    if (!FSyncingScrollBars)
        ApplyScrollOffset({-horizontalScrollBar()->value(), -verticalScrollBar()->value()});
}

void TBaseLazyTree::ApplyScrollBarPolicies()
{
    const TScrollStyle bars = FScrollBarOptions->ScrollBars();
    const Qt::ScrollBarPolicy shown =
        FScrollBarOptions->AlwaysVisible() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
    setHorizontalScrollBarPolicy(Allows(bars, false) ? shown : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Allows(bars, true) ? shown : Qt::ScrollBarAlwaysOff);
}

void TBaseLazyTree::RefreshScrollBars(bool doRepaint)
{
    if (!WindowExists())
        return;
    RefreshVerticalScrollBar(doRepaint);
    RefreshHorizontalScrollBar(doRepaint);
}

void TBaseLazyTree::RefreshVerticalScrollBar(bool doRepaint)
{
    if (FRoot->SubtreeHeight < FDefaultNodeHeight)
        FRoot->SubtreeHeight = FDefaultNodeHeight;
    FRangeY = static_cast<int>(FRoot->SubtreeHeight - FRoot->RowHeight);
    QScrollBar* bar = verticalScrollBar();
    FSyncingScrollBars = true;
    if (!Allows(FScrollBarOptions->ScrollBars(), true)) {
        FSyncingScrollBars = false;
        FireShowScrollbar(SB_VERT, false);
        SetOffsetY(FOffsetY);
        return;
    }
    const int page = ClientHeight();
    const bool needed = page < FRangeY;
    bar->setRange(0, std::max(0, FRangeY - page));
    bar->setPageStep(std::max(0, page + 1));
    bar->setSingleStep(FScrollBarOptions->VerticalIncrement());
    bar->setEnabled(needed);
    FSyncingScrollBars = false;
    FireShowScrollbar(SB_VERT, needed || FScrollBarOptions->AlwaysVisible());
    SetOffsetY(FOffsetY);
    FSyncingScrollBars = true;
    bar->setValue(-FOffsetY);
    FSyncingScrollBars = false;
    if (doRepaint)
        bar->update();
}

void TBaseLazyTree::RefreshHorizontalScrollBar(bool doRepaint)
{
    FRangeX = (FHeader && FHeader->Columns().Count() > 0) ? FHeader->Columns().TotalColumnWidth()
                                                          : WidestVisibleRowRight();
    QScrollBar* bar = horizontalScrollBar();
    if (!Allows(FScrollBarOptions->ScrollBars(), false)) {
        FireShowScrollbar(SB_HORZ, false);
        SetOffsetX(FOffsetX);
        return;
    }
    const int page = ClientWidth();
    const bool needed = page < FRangeX;
    FSyncingScrollBars = true;
    bar->setRange(0, std::max(0, FRangeX - page));
    bar->setPageStep(std::max(0, page + 1));
    bar->setSingleStep(FScrollBarOptions->HorizontalIncrement());
    bar->setEnabled(needed);
    FSyncingScrollBars = false;
    FireShowScrollbar(SB_HORZ, needed || FScrollBarOptions->AlwaysVisible());
    SetOffsetX(FOffsetX);
    FSyncingScrollBars = true;
    bar->setValue(-FOffsetX);
    FSyncingScrollBars = false;
    if (doRepaint)
        bar->update();
}

int TBaseLazyTree::WidestVisibleRowRight()
{
    // The rows in the client area decide the width, as only they are known without a full walk.
    int widest = 0;
    int rowY = 0;
    // why: initialising a node may open it, give it children or change its height, all of which
    // decide which rows are measured and how far they reach. Until the tree has painted once its
    // rows are not on the screen: it initialises nothing then, as a tree without a window would,
    // and leaves that to the first paint, which initialises each row before anything else of it.
    const bool prepare = FPaintedOnce;
    PLazyNode node = NodeAtY(0, true, &rowY);
    if (prepare && node && !node->Has(nsReady))
        PrepareNode(node);
    int y = rowY;
    // why: the image columns are reserved whenever their lists are set, so that the widest row
    // does not depend on which of the shown nodes happen to have an image.
    const int imageWidth = FImages ? FImages->Width() + 2 : 0;
    const int stateWidth = FStateImages ? FStateImages->Width() + 2 : 0;
    while (node && y < ClientHeight()) {
        int right = (DepthOfNode(node) + (HasOption(toShowRoot) ? 1 : 0)) * static_cast<int>(FIndent) + FMargin +
                    stateWidth + imageWidth;
        if (HasCheckControl(node))
            right += CheckImageWidth() + 2;
        right += NodeContentWidth(node, NoColumn, &Canvas());
        widest = std::max(widest, right);
        y += node->RowHeight;
        node = prepare ? NextVisibleAfter(node) : NextVisibleAfterRaw(node);
    }
    return widest;
}

TPoint TBaseLazyTree::BorderInsets() const
{
    // The frame the style draws around the window (plain, raised or sunken) is the border; the
    // ring inside it is not.
    if (frameShape() == QFrame::NoFrame)
        return {0, 0};
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect inner = LookStyle()->subElementRect(QStyle::SE_ShapedFrameContents, &option, this);
    return {option.rect.left() - inner.left(), option.rect.top() - inner.top()};
}

void TBaseLazyTree::ComputeHeaderArea()
{
    if (!FHeader)
        return;
    TLTHeaderWidget* widget = FHeader->Widget();
    const bool shown = FHeader->Options().Contains(hoVisible);
    const int height = shown ? FHeader->Height() : 0;
    const TPoint insets = BorderInsets();
    const QMargins ring = BevelRing();
    FHeaderRect = {-insets.X + ring.left(), -insets.Y + ring.top(), width() + insets.X - ring.right(), 0};
    FHeaderRect.Bottom = FHeaderRect.Top + height;
    // why: the header lies above the client area as the window frame's top part, so the vertical
    // scroll bar starts below it; a spacer of the header's height takes its place in the bar.
    if (!FHeaderSpacer) {
        FHeaderSpacer = new QWidget;
        addScrollBarWidget(FHeaderSpacer, Qt::AlignTop);
    }
    FHeaderSpacer->setFixedHeight(height);
    FHeaderSpacer->setVisible(shown);
    setViewportMargins(0, height, 0, 0);
    if (shown) {
        const QRect area = viewport()->geometry();
        widget->setGeometry(FHeaderRect.ToQt());
        widget->show();
        widget->raise();
        FHeader->Columns().ApplySpringColumns(area.width());
    } else {
        widget->hide();
    }
}

void TBaseLazyTree::Resize()
{
    TQtScrollControl<QAbstractScrollArea>::Resize();
    ShiftTreeStates(tsSizing, {});
    ComputeHeaderArea();
    RefreshScrollBars(false);
    if (!FHeader || FHeader->Columns().Count() == 0)
        PositionEditor();
    ShiftTreeStates({}, tsSizing);
}
