#pragma once
// The code model: what the scanner found in one PHP document (classes, functions, member
// variables and include statements), each with the place where it starts. Plain data: nothing
// here knows about the editor, the tree or threads.
//
// Ownership: a list owns its items. The functions the scanner finds are no objects but fixed
// records, their texts in their page's arena, each made into a TPHPFunction only when someone
// asks for it as an item: a generated file declares hundreds of thousands. A page is shared
// (std::shared_ptr) between its document and whoever still shows it, so a replaced page lives
// exactly as long as a tree still points into it and is freed after that.

#include "Platform/core/Types.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class TPHP {
public:
    explicit TPHP(std::string name) : Name(std::move(name)) {}
    virtual ~TPHP() = default;
    TPHP(const TPHP&) = delete;
    TPHP& operator=(const TPHP&) = delete;

    std::string Name;
};

// An item with a place: Line is 1-based, Column a 1-based byte index into that line.
class TPHPCaret : public TPHP {
public:
    using TPHP::TPHP;
    std::int32_t Column = 0;
    std::int32_t Line = 0;
    // True while the item's node in the code tree is expanded; written on the GUI thread only.
    bool Expanded = false;
};

class TPHPParameter : public TPHP {
public:
    TPHPParameter(std::string name, std::string defaultValue) : TPHP(std::move(name)), DefaultValue(std::move(defaultValue)) {}
    // The text after "=", empty when there is none.
    std::string DefaultValue;
};

// The texts of a page's functions in blocks that never move, each text within one block, so a
// text is an offset and a length instead of a heap block of its own. Text the page was scanned
// from can be lent to it, so that a function whose text is there verbatim copies nothing.
class TPHPTextArena {
public:
    static constexpr std::uint32_t BlockSize = 64 * 1024;

    TPHPTextArena() = default;
    TPHPTextArena(const TPHPTextArena&) = delete;
    TPHPTextArena& operator=(const TPHPTextArena&) = delete;

    // Copies the parts one after the other; false when the arena's offsets are used up.
    bool Add(std::string_view first, std::string_view second, std::uint32_t& start);
    // Takes `text`, which stays unchanged while `owner` holds it, into the offsets without copying
    // it; false when the offsets are used up.
    bool Lend(std::string_view text, std::uint32_t& start);
    // Keeps lent text unchanged as long as the arena lives.
    void Hold(std::shared_ptr<const char[]> owner) { FLentOwners.push_back(std::move(owner)); }
    std::string_view View(std::uint32_t start, std::uint32_t length) const
    {
        return {FBlocks[start / BlockSize] + start % BlockSize, length};
    }

private:
    // Room for `length` bytes at the end of the offsets, in blocks; false when used up.
    bool Reserve(std::size_t length, std::uint64_t& at, std::size_t& blocks) const;

    // One pointer per BlockSize of offsets; a text longer than a block takes the offsets of as
    // many blocks as it fills, each pointing at its own part of it.
    std::vector<const char*> FBlocks;
    std::vector<std::unique_ptr<char[]>> FOwned;
    std::vector<std::shared_ptr<const char[]>> FLentOwners;
    // The owned block Add writes into: its first offset, and where the next text goes.
    char* FWritable = nullptr;
    std::uint64_t FWritableAt = 0;
    std::uint64_t FWritableEnd = 0;
    std::uint64_t FEnd = 0;
};

class TPHPList {
public:
    TPHPList();
    virtual ~TPHPList();
    TPHPList(const TPHPList&) = delete;
    TPHPList& operator=(const TPHPList&) = delete;

    int Count() const;
    // Raises EListError "List index out of bounds (%d)" outside 0 to Count - 1. A function the
    // scanner kept as a record is made into a TPHPFunction here, once, and stays.
    TPHP* Items(int index) const;
    // Takes the item; returns its index.
    int Add(std::unique_ptr<TPHP> item);
    // The first item whose Name equals the given item's Name exactly; null when none.
    TPHP* FindByName(const TPHP& item) const;

    // A function as the scanner found it, kept as a fixed record whose name and texts go into
    // `texts` (which must outlive the list). The parameter text wraps each complete string literal
    // in NULs. `lent`, text lent to the arena at `lentAt` that ends with the declaration's ")",
    // spares the copy when the display text "name(parameters)" stands there verbatim.
    void AddFunction(TPHPTextArena& texts, std::string_view name, std::string_view parameterText, int column, int line,
                     std::string_view lent = {}, std::uint32_t lentAt = 0);
    // The name of an item, without making a function of its record.
    std::string_view NameAt(int index) const;
    // The text "name(parameters)" of a function kept as a record, which lives as long as the
    // list's arena; empty for any other item.
    std::string_view RecordText(int index) const;
    // Whether the item is expanded, without making a function of its record.
    bool ExpandedAt(int index) const;
    // Calls `visit` with each item that exists as an object (every item but the records not
    // made into functions yet), in no particular order.
    void ForEachObject(const std::function<void(TPHP&)>& visit) const;

protected:
    // Called before every access to the items: a list that makes its items on first use makes
    // them here, safely when several threads read it at once.
    virtual void MakeItems() const {}
    void AddMade(std::unique_ptr<TPHP> item) const;

private:
    struct TStore;
    const TStore* Store() const;
    // Made with the first item: most lists of a generated page, its functions' parameters, are
    // never split into items, and a pointer keeps each function 16 bytes smaller.
    mutable std::unique_ptr<TStore> FStore;
};

// A function's parameters. They are kept as the text the scanner collected and split into
// parameter objects only when someone asks for them: the code explorer needs only Text, and a
// generated file can declare hundreds of thousands of functions.
class TPHPParameterList : public TPHPList {
public:
    TPHPParameterList() = default;
    // Each complete string literal in `parameterText` is wrapped in NULs.
    explicit TPHPParameterList(std::string_view parameterText);

    TPHPParameter* Items(int index) const { return static_cast<TPHPParameter*>(TPHPList::Items(index)); }
    int Add(std::unique_ptr<TPHPParameter> item);
    // "$a, $b = 1": each name, with " = " and its default when it has one, joined by ", ".
    std::string Text() const;

protected:
    void MakeItems() const override;

private:
    std::string_view ParameterText() const;

    // invariant: what Text joins until a parameter is added; from then on null, and Text joins
    // the items. One heap block, its length first: a pointer here where a std::string would make
    // every function 24 bytes larger.
    std::unique_ptr<std::byte[]> FParameterText;
    mutable std::once_flag FMade;
};

class TCodeOutline;

class TPHPPage : public TPHPList {
public:
    // The texts of the page's functions kept as records, those of its classes' members among them.
    TPHPTextArena& Texts() { return FTexts; }

    // The code tree's scroll offset saved for this document (both values 0 or negative).
    TPoint ScrollOffset;
    // The items in the code tree's order, made once where the page was scanned; null until then.
    std::shared_ptr<const TCodeOutline> Outline;

private:
    // invariant: read by the lists only while they are read; the lists go after it, reading nothing.
    TPHPTextArena FTexts;
};

using TPHPPageRef = std::shared_ptr<TPHPPage>;

class TPHPClass : public TPHPCaret {
public:
    TPHPClass(std::string name, std::string parentName) : TPHPCaret(std::move(name)), ParentName(std::move(parentName)) {}
    // The name after "extends"; empty when none.
    std::string ParentName;
    TPHPList Members;
};

class TPHPFunction : public TPHPCaret {
public:
    // Params are made of the parameter text, in which each complete string literal is wrapped in NULs.
    TPHPFunction(std::string name, std::string_view parameterText);
    TPHPParameterList Params;
};

// A member variable declared with "var"; Name is "$name" or "$name = " + the default's text.
class TPHPVar : public TPHPCaret {
public:
    using TPHPCaret::TPHPCaret;
};

class TPHPInclude : public TPHPCaret {
public:
    enum TKind : std::uint8_t { ikInclude = 0, ikIncludeOnce = 1, ikRequire = 2, ikRequireOnce = 3 };
    // Name is the text unwrapped of one pair of parentheses, then of double, then of single
    // quotes; Kind follows the keyword ("include" for an unknown one).
    TPHPInclude(std::string_view text, std::string_view keyword);
    std::uint8_t Kind = ikInclude;
};
