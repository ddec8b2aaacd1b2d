#include "code/zuCodeOutline.h"

#include "Platform/text/TextUtils.h"

#include <algorithm>
#include <iterator>

std::string NodeText(const TPHP& item)
{
    if (const auto* function = dynamic_cast<const TPHPFunction*>(&item))
        return function->Name + "(" + function->Params.Text() + ")";
    if (const auto* phpClass = dynamic_cast<const TPHPClass*>(&item))
        return phpClass->ParentName.empty() ? phpClass->Name : phpClass->Name + " extends " + phpClass->ParentName;
    if (dynamic_cast<const TPHPVar*>(&item) || dynamic_cast<const TPHPInclude*>(&item))
        return item.Name;
    return "unknown type";
}

std::int32_t NodeKind(const TPHP& item)
{
    if (dynamic_cast<const TPHPFunction*>(&item))
        return 1;
    if (dynamic_cast<const TPHPVar*>(&item))
        return 2;
    if (dynamic_cast<const TPHPInclude*>(&item))
        return 3;
    return 0;
}

namespace {

// The entries and text bytes of `list` and of its classes' members.
void Measure(const TPHPList& list, std::size_t& entries, std::size_t& textBytes)
{
    for (int i = 0; i < list.Count(); ++i) {
        ++entries;
        if (!list.RecordText(i).empty())
            continue;
        const TPHP& item = *list.Items(i);
        textBytes += NodeText(item).size();
        if (const auto* phpClass = dynamic_cast<const TPHPClass*>(&item))
            Measure(phpClass->Members, entries, textBytes);
    }
}

} // namespace

TCodeOutline::TCodeOutline(const TPHPList& page)
{
    // why: sized exactly first; growing a page's worth of entries and texts would hold the old
    // and the new array at once.
    std::size_t entries = 0;
    std::size_t textBytes = 0;
    Measure(page, entries, textBytes);
    FEntries.reserve(entries);
    FTexts.reserve(textBytes);
    FPage = &page;
    FTopCount = static_cast<std::size_t>(page.Count());
    AddLevel(page);
    // why: members go behind every level before them, so a class's entry is final only once
    // the levels above are in; the vector may grow meanwhile, hence indices, not references.
    for (std::size_t i = 0; i < FEntries.size(); ++i)
        if (IsClass(FEntries[i])) {
            const TPHPList& members = static_cast<const TPHPClass*>(Item(FEntries[i]))->Members;
            const std::uint32_t start = AddLevel(members);
            FMembers.push_back(
                {&members, static_cast<std::uint32_t>(i), start, static_cast<std::uint32_t>(members.Count())});
        }
}

TPHP* TCodeOutline::Item(const TEntry& entry) const
{
    const std::uint32_t index = IndexOf(entry);
    const TPHPList* list = FPage;
    if (index >= FTopCount) {
        // The level that starts last at or before the entry holds it.
        const auto after = std::upper_bound(FMembers.begin(), FMembers.end(), index,
                                            [](std::uint32_t at, const TMembers& members) { return at < members.Start; });
        list = after == FMembers.begin() ? nullptr : std::prev(after)->List;
    }
    return list ? list->Items(static_cast<int>(entry.Order)) : nullptr;
}

std::span<const TCodeOutline::TEntry> TCodeOutline::Members(const TEntry& entry) const
{
    const auto index = static_cast<std::uint32_t>(&entry - FEntries.data());
    const auto found = std::lower_bound(FMembers.begin(), FMembers.end(), index,
                                        [](const TMembers& members, std::uint32_t at) { return members.Entry < at; });
    if (found == FMembers.end() || found->Entry != index)
        return {};
    return {FEntries.data() + found->Start, found->Count};
}

std::uint32_t TCodeOutline::AddLevel(const TPHPList& list)
{
    const auto start = static_cast<std::uint32_t>(FEntries.size());
    for (int i = 0; i < list.Count(); ++i) {
        TEntry& entry = FEntries.emplace_back();
        entry.Order = static_cast<std::uint32_t>(i);
        if (const std::string_view record = list.RecordText(i); !record.empty()) {
            entry.TextData = record.data();
            entry.TextLength = static_cast<std::uint32_t>(record.size());
            entry.Kind = 1;
            continue;
        }
        const TPHP* item = list.Items(i);
        const std::string text = NodeText(*item);
        // invariant: the buffer was sized for every text, so appending never moves it.
        entry.TextData = FTexts.data() + FTexts.size();
        entry.TextLength = static_cast<std::uint32_t>(text.size());
        entry.Kind = static_cast<std::uint32_t>(NodeKind(*item));
        FTexts += text;
    }
    // why: equal texts keep the list's order; sorting in place needs no second array.
    std::sort(FEntries.begin() + start, FEntries.end(), [](const TEntry& a, const TEntry& b) {
        const int order = CompareText(a.Text(), b.Text());
        return order != 0 ? order < 0 : a.Order < b.Order;
    });
    return start;
}
