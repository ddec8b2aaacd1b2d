/*
 * Flattens a tree of data items into a list of visible rows for a data consumer and keeps that
 * list in step with provider changes. Each row holds an item ID and a flags word; the bits under
 * vrLevelMask give its depth, and the other bits mark expanded, has-child-list and has-children. A
 * row's subtree is the run of following rows that are deeper, so lookups of parent, sibling and
 * child rows are scans over levels. The custom view-list class maps rows back to items and reacts
 * to add and delete notifications, TExDataConsumerViewList owns the row vector, and
 * TExConsumerStrings exposes row captions as a string list.
 */
#include "ExLib/run/data/ExDataViewList.h"

#include "ExLib/run/common/ExExceptions.h"
#include "ExLib/run/common/ExResources.h"
#include "ExLib/run/common/ExStrUtils.h"
#include "ExLib/run/data/ExDataItems.h"

#include "Platform/files/PropertyStream.h"
#include "Platform/text/Format.h"

namespace {

bool HasItems(IExDataItems* items)
{
    // A null list counts as empty.
    return items && items->ItemCount() > 0;
}

} // namespace

// ---- common part

void TExCustomDataConsumerViewList::AfterConstruction()
{
    // The base setup runs first, and the view is built only when the consumer already has a
    // provider.
    TExDataConsumerAggregatedObject::AfterConstruction();
    if (Consumer().Provider())
        BuildView();
}

void TExCustomDataConsumerViewList::SetLevelIndent(int value)
{
    if (value == FLevelIndent)
        return;
    FLevelIndent = value;
    NotifyChanged(ccrLevelIndent);
}

void TExCustomDataConsumerViewList::EmptyView()
{
    // RemoveRow(0) drops the first row together with its whole subtree, so the loop runs once per
    // top-level row.
    while (RowCount() > 0)
        RemoveRow(0);
}

void TExCustomDataConsumerViewList::BuildView()
{
    EmptyView();
    TExDataConsumer& consumer = Consumer();
    if (consumer.Provider())
        consumer.WithAccess([this] {
            // Starting at row 0 makes AddItemList use level 0 and mark no parent row.
            int row = 0;
            // With FInitialExpandDepth 0 only top items are added; with 1 their children are added
            // too. Each level down subtracts one, so a negative depth never reaches 0 and expands
            // everything.
            AddItemList(row, ExtensionRootItems(), FInitialExpandDepth);
        });
    // Listeners are notified even without a provider, so they still see the emptied view.
    NotifyViewChanged();
}

void TExCustomDataConsumerViewList::ViewChangedBy(TExDataConsumerAggregatedObject* extension)
{
    (void)extension;
    BuildView();
}

void TExCustomDataConsumerViewList::RevealItem(IExDataItem* item)
{
    // Hidden items, and items that already have a row, need nothing.
    if (!item || ItemVisibleState(item) == 0 || RowOfItem(item) >= 0)
        return;
    IExDataItems* owner = item->OwnerItems();
    IExDataItem* parent = owner ? owner->ParentItem() : nullptr;
    if (!parent)
        return;
    // The recursion reveals ancestors from the top down, so each parent has a row before it is
    // expanded.
    RevealItem(parent);
    const int parentRow = RowOfItem(parent);
    // why: a parent that stays hidden has no row to expand, and there is none to read.
    if (parentRow < 0)
        return;
    // An expanded parent whose visible child has no row means the rows and the data disagree.
    if (RowExpanded(parentRow))
        throw EExLibDataConsumer(ExRes::ViewListOutOfSync);
    FlipExpanded(parentRow);
}

int TExCustomDataConsumerViewList::RowOfItem(IExDataItem* item)
{
    return item ? RowOfID(item->ItemID()) : -1;
}

int TExCustomDataConsumerViewList::ChildPositionOfItem(IExDataItem* item)
{
    return item ? ChildPositionOfID(item->ItemID()) : -1;
}

IExDataItem* TExCustomDataConsumerViewList::RowItem(int row)
{
    if (row < 0 || row >= RowCount())
        return nullptr;
    IExDataItem* parent = RowParentItem(row);
    // The row's item is looked up by ID among its parent item's children or among the root items.
    // A list without IExDataItemFinder yields null. RowParentItem recurses upward one level per
    // call.
    IExDataItems* list = parent ? ChildItemsOf(parent) : ExtensionRootItems();
    auto* finder = Supports<IExDataItemFinder>(list);
    return finder ? finder->FindItemByID(RowID(row), false) : nullptr;
}

IExDataItem* TExCustomDataConsumerViewList::RowParentItem(int row)
{
    const int parent = RowParent(row);
    return parent >= 0 ? RowItem(parent) : nullptr;
}

IExDataItem* TExCustomDataConsumerViewList::NextSiblingItem(int row)
{
    const int sibling = NextSibling(row);
    return sibling >= 0 ? RowItem(sibling) : nullptr;
}

int TExCustomDataConsumerViewList::ChildRowOf(IExDataItem* parent, int n)
{
    // A null parent means the top level, where ChildRowAt starts at row 0.
    if (!parent)
        return ChildRowAt(-1, n);
    const int parentRow = RowOfItem(parent);
    // A parent without a row sits under a collapsed ancestor and so has no child rows.
    return parentRow >= 0 ? ChildRowAt(parentRow, n) : -1;
}

IExDataItem* TExCustomDataConsumerViewList::ChildItemOf(IExDataItem* parent, int n)
{
    const int row = ChildRowOf(parent, n);
    return row >= 0 ? RowItem(row) : nullptr;
}

IExDataItem* TExCustomDataConsumerViewList::ChildItemAt(int parentRow, int n)
{
    const int row = ChildRowAt(parentRow, n);
    return row >= 0 ? RowItem(row) : nullptr;
}

std::vector<std::int32_t> TExCustomDataConsumerViewList::RowLineInfo(int row)
{
    const int level = RowLevel(row);
    // There is one bit per level, packed into 32-bit words; level 40 takes (40+31)/32 = 2 words. A
    // bit is set at the level of each ancestor that has a later sibling. For example, a level-2
    // row whose level-1 parent has a next sibling gets bits[0] = 2.
    std::vector<std::int32_t> bits(static_cast<size_t>((level + 31) / 32), 0);
    for (int ancestor = RowParent(row); ancestor >= 0; ancestor = RowParent(ancestor))
        if (NextSibling(ancestor) >= 0) {
            const int bit = RowLevel(ancestor);
            // Shifting an unsigned 1 keeps bit 31 well defined.
            bits[static_cast<size_t>(bit / 32)] |= static_cast<std::int32_t>(1u << (bit % 32));
        }
    return bits;
}

void TExCustomDataConsumerViewList::DataChanging(IExDataProvider* provider, int reason, IExInterface* source)
{
    (void)provider;
    auto* item = dynamic_cast<IExDataItem*>(source);
    // Only deletions of items touch the view; other reasons and non-item sources are ignored.
    if (reason != pcrDelete || !item)
        return;
    Consumer().WithAccess([&] {
        const int row = RowOfItem(item);
        if (row >= 0) {
            // RemoveRow also drops the item's visible descendants.
            RemoveRow(row);
            NotifyViewChanged();
        }
    });
}

void TExCustomDataConsumerViewList::DataChanged(IExDataProvider* provider, int reason, IExInterface* source)
{
    (void)provider;
    auto* item = dynamic_cast<IExDataItem*>(source);
    if (reason != pcrAdd || !item)
        return;
    Consumer().WithAccess([&] {
        IExDataItems* owner = item->OwnerItems();
        IExDataItem* parent = owner ? owner->ParentItem() : nullptr;
        // An item without a parent item is appended as a top-level row.
        if (!parent) {
            AppendChildItem(-1, item);
            NotifyViewChanged();
            return;
        }
        int parentRow = RowOfItem(parent);
        // With FExpandForNewItems set, a hidden parent is revealed first. Otherwise a new item
        // under a parent with no row is skipped.
        if (parentRow < 0 && FExpandForNewItems) {
            RevealItem(parent);
            parentRow = RowOfItem(parent);
        }
        if (parentRow < 0)
            return;
        // Under an expanded parent the row is appended at once. Under a collapsed parent, with
        // FExpandForNewItems set, the parent is marked as having children and expanded, and Expand
        // reads all of its children, the new item included.
        if (RowExpanded(parentRow)) {
            AppendChildItem(parentRow, item);
            NotifyViewChanged();
        } else if (FExpandForNewItems) {
            if (!RowHasChildren(parentRow))
                SetRowFlags(parentRow, vrHasChildList | vrHasChildren, vrHasChildList | vrHasChildren);
            FlipExpanded(parentRow);
        }
    });
}

void TExCustomDataConsumerViewList::WriteProperties(TWriter& writer) const
{
    // An indent of 16 is left out of the stream, so reading such a stream leaves FLevelIndent as
    // it was.
    if (FLevelIndent != 16) {
        writer.WritePropName("LevelIndent");
        writer.WriteInteger(FLevelIndent);
    }
}

bool TExCustomDataConsumerViewList::ReadProperty(const std::string& name, TReader& reader)
{
    // Returning false for other names lets the caller deal with them.
    if (name != "LevelIndent")
        return false;
    // Going through the setter sends the ccrLevelIndent change.
    SetLevelIndent(reader.ReadInteger());
    return true;
}

// ---- the rows

const TExDataConsumerViewList::TViewRow& TExDataConsumerViewList::Row(int row) const
{
    // The check throws EListError. Loops elsewhere index FRows directly within bounds they have
    // already checked.
    if (row < 0 || row >= static_cast<int>(FRows.size()))
        throw EListError(Format("List index out of bounds (%d)", {row}));
    return FRows[static_cast<size_t>(row)];
}

TExDataConsumerViewList::TViewRow TExDataConsumerViewList::MakeRow(IExDataItem* item, int level)
{
    // The level keeps only the bits in vrLevelMask. An item with a child list gets vrHasChildList,
    // and vrHasChildren only when that list is not empty.
    TViewRow row{item->ItemID(), static_cast<std::uint32_t>(level) & vrLevelMask};
    if (IExDataItems* children = ChildItemsOf(item)) {
        row.Flags |= vrHasChildList;
        if (children->ItemCount() > 0)
            row.Flags |= vrHasChildren;
    }
    return row;
}

int TExDataConsumerViewList::SubtreeEnd(int row) const
{
    // For rows with levels [0,1,2,1,0], SubtreeEnd(0) is 4 and SubtreeEnd(1) is 3.
    const std::uint32_t level = Row(row).Flags & vrLevelMask;
    int end = row + 1;
    while (end < static_cast<int>(FRows.size()) && (FRows[static_cast<size_t>(end)].Flags & vrLevelMask) > level)
        ++end;
    return end;
}

void TExDataConsumerViewList::Expand(int row)
{
    int next = row + 1;
    // The children are inserted right after the row; an expandLevels of 0 adds one level only.
    AddItemList(next, ChildItemsOf(RowItem(row)), 0);
}

void TExDataConsumerViewList::AddItemList(int& row, IExDataItems* items, int expandLevels)
{
    if (!items)
        return;
    // The row above the insertion point is taken as the parent, so callers pass the index right
    // after the parent, or 0 for the top. The parent row is then flagged as expanded.
    const int level = row > 0 ? RowLevel(row - 1) + 1 : 0;
    if (row > 0)
        Row(row - 1).Flags |= vrExpanded;
    for (int i = 0; i < items->ItemCount(); ++i) {
        IExDataItem* item = items->ItemAt(i);
        if (ItemVisibleState(item) == 0)
            continue;
        // Hidden items are skipped together with their subtrees. Advancing row past each inserted
        // row, and past its expanded descendants, keeps siblings after whole subtrees.
        FRows.insert(FRows.begin() + row, MakeRow(item, level));
        ++row;
        IExDataItems* children = ChildItemsOf(item);
        if (expandLevels != 0 && HasItems(children))
            AddItemList(row, children, expandLevels - 1);
    }
}

void TExDataConsumerViewList::PlaceItem(int row, int parentRow, IExDataItem* item)
{
    // The new row sits one level below its parent, and the parent is flagged as expanded with
    // children.
    const int level = parentRow >= 0 ? RowLevel(parentRow) + 1 : 0;
    FRows.insert(FRows.begin() + row, MakeRow(item, level));
    if (parentRow >= 0)
        Row(parentRow).Flags |= vrExpanded | vrHasChildList | vrHasChildren;
}

void TExDataConsumerViewList::AddItemUnder(int parentRow, IExDataItem* item, int expandLevels)
{
    if (ItemVisibleState(item) == 0)
        return;
    // Expanding a collapsed parent reads all of its children, the new one included, so placing the
    // item as well would give it a second row.
    if (parentRow >= 0 && RowHasChildren(parentRow) && !RowExpanded(parentRow)) {
        // Expanding brings the new item in with its siblings.
        Expand(parentRow);
        return;
    }
    // The row goes after the parent's last descendant, or at the very end for a top-level item.
    const int row = parentRow >= 0 ? SubtreeEnd(parentRow) : RowCount();
    PlaceItem(row, parentRow, item);
    IExDataItems* children = ChildItemsOf(item);
    if (expandLevels != 0 && HasItems(children)) {
        int next = row + 1;
        AddItemList(next, children, expandLevels - 1);
    }
}

void TExDataConsumerViewList::AppendChildItem(int parentRow, IExDataItem* item)
{
    if (ItemVisibleState(item) == 0)
        return;
    if (parentRow < 0) {
        PlaceItem(RowCount(), -1, item);
        return;
    }
    // A collapsed parent is expanded first. If that already brought the item in, the RowOfItem
    // check keeps it from getting a second row.
    if (!RowExpanded(parentRow)) {
        if (!RowHasChildren(parentRow))
            SetRowFlags(parentRow, vrHasChildList | vrHasChildren, vrHasChildList | vrHasChildren);
        Expand(parentRow);
    }
    if (RowOfItem(item) < 0)
        PlaceItem(SubtreeEnd(parentRow), parentRow, item);
}

void TExDataConsumerViewList::RemoveRow(int row)
{
    const int level = RowLevel(row);
    FRows.erase(FRows.begin() + row, FRows.begin() + SubtreeEnd(row));
    // If the row above is the parent and the row now at the same index is not a sibling (past the
    // end, or shallower), the parent has lost its last visible child. For levels [0,1,0], removing
    // row 1 clears row 0's expanded and has-children flags.
    const bool parentBefore = row > 0 && RowLevel(row - 1) == level - 1;
    if (parentBefore && (row >= RowCount() || RowLevel(row) < level))
        Row(row - 1).Flags &= ~(vrExpanded | vrHasChildren);
}

void TExDataConsumerViewList::RemoveChildRows(int row)
{
    TViewRow& parent = Row(row);
    // Only an expanded parent with children has child rows to drop.
    if ((parent.Flags & (vrHasChildren | vrExpanded)) != (vrHasChildren | vrExpanded))
        return;
    parent.Flags &= ~vrExpanded;
    FRows.erase(FRows.begin() + row + 1, FRows.begin() + SubtreeEnd(row));
}

void TExDataConsumerViewList::SetRowFlags(int row, std::uint32_t value, std::uint32_t mask)
{
    TViewRow& r = Row(row);
    // Only the bits in mask are replaced. With mask 0b110 and value 0b010, bit 1 is set, bit 2 is
    // cleared, and the rest are kept.
    r.Flags = (r.Flags & ~mask) | (value & mask);
}

void TExDataConsumerViewList::FlipExpanded(int row)
{
    // Leaf rows do not toggle and send no notification.
    if (!RowHasChildren(row))
        return;
    if (RowExpanded(row))
        RemoveChildRows(row);
    else
        Expand(row);
    NotifyViewChanged();
}

int TExDataConsumerViewList::RowOfID(const std::string& id)
{
    // The scan runs from the end, and IDs are compared without regard to case.
    for (int row = RowCount() - 1; row >= 0; --row)
        if (SameTextIgnoringCase(FRows[static_cast<size_t>(row)].ID, id))
            return row;
    return -1;
}

int TExDataConsumerViewList::ChildPositionOfID(const std::string& id)
{
    const int row = RowOfID(id);
    // Row 0 is the first top item, at position 0, and -1 means not found, so both are returned as
    // they are.
    if (row <= 0)
        return row;
    const int level = RowLevel(row);
    int position = 0;
    // Rows at the same level are counted up to the parent, which is the first shallower row. For
    // levels [0,1,1,1], row 3 is at position 2.
    for (int above = row - 1; above >= 0 && RowLevel(above) >= level; --above)
        if (RowLevel(above) == level)
            ++position;
    return position;
}

int TExDataConsumerViewList::RowLevel(int row)
{
    return static_cast<int>(Row(row).Flags & vrLevelMask);
}

bool TExDataConsumerViewList::RowExpanded(int row)
{
    return (Row(row).Flags & vrExpanded) != 0;
}

bool TExDataConsumerViewList::RowHasChildren(int row)
{
    return (Row(row).Flags & vrHasChildren) != 0;
}

int TExDataConsumerViewList::RowParent(int row)
{
    const int level = RowLevel(row);
    // The parent is the nearest row above with a smaller level; a top-level row gives -1.
    for (int above = row - 1; above >= 0; --above)
        if (RowLevel(above) <= level - 1)
            return above;
    return -1;
}

int TExDataConsumerViewList::NextSibling(int row)
{
    const int end = SubtreeEnd(row);
    // The row after the subtree is a sibling only at the same level; a shallower row means the
    // parent's subtree has ended.
    return end < RowCount() && RowLevel(end) == RowLevel(row) ? end : -1;
}

int TExDataConsumerViewList::ChildRowAt(int parentRow, int n)
{
    int row = parentRow + 1;
    // why: past the last row, or below a parent without child rows, there is no child to take.
    if (row >= RowCount() || (parentRow >= 0 && RowLevel(row) != RowLevel(parentRow) + 1))
        return -1;
    // The scan steps n times along siblings and gives -1 when the parent has fewer than n+1 child
    // rows.
    for (int i = 0; i < n && row >= 0; ++i)
        row = NextSibling(row);
    return row;
}

// ---- strings

int TExConsumerStrings::Count() const
{
    // No provider, or no view list, gives a count of 0.
    int count = 0;
    if (FConsumer.Provider())
        FConsumer.WithAccess([&] {
            if (TExCustomDataConsumerViewList* viewList = FConsumer.ViewList())
                count = viewList->RowCount();
        });
    return count;
}

std::string TExConsumerStrings::Get(int index) const
{
    // A negative index is reported before access is taken; a too-large index is reported inside
    // WithAccess, where the count is read.
    if (index < 0)
        Error("List index out of bounds (%d)", index);
    std::string text;
    if (FConsumer.Provider())
        FConsumer.WithAccess([&] {
            TExCustomDataConsumerViewList* viewList = FConsumer.ViewList();
            if (!viewList)
                return;
            if (index >= viewList->RowCount())
                Error("List index out of bounds (%d)", index);
            // Rows whose item lacks IExDataItemText give an empty string.
            if (auto* caption = Supports<IExDataItemText>(viewList->RowItem(index)))
                text = caption->Caption();
        });
    return text;
}
