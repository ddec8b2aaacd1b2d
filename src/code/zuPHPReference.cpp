#include "code/zuPHPReference.h"

#include "Platform/core/Exceptions.h"
#include "Platform/text/Format.h"
#include "Platform/text/TextUtils.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Splits a parameter text, in which each complete string literal is wrapped in NULs, and calls
// `add` with each parameter's trimmed name and default.
template <typename Add>
void SplitParameters(std::string_view parameterText, Add&& add)
{
    std::string namePart;
    std::string valuePart;
    bool inValue = false;
    bool quoted = false;
    // why: commas and "=" inside brackets belong to a default such as array(1, 2) or ['a' => 1].
    int nesting = 0;
    const auto addParameter = [&] {
        add(Trim(namePart), Trim(valuePart));
        namePart.clear();
        valuePart.clear();
        inValue = false;
    };
    for (const char c : parameterText) {
        if (c == '\0') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && nesting == 0) {
            if (c == ',') {
                addParameter();
                continue;
            }
            if (c == '=') {
                inValue = true;
                continue;
            }
        }
        if (!quoted) {
            if (c == '(' || c == '[')
                ++nesting;
            else if ((c == ')' || c == ']') && nesting > 0)
                --nesting;
        }
        (inValue ? valuePart : namePart) += c;
    }
    if (!namePart.empty())
        addParameter();
}

void AppendParameter(std::string& text, const std::string& name, const std::string& defaultValue)
{
    if (!text.empty())
        text += ", ";
    text += name;
    if (!defaultValue.empty())
        text += " = " + defaultValue;
}

} // namespace

struct TPHPList::TStore {
    // invariant: 16 bytes. An item in the list's order: a function kept as a record, or an object.
    struct TRecord {
        // A function's texts in the arena; an object's index in Objects.
        std::uint32_t Start = 0;
        std::uint16_t NameLength = 0;
        // "name(parameters)"; 0 marks an object.
        std::uint16_t TextLength = 0;
        std::int32_t Line = 0;
        std::uint16_t Column = 0;
        // The scanner's parameter text, behind the display text; 0 when the display text's
        // parameters split the same.
        std::uint16_t RawLength = 0;
    };
    static_assert(sizeof(TRecord) == 16);
    static constexpr std::size_t BlockRecords = 4096;

    // why: the first records grow as a vector does, the rest go into blocks that never move; a
    // vector of a page's records would hold the old and the new array at once each time it grows,
    // and a block for each of many small lists (a class's members) would be mostly empty.
    std::vector<TRecord> First;
    std::vector<std::unique_ptr<TRecord[]>> Blocks;
    std::size_t Count = 0;
    std::vector<std::unique_ptr<TPHP>> Objects;
    // The functions made of records on request, by index; guarded by MadeLock.
    std::unordered_map<std::uint32_t, std::unique_ptr<TPHP>> Made;
    const TPHPTextArena* Texts = nullptr;

    const TRecord& operator[](std::size_t index) const
    {
        return index < BlockRecords ? First[index] : Blocks[index / BlockRecords - 1][index % BlockRecords];
    }
    void Push(const TRecord& record)
    {
        if (Count < BlockRecords)
            First.push_back(record);
        else {
            if (Count % BlockRecords == 0)
                Blocks.push_back(std::make_unique_for_overwrite<TRecord[]>(BlockRecords));
            Blocks.back()[Count % BlockRecords] = record;
        }
        ++Count;
    }
    std::string_view TextOf(const TRecord& record) const { return Texts->View(record.Start, record.TextLength); }
};

namespace {

// why: making a function of a record is rare (a click in the tree, a look-up by name); one lock
// for every list keeps each list small.
std::mutex& MadeLock()
{
    static std::mutex lock;
    return lock;
}

using TSplit = std::vector<std::pair<std::string, std::string>>;

TSplit SplitOf(std::string_view parameterText)
{
    TSplit split;
    SplitParameters(parameterText, [&split](std::string name, std::string defaultValue) {
        split.emplace_back(std::move(name), std::move(defaultValue));
    });
    return split;
}

// The parameters of a display text with each complete string literal wrapped in NULs again, as
// the scanner wraps them.
std::string MarkLiterals(std::string_view text)
{
    std::string marked;
    marked.reserve(text.size() + 4);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'' || c == '"') {
            std::size_t end = i + 1;
            while (end < text.size() && text[end] != c)
                end += text[end] == '\\' ? 2 : 1;
            if (end < text.size()) {
                marked += '\0';
                marked.append(text.substr(i, end - i + 1));
                marked += '\0';
                i = end;
                continue;
            }
        }
        marked += c;
    }
    return marked;
}

} // namespace

bool TPHPTextArena::Reserve(std::size_t length, std::uint64_t& at, std::size_t& blocks) const
{
    at = FBlocks.size() * std::uint64_t{BlockSize};
    blocks = std::max<std::size_t>(1, (length + BlockSize - 1) / BlockSize);
    return at + blocks * BlockSize <= std::uint64_t{UINT32_MAX} + 1;
}

bool TPHPTextArena::Add(std::string_view first, std::string_view second, std::uint32_t& start)
{
    const std::size_t length = first.size() + second.size();
    if (FEnd % BlockSize + length > BlockSize || FEnd + length > FWritableEnd) {
        // A fresh block, or as many as the text fills.
        std::uint64_t at = 0;
        std::size_t blocks = 0;
        if (!Reserve(length, at, blocks))
            return false;
        FWritable = FOwned.emplace_back(std::make_unique_for_overwrite<char[]>(blocks * BlockSize)).get();
        for (std::size_t k = 0; k < blocks; ++k)
            FBlocks.push_back(FWritable + k * BlockSize);
        FWritableAt = FEnd = at;
        FWritableEnd = at + blocks * BlockSize;
    }
    char* to = FWritable + (FEnd - FWritableAt);
    first.copy(to, first.size());
    second.copy(to + first.size(), second.size());
    start = static_cast<std::uint32_t>(FEnd);
    FEnd += length;
    return true;
}

bool TPHPTextArena::Lend(std::string_view text, std::uint32_t& start)
{
    std::uint64_t at = 0;
    std::size_t blocks = 0;
    if (!Reserve(text.size(), at, blocks))
        return false;
    // why: the blocks' pointers step through the text, so a view that crosses from one block's
    // offsets into the next still reads it in one piece.
    for (std::size_t k = 0; k < blocks; ++k)
        FBlocks.push_back(text.data() + k * BlockSize);
    start = static_cast<std::uint32_t>(at);
    return true;
}

TPHPList::TPHPList() = default;
TPHPList::~TPHPList() = default;

const TPHPList::TStore* TPHPList::Store() const
{
    MakeItems();
    return FStore.get();
}

int TPHPList::Count() const
{
    const TStore* store = Store();
    return store ? static_cast<int>(store->Count) : 0;
}

TPHP* TPHPList::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(Format("List index out of bounds (%d)", {index}));
    const TStore::TRecord& record = (*FStore)[static_cast<size_t>(index)];
    if (record.TextLength == 0)
        return FStore->Objects[record.Start].get();
    const std::lock_guard guard(MadeLock());
    std::unique_ptr<TPHP>& made = FStore->Made[static_cast<std::uint32_t>(index)];
    if (!made) {
        const std::string_view text = FStore->TextOf(record);
        const std::string_view name = text.substr(0, record.NameLength);
        const std::string parameterText =
            record.RawLength > 0
                ? std::string(FStore->Texts->View(record.Start + record.TextLength, record.RawLength))
                : MarkLiterals(text.substr(name.size() + 1, text.size() - name.size() - 2));
        auto function = std::make_unique<TPHPFunction>(std::string(name), parameterText);
        function->Column = record.Column;
        function->Line = record.Line;
        made = std::move(function);
    }
    return made.get();
}

int TPHPList::Add(std::unique_ptr<TPHP> item)
{
    MakeItems();
    AddMade(std::move(item));
    return static_cast<int>(FStore->Count) - 1;
}

void TPHPList::AddMade(std::unique_ptr<TPHP> item) const
{
    if (!FStore)
        FStore = std::make_unique<TStore>();
    TStore::TRecord record;
    record.Start = static_cast<std::uint32_t>(FStore->Objects.size());
    FStore->Objects.push_back(std::move(item));
    FStore->Push(record);
}

void TPHPList::AddFunction(TPHPTextArena& texts, std::string_view name, std::string_view parameterText, int column,
                           int line, std::string_view lent, std::uint32_t lentAt)
{
    MakeItems();
    const TSplit split = SplitOf(parameterText);
    std::string parameters;
    for (const auto& [parameterName, defaultValue] : split)
        AppendParameter(parameters, parameterName, defaultValue);
    const std::string text = std::string(name) + "(" + parameters + ")";
    // why: most parameter texts are the display text's again once its literals are marked; only
    // the others keep the scanner's text beside it.
    const std::string_view raw = SplitOf(MarkLiterals(parameters)) == split ? std::string_view() : parameterText;
    constexpr std::size_t most = UINT16_MAX;
    std::uint32_t start = 0;
    const bool inLent = raw.empty() && lent.ends_with(text);
    if (inLent)
        start = lentAt + static_cast<std::uint32_t>(lent.size() - text.size());
    const bool fits = text.size() <= most && raw.size() <= most && column >= 0 && std::size_t(column) <= most &&
                      (!FStore || !FStore->Texts || FStore->Texts == &texts) && (inLent || texts.Add(text, raw, start));
    if (!fits) {
        auto function = std::make_unique<TPHPFunction>(std::string(name), parameterText);
        function->Column = column;
        function->Line = line;
        Add(std::move(function));
        return;
    }
    if (!FStore)
        FStore = std::make_unique<TStore>();
    FStore->Texts = &texts;
    TStore::TRecord record;
    record.Start = start;
    record.NameLength = static_cast<std::uint16_t>(name.size());
    record.TextLength = static_cast<std::uint16_t>(text.size());
    record.Line = line;
    record.Column = static_cast<std::uint16_t>(column);
    record.RawLength = static_cast<std::uint16_t>(raw.size());
    FStore->Push(record);
}

std::string_view TPHPList::NameAt(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(Format("List index out of bounds (%d)", {index}));
    const TStore::TRecord& record = (*FStore)[static_cast<size_t>(index)];
    if (record.TextLength == 0)
        return FStore->Objects[record.Start]->Name;
    return FStore->TextOf(record).substr(0, record.NameLength);
}

std::string_view TPHPList::RecordText(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(Format("List index out of bounds (%d)", {index}));
    const TStore::TRecord& record = (*FStore)[static_cast<size_t>(index)];
    return record.TextLength == 0 ? std::string_view() : FStore->TextOf(record);
}

bool TPHPList::ExpandedAt(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(Format("List index out of bounds (%d)", {index}));
    const TStore::TRecord& record = (*FStore)[static_cast<size_t>(index)];
    const TPHP* item = nullptr;
    if (record.TextLength == 0)
        item = FStore->Objects[record.Start].get();
    else {
        const std::lock_guard guard(MadeLock());
        const auto made = FStore->Made.find(static_cast<std::uint32_t>(index));
        item = made == FStore->Made.end() ? nullptr : made->second.get();
    }
    const auto* caret = dynamic_cast<const TPHPCaret*>(item);
    return caret && caret->Expanded;
}

void TPHPList::ForEachObject(const std::function<void(TPHP&)>& visit) const
{
    const TStore* store = Store();
    if (!store)
        return;
    std::vector<TPHP*> made;
    {
        const std::lock_guard guard(MadeLock());
        for (const auto& [index, item] : store->Made)
            made.push_back(item.get());
    }
    for (const auto& item : store->Objects)
        visit(*item);
    for (TPHP* item : made)
        visit(*item);
}

TPHP* TPHPList::FindByName(const TPHP& item) const
{
    for (int i = 0; i < Count(); ++i)
        if (NameAt(i) == item.Name)
            return Items(i);
    return nullptr;
}

TPHPParameterList::TPHPParameterList(std::string_view parameterText)
{
    if (parameterText.empty())
        return;
    const size_t length = parameterText.size();
    FParameterText = std::make_unique_for_overwrite<std::byte[]>(sizeof length + length);
    std::memcpy(FParameterText.get(), &length, sizeof length);
    std::memcpy(FParameterText.get() + sizeof length, parameterText.data(), length);
}

std::string_view TPHPParameterList::ParameterText() const
{
    if (!FParameterText)
        return {};
    size_t length = 0;
    std::memcpy(&length, FParameterText.get(), sizeof length);
    return {reinterpret_cast<const char*>(FParameterText.get() + sizeof length), length};
}

void TPHPParameterList::MakeItems() const
{
    std::call_once(FMade, [this] {
        SplitParameters(ParameterText(), [this](std::string name, std::string defaultValue) {
            AddMade(std::make_unique<TPHPParameter>(std::move(name), std::move(defaultValue)));
        });
    });
}

int TPHPParameterList::Add(std::unique_ptr<TPHPParameter> item)
{
    const int index = TPHPList::Add(std::move(item));
    // why: Text now reads the items, which include the new one.
    FParameterText.reset();
    return index;
}

std::string TPHPParameterList::Text() const
{
    std::string text;
    if (FParameterText) {
        SplitParameters(ParameterText(), [&text](const std::string& name, const std::string& defaultValue) {
            AppendParameter(text, name, defaultValue);
        });
        return text;
    }
    for (int i = 0; i < Count(); ++i)
        AppendParameter(text, Items(i)->Name, Items(i)->DefaultValue);
    return text;
}

TPHPFunction::TPHPFunction(std::string name, std::string_view parameterText)
    : TPHPCaret(std::move(name)), Params(parameterText)
{
}

TPHPInclude::TPHPInclude(std::string_view text, std::string_view keyword) : TPHPCaret(Trim(text))
{
    const auto unwrap = [this](char first, char last) {
        // A lone quote is its own first and last character and unwraps to nothing.
        if (!Name.empty() && Name.front() == first && Name.back() == last)
            Name = Name.size() < 2 ? std::string() : Name.substr(1, Name.size() - 2);
    };
    unwrap('(', ')');
    unwrap('"', '"');
    unwrap('\'', '\'');
    if (keyword == "include_once")
        Kind = ikIncludeOnce;
    else if (keyword == "require")
        Kind = ikRequire;
    else if (keyword == "require_once")
        Kind = ikRequireOnce;
}
