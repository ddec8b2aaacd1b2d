// The command dispatcher: keys to commands (with two-key bindings), the dispatch path with its
// events and hooks, and the movement commands.

#include "SrcEdit/view/EditorTestSupport.h"

#include "Platform/files/PropertyStream.h"
#include "Platform/files/Streams.h"

namespace {

using EditorCommands = EditorTest;

// Records which commands reach the built-in execution.
class TProbeEdit : public TSrcEdit {
public:
    using TSrcEdit::TSrcEdit;
    // Logs each command and then runs the base execution, so behaviour is unchanged while Executed
    // shows what reached it.
    void ExecuteEditorCommand(TSrcEditorCommand command, char32_t aChar, void* data) override
    {
        Executed.push_back(command);
        TSrcEdit::ExecuteEditorCommand(command, aChar, data);
    }
    std::vector<TSrcEditorCommand> Executed;
};

struct THookProbe {
    // Called with `after` false before execution and true after it. It logs the command's text and
    // the hook's tag. Cancel marks the command handled, but only in the before call.
    void Handler(TObject*, bool after, bool& handled, TSrcEditorCommand& command, char32_t&, void*, void* data)
    {
        Calls.push_back(std::string(after ? "after " : "before ") + EditorCommandToText(command) + " " +
                        static_cast<const char*>(data));
        if (!after && Cancel)
            handled = true;
    }
    std::vector<std::string> Calls;
    bool Cancel = false;
};

TEST_F(EditorCommands, TwoKeyBindingsNeedTheirFirstKeyJustBefore)
{
    // Clears all bindings so only the Ctrl+K Ctrl+B pair and the lone Ctrl+B exist.
    Edit->Keystrokes().Clear();
    TSrcEditKeyStroke* pair = Edit->Keystrokes().Add();
    pair->SetCommand(ecUpperCase);
    pair->SetShortCut(ShortCut('K', {ssCtrl}));
    pair->SetShortCut2(ShortCut('B', {ssCtrl}));
    Edit->Keystrokes().AddBinding(ecLowerCase, 'B', {ssCtrl});
    // The first key of a pair yields no command and is held for the next lookup.
    EXPECT_EQ(Edit->LookupKeyCommand('K', {ssCtrl}), ecNone); // remembered
    EXPECT_EQ(Edit->LookupKeyCommand('B', {ssCtrl}), ecUpperCase);
    // Once the pair has matched, the next Ctrl+B is looked up alone.
    EXPECT_EQ(Edit->LookupKeyCommand('B', {ssCtrl}), ecLowerCase); // the pair is used up
    EXPECT_EQ(Edit->LookupKeyCommand('K', {ssCtrl}), ecNone);
    EXPECT_EQ(Edit->LookupKeyCommand(VK_ESCAPE, {}), ecNone); // outside 30..145: forgets K
    EXPECT_EQ(Edit->LookupKeyCommand('B', {ssCtrl}), ecLowerCase);
}

TEST_F(EditorCommands, OnProcessCommandCanSuppressACommand)
{
    SetText("abc");
    std::vector<TSrcEditorCommand> processed;
    // Rewriting the command to ecNone suppresses it. OnCommandProcessed still runs once and sees
    // ecNone.
    Edit->OnProcessCommand = [](TObject*, TSrcEditorCommand& command, char32_t&, void*) {
        if (command == ecChar)
            command = ecNone;
    };
    Edit->OnCommandProcessed = [&](TObject*, TSrcEditorCommand& command, char32_t&, void*) {
        processed.push_back(command);
    };
    Type("x");
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(processed, (std::vector<TSrcEditorCommand>{ecNone}));
}

TEST_F(EditorCommands, UserCommandsGoToTheirEventAndTheHooksButAreNeverExecuted)
{
    TProbeEdit edit;
    THookProbe probe;
    // Static storage keeps the tag alive for as long as the hook holds its address. The handler
    // logs it as "h".
    static char tag[] = "h";
    edit.HookCommandHandler(MakeMethod(&probe, &THookProbe::Handler), tag);
    int userCalls = 0;
    edit.OnProcessUserCommand = [&](TObject*, TSrcEditorCommand&, char32_t&, void*) { ++userCalls; };
    // A number without a command name counts as a user command. It goes to OnProcessUserCommand
    // once, and both hook calls show it as "1001", but TSrcEdit never executes it.
    edit.DispatchCommand(1001, 0, nullptr);
    EXPECT_EQ(userCalls, 1);
    EXPECT_TRUE(edit.Executed.empty());
    EXPECT_EQ(probe.Calls, (std::vector<std::string>{"before 1001 h", "after 1001 h"}));
}

TEST_F(EditorCommands, AHookThatHandlesACommandStopsIt)
{
    // A separate TProbeEdit, not the fixture's editor, so Executed sees every command.
    TProbeEdit edit;
    edit.SetAllText("abc");
    THookProbe probe;
    static char tag[] = "h";
    const auto hook = MakeMethod(&probe, &THookProbe::Handler);
    edit.HookCommandHandler(hook, tag);
    edit.HookCommandHandler(hook, tag); // hooked once only
    probe.Cancel = true;
    TSrcEditorCommand seen = ecChar;
    edit.OnCommandProcessed = [&](TObject*, TSrcEditorCommand& command, char32_t&, void*) { seen = command; };
    edit.DispatchCommand(ecChar, U'x', nullptr);
    EXPECT_EQ(edit.GetAllText(), "abc");
    EXPECT_TRUE(edit.Executed.empty());
    // A single "before" entry shows that the second hook call added no second handler. It also
    // shows there is no "after" call for a handled command.
    EXPECT_EQ(probe.Calls, (std::vector<std::string>{"before ecChar h"}));
    EXPECT_EQ(seen, ecNone);
    edit.UnhookCommandHandler(hook);
    probe.Calls.clear();
    edit.DispatchCommand(ecChar, U'x', nullptr);
    EXPECT_TRUE(probe.Calls.empty());
    // Once unhooked, the same dispatch types "x" at the caret, which is at the start.
    EXPECT_EQ(edit.GetAllText(), "xabc");
}

TEST_F(EditorCommands, ALetterWithoutAKeyCodeIsTypedAfterAKeyThatRanACommand)
{
    // An accented letter's key, or a composed character, comes with no key code of its own.
    const auto typeEAcute = [this] {
        QTest::sendKeyEvent(QTest::KeyAction::Click, Edit.get(), Qt::Key_Eacute, QString::fromUtf8("\xC3\xA9"),
                            Qt::NoModifier);
    };
    SetText("ab");
    // Ctrl+End runs a command. The é after it must still be typed. So must the é after Left, which
    // is a second command.
    Key(Qt::Key_End, Qt::ControlModifier);
    typeEAcute();
    Key(Qt::Key_Left);
    typeEAcute();
    EXPECT_EQ(Text(), "ab\xC3\xA9\xC3\xA9");
    // The character of a key that ran a command is still not typed.
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Text(), "ab\xC3\xA9\xC3\xA9");
}

TEST_F(EditorCommands, PageMovesFollowTheScrollOptions)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "x\r\n";
    SetText(text);
    // At least 10 rows, so a full page, a half page and a half page less one all differ. With 20
    // rows, they are 20, 10 and 9.
    const int rows = Edit->VisibleLineCount();
    ASSERT_GE(rows, 10);
    struct Case {
        TSrcEditorOptions Options;
        int Moved;
    };
    const std::vector<Case> cases = {
        {{}, rows}, {{eoHalfPageScroll}, rows / 2}, {{eoHalfPageScroll, eoScrollByOneLess}, rows / 2 - 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Moved);
        // Both scroll options are removed before the case's options are added, so no case inherits
        // the previous one's.
        Edit->SetOptions(Edit->Options() - TSrcEditorOptions{eoHalfPageScroll, eoScrollByOneLess} + c.Options);
        GoTo(1, 1);
        Key(Qt::Key_PageDown);
        EXPECT_EQ(Caret().LineNumber, 1 + c.Moved);
        Key(Qt::Key_PageUp);
        EXPECT_EQ(Caret().LineNumber, 1);
    }
}

TEST_F(EditorCommands, HomeAndEndAlternateWithTheEnhancedOptions)
{
    Options({eoEnhanceHomeKey, eoEnhanceEndKey});
    SetText("    abc   ");
    // In "    abc   ", the first non-blank is at 5. From 7, Home goes to 5, then 1, then 5 again.
    // From 3, inside the leading blanks, it goes straight to 1.
    const std::vector<std::pair<int, std::vector<int>>> home = {{7, {5, 1, 5}}, {3, {1}}};
    for (const auto& [start, stops] : home) {
        SCOPED_TRACE(start);
        GoTo(start, 1);
        for (int stop : stops) {
            Key(Qt::Key_Home);
            EXPECT_EQ(Caret().CharIndex, stop);
        }
    }
    GoTo(1, 1);
    Key(Qt::Key_End);
    // End first stops at 8, just after "c", then goes to 11, the line end after the trailing
    // blanks.
    EXPECT_EQ(Caret().CharIndex, 8);
    Key(Qt::Key_End);
    EXPECT_EQ(Caret().CharIndex, 11);
    // The second argument takes the options off. Home and End then go to 1 and 11 directly.
    Options({}, {eoEnhanceHomeKey, eoEnhanceEndKey});
    GoTo(7, 1);
    Key(Qt::Key_Home);
    EXPECT_EQ(Caret().CharIndex, 1);
    Key(Qt::Key_End);
    EXPECT_EQ(Caret().CharIndex, 11);
}

// With word wrap, End on the first row of a wrapped line goes to the end of that row, whether
// or not the line is the last one; on its last row it goes to the line's end.
TEST_F(EditorCommands, EndWithWordWrapStaysOnTheCaretsRow)
{
    Edit->SetWordWrap(true);
    const int width = Edit->CharsInWindow();
    ASSERT_GT(width, 10);
    // The line is 2*width+5 letters plus two blanks, so it wraps into three rows. With width 40,
    // End from char 3 lands at 41. On the third row, enhanced End lands at 86 (after the last
    // letter), and plain End at 88.
    const std::string wrapped = std::string(static_cast<size_t>(width * 2 + 5), 'w') + "  ";
    struct Case {
        const char* What;
        std::string Text;
        bool Enhanced;
    };
    const std::vector<Case> cases = {
        {"the last line", wrapped, false},
        {"the last line, enhanced End", wrapped, true},
        {"a line before another", wrapped + "\r\nnext", false},
        {"a line before another, enhanced End", wrapped + "\r\nnext", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.Enhanced)
            Options({eoEnhanceEndKey});
        else
            Options({}, {eoEnhanceEndKey});
        SetText(c.Text);
        GoTo(3, 1);
        Key(Qt::Key_End);
        // The display point and the buffer coordinate agree, which checks that the caret stays at
        // the end of row 1 rather than wrapping to the start of row 2.
        EXPECT_EQ(Edit->CaretDisplayPoint(), MakeDisplayPoint(width + 1, 1));
        EXPECT_EQ(Caret(), MakeBufferCoord(width + 1, 1));
        GoTo(2 * width + 3, 1); // on the third row
        Key(Qt::Key_End);
        EXPECT_EQ(Caret().CharIndex, c.Enhanced ? 2 * width + 6 : 2 * width + 8);
    }
}

// Up, Down, the page and the scroll commands paint before they return, not at the next paint.
TEST_F(EditorCommands, MovesAndScrollsRepaintAtOnce)
{
    std::string text;
    // 300 lines of 200 characters, so there is room for every vertical and horizontal move and
    // scroll.
    for (int i = 0; i < 300; ++i)
        text += std::string(200, 'x') + "\r\n";
    SetText(text);
    struct TPaintCounter : QObject {
        bool eventFilter(QObject*, QEvent* event) override
        {
            // Counts each paint event on the viewport. Returning false lets the paint go through.
            Paints += event->type() == QEvent::Paint;
            return false;
        }
        int Paints = 0;
    } counter;
    Edit->viewport()->installEventFilter(&counter);
    const std::vector<std::pair<const char*, TSrcEditorCommand>> cases = {
        {"down", ecDown},           {"up", ecUp},
        {"down selecting", ecSelDown}, {"page down", ecPageDown},
        {"page up", ecPageUp},      {"page bottom", ecPageBottom},
        {"page top", ecPageTop},    {"scroll down", ecScrollDown},
        {"scroll up", ecScrollUp},  {"scroll right", ecScrollRight},
        {"scroll left", ecScrollLeft},
    };
    GoTo(1, 5);
    for (const auto& [what, command] : cases) {
        SCOPED_TRACE(what);
        // Pending paints are flushed first, so the count reflects only the command under test.
        QApplication::processEvents();
        counter.Paints = 0;
        Command(command);
        EXPECT_GT(counter.Paints, 0);
    }
    // The filter is detached before the local counter is destroyed, while the fixture's editor
    // lives on.
    Edit->viewport()->removeEventFilter(&counter);
}

TEST_F(EditorCommands, WordAndEditorMovesAndTheirSelectingTwins)
{
    SetText("one two\r\nthree");
    Key(Qt::Key_Right, Qt::ControlModifier);
    // Ctrl+Right goes to the start of the next word, "two".
    EXPECT_EQ(Caret(), MakeBufferCoord(5, 1));
    Key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Edit->GetSelectedText(), "two");
    Key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Edit->GetSelectedText(), "two\r\nthree");
    Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(Caret(), MakeBufferCoord(1, 1));
    // Ctrl+Home without Shift also drops the selection.
    EXPECT_FALSE(Edit->HasSelection());
    TBufferCoord target = MakeBufferCoord(3, 2);
    // The command's data pointer carries the target. The selection runs from the caret at {1,1} to
    // {3,2}.
    Command(ecSelGotoXY, 0, &target);
    EXPECT_EQ(Edit->GetSelectedText(), "one two\r\nth");
}

TEST_F(EditorCommands, ScrollCommandsKeepTheCaretInTheWindow)
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "line\r\n";
    SetText(text);
    GoTo(1, 1);
    Key(Qt::Key_Down, Qt::ControlModifier); // ecScrollDown
    EXPECT_EQ(Edit->FirstVisibleRow(), 2);
    EXPECT_EQ(Caret().LineNumber, 2); // pulled into the window
    Key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Edit->FirstVisibleRow(), 1);
}

TEST_F(EditorCommands, ModeCommandsSwitchInsertAndSelectionModes)
{
    int reports = 0;
    // Counts the status reports that include an insert-mode change. Both commands below make one.
    Edit->OnStatusChange = [&](TObject*, TSrcStatusChanges changes) {
        if (changes.Contains(scInsertMode))
            ++reports;
    };
    Command(ecToggleMode);
    EXPECT_FALSE(Edit->InsertMode());
    Command(ecInsertMode);
    EXPECT_TRUE(Edit->InsertMode());
    EXPECT_EQ(reports, 2);
    Command(ecColumnSelect);
    EXPECT_EQ(Edit->SelectionMode(), TSrcSelectionMode::smColumn);
    // The column command sets the active mode as well as the stored one.
    EXPECT_EQ(Edit->ActiveSelectionMode(), TSrcSelectionMode::smColumn);
    Command(ecNormalSelect);
    EXPECT_EQ(Edit->SelectionMode(), TSrcSelectionMode::smNormal);
}

TEST_F(EditorCommands, ContextHelpAsksForTheWordAtTheCaret)
{
    SetText("call strlen here");
    // Char 8 is the "r" inside "strlen", so the whole word around the caret is reported, not just
    // the part after it.
    GoTo(8, 1);
    std::string word;
    Edit->OnContextHelp = [&](TObject*, const std::string& w) { word = w; };
    Key(Qt::Key_F1);
    EXPECT_EQ(word, "strlen");
}

TEST_F(EditorCommands, FocusChangesDispatchTheirPseudoCommands)
{
    std::vector<TSrcEditorCommand> seen;
    Edit->OnCommandProcessed = [&](TObject*, TSrcEditorCommand& command, char32_t&, void*) {
        seen.push_back(command);
    };
    Edit->Perform(WM_SETFOCUS, 0, 0);
    Edit->Perform(WM_KILLFOCUS, 0, 0);
    // Focus messages go through the command dispatcher as pseudo-commands, in the order they came.
    EXPECT_EQ(seen, (std::vector<TSrcEditorCommand>{ecFocusGained, ecFocusLost}));
}

TEST_F(EditorCommands, KeyBindingDifferencesGoThroughAFormStream)
{
    // The document window's editor: F1 no longer asks for help, Ctrl+F1 does.
    Edit->Keystrokes().Delete(Edit->Keystrokes().FindSingleKey(VK_F1, {}));
    Edit->Keystrokes().AddBinding(ecContextHelp, VK_F1, {ssCtrl});
    TMemoryStream stream;
    TWriter writer(stream);
    // Returns true because the bindings differ from the editor's defaults. WriteListEnd then
    // closes the property list that ReadProperties reads up to.
    ASSERT_TRUE(Edit->WriteKeystrokeDeltas(writer));
    writer.WriteListEnd();
    TSrcEdit loaded;
    stream.SetPosition(0);
    TReader reader(stream);
    loaded.ReadProperties(reader);
    EXPECT_TRUE(loaded.Keystrokes().SameBindings(Edit->Keystrokes()));
    EXPECT_EQ(loaded.LookupKeyCommand(VK_F1, {}), ecNone);
    EXPECT_EQ(loaded.LookupKeyCommand(VK_F1, {ssCtrl}), ecContextHelp);
    TMemoryStream unchanged;
    TWriter unchangedWriter(unchanged);
    // Compared against the loaded editor's own bindings, there is nothing to write. The call
    // returns false and the stream stays empty.
    EXPECT_FALSE(loaded.WriteKeystrokeDeltas(unchangedWriter, &loaded.Keystrokes()));
    EXPECT_EQ(unchanged.Size(), 0);
}

// A component attached to the editor: swallows the keys it is told to and notes presses.
struct TChainProbe {
    // Setting the key to 0 swallows it before the editor looks it up.
    void KeyDown(TObject*, WORD& key, TShiftState)
    {
        if (key == SwallowKey)
            key = 0;
    }
    void KeyPress(TObject*, char32_t& key)
    {
        if (key == SwallowChar)
            key = 0;
    }
    void MouseDown(TObject*, TMouseButton, TShiftState, int, int) { ++Presses; }
    WORD SwallowKey = 0;
    char32_t SwallowChar = 0;
    int Presses = 0;
};

template <class E>
concept OffersKeyUpChain = requires(E& e, const TSrcKeyEventMethod& m) { e.AddKeyUpHandler(m); };
template <class E>
concept OffersMouseUpChain = requires(E& e, const TSrcMouseEventMethod& m) { e.AddMouseUpHandler(m); };
template <class E>
concept OffersMouseCursorChain = requires(E& e, const TSrcMouseCursorEventMethod& m) { e.AddMouseCursorHandler(m); };

TEST_F(EditorCommands, AttachedComponentsSeeKeyDownsTypedCharactersAndPressesFirst)
{
    // Compile-time check that TCustomSrcEdit offers no key-up, mouse-up or mouse-cursor chain.
    static_assert(!OffersKeyUpChain<TCustomSrcEdit> && !OffersMouseUpChain<TCustomSrcEdit> &&
                  !OffersMouseCursorChain<TCustomSrcEdit>);
    SetText("one\r\ntwo");
    TChainProbe probe;
    const auto keyDown = MakeMethod(&probe, &TChainProbe::KeyDown);
    const auto keyPress = MakeMethod(&probe, &TChainProbe::KeyPress);
    const auto mouseDown = MakeMethod(&probe, &TChainProbe::MouseDown);
    Edit->AddKeyDownHandler(keyDown);
    Edit->AddKeyPressHandler(keyPress);
    Edit->AddMouseDownHandler(mouseDown);

    probe.SwallowKey = 'Y';
    Key(Qt::Key_Y, Qt::ControlModifier); // the binding's ecDeleteLine never runs
    EXPECT_EQ(Text(), "one\r\ntwo");
    probe.SwallowChar = U'x';
    // The handler swallows "x" and only "a" is typed at the caret, which is at {1,1}.
    Type("xa");
    EXPECT_EQ(Text(), "aone\r\ntwo");
    QTest::mouseClick(Edit->viewport(), Qt::LeftButton, {}, CellPoint(*Edit, 2, 2));
    // The press reaches the attached handler once.
    EXPECT_EQ(probe.Presses, 1);

    Edit->RemoveKeyDownHandler(keyDown);
    Edit->RemoveKeyPressHandler(keyPress);
    Edit->RemoveMouseDownHandler(mouseDown);
    GoTo(1, 1);
    Key(Qt::Key_Y, Qt::ControlModifier);
    Type("x");
    QTest::mouseClick(Edit->viewport(), Qt::LeftButton, {}, CellPoint(*Edit, 1, 1));
    // With the handlers removed, Ctrl+Y deletes "aone" and "x" is typed before "two". The click is
    // no longer counted.
    EXPECT_EQ(Text(), "xtwo");
    EXPECT_EQ(probe.Presses, 1);
}

} // namespace
