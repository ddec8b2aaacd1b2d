#pragma once
// TCodeOutline: a page as the code explorer's tree shows it. Every level (the page, each class's
// members) is sorted by display text without regard to case, equal texts in the page's order,
// and each entry carries its text and picture. It is made once, on the thread that scanned the
// page, so the GUI thread neither computes a text nor compares two while it builds the tree.
//
// The entries point into the page's lists and its arena: an outline lives no longer than its page
// (the page holds it). A function's text is its record's in the arena, not a copy.

#include "code/zuPHPReference.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The display text of an item: "name(parameters)" for a function, "name extends parent" for a
// class with a parent, the name for the others.
std::string NodeText(const TPHP& item);

// The kind of an item as its node shows it: 0 class, 1 function, 2 variable, 3 include.
std::int32_t NodeKind(const TPHP& item);

class TCodeOutline {
public:
    // 16 bytes: a generated file has hundreds of thousands of entries. The list that holds the
    // item is the outline's to say (Item), not each entry's.
    struct TEntry {
        // invariant: points into the outline's one text buffer or, for a function kept as a
        // record, into its page's arena; neither moves.
        const char* TextData = nullptr;
        std::uint32_t TextLength = 0;
        // NodeKind of the item.
        std::uint32_t Kind : 2 = 0;
        // The item's place in its list.
        std::uint32_t Order : 30 = 0;

        std::string_view Text() const { return {TextData, TextLength}; }
    };
    static_assert(sizeof(TEntry) == 16);

    explicit TCodeOutline(const TPHPList& page);
    TCodeOutline(const TCodeOutline&) = delete;
    TCodeOutline& operator=(const TCodeOutline&) = delete;

    std::span<const TEntry> TopLevel() const { return {FEntries.data(), FTopCount}; }
    // A class's members among the entries; none for the others.
    std::span<const TEntry> Members(const TEntry& entry) const;
    // All entries of every level.
    std::size_t Size() const { return FEntries.size(); }
    // The entries by their place among all entries (Index < Size()).
    const TEntry& At(std::uint32_t index) const { return FEntries[index]; }
    std::uint32_t IndexOf(const TEntry& entry) const { return static_cast<std::uint32_t>(&entry - FEntries.data()); }
    // The entry's item; makes a function kept as a record into an object on first use.
    TPHP* Item(const TEntry& entry) const;
    // True for a class's entry: only a class has members.
    bool IsClass(const TEntry& entry) const
    {
        return entry.Kind == 0 && dynamic_cast<const TPHPClass*>(Item(entry)) != nullptr;
    }

private:
    // Appends the sorted entries of `list`; returns where they start.
    std::uint32_t AddLevel(const TPHPList& list);

    const TPHPList* FPage = nullptr;
    std::string FTexts;
    std::vector<TEntry> FEntries;
    // why: only classes have members, and few entries are classes; kept beside the entries, their
    // places make every entry of a page of functions 8 bytes smaller.
    struct TMembers {
        const TPHPList* List = nullptr;
        std::uint32_t Entry = 0;
        std::uint32_t Start = 0;
        std::uint32_t Count = 0;
    };
    // By Entry, and so by Start too: a class's members go behind every level before it.
    std::vector<TMembers> FMembers;
    std::size_t FTopCount = 0;
};
