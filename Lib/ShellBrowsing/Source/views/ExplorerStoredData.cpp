// What an explorer tree keeps in its node storage: check marks of items and the column layout
// of the folder it shows; and the header's column menu with the column settings dialog.

#include "ShellBrowsing/Source/common/ShellTexts.h"
#include "ShellBrowsing/Source/explorer/ExplorerViewState.h"
#include "ShellBrowsing/Source/explorer/ShellExplorerTree.h"
#include "ShellBrowsing/Source/views/ColumnLayout.h"
#include "ShellBrowsing/Source/views/ColumnSettingsDialog.h"
#include "ShellBrowsing/Source/views/NodeStorage.h"

#include "TreeView/Source/core/LTOptions.h"
#include "TreeView/Source/header/LTColumn.h"
#include "TreeView/Source/header/LTHeader.h"

#include <QMenu>
#include <set>

namespace {

// A menu entry's data is either a column index, which is zero or more, or this value for the More
// Columns entry.
constexpr int MoreColumnsEntry = -2;

} // namespace

// ---- column layouts

namespace {

// Layouts are kept per folder, for shell columns only.
bool KeepsColumnLayouts(TCustomShellExplorerTree& tree)
{
    // With any of these conditions unmet, StoreColumnState and RestoreColumnState both return
    // without touching storage.
    return tree.Has(toPersistentColumns) && tree.ColumnDetails() == TColumnDetailType::cdShellColumns &&
           tree.RootNamespace() && tree.RootNamespace()->IsFolderItem();
}

} // namespace

void TCustomShellExplorerTree::StoreColumnState()
{
    if (!KeepsColumnLayouts(*this))
        return;
    // Store gives the columns entry for the root folder's PIDL; a null result means nothing is
    // saved.
    TNodeStorage* storage = FViewState->NodeStorage().Store(FRootNamespace->AbsolutePIDL(), stColumns);
    if (!storage)
        return;
    TColumnStorage& stored = storage->Storage.Columns;
    // The whole entry is replaced, so the three arrays stay parallel: index i holds one column's
    // width, position and visibility.
    stored = {};
    for (const TColumnLayoutEntry& entry : TakeColumnLayout(Header().Columns())) {
        // Widths are clamped to 16 bits: a negative width is stored as 0, and 70000 as 65535.
        stored.Widths.push_back(static_cast<std::uint16_t>(std::clamp(entry.Width, 0, 0xFFFF)));
        stored.Positions.push_back(static_cast<std::uint16_t>(entry.Position));
        stored.Visible.push_back(entry.Visible ? 1 : 0);
    }
}

void TCustomShellExplorerTree::RestoreColumnState()
{
    if (!KeepsColumnLayouts(*this))
        return;
    TNodeStorage* storage = FViewState->NodeStorage().FindStored(FRootNamespace->AbsolutePIDL(), stColumns);
    if (!storage)
        return;
    const TColumnStorage& stored = storage->Storage.Columns;
    TColumnLayout layout;
    // Arrays of unequal length give an empty layout, which is then handed to ApplyColumnLayout
    // like any other.
    if (stored.Positions.size() == stored.Widths.size() && stored.Visible.size() == stored.Widths.size())
        for (std::size_t i = 0; i < stored.Widths.size(); ++i)
            layout.push_back({stored.Positions[i], stored.Widths[i], stored.Visible[i] != 0});
    // FColumnsBuilding stays set while the layout goes in, so the resizes it causes do not reach
    // StoreColumnState and overwrite the entry being read. The old value is put back afterwards.
    const bool wasBuilding = FColumnsBuilding;
    FColumnsBuilding = true;
    // A layout that ApplyColumnLayout rejects is deleted, so it is not tried again.
    if (ApplyColumnLayout(Header().Columns(), layout))
        Header().RepaintHeader();
    else // made for other columns
        FViewState->NodeStorage().Delete(FRootNamespace->AbsolutePIDL(), stColumns, false, false);
    FColumnsBuilding = wasBuilding;
}

void TCustomShellExplorerTree::FireHeaderDragged(TColumnIndex column, int oldPosition)
{
    TCustomLazyStringTree::FireHeaderDragged(column, oldPosition);
    StoreColumnState();
}

void TCustomShellExplorerTree::ColumnResized(TColumnIndex column)
{
    TCustomLazyStringTree::ColumnResized(column);
    // Resizes made while columns are being built are not stored. Header drags are always stored.
    if (!FColumnsBuilding)
        StoreColumnState();
}

// ---- check marks

void TCustomShellExplorerTree::FireChecked(PLazyNode node)
{
    if (TNamespace* ns = NodeNamespace(node)) {
        TRootNodeStorage& storage = FViewState->NodeStorage();
        // Any mark other than unchecked, mixed included, is stored with its check kind. Unchecking
        // deletes the entry, so storage holds only marked items.
        if (GetNodeCheckMark(node) != csUncheckedNormal) {
            if (TNodeStorage* stored = storage.Store(ns->AbsolutePIDL(), stChecks)) {
                stored->Storage.CheckState = GetNodeCheckMark(node);
                stored->Storage.CheckType = GetNodeCheckKind(node);
            }
        } else {
            storage.Delete(ns->AbsolutePIDL(), stChecks, false, false);
        }
    }
    TCustomLazyStringTree::FireChecked(node);
}

void TCustomShellExplorerTree::ApplyStoredCheckState(PLazyNode parentNode, PLazyNode node)
{
    if (!HasOption(toCheckSupport))
        return;
    TNamespace* ns = NodeNamespace(node);
    if (!ns)
        return;
    TRootNodeStorage& storage = FViewState->NodeStorage();
    const bool parentShown = parentNode && parentNode != HiddenRoot();
    // When a shown parent is fully checked and tristate tracking is on, a new child is checked
    // too. That mark is stored, replacing any older mark stored for the child.
    if (HasOption(toAutoTristateTracking) && parentShown && GetNodeCheckMark(parentNode) == csCheckedNormal) {
        node->CheckMark = csCheckedNormal;
        if (TNodeStorage* stored = storage.Store(ns->AbsolutePIDL(), stChecks)) {
            stored->Storage.CheckState = csCheckedNormal;
            stored->Storage.CheckType = GetNodeCheckKind(node);
        }
        return;
    }
    if (TNodeStorage* stored = storage.FindStored(ns->AbsolutePIDL(), stChecks)) {
        // A stored kind of chkNone keeps the node's own kind.
        node->CheckKind = stored->Storage.CheckType == chkNone ? node->CheckKind : stored->Storage.CheckType;
        node->CheckMark = stored->Storage.CheckState;
        // A stored mark below an unchecked folder: the folders above hold some checked items.
        if (HasOption(toAutoTristateTracking) && parentShown && parentNode->CheckMark == csUncheckedNormal)
            for (PLazyNode up = parentNode; up && up != HiddenRoot(); up = up->ParentLink)
                up->CheckMark = csMixedNormal;
    }
}

// ---- the column menu and the column settings

void TCustomShellExplorerTree::ShowColumnMenu(const QPoint& screenPos)
{
    QMenu menu(this);
    TLazyTreeColumns& columns = Header().Columns();
    const bool shellColumns = FColumnDetails == TColumnDetailType::cdShellColumns;
    std::set<QString> listed;
    bool leftOut = false;
    for (int i = 0; i < columns.Count(); ++i) {
        const QString caption = columns[i]->Text();
        if (shellColumns) {
            const bool secondary =
                FRootNamespace && FRootNamespace->DetailsColumnState(i).Contains(TSHColumnState::csSecondaryUI);
            // For shell columns, a column is left to the dialog when the shell marks it secondary,
            // when the menu already has FColumnMenuItemCount entries, or when its caption is empty
            // or already listed. Other column kinds list every column.
            if (secondary || static_cast<int>(listed.size()) >= FColumnMenuItemCount || caption.isEmpty() ||
                listed.count(caption)) {
                leftOut = true;
                continue;
            }
        }
        listed.insert(caption);
        QAction* action = menu.addAction(caption);
        action->setCheckable(true);
        action->setChecked(columns[i]->Options().Contains(coVisible));
        action->setData(i);
    }
    // The dialog is the way to the shell columns the menu had no room for.
    if (leftOut) {
        menu.addSeparator();
        menu.addAction(QString::fromUtf8(ShellTexts::MoreColumns))->setData(MoreColumnsEntry);
    }
    QAction* chosen = menu.exec(screenPos);
    if (!chosen)
        return;
    const int index = chosen->data().toInt();
    // The More Columns entry opens the dialog instead of toggling a column.
    if (index == MoreColumnsEntry) {
        ShowColumnSettings();
        return;
    }
    if (TLazyTreeColumn* column = columns[index]) {
        // A checkable action flips its checked state when chosen, so isChecked gives the new
        // visibility.
        column->SetOptions(chosen->isChecked() ? column->Options() + coVisible : column->Options() - coVisible);
        StoreColumnState();
        if (OnColumnUserChangedVisiblility)
            OnColumnUserChangedVisiblility(this);
    }
}

bool TCustomShellExplorerTree::ShowColumnSettings()
{
    // The session lives only for this call, and Finish applies or restores the header before the
    // session is destroyed.
    TColumnSettingsSession session(*this);
    const bool accepted = session.Dialog().exec() == QDialog::Accepted;
    session.Finish(accepted);
    return accepted;
}
