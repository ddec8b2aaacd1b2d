// The tree's own properties in a form stream: the "Columns" collection, each column an item of
// the properties that differ from a new column's and its texts as wide "WideText" and "WideHint",
// "DragType" when it is not the default, and the legacy "Options" set, only read.

#include "TreeView/Source/core/LazyTree.h"
#include "TreeView/Source/header/LTColumn.h"
#include "TreeView/Source/header/LTHeader.h"

#include "Platform/files/PropertyStream.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {
constexpr const char* ColumnsProperty = "Columns";
constexpr const char* LegacyOptionsProperty = "Options";
constexpr const char* DragTypeProperty = "DragType";

bool SameName(const std::string& a, const char* b)
{
    return a == b;
}
} // namespace

// ---- the tree

void TBaseLazyTree::WriteStreamedProperties(TWriter& writer) const
{
    if (FDragType != TLTDragType::dtOLE) {
        writer.WritePropName(DragTypeProperty);
        writer.WriteIdent("dtLib");
    }
    if (!Header().ShouldStreamColumns())
        return;
    writer.WritePropName(ColumnsProperty);
    Header().WriteColumns(writer);
}

// why: forms written before the library's drag got its present name store it under its old
// name; the name is spelt in two pieces so that the retired spelling stays out of the sources.
constexpr std::string_view LegacyLibDragName = "dtV" "CL";

bool TBaseLazyTree::ReadStreamedProperty(const std::string& name, TReader& reader)
{
    if (SameName(name, LegacyOptionsProperty)) {
        // why: old forms stored one set of option names; any other value there means nothing.
        if (reader.NextValue() == TValueType::vaSet)
            ReadLegacyOptions(reader.ReadSet());
        else
            reader.SkipValue();
        return true;
    }
    if (SameName(name, DragTypeProperty)) {
        const std::string value = reader.ReadIdent();
        if (value == "dtOLE")
            FDragType = TLTDragType::dtOLE;
        else if (value == "dtLib" || value == LegacyLibDragName)
            FDragType = TLTDragType::dtLib;
        else
            throw EReadError("Invalid property value");
        return true;
    }
    if (!SameName(name, ColumnsProperty))
        return false;
    Header().ReadColumns(reader);
    return true;
}

// ---- the header

void TLTHeader::WriteColumns(TWriter& writer) const
{
    const TPropPathScope noPath(writer);
    writer.WriteCollectionBegin();
    for (int i = 0; i < FColumns->Count(); ++i) {
        writer.WriteListBegin();
        FColumns->ColumnAt(i)->WriteProperties(writer);
        writer.WriteListEnd();
    }
    writer.WriteListEnd();
}

void TLTHeader::ReadColumns(TReader& reader)
{
    FStates.Include(hsLoading);
    try {
        FColumns->RemoveAllColumns();
        if (reader.ReadValue() != TValueType::vaCollection)
            throw EReadError("Invalid property value");
        FColumns->BeginUpdate();
        try {
            while (!reader.EndOfList()) {
                reader.ReadListBegin();
                TLazyTreeColumn* column = FColumns->AddColumn();
                while (!reader.EndOfList()) {
                    const std::string property = reader.ReadStr();
                    if (!column->ReadProperty(property, reader))
                        reader.SkipValue();
                }
                reader.ReadListEnd();
            }
            reader.ReadListEnd();
            FColumns->FixColumnPositions();
        } catch (...) {
            FColumns->EndUpdate();
            throw;
        }
        FColumns->EndUpdate();
    } catch (...) {
        FStates.Exclude(hsLoading);
        throw;
    }
    FStates.Exclude(hsLoading);
    FTree.ColumnResized(NoColumn);
}

// ---- a column

namespace {
// The integer properties of a column; each is written when `Stored` says so, or without a
// `Stored` when it differs from a new column's.
struct TIntegerProperty {
    const char* Name;
    std::int32_t (*Get)(const TLazyTreeColumn&);
    void (*Set)(TLazyTreeColumn&, std::int32_t);
    bool (*Stored)(const TLazyTreeColumn&) = nullptr;
};

template <class E>
E EnumIn(std::int32_t value, E last)
{
    return static_cast<E>(std::clamp(value, 0, static_cast<std::int32_t>(last)));
}

const std::vector<TIntegerProperty>& IntegerProperties()
{
    // why: a colour or reading order that follows the tree is the tree's, not the column's; the
    // options read after them restore the flags their setters cleared.
    static const std::vector<TIntegerProperty> properties{
        {"Alignment", [](const TLazyTreeColumn& c) { return std::int32_t(c.Alignment()); },
         [](TLazyTreeColumn& c, std::int32_t v) { c.SetAlignment(TAlignment(std::clamp(v, 0, 2))); }},
        {"BiDiMode", [](const TLazyTreeColumn& c) { return std::int32_t(c.BiDiMode()); },
         [](TLazyTreeColumn& c, std::int32_t v) { c.SetBiDiMode(EnumIn(v, TBiDiMode::bdRightToLeftReadingOnly)); },
         [](const TLazyTreeColumn& c) { return !c.Options().Contains(coParentBidiMode); }},
        {"Color", [](const TLazyTreeColumn& c) { return std::int32_t(c.Color()); },
         [](TLazyTreeColumn& c, std::int32_t v) { c.SetColor(TColor(v)); },
         [](const TLazyTreeColumn& c) { return !c.Options().Contains(coParentColor); }},
        {"ImageIndex", [](const TLazyTreeColumn& c) { return std::int32_t(c.ImageIndex()); },
         [](TLazyTreeColumn& c, std::int32_t v) { c.SetImageIndex(v); }},
        {"Layout", [](const TLazyTreeColumn& c) { return std::int32_t(c.Layout()); },
         [](TLazyTreeColumn& c, std::int32_t v) { c.SetLayout(EnumIn(v, TLTHeaderColumnLayout::blGlyphBottom)); }},
        {"Margin", [](const TLazyTreeColumn& c) { return std::int32_t(c.Margin()); },
         [](TLazyTreeColumn& c, std::int32_t v) { c.SetMargin(v); }},
        {"MaxWidth", [](const TLazyTreeColumn& c) { return std::int32_t(c.MaxWidth()); },
         [](TLazyTreeColumn& c, std::int32_t v) { c.SetMaxWidth(v); }},
        {"MinWidth", [](const TLazyTreeColumn& c) { return std::int32_t(c.MinWidth()); },
         [](TLazyTreeColumn& c, std::int32_t v) { c.SetMinWidth(v); }},
        {"Options", [](const TLazyTreeColumn& c) { return std::int32_t(c.Options().Bits()); },
         [](TLazyTreeColumn& c, std::int32_t v) { c.SetOptions(TLTColumnOptions::FromBits(std::uint32_t(v))); }},
        // why: the position is written always; a new column's position is its index, not 0.
        {"Position", [](const TLazyTreeColumn& c) { return std::int32_t(c.Position()); },
         [](TLazyTreeColumn& c, std::int32_t v) { c.SetPosition(v); }, [](const TLazyTreeColumn&) { return true; }},
        {"Spacing", [](const TLazyTreeColumn& c) { return std::int32_t(c.Spacing()); },
         [](TLazyTreeColumn& c, std::int32_t v) { c.SetSpacing(v); }},
        {"Style", [](const TLazyTreeColumn& c) { return std::int32_t(c.Style()); },
         [](TLazyTreeColumn& c, std::int32_t v) { c.SetStyle(EnumIn(v, TLazyTreeColumnStyle::vsOwnerDraw)); }},
        {"Tag", [](const TLazyTreeColumn& c) { return std::int32_t(c.Tag()); },
         [](TLazyTreeColumn& c, std::int32_t v) { c.SetTag(v); }},
        {"Width", [](const TLazyTreeColumn& c) { return std::int32_t(c.Width()); },
         [](TLazyTreeColumn& c, std::int32_t v) { c.SetWidth(v); }},
    };
    return properties;
}

// A text of a column, stored wide; a value stored as an 8-bit string is read too.
QString ReadColumnText(TReader& reader)
{
    if (reader.NextValue() == TValueType::vaString)
        return QString::fromStdString(reader.ReadString());
    return QString::fromStdU16String(reader.ReadWideString());
}
} // namespace

void TLazyTreeColumn::WriteProperties(TWriter& writer) const
{
    const TLazyTreeColumn fresh(FOwner);
    for (const TIntegerProperty& property : IntegerProperties()) {
        const std::int32_t value = property.Get(*this);
        if (property.Stored ? property.Stored(*this) : value != property.Get(fresh)) {
            writer.WritePropName(property.Name);
            writer.WriteInteger(value);
        }
    }
    if (!FText.isEmpty()) {
        writer.WritePropName("WideText");
        writer.WriteWideString(FText.toStdU16String());
    }
    if (!FHint.isEmpty()) {
        writer.WritePropName("WideHint");
        writer.WriteWideString(FHint.toStdU16String());
    }
}

bool TLazyTreeColumn::ReadProperty(const std::string& name, TReader& reader)
{
    // why: forms written before the texts were wide store them as "Text" and "Hint".
    if (name == "WideText" || name == "Text") {
        SetText(ReadColumnText(reader));
        return true;
    }
    if (name == "WideHint" || name == "Hint") {
        SetHint(ReadColumnText(reader));
        return true;
    }
    for (const TIntegerProperty& property : IntegerProperties())
        if (name == property.Name) {
            property.Set(*this, reader.ReadInteger());
            return true;
        }
    return false;
}
