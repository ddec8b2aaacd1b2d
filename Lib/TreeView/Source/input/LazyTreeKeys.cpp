// Keyboard handling of TBaseLazyTree: navigation with selection and expansion, column moves,
// check boxes pressed by Space, the editing, help, popup and expand keys, and the characters fed
// to the type-ahead search.

#include "TreeView/Source/core/LazyTree.h"
#include "TreeView/Source/core/LTFrameStyle.h"

#include "TreeView/Source/header/LTHeader.h"

#include "Platform/core/Application.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVariant>
#include <QWidget>

namespace {

// A tree parent answers with its HelpContext(). Any other widget answers with its "HelpContext"
// property, which gives 0 when the property is absent.
int ParentHelpContext(const QWidget* parent)
{
    if (const auto* tree = dynamic_cast<const TBaseLazyTree*>(parent))
        return tree->HelpContext();
    return parent->property("HelpContext").toInt();
}

// These keys go to HandleNavigationKey and every other key goes to HandleCommandKey. Backspace and
// Tab count as navigation because they move the focus.
bool IsNavigationKey(WORD key)
{
    switch (key) {
    case VK_BACK:
    case VK_TAB:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        return true;
    default:
        return false;
    }
}

} // namespace

bool TBaseLazyTree::event(QEvent* e)
{
    // The character a key makes with Ctrl released decides whether it counts as a numeric-pad
    // operator key; the message carries only the virtual key.
    if (e->type() == QEvent::KeyPress)
        FLastQtKey = static_cast<QKeyEvent*>(e)->key();
    // A style set from outside while the tree has a ring: the frame style stands in for it.
    if (e->type() == QEvent::StyleChange && !FSwitchingStyle && FFrameStyle && style() != FFrameStyle.get() &&
        !BevelRing().isNull())
        ApplyFrameRing();
    // The window is made (polished) once the subclass stands, and the style may change later.
    if (e->type() == QEvent::Polish || e->type() == QEvent::StyleChange)
        ApplyThemeState();
    // A change of layout direction reapplies the bidirectional mode.
    if (e->type() == QEvent::LayoutDirectionChange)
        ApplyBiDiMode();
    if (e->type() == QEvent::Paint) {
        // The frame first, then the ring inside it.
        const bool handled = TQtScrollControl<QAbstractScrollArea>::event(e);
        // The painter works on the widget itself, not the viewport, and only after the base class
        // has painted, so the border lies on top. The base class's result is what gets returned.
        QPainter painter(this);
        DrawBevelBorder(painter);
        return handled;
    }
    return TQtScrollControl<QAbstractScrollArea>::event(e);
}

void TBaseLazyTree::keyPressEvent(QKeyEvent* event)
{
    // Keys the tree left alone travel on to the parent (a dialog's Escape and Return).
    event->ignore();
}

LRESULT TBaseLazyTree::NativeDialogCode() const
{
    // Arrows and characters are always wanted, Tab only when FWantTabs is set.
    return DLGC_WANTARROWS | DLGC_WANTCHARS | (FWantTabs ? LRESULT{DLGC_WANTTAB} : LRESULT{0});
}

void TBaseLazyTree::KeyDown(WORD& key, TShiftState shift)
{
    // The base class runs first and may consume the key by zeroing it. Zeroing it here after the
    // tree handles it keeps later handlers from acting on it too.
    TQtScrollControl<QAbstractScrollArea>::KeyDown(key, shift);
    if (key != 0 && HandleTreeKey(key, shift))
        key = 0;
}

void TBaseLazyTree::KeyUp(WORD& key, TShiftState shift)
{
    TQtScrollControl<QAbstractScrollArea>::KeyUp(key, shift);
    // Releasing Space ends a keyboard check press begun in HandleCommandKey. The node is handed
    // over only if the focus is still on it; otherwise the press is released with no node.
    if (key == VK_SPACE && FStates.Contains(tsKeyCheckPending)) {
        ShiftTreeStates({}, tsKeyCheckPending);
        ReleaseCheckControl(FCheckNode == FFocusNode ? FCheckNode : nullptr);
    }
}

void TBaseLazyTree::KeyPress(char32_t& key)
{
    // The pending flag is set on key-down, so this character is the one that key produced. It is
    // fed to the type-ahead search and the flag is then cleared.
    if (FStates.Contains(tsIncrementalSearchPending)) {
        IncrementalSearchKey(key);
        ShiftTreeStates({}, tsIncrementalSearchPending);
    }
    TQtScrollControl<QAbstractScrollArea>::KeyPress(key);
}

bool TBaseLazyTree::HandleTreeKey(WORD key, TShiftState shift)
{
    // why: a key the application's handler took is used; it must not travel on to the window,
    // where it would run the same key's command as well.
    if (!FireKeyAction(key, shift))
        return true;
    // Any key other than Space aborts a keyboard check press, and the node is redrawn at once so
    // it no longer looks pressed.
    if (FStates.Contains(tsKeyCheckPending) && key != VK_SPACE) {
        ShiftTreeStates({}, tsKeyCheckPending);
        PLazyNode pressed = FCheckNode;
        CancelCheckPress();
        RedrawNodeNow(pressed);
    }
    if (IsNavigationKey(key))
        return HandleNavigationKey(key, shift);
    return HandleCommandKey(key, shift);
}

bool TBaseLazyTree::HandleNavigationKey(WORD key, TShiftState shift)
{
    const bool ctrl = shift.Contains(ssCtrl);
    const bool shiftSelect = shift.Contains(ssShift) && HasOption(toMultiSelect) && !FStates.Contains(tsEditing);
    // Page and Home/End keys with Shift selection extend a range after the move through
    // ToggleRangeSelection. Left can also turn this on further down.
    bool rangeKey = (key == VK_PRIOR || key == VK_NEXT || key == VK_END || key == VK_HOME) && shiftSelect;
    const bool repaintAll = rangeKey || FSelectionCount > 1;
    const bool gridKeys = HasOption(toGridExtensions);
    // The selection is kept only when a modifier allows extending it and multiselect is on. With
    // toGridExtensions only Shift counts. Backspace and Tab always clear. Ctrl+Down keeps the
    // selection without grid keys and clears it with them.
    const bool clearSelection = !(!shift.Empty() && (!gridKeys || shift.Contains(ssShift)) &&
                                  HasOption(toMultiSelect) && key != VK_BACK && key != VK_TAB);
    PLazyNode oldFocus = FFocusNode;
    // With no focus but a modifier held, the first visible node acts as the old focus, so a range
    // has a starting point.
    if (!oldFocus && !shift.Empty())
        oldFocus = FirstVisibleNode();
    // The range anchor falls back to the first selected node, or to the first node when nothing is
    // selected.
    if (!FRangeAnchor)
        FRangeAnchor = FSelectionCount > 0 ? FirstSelectedNode() : FirstNode();
    const PLazyNode focusBefore = FFocusNode;
    TLazyTreeColumns* columns = FHeader && FHeader->Columns().Count() > 0 ? &FHeader->Columns() : nullptr;
    const int clientHeight = ClientHeight();

    // Focuses `target` as the arrow keys do: an edit ends first, the main column is taken when none is.
    // why: a range key leaves the old focus alone; the range toggle after the key decides it, and a
    // deselection here would leave a hole in the range or a node outside it.
    auto focusVertically = [&](PLazyNode target, bool deselectOldAfterAnchor) {
        if (!target) {
            RepaintNode(FFocusNode);
            return;
        }
        // If the edit cannot be committed, the focus stays where it is.
        if (FStates.Contains(tsEditing) && !CommitNodeEdit())
            return;
        // Shrinking a Shift selection back toward the anchor unselects the node being left. With
        // the anchor at row 3 and the focus at row 5, Shift+Up unselects row 5 and focuses row 4.
        if (shiftSelect && !rangeKey && oldFocus && FRangeAnchor) {
            const int order = TreeOrderCompare(oldFocus, FRangeAnchor);
            if (deselectOldAfterAnchor ? order > 0 : order < 0)
                UnselectNode(oldFocus);
        }
        if (FFocusedColumn == NoColumn && FHeader)
            FFocusedColumn = FHeader->MainColumn();
        AssignFocusedNode(target);
    };
    // Walks visible nodes from the focus while the rows stay within one client height.
    auto pageWalk = [&](bool forward) {
        PLazyNode node = FFocusNode;
        if (!node)
            return forward ? LastVisibleNode() : FirstVisibleNode();
        // Row heights are summed from the focus. The walk stops before one client height is
        // exceeded, but always moves at least one row when a neighbour exists. With a client
        // height of 100 and rows 40 high, it moves two rows; with a 150-high row it still moves
        // one.
        int height = 0;
        for (;;) {
            PLazyNode next = forward ? NextVisibleAfter(node) : PreviousVisibleBefore(node);
            if (!next)
                break;
            height += GetRowHeight(forward ? node : next);
            if (height >= clientHeight && node != FFocusNode)
                break;
            node = next;
            if (height >= clientHeight)
                break;
        }
        return node;
    };
    // The column nearest to `start` walking inwards that the focus may move to (-1 without columns).
    auto allowedColumnFrom = [&](bool fromLeft, PLazyNode node, TColumnIndex& column) {
        // Returns false only when columns exist and FireFocusChanging rejects every shown column.
        // Without columns the column stays NoColumn.
        column = NoColumn;
        if (!columns)
            return true;
        for (TColumnIndex c = fromLeft ? columns->FirstShownColumn() : columns->LastShownColumn(); c >= 0;
             c = fromLeft ? columns->NextShownColumn(c) : columns->PreviousShownColumn(c))
            if (FireFocusChanging(FFocusNode, node, FFocusedColumn, c)) {
                column = c;
                return true;
            }
        return false;
    };

    switch (key) {
    case VK_BACK:
        // During a search, Backspace goes to the search as a character. Otherwise the focus moves
        // to the parent, but not above the top level.
        if (FStates.Contains(tsIncrementalSearching))
            ShiftTreeStates(tsIncrementalSearchPending, {});
        else if (FFocusNode && FFocusNode->ParentLink != FRoot)
            AssignFocusedNode(FFocusNode->ParentLink);
        break;
    case VK_TAB:
        // Tab walks the cells row by row, wrapping to the next or previous visible row, until
        // FireFocusChanging accepts a cell. It stops at either end of the tree.
        if (HasOption(toExtendedFocus) && columns && FFocusNode) {
            const bool back = shift.Contains(ssShift);
            PLazyNode node = FFocusNode;
            TColumnIndex column = FFocusedColumn;
            for (;;) {
                column = back ? columns->PreviousShownColumn(column) : columns->NextShownColumn(column);
                if (column < 0) {
                    node = back ? PreviousVisibleBefore(node) : NextVisibleAfter(node);
                    if (!node)
                        break;
                    column = back ? columns->LastShownColumn() : columns->FirstShownColumn();
                }
                if (FireFocusChanging(FFocusNode, node, FFocusedColumn, column)) {
                    FocusNodeAndColumn(node, column);
                    break;
                }
            }
        }
        break;
    case VK_PRIOR:
    case VK_NEXT: {
        const bool down = key == VK_NEXT;
        if (ctrl) {
            // Ctrl+PageUp/PageDown scroll by one client height without moving the focus; lowering
            // FOffsetY scrolls down.
            SetOffsetY(FOffsetY + (down ? -clientHeight : clientHeight));
            break;
        }
        focusVertically(pageWalk(down), !down);
        break;
    }
    case VK_HOME:
    case VK_END: {
        const bool home = key == VK_HOME;
        PLazyNode target = home ? FirstVisibleNode() : LastVisibleNode();
        TColumnIndex column = NoColumn;
        if (!allowedColumnFrom(home, target, column))
            break;
        // Ctrl+Home/End without grid keys only scroll: to the target row, and horizontally to the
        // start or to -FRangeX at the end.
        if (shift == TShiftState{ssCtrl} && !gridKeys) {
            if (target)
                MakeNodeVisible(target, HasOption(toCenterScrollIntoView), !HasOption(toDisableAutoscrollOnFocus));
            SetOffsetX(home ? 0 : -FRangeX);
            break;
        }
        // With grid keys, plain Home/End change only the column; Ctrl also moves to the first or
        // last node.
        if (!gridKeys || ctrl)
            focusVertically(target, !home);
        if (gridKeys && !HasOption(toFullRowSelect) && columns && column >= 0)
            AssignFocusedColumn(column);
        break;
    }
    case VK_LEFT:
    case VK_RIGHT: {
        const bool left = key == VK_LEFT;
        if (ctrl) {
            // Ctrl+Left/Right scroll sideways by one indent without moving the focus.
            SetOffsetX(FOffsetX + (left ? 1 : -1) * static_cast<int>(FIndent));
            break;
        }
        if (!FFocusNode) {
            AssignFocusedNode(FirstVisibleNode());
            break;
        }
        // In grid mode with extended focus, Left and Right move only between columns and stop at
        // the outermost one.
        if (HasOption(toExtendedFocus) && gridKeys && columns) {
            const TColumnIndex next =
                left ? columns->PreviousShownColumn(FFocusedColumn) : columns->NextShownColumn(FFocusedColumn);
            if (next >= 0)
                AssignFocusedColumn(next);
            break;
        }
        if (left) {
            // Left collapses an open node when no modifier is held, and otherwise moves to the
            // parent. With Shift, leaving a first child turns the move into a range. The node
            // being left is unselected when the parent lies after the anchor.
            if (FFocusNode->Has(nsOpen) && FFocusNode->Has(nsMayHaveChildren) && shift.Empty()) {
                FlipExpanded(FFocusNode);
            } else if (FFocusNode->ParentLink != FRoot) {
                PLazyNode parent = FFocusNode->ParentLink;
                if (shiftSelect) {
                    if (FFocusNode->SiblingIndex == 0)
                        rangeKey = true;
                    if (FRangeAnchor && TreeOrderCompare(parent, FRangeAnchor) > 0)
                        UnselectNode(FFocusNode);
                }
                AssignFocusedNode(parent);
            }
        } else {
            // Right expands a closed node when no modifier is held, and otherwise moves to the
            // first visible child.
            if (!FFocusNode->Has(nsOpen) && FFocusNode->Has(nsMayHaveChildren) && shift.Empty()) {
                FlipExpanded(FFocusNode);
            } else if (PLazyNode child = FirstVisibleChildOf(FFocusNode)) {
                if (shiftSelect && FRangeAnchor && TreeOrderCompare(child, FRangeAnchor) < 0)
                    UnselectNode(FFocusNode);
                AssignFocusedNode(child);
            }
        }
        break;
    }
    case VK_UP:
    case VK_DOWN: {
        const bool up = key == VK_UP;
        if (ctrl) {
            // Ctrl+Up/Down scroll by one default node height.
            SetOffsetY(FOffsetY + (up ? 1 : -1) * static_cast<int>(FDefaultNodeHeight));
            break;
        }
        PLazyNode target;
        if (FFocusNode)
            target = up ? PreviousVisibleBefore(FFocusNode) : NextVisibleAfter(FFocusNode);
        else
            target = up ? LastVisibleNode() : FirstVisibleNode();
        focusVertically(target, up);
        break;
    }
    default:
        break;
    }

    const bool focusMoved = FFocusNode != focusBefore;
    bool cleared = false;
    // The selection is not cleared when its only member is the focused node, still selected and
    // unmoved.
    if (clearSelection && !(FSelectionCount == 1 && !focusMoved && FFocusNode && FFocusNode->Has(nsPicked))) {
        DeselectAll();
        cleared = true;
    }
    // Without modifiers the anchor follows the focus, and the focus's depth is recorded for later
    // level-restricted selection.
    if (shift.Empty()) {
        FRangeAnchor = FFocusNode;
        FLastSelectionLevel = FFocusNode ? DepthOfNode(FFocusNode) : -1;
    }
    if (rangeKey && FFocusNode)
        ToggleRangeSelection(oldFocus, FFocusNode);
    // The new focus is selected when it moved or the selection was cleared.
    if (FFocusNode && (cleared || focusMoved) && !FFocusNode->Has(nsPicked))
        AddNodeToSelection(FFocusNode);
    if (repaintAll)
        InvalidateClient();
    return true;
}

bool TBaseLazyTree::HandleCommandKey(WORD key, TShiftState shift)
{
    const bool ctrl = shift.Contains(ssCtrl);
    // FLastQtKey, recorded in event(), turns the +, -, * and / characters into the numeric-pad
    // operator keys, wherever they sit on the keyboard.
    switch (FLastQtKey) {
    case Qt::Key_Asterisk:
        key = VK_MULTIPLY;
        break;
    case Qt::Key_Plus:
        key = VK_ADD;
        break;
    case Qt::Key_Minus:
        key = VK_SUBTRACT;
        break;
    case Qt::Key_Slash:
        key = VK_DIVIDE;
        break;
    default:
        break;
    }
    const bool searching = FStates.Contains(tsIncrementalSearching);
    const bool operatorKey = key == VK_MULTIPLY || key == VK_ADD || key == VK_SUBTRACT || key == VK_DIVIDE;
    // During a search, operator characters go to the search; returning false lets the character
    // through to KeyPress.
    if (searching && operatorKey) {
        ShiftTreeStates(tsIncrementalSearchPending, {});
        return false;
    }
    switch (key) {
    case VK_ESCAPE:
        // Escape cancels a rubber band first, then an edit. Otherwise it is left unhandled, so a
        // dialog can still use it.
        if (MouseSelecting()) {
            ShiftTreeStates({}, TLazyTreeStates{tsDrawSelPending, tsDrawSelecting});
            InvalidateClient();
            return true;
        }
        if (FStates.Contains(tsEditing) || FStates.Contains(tsEditPending)) {
            CancelNodeEdit();
            return true;
        }
        return false;
    case VK_SPACE:
        // Space begins a check press once; the node stays drawn as pressed until KeyUp. The key
        // counts as handled whenever the focus has a check box, even if the press was refused.
        if (HasOption(toCheckSupport) && FFocusNode && FFocusNode->CheckKind != chkNone) {
            if (!FStates.Contains(tsKeyCheckPending) && !FStates.Contains(tsMouseCheckPending) &&
                !FFocusNode->Has(nsInactive) && PressCheckControl(FFocusNode)) {
                ShiftTreeStates(tsKeyCheckPending, {});
                RedrawNodeNow(FFocusNode);
            }
            return true;
        }
        break;
    case 0x41:
    case 0x61:
        // Ctrl with either of these key values selects all nodes.
        if (ctrl) {
            SelectAllNodes(true);
            return true;
        }
        break;
    case VK_APPS:
        if (FFocusNode) {
            // The popup point lies in the middle of the cell vertically and halfway across the
            // content horizontally. The content width is capped by the column width, or by the
            // client width without a header.
            const TRect cell = NodeDisplayRect(FFocusNode, FFocusedColumn, false);
            int width = NodeContentWidth(FFocusNode, FFocusedColumn, &Canvas());
            const TLazyTreeColumn* column = FHeader ? FHeader->Columns().ColumnAt(FFocusedColumn) : nullptr;
            width = std::min(width, column ? column->Width() : ClientWidth());
            ShowNodePopup(FFocusNode, FFocusedColumn, {cell.Left + width / 2, (cell.Top + cell.Bottom) / 2});
        }
        return true;
    case VK_MULTIPLY:
        if (FFocusNode)
            ExpandSubtree(FFocusNode);
        return true;
    case VK_ADD:
        // Ctrl+Shift expands every node and Ctrl fits the columns to their content. Otherwise a
        // closed focused node is opened; Subtract mirrors this.
        if (ctrl && shift.Contains(ssShift))
            ExpandSubtree(nullptr);
        else if (ctrl && FHeader)
            FHeader->FitColumnsToContent(true);
        else if (FFocusNode && !FFocusNode->Has(nsOpen))
            FlipExpanded(FFocusNode);
        return true;
    case VK_SUBTRACT:
        if (ctrl && shift.Contains(ssShift))
            CollapseSubtree(nullptr);
        else if (ctrl && FHeader)
            FHeader->RestoreColumnWidths();
        else if (FFocusNode && FFocusNode->Has(nsOpen))
            FlipExpanded(FFocusNode);
        return true;
    case VK_DIVIDE:
        if (FFocusNode)
            CollapseSubtree(FFocusNode);
        return true;
    case VK_F1:
        // The help context is searched from the focused node up through its ancestors, then in the
        // tree's own FHelpContext, then in the parent widgets. The first nonzero value wins, and
        // this happens only when OnGetHelpContext is set.
        if (OnGetHelpContext) {
            int context = 0;
            for (PLazyNode node = FFocusNode; node && node != FRoot && context == 0; node = node->ParentLink)
                context = FireGetHelpContext(node, 0);
            if (context == 0)
                context = FHelpContext;
            for (const QWidget* parent = parentWidget(); parent && context == 0; parent = parent->parentWidget())
                context = ParentHelpContext(parent);
            if (context != 0 && Application())
                return Application()->HelpContext(context);
        }
        return false;
    case VK_F2:
        // F2 with no modifier opens the editor on the focused cell when editing is allowed there.
        if (shift.Empty() && FFocusNode && EditAllowed(FFocusNode, FFocusedColumn)) {
            FEditColumn = FFocusedColumn;
            OpenNodeEditor();
            return true;
        }
        return false;
    default:
        break;
    }
    // Printable keys without Alt or Ctrl start the type-ahead. The flag is marked pending and
    // false is returned, so the character event reaches KeyPress.
    if (shift.Contains(ssAlt) || ctrl || key < 0x20)
        return false;
    ShiftTreeStates(tsIncrementalSearchPending, {});
    return false;
}
