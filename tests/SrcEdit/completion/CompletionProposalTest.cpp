// The completion component in a real editor: the input before the caret, opening by the
// shortcut and by trigger characters, typing into an open list, accepting and cancelling,
// parameter hints that follow the caret, and editors that go away.

#include "SrcEdit/Source/completion/SrcEditCompletionProposal.h"

#include "SrcEdit/view/EditorTestSupport.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <algorithm>

namespace {

// Drives a completion component attached to a real editor from EditorTest, mostly through the keys
// and clicks a user would send. SetUp gives the editor the focus, then attaches a new component to
// it with a set of end-of-token characters and four items. TearDown destroys the component before
// the editor. Typing goes to the editor even while the list is open, so the tests check both the
// editor's line and caret and the list's typed text and shown lines. Several tests replace
// OnExecute, which runs when the list opens, to supply items, to supply the input, or to decide
// whether the list opens at all.
class CompletionProposal : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // The editor holds the focus and its window is active before the component attaches, so
        // the later checks on hasFocus and activeWindow start from a known state.
        Edit->activateWindow();
        Edit->setFocus();
        QApplication::processEvents();
        Proposal = std::make_unique<TSrcCompletionProposal>(nullptr);
        Proposal->SetEditor(Edit.get());
        // A blank, the brackets and the period end a token, so the input before the caret stops at
        // them.
        Proposal->SetEndOfTokenChr("()[]. ");
        SetItems({"foo", "foobar", "format", "bar"});
    }
    void TearDown() override
    {
        // The component is destroyed first, while the editor it is attached to still exists.
        Proposal.reset();
        EditorTest::TearDown();
    }

    void SetItems(std::initializer_list<const char*> items)
    {
        TStringList list;
        for (const char* item : items)
            list.Add(item);
        Proposal->SetItemList(list);
        // The text is kept so ReloadItemsOnExecute can rebuild the same list.
        Items = list.Text();
    }
    // OnExecute gives the items again at each opening, as a program does.
    void ReloadItemsOnExecute()
    {
        // Rebuilds the list from Items on each call, so a handler installed later can still load
        // the items by calling this one first.
        Proposal->OnExecute = [this](SrcCompletionType, TObject*, std::string&, int&, int&, bool&) {
            TStringList list;
            list.SetText(Items);
            Proposal->SetItemList(list);
        };
    }
    void TypeAtEnd(const std::string& text)
    {
        SetText(text);
        // Columns are 1-based, so size + 1 puts the caret after the last character.
        GoTo(static_cast<int>(text.size()) + 1, 1);
    }
    // Ctrl+Space opens the list.
    void OpenByShortcut() { Key(Qt::Key_Space, Qt::ControlModifier); }
    // A key that types a character QTest cannot spell, as the keyboard delivers it.
    void TypeCharacter(const QString& text)
    {
        // Key_unknown carrying only the text delivers the character as a key without a Qt key
        // code.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(Edit.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(Edit.get(), &release);
    }
    std::vector<std::string> Shown()
    {
        std::vector<std::string> lines;
        // The lines left after filtering, in display order.
        for (int i = 0; i < Proposal->Form().AssignedCount(); ++i)
            lines.push_back(Proposal->Form().AssignedText(i));
        return lines;
    }

    std::unique_ptr<TSrcCompletionProposal> Proposal;
    std::string Items;
};

} // namespace

TEST_F(CompletionProposal, TheInputRunsBackToABlankOrAnEndOfTokenCharacter)
{
    // Only these three end the token here; the cases show that a blank and a tab stop the input
    // too.
    Proposal->Form().EndOfTokenChars = CharSetOf("().");
    // Each case gives the line, the caret column, the expected input before the caret and the
    // column where it starts. "a.fo" with the caret at 5 gives "fo" from 3, and at 4 only "f". A
    // caret past the end of "ab" gives an empty input starting at the caret. The tab in "\tab"
    // stops the input at column 2. The last line has five bytes, so column 6 is its end, and the
    // input starts at its "f", column 3.
    const struct {
        const char* Line;
        int Caret;
        const char* Input;
        int Start;
    } cases[] = {
        {"a.fo", 5, "fo", 3},     {"a fo", 5, "fo", 3},   {"fo", 3, "fo", 1},        {"a.fo", 4, "f", 3},
        {"x(", 3, "", 3},         {"", 1, "", 1},          {"ab", 6, "", 6},           {"\tab", 4, "ab", 2},
        {"a f\xC3\xBC", 6, "f\xC3\xBC", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        SetText(c.Line);
        // eoScrollPastEol lets the caret stand at column 6 of "ab".
        Options({eoScrollPastEol});
        GoTo(c.Caret, 1);
        EXPECT_EQ(Proposal->GetCurrentInput(Edit.get()), c.Input);
        EXPECT_EQ(Proposal->CompletionStart(), c.Start);
    }
}

TEST_F(CompletionProposal, TheShortcutOpensTheListAtTheInputWithoutTypingItsCharacter)
{
    // "." ends the token, so the input is "fo" and "bar" is filtered out.
    TypeAtEnd("x.fo");
    OpenByShortcut();
    ASSERT_TRUE(Proposal->Visible());
    EXPECT_EQ(Proposal->Form().CurrentString(), "fo");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"foo", "foobar", "format"}));
    // Opening by the shortcut leaves the line unchanged.
    EXPECT_EQ(Line(1), "x.fo");
    // The list never takes the focus: the editor keeps it, and its window stays the active one.
    EXPECT_TRUE(Edit->hasFocus());
    EXPECT_EQ(QApplication::activeWindow(), Edit->window());
    // Typing goes on in the editor and narrows the list.
    Type("ob");
    EXPECT_EQ(Line(1), "x.foob");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"foobar"}));
    Key(Qt::Key_Return);
    EXPECT_FALSE(Proposal->Visible());
    EXPECT_EQ(Line(1), "x.foobar");
    // "x.foobar" has 8 characters, so the caret is at column 9.
    EXPECT_EQ(Caret(), MakeBufferCoord(9, 1));
    // One step undoes the completion.
    Edit->UndoLastChange();
    EXPECT_EQ(Line(1), "x.foob");
}

TEST_F(CompletionProposal, EnterReplacesTheWholeWordAtTheCaret)
{
    SetText("fotail rest");
    // The caret sits inside "fotail", so the input is "fo".
    GoTo(3, 1);
    OpenByShortcut();
    ASSERT_TRUE(Proposal->Visible());
    // Down moves the selection from "foo" to "foobar".
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    // The whole word under the caret, "fotail", is replaced, not only the two characters before
    // the caret; the caret ends after "foobar", at column 7.
    EXPECT_EQ(Line(1), "foobar rest");
    EXPECT_EQ(Caret(), MakeBufferCoord(7, 1));
}

TEST_F(CompletionProposal, AnEndOfTokenCharacterAcceptsAndIsTyped)
{
    TypeAtEnd("fo");
    OpenByShortcut();
    ASSERT_TRUE(Proposal->Visible());
    // "(" ends a token: it accepts the selected "foo" and is then typed after it, leaving the
    // caret at 5.
    Type("(");
    EXPECT_FALSE(Proposal->Visible());
    EXPECT_EQ(Line(1), "foo(");
    EXPECT_EQ(Caret(), MakeBufferCoord(5, 1));
}

TEST_F(CompletionProposal, WithoutEndCharacterCompletionTheTypedTextStays)
{
    // Without scoEndCharCompletion, "(" still closes the list but replaces nothing.
    Proposal->SetOptions(Proposal->Options() - TSrcCompletionOptions{scoEndCharCompletion});
    TypeAtEnd("fo");
    OpenByShortcut();
    ASSERT_TRUE(Proposal->Visible());
    Type("(");
    EXPECT_FALSE(Proposal->Visible());
    EXPECT_EQ(Line(1), "fo(");
}

TEST_F(CompletionProposal, KeysOfTheListEditTheEditorToo)
{
    TypeAtEnd("fo");
    OpenByShortcut();
    ASSERT_TRUE(Proposal->Visible());
    // Backspace deletes in the editor and shortens the typed text; "f" still matches, so the list
    // stays open.
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Line(1), "f");
    EXPECT_EQ(Proposal->Form().CurrentString(), "f");
    EXPECT_TRUE(Proposal->Visible());
    // Left moves the caret back over "f" and takes it off the typed text; Right puts it back.
    Key(Qt::Key_Left);
    EXPECT_EQ(Caret(), MakeBufferCoord(1, 1));
    EXPECT_EQ(Proposal->Form().CurrentString(), "");
    Key(Qt::Key_Right);
    EXPECT_EQ(Caret(), MakeBufferCoord(2, 1));
    EXPECT_EQ(Proposal->Form().CurrentString(), "f");
    // Backspace with nothing typed deletes and cancels.
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Proposal->Form().CurrentString(), "");
    Key(Qt::Key_Backspace);
    EXPECT_FALSE(Proposal->Visible());
    EXPECT_EQ(Line(1), "");
}

TEST_F(CompletionProposal, EscapeCancelsAndACharacterBeyondTheListsRangeCancelsAfterTypingIt)
{
    int cancelled = 0;
    // Counts the cancellations the component reports.
    Proposal->OnCancelled = [&](TObject*) { ++cancelled; };
    TypeAtEnd("fo");
    OpenByShortcut();
    Key(Qt::Key_Escape);
    EXPECT_FALSE(Proposal->Visible());
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(Line(1), "fo");
    OpenByShortcut();
    ASSERT_TRUE(Proposal->Visible());
    // A character the list cannot take is typed into the editor and then closes the list.
    TypeCharacter(QString::fromUtf8("\xC3\xBC"));
    EXPECT_FALSE(Proposal->Visible());
    EXPECT_EQ(Line(1), "fo\xC3\xBC");
    // Keys after the list closed reach the editor normally.
    Type("x");
    EXPECT_EQ(Line(1), "fo\xC3\xBCx");
}

TEST_F(CompletionProposal, CancellingGivesTheFocusToTheEditorsOwnerAndThenToTheEditor)
{
    // An editor on a form of its own: the form owns it and holds it.
    TCustomControl form(nullptr);
    form.Widget()->resize(400, 300);
    TSrcEdit edit(&form, form.Widget());
    edit.resize(300, 200);
    form.Widget()->show();
    form.Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
    edit.setFocus();
    QApplication::processEvents();
    Proposal->SetEditor(&edit);
    std::vector<std::string> focus;
    // Logs each FocusIn on the watched object into a shared vector and lets every event pass on.
    struct TFocusLog : QObject {
        std::vector<std::string>* Log = nullptr;
        std::string Name;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::FocusIn)
                Log->push_back(Name);
            return false;
        }
    } formLog, editLog;
    formLog.Log = editLog.Log = &focus;
    formLog.Name = "form";
    editLog.Name = "editor";
    form.Widget()->installEventFilter(&formLog);
    edit.installEventFilter(&editLog);
    edit.SetAllText("fo");
    edit.SetCaretCoord(MakeBufferCoord(3, 1));
    QTest::keyClick(&edit, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(Proposal->Visible());
    QTest::keyClick(&edit, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(Proposal->Visible());
    // The form gets the focus first, then the editor.
    EXPECT_EQ(focus, (std::vector<std::string>{"form", "editor"}));
    EXPECT_TRUE(edit.hasFocus());
    // The filters and the component's hook are removed before the local form, editor and logs they
    // point to are destroyed.
    form.Widget()->removeEventFilter(&formLog);
    edit.removeEventFilter(&editLog);
    Proposal->RemoveEditor(&edit);
}

TEST_F(CompletionProposal, ATriggerCharacterThatAcceptsReopensOnlyAfterWhatTypingItSetOff)
{
    // "." ends the word (accepting "foo") and is a trigger: the list opens again for the member
    // after it, once the events the typed character posted have run.
    Proposal->SetTriggerChars(".");
    std::vector<std::string> order;
    // Posts a queued call when "." is processed; it runs only when the event loop next runs.
    Edit->OnCommandProcessed = [&](TObject*, TSrcEditorCommand& command, char32_t& ch, void*) {
        if (command == ecChar && ch == U'.')
            QMetaObject::invokeMethod(qApp, [&] { order.push_back("posted"); }, Qt::QueuedConnection);
    };
    // Records each time the list opens.
    Proposal->OnExecute = [&](SrcCompletionType, TObject*, std::string&, int&, int&, bool&) {
        order.push_back("opened");
    };
    TypeAtEnd("fo");
    OpenByShortcut();
    ASSERT_TRUE(Proposal->Visible());
    // Drops what the first opening recorded.
    order.clear();
    Type(".");
    QApplication::processEvents();
    EXPECT_EQ(Line(1), "foo.");
    // The reopening runs after the call queued by typing ".".
    EXPECT_EQ(order, (std::vector<std::string>{"posted", "opened"}));
    // The handler captures the local order, so it is removed before order goes away.
    Edit->OnCommandProcessed = nullptr;
}

TEST_F(CompletionProposal, AClickIntoTheEditorEndsTheList)
{
    TypeAtEnd("fo");
    OpenByShortcut();
    ASSERT_TRUE(Proposal->Visible());
    // The click closes the list and moves the caret to the clicked cell, column 1.
    Click(CellPoint(1, 1));
    EXPECT_FALSE(Proposal->Visible());
    EXPECT_EQ(Caret(), MakeBufferCoord(1, 1));
}

TEST_F(CompletionProposal, WithNoMatchingItemTheListDoesNotOpen)
{
    TypeAtEnd("zz");
    OpenByShortcut();
    // "zz" matches none of the four items.
    EXPECT_FALSE(Proposal->Visible());
    // The shortcut's character is not swallowed from the next key.
    Type("q");
    EXPECT_EQ(Line(1), "zzq");
}

TEST_F(CompletionProposal, AReadOnlyEditorOpensNoList)
{
    TypeAtEnd("fo");
    Edit->SetReadOnly(true);
    OpenByShortcut();
    EXPECT_FALSE(Proposal->Visible());
    // Opening from code is refused as well.
    Proposal->OpenForEditor();
    EXPECT_FALSE(Proposal->Visible());
}

TEST_F(CompletionProposal, ATriggerCharacterArmsTheTimerAndAnyOtherStopsIt)
{
    // With the built-in timer, typing "." starts a timer, and the list opens when it fires.
    Proposal->SetOptions(Proposal->Options() + TSrcCompletionOptions{scoUseBuiltInTimer});
    // 50 milliseconds.
    Proposal->SetTimerInterval(50);
    SetText("");
    Type("x.");
    EXPECT_TRUE(Proposal->TimerActive());
    Type("f");
    EXPECT_FALSE(Proposal->TimerActive());
    Type(".");
    EXPECT_TRUE(Proposal->TimerActive());
    // Moving the caret stops the timer too.
    Key(Qt::Key_Left);
    EXPECT_FALSE(Proposal->TimerActive());
    // End brings the caret back, so the next "." is typed at the end of the line.
    Key(Qt::Key_End);
    Type(".");
    // WaitFor polls until the timer has fired and the list is open.
    ASSERT_TRUE(WaitFor([&] { return Proposal->Visible(); }));
    // The input after "." is empty, so all four items show.
    EXPECT_EQ(Shown().size(), 4u);
    // Opening the list typed nothing.
    EXPECT_EQ(Line(1), "x.f..");
}

TEST_F(CompletionProposal, AcceptingGivesTheValueToTheHandlers)
{
    TStringList inserts;
    // One insert string per item, in the same order, so the accepted item's index picks its
    // insert.
    for (const char* s : {"foo()", "foobar()", "format()", "bar()"})
        inserts.Add(s);
    Proposal->SetOptions(Proposal->Options() + TSrcCompletionOptions{scoUseInsertList});
    Proposal->SetInsertList(inserts);
    std::vector<std::string> calls;
    // Gets the insert string, the item index and 0 as end character, and may change the value;
    // here it appends ";".
    Proposal->OnCodeCompletion = [&](TObject*, std::string& value, TShiftState, int index, char32_t end) {
        calls.push_back("code " + value + " " + std::to_string(index) + " " + std::to_string(end));
        value += ";";
    };
    // Gets the value as the first handler changed it.
    Proposal->OnAfterCodeCompletion = [&](TObject*, const std::string& value, TShiftState, int index, char32_t) {
        calls.push_back("after " + value + " " + std::to_string(index));
    };
    // "for" matches only "format", item 2.
    TypeAtEnd("for");
    OpenByShortcut();
    ASSERT_TRUE(Proposal->Visible());
    EXPECT_EQ(Shown(), std::vector<std::string>{"format"});
    Key(Qt::Key_Tab);
    EXPECT_EQ(Line(1), "format();");
    // Tab gives 0 as the end character, and the ";" reaches the line and the second handler.
    EXPECT_EQ(calls, (std::vector<std::string>{"code format() 2 0", "after format(); 2"}));
}

TEST_F(CompletionProposal, AnInputGivenByTheExecuteHandlerIsWhatAcceptingReplaces)
{
    // "-" now ends a token, so the component's own input before the caret would be only "b".
    Proposal->SetEndOfTokenChr("()[]. -");
    SetItems({"a-bc", "a-bd", "abc"});
    ReloadItemsOnExecute();
    // Keeps the reloading handler so the new one can call it.
    auto reload = Proposal->OnExecute;
    Proposal->OnExecute = [&](SrcCompletionType kind, TObject* sender, std::string& input, int& x, int& y, bool& can) {
        reload(kind, sender, input, x, y, can);
        const std::string line = Edit->GetCaretLineText();
        // When the line ends in "a-b", the handler widens the input to it; the component then
        // filters by "a-b" and replaces from column 3.
        if (line.size() >= 3 && line.compare(line.size() - 3, 3, "a-b") == 0)
            input = "a-b";
    };
    TypeAtEnd("x a-b");
    OpenByShortcut();
    ASSERT_TRUE(Proposal->Visible());
    EXPECT_EQ(Proposal->Form().CurrentString(), "a-b");
    EXPECT_EQ(Proposal->CompletionStart(), 3);
    // "abc" does not start with "a-b".
    EXPECT_EQ(Shown(), (std::vector<std::string>{"a-bc", "a-bd"}));
    Key(Qt::Key_Return);
    // All of "a-b" is replaced, not just the "b" after the "-".
    EXPECT_EQ(Line(1), "x a-bc");
}

TEST_F(CompletionProposal, APrettyLineAcceptedWithoutAnInsertListGoesInWithoutItsFormatting)
{
    Proposal->SetOptions(Proposal->Options() + TSrcCompletionOptions{scoUsePrettyText});
    // The first item wraps "foo" in formatting commands.
    SetItems({"\\image{0}\\style{+B}foo\\style{-B}", "bar"});
    TypeAtEnd("fo");
    OpenByShortcut();
    ASSERT_TRUE(Proposal->Visible());
    Key(Qt::Key_Return);
    // Only the text of the item goes into the line.
    EXPECT_EQ(Line(1), "foo");
}

TEST_F(CompletionProposal, ADoubleClickAccepts)
{
    // "b" matches only "bar".
    TypeAtEnd("b");
    OpenByShortcut();
    ASSERT_TRUE(Proposal->Visible());
    TSrcBaseCompletionProposalForm& form = Proposal->Form();
    // Without a title the first line starts right under the frame; the double click lands in its
    // middle.
    QTest::mouseDClick(&form, Qt::LeftButton, {}, QPoint(30, form.FrameSize() + form.LineHeight() / 2));
    EXPECT_FALSE(Proposal->Visible());
    EXPECT_EQ(Line(1), "bar");
}

TEST_F(CompletionProposal, AParameterHintFollowsTheCaret)
{
    Proposal->SetDefaultType(SrcCompletionType::ctParams);
    int executed = 0;
    // Decides on each call: the hint opens only while an "(" before the caret is unclosed, and the
    // current index is 1 plus the commas after that "(".
    Proposal->OnExecute = [&](SrcCompletionType kind, TObject*, std::string&, int&, int&, bool& canExecute) {
        ++executed;
        EXPECT_EQ(kind, SrcCompletionType::ctParams);
        const std::string line = Edit->GetCaretLineText().substr(0, static_cast<size_t>(Edit->CaretChar() - 1));
        const size_t open = line.rfind('(');
        canExecute = open != std::string::npos && line.find(')', open) == std::string::npos;
        if (!canExecute)
            return;
        TStringList hint;
        hint.Add("f (a, b, c)");
        Proposal->SetItemList(hint);
        Proposal->SetCurrentIndex(1 + static_cast<int>(std::count(line.begin() + static_cast<long>(open), line.end(), ',')));
    };
    SetText("");
    Type("f(");
    Proposal->OpenForEditor();
    ASSERT_TRUE(Proposal->Visible());
    // "f(" has no comma, so the index is 1.
    EXPECT_EQ(Proposal->CurrentIndex(), 1);
    EXPECT_TRUE(Edit->hasFocus());
    // Each command runs OnExecute again.
    const int before = executed;
    Type("1,");
    EXPECT_GT(executed, before);
    // "f(1," has one comma, so the index is 2.
    EXPECT_EQ(Proposal->CurrentIndex(), 2);
    // The keys stay with the editor while a hint shows.
    EXPECT_EQ(Line(1), "f(1,");
    Type(")");
    // ")" closes the "(", so OnExecute refuses and the hint goes away.
    EXPECT_FALSE(Proposal->Visible());
    // Opened again for the new caret position, as a program does when the caret moves.
    Key(Qt::Key_Left);
    // The caret is before ")" again, so the "(" before it is open.
    Proposal->OpenForEditor();
    EXPECT_TRUE(Proposal->Visible());
    Key(Qt::Key_Escape);
    EXPECT_FALSE(Proposal->Visible());
}

TEST_F(CompletionProposal, DestroyingTheEditorItServesClosesThePopUp)
{
    TypeAtEnd("fo");
    OpenByShortcut();
    ASSERT_TRUE(Proposal->Visible());
    // The editor is destroyed while the list is open.
    Edit.reset();
    EXPECT_FALSE(Proposal->Visible());
    EXPECT_EQ(Proposal->Editor(), nullptr);
    // The component also drops the editor from its list.
    EXPECT_EQ(Proposal->EditorCount(), 0);
    Proposal.reset();
}

TEST_F(CompletionProposal, DestroyingTheComponentUnhooksItsEditors)
{
    TSrcEdit second;
    // The component now serves two editors, the fixture's and this one.
    Proposal->AddEditor(&second);
    EXPECT_EQ(Proposal->EditorCount(), 2);
    Proposal.reset();
    // The editors still type without the component.
    TypeAtEnd("fo");
    Type("x.");
    EXPECT_EQ(Line(1), "fox.");
}
