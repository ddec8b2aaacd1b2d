#pragma once
// The editor's line store: lines of bytes with per-line highlighter ranges and a cached
// tab-expanded length, the line break each line had in its file, line-break style detection on
// load, block insertion and deletion and the change events; beside it the buffered writer
// that saves a store atomically.

#include "SrcEdit/Source/text/SrcEditTextRoutines.h"
#include "SrcEdit/Source/text/SrcEditTypes.h"

#include "Platform/core/Exceptions.h"
#include "Platform/text/Strings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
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
    // when only that break occurs, else CR LF.
    void LoadFromStream(TStream& stream) override;
    // The bytes a save writes: each line followed by its own break, or by the style's when it
    // has none, and nothing after the last line. A loaded text that nobody changed comes back
    // byte for byte; a changed line keeps its break.
    // why: files on Linux mix LF with the CR LF of other systems; saving every break as CR LF
    // would rewrite every line of a file the user changed in one place.
    std::string FileText() const;
    void SaveToStream(TStream& stream) const override;
    void LoadFromFile(const std::string& fileName) override;
    // Saves FileText atomically: the file is replaced only when every byte was written.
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
    // A line's bytes, addressed in 48 bits, which hold every user-space address on x86-64 and
    // arm64 Linux: the two bytes saved per line are a tenth of a file of short lines. Reads and
    // writes as a plain pointer.
#pragma pack(push, 2)
    class TLinePointer {
    public:
        TLinePointer() = default;
        TLinePointer(const char* p) { *this = p; }
        TLinePointer& operator=(const char* p)
        {
            const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
            // invariant: never true on those systems; an address it could not keep is no memory.
            if (bits >> 48)
                throw std::bad_alloc();
            FLow = static_cast<std::uint32_t>(bits);
            FHigh = static_cast<std::uint16_t>(bits >> 32);
            return *this;
        }
        operator const char*() const
        {
            return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(static_cast<std::uint64_t>(FHigh) << 32 | FLow));
        }

    private:
        std::uint32_t FLow;
        std::uint16_t FHigh;
    };

    // One line, kept by value in one contiguous array and moved with block moves. It holds no
    // owning C++ members: the list owns the bytes that Text points to, in a loaded block or a
    // heap block of the line's own that may hold room to spare. Packed to 18 bytes: a 100 MB
    // file of 5 million short lines needs 90 MB of records.
    struct TSrcEditStringRec {
        TLinePointer Text;            // nullptr for an empty line
        std::uint32_t TextLength : 30;
        std::uint32_t Break : 2;      // the TLineBreak after the line
        std::uint32_t Expansion : 31; // TLineFlags in the low bits, the expanded length above them
        std::uint32_t Unscanned : 1;  // no range was stored: LineRange gives -1
        std::uint32_t Range;          // the highlighter's state at the end of the line; opaque here
    };
#pragma pack(pop)
    static_assert(sizeof(TSrcEditStringRec) == 18);
    static_assert(std::is_trivially_copyable_v<TSrcEditStringRec>, "records move with memmove and realloc");
    static void StoreRange(TSrcEditStringRec& rec, std::intptr_t range)
    {
        rec.Unscanned = range == -1;
        rec.Range = static_cast<std::uint32_t>(range);
    }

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

    // A buffer of loaded text that lines point into; freed with its last line, unless a reader
    // of SharedText still holds it. Once lent, its bytes never change again.
    struct TTextBlock {
        std::shared_ptr<char[]> Bytes;
        size_t Size = 0;
        int LiveLines = 0;
        bool Lent = false;
    };

    // A part of SharedText: bytes of a loaded block, or (no block) of the copies, for the lines
    // from First on.
    struct TSharedPiece {
        TTextBlock* Block = nullptr;
        size_t Start = 0;
        size_t Length = 0;
        int First = 0;
    };
    // Appends the pieces of lines [from, to); copies are counted from `copied` on.
    void CollectSharedPieces(int from, int to, std::vector<TSharedPiece>& pieces, size_t& copied) const;

    // Lines split from one text block, not yet in the list.
    struct TParsedLines {
        std::unique_ptr<TTextBlock> Block;
        TRecordArray Lines;
        bool SawCR = false;
        bool SawLF = false;
    };

    template <typename Body>
    void InUpdate(Body&& body);
    [[noreturn]] void IndexError(int index) const;
    std::string_view LineText(int index) const
    {
        const TSrcEditStringRec& rec = FLines[index];
        return {rec.Text, static_cast<size_t>(rec.TextLength)};
    }

    // The lines with `lineBreak` between them, none after the last.
    std::string JoinedLines(std::string_view lineBreak) const;
    TSrcEditStringRec NewLine(std::string_view s);
    using TBlocks = std::vector<std::unique_ptr<TTextBlock>>;
    // The loaded block that holds `text`; end() for a line's own bytes.
    TBlocks::const_iterator BlockOf(const char* text) const;
    bool InBlock(const char* text) const;
    // True when `text` lies in a block that SharedText lent.
    bool InLentBlock(const char* text) const;
    void ReleaseText(TSrcEditStringRec& rec);
    void ReleaseAll();
    void InsertLine(int index, std::string_view s);
    // Adds the line of `length` bytes at `start` of the parsed block, followed by `lineBreak`.
    static void AddParsedLine(TParsedLines& parsed, size_t start, size_t length, TLineBreak lineBreak);
    // Points the parsed lines from the block's bytes `from` into `to`, where they were copied.
    static void RebaseParsedLines(TParsedLines& parsed, const char* from, const char* to);
    static TParsedLines ReadLines(TStream& stream);
    static TParsedLines SplitLines(std::string_view text);
    // Appends parsed lines as Add would; call inside an update.
    void AdoptLines(TParsedLines parsed);
    int ExpandedLengthOf(TSrcEditStringRec& rec) const;
    // The line's bytes with room for `size`, owned by the line.
    char* WritableLine(TSrcEditStringRec& rec, size_t size);
    // Marks of the line `index` from its start up to one past `byte` bytes or `columns` columns.
    const std::vector<TColumnMark>& ColumnMarks(int index, size_t byte, int columns) const;
    void ForgetColumnMarks() const { FMarkedLine = -1; }

    TRecordArray FLines;
    // Object slots: empty until an object is stored, then one per line.
    std::vector<TObject*> FObjects;
    TBlocks FBlocks;
    int FOwnedLines = 0; // lines whose bytes have a heap block of their own
    TLineBreakStyle FLineBreakStyle = TLineBreakStyle::lbsCRLF;
    TLineTabExpander FExpander = nullptr;
    mutable int FIndexOfLongestLine = -1;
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
