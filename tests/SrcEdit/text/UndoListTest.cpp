// The undo list: change numbers and blocks, group breaks, the limit, locking, the saved-state
// mark, and how one undo or redo step groups items and hands them to the other list.

#include "SrcEdit/Source/text/SrcEditUndo.h"

#include <gtest/gtest.h>

namespace {

using R = TSrcUndoReason;

// Records a change with fixed positions and normal selection mode, so only the reason and the text
// vary; every test that uses this helper compares only those two or the change number.
void Record(TSrcEditUndoList& list, R reason, const std::string& text = {})
{
    list.RecordChange(reason, {1, 1}, {2, 1}, text, TSrcSelectionMode::smNormal);
}

// Reads the change numbers oldest first and leaves the list as it was: it pops everything (newest
// first), then pushes the items back.
std::vector<std::int32_t> Numbers(TSrcEditUndoList& list)
{
    std::vector<std::unique_ptr<TSrcEditUndoItem>> items;
    while (list.HasItems())
        items.push_back(list.PopItem());
    std::vector<std::int32_t> numbers;
    // Walking the popped items in reverse pushes the oldest back first, so the list keeps its
    // order; pushing in pop order would reverse it.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        numbers.push_back((*it)->ChangeNumber);
        list.PushItem(std::move(*it));
    }
    return numbers;
}

} // namespace

// ---- Recording

TEST(UndoListRecording, BlocksShareOneChangeNumberAndNestedBlocksAddNothing)
{
    TSrcEditUndoList list;
    // Outside a block each change takes a fresh number, here 1. The outer block takes 2 for all it
    // records, nested block included; the next insert gets 3, which leaves 4 as the next number.
    Record(list, R::urInsert);
    list.OpenBlock();
    Record(list, R::urDelete);
    list.OpenBlock();
    Record(list, R::urInsert);
    list.CloseBlock();
    Record(list, R::urPaste);
    list.CloseBlock();
    Record(list, R::urInsert);
    EXPECT_EQ(Numbers(list), (std::vector<std::int32_t>{1, 2, 2, 2, 3}));
    EXPECT_EQ(list.BlockChangeNumber(), 0);
    EXPECT_EQ(list.NextChangeNumber(), 4);
}

TEST(UndoListRecording, ALeadingChangeTakesTheNumberOfTheItemAfterIt)
{
    TSrcEditUndoList list;
    Record(list, R::urInsert);
    // A leading change is numbered like the change recorded after it: this delete and the next
    // insert both get 2, and the following insert gets 3.
    list.RecordLeadingChange(R::urSilentDelete, {1, 1}, {2, 1}, " ", TSrcSelectionMode::smNormal);
    Record(list, R::urInsert);
    Record(list, R::urInsert);
    list.OpenBlock();
    // Inside a block the leading change takes the block's number, 4, even though nothing else is
    // recorded in that block; the insert after it then gets 5.
    list.RecordLeadingChange(R::urSilentDelete, {1, 1}, {2, 1}, " ", TSrcSelectionMode::smNormal);
    list.CloseBlock();
    Record(list, R::urInsert);
    EXPECT_EQ(Numbers(list), (std::vector<std::int32_t>{1, 2, 2, 3, 4, 5}));
    list.Lock();
    // While locked, a leading change is dropped like any other, so the count stays at the six
    // items already checked.
    list.RecordLeadingChange(R::urSilentDelete, {1, 1}, {2, 1}, " ", TSrcSelectionMode::smNormal);
    list.Unlock();
    EXPECT_EQ(list.ItemCount(), 6);
}

TEST(UndoListRecording, ClosingABlockReportsAnItemOnlyWhenTheBlockRecordedOne)
{
    TSrcEditUndoList list;
    int added = 0;
    list.OnItemAdded = [&](TObject* sender) {
        EXPECT_EQ(sender, &list);
        ++added;
    };
    // With no open block, CloseBlock neither reports an item nor uses a change number.
    list.CloseBlock(); // no block: nothing
    EXPECT_EQ(list.NextChangeNumber(), 1);

    list.OpenBlock();
    // An empty block still uses a number, which moves the next number to 2, but it reports
    // nothing.
    list.CloseBlock();
    EXPECT_EQ(added, 0) << "an empty block";
    EXPECT_EQ(list.NextChangeNumber(), 2);

    list.OpenBlock();
    Record(list, R::urInsert);
    Record(list, R::urInsert);
    // Each change inside the block is reported as it is recorded. Closing the block then reports
    // once more, because the block recorded something.
    EXPECT_EQ(added, 2);
    list.CloseBlock();
    EXPECT_EQ(added, 3);
}

TEST(UndoListRecording, GroupBreaksAreNotDoubledAndNotReported)
{
    TSrcEditUndoList list;
    int added = 0;
    list.OnItemAdded = [&](TObject*) { ++added; };
    EXPECT_EQ(list.LastReason(), R::urNothing);
    list.AddGroupBreak();
    // A second break right after a break is not added, so the list holds one item.
    list.AddGroupBreak();
    EXPECT_EQ(list.ItemCount(), 1);
    EXPECT_EQ(list.LastReason(), R::urGroupBreak);
    Record(list, R::urInsert);
    list.AddGroupBreak();
    // A break after a change is added (break, insert, break makes three items), but breaks are
    // never reported, so only the insert counted.
    EXPECT_EQ(list.ItemCount(), 3);
    EXPECT_EQ(added, 1);

    auto pushed = std::make_unique<TSrcEditUndoItem>();
    pushed->Reason = R::urGroupBreak;
    list.PushItem(std::move(pushed));
    // PushItem adds the break even though the newest item is already a break, and ignores a null
    // item. It reports neither, so the count goes from 3 to 4 and added stays at 1.
    list.PushItem(nullptr);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(list.ItemCount(), 4);
}

TEST(UndoListRecording, LockedListsRecordNothing)
{
    TSrcEditUndoList list;
    // The lock count never goes below zero, so this Unlock changes nothing and the Lock calls
    // below need two Unlock calls.
    list.Unlock(); // not locked: stays at 0
    list.Lock();
    list.Lock();
    Record(list, R::urInsert);
    list.AddGroupBreak();
    // One lock is still held after this Unlock, so the next change is dropped too.
    list.Unlock();
    Record(list, R::urInsert);
    EXPECT_EQ(list.ItemCount(), 0);
    list.Unlock();
    Record(list, R::urInsert);
    EXPECT_EQ(list.ItemCount(), 1);
    EXPECT_EQ(list.PeekItem()->ChangeNumber, 1) << "nothing recorded while locked used a number";
}

TEST(UndoListRecording, ItemsKeepWhatWasRecorded)
{
    TSrcEditUndoList list;
    list.RecordChange(R::urDelete, {3, 4}, {5, 6}, "gone", TSrcSelectionMode::smColumn);
    const TSrcEditUndoItem* item = list.PeekItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Reason, R::urDelete);
    EXPECT_EQ(item->StartPos, (TBufferCoord{3, 4}));
    EXPECT_EQ(item->EndPos, (TBufferCoord{5, 6}));
    EXPECT_EQ(item->Text, "gone");
    EXPECT_EQ(item->SelectionMode, TSrcSelectionMode::smColumn);

    TSrcEditUndoItem copy;
    // Assign copies the recorded fields, including the change number, into a separate item.
    copy.Assign(*item);
    EXPECT_EQ(copy.Text, "gone");
    EXPECT_EQ(copy.ChangeNumber, item->ChangeNumber);
    EXPECT_EQ(copy.EndPos, item->EndPos);

    const auto popped = list.PopItem();
    EXPECT_EQ(popped->Text, "gone");
    // On an empty list both PopItem and PeekItem give null rather than failing.
    EXPECT_EQ(list.PopItem(), nullptr);
    EXPECT_EQ(list.PeekItem(), nullptr);
}

TEST(UndoListRecording, AFailingHandlerLeavesTheItemOwnedByTheList)
{
    TSrcEditUndoList list;
    list.OnItemAdded = [](TObject*) { throw Exception("handler failed"); };
    // The item is in the list before OnItemAdded runs, so the handler's exception leaves the
    // recorded text in place.
    EXPECT_THROW(Record(list, R::urInsert, "kept"), Exception);
    ASSERT_EQ(list.ItemCount(), 1);
    EXPECT_EQ(list.PeekItem()->Text, "kept");
    list.OnItemAdded = nullptr;
    EXPECT_EQ(list.PopItem()->Text, "kept");
}

// ---- Limit

TEST(UndoListLimit, OldestItemsGoAndTheTruncationIsRemembered)
{
    TSrcEditUndoList list;
    EXPECT_EQ(list.MaxEntries(), 1024);
    // With a limit of 2, recording "c" drops the oldest item "a" and marks the history as
    // truncated; Clear resets that mark.
    list.SetMaxEntries(2);
    Record(list, R::urInsert, "a");
    Record(list, R::urInsert, "b");
    EXPECT_FALSE(list.HistoryTruncated());
    Record(list, R::urInsert, "c");
    EXPECT_TRUE(list.HistoryTruncated());
    ASSERT_EQ(list.ItemCount(), 2);
    EXPECT_EQ(list.PopItem()->Text, "c");
    EXPECT_EQ(list.PopItem()->Text, "b");
    list.Clear();
    EXPECT_FALSE(list.HistoryTruncated());

    Record(list, R::urInsert);
    Record(list, R::urInsert);
    // A negative limit is clamped to 0. Setting it trims the existing items at once and counts as
    // truncation.
    list.SetMaxEntries(-5);
    EXPECT_EQ(list.MaxEntries(), 0);
    EXPECT_EQ(list.ItemCount(), 0);
    EXPECT_TRUE(list.HistoryTruncated());
    Record(list, R::urInsert);
    EXPECT_EQ(list.ItemCount(), 0) << "a limit of 0 keeps nothing";
}

TEST(UndoListLimit, StepsGoWholeAndTheNewestStepStaysBeyondTheLimit)
{
    TSrcEditUndoList list;
    list.SetMaxEntries(3);
    Record(list, R::urInsert, "a");
    list.OpenBlock();
    // The block holding b1 and b2 is one step, so the list now holds three items, which is exactly
    // the limit.
    Record(list, R::urDelete, "b1");
    Record(list, R::urInsert, "b2");
    list.CloseBlock();
    list.OpenBlock();
    // Four items exceed the limit of 3. Dropping the oldest step "a" gives three. With c2 the
    // count reaches four again, and the whole step b goes, leaving c1 and c2.
    Record(list, R::urDelete, "c1");
    Record(list, R::urInsert, "c2");
    EXPECT_EQ(list.ItemCount(), 2) << "the older steps went whole, not one item of b";
    for (int i = 3; i <= 6; ++i)
        Record(list, R::urInsert, "c" + std::to_string(i));
    // The open step is the newest one, so it is never cut down, even at six items against a limit
    // of 3.
    list.CloseBlock();
    EXPECT_EQ(list.ItemCount(), 6) << "a step larger than the limit is kept whole";
    EXPECT_TRUE(list.HistoryTruncated());
    // "d" starts a new step, so the six-item step is the oldest and goes as a whole, leaving one
    // item.
    Record(list, R::urInsert, "d");
    ASSERT_EQ(list.ItemCount(), 1) << "the next step pushes the large one out as a whole";
    EXPECT_EQ(list.PeekItem()->Text, "d");
}

// ---- Saved-state mark

TEST(UndoListSavedState, AStateTheLimitPutOutOfReachIsNeverTheSavedOne)
{
    struct Case {
        const char* What;
        int SavedAfter; // changes recorded before the mark is set
    };
    // In both cases the limit of 2 drops the state that was marked as saved. Undoing down to an
    // empty list must then not report the saved state, even when the mark was set on the empty
    // list.
    for (const Case& c : {Case{"saved when empty (as loaded)", 0}, Case{"saved after the first change", 1}}) {
        SCOPED_TRACE(c.What);
        TSrcEditUndoList list;
        list.SetMaxEntries(2);
        for (int i = 0; i < c.SavedAfter; ++i)
            Record(list, R::urInsert);
        list.SetSavedStateMark(true);
        for (int i = 0; i < 4; ++i)
            Record(list, R::urInsert);
        while (list.HasItems()) {
            list.PopItem();
            EXPECT_FALSE(list.IsAtSavedState()) << list.ItemCount() << " items left";
        }
    }
    // Without truncation, undoing back to the empty list reaches the loaded state.
    TSrcEditUndoList list;
    list.SetMaxEntries(4);
    Record(list, R::urInsert);
    Record(list, R::urInsert);
    list.PopItem();
    list.PopItem();
    // A fresh list counts as saved. With no truncation, popping back to empty returns to that
    // state.
    EXPECT_TRUE(list.IsAtSavedState());
}

TEST(UndoListLineTexts, PackAndUnpackInOrder)
{
    std::string packed;
    PackLineText(packed, 7, "first");
    PackLineText(packed, 3, "");
    // The line numbers, empty texts and embedded NUL bytes written by PackLineText come back
    // unchanged and in the order they were packed.
    PackLineText(packed, 100000, std::string("a\0b", 3));
    std::vector<std::pair<int, std::string>> lines;
    ForEachPackedLine(packed, [&](int line, std::string_view text) { lines.emplace_back(line, std::string(text)); });
    const std::vector<std::pair<int, std::string>> expected = {{7, "first"}, {3, ""}, {100000, std::string("a\0b", 3)}};
    EXPECT_EQ(lines, expected);
    // A cut-off rest is not read.
    lines.clear();
    // Dropping the last byte leaves the third entry incomplete. Only the two complete entries
    // reach the callback.
    ForEachPackedLine(std::string_view(packed).substr(0, packed.size() - 1),
                      [&](int line, std::string_view text) { lines.emplace_back(line, std::string(text)); });
    EXPECT_EQ(lines.size(), 2u);
}

TEST(UndoListSavedState, MarkFollowsTheNewestChangeNumber)
{
    TSrcEditUndoList list;
    EXPECT_TRUE(list.IsAtSavedState());
    Record(list, R::urInsert);
    EXPECT_FALSE(list.IsAtSavedState());
    list.SetSavedStateMark(true);
    EXPECT_TRUE(list.IsAtSavedState());
    Record(list, R::urInsert);
    EXPECT_FALSE(list.IsAtSavedState());
    // SetSavedStateMark(false) does nothing when the list is not at the mark; popping the second
    // change then returns to the marked state.
    list.SetSavedStateMark(false); // not at the mark: nothing
    list.PopItem();
    EXPECT_TRUE(list.IsAtSavedState());
    // Clearing the mark while at the marked state removes it, and after Clear no state matches it
    // again. Only a fresh SetSavedStateMark(true) sets it again.
    list.SetSavedStateMark(false);
    EXPECT_FALSE(list.IsAtSavedState());
    list.Clear();
    EXPECT_FALSE(list.IsAtSavedState()) << "an unsaved state never matches again";
    list.SetSavedStateMark(true);
    EXPECT_TRUE(list.IsAtSavedState()) << "saving an empty list";
}

TEST(UndoListSavedState, FreshListMarkedModifiedIsNeverAtTheMark)
{
    TSrcEditUndoList list;
    list.SetSavedStateMark(false);
    EXPECT_FALSE(list.IsAtSavedState());
}

TEST(UndoListAssign, CopiesItemsAndCountersButNotTheMark)
{
    TSrcEditUndoList source;
    source.SetMaxEntries(50);
    Record(source, R::urInsert, "a");
    source.OpenBlock();
    Record(source, R::urDelete, "b");
    source.Lock();
    // The source is copied while a block is still open and the list is locked, so Assign must
    // carry over the block number, the block count and the lock count.
    source.SetSavedStateMark(true);

    TSrcEditUndoList copy;
    Record(copy, R::urPaste, "old");
    // Assign replaces the item "old" that was recorded in the copy and takes the source's limit
    // and counters. The copy's own saved-state mark stays, and it does not match the copied newest
    // number 2.
    copy.Assign(source);
    EXPECT_EQ(copy.ItemCount(), 2);
    EXPECT_EQ(copy.MaxEntries(), 50);
    EXPECT_EQ(copy.BlockChangeNumber(), 2);
    EXPECT_EQ(copy.BlockCount(), 1);
    EXPECT_EQ(copy.LockCount(), 1);
    EXPECT_EQ(copy.NextChangeNumber(), source.NextChangeNumber());
    EXPECT_FALSE(copy.IsAtSavedState()) << "the copy keeps its own mark (0)";
    const auto b = copy.PopItem();
    EXPECT_EQ(b->Text, "b");
    EXPECT_EQ(b->ChangeNumber, 2);
    // The copy holds its own items: popping one from the copy leaves the source with both.
    EXPECT_EQ(source.ItemCount(), 2) << "the source keeps its items";
}

// ---- Undo and redo steps

namespace {

// Plays the editor: reverting or replaying an item records it on the other list.
class UndoSteps : public ::testing::Test {
protected:
    TSrcEditUndoList Undo;
    TSrcEditUndoList Redo;

    enum class Op { Change, Break, Open, Close };
    struct Step {
        Op Kind;
        R Reason = R::urInsert;
        std::string Text;
    };

    void Play(const std::vector<Step>& steps)
    {
        for (const Step& s : steps) {
            switch (s.Kind) {
            case Op::Change: Record(Undo, s.Reason, s.Text); break;
            case Op::Break: Undo.AddGroupBreak(); break;
            case Op::Open: Undo.OpenBlock(); break;
            case Op::Close: Undo.CloseBlock(); break;
            }
        }
    }

    // The handler stands in for the editor. It notes the item's text and records the item on the
    // other list, as reverting or replaying would. It keeps references to other and handled, so it
    // is only used during the step call that receives it.
    static TSrcUndoItemHandler MoveTo(TSrcEditUndoList& other, std::vector<std::string>& handled)
    {
        return [&other, &handled](const TSrcEditUndoItem& item) {
            handled.push_back(item.Text);
            other.RecordChange(item.Reason, item.StartPos, item.EndPos, item.Text, item.SelectionMode);
        };
    }

    // The texts handled by each step until the list is empty.
    std::vector<std::vector<std::string>> UndoAll(bool groupUndo, std::vector<bool>* markerSteps = nullptr)
    {
        std::vector<std::vector<std::string>> steps;
        // Steps that handle no item, such as moving a lone group break, are left out of the
        // result. markerSteps still gets an entry for every call.
        while (Undo.HasItems() && steps.size() < 50) {
            std::vector<std::string> handled;
            const bool marker = UndoStep(Undo, Redo, groupUndo, MoveTo(Redo, handled));
            if (markerSteps)
                markerSteps->push_back(marker);
            if (!handled.empty())
                steps.push_back(handled);
        }
        return steps;
    }

    std::vector<std::vector<std::string>> RedoAll(bool groupUndo)
    {
        std::vector<std::vector<std::string>> steps;
        while (Redo.HasItems() && steps.size() < 50) {
            std::vector<std::string> handled;
            RedoStep(Redo, Undo, groupUndo, MoveTo(Undo, handled));
            // Unlike UndoAll, every redo step is listed, even one that handled nothing.
            steps.push_back(handled);
        }
        return steps;
    }

    static Step Ins(std::string text) { return {Op::Change, R::urInsert, std::move(text)}; }
    static Step Del(std::string text) { return {Op::Change, R::urDelete, std::move(text)}; }
    static Step Change(R reason, std::string text) { return {Op::Change, reason, std::move(text)}; }
    static Step Break() { return {Op::Break, R::urGroupBreak, {}}; }
    static Step Open() { return {Op::Open, R::urNothing, {}}; }
    static Step Close() { return {Op::Close, R::urNothing, {}}; }
};

using Texts = std::vector<std::vector<std::string>>;

} // namespace

TEST_F(UndoSteps, GroupingFollowsChangeNumbersKindsBreaksAndMarkers)
{
    struct Case {
        std::string Name;
        std::vector<Step> Steps;
        bool GroupUndo;
        Texts Expected;
    };
    const std::vector<Case> cases = {
        {"typing groups", {Ins("a"), Ins("b"), Ins("c")}, true, {{"c", "b", "a"}}},
        {"a break splits typing", {Ins("a"), Break(), Ins("b"), Ins("c")}, true, {{"c", "b"}, {"a"}}},
        {"kinds split", {Ins("a"), Del("b"), Del("c"), Ins("d")}, true, {{"d"}, {"c", "b"}, {"a"}}},
        {"indents never merge", {Change(R::urIndent, "x"), Change(R::urIndent, "y")}, true, {{"y"}, {"x"}}},
        {"unindents never merge", {Change(R::urUnindent, "x"), Change(R::urUnindent, "y")}, true, {{"y"}, {"x"}}},
        {"without grouping one by one", {Ins("a"), Ins("b")}, false, {{"b"}, {"a"}}},
        {"a block is one step", {Open(), Ins("a"), Del("b"), Ins("c"), Close(), Ins("d")}, false, {{"d"}, {"c", "b", "a"}}},
        {"typing runs into a block", {Open(), Ins("a"), Ins("b"), Close(), Ins("c")}, true, {{"c", "b", "a"}}},
        // Grouped by kind into an older step, typing left that step's item of another kind behind.
        {"typing grouped into a step takes all of it",
         {Open(), Del("t"), Ins("a"), Close(), Ins("b"), Del("c")}, true, {{"c"}, {"b", "a", "t"}}},
        {"markers bracket a step",
         {Ins("z"), Change(R::urMarkerBegin2, "("), Ins("a"), Del("b"), Change(R::urMarkerEnd2, ")")},
         false,
         {{")", "b", "a", "("}, {"z"}}},
        {"nested markers",
         {Change(R::urMarkerBegin1, "[1"), Ins("a"), Change(R::urMarkerBegin2, "[2"), Del("b"),
          Change(R::urMarkerEnd2, "]2"), Change(R::urMarkerEnd1, "]1")},
         true,
         {{"]1", "]2", "b", "[2", "a", "[1"}}},
        {"an end marker without its begin takes the rest",
         {Ins("a"), Del("b"), Change(R::urMarkerEnd3, ")")}, false, {{")", "b", "a"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Clear empties both lists, but the next change numbers carry on from the earlier cases.
        Undo.Clear();
        Redo.Clear();
        Play(c.Steps);
        // Traced examples. "kinds split" undoes d, then c with b, then a. In "typing grouped into
        // a step", b joins a by kind, and a's block also holds t, so t goes with them. Markers
        // keep the items between a begin marker and its end marker in one step, even without
        // grouping.
        EXPECT_EQ(UndoAll(c.GroupUndo), c.Expected);
        EXPECT_EQ(Undo.ItemCount(), 0);
        // During a step the redo list takes the undone items' change number as its block number;
        // once the step ends that number is back at 0.
        EXPECT_EQ(Redo.BlockChangeNumber(), 0) << "the redo list's block number is restored";
    }
}

TEST_F(UndoSteps, RedoReplaysTheSameStepsAndRestoresTheUndoList)
{
    Play({Ins("a"), Break(), Ins("b"), Ins("c"), Open(), Del("d"), Ins("e"), Close()});
    const Texts undone = {{"e", "d"}, {"c", "b"}, {"a"}};
    EXPECT_EQ(UndoAll(true), undone);
    // Every item moved to the redo list carries a change number from the step it came from, never
    // 0.
    for (const std::int32_t n : Numbers(Redo))
        EXPECT_NE(n, 0);
    EXPECT_EQ(RedoAll(true), (Texts{{"a"}, {"b", "c"}, {"d", "e"}}));
    EXPECT_EQ(Redo.ItemCount(), 0);
    // The undo list gets back a, the break, b, c, d and e, six items. Because the break returns,
    // the next undo splits the steps as before.
    EXPECT_EQ(Undo.ItemCount(), 6) << "the group break came back too";
    EXPECT_EQ(UndoAll(true), undone) << "the redone changes undo in the same steps again";
}

TEST_F(UndoSteps, ABreakRecordedInsideABlockStillSeparatesTheStepsAfterRedo)
{
    // A command that ends by moving the caret (a drop selects what it dropped) records the
    // break inside its own block, with the block's number.
    struct Case {
        std::string Name;
        std::vector<Step> Steps;
        Texts Undone;
        Texts Redone;
    };
    const std::vector<Case> cases = {
        {"two blocks of one kind",
         {Open(), Ins("a"), Break(), Close(), Open(), Ins("b"), Break(), Close()},
         {{"b"}, {"a"}},
         {{"a"}, {"b"}}},
        {"a block of two kinds, then one of the last kind",
         {Open(), Del("d"), Ins("a"), Break(), Close(), Open(), Ins("b"), Break(), Close()},
         {{"b"}, {"a", "d"}},
         {{"d", "a"}, {"b"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Undo.Clear();
        Redo.Clear();
        Play(c.Steps);
        // A break recorded in a block shares that block's number. It still ends grouping: b and a
        // are of one kind but undo apart.
        EXPECT_EQ(UndoAll(true), c.Undone);
        EXPECT_EQ(RedoAll(true), c.Redone) << "the break is moved back, not replayed as part of a step";
        EXPECT_EQ(Redo.ItemCount(), 0);
        EXPECT_EQ(UndoAll(true), c.Undone) << "redone, the changes undo in the same steps again";
    }
}

TEST_F(UndoSteps, ItemsRecordedDuringAStepShareTheStepsNumber)
{
    Play({Ins("a"), Ins("b"), Ins("c")});
    UndoAll(false);
    const std::vector<std::int32_t> numbers = Numbers(Redo);
    // Without grouping, each undone item keeps its own number on the redo list: c was 3 and comes
    // first.
    EXPECT_EQ(numbers, (std::vector<std::int32_t>{3, 2, 1}));

    Undo.Clear();
    Redo.Clear();
    Play({Ins("a"), Ins("b"), Ins("c")});
    UndoAll(true);
    // The change numbers were not reset by Clear, so these changes are 4 to 6. The grouped step
    // gives all three the newest number, 6, and redo without grouping still replays them as one
    // step.
    EXPECT_EQ(Numbers(Redo), (std::vector<std::int32_t>{6, 6, 6})) << "one step, one number: redo is one step too";
    EXPECT_EQ(RedoAll(false), (Texts{{"a", "b", "c"}}));
}

TEST_F(UndoSteps, ABlockOpenedDuringAStepKeepsTheStepsNumber)
{
    // A redone line break runs as a command with its own block; what it and the rest of the
    // step record must still redo and undo as the one step it was.
    const std::int32_t step = 7;
    // A block number set from outside is used for every change and for nested blocks. CloseBlock
    // leaves it in place, so it must be reset to 0 by hand.
    Redo.SetBlockChangeNumber(step);
    Record(Redo, R::urDelete, "d");
    Redo.OpenBlock();
    Redo.OpenBlock();
    Record(Redo, R::urLineBreak, "b");
    Redo.CloseBlock();
    Record(Redo, R::urLineBreak, "nested");
    Redo.CloseBlock();
    Record(Redo, R::urInsert, "i");
    EXPECT_EQ(Numbers(Redo), (std::vector<std::int32_t>{step, step, step, step}));
    EXPECT_EQ(Redo.BlockChangeNumber(), step) << "the step's number stays for what follows";
    EXPECT_EQ(Redo.BlockCount(), 0);
    Redo.SetBlockChangeNumber(0);
    const std::int32_t next = Redo.NextChangeNumber();
    Redo.OpenBlock();
    Record(Redo, R::urInsert, "outside");
    Redo.CloseBlock();
    // With the block number back at 0, a new block takes the next change number, as it does
    // outside any step.
    EXPECT_EQ(Redo.PeekItem()->ChangeNumber, next) << "outside a step a block takes a number of its own";
    EXPECT_EQ(Redo.BlockChangeNumber(), 0);
}

TEST_F(UndoSteps, MarkerStepsAskForTheModifiedFlag)
{
    Play({Ins("x"), Change(R::urMarkerBegin2, "("), Ins("a"), Change(R::urMarkerEnd2, ")")});
    std::vector<bool> markers;
    UndoAll(false, &markers);
    // The first undo step is bracketed by markers and returns true; the plain insert "x" returns
    // false.
    EXPECT_EQ(markers, (std::vector<bool>{true, false}));
}

TEST_F(UndoSteps, UndoingBackToTheSavedStateAndRedoingAway)
{
    // The editor saves: a group break, then the mark.
    Play({Ins("a"), Ins("b")});
    Undo.AddGroupBreak();
    // The break added before the mark keeps c from grouping with b, so undoing c lands exactly on
    // the saved state.
    Undo.SetSavedStateMark(true);
    EXPECT_TRUE(Undo.IsAtSavedState());
    Play({Ins("c")});
    EXPECT_FALSE(Undo.IsAtSavedState());

    std::vector<std::string> handled;
    UndoStep(Undo, Redo, true, MoveTo(Redo, handled));
    EXPECT_EQ(handled, (std::vector<std::string>{"c"}));
    EXPECT_TRUE(Undo.IsAtSavedState());

    handled.clear();
    // Redoing c moves away from the saved state. No break came back, so RedoStep returns false.
    EXPECT_FALSE(RedoStep(Redo, Undo, true, MoveTo(Undo, handled)));
    EXPECT_EQ(handled, (std::vector<std::string>{"c"}));
    EXPECT_FALSE(Undo.IsAtSavedState());

    handled.clear();
    UndoStep(Undo, Redo, true, MoveTo(Redo, handled));
    EXPECT_TRUE(Undo.IsAtSavedState());
    handled.clear();
    UndoStep(Undo, Redo, true, MoveTo(Redo, handled));
    // At the saved state the break is the newest undo item; it goes to the redo list before b and
    // a. The redo list then holds c, the break, b and a, four items.
    EXPECT_EQ(handled, (std::vector<std::string>{"b", "a"})) << "the break went to the redo list first";
    EXPECT_FALSE(Undo.IsAtSavedState());
    EXPECT_EQ(Redo.ItemCount(), 4);

    handled.clear();
    // Redoing a and b also moves the break back onto the undo list. That restores the saved state,
    // and RedoStep returns true so the editor can set its modified flag again.
    EXPECT_TRUE(RedoStep(Redo, Undo, true, MoveTo(Undo, handled))) << "a break came back: the flag is synchronised";
    EXPECT_EQ(handled, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(Undo.IsAtSavedState());
}

TEST_F(UndoSteps, AStepOnAnEmptyListOrOnlyABreakDoesNothingMore)
{
    int calls = 0;
    const TSrcUndoItemHandler count = [&](const TSrcEditUndoItem&) { ++calls; };
    // With empty lists, both calls return false without calling the handler.
    EXPECT_FALSE(UndoStep(Undo, Redo, true, count));
    EXPECT_FALSE(RedoStep(Redo, Undo, true, count));
    Undo.AddGroupBreak();
    // A lone break is moved to the redo list without calling the handler, and the step returns
    // false.
    EXPECT_FALSE(UndoStep(Undo, Redo, true, count));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Undo.ItemCount(), 0);
    EXPECT_EQ(Redo.LastReason(), R::urGroupBreak);
}

TEST_F(UndoSteps, AFailingRevertFreesTheItemAndRestoresTheBlockNumber)
{
    Play({Ins("a"), Ins("b")});
    Redo.SetBlockChangeNumber(0);
    // The handler throws after the newest item was taken off the undo list, so that item is not
    // put back, leaving one item. The redo list's block number still returns to 0.
    EXPECT_THROW(UndoStep(Undo, Redo, true, [](const TSrcEditUndoItem&) { throw Exception("revert failed"); }),
                 Exception);
    EXPECT_EQ(Undo.ItemCount(), 1);
    EXPECT_EQ(Redo.BlockChangeNumber(), 0);
}
