// The editor and the clipboard: copy, cut and paste in the three selection modes through the
// private block, plain text to and from other programs, and damaged blocks.

#include "SrcEdit/view/EditorTestSupport.h"

#include "SrcEdit/Source/text/SrcEditTypes.h"
#include "SrcEdit/Source/view/SrcEditClipboardBlock.h"
#include "support/MutationFuzzer.h"

#include <QClipboard>
#include <QMimeData>
#include <algorithm>
#include <memory>
#include <string>

namespace {

// Format name of the editor's private clipboard block. As the tests below show, the block holds
// one mode byte (0 normal, 1 line, 2 column), then the text with CR LF breaks, then a single 0.
const QString BlockMime = QStringLiteral("application/x-zentu-srcedit-control-block-type");

// Clears the clipboard before each test, so a block or text left by an earlier test cannot satisfy
// or spoil the next one.
class EditorClipboard : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        QGuiApplication::clipboard()->clear();
    }

    static const QMimeData* OnClipboard() { return QGuiApplication::clipboard()->mimeData(); }
    // Returns the private block's raw bytes, mode byte and terminating 0 included. It is empty
    // when that format is not on the clipboard.
    static std::string Block() { return OnClipboard()->data(BlockMime).toStdString(); }

    // Puts data on the clipboard as another program would.
    static void Offer(const QByteArray* block, const char* plain)
    {
        // Held in a unique_ptr until setMimeData, which takes ownership through release, so
        // nothing is freed twice.
        auto data = std::make_unique<QMimeData>();
        // A null pointer leaves that format out, so a case can offer plain text only, a block
        // only, or both.
        if (plain)
            data->setText(QString::fromUtf8(plain));
        if (block)
            data->setData(BlockMime, *block);
        QGuiApplication::clipboard()->setMimeData(data.release());
    }

    // The text with each CR LF as LF.
    static std::string WithLF(std::string text)
    {
        // Erasing the CR at `at` leaves the LF there, so the next search starts at that LF. For
        // example, "a\r\nb\r\n" becomes "a\nb\n". A lone CR stays.
        for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
            text.erase(at, 1);
        return text;
    }

    void SelectIn(TSrcSelectionMode mode, TBufferCoord from, TBufferCoord to)
    {
        // The mode is set before selecting because the selection is made in the editor's current
        // mode.
        Edit->SetSelectionMode(mode);
        Select(from, to);
    }
};

TEST_F(EditorClipboard, ARoundTripKeepsTheSelectionMode)
{
    // From and To are {CharIndex, LineNumber}, 1-based, with an exclusive end. In "normal",
    // {2,1}..{3,2} takes "bcd" and "ef". Pasting at {2,3} splits "ij" into "i" + copied + "j".
    struct Case {
        const char* What;
        TSrcSelectionMode Mode;
        TBufferCoord From;
        TBufferCoord To;
        std::string Copied;
        TBufferCoord PasteAt;
        std::string Result;
    };
    const std::string original = "abcd\r\nefgh\r\nij";
    const std::vector<Case> cases = {
        {"normal", TSrcSelectionMode::smNormal, {2, 1}, {3, 2}, "bcd\r\nef", {2, 3},
         "abcd\r\nefgh\r\nibcd\r\nefj"},
        {"line", TSrcSelectionMode::smLine, {3, 1}, {2, 2}, "abcd\r\nefgh\r\n", {2, 3},
         "abcd\r\nefgh\r\nabcd\r\nefgh\r\nij"},
        {"line, the last line of the text", TSrcSelectionMode::smLine, {1, 3}, {2, 3}, "ij", {3, 1},
         "ijabcd\r\nefgh\r\nij"},
        {"column", TSrcSelectionMode::smColumn, {2, 1}, {4, 2}, "bc\r\nfg", {2, 2},
         "abcd\r\nebcfgh\r\nifgj"},
        {"column adds lines at the end", TSrcSelectionMode::smColumn, {1, 1}, {3, 3}, "ab\r\nef\r\nij", {2, 3},
         "abcd\r\nefgh\r\niabj\r\n ef\r\n ij"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SetText(original);
        // Clearing the history here makes the single undo below return exactly to `original`.
        Edit->ClearUndoHistory();
        SelectIn(c.Mode, c.From, c.To);
        Edit->CopySelectionToClipboard();
        // Expected block: the enum value as the mode byte, the copied text with CR LF, and one 0.
        EXPECT_EQ(Block(), std::string(1, static_cast<char>(c.Mode)) + c.Copied + std::string(1, '\0'));
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), WithLF(c.Copied))
            << "plain text for other programs, with Linux line breaks";
        // The editor's own mode does not matter: the block says how it was copied.
        Edit->SetSelectionMode(TSrcSelectionMode::smNormal);
        GoTo(c.PasteAt.CharIndex, c.PasteAt.LineNumber);
        Edit->PasteClipboard();
        EXPECT_EQ(Text(), c.Result);
        // Undo and redo each move by the whole paste, proving it was recorded as one step.
        Edit->UndoLastChange();
        EXPECT_EQ(Text(), original) << "one undo step";
        Edit->RedoLastChange();
        EXPECT_EQ(Text(), c.Result);
    }
}

TEST_F(EditorClipboard, AColumnCopyIsPaddedEvenWhenTrailingBlanksAreTrimmed)
{
    Options({eoTrimTrailingSpaces});
    SetText("0123456789\r\n01\r\n0123456789");
    SelectIn(TSrcSelectionMode::smColumn, MakeBufferCoord(3, 1), MakeBufferCoord(6, 3));
    Edit->CopySelectionToClipboard();
    EXPECT_EQ(Block(), std::string("\x02" "234\r\n   \r\n234", 14) + std::string(1, '\0'));
    // Copying must not switch the trim option off to keep the padding.
    EXPECT_TRUE(Edit->Options().Contains(eoTrimTrailingSpaces));
}

TEST_F(EditorClipboard, PlainTextFromAnotherProgramIsPastedInTheEditorsMode)
{
    struct Case {
        const char* What;
        TSrcSelectionMode Mode;
        std::string Result;
    };
    const std::vector<Case> cases = {
        {"normal", TSrcSelectionMode::smNormal, "aX\r\nYbc\r\ndef"},
        {"line: whole lines before the caret line, the rest in front of it", TSrcSelectionMode::smLine,
         "X\r\nYabc\r\ndef"},
        {"column", TSrcSelectionMode::smColumn, "aXbc\r\ndYef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SetText("abc\r\ndef");
        Edit->ClearUndoHistory();
        Edit->SetSelectionMode(c.Mode);
        Offer(nullptr, "X\nY");
        GoTo(2, 1);
        // Plain text alone, without a block, is enough for pasting to be available.
        ASSERT_TRUE(Edit->PasteAvailable());
        Edit->PasteClipboard();
        EXPECT_EQ(Text(), c.Result);
        Edit->UndoLastChange();
        EXPECT_EQ(Text(), "abc\r\ndef") << "one undo step, nothing of the caret line lost";
    }
}

TEST_F(EditorClipboard, EveryLineBreakOfAnotherProgramBreaksTheLine)
{
    struct Case {
        const char* What;
        const char* Plain;
    };
    // A CR LF pair counts as one break, not two, so every case yields three lines, stored with CR
    // LF.
    for (const Case& c : std::vector<Case>{{"LF", "X\nY\nZ"}, {"CR LF", "X\r\nY\r\nZ"}, {"CR", "X\rY\rZ"},
                                           {"mixed", "X\r\nY\rZ"}}) {
        SCOPED_TRACE(c.What);
        SetText("ab");
        Offer(nullptr, c.Plain);
        GoTo(2, 1);
        Edit->PasteClipboard();
        EXPECT_EQ(Edit->Lines().Count(), 3);
        EXPECT_EQ(Text(), "aX\r\nY\r\nZb");
    }
}

TEST_F(EditorClipboard, OtherProgramsGetLinuxLineBreaksWhileTheBlockKeepsItsOwn)
{
    SetText("one\r\ntwo\r\nthree");
    Select(MakeBufferCoord(2, 1), MakeBufferCoord(3, 3));
    Edit->CopySelectionToClipboard();
    EXPECT_EQ(OnClipboard()->data(QStringLiteral("text/plain")).toStdString(), "ne\ntwo\nth");
    // Selection {2,1}..{3,3} gives "ne", "two" and "th". With mode byte 0 and the 0 terminator,
    // the block is 12 bytes before the 0.
    EXPECT_EQ(Block(), std::string("\0ne\r\ntwo\r\nth", 12) + std::string(1, '\0'));
}

TEST_F(EditorClipboard, ADamagedPrivateBlockFallsBackToThePlainText)
{
    struct Case {
        const char* What;
        QByteArray Block;
        std::string Result;
    };
    // A block is rejected if it is empty, is only a mode byte, has a mode above 2, or has no 0
    // after the text. In those cases the plain "PLAIN" is pasted at {2,1}. In the sound case, the
    // text stops at the first 0, and "tail" is ignored.
    const std::vector<Case> cases = {
        {"empty", QByteArray(), "xPLAINyz"},
        {"the mode byte alone", QByteArray("\x01", 1), "xPLAINyz"},
        {"an unknown mode", QByteArray("\x07" "BLOCK\0", 7), "xPLAINyz"},
        {"no terminating 0 within the block", QByteArray("\x01" "BLOCK", 6), "xPLAINyz"},
        {"sound: the text ends at its 0", QByteArray("\x00" "BLOCK\0tail\0", 12), "xBLOCKyz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SetText("xyz");
        Offer(&c.Block, "PLAIN");
        GoTo(2, 1);
        Edit->PasteClipboard();
        EXPECT_EQ(Text(), c.Result);
    }
    // A damaged block without plain text fails and pastes nothing.
    SetText("xyz");
    const QByteArray broken("\x01" "BLOCK", 6);
    Offer(&broken, nullptr);
    // Availability only looks at what formats are offered, not whether the block can be read.
    EXPECT_TRUE(Edit->PasteAvailable());
    try {
        Edit->PasteClipboard();
        // Reached only if PasteClipboard returned without throwing.
        ADD_FAILURE() << "no error";
    } catch (const ESrcEditError& e) {
        EXPECT_STREQ(e.what(), "Clipboard paste operation failed.");
    }
    EXPECT_EQ(Text(), "xyz");
    // The failed paste leaves no undo step behind.
    EXPECT_FALSE(Edit->UndoAvailable());
}

TEST_F(EditorClipboard, PastingReplacesTheSelectionInOneUndoStep)
{
    SetText("one two three");
    Offer(nullptr, "2");
    // Chars 5..7 are "two". The caret ends just after the inserted "2", at char 6.
    Select(MakeBufferCoord(5, 1), MakeBufferCoord(8, 1));
    Edit->ClearUndoHistory();
    Edit->PasteClipboard();
    EXPECT_EQ(Text(), "one 2 three");
    EXPECT_EQ(Caret(), MakeBufferCoord(6, 1));
    Edit->UndoLastChange();
    EXPECT_EQ(Text(), "one two three");
    // Undo also restores the replaced selection.
    EXPECT_EQ(Edit->GetSelectedText(), "two");
    EXPECT_FALSE(Edit->UndoAvailable());
}

TEST_F(EditorClipboard, CutCopiesAndDeletesInOneUndoStep)
{
    SetText("one two three");
    Select(MakeBufferCoord(4, 1), MakeBufferCoord(8, 1));
    Edit->ClearUndoHistory();
    Edit->CutSelectionToClipboard();
    EXPECT_EQ(Text(), "one three");
    // The cut text also goes to the clipboard as plain text.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), " two");
    Edit->UndoLastChange();
    EXPECT_EQ(Text(), "one two three");
    EXPECT_FALSE(Edit->UndoAvailable());
}

TEST_F(EditorClipboard, AReadOnlyEditorCopiesButNeitherCutsNorPastes)
{
    SetText("one two");
    Offer(nullptr, "X");
    Edit->SetReadOnly(true);
    EXPECT_FALSE(Edit->PasteAvailable());
    // Each paste route is tried: the method, the ecPaste command and WM_PASTE. The same goes for
    // cut below.
    Edit->PasteClipboard();
    Command(ecPaste);
    Edit->Perform(WM_PASTE);
    Select(MakeBufferCoord(1, 1), MakeBufferCoord(4, 1));
    Edit->CutSelectionToClipboard();
    Command(ecCut);
    Edit->Perform(WM_CUT);
    EXPECT_EQ(Text(), "one two");
    // The clipboard still holds "X", so no cut route copied either.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "X");
    Edit->Perform(WM_COPY);
    // Copying is still allowed in read-only mode, and it takes the selection "one".
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "one");
}

TEST_F(EditorClipboard, KeysMessagesAndCommandsReachTheClipboard)
{
    SetText("abc");
    Select(MakeBufferCoord(1, 1), MakeBufferCoord(3, 1));
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "ab");
    Key(Qt::Key_End);
    // End moves the caret past "abc", so the pasted "ab" is appended.
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Text(), "abcab");
    Select(MakeBufferCoord(1, 1), MakeBufferCoord(2, 1));
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Text(), "bcab");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "a");
    // After the cut, the caret is at char 1, so the pasted "a" restores "abcab".
    Edit->Perform(WM_PASTE);
    EXPECT_EQ(Text(), "abcab");
    Select(MakeBufferCoord(4, 1), MakeBufferCoord(6, 1));
    Command(ecCopy);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "ab");
    Edit->Perform(WM_CUT);
    EXPECT_EQ(Text(), "abc");
}

TEST_F(EditorClipboard, NothingIsCopiedWithoutASelection)
{
    SetText("abc");
    Offer(nullptr, "keep");
    Edit->CopySelectionToClipboard();
    // An empty string is not put on the clipboard either, so the offered "keep" survives both
    // calls.
    Edit->PutTextOnClipboard("");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "keep");
}

TEST_F(EditorClipboard, ALinePasteIntoANarrowWindowCanBeUndone)
{
    // Narrows the editor 4 pixels at a time until at most one character fits. processEvents lets
    // each resize take effect before CharsInWindow is read again.
    for (int width = 300; Edit->CharsInWindow() > 1 && width > 0; width -= 4) {
        Edit->resize(width, 200);
        QApplication::processEvents();
    }
    ASSERT_LE(Edit->CharsInWindow(), 1);
    SetText("one\r\ntwo");
    const QByteArray block = QByteArray("\x01" "new\r\n", 6) + QByteArray(1, '\0');
    Offer(&block, "new\r\n");
    GoTo(1, 2);
    Edit->PasteClipboard();
    EXPECT_EQ(Text(), "one\r\nnew\r\ntwo");
    Edit->UndoLastChange();
    EXPECT_EQ(Text(), "one\r\ntwo");
}

TEST(ClipboardBlockReader, BlocksOfOtherProgramsAreReadWithinTheirSize)
{
    const auto seed = [](TSrcSelectionMode mode, const std::string& text) {
        const QByteArray block = SrcEditMakeBlock(mode, text);
        // The block is copied with its size, because it starts with a 0 mode byte for normal mode
        // and holds a terminating 0. A C-string conversion would stop there.
        return std::string(block.constData(), static_cast<size_t>(block.size()));
    };
    fuzz::TFuzzOptions options;
    // Tokens the mutator can splice in: the terminator, a line break and the column mode byte.
    options.Dictionary = {std::string(1, '\0'), "\r\n", std::string("\x02", 1)};
    fuzz::FuzzReader("editor clipboard block",
                     {seed(TSrcSelectionMode::smNormal, "one\r\ntwo"), seed(TSrcSelectionMode::smLine, "line\r\n"),
                      seed(TSrcSelectionMode::smColumn, "ab\r\ncd")},
                     [](const std::string& bytes) {
                         // why: an exact-size copy, so a read past the block's end trips the sanitizer
                         const auto owned = std::make_unique<char[]>(std::max<size_t>(bytes.size(), 1));
                         std::copy(bytes.begin(), bytes.end(), owned.get());
                         const QByteArray block =
                             QByteArray::fromRawData(owned.get(), static_cast<qsizetype>(bytes.size()));
                         TSrcSelectionMode mode = TSrcSelectionMode::smNormal;
                         std::string text;
                         // The expected rule: fewer than 2 bytes is never sound. Otherwise the
                         // text ends at the first 0 from index 1 on, and the mode byte must be
                         // 0..2. For example, "\x01ab\0" gives line mode and "ab", and "\x01\0"
                         // gives an empty text.
                         const size_t end = bytes.size() < 2 ? std::string::npos : bytes.find('\0', 1);
                         const bool sound = end != std::string::npos && static_cast<unsigned char>(bytes[0]) <= 2;
                         ASSERT_EQ(SrcEditReadBlock(block, mode, text), sound);
                         if (sound) {
                             EXPECT_EQ(static_cast<int>(mode), static_cast<unsigned char>(bytes[0]));
                             EXPECT_EQ(text, bytes.substr(1, end - 1));
                         }
                     },
                     options);
}

} // namespace
