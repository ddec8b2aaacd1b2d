// The editor's line store and its buffered file writer.

#include "SrcEdit/Source/text/SrcEditStringList.h"
#include "SrcEdit/Source/text/SrcEditLargeBuffers.h"

#include "Platform/text/Format.h"
#include "Platform/files/SafeFileStream.h"
#include "Platform/files/Streams.h"
#include "Platform/text/TextChars.h"
#include "Platform/text/TextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The expansion word of a record: flags in the low bits, the expanded length above them.
constexpr unsigned FlagBits = 3;
constexpr std::uint32_t FlagMask = (1u << FlagBits) - 1;
constexpr std::uint32_t MaxCachedLength = (1u << (31 - FlagBits)) - 1; // the word has 31 bits

constexpr std::uint32_t Expansion(std::uint32_t length, TLineFlags flags)
{
    return (length << FlagBits) | flags;
}

constexpr TLineFlags FlagsOf(std::uint32_t expansion)
{
    return static_cast<TLineFlags>(expansion & FlagMask);
}

// The longest line a record can hold.
constexpr size_t MaxLineLength = (size_t{1} << 30) - 1;

// Lines shorter than this are measured whole; longer ones get column marks this far apart.
constexpr size_t MarkSpacing = 16u << 10;

// The bytes of a line of a file, as a load estimates its lines before it has read them.
constexpr std::int64_t EstimatedLineBytes = 24;

// A line's own bytes follow a header that holds how many bytes fit.
constexpr size_t OwnedHeader = sizeof(size_t);

char* AllocateOwned(size_t capacity)
{
    auto* block = static_cast<char*>(std::malloc(OwnedHeader + capacity));
    if (!block)
        throw std::bad_alloc();
    std::memcpy(block, &capacity, OwnedHeader);
    return block + OwnedHeader;
}

char* ReallocateOwned(const char* bytes, size_t capacity)
{
    auto* block = static_cast<char*>(std::realloc(const_cast<char*>(bytes) - OwnedHeader, OwnedHeader + capacity));
    if (!block)
        throw std::bad_alloc();
    std::memcpy(block, &capacity, OwnedHeader);
    return block + OwnedHeader;
}

size_t OwnedCapacity(const char* bytes)
{
    size_t capacity = 0;
    std::memcpy(&capacity, bytes - OwnedHeader, OwnedHeader);
    return capacity;
}

void FreeOwned(const char* bytes)
{
    std::free(const_cast<char*>(bytes) - OwnedHeader);
}

bool IsTrail(std::string_view text, size_t index)
{
    return index < text.size() && (static_cast<unsigned char>(text[index]) & 0xC0) == 0x80;
}

// Whether a piece put in or taken out at `at` leaves every other character as it was: it holds no
// tab and starts on a character, and the byte after the edit starts one too. Then the line's
// columns change by the piece's own.
bool ColumnsAddUp(std::string_view piece, bool pieceStartsChar, bool nextStartsChar)
{
    return pieceStartsChar && nextStartsChar && std::memchr(piece.data(), '\t', piece.size()) == nullptr;
}

// Moves the mark over whole characters until it reaches `target` bytes or the text's end.
void AdvanceMark(std::string_view text, TSrcEditStringList::TColumnMark& mark, size_t target, int tabWidth)
{
    const int width = std::max(tabWidth, 1);
    target = std::min(target, text.size());
    while (mark.Byte < target) {
        if (const size_t plain = std::min(PlainAsciiRun(text, mark.Byte), target - mark.Byte); plain > 0) {
            mark.Byte += plain;
            mark.Columns += static_cast<int>(plain);
        } else if (text[mark.Byte] == '\t') {
            mark.Columns += width - mark.Columns % width;
            ++mark.Byte;
        } else {
            mark.Columns += TextChars::CharColumns(text, mark.Byte);
            mark.Byte += static_cast<size_t>(TextChars::CharLength(text, mark.Byte));
        }
    }
}

constexpr std::string_view BreakOf(TLineBreakStyle style)
{
    switch (style) {
    case TLineBreakStyle::lbsCR: return "\r";
    case TLineBreakStyle::lbsLF: return "\n";
    case TLineBreakStyle::lbsCRLF: break;
    }
    return "\r\n";
}

// The bytes of a line's own break, or of the style's for a line without one.
constexpr std::string_view BreakOf(unsigned lineBreak, TLineBreakStyle style)
{
    switch (static_cast<TLineBreak>(lineBreak)) {
    case TLineBreak::lbCRLF: return "\r\n";
    case TLineBreak::lbLF: return "\n";
    case TLineBreak::lbCR: return "\r";
    case TLineBreak::lbDefault: break;
    }
    return BreakOf(style);
}

// A byte that may not show as one column: a tab, or a byte of a character beyond ASCII.
bool NotPlain(char c)
{
    return c == '\t' || static_cast<unsigned char>(c) >= 0x80;
}

// Bit i of Breaks set when byte i of the 64 at `text` is CR or LF, of Special when it is NotPlain.
struct TChunkMasks {
    std::uint64_t Breaks = 0;
    std::uint64_t Special = 0;
};

TChunkMasks ChunkMasks(const char* text)
{
    TChunkMasks masks;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i tab = _mm_set1_epi8('\t');
    for (int part = 0; part < 4; ++part) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * part));
        const auto breaks = static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf))));
        const auto special = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(chunk, _mm_cmpeq_epi8(chunk, tab))));
        masks.Breaks |= static_cast<std::uint64_t>(breaks) << (16 * part);
        masks.Special |= static_cast<std::uint64_t>(special) << (16 * part);
    }
#else
    for (int i = 0; i < 64; ++i) {
        masks.Breaks |= static_cast<std::uint64_t>(text[i] == '\r' || text[i] == '\n') << i;
        masks.Special |= static_cast<std::uint64_t>(NotPlain(text[i])) << i;
    }
#endif
    return masks;
}

// Splits text into lines as it arrives: CR LF is one break, LF CR two, a lone CR or LF one.
// Each line is handed over with its break as soon as the break is seen; a CR whose LF comes
// in the next slice is remembered, and the LF then turns the last line's break into CR LF.
class TLineSplitter {
public:
    explicit TLineSplitter(const char* text) : FText(text) {}

    // The text moved (it grew); what was scanned stays scanned.
    void Rebase(const char* text) { FText = text; }

    // Hands over every line whose break lies in [0, available); with `final` the text ends
    // there and its unfinished last line is handed over too, with no break of its own. Each
    // line comes with whether all its bytes are plain ASCII, one column each.
    template <typename AddLine, typename JoinLF>
    void Split(size_t available, bool final, AddLine&& addLine, JoinLF&& joinLF)
    {
        // why: whole 64-byte groups turn into one mask each, so finding a break costs no
        // branch per byte and no mispredicted branch per line; the same pass tells the lines
        // whose columns are their bytes, which spares the editor a second pass over the text.
        while (FScanned + 64 <= available) {
            const TChunkMasks masks = ChunkMasks(FText + FScanned);
            for (std::uint64_t mask = masks.Breaks; mask != 0; mask &= mask - 1) {
                const auto bit = static_cast<unsigned>(__builtin_ctzll(mask));
                if (const std::uint64_t before = masks.Special & ((std::uint64_t{1} << bit) - 1); before != 0)
                    FSpecialEnd = FScanned + 64 - static_cast<size_t>(__builtin_clzll(before));
                Break(FScanned + bit, addLine, joinLF);
            }
            if (masks.Special != 0)
                FSpecialEnd = FScanned + 64 - static_cast<size_t>(__builtin_clzll(masks.Special));
            FScanned += 64;
        }
        if (!final)
            return;
        for (; FScanned < available; ++FScanned) {
            if (FText[FScanned] == '\r' || FText[FScanned] == '\n')
                Break(FScanned, addLine, joinLF);
            else if (NotPlain(FText[FScanned]))
                FSpecialEnd = FScanned + 1;
        }
        if (FLineStart < available)
            addLine(FLineStart, available - FLineStart, TLineBreak::lbDefault, FSpecialEnd <= FLineStart);
    }

    bool SawCR = false;
    bool SawLF = false;

private:
    template <typename AddLine, typename JoinLF>
    void Break(size_t pos, AddLine& addLine, JoinLF& joinLF)
    {
        if (FText[pos] == '\n') {
            SawLF = true;
            if (FPendingCR && pos == FLineStart) {
                // The LF of a CR LF pair: its line went with the CR.
                FPendingCR = false;
                FLineStart = pos + 1;
                joinLF();
                return;
            }
            addLine(FLineStart, pos - FLineStart, TLineBreak::lbLF, FSpecialEnd <= FLineStart);
            FPendingCR = false;
        } else {
            SawCR = true;
            addLine(FLineStart, pos - FLineStart, TLineBreak::lbCR, FSpecialEnd <= FLineStart);
            FPendingCR = true;
        }
        FLineStart = pos + 1;
    }

    const char* FText;
    size_t FLineStart = 0;
    size_t FScanned = 0;
    bool FPendingCR = false; // the byte before FLineStart is a CR that ended a line
    size_t FSpecialEnd = 0;  // one past the last NotPlain byte scanned, or 0
};

} // namespace

// ---- TSrcEditStringList::TRecordArray

TSrcEditStringList::TRecordArray::TRecordArray(TRecordArray&& other) noexcept
    : FItems(std::exchange(other.FItems, nullptr)),
      FCount(std::exchange(other.FCount, 0)),
      FCapacity(std::exchange(other.FCapacity, 0))
{
}

TSrcEditStringList::TRecordArray& TSrcEditStringList::TRecordArray::operator=(TRecordArray&& other) noexcept
{
    if (this != &other) {
        ReleaseLargeBuffer(FItems, Bytes(FCapacity));
        FItems = std::exchange(other.FItems, nullptr);
        FCount = std::exchange(other.FCount, 0);
        FCapacity = std::exchange(other.FCapacity, 0);
    }
    return *this;
}

TSrcEditStringList::TRecordArray::~TRecordArray()
{
    ReleaseLargeBuffer(FItems, Bytes(FCapacity));
}

void TSrcEditStringList::TRecordArray::SetCapacity(int capacity)
{
    if (capacity == FCapacity)
        return;
    // invariant: records are trivially copyable, so a resize may move them.
    FItems = static_cast<TSrcEditStringRec*>(ResizeLargeBuffer(FItems, Bytes(FCapacity), Bytes(capacity)));
    FCapacity = capacity;
    FCount = std::min(FCount, capacity);
}

void TSrcEditStringList::TRecordArray::MakeRoom()
{
    if (FCount == FCapacity)
        SetCapacity(FCapacity + (FCapacity > 64 ? FCapacity / 4 : 16));
}

void TSrcEditStringList::TRecordArray::OpenGap(int index, int count)
{
    std::memmove(FItems + index + count, FItems + index, static_cast<size_t>(FCount - index) * sizeof(TSrcEditStringRec));
    FCount += count;
}

void TSrcEditStringList::TRecordArray::CloseGap(int index, int count)
{
    std::memmove(FItems + index, FItems + index + count,
                 static_cast<size_t>(FCount - index - count) * sizeof(TSrcEditStringRec));
    FCount -= count;
}

// ---- TSrcEditStringList

TSrcEditStringList::TSrcEditStringList() : FExpander(SelectLineTabExpander(8)) {}

TSrcEditStringList::~TSrcEditStringList()
{
    // why: the owner must not hear from a list that is being destroyed.
    OnChange = nullptr;
    OnChanging = nullptr;
    ReleaseAll();
}

template <typename Body>
void TSrcEditStringList::InUpdate(Body&& body)
{
    // why: listeners called inside the body may measure a line before or after it changes.
    ++FRevision;
    BeginUpdate();
    try {
        body();
    } catch (...) {
        ++FRevision;
        EndUpdate();
        throw;
    }
    ++FRevision;
    EndUpdate();
}

void TSrcEditStringList::SetUpdateState(bool updating)
{
    if (updating) {
        if (OnChanging)
            OnChanging(this);
    } else if (OnChange) {
        OnChange(this);
    }
}

void TSrcEditStringList::IndexError(int index) const
{
    throw ESrcEditStringList(Format("Invalid stringlist index %d", {index}));
}

std::uint32_t TSrcEditStringList::NewSlot(const TLineSlot& slot)
{
    if (!FFreeSlots.empty()) {
        const std::uint32_t index = FFreeSlots.back();
        FFreeSlots.pop_back();
        FSlots[index] = slot;
        return index;
    }
    if (FSlots.size() >= UINT32_MAX)
        throw std::bad_alloc();
    FSlots.push_back(slot);
    return static_cast<std::uint32_t>(FSlots.size() - 1);
}

TSrcEditStringList::TSrcEditStringRec TSrcEditStringList::NewLine(std::string_view s)
{
    TSrcEditStringRec rec{.Start = 0, .Length = 0, .Break = 0, .Unscanned = 1, .Plain = 0, .Range = 0};
    if (!s.empty()) {
        if (s.size() > MaxLineLength)
            throw EOutOfResources("Line too long");
        char* bytes = AllocateOwned(s.size());
        std::memcpy(bytes, s.data(), s.size());
        try {
            rec.Start = NewSlot({reinterpret_cast<std::uintptr_t>(bytes), static_cast<std::uint32_t>(s.size()), 1, 0,
                                 Expansion(0, lfExpandedLengthUnknown), 0});
        } catch (...) {
            FreeOwned(bytes);
            throw;
        }
        rec.Length = SlottedLength;
    }
    return rec;
}

std::uint32_t TSrcEditStringList::ExpansionOf(const TSrcEditStringRec& rec) const
{
    if (Slotted(rec))
        return FSlots[rec.Start].Expansion;
    return rec.Plain ? Expansion(rec.Length, lfHasNoTabs) : Expansion(0, lfExpandedLengthUnknown);
}

void TSrcEditStringList::StoreExpansion(TSrcEditStringRec& rec, std::uint32_t expansion) const
{
    if (Slotted(rec)) {
        const_cast<TLineSlot&>(FSlots[rec.Start]).Expansion = expansion;
        return;
    }
    // why: a line of the loaded block has no room for its columns; it keeps only whether they are
    // its bytes, which most lines of most files are.
    rec.Plain = FlagsOf(expansion) == lfHasNoTabs && (expansion >> FlagBits) == rec.Length;
}

void TSrcEditStringList::BlockLineGone()
{
    if (--FBlock->LiveLines == 0) {
        FBlock.reset();
        FBlockBytes = nullptr;
    }
}

void TSrcEditStringList::MakeSlot(TSrcEditStringRec& rec)
{
    const TLineSlot slot{rec.Length > 0 ? rec.Start : 0u, rec.Length, 0, 0, ExpansionOf(rec), 0};
    rec.Start = NewSlot(slot);
    rec.Length = SlottedLength;
}

void TSrcEditStringList::StoreRangeValue(TSrcEditStringRec& rec, std::uint32_t value)
{
    if (Slotted(rec))
        FSlots[rec.Start].HasRange = 0;
    std::uint16_t place = 0;
    if (const auto found = FRangePlaces.find(value); found != FRangePlaces.end()) {
        place = found->second;
    } else if (FRanges.size() <= UINT16_MAX) {
        place = static_cast<std::uint16_t>(FRanges.size());
        FRanges.push_back(value);
        try {
            FRangePlaces.emplace(value, place);
        } catch (...) {
            FRanges.pop_back();
            throw;
        }
    } else {
        // why: a highlighter has a few states, so the table fills only with states no highlighter
        // makes; the lines that have one keep it in their slots.
        if (!Slotted(rec))
            MakeSlot(rec);
        TLineSlot& slot = FSlots[rec.Start];
        slot.HasRange = 1;
        slot.Range = value;
        rec.Range = 0;
        return;
    }
    rec.Range = place;
    FLastRange = value;
    FLastRangePlace = place;
}

void TSrcEditStringList::ReleaseText(TSrcEditStringRec& rec)
{
    if (Slotted(rec)) {
        const TLineSlot slot = FSlots[rec.Start];
        if (slot.Owned)
            FreeOwned(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(slot.At)));
        else if (slot.Length > 0)
            BlockLineGone();
        // invariant: a free slot owns nothing.
        FSlots[rec.Start] = TLineSlot{0, 0, 0, 0, 0, 0};
        FFreeSlots.push_back(std::uint32_t{rec.Start});
    } else if (rec.Length > 0) {
        BlockLineGone();
    }
    rec.Start = 0;
    rec.Length = 0;
    rec.Plain = 0;
}

void TSrcEditStringList::ReleaseAll()
{
    for (const TLineSlot& slot : FSlots)
        if (slot.Owned && slot.At)
            FreeOwned(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(slot.At)));
    FSlots.clear();
    FSlots.shrink_to_fit();
    FFreeSlots.clear();
    FFreeSlots.shrink_to_fit();
    FRanges.assign(1, 0);
    FRanges.shrink_to_fit();
    FRangePlaces = {{0, 0}};
    FLastRange = 0;
    FLastRangePlace = 0;
    ForgetColumnMarks();
    FBlock.reset();
    FBlockBytes = nullptr;
    FObjects.clear();
    FObjects.shrink_to_fit();
    FLines.SetCapacity(0);
}

void TSrcEditStringList::InsertLine(int index, std::string_view s)
{
    InUpdate([&] {
        FLines.MakeRoom();
        if (!FObjects.empty())
            FObjects.reserve(FObjects.size() + 1);
        const TSrcEditStringRec rec = NewLine(s);
        FLines.OpenGap(index, 1);
        FLines[index] = rec;
        if (!FObjects.empty())
            FObjects.insert(FObjects.begin() + index, nullptr);
        LongestShifted(index, 1);
        LongestMeasure(index);
        ForgetColumnMarks();
        if (OnLinesInserted)
            OnLinesInserted(this, index, 1);
    });
}

int TSrcEditStringList::Add(const std::string& s)
{
    const int index = Count();
    InsertLine(index, s);
    return index;
}

void TSrcEditStringList::Insert(int index, const std::string& s)
{
    if (index < 0 || index > Count())
        IndexError(index);
    InsertLine(index, s);
}

void TSrcEditStringList::AddStrings(const TStrings& strings)
{
    const int n = strings.Count();
    if (n == 0)
        return;
    InUpdate([&] {
        const int first = Count();
        if (FLines.Capacity() < first + n)
            FLines.SetCapacity((first + n + 15) / 16 * 16);
        for (int i = 0; i < n; ++i) {
            TObject* object = strings.GetObject(i);
            if (object && FObjects.empty())
                FObjects.assign(static_cast<size_t>(Count()), nullptr);
            if (!FObjects.empty())
                FObjects.reserve(static_cast<size_t>(first + n));
            FLines.Append(NewLine(strings.Get(i)));
            if (!FObjects.empty())
                FObjects.push_back(object);
        }
        for (int i = first; i < first + n; ++i)
            LongestMeasure(i);
        if (OnLinesInserted)
            OnLinesInserted(this, first, n);
    });
}

void TSrcEditStringList::InsertBlankLines(int index, int numLines)
{
    if (index < 0 || index > Count())
        IndexError(index);
    if (numLines <= 0)
        return;
    InUpdate([&] {
        FLines.SetCapacity(Count() + numLines);
        if (!FObjects.empty())
            FObjects.insert(FObjects.begin() + index, static_cast<size_t>(numLines), nullptr);
        FLines.OpenGap(index, numLines);
        for (int i = index; i < index + numLines; ++i)
            FLines[i] = TSrcEditStringRec{.Start = 0, .Length = 0, .Break = 0, .Unscanned = 0, .Plain = 1, .Range = 0};
        // why: the lines after Index moved, so a remembered longest-line index moves with them.
        LongestShifted(index, numLines);
        ForgetColumnMarks();
        if (OnLinesInserted)
            OnLinesInserted(this, index, numLines);
    });
}

void TSrcEditStringList::Delete(int index)
{
    if (index < 0 || index >= Count())
        IndexError(index);
    DeleteLineRange(index, 1);
}

void TSrcEditStringList::DeleteLineRange(int index, int numLines)
{
    if (numLines <= 0)
        return;
    if (index < 0 || index > Count())
        IndexError(index);
    numLines = std::min(numLines, Count() - index);
    // why: at the end of the list nothing is removed; a deletion event for 0 lines would reach
    // handlers that expect at least one line.
    if (numLines == 0)
        return;
    InUpdate([&] {
        for (int i = index; i < index + numLines; ++i)
            ReleaseText(FLines[i]);
        FLines.CloseGap(index, numLines);
        if (!FObjects.empty())
            FObjects.erase(FObjects.begin() + index, FObjects.begin() + index + numLines);
        // why: the longest line may be gone or have moved.
        LongestDeleted(index, numLines);
        ForgetColumnMarks();
        if (OnLinesDeleted)
            OnLinesDeleted(this, index, numLines);
    });
}

void TSrcEditStringList::Clear()
{
    if (Count() == 0)
        return;
    InUpdate([&] {
        ReleaseAll();
        FIndexOfLongestLine = -1;
        FLongestLength = 0;
        if (OnCleared)
            OnCleared(this);
    });
}

void TSrcEditStringList::Exchange(int index1, int index2)
{
    if (index1 < 0 || index1 >= Count())
        IndexError(index1);
    if (index2 < 0 || index2 >= Count())
        IndexError(index2);
    InUpdate([&] {
        std::swap(FLines[index1], FLines[index2]);
        ForgetColumnMarks();
        if (!FObjects.empty())
            std::swap(FObjects[static_cast<size_t>(index1)], FObjects[static_cast<size_t>(index2)]);
        if (FIndexOfLongestLine == index1)
            FIndexOfLongestLine = index2;
        else if (FIndexOfLongestLine == index2)
            FIndexOfLongestLine = index1;
    });
}

std::string TSrcEditStringList::Get(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    return std::string(LineText(index));
}

void TSrcEditStringList::Put(int index, const std::string& s)
{
    if (index == Count()) {
        Add(s);
        return;
    }
    if (index < 0 || index >= Count())
        IndexError(index);
    InUpdate([&] {
        const TSrcEditStringRec fresh = NewLine(s);
        TSrcEditStringRec& rec = FLines[index];
        const std::intptr_t range = LineRange(index);
        ReleaseText(rec);
        rec.Start = fresh.Start;
        rec.Length = fresh.Length;
        rec.Plain = 0;
        StoreRange(rec, range);
        LongestMeasure(index);
        if (FMarkedLine == index)
            ForgetColumnMarks();
        if (OnLinesPut)
            OnLinesPut(this, index, 1);
    });
}

char* TSrcEditStringList::WritableLine(TSrcEditStringRec& rec, size_t size)
{
    const auto address = [](std::uint64_t at) { return reinterpret_cast<char*>(static_cast<std::uintptr_t>(at)); };
    if (Slotted(rec) && FSlots[rec.Start].Owned) {
        TLineSlot& slot = FSlots[rec.Start];
        if (OwnedCapacity(address(slot.At)) < size) {
            // why: room to spare, so that typing on in the line moves only the bytes after the caret.
            const size_t capacity = size + std::min<size_t>(size / 4 + 32, 1u << 20);
            slot.At = reinterpret_cast<std::uintptr_t>(ReallocateOwned(address(slot.At), capacity));
        }
        return address(slot.At);
    }
    const std::string_view text = TextOf(rec);
    const std::uint32_t expansion = ExpansionOf(rec);
    const size_t capacity = size + std::min<size_t>(size / 4 + 32, 1u << 20);
    char* bytes = AllocateOwned(capacity);
    if (!text.empty())
        std::memcpy(bytes, text.data(), text.size());
    TLineSlot slot{reinterpret_cast<std::uintptr_t>(bytes), static_cast<std::uint32_t>(text.size()), 1, 0, expansion, 0};
    if (Slotted(rec)) {
        // A line of the loaded block, or an empty one, that had a slot already keeps it.
        TLineSlot& kept = FSlots[rec.Start];
        if (kept.Length > 0)
            BlockLineGone();
        slot.HasRange = kept.HasRange;
        slot.Range = kept.Range;
        kept = slot;
        return bytes;
    }
    std::uint32_t index = 0;
    try {
        index = NewSlot(slot);
    } catch (...) {
        FreeOwned(bytes);
        throw;
    }
    if (rec.Length > 0)
        BlockLineGone();
    rec.Start = index;
    rec.Length = SlottedLength;
    return bytes;
}

void TSrcEditStringList::SetLength(TSrcEditStringRec& rec, size_t length)
{
    if (Slotted(rec))
        FSlots[rec.Start].Length = static_cast<std::uint32_t>(length);
    else
        rec.Length = static_cast<std::uint16_t>(length);
}

void TSrcEditStringList::InsertIntoLine(int index, size_t at, std::string_view s)
{
    if (index < 0 || index >= Count())
        IndexError(index);
    const std::string_view line = LineText(index);
    if (at > line.size())
        IndexError(static_cast<int>(std::min<size_t>(at, INT_MAX)));
    if (s.empty())
        return;
    if (line.size() + s.size() > MaxLineLength)
        throw EOutOfResources("Line too long");
    // why: the piece may be a view of the line itself, which growing the line would move.
    std::string copy;
    if (s.data() < line.data() + line.size() && line.data() < s.data() + s.size())
        s = copy.assign(s);
    InUpdate([&] {
        TSrcEditStringRec& rec = FLines[index];
        const std::uint32_t expansion = ExpansionOf(rec);
        const size_t length = line.size();
        const bool addsUp = FlagsOf(expansion) == lfHasNoTabs && ColumnsAddUp(s, !IsTrail(s, 0), !IsTrail(line, at));
        char* bytes = WritableLine(rec, length + s.size());
        std::memmove(bytes + at + s.size(), bytes + at, length - at);
        std::memcpy(bytes + at, s.data(), s.size());
        SetLength(rec, length + s.size());
        const size_t columns = (expansion >> FlagBits) + TextChars::TextColumns(s);
        StoreExpansion(rec, addsUp && columns < MaxCachedLength
                                ? Expansion(static_cast<std::uint32_t>(columns), lfHasNoTabs)
                                : (expansion & ~FlagMask) | lfExpandedLengthUnknown);
        LongestMeasure(index);
        if (FMarkedLine == index)
            std::erase_if(FColumnMarks, [at](const TColumnMark& m) { return m.Byte > at; });
        if (OnLinesPut)
            OnLinesPut(this, index, 1);
    });
}

void TSrcEditStringList::DeleteFromLine(int index, size_t at, size_t count)
{
    if (index < 0 || index >= Count())
        IndexError(index);
    const std::string_view line = LineText(index);
    if (at > line.size())
        IndexError(static_cast<int>(std::min<size_t>(at, INT_MAX)));
    count = std::min(count, line.size() - at);
    if (count == 0)
        return;
    InUpdate([&] {
        TSrcEditStringRec& rec = FLines[index];
        const std::uint32_t expansion = ExpansionOf(rec);
        const std::string_view piece = line.substr(at, count);
        const bool addsUp =
            FlagsOf(expansion) == lfHasNoTabs && ColumnsAddUp(piece, !IsTrail(line, at), !IsTrail(line, at + count));
        const size_t columns = TextChars::TextColumns(piece);
        if (count == line.size()) {
            const std::intptr_t range = LineRange(index);
            ReleaseText(rec);
            StoreRange(rec, range);
        } else {
            // invariant: a line's bytes, its own or in a loaded block, belong to it alone; a
            // block lent to a reader stays as it was lent.
            char* bytes = InLentBlock(rec) ? WritableLine(rec, line.size()) : const_cast<char*>(line.data());
            std::memmove(bytes + at, bytes + at + count, line.size() - at - count);
            SetLength(rec, line.size() - count);
        }
        StoreExpansion(rec, addsUp ? Expansion((expansion >> FlagBits) - static_cast<std::uint32_t>(columns), lfHasNoTabs)
                                   : (expansion & ~FlagMask) | lfExpandedLengthUnknown);
        LongestMeasure(index);
        if (FMarkedLine == index)
            std::erase_if(FColumnMarks, [at](const TColumnMark& m) { return m.Byte > at; });
        if (OnLinesPut)
            OnLinesPut(this, index, 1);
    });
}

const std::vector<TSrcEditStringList::TColumnMark>& TSrcEditStringList::ColumnMarks(int index, size_t byte,
                                                                                   int columns) const
{
    if (FMarkedLine != index) {
        FMarkedLine = index;
        FColumnMarks.assign(1, TColumnMark{});
    }
    const std::string_view text = LineText(index);
    const size_t end = std::min(byte, text.size());
    while (FColumnMarks.back().Byte + MarkSpacing <= end && FColumnMarks.back().Columns <= columns) {
        TColumnMark next = FColumnMarks.back();
        AdvanceMark(text, next, next.Byte + MarkSpacing, FTabWidth);
        FColumnMarks.push_back(next);
    }
    return FColumnMarks;
}

TSrcEditStringList::TColumnMark TSrcEditStringList::ColumnMarkAtByte(int index, size_t byte) const
{
    if (index < 0 || index >= Count() || LengthOf(FLines[index]) < MarkSpacing)
        return {};
    const std::vector<TColumnMark>& marks = ColumnMarks(index, byte, INT_MAX);
    return *std::prev(std::upper_bound(marks.begin(), marks.end(), byte,
                                       [](size_t b, const TColumnMark& m) { return b < m.Byte; }));
}

TSrcEditStringList::TColumnMark TSrcEditStringList::ColumnMarkAtColumns(int index, int columns) const
{
    if (index < 0 || index >= Count() || LengthOf(FLines[index]) < MarkSpacing)
        return {};
    const std::vector<TColumnMark>& marks = ColumnMarks(index, SIZE_MAX, columns);
    const auto after = std::upper_bound(marks.begin(), marks.end(), columns,
                                        [](int c, const TColumnMark& m) { return c < m.Columns; });
    return after == marks.begin() ? TColumnMark{} : *std::prev(after);
}

TObject* TSrcEditStringList::GetObject(int index) const
{
    if (index < 0 || index >= Count() || FObjects.empty())
        return nullptr;
    return FObjects[static_cast<size_t>(index)];
}

void TSrcEditStringList::PutObject(int index, TObject* object)
{
    if (index < 0 || index >= Count())
        IndexError(index);
    InUpdate([&] {
        if (FObjects.empty()) {
            if (!object)
                return;
            FObjects.assign(static_cast<size_t>(Count()), nullptr);
        }
        FObjects[static_cast<size_t>(index)] = object;
    });
}

std::intptr_t TSrcEditStringList::LineRange(int index) const
{
    if (index < 0 || index >= Count())
        return 0;
    const TSrcEditStringRec& rec = FLines[index];
    if (rec.Unscanned)
        return -1;
    if (Slotted(rec) && FSlots[rec.Start].HasRange)
        return static_cast<std::intptr_t>(FSlots[rec.Start].Range);
    return static_cast<std::intptr_t>(FRanges[rec.Range]);
}

void TSrcEditStringList::SetLineRange(int index, std::intptr_t range)
{
    if (index < 0 || index >= Count())
        IndexError(index);
    InUpdate([&] { StoreRange(FLines[index], range); });
}

void TSrcEditStringList::SetCapacity(int capacity)
{
    if (capacity < Count())
        throw EListError("Stringlist capacity cannot be smaller than count");
    FLines.SetCapacity(capacity);
}

std::string TSrcEditStringList::JoinedLines(std::string_view lineBreak) const
{
    const int count = Count();
    if (count == 0)
        return {};
    size_t size = static_cast<size_t>(count - 1) * lineBreak.size();
    for (int i = 0; i < count; ++i)
        size += LengthOf(FLines[i]);
    std::string out;
    out.reserve(size);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out += lineBreak;
        out += LineText(i);
    }
    return out;
}

size_t TSrcEditStringList::TextSize() const
{
    const int count = Count();
    if (count == 0)
        return 0;
    size_t size = static_cast<size_t>(count - 1) * 2;
    for (int i = 0; i < count; ++i)
        size += LengthOf(FLines[i]);
    return size;
}

std::string TSrcEditStringList::Text() const
{
    return JoinedLines("\r\n");
}

void TSrcEditStringList::AddParsedLine(TParsedLines& parsed, size_t start, size_t length, TLineBreak lineBreak,
                                       bool plain)
{
    if (length > MaxLineLength)
        throw EOutOfResources("Line too long");
    parsed.Lines.MakeRoom();
    TSrcEditStringRec rec{.Start = 0, .Length = 0, .Break = static_cast<std::uint16_t>(lineBreak), .Unscanned = 1,
                          .Plain = plain, .Range = 0};
    if (length >= SlottedLength || (length > 0 && start > UINT32_MAX)) {
        if (parsed.Slots.size() >= UINT32_MAX)
            throw std::bad_alloc();
        const std::uint32_t expansion = plain && length < MaxCachedLength
                                            ? Expansion(static_cast<std::uint32_t>(length), lfHasNoTabs)
                                            : Expansion(0, lfExpandedLengthUnknown);
        parsed.Slots.push_back({start, static_cast<std::uint32_t>(length), 0, 0, expansion, 0});
        rec.Plain = 0;
        rec.Start = static_cast<std::uint32_t>(parsed.Slots.size() - 1);
        rec.Length = SlottedLength;
    } else if (length > 0) {
        rec.Start = static_cast<std::uint32_t>(start);
        rec.Length = static_cast<std::uint16_t>(length);
    }
    parsed.Lines.Append(rec);
    parsed.Block->LiveLines += length > 0;
}

TSrcEditStringList::TParsedLines TSrcEditStringList::ReadLines(TStream& stream)
{
    const std::int64_t reported = std::max<std::int64_t>(stream.Size(), 0);
    const bool exact = stream.ExactSize();
    const std::int64_t limit = reported + MaxUnsizedRead;
    size_t capacity = static_cast<size_t>(reported);
    size_t filled = 0;
    TParsedLines parsed;
    // The read fills the block of the reported size whole, unless the file shrank meanwhile.
    parsed.Block = std::make_unique<TTextBlock>(TTextBlock{AllocateTextBuffer(capacity, true), 0, 0});
    TTextBlock& block = *parsed.Block;
    // why: the records of a large file start as a mapping of their own and grow by moving its
    // pages; grown through the heap up to there, each step left a freed block in the heap as
    // large as the array had been, resident for the rest of the run. Pages past the last
    // record are never touched, so the estimate costs no memory.
    parsed.Lines.SetCapacity(static_cast<int>(std::min<std::int64_t>(reported / EstimatedLineBytes, INT_MAX)));
    TLineSplitter splitter(block.Bytes.get());
    auto addLine = [&](size_t start, size_t length, TLineBreak lineBreak, bool plain) {
        AddParsedLine(parsed, start, length, lineBreak, plain);
    };
    auto joinLF = [&] { parsed.Lines[parsed.Lines.Count() - 1].Break = static_cast<std::uint32_t>(TLineBreak::lbCRLF); };
    // why: checked slice by slice while the bytes are in the cache; once the bytes prove not
    // to be UTF-8, the lines split so far are of no use and the rest is only read.
    TextEncoding::TUtf8Check utf8;
    bool eightBit = false;
    const auto checkUtf8 = [&](bool final) {
        if (utf8.Invalid())
            return;
        const std::string_view read(block.Bytes.get(), filled);
        utf8.Advance(read, final);
        eightBit = utf8.Invalid() && !read.starts_with(TextEncoding::Utf8Bom);
    };
    // why: reading in slices and splitting each while it is still in the cache touches every
    // byte once, which keeps a load near the cost of a plain read.
    constexpr size_t Slice = 256u << 10;
    // why: small and not cleared: the read past the reported size finds nothing in almost every
    // file, and a cleared slice for it cost more than loading a small file. What it finds makes
    // the block grow, and the reads go on into the block.
    char probe[4096];
    for (;;) {
        std::int64_t got = 0;
        if (filled < capacity) {
            const size_t n = std::min(Slice, capacity - filled);
            got = stream.Read(block.Bytes.get() + filled, static_cast<std::int64_t>(n));
            if (exact && got != static_cast<std::int64_t>(n))
                stream.RaiseReadError(stream.LastError());
            if (got > 0)
                filled += static_cast<size_t>(got);
        } else if (!exact) {
            // why: a file's size is a hint only (procfs files report none, files grow while
            // read); reading on finds its real end.
            got = stream.Read(probe, static_cast<std::int64_t>(sizeof probe));
            if (got > 0) {
                if (static_cast<std::int64_t>(filled) + got > limit)
                    stream.RaiseReadError(EFBIG);
                capacity = std::max(2 * capacity, filled + static_cast<size_t>(got) + Slice);
                std::shared_ptr<char[]> grown = AllocateTextBuffer(capacity);
                if (filled > 0)
                    std::memcpy(grown.get(), block.Bytes.get(), filled);
                std::memcpy(grown.get() + filled, probe, static_cast<size_t>(got));
                block.Bytes = std::move(grown);
                splitter.Rebase(block.Bytes.get());
                filled += static_cast<size_t>(got);
            }
        }
        if (got <= 0) {
            if (stream.LastError() != 0)
                stream.RaiseReadError(stream.LastError());
            break;
        }
        checkUtf8(false);
        if (!eightBit)
            splitter.Split(filled, false, addLine, joinLF);
    }
    checkUtf8(true);
    block.Size = filled;
    if (eightBit)
        return DecodeLines(block);
    splitter.Split(filled, true, addLine, joinLF);
    parsed.SawCR = splitter.SawCR;
    parsed.SawLF = splitter.SawLF;
    return parsed;
}

TSrcEditStringList::TParsedLines TSrcEditStringList::SplitBlock(std::unique_ptr<TTextBlock> block, bool fileBreaks)
{
    TParsedLines parsed;
    parsed.Block = std::move(block);
    const size_t size = parsed.Block->Size;
    if (fileBreaks)
        parsed.Lines.SetCapacity(static_cast<int>(std::min<size_t>(size / static_cast<size_t>(EstimatedLineBytes), INT_MAX)));
    TLineSplitter splitter(parsed.Block->Bytes.get());
    splitter.Split(
        size, true,
        [&](size_t start, size_t length, TLineBreak lineBreak, bool plain) {
            AddParsedLine(parsed, start, length, fileBreaks ? lineBreak : TLineBreak::lbDefault, plain);
        },
        [&] {
            if (fileBreaks)
                parsed.Lines[parsed.Lines.Count() - 1].Break = static_cast<std::uint32_t>(TLineBreak::lbCRLF);
        });
    parsed.SawCR = splitter.SawCR;
    parsed.SawLF = splitter.SawLF;
    return parsed;
}

TSrcEditStringList::TParsedLines TSrcEditStringList::SplitLines(std::string_view text)
{
    auto block = std::make_unique<TTextBlock>(TTextBlock{AllocateTextBuffer(text.size(), true), text.size(), 0});
    if (!text.empty())
        std::memcpy(block->Bytes.get(), text.data(), text.size());
    // Text given whole has no file behind it: its lines take the list's style.
    return SplitBlock(std::move(block), false);
}

TSrcEditStringList::TParsedLines TSrcEditStringList::DecodeLines(const TTextBlock& bytes)
{
    const std::string_view raw(bytes.Bytes.get(), bytes.Size);
    const size_t size = TextEncoding::DecodedSize(raw);
    auto block = std::make_unique<TTextBlock>(TTextBlock{AllocateTextBuffer(size, true), size, 0});
    TextEncoding::DecodeInto(raw, block->Bytes.get());
    // invariant: the breaks are ASCII, which the decoding keeps, so the lines and breaks are
    // those of the file's bytes.
    TParsedLines parsed = SplitBlock(std::move(block), true);
    parsed.Encoding = TTextEncoding::teWindows1252;
    return parsed;
}

void TSrcEditStringList::AdoptLines(TParsedLines parsed)
{
    const int n = parsed.Lines.Count();
    if (n == 0)
        return;
    // invariant: a load replaces every line, so no line points into an earlier load's block.
    if (FBlock)
        throw EAssertionFailed("A load met the text of an earlier one");
    const bool whole = Count() == 0 && FLines.Capacity() == 0 && FObjects.empty();
    if (!whole) {
        // why: room for every line at once; growing the array line by line copied it over and over.
        FLines.SetCapacity(std::max(FLines.Capacity(), Count() + n));
        if (!FObjects.empty())
            FObjects.reserve(FObjects.size() + static_cast<size_t>(n));
    }
    if (!parsed.Slots.empty()) {
        const size_t base = FSlots.size();
        if (base + parsed.Slots.size() > UINT32_MAX)
            throw std::bad_alloc();
        FSlots.insert(FSlots.end(), parsed.Slots.begin(), parsed.Slots.end());
        if (base > 0)
            for (int i = 0; i < n; ++i)
                if (Slotted(parsed.Lines[i]))
                    parsed.Lines[i].Start += static_cast<std::uint32_t>(base);
    }
    if (parsed.Block->LiveLines > 0) {
        FBlock = std::move(parsed.Block);
        FBlockBytes = FBlock->Bytes.get();
    }
    FIndexOfLongestLine = -1;
    if (whole) {
        // The parsed array grew exactly as the list would have: take it whole.
        FLines = std::move(parsed.Lines);
        if (OnLinesLoaded) {
            OnLinesLoaded(this, 0, n);
            return;
        }
        if (!OnLinesInserted)
            return;
        FLines.SetCount(0);
        // why: a listener sees the lines arrive one by one, each in place, without a second
        // array of every record beside the first.
        // invariant: the listener leaves the list as it is; the lines not yet shown would be
        // overwritten by an insertion.
        for (int i = 0; i < n; ++i) {
            FLines.SetCount(i + 1);
            OnLinesInserted(this, i, 1);
            if (Count() != i + 1)
                throw EAssertionFailed("The lines changed while a load reported them");
        }
        return;
    }
    const int first = Count();
    const bool eachLine = !OnLinesLoaded && OnLinesInserted;
    for (int i = 0; i < n; ++i) {
        if (!FObjects.empty())
            FObjects.push_back(nullptr);
        FLines.Append(parsed.Lines[i]);
        if (eachLine)
            OnLinesInserted(this, Count() - 1, 1);
    }
    if (OnLinesLoaded)
        OnLinesLoaded(this, first, n);
}

namespace {

// Where the next line starts after a line whose text ends at byte `end` of `bytes`: past the
// break the bytes hold there, which ends the line as any break would, whichever the line
// records. The list's last line needs none. Loaded text holds no break inside a line, so these
// bytes split into exactly the lines they are checked against.
std::optional<size_t> LineEndIn(const char* bytes, size_t size, size_t end, bool last)
{
    if (last)
        return end;
    if (end < size && bytes[end] == '\n')
        return end + 1;
    if (end < size && bytes[end] == '\r')
        return end + (size - end > 1 && bytes[end + 1] == '\n' ? 2 : 1);
    return std::nullopt;
}

} // namespace

void TSrcEditStringList::CollectSharedPieces(int from, int to, std::vector<TSharedPiece>& pieces, size_t& copied) const
{
    TTextBlock* run = nullptr; // the block the last piece lends, while it may go on
    size_t at = 0;             // the end of that piece in its block
    const int count = Count();
    for (int i = from; i < to; ++i) {
        const TSrcEditStringRec& rec = FLines[i];
        const size_t length = LengthOf(rec);
        // invariant: the line's bytes are the block's from `start` on; an empty line has none
        // and can only go on from where the run stands.
        TTextBlock* block = nullptr;
        size_t start = 0;
        if (run && length == 0) {
            block = run;
            start = at;
        } else if (InBlock(rec)) {
            block = FBlock.get();
            start = BlockOffset(rec);
        }
        const bool last = i == count - 1;
        const std::optional<size_t> end =
            block ? LineEndIn(block->Bytes.get(), block->Size, start + length, last) : std::nullopt;
        if (end) {
            if (block != run || start != at) {
                pieces.push_back({block, start, 0, i});
                run = block;
            }
            at = *end;
            pieces.back().Length = at - pieces.back().Start;
            continue;
        }
        // Copied: the line and an LF, which splits as well as any break.
        if (pieces.empty() || pieces.back().Block)
            pieces.push_back({nullptr, copied, 0, i});
        run = nullptr;
        const size_t bytes = length + (last ? 0 : 1);
        pieces.back().Length += bytes;
        copied += bytes;
    }
}

TSrcEditStringList::TSharedText TSrcEditStringList::SharedText() const
{
    const int count = Count();
    // why: tens of millions of lines take a pass of most of a second on one core; the lines are
    // read only, and the window's thread waits for the pass, so it is shared out. Each share
    // starts at a line with text, where a piece can start as its own.
    constexpr int LinesPerShare = 1 << 20;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    const int shares = std::clamp(std::min(count / LinesPerShare, cores), 1, 8);
    std::vector<int> bounds{0};
    for (int k = 1; k < shares; ++k) {
        int bound = std::max(bounds.back(), static_cast<int>(static_cast<std::int64_t>(count) * k / shares));
        while (bound < count && LengthOf(FLines[bound]) == 0)
            ++bound;
        bounds.push_back(bound);
    }
    bounds.push_back(count);
    std::vector<std::vector<TSharedPiece>> found(bounds.size() - 1);
    std::vector<size_t> copiedIn(found.size(), 0);
    std::vector<std::exception_ptr> failed(found.size());
    const auto collect = [&](size_t k) {
        try {
            CollectSharedPieces(bounds[k], bounds[k + 1], found[k], copiedIn[k]);
        } catch (...) {
            failed[k] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (size_t k = 1; k < found.size(); ++k) {
            // why: without a thread to spare, the share is done here all the same.
            try {
                helpers.emplace_back(collect, k);
            } catch (const std::system_error&) {
                collect(k);
            }
        }
        collect(0);
    }
    for (const std::exception_ptr& failure : failed)
        if (failure)
            std::rethrow_exception(failure);

    // The shares joined: copies counted on, and a piece that goes on where the one before ends
    // (the same block's next bytes, or more copies) made one with it.
    std::vector<TSharedPiece> pieces;
    size_t copied = 0;
    for (size_t k = 0; k < found.size(); ++k) {
        for (TSharedPiece piece : found[k]) {
            if (!piece.Block)
                piece.Start += copied;
            if (!pieces.empty()) {
                TSharedPiece& before = pieces.back();
                if (before.Block == piece.Block && before.Start + before.Length == piece.Start) {
                    before.Length += piece.Length;
                    continue;
                }
            }
            pieces.push_back(piece);
        }
        copied += copiedIn[k];
    }

    TSharedText shared;
    std::shared_ptr<char[]> copies;
    if (copied > 0) {
        copies = AllocateTextBuffer(copied, true);
        shared.Owners.push_back(copies);
    }
    for (size_t p = 0; p < pieces.size(); ++p) {
        const TSharedPiece& piece = pieces[p];
        if (piece.Block) {
            piece.Block->Lent = true;
            if (std::none_of(shared.Owners.begin(), shared.Owners.end(),
                             [&](const auto& owner) { return owner == piece.Block->Bytes; }))
                shared.Owners.push_back(piece.Block->Bytes);
            shared.Parts.emplace_back(piece.Block->Bytes.get() + piece.Start, piece.Length);
            continue;
        }
        char* to = copies.get() + piece.Start;
        const int end = p + 1 < pieces.size() ? pieces[p + 1].First : count;
        for (int i = piece.First; i < end; ++i) {
            const std::string_view line = LineText(i);
            if (!line.empty())
                std::memcpy(to, line.data(), line.size());
            to += line.size();
            if (i < count - 1)
                *to++ = '\n';
        }
        shared.Parts.emplace_back(copies.get() + piece.Start, piece.Length);
    }
    return shared;
}

void TSrcEditStringList::SetText(std::string_view text)
{
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    InUpdate([&] {
        TParsedLines parsed = SplitLines(text);
        Clear();
        AdoptLines(std::move(parsed));
    });
}

void TSrcEditStringList::LoadFromStream(TStream& stream)
{
    bool sawCR = false;
    bool sawLF = false;
    InUpdate([&] {
        stream.SetPosition(0);
        // why: read everything before clearing, so a read error leaves the lines as they were.
        TParsedLines parsed = ReadLines(stream);
        sawCR = parsed.SawCR;
        sawLF = parsed.SawLF;
        FEncoding = parsed.Encoding;
        const size_t size = parsed.Block->Size;
        const bool finalBreak = size > 0 && (parsed.Block->Bytes[size - 1] == '\r' || parsed.Block->Bytes[size - 1] == '\n');
        Clear();
        AdoptLines(std::move(parsed));
        // A file that ends with a line break has an empty last line.
        if (finalBreak)
            Add(std::string());
    });
    if (sawCR && !sawLF)
        FLineBreakStyle = TLineBreakStyle::lbsCR;
    else if (sawLF && !sawCR)
        FLineBreakStyle = TLineBreakStyle::lbsLF;
    else
        FLineBreakStyle = TLineBreakStyle::lbsCRLF;
}

int TSrcEditStringList::ExpandedLengthOf(TSrcEditStringRec& rec) const
{
    const std::uint32_t expansion = ExpansionOf(rec);
    if (!(FlagsOf(expansion) & lfExpandedLengthUnknown))
        return static_cast<int>(expansion >> FlagBits);
    const std::string_view text = TextOf(rec);
    const bool hasTabs = !text.empty() && std::memchr(text.data(), '\t', text.size()) != nullptr;
    // invariant: equals the display columns of FExpander's result for this text.
    const int length = ExpandedTextLength(text, FTabWidth);
    const TLineFlags flags = hasTabs ? lfHasTabs : lfHasNoTabs;
    // A length too large for the cache stays unknown and is counted again when asked for.
    StoreExpansion(rec, static_cast<std::uint32_t>(length) < MaxCachedLength
                            ? Expansion(static_cast<std::uint32_t>(length), flags)
                            : Expansion(0, flags | lfExpandedLengthUnknown));
    return length;
}

std::string TSrcEditStringList::ExpandedLine(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    TSrcEditStringRec& rec = FLines[index];
    const std::string_view text = LineText(index);
    if (FlagsOf(ExpansionOf(rec)) & lfHasNoTabs)
        return std::string(text);
    bool hasTabs = false;
    std::string expanded = text.empty() ? std::string() : FExpander(text, FTabWidth, hasTabs);
    const auto length = static_cast<std::uint32_t>(TextChars::TextColumns(expanded));
    const TLineFlags flags = hasTabs ? lfHasTabs : lfHasNoTabs;
    StoreExpansion(rec, length < MaxCachedLength ? Expansion(length, flags) : Expansion(0, flags | lfExpandedLengthUnknown));
    return expanded;
}

int TSrcEditStringList::ExpandedLineLength(int index) const
{
    if (index < 0 || index >= Count())
        return 0;
    return ExpandedLengthOf(FLines[index]);
}

int TSrcEditStringList::LongestLineLength() const
{
    if (FIndexOfLongestLine >= 0)
        return FLongestLength;
    int best = 0;
    FIndexOfLongestLine = Count() > 0 ? 0 : -1;
    for (int i = 0; i < Count(); ++i) {
        const int length = ExpandedLengthOf(FLines[i]);
        if (length > best) {
            best = length;
            FIndexOfLongestLine = i;
        }
    }
    FLongestLength = best;
    return best;
}

void TSrcEditStringList::LongestShifted(int index, int count)
{
    if (FIndexOfLongestLine >= index)
        FIndexOfLongestLine += count;
}

void TSrcEditStringList::LongestDeleted(int index, int count)
{
    if (FIndexOfLongestLine < index)
        return;
    FIndexOfLongestLine = FIndexOfLongestLine < index + count ? -1 : FIndexOfLongestLine - count;
}

void TSrcEditStringList::LongestMeasure(int index)
{
    if (FIndexOfLongestLine < 0)
        return;
    const int length = ExpandedLengthOf(FLines[index]);
    if (index == FIndexOfLongestLine) {
        // why: a longest line that shrank may have lost its place to any other.
        if (length >= FLongestLength)
            FLongestLength = length;
        else
            FIndexOfLongestLine = -1;
    } else if (length > FLongestLength) {
        FIndexOfLongestLine = index;
        FLongestLength = length;
    }
}

void TSrcEditStringList::SetTabWidth(int value)
{
    if (value == FTabWidth)
        return;
    FTabWidth = value;
    FExpander = SelectLineTabExpander(value);
    FIndexOfLongestLine = -1;
    ForgetColumnMarks();
    // A plain line shows no tab, so only the lines with slots can change.
    for (TLineSlot& slot : FSlots)
        slot.Expansion = Expansion(0, static_cast<TLineFlags>((FlagsOf(slot.Expansion) & lfHasTabs) | lfExpandedLengthUnknown));
}

TLineBreak TSrcEditStringList::LineBreak(int index) const
{
    return index >= 0 && index < Count() ? static_cast<TLineBreak>(FLines[index].Break) : TLineBreak::lbDefault;
}

void TSrcEditStringList::SetLineBreak(int index, TLineBreak lineBreak)
{
    if (index >= 0 && index < Count())
        InUpdate([&] { FLines[index].Break = static_cast<std::uint32_t>(lineBreak); });
}

void TSrcEditStringList::ApplyLineBreakStyle(TLineBreakStyle style)
{
    FLineBreakStyle = style;
    for (int i = 0; i < Count(); ++i)
        FLines[i].Break = static_cast<std::uint32_t>(TLineBreak::lbDefault);
}

void TSrcEditStringList::CheckEncodable() const
{
    if (FEncoding == TTextEncoding::teUTF8)
        return;
    for (int i = 0; i < Count(); ++i)
        if (const auto unencodable = TextEncoding::FindUnencodable(LineText(i)))
            throw EUnencodableChar(unencodable->CodePoint, i + 1);
}

std::string_view TSrcEditStringList::FileBytes(std::string_view line, std::string& scratch, int index) const
{
    if (FEncoding == TTextEncoding::teUTF8)
        return line;
    scratch.clear();
    TextEncoding::EncodeAppend(line, scratch, index + 1);
    return scratch;
}

std::string TSrcEditStringList::FileText() const
{
    const int count = Count();
    size_t size = 0;
    for (int i = 0; i < count; ++i)
        size += LengthOf(FLines[i]) + (i + 1 < count ? BreakOf(FLines[i].Break, FLineBreakStyle).size() : 0);
    std::string out;
    out.reserve(size);
    std::string scratch;
    for (int i = 0; i < count; ++i) {
        out += FileBytes(LineText(i), scratch, i);
        if (i + 1 < count)
            out += BreakOf(FLines[i].Break, FLineBreakStyle);
    }
    return out;
}

void TSrcEditStringList::SaveToStream(TStream& stream) const
{
    if (Count() > 0)
        stream.WriteString(FileText());
}

void TSrcEditStringList::LoadFromFile(const std::string& fileName)
{
    TFileStream stream(fileName, fmOpenRead | fmShareDenyNone);
    LoadFromStream(stream);
}

void TSrcEditStringList::SaveToFile(const std::string& fileName) const
{
    TSrcEditFileWriter writer(fileName);
    writer.SetLineBreakStyle(FLineBreakStyle);
    const int count = Count();
    // why: a line that cannot be stored raises before Commit, which leaves the file untouched.
    std::string scratch;
    for (int i = 0; i + 1 < count; ++i)
        writer.WriteLine(FileBytes(LineText(i), scratch, i), BreakOf(FLines[i].Break, FLineBreakStyle));
    if (count > 0)
        writer.Write(FileBytes(LineText(count - 1), scratch, count - 1));
    writer.Commit();
}

// ---- TSrcEditFileWriter

// why: 256 KiB rather than 16 KiB blocks: on ext4 a save in 16 KiB writes took close to twice
// as long as one in large writes; the bytes written are the same.
TSrcEditFileWriter::TSrcEditFileWriter(const std::string& fileName)
    : FBuffer(256u << 10), FStream(std::make_unique<TSafeFileStream>(fileName))
{
}

// why: no flush here; bytes that were never committed must not replace the file.
TSrcEditFileWriter::~TSrcEditFileWriter() = default;

void TSrcEditFileWriter::Put(std::string_view text, std::string_view lineBreak)
{
    const size_t need = text.size() + lineBreak.size();
    if (FFilled + need > FBuffer.size()) {
        PutLarge(text, lineBreak);
        return;
    }
    char* out = FBuffer.data() + FFilled;
    if (!text.empty())
        std::memcpy(out, text.data(), text.size());
    for (size_t i = 0; i < lineBreak.size(); ++i)
        out[text.size() + i] = lineBreak[i];
    FFilled += need;
}

void TSrcEditFileWriter::PutLarge(std::string_view text, std::string_view lineBreak)
{
    Flush();
    if (text.size() + lineBreak.size() <= FBuffer.size()) {
        Put(text, lineBreak);
        return;
    }
    // why: an item larger than the buffer goes straight to the file instead of doubling its
    // memory in a buffer of its own size.
    FStream->WriteString(text);
    FStream->WriteString(lineBreak);
}

void TSrcEditFileWriter::WriteLine(std::string_view line)
{
    Put(line, BreakOf(FLineBreakStyle));
}

void TSrcEditFileWriter::WriteLine(std::string_view line, std::string_view lineBreak)
{
    Put(line, lineBreak);
}

void TSrcEditFileWriter::Write(std::string_view text)
{
    Put(text, {});
}

void TSrcEditFileWriter::Flush()
{
    if (FFilled > 0) {
        FStream->WriteBuffer(FBuffer.data(), static_cast<std::int64_t>(FFilled));
        FFilled = 0;
    }
}

void TSrcEditFileWriter::Commit()
{
    Flush();
    FStream->Commit();
}
