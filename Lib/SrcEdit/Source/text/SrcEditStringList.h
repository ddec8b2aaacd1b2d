#pragma once
// The editor's line store: lines of bytes with per-line highlighter ranges and a cached
// tab-expanded length, the line break each line had in its file, line-break style detection on
// load, block insertion and deletion and the change events; beside it the buffered writer
// that saves a store atomically.

#include "SrcEdit/Source/text/SrcEditTextRoutines.h"
#include "SrcEdit/Source/text/SrcEditTypes.h"

#include "Platform/core/Exceptions.h"
#include "Platform/text/Strings.h"
#include "Platform/text/TextEncoding.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

class TSafeFileStream;

// The line store's index error: "Invalid stringlist index %d". A list index error, so callers
// that guard list access with EListError catch it too.
ZENTU_DECLARE_EXCEPTION(ESrcEditStringList, EListError);

enum class TLineBreakStyle : std::uint8_t { lbsCRLF, lbsLF, lbsCR };

// The break that follows a line: the one it had in its file, or lbDefault, the list's
// LineBreakStyle, for a line made in the editor.
enum class TLineBreak : std::uint8_t { lbDefault, lbCRLF, lbLF, lbCR };

using TLineFlags = std::uint8_t;
enum : TLineFlags {
    lfHasTabs = 0x01,
    lfHasNoTabs = 0x02,
    lfExpandedLengthUnknown = 0x04,
};

// Index and Count are 0-based line index and number of lines.
using TStringListChangeEvent = std::function<void(TObject* Sender, int Index, int Count)>;

// Indexes are 0-based. Writes outside the list raise ESrcEditStringList and change nothing;
// reads outside it give "", nullptr or 0. Each change runs inside BeginUpdate/EndUpdate, so
// OnChanging and OnChange bracket it unless an outer update is open. Lengths and columns of
// expanded lines are display columns.
class TSrcEditStringList : public TStrings {
public:
    TSrcEditStringList();
    ~TSrcEditStringList() override;

    int Count() const override { return FLines.Count(); }
    // Never raises: an index outside the list gives the empty string.
    std::string Get(int index) const override;
    // The line's bytes without a copy: valid until the list next changes. Empty outside the list.
    std::string_view LineView(int index) const
    {
        return index >= 0 && index < Count() ? LineText(index) : std::string_view();
    }
    void Put(int index, const std::string& s) override;
    TObject* GetObject(int index) const override;
    void PutObject(int index, TObject* object) override;
    int Capacity() const override { return FLines.Capacity(); }
    void SetCapacity(int capacity) override;
    void Clear() override;
    void Delete(int index) override;
    void Insert(int index, const std::string& s) override;
    int Add(const std::string& s) override;
    void AddStrings(const TStrings& strings) override;
    void Exchange(int index1, int index2) override;

    // Lines added one at a time start with range -1; InsertBlankLines makes empty lines with
    // range 0 for the caller to fill with Put.
    void InsertBlankLines(int index, int numLines);
    // Removes up to numLines lines from index on (fewer at the end of the list).
    void DeleteLineRange(int index, int numLines);

    // Insert `s` before byte `at` of the line, or remove up to `count` bytes from byte `at` (fewer
    // at its end), in the stored bytes: an edit costs the bytes after `at`, not the whole line.
    // Events, range, break and object as Put leaves them; an empty edit does nothing. An index
    // outside the list or a byte beyond the line's end raises ESrcEditStringList.
    void InsertIntoLine(int index, size_t at, std::string_view s);
    void DeleteFromLine(int index, size_t at, size_t count);

    // A character start in a line and the display columns of the bytes before it.
    struct TColumnMark {
        size_t Byte = 0;
        int Columns = 0;
    };
    // The last known character start at or before `byte` (at or before `columns` columns): from
    // it a count of columns over a long line costs at most a few kilobytes. The list keeps such
    // marks for the line asked about last, and an edit keeps those before it.
    TColumnMark ColumnMarkAtByte(int index, size_t byte) const;
    TColumnMark ColumnMarkAtColumns(int index, int columns) const;

    // The lines' text for a reader on another thread, in parts that stay valid and unchanged
    // while Owners are held, whatever the list does meanwhile. Each part holds whole lines and
    // the breaks between them; split on its own at CR LF, CR and LF, a part gives its lines, and
    // a break at the end of any part but the last ends its last line. Lines that are still the
    // loaded bytes they were split from are lent without a copy, and from then on edits leave
    // those bytes as they are; only the other lines are copied. An unchanged file whose first
    // line is not empty is one part: its own bytes. Costs one pass over the lines.
    struct TSharedText {
        std::vector<std::string_view> Parts;
        std::vector<std::shared_ptr<const char[]>> Owners;
    };
    TSharedText SharedText() const;

    // Grows with every change of the list, so that a reader can tell whether what it measured
    // on a line still holds.
    std::uint64_t Revision() const { return FRevision; }

    // A range is -1 (a line nobody scanned) or a highlighter's 32-bit state (TSrcRange); other
    // values keep their low 32 bits.
    std::intptr_t LineRange(int index) const;
    void SetLineRange(int index, std::intptr_t range);
    // SetLineRange without the change events, for a scan that catches up with lines nobody
    // changed; outside the list it does nothing.
    void StoreScannedRange(int index, std::intptr_t range)
    {
        if (index >= 0 && index < Count())
            StoreRange(FLines[index], range);
    }

    // Lines joined with CR LF, none after the last. Writing splits at CR LF, CR or LF and ends
    // at a NUL; a final break adds no empty line, and the lines take the list's style.
    std::string Text() const override;
    // The length of Text(), without building it.
    size_t TextSize() const;
    void SetText(std::string_view text) override;

    // The expansion cache is not part of the list's value, so the readers are const.
    std::string ExpandedLine(int index) const;
    int ExpandedLineLength(int index) const;
    int LongestLineLength() const;

    int TabWidth() const { return FTabWidth; }
    void SetTabWidth(int value);
    // The break of lines made in the editor (lines that have none of their own).
    TLineBreakStyle LineBreakStyle() const { return FLineBreakStyle; }
    void SetLineBreakStyle(TLineBreakStyle style) { FLineBreakStyle = style; }
    // Sets the style and gives it to every line, which drops the breaks they had in their file.
    void ApplyLineBreakStyle(TLineBreakStyle style);
    // The break that follows the line; lbDefault outside the list.
    TLineBreak LineBreak(int index) const;
    // Gives the line the break that follows it; nothing outside the list.
    void SetLineBreak(int index, TLineBreak lineBreak);

    // Reads the stream from its start to its end (a file to its real end, whatever size it
    // reported); CR LF, lone CR and lone LF end lines, a final break leaves an empty last line,
    // every other byte is kept, and each line keeps the break it had. The style becomes CR or LF
    // when only that break occurs, else CR LF. Bytes that are not UTF-8 as a whole (and carry
    // no byte order mark) are an 8-bit file: its lines hold its characters as UTF-8, and the
    // list's Encoding becomes teWindows1252; any other load makes it teUTF8.
    void LoadFromStream(TStream& stream) override;
    // The encoding a save writes the lines in. Only a load and SetEncoding change it: lines
    // added, changed or set as Text are UTF-8 text whatever the file's encoding.
    TTextEncoding Encoding() const { return FEncoding; }
    void SetEncoding(TTextEncoding encoding) { FEncoding = encoding; }
    // Raises EUnencodableChar, naming the line, for the first character the encoding cannot hold.
    void CheckEncodable() const;
    // The bytes a save writes: each line in the list's encoding, followed by its own break, or
    // by the style's when it has none, and nothing after the last line. A loaded text that
    // nobody changed comes back byte for byte; a changed line keeps its break. Raises as
    // CheckEncodable.
    // why: files on Linux mix LF with the CR LF of other systems; saving every break as CR LF
    // would rewrite every line of a file the user changed in one place.
    std::string FileText() const;
    // Writes FileText; raises as CheckEncodable before it writes anything.
    void SaveToStream(TStream& stream) const override;
    void LoadFromFile(const std::string& fileName) override;
    // Saves FileText atomically: the file is replaced only when every byte was written, and a
    // character the encoding cannot hold leaves it as it was.
    void SaveToFile(const std::string& fileName) const override;

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;
    TNotifyEvent OnCleared;
    TStringListChangeEvent OnLinesDeleted;
    TStringListChangeEvent OnLinesInserted;
    TStringListChangeEvent OnLinesPut;
    // When set, the lines a load adds (LoadFromStream, LoadFromFile, SetText) are reported once
    // here, after the last of them is in place, instead of one by one through OnLinesInserted;
    // the empty line after a final break is an insertion of its own. For a listener whose work
    // for a line is cheap only when done for many at once.
    TStringListChangeEvent OnLinesLoaded;

protected:
    void SetUpdateState(bool updating) override;

private:
    // One line, kept by value in one contiguous array and moved with block moves: 8 bytes, so
    // that a file of short lines costs less than half its size again in records. A loaded line
    // of fewer than SlottedLength bytes in the first 4 GiB of the loaded block is its offset and
    // length there; any other line with text (edited, made in the editor, or long) has a slot
    // that holds its bytes' place, length and expansion. The list owns the bytes: the loaded
    // block, or a heap block of the line's own that may hold room to spare. A range is the
    // place of its value in the list's table of the ranges it has seen, which a highlighter's
    // few states keep short; a value the full table has no room for stays in the line's slot.
    struct TSrcEditStringRec {
        std::uint32_t Start;           // offset in the loaded block, or the slot; 0 for an empty line
        std::uint16_t Length : 12;     // bytes, or SlottedLength
        std::uint16_t Break : 2;       // the TLineBreak after the line
        std::uint16_t Unscanned : 1;   // no range was stored: LineRange gives -1
        std::uint16_t Plain : 1;       // known to show a column per byte (no tab, one-column characters)
        std::uint16_t Range;           // the place of the highlighter's state at the end of the line
    };
    static_assert(sizeof(TSrcEditStringRec) == 8);
    static_assert(std::is_trivially_copyable_v<TSrcEditStringRec>, "records move with memmove and realloc");
    static constexpr std::uint16_t SlottedLength = 0xFFF;
    void StoreRange(TSrcEditStringRec& rec, std::intptr_t range)
    {
        rec.Unscanned = range == -1;
        const auto value = static_cast<std::uint32_t>(range);
        if (value == FLastRange && !Slotted(rec)) {
            rec.Range = FLastRangePlace;
            return;
        }
        StoreRangeValue(rec, value);
    }
    void StoreRangeValue(TSrcEditStringRec& rec, std::uint32_t value);

    // The bytes of a line that a record cannot hold: a heap block of the line's own, or a place
    // in the loaded block beyond what a record addresses.
    struct TLineSlot {
        std::uint64_t At;              // the owned bytes' address, or the offset in the loaded block
        std::uint32_t Length : 30;
        std::uint32_t Owned : 1;
        std::uint32_t HasRange : 1;    // Range holds the line's range, which the table had no room for
        std::uint32_t Expansion;       // TLineFlags in the low bits, the expanded length above them
        std::uint32_t Range;
    };
    static_assert(sizeof(TLineSlot) == 24);

    // The record array: a large buffer, so that growth moves it rather than copying it.
    class TRecordArray {
    public:
        TRecordArray() = default;
        TRecordArray(TRecordArray&& other) noexcept;
        TRecordArray& operator=(TRecordArray&& other) noexcept;
        ~TRecordArray();

        TSrcEditStringRec& operator[](int index) const { return FItems[index]; }
        int Count() const { return FCount; }
        int Capacity() const { return FCapacity; }
        void SetCapacity(int capacity);
        // Grows by the list's growth rule when full.
        void MakeRoom();
        void Append(const TSrcEditStringRec& rec) { FItems[FCount++] = rec; }
        // Records past a lowered count stay in place; raising it again shows them.
        void SetCount(int count) { FCount = count; }
        void OpenGap(int index, int count);
        void CloseGap(int index, int count);

    private:
        static size_t Bytes(int capacity) { return static_cast<size_t>(capacity) * sizeof(TSrcEditStringRec); }

        TSrcEditStringRec* FItems = nullptr;
        int FCount = 0;
        int FCapacity = 0;
    };

    // The buffer of loaded text that lines point into; freed with its last line, unless a reader
    // of SharedText still holds it. Once lent, its bytes never change again.
    // invariant: a list holds at most one, since a load replaces every line.
    struct TTextBlock {
        std::shared_ptr<char[]> Bytes;
        size_t Size = 0;
        int LiveLines = 0;
        bool Lent = false;
    };

    // A part of SharedText: bytes of the loaded block, or (no block) of the copies, for the lines
    // from First on.
    struct TSharedPiece {
        TTextBlock* Block = nullptr;
        size_t Start = 0;
        size_t Length = 0;
        int First = 0;
    };
    // Appends the pieces of lines [from, to); copies are counted from `copied` on.
    void CollectSharedPieces(int from, int to, std::vector<TSharedPiece>& pieces, size_t& copied) const;

    // Lines split from one text block, not yet in the list; their slots are the parse's own.
    struct TParsedLines {
        std::unique_ptr<TTextBlock> Block;
        TRecordArray Lines;
        std::vector<TLineSlot> Slots;
        bool SawCR = false;
        bool SawLF = false;
        TTextEncoding Encoding = TTextEncoding::teUTF8;
    };

    template <typename Body>
    void InUpdate(Body&& body);
    [[noreturn]] void IndexError(int index) const;
    static bool Slotted(const TSrcEditStringRec& rec) { return rec.Length == SlottedLength; }
    std::string_view SlotText(const TLineSlot& slot) const
    {
        const char* at = slot.Owned ? reinterpret_cast<const char*>(static_cast<std::uintptr_t>(slot.At))
                                    : FBlockBytes + slot.At;
        return {at, static_cast<size_t>(slot.Length)};
    }
    std::string_view TextOf(const TSrcEditStringRec& rec) const
    {
        if (Slotted(rec))
            return SlotText(FSlots[rec.Start]);
        return rec.Length ? std::string_view(FBlockBytes + rec.Start, rec.Length) : std::string_view();
    }
    std::string_view LineText(int index) const { return TextOf(FLines[index]); }
    size_t LengthOf(const TSrcEditStringRec& rec) const
    {
        return Slotted(rec) ? static_cast<size_t>(FSlots[rec.Start].Length) : static_cast<size_t>(rec.Length);
    }
    // Whether the line's bytes lie in the loaded block (an empty line's never do).
    bool InBlock(const TSrcEditStringRec& rec) const
    {
        return Slotted(rec) ? !FSlots[rec.Start].Owned && FSlots[rec.Start].Length > 0 : rec.Length > 0;
    }
    // Where the bytes of a line in the loaded block start there.
    size_t BlockOffset(const TSrcEditStringRec& rec) const
    {
        return Slotted(rec) ? static_cast<size_t>(FSlots[rec.Start].At) : static_cast<size_t>(rec.Start);
    }
    // The expansion word of a line (TLineFlags and the expanded length), and storing one: a line
    // without a slot keeps only whether it is plain.
    std::uint32_t ExpansionOf(const TSrcEditStringRec& rec) const;
    void StoreExpansion(TSrcEditStringRec& rec, std::uint32_t expansion) const;

    // The lines with `lineBreak` between them, none after the last.
    std::string JoinedLines(std::string_view lineBreak) const;
    // A slot for a line, reusing a freed one.
    std::uint32_t NewSlot(const TLineSlot& slot);
    // Gives a line without a slot one, for bytes or a range that its record cannot hold.
    void MakeSlot(TSrcEditStringRec& rec);
    TSrcEditStringRec NewLine(std::string_view s);
    // True when the line's bytes lie in the block that SharedText lent.
    bool InLentBlock(const TSrcEditStringRec& rec) const { return InBlock(rec) && FBlock->Lent; }
    // A line of the loaded block is gone: the block goes with its last line.
    void BlockLineGone();
    void ReleaseText(TSrcEditStringRec& rec);
    void ReleaseAll();
    void InsertLine(int index, std::string_view s);
    // Adds the line of `length` bytes at `start` of the parsed block, followed by `lineBreak`;
    // `plain` when each of its bytes is a column of its own.
    static void AddParsedLine(TParsedLines& parsed, size_t start, size_t length, TLineBreak lineBreak, bool plain);
    static TParsedLines ReadLines(TStream& stream);
    // The lines of a whole block; with `fileBreaks` each keeps the break it had, else the lines
    // take the list's style.
    static TParsedLines SplitBlock(std::unique_ptr<TTextBlock> block, bool fileBreaks);
    static TParsedLines SplitLines(std::string_view text);
    // The lines of bytes read whole as an 8-bit file, their characters as UTF-8.
    static TParsedLines DecodeLines(const TTextBlock& bytes);
    // The bytes of line `index` as the file holds them, in `scratch` when they differ from the
    // line's; raises EUnencodableChar naming the line for a character the encoding cannot hold.
    std::string_view FileBytes(std::string_view line, std::string& scratch, int index) const;
    // Appends parsed lines as Add would; call inside an update.
    void AdoptLines(TParsedLines parsed);
    int ExpandedLengthOf(TSrcEditStringRec& rec) const;
    // The line's bytes with room for `size`, owned by the line.
    char* WritableLine(TSrcEditStringRec& rec, size_t size);
    void SetLength(TSrcEditStringRec& rec, size_t length);
    // Marks of the line `index` from its start up to one past `byte` bytes or `columns` columns.
    const std::vector<TColumnMark>& ColumnMarks(int index, size_t byte, int columns) const;
    void ForgetColumnMarks() const { FMarkedLine = -1; }
    // The longest line, kept while known: lines that come or change are measured against it,
    // and it is measured again only when it shrinks or goes.
    void LongestShifted(int index, int count);
    void LongestDeleted(int index, int count);
    void LongestMeasure(int index);

    TRecordArray FLines;
    // Object slots: empty until an object is stored, then one per line.
    std::vector<TObject*> FObjects;
    std::unique_ptr<TTextBlock> FBlock;
    const char* FBlockBytes = nullptr; // FBlock's bytes, or null
    std::vector<TLineSlot> FSlots;
    std::vector<std::uint32_t> FFreeSlots;
    // The ranges the lines have, each once, by place; the first is 0.
    std::vector<std::uint32_t> FRanges{0};
    std::unordered_map<std::uint32_t, std::uint16_t> FRangePlaces{{0, 0}};
    std::uint32_t FLastRange = 0; // the range stored last, and its place
    std::uint16_t FLastRangePlace = 0;
    TLineBreakStyle FLineBreakStyle = TLineBreakStyle::lbsCRLF;
    TTextEncoding FEncoding = TTextEncoding::teUTF8;
    TLineTabExpander FExpander = nullptr;
    mutable int FIndexOfLongestLine = -1; // -1 while unknown
    mutable int FLongestLength = 0;
    int FTabWidth = 8;
    std::uint64_t FRevision = 0;
    // Column marks of one long line, every few kilobytes from its start; a cache, not the value.
    mutable int FMarkedLine = -1;
    mutable std::vector<TColumnMark> FColumnMarks;
};

// Buffered writer of a line store's file: lines go through a 256 KiB buffer into an atomic save,
// which replaces the target only on Commit. A line larger than the buffer is written directly.
class TSrcEditFileWriter {
public:
    explicit TSrcEditFileWriter(const std::string& fileName);
    ~TSrcEditFileWriter();
    TSrcEditFileWriter(const TSrcEditFileWriter&) = delete;
    TSrcEditFileWriter& operator=(const TSrcEditFileWriter&) = delete;

    TLineBreakStyle LineBreakStyle() const { return FLineBreakStyle; }
    void SetLineBreakStyle(TLineBreakStyle style) { FLineBreakStyle = style; }

    // The line followed by the style's break.
    void WriteLine(std::string_view line);
    // The line followed by `lineBreak`.
    void WriteLine(std::string_view line, std::string_view lineBreak);
    // The text without a break.
    void Write(std::string_view text);
    void Flush();
    // Flushes and makes the written bytes the file's content. Without it the file is untouched.
    void Commit();

private:
    void Put(std::string_view text, std::string_view lineBreak);
    void PutLarge(std::string_view text, std::string_view lineBreak);

    std::vector<char> FBuffer;
    size_t FFilled = 0;
    TLineBreakStyle FLineBreakStyle = TLineBreakStyle::lbsLF;
    std::unique_ptr<TSafeFileStream> FStream;
};
