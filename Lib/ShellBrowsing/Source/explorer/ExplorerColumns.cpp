// Columns, cell texts, name colours, editing rules and header actions of the explorer trees.

#include "ShellBrowsing/Source/explorer/ShellExplorerTree.h"

#include "ShellBrowsing/Source/explorer/VETColumn.h"

#include "TreeView/Source/header/LTColumn.h"
#include "TreeView/Source/header/LTHeader.h"

#include "Platform/graphics/Canvas.h"

#include <QCursor>
#include <QGuiApplication>
#include <array>

namespace {

// The standard columns in their order; the last four exist hidden.
constexpr std::array<TColumnDetails, 9> VETColumnKinds{
    TColumnDetails::cdFileName, TColumnDetails::cdSize,     TColumnDetails::cdType,
    TColumnDetails::cdModified, TColumnDetails::cdAttributes, TColumnDetails::cdAccessed,
    TColumnDetails::cdCreated,  TColumnDetails::cdDOSName,  TColumnDetails::cdPath};

// Default pixel widths for shell detail columns, indexed by column position; ColumnDefaultWidth
// reads it for indices 0 to 27 and falls back to 180 or 120 past the end.
constexpr std::array<int, 28> ShellColumnWidths{180, 96, 120, 120, 60, 180, 120, 120, 120, 120, 120, 120, 120, 60,
                                                120, 120, 120, 120, 120, 120, 72, 90, 102, 30, 30, 108, 60, 48};

} // namespace

// ---- per-node width toggles

TColumnManager::TColumnWidth& TColumnManager::Entry(TCustomShellExplorerTree& tree, TColumnIndex column)
{
    // The width table grows lazily to the header's current column count, so each existing column
    // index has an entry; new entries are default-constructed. The index itself is not
    // range-checked here.
    const int count = tree.Header().Columns().Count();
    if (static_cast<int>(FColumnWidths.size()) < count)
        FColumnWidths.resize(count);
    return FColumnWidths[column];
}

// Fit and hide share one saved Width and one State per column: State 1 means fitted. Any other
// state saves the current width and fits to the widest cell; State 1 restores it. Example: width
// 120, widest cell 250 gives 250 and State 1, and the next call gives 120 and State 0.
void TColumnManager::ToggleColumnFit(TCustomShellExplorerTree& tree, TColumnIndex column)
{
    TLazyTreeColumn* target = tree.Header().Columns()[column];
    if (!target)
        return;
    TColumnWidth& entry = Entry(tree, column);
    if (entry.State == 1) {
        target->SetWidth(entry.Width);
        entry.State = 0;
    } else {
        entry.Width = target->Width();
        target->SetWidth(tree.WidestCellInColumn(column));
        entry.State = 1;
    }
}

// State 2 means collapsed to zero width; the next call restores the saved width and sets State 0.
void TColumnManager::ToggleColumnHidden(TCustomShellExplorerTree& tree, TColumnIndex column)
{
    TLazyTreeColumn* target = tree.Header().Columns()[column];
    if (!target)
        return;
    TColumnWidth& entry = Entry(tree, column);
    if (entry.State == 2) {
        target->SetWidth(entry.Width);
        entry.State = 0;
    } else {
        entry.Width = target->Width();
        // The minimum is dropped to 0 before the width is set, so the zero width is not held up by
        // the column's minimum.
        target->SetMinWidth(0);
        target->SetWidth(0);
        entry.State = 2;
    }
}

// ---- building columns

std::unique_ptr<TLTHeader> TCustomShellExplorerTree::HeaderClassToUse()
{
    // The base tree builds its header through this factory, so the header is always a TVETHeader.
    return std::make_unique<TVETHeader>(*this);
}

std::unique_ptr<TCustomLazyTreeOptions> TCustomShellExplorerTree::OptionsClassToUse()
{
    return std::make_unique<TShellExplorerTreeOptions>(this);
}

void TCustomShellExplorerTree::AlignSizeColumns()
{
    TLazyTreeColumns& columns = Header().Columns();
    // With toRightAlignSizeColumn off, the size columns are set back to left-justified rather than
    // left as they are.
    const TAlignment alignment = Has(toRightAlignSizeColumn) ? taRightJustify : taLeftJustify;
    // In shell-column mode only column 1 is a size column, and only when the root is a file-system
    // item; the VET layout aligns every column whose kind is cdSize.
    if (FColumnDetails == TColumnDetailType::cdShellColumns) {
        if (columns.Count() > 1 && FShellColumnCount > 1 && FRootNamespace && FRootNamespace->IsFileSystemItem())
            columns[1]->SetAlignment(alignment);
        return;
    }
    for (int i = 0; i < columns.Count(); ++i)
        if (ColumnKind(i) == TColumnDetails::cdSize)
            columns[i]->SetAlignment(alignment);
}

// Every column made by AddColumn is a TVETColumn; the static_casts in BuildVETColumns and
// BuildShellColumns rely on this.
std::unique_ptr<TLazyTreeColumn> TCustomShellExplorerTree::ColumnClassToUse(TLazyTreeColumns& columns)
{
    return std::make_unique<TVETColumn>(columns);
}

TColumnDetails TCustomShellExplorerTree::ColumnKind(TColumnIndex column) const
{
    const TLazyTreeColumn* shown = Header().Columns().ColumnAt(column);
    // why: a tree without columns shows and sorts its items by name.
    if (!shown)
        return TColumnDetails::cdFileName;
    const auto* vet = dynamic_cast<const TVETColumn*>(shown);
    // A column that is not a TVETColumn counts as cdCustom, so its text and editing are left to
    // the application.
    return vet ? vet->ColumnDetails() : TColumnDetails::cdCustom;
}

void TCustomShellExplorerTree::FireHeaderRebuild()
{
    if (OnHeaderRebuild)
        OnHeaderRebuild(this, &Header());
}

void TCustomShellExplorerTree::SetColumnDetails(TColumnDetailType value)
{
    // Setting the current value again returns early, so the columns are not rebuilt and any user
    // changes to them are kept.
    if (value == FColumnDetails)
        return;
    FColumnDetails = value;
    Header().Columns().RemoveAllColumns();
    // The shell column count is reset because all columns are gone; FireGetText and FireEditing
    // use it as the bound for shell columns.
    FShellColumnCount = 0;
    if (value == TColumnDetailType::cdUser) {
        // cdUser leaves the header hidden and empty, for the application to fill.
        Header().SetOptions(Header().Options() - hoVisible);
    } else {
        Header().SetOptions(Header().Options() + hoVisible);
        RebuildColumns();
    }
}

void TCustomShellExplorerTree::RebuildColumns()
{
    if (FColumnDetails == TColumnDetailType::cdShellColumns)
        BuildShellColumns(FRootNamespace.get());
    else if (FColumnDetails == TColumnDetailType::cdVETColumns)
        BuildVETColumns();
}

void TCustomShellExplorerTree::BuildVETColumns()
{
    // FColumnsBuilding stays true for the whole build and is cleared on every exit, including both
    // rethrow paths.
    FColumnsBuilding = true;
    TLazyTreeColumns& columns = Header().Columns();
    columns.BeginUpdate();
    try {
        columns.RemoveAllColumns();
        for (std::size_t i = 0; i < VETColumnKinds.size(); ++i) {
            auto* column = static_cast<TVETColumn*>(columns.AddColumn());
            // why: a new column is a name column already; the setter acts only on a change.
            if (VETColumnKinds[i] == TColumnDetails::cdFileName) {
                column->SetWidth(TVETColumn::DetailsWidth(TColumnDetails::cdFileName));
            } else {
                column->SetColumnDetails(VETColumnKinds[i]);
            }
            // Indices 5 to 8 are Accessed, Created, DOSName and Path, added hidden so the user can
            // show them later.
            if (i >= 5)
                column->SetOptions(column->Options() - coVisible);
        }
    } catch (...) {
        columns.EndUpdate();
        FColumnsBuilding = false;
        throw;
    }
    columns.EndUpdate();
    // The main column is set only after EndUpdate, so it refers to the finished set where column 0
    // is the name.
    Header().SetMainColumn(0);
    try {
        FireHeaderRebuild();
    } catch (...) {
        FColumnsBuilding = false;
        throw;
    }
    FColumnsBuilding = false;
}

int TCustomShellExplorerTree::ColumnDefaultWidth(TNamespace* ns, int index) const
{
    // The My Computer folder has its own widths for its first four columns. Past the table,
    // indices up to 36 get 180 and higher ones 120: index 30 gives 180 and index 40 gives 120. ns
    // must not be null.
    if (ns->IsMyComputer() && index < 4)
        return std::array<int, 4>{180, 120, 96, 96}[index];
    if (index < static_cast<int>(ShellColumnWidths.size()))
        return ShellColumnWidths[index];
    return index <= 36 ? 180 : 120;
}

void TCustomShellExplorerTree::BuildShellColumns(TNamespace* ns)
{
    if (!ns || FColumnDetails != TColumnDetailType::cdShellColumns)
        return;
    TLTHeader& header = Header();
    TLazyTreeColumns& columns = header.Columns();
    const bool keepSort = Has(toPersistListviewColumnSort);
    // Both are read before the old columns are removed. Without toPersistListviewColumnSort, the
    // sort goes back to column 0 ascending, or to NoColumn when the old header had no columns.
    const TColumnIndex keptColumn = keepSort ? header.SortColumn() : (columns.Count() > 0 ? 0 : NoColumn);
    const TSortDirection keptDirection = keepSort ? header.SortDirection() : TSortDirection::sdAscending;
    FColumnsBuilding = true;
    StartBatchUpdate();
    bool columnsUpdating = false;
    // Runs on success and on exception alike: it closes the column update only if it is still
    // open, ends the batch, reapplies the kept sort only if the new set has that column, re-sorts
    // every node and clears the building flag.
    auto finish = [&] {
        if (columnsUpdating)
            columns.EndUpdate();
        columnsUpdating = false;
        FinishBatchUpdate();
        if (keptColumn < columns.Count()) {
            header.SetSortColumn(keptColumn);
            header.SetSortDirection(keptDirection);
        }
        SortAllNodes(header.SortColumn(), header.SortDirection(), false);
        FColumnsBuilding = false;
    };
    try {
        FShellColumnCount = 0;
        columns.BeginUpdate();
        columnsUpdating = true;
        columns.RemoveAllColumns();
        header.SetOptions(header.Options() + hoVisible);
        const int count = ns->DetailsColumnCount();
        for (int i = 0; i < count; ++i) {
            auto* column = static_cast<TVETColumn*>(columns.AddColumn());
            column->SetText(ns->FolderColumnTitle(i));
            // The alignment test uses the root namespace, not ns, in the same way as
            // AlignSizeColumns.
            if (i == 1 && Has(toRightAlignSizeColumn) && FRootNamespace && FRootNamespace->IsFileSystemItem())
                column->SetAlignment(taRightJustify);
            column->SetWidth(ColumnDefaultWidth(ns, i));
            column->SetColumnDetails(TColumnDetails::cdCustom);
            // Columns that are not on by default are still added, only hidden, so each column
            // index stays equal to the namespace's detail index that DetailsOf reads.
            if (!ns->DetailsColumnState(i).Contains(TSHColumnState::csOnByDefault))
                column->SetOptions(column->Options() - coVisible);
            ++FShellColumnCount;
        }
        columns.EndUpdate();
        columnsUpdating = false;
        header.SetMainColumn(0);
        FireHeaderRebuild();
        RestoreColumnState();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TCustomShellExplorerTree::SetFileSizeFormat(TFileSizeFormat value)
{
    // Size texts are made at paint time in FireGetText, so a repaint is enough to show the new
    // format.
    FFileSizeFormat = value;
    viewport()->update();
}

void TCustomShellExplorerTree::SetFileSort(TFileSort value)
{
    FFileSort = value;
    // Only a sort on column 2 is redone right away; any other sort column is left as it is.
    if (Header().SortColumn() == 2)
        SortAllNodes(2, Header().SortDirection(), false);
}

// ---- cell texts, hints, colours, editing

void TCustomShellExplorerTree::FireGetText(PLazyNode node, TColumnIndex column, TVSTTextType textType, QString& text)
{
    TNamespace* ns = NodeNamespace(node);
    // A node without a namespace, or static text, gets an empty string. A negative column, which
    // means the tree has no columns, shows the name. In shell mode, columns at or past
    // FShellColumnCount are left as passed in. OnGetVETText runs last in every case, even when ns
    // is null.
    if (!ns) {
        text.clear();
    } else if (textType == TVSTTextType::ttStatic) {
        text.clear();
    } else if (column < 0) {
        text = ns->DisplayNameInFolder();
    } else if (FColumnDetails == TColumnDetailType::cdShellColumns) {
        if (column == 0)
            text = ns->DisplayNameInFolder();
        else if (column < FShellColumnCount)
            text = ns->DetailsOf(column);
    } else {
        switch (ColumnKind(column)) {
        case TColumnDetails::cdFileName: text = ns->DisplayNameInFolder(); break;
        case TColumnDetails::cdSize:
            // fsfExplorer gives the KB text, fsfActual the exact size, and any other format the
            // disk usage.
            text = FFileSizeFormat == TFileSizeFormat::fsfExplorer ? ns->SizeKBText()
                   : FFileSizeFormat == TFileSizeFormat::fsfActual ? ns->SizeText()
                                                                   : ns->DiskUsageText();
            break;
        case TColumnDetails::cdType: text = ns->FileTypeText(); break;
        case TColumnDetails::cdModified: text = ns->ModifiedText(); break;
        case TColumnDetails::cdAccessed: text = ns->AccessedText(); break;
        case TColumnDetails::cdCreated: text = ns->CreatedText(); break;
        case TColumnDetails::cdAttributes: text = ns->AttributesText(); break;
        case TColumnDetails::cdPath: text = ns->ParsingPathForAddressBar(); break;
        case TColumnDetails::cdDOSName: text = ns->ShortFileName(); break;
        case TColumnDetails::cdCustom: break;
        }
    }
    if (OnGetVETText)
        OnGetVETText(this, column, node, ns, text);
}

QString TCustomShellExplorerTree::NodeHintText(PLazyNode node, TColumnIndex column,
                                               TLTTooltipLineBreakStyle& lineBreakStyle)
{
    if (Has(toShellHints))
        if (TNamespace* ns = NodeNamespace(node))
            return ns->InfoTipText();
    return TCustomLazyStringTree::NodeHintText(node, column, lineBreakStyle);
}

void TCustomShellExplorerTree::FirePaintText(PLazyNode node, TCanvas& canvas, TColumnIndex column,
                                             TVSTTextType textType)
{
    if (TNamespace* ns = NodeNamespace(node)) {
        // The item colours apply only to rows that are drawn plainly, meaning not selected, not
        // under a drop and not hot-tracked. A compressed item wins over the folder colour, and the
        // folder colour over the file colour. Static text is recoloured only for compressed items.
        const bool plain = !Has(toNoUseVETColorsProp) && !GetNodeSelected(node) && node != HoverDropNode() &&
                           !(HasOption(toHotTrack) && node == HotNode());
        if (textType == TVSTTextType::ttNormal && plain)
            canvas.Font().SetColor(ns->IsCompressedAttr() ? FColors.CompressedTextColor()
                                   : ns->IsFolderItem()   ? FColors.FolderTextColor()
                                                          : FColors.FileTextColor());
        else if (textType == TVSTTextType::ttStatic && ns->IsCompressedAttr())
            canvas.Font().SetColor(FColors.CompressedTextColor());
    }
    // The base runs afterwards, so its handlers can still change the colour chosen here.
    TCustomLazyStringTree::FirePaintText(node, canvas, column, textType);
}

void TCustomShellExplorerTree::FireEditing(PLazyNode node, TColumnIndex column, bool& allowed)
{
    if (allowed && column >= 0) {
        // In shell mode, column 0 and application columns past the shell set are editable, so
        // column 3 of 5 shell columns is not. Read-only mode and items that cannot be renamed then
        // veto the edit in any column, application columns included.
        if (FColumnDetails == TColumnDetailType::cdShellColumns)
            allowed = column < 1 || (column >= FShellColumnCount && ColumnKind(column) == TColumnDetails::cdCustom);
        else
            allowed = ColumnKind(column) == TColumnDetails::cdFileName || ColumnKind(column) == TColumnDetails::cdCustom;
    }
    if (Has(toVETReadOnly))
        allowed = false;
    if (allowed)
        if (TNamespace* ns = NodeNamespace(node); !ns || !ns->CanRenameItem())
            allowed = false;
    TCustomLazyStringTree::FireEditing(node, column, allowed);
}

// ---- header

void TCustomShellExplorerTree::SortByColumn(TColumnIndex column)
{
    TLTHeader& header = Header();
    // Clicking the sort column again flips its direction. A new column keeps the current
    // direction: column 1 ascending, then a click on 1 gives descending, then a click on 2 sorts
    // column 2 descending.
    if (header.SortColumn() == column)
        header.SetSortDirection(header.SortDirection() == TSortDirection::sdAscending ? TSortDirection::sdDescending
                                                                                      : TSortDirection::sdAscending);
    else
        header.SetSortColumn(column);
    SortAllNodes(column, header.SortDirection(), false);
}

void TCustomShellExplorerTree::ApplyHeaderClick(TColumnIndex column, TShiftState shift)
{
    if (!Header().Columns().ColumnIndexValid(column))
        return;
    WaitCursor(true);
    // A plain click sorts. Ctrl toggles fit and Shift toggles hide; with both keys held, fit wins.
    // The column manager comes from the first node, and without one a modified click does nothing.
    if (!shift.Contains(ssCtrl) && !shift.Contains(ssShift))
        SortByColumn(column);
    else if (TColumnManager* manager = nullptr; ColumnManagerOfNode(FirstNodeRaw(), manager)) {
        if (shift.Contains(ssCtrl))
            manager->ToggleColumnFit(*this, column);
        else
            manager->ToggleColumnHidden(*this, column);
    }
    WaitCursor(false);
}

void TCustomShellExplorerTree::FireHeaderClick(TColumnIndex column, TMouseButton button, TShiftState shift, int x,
                                               int y)
{
    TCustomLazyStringTree::FireHeaderClick(column, button, shift, x, y);
    // A right click gets only the base handling; its menu comes from FireHeaderMouseUp.
    if (button == TMouseButton::mbRight)
        return;
    // why: the keyboard's state now, not the click's, decides as the user sees it.
    const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
    TShiftState now;
    if (keys & Qt::ControlModifier)
        now.Include(ssCtrl);
    if (keys & Qt::ShiftModifier)
        now.Include(ssShift);
    ApplyHeaderClick(column, now);
}

void TCustomShellExplorerTree::FireHeaderMouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomLazyStringTree::FireHeaderMouseUp(button, shift, x, y);
    // The built-in column menu appears only when toShellColumnMenu is set and the header has no
    // popup menu of its own.
    if (button != TMouseButton::mbRight || !Has(toShellColumnMenu) || Header().PopupMenu())
        return;
    ShowColumnMenu(QCursor::pos());
}
