/*
 * Tracks one context-menu interaction on the tree. A right press saves the selection and focus,
 * and selects the pressed item if it was not already selected. The menu is then shown for the
 * item's namespace. The release puts the earlier selection back, except when right-button-select
 * keeps the new choice or a rename is under way. Handlers pass menu events to the tree's callbacks
 * and do the rename, copy and cut steps themselves. A right press on a draggable item arms a drag
 * that starts once the pointer moves past the platform drag distance. RightButton runs with
 * afterMenu false before the menu and true after it, and Reset clears every per-click field.
 */
#include "ShellBrowsing/Source/explorer/ExplorerContextMenuManager.h"

#include "ShellBrowsing/Source/explorer/ShellExplorerTree.h"

#include "TreeView/Source/header/LTHeader.h"

#include "Platform/graphics/ImgList.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>

TContextMenuManager::TContextMenuManager(TCustomShellExplorerTree& tree) : FTree(tree) {}

bool TContextMenuManager::Enabled() const
{
    return FTree.Has(toContextMenus);
}

TPoint TContextMenuManager::MenuPointForNode(PLazyNode node)
{
    if (!node)
        return {0, 0};
    // The point is half an image width into the row and halfway down it: Left 10, Top 20, Bottom
    // 40 and image width 16 give client point (18, 30) before conversion to screen coordinates.
    const TRect row = FTree.NodeDisplayRect(node, NoColumn, false);
    const int halfImage = FTree.Images() ? FTree.Images()->Width() / 2 : 0;
    return FTree.ClientToScreen({row.Left + halfImage, (row.Top + row.Bottom) / 2});
}

void TContextMenuManager::Reset()
{
    FMenuNode = nullptr;
    FPreviousSelected = nullptr;
    FPreviousSelection.clear();
    FPreviousFocused = nullptr;
    FRenamePending = false;
    FRightClickActive = false;
    FCommandSucceeded = false;
}

void TContextMenuManager::TakeNodeForMenu(PLazyNode node)
{
    FRightClickActive = true;
    FMenuNode = node;
    // The old selection and focus are saved before anything changes, so that the after-menu step
    // of RightButton can put them back.
    FPreviousSelection = FTree.CollectSelectedNodes(false);
    FPreviousSelected = FPreviousSelection.empty() ? nullptr : FPreviousSelection.front();
    FPreviousFocused = FTree.FocusNode();
    // An item that is already selected keeps the whole selection, so a menu on a multi-selection
    // acts on every selected item.
    if (FTree.GetNodeSelected(node))
        return;
    if (FTree.Has(toRightButtonSelect)) {
        // With right-button-select, the saved state becomes the pressed node itself, so no earlier
        // selection is put back later.
        FPreviousSelected = node;
        FPreviousSelection = {node};
        FPreviousFocused = node;
    }
    FTree.DeselectAll();
    FTree.SetNodeSelected(node, true);
    FTree.AssignFocusedNode(node);
}

void TContextMenuManager::RightButton(int x, int y, bool screen, bool afterMenu)
{
    if (!afterMenu) {
        Reset();
        const TPoint p = screen ? FTree.ScreenToClient({x, y}) : TPoint{x, y};
        TLTHitRecord hit;
        FTree.HitTestAt(p.X, p.Y, true, hit);
        // Only a hit on the label or the normal image counts, unless the full-row option makes any
        // hit on the row count.
        const bool onItem = hit.HitParts.Contains(htOnLabel) || hit.HitParts.Contains(htOnNormalImage) ||
                            FTree.Has(toFullRowContextMenuActivate);
        if (hit.HitNode && onItem)
            TakeNodeForMenu(hit.HitNode);
        return;
    }
    // Restoring happens only when a press took a node, no in-place rename is pending and the tree
    // is not being destroyed.
    if (FRightClickActive && !FRenamePending && !FTree.IsDestroying()) {
        if (FTree.Has(toRightButtonSelect)) {
            // Selected again after the reset, so that the choice is announced.
            const std::vector<PLazyNode> selected = FTree.CollectSelectedNodes(false);
            Reset();
            if (!selected.empty()) {
                FTree.SetNodeSelected(selected.front(), false);
                FTree.SetNodeSelected(selected.front(), true);
            }
            return;
        }
        // If the first node of the saved selection is still selected, the command left the
        // selection alone and nothing is restored.
        if (!FPreviousSelected || !FTree.GetNodeSelected(FPreviousSelected)) {
            // The command may have taken nodes away (a refresh): only live ones come back.
            FTree.DeselectAll();
            for (PLazyNode old : FPreviousSelection)
                if (FTree.NodeExists(old))
                    FTree.SetNodeSelected(old, true);
            if (FTree.NodeExists(FPreviousFocused))
                FTree.AssignFocusedNode(FPreviousFocused);
        }
    }
    Reset();
}

bool TContextMenuManager::ShowMenuForClick(const QPoint& screenPos)
{
    // FMenuNode is set by TakeNodeForMenu, so this returns false when the press did not land on an
    // item.
    TNamespace* ns = FTree.NodeNamespace(FMenuNode);
    return Enabled() && ns && ShowMenuFor(ns, screenPos);
}

bool TContextMenuManager::ShowMenuForKeyboard()
{
    const std::vector<PLazyNode> selected = FTree.CollectSelectedNodes(false);
    // The keyboard menu opens for the first selected node, placed at that node's row point.
    TNamespace* ns = selected.empty() ? nullptr : FTree.NodeNamespace(selected.front());
    return Enabled() && ns && ShowMenuFor(ns, MenuPointForNode(selected.front()).ToQt());
}

void TContextMenuManager::RemoveShortcutEntry(QMenu& menu) const
{
    const QList<QAction*> actions = menu.actions();
    // The loop works on a copy of the action list, so the indices stay valid after an action is
    // deleted.
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (actions[i]->property("zentuVerb").toString() != QLatin1String("link"))
            continue;
        delete actions[i];
        const bool separatorBefore = i > 0 && actions[i - 1]->isSeparator();
        const bool nothingAfter = i + 1 >= actions.size() || actions[i + 1]->isSeparator();
        // A separator just before the removed entry is deleted only if it would be left last or
        // next to another separator.
        if (separatorBefore && nothingAfter)
            delete actions[i - 1];
        return;
    }
}

void TContextMenuManager::MenuSelect(QAction* action, QMenu* menu)
{
    // Only the menu of a right click names its item: the keyboard's menu reports nothing.
    TNamespace* ns = FTree.NodeNamespace(FMenuNode);
    if (!FMenuShown || !action || !ns || !FTree.OnContextMenuItemChange)
        return;
    const QRect area = menu->actionGeometry(action);
    // byMouse is true only when the cursor lies inside the hovered action's area, so keyboard
    // highlighting reports false.
    const bool byMouse = area.contains(menu->mapFromGlobal(QCursor::pos()));
    FTree.OnContextMenuItemChange(&FTree, ns, action->property("zentuCommand").toInt(), action->menu(), byMouse);
}

bool TContextMenuManager::ShowMenuFor(TNamespace* ns, const QPoint& screenPos)
{
    bool shown = false;
    TContextMenuHandlers handlers;
    handlers.OnShow = [this, &shown](TNamespace* item, QMenu* menu, bool& allow) {
        if (FTree.Has(toRemoveContextMenuShortCut))
            RemoveShortcutEntry(*menu);
        if (FTree.OnContextMenuShow)
            FTree.OnContextMenuShow(&FTree, item, menu, allow);
        QObject::connect(menu, &QMenu::hovered, menu, [this, menu](QAction* action) { MenuSelect(action, menu); });
        // The return value of ShowMenuFor comes from here and records whether the menu was
        // allowed. The command's result goes to FCommandSucceeded instead.
        shown = allow;
    };
    handlers.OnCommand = [this](TNamespace* item, const QString& verb, int id, bool& handled) {
        if (FTree.OnContextMenuCmd)
            FTree.OnContextMenuCmd(&FTree, item, verb, id, handled);
        if (!handled && verb == QLatin1String("rename")) {
            // The tree renames in place; the shell's own rename is not asked.
            // why: the flag stays up until the menu's end is handled; cleared now, that step would
            // put the earlier selection back and end the edit the user just asked for.
            FRenamePending = true;
            FTree.EditSelectedName();
            handled = true;
        }
    };
    handlers.AfterCommand = [this](TNamespace* item, const QString& verb, int id, bool succeeded) {
        if (succeeded && verb == QLatin1String("copy"))
            FTree.MarkSelectionCopied();
        else if (succeeded && verb == QLatin1String("cut"))
            FTree.MarkSelectionCut();
        if (FTree.OnContextMenuAfterCmd)
            FTree.OnContextMenuAfterCmd(&FTree, item, verb, id, succeeded);
    };
    // The destructor clears FMenuShown on return and on exceptions, so a later MenuSelect or
    // ShowContextMenuAt sees the menu as closed.
    struct TShownScope {
        bool& Flag;
        ~TShownScope() { Flag = false; }
    } scope{FMenuShown};
    FMenuShown = true;
    FCommandSucceeded = false;
    // A single selection gets the item's own menu, and any other count gets the multi-item menu
    // over all selected namespaces.
    if (FTree.CollectSelectedNodes(false).size() == 1)
        FCommandSucceeded =
            ns->ShowContextMenu(&FTree, handlers, &screenPos, ShellContextSubMenu, ShellContextSubMenuCaption);
    else
        FCommandSucceeded = ns->ShowContextMenuMulti(&FTree, FTree.SelectedNamespaces(), false, handlers, &screenPos,
                                                     ShellContextSubMenu, ShellContextSubMenuCaption);
    return shown;
}

void TContextMenuManager::ArmRightDrag(TPoint start)
{
    FRightDragArmed = true;
    FRightDragStart = start;
}

bool TContextMenuManager::RightDragDue(TPoint now, bool rightButtonHeld)
{
    if (!FRightDragArmed)
        return false;
    if (!rightButtonHeld) {
        FRightDragArmed = false;
        return false;
    }
    const int threshold = QApplication::startDragDistance();
    // Example with a threshold of 10 and a start of (100,100): (105,109) keeps waiting, while
    // (110,100) reaches 10 and starts the drag.
    if (std::abs(now.X - FRightDragStart.X) < threshold && std::abs(now.Y - FRightDragStart.Y) < threshold)
        return false;
    // The drag is disarmed here, so each armed press reports a due drag only once.
    FRightDragArmed = false;
    return true;
}
