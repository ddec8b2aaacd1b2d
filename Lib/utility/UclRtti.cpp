// Type-information records, their wrappers, and set ↔ text conversion.

#include "utility/UclRtti.h"

#include "Platform/text/Format.h"
#include "Platform/text/Strings.h"
#include "Platform/text/TextUtils.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Indexed directly by a TTypeKind value in WriteDescription, so the entries must stay in the
// enum's order and cover every kind that can reach a wrapper.
const char* const KKindNames[] = {"tkUnknown", "tkInteger", "tkChar",    "tkEnumeration", "tkFloat",  "tkString",
                                  "tkSet",     "tkClass",   "tkMethod",  "tkWChar",       "tkLString", "tkWString",
                                  "tkVariant", "tkArray",   "tkRecord",  "tkInterface",   "tkInt64",  "tkDynArray"};
// Indexed by a TOrdType value, so the order must follow otSByte through otULong.
const char* const KOrdTypeNames[] = {"otSByte", "otUByte", "otSWord", "otUWord", "otSLong", "otULong"};
// Indexed by FloatType(); the same ordering rule as the other name tables applies.
const char* const KFloatTypeNames[] = {"ftSingle", "ftDouble", "ftExtended", "ftComp", "ftCurr"};
// Indexed by MethodKind() in the event description, so the order follows TMethodKind.
const char* const KMethodKindNames[] = {"mkProcedure",      "mkFunction",      "mkConstructor",   "mkDestructor",
                                        "mkClassProcedure", "mkClassFunction", "mkSafeProcedure", "mkSafeFunction"};
// Indexed by static_cast<int>(TPropSpecifierKind) in KindName, so the list must stay in the order
// Constant, Field, VirtualMethod, StaticMethod.
const char* const KSpecifierKindNames[] = {"constant", "field", "virtual method", "static method"};

// Builds the description of the parameter-flag set once and uses it only to print flags as text.
// Both records are function-local statics because the set record keeps a pointer to the element
// record (CompType), so the element must outlive it. Within the function, flag is initialised
// before flags is built.
const TTypeInfo& ParamFlagsInfo()
{
    static const TTypeInfo flag =
        EnumerationTypeInfo("TParamFlag", {"pfVar", "pfConst", "pfArray", "pfAddress", "pfReference", "pfOut"}, "TypInfo");
    // SetTypeInfo accepts this: six names give the range 0..5 stored as otUByte, and so a one-byte
    // set.
    static const TTypeInfo flags = SetTypeInfo("TParamFlags", flag);
    return flags;
}

// Follows the ParamFlagsInfo pattern for interface flags: three names give 0..2 and a one-byte
// set, both kept alive as statics.
const TTypeInfo& IntfFlagsInfo()
{
    static const TTypeInfo flag = EnumerationTypeInfo("TIntfFlag", {"ifHasGuid", "ifDispInterface", "ifDispatch"}, "TypInfo");
    static const TTypeInfo flags = SetTypeInfo("TIntfFlagsBase", flag);
    return flags;
}

// Formats a typed set with brackets, e.g. "[pfVar, pfConst]", using the element names of the given
// set type.
template <class E>
std::string SetText(const TTypeInfo& setType, TSet<E> value)
{
    return SetValueToText(setType, value, true);
}

// Classifies a raw property specifier by its magnitude. Worked values: 0 and 1 are constants
// (stored False/True), 0xFF000010 is a field, 0xFE000008 is a virtual method, and any other value,
// e.g. 0x00401000, is a static method. The checks run from the highest threshold down, so the 0xFF
// band must be tested before the 0xFE band.
TPropSpecifierKind SpecifierKind(std::uint32_t value)
{
    if (value <= 1)
        return TPropSpecifierKind::Constant;
    if (value >= 0xFF000000u)
        return TPropSpecifierKind::Field;
    if (value >= 0xFE000000u)
        return TPropSpecifierKind::VirtualMethod;
    return TPropSpecifierKind::StaticMethod;
}

// Recovers the address part of a specifier. A field keeps its low 24 bits, so 0xFF000010 gives 16.
// A virtual method keeps its low 16 bits read as signed: 0xFE00FFF8 gives -8 and 0xFE000008 gives
// 8. Constants and static methods return the raw value unchanged.
std::int64_t SpecifierAddress(std::uint32_t value)
{
    switch (SpecifierKind(value)) {
    case TPropSpecifierKind::Field: return value & 0x00FFFFFFu;
    case TPropSpecifierKind::VirtualMethod: return static_cast<std::int16_t>(value & 0xFFFFu);
    case TPropSpecifierKind::Constant:
    case TPropSpecifierKind::StaticMethod: break;
    }
    return value;
}

// Turns a recovered address into a pointer only so that Format can print it with %p; nothing is
// dereferenced.
const void* AsPointer(std::int64_t value)
{
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(value));
}

bool SameName(const std::string& a, std::string_view b)
{
    return SameText(a, b);
}

// A name that starts with "." marks an anonymous type. Declaration writers then leave out "Name =
// " and the trailing storage comment, so the type can be written inline inside a set or array
// declaration. An empty name counts as named.
bool IsUnnamed(const std::string& name)
{
    return !name.empty() && name[0] == '.';
}

// These are the kinds that describe a plain ordinal range through MinValue and MaxValue.
// Enumerations are handled separately because they also carry names.
bool IsOrdinalRangeKind(TTypeKind kind)
{
    return kind == tkInteger || kind == tkChar || kind == tkWChar;
}

// MinValue and MaxValue are stored as int32. For otULong the bits are reread as unsigned, so a
// stored -1 means 4294967295; every other storage keeps the signed value.
std::int64_t Extend(std::int32_t value, TOrdType ordType)
{
    return ordType == otULong ? std::int64_t{static_cast<std::uint32_t>(value)} : std::int64_t{value};
}

// A subrange reaches its root enumeration, which holds the names, through BaseType. A root
// enumeration has no BaseType and is its own base.
const TTypeInfo& BaseOf(const TTypeInfo& enumeration)
{
    return enumeration.Data.BaseType ? *enumeration.Data.BaseType : enumeration;
}

// Puts the separator only between items: no items give "" and a single item gives that item alone.
std::string Join(const std::vector<std::string>& items, std::string_view separator)
{
    std::string joined;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            joined += separator;
        joined += items[i];
    }
    return joined;
}

// ---- Wrappers

class TUclTypeInfo : public virtual IUclTypeInfo {
public:
    // The wrapper only refers to the record, so the TTypeInfo must outlive every wrapper made from
    // it, including each one WrapTypeInfo returns.
    explicit TUclTypeInfo(const TTypeInfo& info) : FInfo(info) {}

    std::string TypeNameOf() const override { return FInfo.Name; }
    const TTypeData& TypeData() const override { return FInfo.Data; }
    PTypeInfo TypeInfo() const override { return &FInfo; }
    TTypeKind KindOfType() const override { return FInfo.Kind; }

    // Every derived WriteDescription calls this first, so each kind's output starts with the name,
    // the kind and the record's address.
    void WriteDescription(IUclInfoWriter& writer) const override
    {
        writer.Writeln("Name: " + FInfo.Name);
        writer.Writeln(std::string("Type kind: ") + KKindNames[FInfo.Kind]);
        writer.Writeln(Format("Type info: %p", {static_cast<const void*>(&FInfo)}));
    }
    // Fallback for kinds that have no declaration writer, such as records made by PlainTypeInfo
    // with an unlisted kind.
    void WriteDeclaration(IUclInfoWriter& writer) const override
    {
        writer.Writeln(Format("// Declaration for '%s' not supported.", {FInfo.Name}));
    }

protected:
    bool Unnamed() const { return IsUnnamed(FInfo.Name); }

    const TTypeInfo& FInfo;
};

class TUclOrdinalTypeInfo : public TUclTypeInfo, public virtual IUclOrdinalTypeInfo {
public:
    using TUclTypeInfo::TUclTypeInfo;

    // The storage width of values of this type; it picks the name printed in descriptions and
    // declarations.
    TOrdType OrdinalStorage() const override { return FInfo.Data.OrdType; }

    void WriteDescription(IUclInfoWriter& writer) const override
    {
        TUclTypeInfo::WriteDescription(writer);
        writer.Writeln(std::string("Ordinal type: ") + KOrdTypeNames[OrdinalStorage()]);
    }
};

class TUclOrdinalRangeTypeInfo : public TUclOrdinalTypeInfo, public virtual IUclOrdinalRangeTypeInfo {
public:
    using TUclOrdinalTypeInfo::TUclOrdinalTypeInfo;

    // Bounds are widened according to storage, so an otULong range 0..-1 reads as 0..4294967295.
    std::int64_t LowestOrdinal() const override { return Extend(FInfo.Data.MinValue, FInfo.Data.OrdType); }
    std::int64_t HighestOrdinal() const override { return Extend(FInfo.Data.MaxValue, FInfo.Data.OrdType); }

    void WriteDescription(IUclInfoWriter& writer) const override
    {
        TUclOrdinalTypeInfo::WriteDescription(writer);
        writer.Writeln("Min value: " + IntToStr(LowestOrdinal()));
        writer.Writeln("Max value: " + IntToStr(HighestOrdinal()));
    }
    void WriteDeclaration(IUclInfoWriter& writer) const override
    {
        // Writes, e.g., "TSmall = 0..100; // otUByte"; for character kinds Bound quotes the
        // limits.
        writer.Write(FInfo.Name + " = " + Bound(LowestOrdinal()) + ".." + Bound(HighestOrdinal()));
        writer.Writeln(std::string("; // ") + KOrdTypeNames[OrdinalStorage()]);
    }

private:
    // Formats a bound for a declaration. Integer kinds print the number. Character kinds print
    // codes 32 to 126 as a quoted character, e.g. 65 as 'A', and any other code as #n, e.g. 9 as
    // #9.
    std::string Bound(std::int64_t value) const
    {
        if (FInfo.Kind != tkChar && FInfo.Kind != tkWChar)
            return IntToStr(value);
        if (value >= 32 && value <= 126)
            return std::string{'\'', static_cast<char>(value), '\''};
        return Format("#%d", {value});
    }
};

class TUclEnumerationTypeInfo : public TUclOrdinalRangeTypeInfo, public virtual IUclEnumerationTypeInfo {
public:
    using TUclOrdinalRangeTypeInfo::TUclOrdinalRangeTypeInfo;

    // Returns a fresh wrapper on the root enumeration; for a root enumeration that is this same
    // record.
    std::shared_ptr<IUclEnumerationTypeInfo> BaseEnumeration() const override
    {
        return std::make_shared<TUclEnumerationTypeInfo>(BaseOf(FInfo));
    }
    // Names come from the root, so a subrange can name any ordinal inside the root's range, not
    // only its own. Ordinals outside the root's range give "".
    std::string ValueName(std::int64_t ordinal) const override
    {
        // why: an ordinal the base does not have must not index past its names
        const TTypeInfo& base = BaseOf(FInfo);
        if (ordinal < base.Data.MinValue || ordinal > base.Data.MaxValue)
            return {};
        return base.Data.NameList[static_cast<size_t>(ordinal - base.Data.MinValue)];
    }
    std::string DeclaringUnitName() const override { return BaseOf(FInfo).Data.EnumUnitName; }
    // Scans this type's own range from high to low and compares with SameText, so when two names
    // match, the higher ordinal is returned. Returns -1 when nothing matches, and callers treat a
    // negative result as an unknown name.
    std::int64_t IndexOfValueName(std::string_view name) const override
    {
        for (std::int64_t i = HighestOrdinal(); i >= LowestOrdinal(); --i)
            if (SameText(ValueName(i), name))
                return i;
        return -1;
    }

    void WriteDescription(IUclInfoWriter& writer) const override
    {
        TUclOrdinalRangeTypeInfo::WriteDescription(writer);
        writer.Writeln("Unit name: " + DeclaringUnitName());
        writer.Writeln("Names: (" + Join(Names(), ", ") + ")");
    }
    // A root enumeration is written as its full name list, "(a, b, c)", and a subrange as its
    // first and last names, "b .. c". For an anonymous type only the body is written, with no
    // newline, so a set or array declaration can embed it.
    void WriteDeclaration(IUclInfoWriter& writer) const override
    {
        if (!Unnamed())
            writer.Write(FInfo.Name + " = ");
        if (&BaseOf(FInfo) == &FInfo)
            writer.Write(Format("(%s)", {Join(Names(), ", ")}));
        else
            writer.Write(ValueName(LowestOrdinal()) + " .. " + ValueName(HighestOrdinal()));
        // Only a named type ends the line; an anonymous one leaves the writer mid-line for the
        // enclosing declaration to finish.
        if (!Unnamed())
            writer.Writeln(std::string("; // ") + KOrdTypeNames[OrdinalStorage()]);
    }

private:
    // Collects the names for every ordinal of this type's own range, in ascending order.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (std::int64_t i = LowestOrdinal(); i <= HighestOrdinal(); ++i)
            names.push_back(ValueName(i));
        return names;
    }
};

// A set is stored as a byte buffer in which element ordinal v occupies bit BitOf(v). The element
// record is reached through CompType. SetWrapper checks that pointer before it builds this
// wrapper, so Element() has a record to dereference.
class TUclSetTypeInfo : public TUclOrdinalTypeInfo, public virtual IUclSetTypeWrapper {
public:
    using TUclOrdinalTypeInfo::TUclOrdinalTypeInfo;

    // The element's wrapper viewed as an ordinal type; the cast gives null for element kinds whose
    // wrapper is not ordinal.
    std::shared_ptr<IUclOrdinalTypeInfo> ElementTypeInfo() const override
    {
        return std::dynamic_pointer_cast<IUclOrdinalTypeInfo>(WrapTypeInfo(Element()));
    }

    // Adds the members in the set buffer to list in ascending order. When ranges is true, runs of
    // consecutive members are collapsed: members {1, 2, 3, 5} add "1 .. 3" and "5". When ranges is
    // false, or a run has only one member, each member gets its own entry. Enumeration elements
    // print as names and other elements as numbers.
    void SetMembersToList(const void* value, bool ranges, TStrings& list) const override
    {
        const auto enumeration = std::dynamic_pointer_cast<IUclEnumerationTypeInfo>(WrapTypeInfo(Element()));
        auto text = [&](int v) { return enumeration ? enumeration->ValueName(v) : IntToStr(v); };
        const int min = Min(), max = Max();
        WithUpdate(list, [&] {
            for (int v = min; v <= max; ++v) {
                if (!TestBitInBuffer(value, BitOf(v)))
                    continue;
                const int first = v;
                // Extends the run while the next ordinal is also a member. The outer loop's ++v
                // then moves past the end of the run, so no member is visited twice.
                while (v < max && TestBitInBuffer(value, BitOf(v + 1)))
                    ++v;
                if (ranges && v > first) {
                    list.Add(text(first) + " .. " + text(v));
                } else {
                    for (int m = first; m <= v; ++m)
                        list.Add(text(m));
                }
            }
        });
    }

    // Rebuilds the buffer from text items. The Size() bytes are zeroed first, so only the listed
    // members remain. Each item is trimmed and empty items are skipped; "a .. b" sets the whole
    // run and a single item sets one member. Names are resolved through the element enumeration,
    // and an unknown name raises EUclRTTIError; for other elements the text goes through StrToInt.
    void ListToSetMembers(void* value, const TStrings& list) const override
    {
        std::memset(value, 0, static_cast<size_t>(Size()));
        const auto enumeration = std::dynamic_pointer_cast<IUclEnumerationTypeInfo>(WrapTypeInfo(Element()));
        auto ordinal = [&](const std::string& text) -> std::int64_t {
            if (!enumeration)
                return StrToInt(text);
            const std::int64_t index = enumeration->IndexOfValueName(text);
            if (index < 0)
                throw EUclRTTIError(Format("Unknown identifier '%s'.", {text}));
            return index;
        };
        for (int i = 0; i < list.Count(); ++i) {
            const std::string item = Trim(list.Get(i));
            if (item.empty())
                continue;
            // Only the first ".." splits an item; without one, low and high come from the same
            // text.
            const size_t dots = item.find("..");
            const std::string lowText = dots == std::string::npos ? item : Trim(item.substr(0, dots));
            const std::string highText = dots == std::string::npos ? item : Trim(item.substr(dots + 2));
            const std::int64_t low = ordinal(lowText);
            // Worked clamp: with the element range 0..7, "5..20" sets 5, 6 and 7, while "6..2"
            // sets nothing because low exceeds high.
            const std::int64_t high = ordinal(highText);
            // invariant: only bits of Min..Max are touched, whatever numbers the text holds
            for (std::int64_t v = std::max<std::int64_t>(low, Min()); v <= std::min<std::int64_t>(high, Max()); ++v)
                SetBitInBuffer(value, BitOf(static_cast<int>(v)));
        }
    }

    void WriteDescription(IUclInfoWriter& writer) const override
    {
        TUclOrdinalTypeInfo::WriteDescription(writer);
        writer.Writeln("Based on: " + Element().Name);
    }
    void WriteDeclaration(IUclInfoWriter& writer) const override
    {
        if (!Unnamed())
            writer.Write(FInfo.Name + " = set of ");
        const TTypeInfo& element = Element();
        if (!IsUnnamed(element.Name))
            writer.Write(element.Name);
        else if (element.Kind == tkEnumeration)
            WrapTypeInfo(element)->WriteDeclaration(writer);
        else
            writer.Write("???");
        if (!Unnamed())
            writer.Writeln(std::string("; // ") + KOrdTypeNames[OrdinalStorage()]);
    }

    // Public so that the set conversion functions below map ordinals to bits with the same layout.
    int Min() const { return Element().Data.MinValue; }
    int Max() const { return Element().Data.MaxValue; }
    // Bit positions count from the start of the byte that holds Min. Example: for the element
    // range 10..20, Min % 8 is 2, so ordinal 10 is bit 2 and ordinal 20 is bit 12.
    int BitOf(int ordinal) const { return ordinal - Min() + Min() % 8; }
    // The number of bytes needed to reach the bit of Max. For 10..20 this is (2 + 10) / 8 + 1 = 2
    // bytes, for 0..7 it is 1 byte, and for 0..255 it is 32 bytes.
    int Size() const { return (Min() % 8 + Max() - Min()) / 8 + 1; }

private:
    const TTypeInfo& Element() const { return *FInfo.Data.CompType; }
};

// Float wrapper; its declaration states only the float storage, e.g. "TMoney = type ftCurr;".
class TUclFloatTypeInfo : public TUclTypeInfo, public virtual IUclFloatTypeInfo {
public:
    using TUclTypeInfo::TUclTypeInfo;

    TFloatType FloatType() const override { return FInfo.Data.FloatType; }

    void WriteDescription(IUclInfoWriter& writer) const override
    {
        TUclTypeInfo::WriteDescription(writer);
        writer.Writeln(std::string("Float type: ") + KFloatTypeNames[FloatType()]);
    }
    void WriteDeclaration(IUclInfoWriter& writer) const override
    {
        writer.Writeln(FInfo.Name + " = type " + KFloatTypeNames[FloatType()] + ";");
    }
};

// Short-string wrapper: MaxLength is the declared length limit, written as "Name = string[n];".
class TUclStringTypeInfo : public TUclTypeInfo, public virtual IUclStringTypeInfo {
public:
    using TUclTypeInfo::TUclTypeInfo;

    int MaxLength() const override { return FInfo.Data.MaxLength; }

    void WriteDescription(IUclInfoWriter& writer) const override
    {
        TUclTypeInfo::WriteDescription(writer);
        writer.Writeln("Max length: " + IntToStr(MaxLength()));
    }
    void WriteDeclaration(IUclInfoWriter& writer) const override
    {
        writer.Writeln(FInfo.Name + " = string[" + IntToStr(MaxLength()) + "];");
    }
};

// The 64-bit range is taken from the separate int64 limits; the 32-bit MinValue and MaxValue
// fields play no part.
class TUclInt64TypeInfo : public TUclTypeInfo, public virtual IUclInt64TypeInfo {
public:
    using TUclTypeInfo::TUclTypeInfo;

    std::int64_t MinValue() const override { return FInfo.Data.MinInt64Value; }
    std::int64_t MaxValue() const override { return FInfo.Data.MaxInt64Value; }

    void WriteDescription(IUclInfoWriter& writer) const override
    {
        TUclTypeInfo::WriteDescription(writer);
        writer.Writeln("Min value: " + IntToStr(MinValue()));
        writer.Writeln("Max value: " + IntToStr(MaxValue()));
    }
    void WriteDeclaration(IUclInfoWriter& writer) const override
    {
        writer.Writeln(FInfo.Name + " = " + IntToStr(MinValue()) + " .. " + IntToStr(MaxValue()) + ";");
    }
};


// Wraps one published property record. Like the type wrappers it keeps only a reference, so the
// record must outlive it.
class TUclPropInfo : public virtual IUclPropInfo {
public:
    explicit TUclPropInfo(const TPropInfo& info) : FInfo(info) {}

    std::shared_ptr<IUclTypeInfo> PropType() const override
    {
        return FInfo.PropType ? WrapTypeInfo(*FInfo.PropType) : nullptr;
    }
    std::uint32_t ReaderValue() const override { return FInfo.GetProc; }
    std::uint32_t WriterValue() const override { return FInfo.SetProc; }
    std::uint32_t StoredValue() const override { return FInfo.StoredProc; }
    std::int32_t Index() const override { return static_cast<std::int32_t>(FInfo.Index); }
    std::int32_t Default() const override { return static_cast<std::int32_t>(FInfo.Default); }
    std::int16_t NameIndex() const override { return FInfo.NameIndex; }
    std::string Name() const override { return FInfo.Name; }
    TPropSpecifierKind ReaderType() const override { return SpecifierKind(FInfo.GetProc); }
    TPropSpecifierKind WriterType() const override { return SpecifierKind(FInfo.SetProc); }
    TPropSpecifierKind StoredType() const override { return SpecifierKind(FInfo.StoredProc); }
    std::int64_t ReaderAddress() const override { return SpecifierAddress(FInfo.GetProc); }
    std::int64_t WriterAddress() const override { return SpecifierAddress(FInfo.SetProc); }
    std::int64_t StoredAddress() const override { return SpecifierAddress(FInfo.StoredProc); }
    // Decides whether a property value is stored. A constant specifier answers directly (0 gives
    // false, 1 gives true). A field specifier reads the byte at that offset in instance and gives
    // false for a null instance. Method specifiers call StoredMethod with the instance, and when
    // no method is bound the answer is true.
    bool IsStored(const void* instance) const override
    {
        switch (StoredType()) {
        case TPropSpecifierKind::Constant: return FInfo.StoredProc != 0;
        case TPropSpecifierKind::Field:
            return instance && static_cast<const std::uint8_t*>(instance)[StoredAddress()] != 0;
        case TPropSpecifierKind::VirtualMethod:
        case TPropSpecifierKind::StaticMethod: break;
        }
        return FInfo.StoredMethod ? FInfo.StoredMethod(instance) : true;
    }
    // NoIndexOrDefault is the sentinel for "none", so Index and Default mean something only when
    // these return true.
    bool HasDefault() const override { return FInfo.Default != NoIndexOrDefault; }
    bool HasIndex() const override { return FInfo.Index != NoIndexOrDefault; }

    // Writes "Name: Type", then the specifiers indented one level beneath it. The stored line is
    // always written: True or False for a constant, otherwise the kind and an address.
    void WriteDescription(IUclInfoWriter& writer) const override
    {
        writer.Writeln(FInfo.Name + ": " + PropTypeName());
        writer.Indent();
        if (HasIndex())
            writer.Writeln(Format("[%s %d]", {"index", Index()}));
        if (HasDefault())
            writer.Writeln(Format("[%s %d]", {"default", Default()}));
        // why: a specifier of 0 means the property has no reader or writer; described by the
        // rule for raw values it would read as a constant at address 0, which it is not.
        if (FInfo.GetProc != 0)
            writer.Writeln(Format("[%s %s $%p]", {"read", KindName(ReaderType()), AsPointer(ReaderAddress())}));
        if (FInfo.SetProc != 0)
            writer.Writeln(Format("[%s %s $%p]", {"write", KindName(WriterType()), AsPointer(WriterAddress())}));
        if (StoredType() == TPropSpecifierKind::Constant)
            writer.Writeln(Format("[%s=%s]", {"stored", std::string(FInfo.StoredProc ? "True" : "False")}));
        else
            writer.Writeln(Format("[%s=%s $%p]", {"stored", KindName(StoredType()), AsPointer(StoredAddress())}));
        writer.Outdent();
    }
    // Writes one declaration line with the specifiers in the order index, read, write, stored,
    // default, ending in ";".
    void WriteDeclaration(IUclInfoWriter& writer) const override
    {
        writer.Write("property " + FInfo.Name + ": " + PropTypeName());
        if (HasIndex())
            writer.Write(Format(" index %d", {Index()}));
        // why: as in the description, a specifier of 0 is no reader or writer, not a constant.
        if (FInfo.GetProc != 0)
            writer.Write(Format(" read [%s $%p]", {KindName(ReaderType()), AsPointer(ReaderAddress())}));
        if (FInfo.SetProc != 0)
            writer.Write(Format(" write [%s $%p]", {KindName(WriterType()), AsPointer(WriterAddress())}));
        if (StoredType() == TPropSpecifierKind::Constant)
            writer.Write(FInfo.StoredProc ? " stored = True" : " stored = False");
        else
            writer.Write(Format(" stored = [%s $%p]", {KindName(StoredType()), AsPointer(StoredAddress())}));
        if (HasDefault())
            writer.Write(" default " + IntToStr(Default()));
        writer.Writeln(";");
    }

private:
    // Indexes KSpecifierKindNames by the integer value of the enum.
    static std::string KindName(TPropSpecifierKind kind) { return KSpecifierKindNames[static_cast<int>(kind)]; }
    std::string PropTypeName() const { return FInfo.PropType ? FInfo.PropType->Name : std::string("???"); }

    const TPropInfo& FInfo;
};

// Class wrapper. Its properties come from this class's own list, while TotalPropertyCount also
// adds those of every ancestor through the ParentInfo chain.
class TUclClassTypeInfo : public TUclTypeInfo, public virtual IUclClassTypeInfo {
public:
    using TUclTypeInfo::TUclTypeInfo;

    std::string ClassRef() const override { return FInfo.Data.ClassName; }
    std::shared_ptr<IUclClassTypeInfo> Parent() const override
    {
        // Each call builds a new wrapper on the parent record; it is null for a root class.
        return FInfo.Data.ParentInfo ? std::make_shared<TUclClassTypeInfo>(*FInfo.Data.ParentInfo) : nullptr;
    }
    // Walks from this record up the ParentInfo chain. A class with 2 own properties, whose parent
    // has 3 and whose grandparent has none, reports 5.
    int TotalPropertyCount() const override
    {
        int count = 0;
        for (PTypeInfo type = &FInfo; type; type = type->Data.ParentInfo)
            count += static_cast<int>(type->Data.Properties.size());
        return count;
    }
    int PropertyCount() const override { return static_cast<int>(FInfo.Data.Properties.size()); }
    // The index is checked against this class's own properties only; an index out of range raises
    // EUclRTTIError instead of reaching the vector.
    std::shared_ptr<IUclPropInfo> Properties(int index) const override
    {
        if (index < 0 || index >= PropertyCount())
            throw EUclRTTIError(Format("Property index %d out of range", {index}));
        return std::make_shared<TUclPropInfo>(FInfo.Data.Properties[static_cast<size_t>(index)]);
    }
    std::string UnitName() const override { return FInfo.Data.UnitName; }

    void WriteDescription(IUclInfoWriter& writer) const override
    {
        TUclTypeInfo::WriteDescription(writer);
        writer.Writeln("Class name: " + ClassRef());
        writer.Writeln("Parent: " + ParentName());
        writer.Writeln("Unit name: " + UnitName());
        // Prints the inherited total first and the own count in parentheses, e.g. "Property count:
        // 5 (2)"; only the own properties are then listed.
        writer.Writeln("Property count: " + IntToStr(TotalPropertyCount()) + " (" + IntToStr(PropertyCount()) + ")");
        writer.Indent();
        for (int i = 0; i < PropertyCount(); ++i)
            Properties(i)->WriteDescription(writer);
        writer.Outdent();
    }
    void WriteDeclaration(IUclInfoWriter& writer) const override
    {
        // The parent clause is written only when the parent is not TObject, as compared by
        // SameName. Interface GUIDs are written only inside that clause, so a class without the
        // clause lists no interfaces.
        if (FInfo.Data.ParentInfo && !SameName(ParentName(), "TObject")) {
            writer.Write(FInfo.Name + " = class(" + ParentName());
            for (PTypeInfo intf : FInfo.Data.Interfaces)
                writer.Write(", ['" + GuidToText(intf->Data.Guid) + "']");
            writer.Writeln(") // unit " + UnitName());
        } else {
            writer.Writeln(FInfo.Name + " = class // unit " + UnitName());
        }
        if (PropertyCount() > 0) {
            writer.Writeln("published");
            writer.Indent();
            // Scope guard: Outdent runs when the if block ends, and also when a property write
            // throws. This keeps the writer's indent balanced and writes "end;" at the class's own
            // level.
            struct Outdent {
                IUclInfoWriter& Writer;
                ~Outdent() { Writer.Outdent(); }
            } outdent{writer};
            for (int i = 0; i < PropertyCount(); ++i)
                Properties(i)->WriteDeclaration(writer);
        }
        writer.Writeln("end;");
    }

private:
    std::string ParentName() const { return FInfo.Data.ParentInfo ? FInfo.Data.ParentInfo->Name : std::string(); }
};

// Wraps one parameter record of a method type, by reference.
class TUclEventParamInfo : public IUclEventParamInfo {
public:
    explicit TUclEventParamInfo(const TParamInfo& param) : FParam(param) {}

    TParamFlags Flags() const override { return FParam.Flags; }
    std::string Name() const override { return FParam.Name; }
    // The sum of 3 and both name lengths: a parameter "Sender" of type "TObject" gives 3 + 6 + 7 =
    // 16.
    int RecSize() const override { return 3 + static_cast<int>(FParam.Name.size() + FParam.TypeName.size()); }
    std::string TypeName() const override { return FParam.TypeName; }
    // Exposes the address of the wrapped parameter record itself.
    const void* Param() const override { return &FParam; }

private:
    const TParamInfo& FParam;
};

// Method-type wrapper. Its declarations end in "of object", and the result type appears only for
// function kinds.
class TUclEventTypeInfo : public TUclTypeInfo, public virtual IUclEventTypeInfo {
public:
    using TUclTypeInfo::TUclTypeInfo;

    TMethodKind MethodKind() const override { return FInfo.Data.MethodKind; }
    int ParameterCount() const override { return static_cast<int>(FInfo.Data.Params.size()); }
    // Bounds-checked in the same way as class properties; an invalid index raises EUclRTTIError.
    std::shared_ptr<IUclEventParamInfo> Parameters(int index) const override
    {
        if (index < 0 || index >= ParameterCount())
            throw EUclRTTIError(Format("Parameter index %d out of range", {index}));
        return std::make_shared<TUclEventParamInfo>(FInfo.Data.Params[static_cast<size_t>(index)]);
    }
    std::string ResultTypeName() const override { return FInfo.Data.ResultType; }

    void WriteDescription(IUclInfoWriter& writer) const override
    {
        TUclTypeInfo::WriteDescription(writer);
        writer.Writeln(std::string("Method kind: ") + KMethodKindNames[MethodKind()]);
        writer.Writeln("Parameter count: " + IntToStr(ParameterCount()));
        writer.Indent();
        for (int i = 0; i < ParameterCount(); ++i) {
            // Parameters are separated by a blank line in the description; no blank line comes
            // before the first one.
            if (i > 0)
                writer.Writeln();
            const auto param = Parameters(i);
            writer.Writeln("Name: " + param->Name());
            writer.Writeln("Type: " + param->TypeName());
            // Flags print as names in brackets through the parameter-flag set description, e.g.
            // "[pfVar]".
            writer.Writeln("Flags: " + SetText(ParamFlagsInfo(), param->Flags()));
        }
        writer.Outdent();
        if (IsFunction())
            writer.Writeln("Return type: " + ResultTypeName());
    }
    // Builds, e.g., "TOnCheck = function(Sender: TObject; var Value: Integer): Boolean of
    // object;". The "(" is written before the first parameter and the ")" after the last, so a
    // method with no parameters gets no parentheses.
    void WriteDeclaration(IUclInfoWriter& writer) const override
    {
        writer.Write(FInfo.Name + " = " + (IsFunction() ? "function" : "procedure"));
        for (int i = 0; i < ParameterCount(); ++i) {
            const TParamInfo& param = FInfo.Data.Params[static_cast<size_t>(i)];
            writer.Write(i == 0 ? "(" : "; ");
            // Only one modifier is written: var wins over const, and const wins over out, when
            // several flags are set.
            if (param.Flags.Contains(pfVar))
                writer.Write("var ");
            else if (param.Flags.Contains(pfConst))
                writer.Write("const ");
            else if (param.Flags.Contains(pfOut))
                writer.Write("out ");
            writer.Write(param.Name);
            if (!param.TypeName.empty()) {
                writer.Write(": ");
                // An open-array parameter of TVarRec is written "array of const", and any other as
                // "array of " plus its type name. A parameter without a type name is written bare.
                if (param.Flags.Contains(pfArray))
                    writer.Write(SameName(param.TypeName, "TVarRec") ? "array of const" : "array of " + param.TypeName);
                else
                    writer.Write(param.TypeName);
            }
            if (i == ParameterCount() - 1)
                writer.Write(")");
        }
        if (IsFunction())
            writer.Write(": " + ResultTypeName());
        writer.Writeln(" of object;");
    }

private:
    // The three function kinds; every other kind is written as a procedure without a result type.
    bool IsFunction() const { return MethodKind() == mkFunction || MethodKind() == mkClassFunction || MethodKind() == mkSafeFunction; }
};

// Interface wrapper. Its flags decide between dispinterface and interface, and whether the GUID
// line is written.
class TUclInterfaceTypeInfo : public TUclTypeInfo, public virtual IUclInterfaceTypeInfo {
public:
    using TUclTypeInfo::TUclTypeInfo;

    std::shared_ptr<IUclInterfaceTypeInfo> Parent() const override
    {
        return FInfo.Data.ParentInfo ? std::make_shared<TUclInterfaceTypeInfo>(*FInfo.Data.ParentInfo) : nullptr;
    }
    TIntfFlagsBase Flags() const override { return FInfo.Data.IntfFlags; }
    TUclGUID GUID() const override { return FInfo.Data.Guid; }
    int PropertyCount() const override { return FInfo.Data.IntfPropCount; }
    std::string UnitName() const override { return FInfo.Data.UnitName; }

    void WriteDescription(IUclInfoWriter& writer) const override
    {
        TUclTypeInfo::WriteDescription(writer);
        writer.Writeln("GUID: " + GuidToText(GUID()));
        writer.Writeln("Flags: " + SetText(IntfFlagsInfo(), Flags()));
        writer.Writeln("Unit name: " + UnitName());
        writer.Writeln("Parent: " + ParentName());
        writer.Writeln("Property count: " + IntToStr(PropertyCount()));
    }
    void WriteDeclaration(IUclInfoWriter& writer) const override
    {
        writer.Write(FInfo.Name + " = " + (Flags().Contains(ifDispInterface) ? "dispinterface" : "interface"));
        // IUnknown as a parent is left implicit; any other parent is written in parentheses.
        if (FInfo.Data.ParentInfo && !SameName(ParentName(), "IUnknown"))
            writer.Write("(" + ParentName() + ")");
        writer.Writeln(" // unit " + UnitName());
        writer.Indent();
        // The indent applies only to the GUID line; Outdent restores the level before "end;".
        if (Flags().Contains(ifHasGuid))
            writer.Writeln("['" + GuidToText(GUID()) + "']");
        writer.Outdent();
        writer.Writeln("end;");
    }

private:
    std::string ParentName() const { return FInfo.Data.ParentInfo ? FInfo.Data.ParentInfo->Name : std::string(); }
};

class TUclDynArrayTypeInfo : public TUclTypeInfo, public virtual IUclDynArrayTypeInfo {
public:
    using TUclTypeInfo::TUclTypeInfo;

    int ElementSize() const override { return FInfo.Data.ElementSize; }
    std::shared_ptr<IUclTypeInfo> ElementTypeInfo() const override
    {
        return FInfo.Data.ElementType ? WrapTypeInfo(*FInfo.Data.ElementType) : nullptr;
    }
    bool ElementsNeedCleanup() const override { return FInfo.Data.ElementsNeedCleanup; }
    int VarType() const override { return FInfo.Data.VarType; }
    std::string UnitName() const override { return FInfo.Data.UnitName; }

    void WriteDescription(IUclInfoWriter& writer) const override
    {
        TUclTypeInfo::WriteDescription(writer);
        writer.Writeln("Element size: " + IntToStr(ElementSize()));
        writer.Writeln("Element type: " + (FInfo.Data.ElementType ? FInfo.Data.ElementType->Name : std::string("???")));
        writer.Writeln(std::string("Elements need clean up: ") + (ElementsNeedCleanup() ? "True" : "False"));
        writer.Writeln("Variant type: " + IntToStr(VarType()));
        writer.Writeln("Unit name: " + UnitName());
    }
    void WriteDeclaration(IUclInfoWriter& writer) const override
    {
        // An anonymous array writes only "array of Elem", with no newline, so an enclosing
        // declaration can embed it. An element that is anonymous too is written inline through its
        // own wrapper.
        writer.Write(Unnamed() ? "array of " : FInfo.Name + " = array of ");
        const TTypeInfo* element = FInfo.Data.ElementType;
        if (!element)
            writer.Write("???");
        else if (!IsUnnamed(element->Name))
            writer.Write(element->Name);
        else
            WrapTypeInfo(*element)->WriteDeclaration(writer);
        if (!Unnamed())
            writer.Writeln("; // Unit " + UnitName());
    }
};

// Single gate for every set operation. It rejects records that are not sets, or that have no
// element record, with EUclRTTIError, so Element() afterwards always has a record to dereference.
std::shared_ptr<TUclSetTypeInfo> SetWrapper(const TTypeInfo& setType)
{
    if (setType.Kind != tkSet || !setType.Data.CompType)
        throw EUclRTTIError(Format("'%s' is not a set type", {setType.Name}));
    return std::make_shared<TUclSetTypeInfo>(setType);
}

[[noreturn]] void InvalidDescription(const std::string& name)
{
    throw EUclRTTIError(Format("Invalid type description '%s'", {name}));
}

} // namespace

// ---- Builders

TTypeInfo EnumerationTypeInfo(std::string name, std::vector<std::string> names, std::string unitName)
{
    // An enumeration needs at least one name. Its range is 0..count-1, and its storage is the
    // narrowest unsigned width that holds count values: 6 names give 0..5 with otUByte, and 300
    // names give 0..299 with otUWord.
    if (names.empty())
        InvalidDescription(name);
    TTypeInfo info{tkEnumeration, std::move(name), {}};
    const size_t count = names.size();
    info.Data.OrdType = count <= 0x100 ? otUByte : count <= 0x10000 ? otUWord : otULong;
    info.Data.MinValue = 0;
    info.Data.MaxValue = static_cast<std::int32_t>(count - 1);
    info.Data.NameList = std::move(names);
    info.Data.EnumUnitName = std::move(unitName);
    return info;
}

TTypeInfo EnumerationSubrangeTypeInfo(std::string name, const TTypeInfo& base, int minValue, int maxValue)
{
    // The subrange is checked against the root's range and always points at the root. A subrange
    // of a subrange therefore still refers to the enumeration that owns the names, and it takes
    // the root's storage.
    const TTypeInfo& root = BaseOf(base);
    if (base.Kind != tkEnumeration || minValue > maxValue || minValue < root.Data.MinValue ||
        maxValue > root.Data.MaxValue)
        InvalidDescription(name);
    TTypeInfo info{tkEnumeration, std::move(name), {}};
    info.Data.OrdType = root.Data.OrdType;
    info.Data.MinValue = minValue;
    info.Data.MaxValue = maxValue;
    info.Data.BaseType = &root;
    return info;
}

TTypeInfo OrdinalRangeTypeInfo(TTypeKind kind, std::string name, TOrdType ordType, int minValue, int maxValue)
{
    // Rejects kinds other than integer and character, and bounds in the wrong order after widening
    // by storage. With otULong, 0..-1 is accepted as 0..4294967295 while -1..0 is rejected.
    if (!IsOrdinalRangeKind(kind) || Extend(minValue, ordType) > Extend(maxValue, ordType))
        InvalidDescription(name);
    TTypeInfo info{kind, std::move(name), {}};
    info.Data.OrdType = ordType;
    info.Data.MinValue = minValue;
    info.Data.MaxValue = maxValue;
    return info;
}

// Elements must be ordinal, must fit 0..255 and must not use otULong storage, which limits a set
// to 32 bytes.
TTypeInfo SetTypeInfo(std::string name, const TTypeInfo& elementType)
{
    const bool ordinal = IsOrdinalRangeKind(elementType.Kind) || elementType.Kind == tkEnumeration;
    if (!ordinal || elementType.Data.OrdType == otULong || elementType.Data.MinValue < 0 ||
        elementType.Data.MaxValue > 255)
        InvalidDescription(name);
    TTypeInfo info{tkSet, std::move(name), {}};
    // CompType must be set before SetValueSize, because that call goes through SetWrapper, which
    // rejects a set without an element record.
    info.Data.CompType = &elementType;
    const int size = SetValueSize(info);
    // A one-byte set becomes otUByte, a two-byte set otUWord, and any size from 3 to 32 bytes is
    // labelled otULong.
    info.Data.OrdType = size == 1 ? otUByte : size == 2 ? otUWord : otULong;
    return info;
}

TTypeInfo FloatTypeInfo(std::string name, TFloatType floatType)
{
    TTypeInfo info{tkFloat, std::move(name), {}};
    info.Data.FloatType = floatType;
    return info;
}

TTypeInfo ShortStringTypeInfo(std::string name, int maxLength)
{
    TTypeInfo info{tkString, std::move(name), {}};
    info.Data.MaxLength = maxLength;
    return info;
}

TTypeInfo Int64TypeInfo(std::string name, std::int64_t minValue, std::int64_t maxValue)
{
    TTypeInfo info{tkInt64, std::move(name), {}};
    info.Data.MinInt64Value = minValue;
    info.Data.MaxInt64Value = maxValue;
    return info;
}

TTypeInfo ClassTypeInfo(std::string name, const TTypeInfo* parent, std::string unitName,
                        std::vector<TPropInfo> properties, std::vector<PTypeInfo> interfaces)
{
    // A parent, when given, must be a class, and every interface entry must be non-null and of
    // interface kind; otherwise InvalidDescription raises EUclRTTIError.
    if ((parent && parent->Kind != tkClass) ||
        std::any_of(interfaces.begin(), interfaces.end(), [](PTypeInfo i) { return !i || i->Kind != tkInterface; }))
        InvalidDescription(name);
    TTypeInfo info{tkClass, std::move(name), {}};
    // The name has already been moved into info, so the class name is copied from info.Name.
    info.Data.ClassName = info.Name;
    info.Data.ParentInfo = parent;
    info.Data.UnitName = std::move(unitName);
    info.Data.Properties = std::move(properties);
    info.Data.Interfaces = std::move(interfaces);
    return info;
}

TTypeInfo MethodTypeInfo(std::string name, TMethodKind kind, std::vector<TParamInfo> params, std::string resultType)
{
    TTypeInfo info{tkMethod, std::move(name), {}};
    info.Data.MethodKind = kind;
    info.Data.Params = std::move(params);
    info.Data.ResultType = std::move(resultType);
    return info;
}

TTypeInfo InterfaceTypeInfo(std::string name, const TTypeInfo* parent, std::string unitName,
                            std::optional<TUclGUID> guid, TIntfFlagsBase flags, int propertyCount)
{
    if (parent && parent->Kind != tkInterface)
        InvalidDescription(name);
    TTypeInfo info{tkInterface, std::move(name), {}};
    info.Data.ParentInfo = parent;
    info.Data.UnitName = std::move(unitName);
    // A supplied GUID is stored and ifHasGuid is added to the flags, so the declaration writer
    // prints it.
    if (guid) {
        info.Data.Guid = *guid;
        flags.Include(ifHasGuid);
    }
    info.Data.IntfFlags = flags;
    info.Data.IntfPropCount = propertyCount;
    return info;
}

// Stores the fields as given, without checks; elementType may be null.
TTypeInfo DynArrayTypeInfo(std::string name, int elementSize, const TTypeInfo* elementType, bool elementsNeedCleanup,
                           int varType, std::string unitName)
{
    TTypeInfo info{tkDynArray, std::move(name), {}};
    info.Data.ElementSize = elementSize;
    info.Data.ElementType = elementType;
    info.Data.ElementsNeedCleanup = elementsNeedCleanup;
    info.Data.VarType = varType;
    info.Data.UnitName = std::move(unitName);
    return info;
}

// A record with only a kind and a name; WrapTypeInfo gives it the base wrapper unless its kind has
// a wrapper of its own.
TTypeInfo PlainTypeInfo(TTypeKind kind, std::string name)
{
    return TTypeInfo{kind, std::move(name), {}};
}

// ---- Wrapping and conversions

std::shared_ptr<IUclTypeInfo> WrapTypeInfo(const TTypeInfo& typeInfo)
{
    // Returns a new wrapper on each call, chosen by kind. Kinds not listed get the base wrapper,
    // whose declaration says it is not supported. A set record without an element record raises
    // EUclRTTIError here.
    switch (typeInfo.Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar: return std::make_shared<TUclOrdinalRangeTypeInfo>(typeInfo);
    case tkEnumeration: return std::make_shared<TUclEnumerationTypeInfo>(typeInfo);
    case tkSet: return SetWrapper(typeInfo);
    case tkFloat: return std::make_shared<TUclFloatTypeInfo>(typeInfo);
    case tkString: return std::make_shared<TUclStringTypeInfo>(typeInfo);
    case tkInt64: return std::make_shared<TUclInt64TypeInfo>(typeInfo);
    case tkClass: return std::make_shared<TUclClassTypeInfo>(typeInfo);
    case tkMethod: return std::make_shared<TUclEventTypeInfo>(typeInfo);
    case tkInterface: return std::make_shared<TUclInterfaceTypeInfo>(typeInfo);
    case tkDynArray: return std::make_shared<TUclDynArrayTypeInfo>(typeInfo);
    default: return std::make_shared<TUclTypeInfo>(typeInfo);
    }
}

std::string GuidToText(const TUclGUID& guid)
{
    char text[40];
    // Groups of 8, 4, 4, 4 and 12 lowercase hex digits inside braces: 38 characters plus the
    // terminator fit the 40-byte buffer.
    std::snprintf(text, sizeof text, "{%.8x-%.4x-%.4x-%.2x%.2x-%.2x%.2x%.2x%.2x%.2x%.2x}", unsigned{guid.D1},
                  unsigned{guid.D2}, unsigned{guid.D3}, unsigned{guid.D4[0]}, unsigned{guid.D4[1]},
                  unsigned{guid.D4[2]}, unsigned{guid.D4[3]}, unsigned{guid.D4[4]}, unsigned{guid.D4[5]},
                  unsigned{guid.D4[6]}, unsigned{guid.D4[7]});
    return text;
}

int SetValueSize(const TTypeInfo& setType)
{
    return SetWrapper(setType)->Size();
}

// Converts through the set wrapper's member list. ranges selects "a .. b" for runs, and brackets
// adds the surrounding "[" and "]".
std::string SetValueToText(const TTypeInfo& setType, const void* value, bool brackets, bool ranges)
{
    TStringList members;
    SetWrapper(setType)->SetMembersToList(value, ranges, members);
    const std::string text = JoinList(members, ", ", true);
    return brackets ? "[" + text + "]" : text;
}

void TextToSetValue(const TTypeInfo& setType, void* value, std::string_view text)
{
    const auto wrapper = SetWrapper(setType);
    TStringList pieces;
    SplitToList(text, ",", pieces, true);
    // Brackets are optional. When the first piece starts with "[", that piece loses its first
    // character and the last piece loses its final one. Piece 0 is stored before the last piece is
    // read, so a single piece "[a]" becomes "a]" and then "a". "[a, b]" splits into "[a" and "
    // b]", which become "a" and " b", and ListToSetMembers trims them.
    if (pieces.Count() > 0 && !pieces.Get(0).empty() && pieces.Get(0)[0] == '[') {
        pieces.Put(0, pieces.Get(0).substr(1));
        std::string last = pieces.Get(pieces.Count() - 1);
        if (!last.empty())
            last.pop_back();
        pieces.Put(pieces.Count() - 1, last);
    }
    wrapper->ListToSetMembers(value, pieces);
}

std::uint64_t SetValueToBits(const TTypeInfo& setType, const void* value)
{
    const auto wrapper = SetWrapper(setType);
    std::uint64_t bits = 0;
    // Maps ordinal v to bit v of the result, not to its buffer bit: for the range 10..20, member
    // 10 sets bit 10 of the integer although it is bit 2 of the buffer. Ordinals of 64 and above
    // are left out.
    for (int v = wrapper->Min(); v <= wrapper->Max() && v < 64; ++v)
        if (TestBitInBuffer(value, wrapper->BitOf(v)))
            bits |= std::uint64_t{1} << v;
    return bits;
}

void SetBitsToValue(const TTypeInfo& setType, std::uint64_t bits, void* value)
{
    const auto wrapper = SetWrapper(setType);
    // Clears the whole buffer first, so bits of the integer outside Min..Max, or above 63, have no
    // effect.
    std::memset(value, 0, static_cast<size_t>(wrapper->Size()));
    for (int v = wrapper->Min(); v <= wrapper->Max() && v < 64; ++v)
        if (bits & std::uint64_t{1} << v)
            SetBitInBuffer(value, wrapper->BitOf(v));
}

// Reads an enumeration value of 1, 2 or 4 bytes according to its storage width. memcpy places no
// alignment requirement on value, and the signed widths sign-extend.
std::string OrdinalValueToText(const TTypeInfo& enumerationType, const void* value)
{
    const auto wrapper = std::dynamic_pointer_cast<IUclEnumerationTypeInfo>(WrapTypeInfo(enumerationType));
    if (!wrapper)
        throw EUclRTTIError(Format("'%s' is not an enumeration type", {enumerationType.Name}));
    std::int64_t ordinal = 0;
    switch (wrapper->OrdinalStorage()) {
    case otSByte: { std::int8_t v; std::memcpy(&v, value, 1); ordinal = v; break; }
    case otUByte: { std::uint8_t v; std::memcpy(&v, value, 1); ordinal = v; break; }
    case otSWord: { std::int16_t v; std::memcpy(&v, value, 2); ordinal = v; break; }
    case otUWord: { std::uint16_t v; std::memcpy(&v, value, 2); ordinal = v; break; }
    case otSLong: { std::int32_t v; std::memcpy(&v, value, 4); ordinal = v; break; }
    case otULong: { std::uint32_t v; std::memcpy(&v, value, 4); ordinal = v; break; }
    }
    // An ordinal outside this type's range returns a message instead of raising, e.g. "Value out
    // of range (ordinal=7)." for a stored 7 in the range 0..5.
    if (ordinal >= wrapper->LowestOrdinal() && ordinal <= wrapper->HighestOrdinal())
        return wrapper->ValueName(ordinal);
    return Format("Value out of range (%s).", {"ordinal=" + IntToStr(ordinal)});
}

// Bits are numbered from the least significant bit of byte 0, so bit 12 is mask 0x10 in byte 1.
// The byte is ORed, so other members stay set.
void SetBitInBuffer(void* buffer, int bit)
{
    static_cast<std::uint8_t*>(buffer)[bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
}

// Reads the bit that SetBitInBuffer sets, using the same numbering.
bool TestBitInBuffer(const void* buffer, int bit)
{
    return (static_cast<const std::uint8_t*>(buffer)[bit / 8] >> (bit % 8) & 1) != 0;
}
