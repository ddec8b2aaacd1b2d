/*
 * Gives explorer-tree header columns a detail kind, which picks their caption and default width
 * from a fixed table. SetColumnDetails is the one path that applies a kind. It asks the owning
 * tree for its column mode, its loading state and its size-alignment option, then repaints.
 * Streaming writes the kind before the base properties and reads it back through SetColumnDetails,
 * turning unknown values into cdCustom.
 */
#include "ShellBrowsing/Source/explorer/VETColumn.h"

#include "ShellBrowsing/Source/common/ShellTexts.h"
#include "ShellBrowsing/Source/explorer/ShellExplorerTree.h"

#include "Platform/files/PropertyStream.h"

#include <array>
#include <cstdint>
#include <string>

namespace {

struct TDetailsLook {
    const char* Caption;
    int Width;
};

// By TColumnDetails, in its order.
const std::array<TDetailsLook, 10>& DetailsLooks()
{
    // Indexed by the integer value of TColumnDetails, so the entries must keep the enum's order
    // and count; a kind outside 0..9 would index past the array.
    static const std::array<TDetailsLook, 10> looks{{
        {ShellTexts::Name, 180},
        {ShellTexts::Size, 96},
        {ShellTexts::Type, 120},
        {ShellTexts::Modified, 120},
        {ShellTexts::Accessed, 180},
        {ShellTexts::Created, 120},
        {ShellTexts::Attributes, 60},
        {ShellTexts::Path, 150},
        {ShellTexts::DOSName, 80},
        {ShellTexts::Custom, 80},
    }};
    return looks;
}

} // namespace

TVETColumn::TVETColumn(TLazyTreeColumns& owner) : TLazyTreeColumn(owner)
{
    SetText(DetailsCaption(TColumnDetails::cdFileName));
    // The width is 200 rather than the table's 180 for file names, and a later
    // SetColumnDetails(cdFileName) returns early, so it keeps 200.
    SetWidth(200);
}

QString TVETColumn::DetailsCaption(TColumnDetails kind)
{
    return QString::fromUtf8(DetailsLooks()[static_cast<std::size_t>(kind)].Caption);
}

int TVETColumn::DetailsWidth(TColumnDetails kind)
{
    return DetailsLooks()[static_cast<std::size_t>(kind)].Width;
}

TCustomShellExplorerTree* TVETColumn::OwnerTree() const
{
    return dynamic_cast<TCustomShellExplorerTree*>(&OwningColumns().Header().Tree());
}

void TVETColumn::SetColumnDetails(TColumnDetails value)
{
    if (value == FColumnDetails)
        return;
    TCustomShellExplorerTree* tree = OwnerTree();
    // why: shell columns carry the shell's captions; their kind only says "not ours".
    if (tree && tree->ColumnDetails() == TColumnDetailType::cdShellColumns) {
        FColumnDetails = TColumnDetails::cdCustom;
        return;
    }
    FColumnDetails = value;
    SetText(DetailsCaption(value));
    // While the tree is loading, only the table width is skipped; the caption is still replaced.
    if (!tree || !tree->Loading())
        SetWidth(DetailsWidth(value));
    if (value == TColumnDetails::cdSize && tree && tree->Has(toRightAlignSizeColumn))
        SetAlignment(taRightJustify);
    if (tree)
        tree->viewport()->update();
}

void TVETColumn::Assign(const TPersistent& source)
{
    TLazyTreeColumn::Assign(source);
    // The kind is copied directly rather than through SetColumnDetails, so the caption and width
    // stay the ones the base copied from the source.
    if (const auto* column = dynamic_cast<const TVETColumn*>(&source))
        FColumnDetails = column->FColumnDetails;
}

bool TVETHeader::ShouldStreamColumns() const
{
    const auto* tree = dynamic_cast<const TCustomShellExplorerTree*>(&Tree());
    return !tree || tree->ColumnDetails() != TColumnDetailType::cdShellColumns;
}

void TVETColumn::WriteProperties(TWriter& writer) const
{
    writer.WritePropName("ColumnDetails");
    writer.WriteInteger(static_cast<std::int32_t>(FColumnDetails));
    TLazyTreeColumn::WriteProperties(writer);
}

bool TVETColumn::ReadProperty(const std::string& name, TReader& reader)
{
    if (name != "ColumnDetails")
        return TLazyTreeColumn::ReadProperty(name, reader);
    const std::int32_t value = reader.ReadInteger();
    // A stored value outside 0..cdCustom, such as 42 or -1, becomes cdCustom, so DetailsLooks is
    // never indexed out of range.
    SetColumnDetails(value >= 0 && value <= static_cast<std::int32_t>(TColumnDetails::cdCustom)
                         ? static_cast<TColumnDetails>(value)
                         : TColumnDetails::cdCustom);
    return true;
}
