// Hints of TBaseLazyTree: whether a node hint, a column hint or a tooltip for a cell whose text
// does not fit is shown, where, and for which cursor area; the effective hint animation.

#include "TreeView/Source/core/LazyTree.h"

#include "TreeView/Source/header/LTHeader.h"
#include "TreeView/Source/paint/LTBlend.h"
#include "TreeView/Source/paint/LTHintWindow.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPointer>
#include <QScreen>
#include <QToolTip>

std::unique_ptr<TLazyTreeHintWindow> TBaseLazyTree::HintWindowClassToUse()
{
    return std::make_unique<TLazyTreeHintWindow>();
}

// Resolves hatSystemDefault from Qt's tooltip effects: with tooltip animation off the result is
// hatNone, with fading on it is hatFade, otherwise hatSlide. A fade, whether resolved here or set
// in FHintAnimation, becomes hatSlide when MMXAvailable() is false.
THintAnimationType TBaseLazyTree::HintAnimationToUse() const
{
    THintAnimationType animation = FHintAnimation;
    if (animation == THintAnimationType::hatSystemDefault) {
        if (!QApplication::isEffectEnabled(Qt::UI_AnimateTooltip))
            animation = THintAnimationType::hatNone;
        else if (QApplication::isEffectEnabled(Qt::UI_FadeTooltip))
            animation = THintAnimationType::hatFade;
        else
            animation = THintAnimationType::hatSlide;
    }
    if (animation == THintAnimationType::hatFade && !MMXAvailable())
        animation = THintAnimationType::hatSlide;
    return animation;
}

bool TBaseLazyTree::viewportEvent(QEvent* e)
{
    // Tooltip requests are taken here and handed to ShowHintAt in viewport coordinates, and
    // returning true keeps Qt from showing a tooltip of its own. While the tree is being
    // destroyed, they go to the base class instead.
    if (e->type() == QEvent::ToolTip && !ComponentState().Contains(csDestroying)) {
        const auto* help = static_cast<QHelpEvent*>(e);
        ShowHintAt(TPoint::FromQt(help->pos()));
        return true;
    }
    return TQtScrollControl<QAbstractScrollArea>::viewportEvent(e);
}

void TBaseLazyTree::CancelHint()
{
    // Both the Qt tooltip (used for the default hint) and the tree's own window are hidden.
    // FLastHintRect is emptied so the next ShowHintAt does not take its early return.
    QToolTip::hideText();
    if (FHintWindow)
        FHintWindow->CancelHint();
    FLastHintRect = {};
    ShiftTreeStates({}, tsHint);
}

bool TBaseLazyTree::HintShown() const
{
    return FHintWindow && FHintWindow->isVisible();
}

void TBaseLazyTree::SetShowHint(bool value)
{
    FShowHint = value;
    if (!value)
        CancelHint();
}

void TBaseLazyTree::ShowHintAt(TPoint p)
{
    // While a hint is up and the cursor stays inside the rectangle it was shown for, nothing is
    // recomputed, so the window keeps still as the mouse moves within one cell or over the client
    // area.
    if (FShowHint && HintShown() && FLastHintRect.Contains(p))
        return;
    TLTHitRecord hit;
    HitTestAt(p.X, p.Y, true, hit);
    bool allowed = hasFocus() || isActiveWindow() || QApplication::activeWindow() != nullptr;
    if (FStates.Contains(tsEditing) && hit.HitNode == FFocusNode)
        allowed = false;
    QWidget* grabber = QWidget::mouseGrabber();
    // Any mouse grab by another widget, a drag, rubber-band selection, scrolling or any header
    // state counts as busy; no hint is shown then, and one already showing is cancelled.
    const bool busy = (grabber && grabber != viewport()) || DragInProgress() || MouseSelecting() ||
                      FStates.Contains(tsScrolling) || (FHeader && !FHeader->States().Empty());
    if (!allowed || !FShowHint || busy) {
        CancelHint();
        return;
    }
    TLTHintData data;
    data.OwnerTree = this;
    TRect cursorRect;
    TRect place; // client rectangle the window's upper left corner goes to
    bool tooltipPlacement = false;
    const std::string shortHint = GetShortHint(Hint());
    TLazyTreeColumns* columns = FHeader && FHeader->Columns().Count() > 0 ? &FHeader->Columns() : nullptr;
    // Without columns any hit counts. With columns the point must lie over a column (HitColumn >=
    // 0).
    const bool validColumn = !columns || hit.HitColumn >= 0;
    if (FHintMode != TLTHintMode::hmDefault && hit.HitNode && validColumn) {
        // The horizontal span the cell may use is the whole client width, or the column's edges.
        // With toAutoSpanColumns it is widened over following empty shown columns: column edges
        // 100..200 plus an empty next column 80 wide give 100..280.
        int rangeLeft = 0;
        int rangeRight = ClientWidth();
        if (columns) {
            columns->ColumnEdges(hit.HitColumn, rangeLeft, rangeRight);
            if (HasOption(toAutoSpanColumns))
                for (TColumnIndex next = columns->NextShownColumn(hit.HitColumn);
                     next >= 0 && FireGetCellIsEmpty(hit.HitNode, next); next = columns->NextShownColumn(next))
                    rangeRight += columns->ColumnAt(next)->Width();
        }
        data.HintNode = hit.HitNode;
        data.HintColumn = hit.HitColumn;
        if (FHintMode == TLTHintMode::hmTooltip) {
            // Wrapped text gets a tooltip only over its label, laid over the whole cell.
            if (hit.HitNode->Has(nsWrapText)) {
                if (hit.HitParts.Contains(htOnLabel)) {
                    cursorRect = NodeDisplayRect(hit.HitNode, hit.HitColumn, false);
                    place = cursorRect;
                }
            } else {
                const TRect text = NodeDisplayRect(hit.HitNode, hit.HitColumn, true, true);
                const bool inside = text.Contains(p) && p.X >= rangeLeft && p.X < rangeRight;
                // The text counts as cut off when it crosses the span's right edge (never past the
                // client width), the span's left edge, or the top or bottom of the client area.
                // Text 120..310 in the span 100..280 gives 310 > 280, so the tooltip covers the
                // text.
                const bool truncated = text.Right > std::min(rangeRight, ClientWidth()) || text.Left < rangeLeft ||
                                       text.Top < 0 || text.Bottom > ClientHeight();
                if (inside && truncated) {
                    cursorRect = text;
                    place = text;
                }
            }
            // This is set even when no cell qualified; cursorRect then stays empty, and the hint
            // is cancelled further down.
            tooltipPlacement = true;
        } else {
            // For the other node modes, the cell is clipped to the span and the window's top-left
            // goes 2 pixels below the cell, at its left edge.
            cursorRect = NodeDisplayRect(hit.HitNode, hit.HitColumn, false);
            cursorRect.Left = std::max(cursorRect.Left, rangeLeft);
            cursorRect.Right = std::min(cursorRect.Right, rangeRight);
            place = {cursorRect.Left, cursorRect.Bottom + 2, cursorRect.Right, cursorRect.Bottom + 2};
        }
    } else if ((FHintMode == TLTHintMode::hmDefault || FHintMode == TLTHintMode::hmHintAndDefault) &&
               !shortHint.empty()) {
        data.DefaultText = QString::fromStdString(shortHint);
        // The whole client area is the cursor rectangle, so the default hint stays up while the
        // mouse moves anywhere in the tree. The window goes 20 pixels below the cursor.
        cursorRect = ClientRect();
        place = {p.X, p.Y + 20, p.X, p.Y + 20};
    }
    // An empty cursor rectangle means neither a node hint nor a default hint applies here.
    if (cursorRect.IsEmpty()) {
        CancelHint();
        return;
    }
    const QPointer<TBaseLazyTree> alive(this);
    ShowHintWindow(data, place.TopLeft(), tooltipPlacement);
    // why: a hint animation lets events through; one may have destroyed the tree.
    if (!alive)
        return;
    // The rectangle is kept only if the window really became visible, and tsHint is set to match
    // HintShown().
    FLastHintRect = HintShown() ? cursorRect : TRect{};
    if (HintShown())
        ShiftTreeStates(tsHint, {});
    else
        ShiftTreeStates({}, tsHint);
}

void TBaseLazyTree::ShowHintWindow(const TLTHintData& data, TPoint clientPlace, bool tooltip)
{
    // The window is created on first use and then kept for reuse.
    if (!FHintWindow)
        FHintWindow = HintWindowClassToUse();
    const QScreen* screen = this->screen();
    // Hints may take half the width of the screen's available area, or 400 pixels when the tree
    // has no screen.
    const int maxWidth = screen ? screen->availableGeometry().width() / 2 : 400;
    TRect r = FHintWindow->CalcHintRect(maxWidth, data);
    // An empty rectangle from CalcHintRect means there is nothing to show.
    if (r.IsEmpty()) {
        FHintWindow->CancelHint();
        return;
    }
    // A tooltip's rectangle starts at (-1, -1): its frame lies around the text.
    const TPoint at = ClientToScreen(clientPlace);
    // A tooltip keeps its own origin, so its frame lands around text placed at clientPlace. Any
    // other window is shifted so its top-left corner lands exactly at clientPlace.
    OffsetRect(r, at.X + (tooltip ? 0 : -r.Left), at.Y + (tooltip ? 0 : -r.Top));
    // A running animation is told to stop by swapping tsInAnimation for tsCancelHintAnimation
    // before the new hint starts.
    if (FStates.Contains(tsInAnimation))
        ShiftTreeStates(tsCancelHintAnimation, tsInAnimation);
    const QPointer<TBaseLazyTree> alive(this);
    FHintWindow->ActivateHint(r);
    if (!alive)
        return;
    // The cancel request is dropped once the new hint has been activated, so it cannot stop this
    // hint's animation.
    ShiftTreeStates({}, tsCancelHintAnimation);
}

void TBaseLazyTree::HeaderMouseMovedForHint(TPoint p)
{
    // Nothing happens when hints are off, the header lacks hoShowHint, a non-tooltip hint window
    // is not yet gone, or any mouse button is held.
    if (!FShowHint || !FHeader || !FHeader->Options().Contains(hoShowHint) ||
        (!HintWindowGone() && FHintMode != TLTHintMode::hmTooltip) || QApplication::mouseButtons() != Qt::NoButton)
        return;
    int left = 0;
    int right = 0;
    const TColumnIndex column = FHeader->Columns().ColumnAndBoundsAt(p.X, left, right, true);
    // The hint of this column is up already.
    if (HintShown() && !FHintWindow->HintData().HintNode && FHintWindow->HintData().HintColumn == column)
        return;
    ShowHeaderHint(p);
}

void TBaseLazyTree::ShowHeaderHint(TPoint p)
{
    TLazyTreeColumns* columns = FHeader && FHeader->Columns().Count() > 0 ? &FHeader->Columns() : nullptr;
    if (!columns || !FShowHint || !FHeader->Options().Contains(hoShowHint) ||
        QApplication::mouseButtons().testFlag(Qt::LeftButton)) {
        CancelHint();
        return;
    }
    int left = 0;
    int right = 0;
    // ColumnAndBoundsAt fills left and right with the column's bounds; left becomes the hint's x
    // position.
    const TColumnIndex column = columns->ColumnAndBoundsAt(p.X, left, right, true);
    const TLazyTreeColumn* c = columns->ColumnAt(column);
    if (!c || c->Hint().isEmpty()) {
        CancelHint();
        return;
    }
    TLTHintData data;
    data.OwnerTree = this;
    data.HintColumn = column;
    data.DefaultText = c->Hint();
    const QPointer<TBaseLazyTree> alive(this);
    // The header hint goes to the column's left edge at client y 0, always with non-tooltip
    // placement.
    ShowHintWindow(data, {left, 0}, false);
    // The rectangle is cleared so that the next ShowHintAt over the tree recomputes instead of
    // keeping the header hint up.
    if (alive)
        FLastHintRect = {};
}
