// Tree states and change notification: the one operation that changes states, the coalescing
// of OnChange and OnStructureChange by ChangeDelay, and batch updates.

#include "TreeView/TreeTestSupport.h"

#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

// OnStateChange runs before the states change, and only when something actually changes. Entering
// tsHint twice reports once, leaving an unset state reports nothing, and tsSizing given in both
// sets reports once and ends up cleared.
TEST(TreeStates, ShiftTreeStatesReportsOnlyRealChanges)
{
    TTestTree tree;
    int reports = 0;
    TLazyTreeStates lastEnter;
    TLazyTreeStates lastLeave;
    tree.OnStateChange = [&](TBaseLazyTree*, TLazyTreeStates enter, TLazyTreeStates leave) {
        ++reports;
        lastEnter = enter;
        lastLeave = leave;
        EXPECT_FALSE(tree.TreeStates().Contains(tsHint)) << "the event comes before the change";
    };
    tree.ShiftTreeStates(tsHint, {});
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(lastEnter, TLazyTreeStates{tsHint});
    // Swapped for a plain counter, since the before-the-change check was meant only for the first
    // entry of tsHint.
    tree.OnStateChange = [&](TBaseLazyTree*, TLazyTreeStates, TLazyTreeStates) { ++reports; };
    tree.ShiftTreeStates(tsHint, {});
    tree.ShiftTreeStates({}, tsWheelPanning);
    EXPECT_EQ(reports, 1) << "entering a set state or leaving an unset one reports nothing";
    tree.ShiftTreeStates(tsSizing, tsSizing);
    EXPECT_EQ(reports, 2);
    EXPECT_FALSE(tree.TreeStates().Contains(tsSizing)) << "a state in both sets ends up cleared";
}

// With no ChangeDelay, each selection fires OnChange at once, with its own node and in call order.
TEST(TreeStates, ChangesFireAtOnceWithoutDelay)
{
    TTestTree tree;
    tree.TreeOptions().SetSelectionOptions({toMultiSelect});
    tree.SetRootNodeCount(3);
    std::vector<PLazyNode> changes;
    tree.OnChange = [&](TBaseLazyTree*, PLazyNode node) { changes.push_back(node); };
    tree.SetNodeSelected(tree.Root(0), true);
    tree.SetNodeSelected(tree.Root(1), true);
    EXPECT_EQ(changes, (std::vector<PLazyNode>{tree.Root(0), tree.Root(1)}));
}

// With a 300 ms delay, three quick selections fire nothing yet and set tsChangePending. A single
// OnChange then follows with the last node, Root(2), and the extra 350 ms wait shows that no
// second call comes.
TEST(TreeStates, ABurstOfChangesFiresOnceAfterTheDelayWithTheLastNode)
{
    TTestTree tree;
    tree.TreeOptions().SetSelectionOptions({toMultiSelect});
    tree.SetRootNodeCount(3);
    tree.SetChangeDelay(300);
    std::vector<PLazyNode> changes;
    tree.OnChange = [&](TBaseLazyTree*, PLazyNode node) { changes.push_back(node); };
    for (std::uint32_t i = 0; i < 3; ++i)
        tree.SetNodeSelected(tree.Root(i), true);
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(tree.TreeStates().Contains(tsChangePending));
    ASSERT_TRUE(WaitFor([&] { return !changes.empty(); }, 3000));
    QTest::qWait(350);
    EXPECT_EQ(changes, (std::vector<PLazyNode>{tree.Root(2)}));
    EXPECT_FALSE(tree.TreeStates().Contains(tsChangePending));
}

// After the insert after Root(0), the new node is Root(2). Its insertion and removal within the
// delay carry different reasons and merge into a single call with crAccumulated.
TEST(TreeStates, StructureChangesWithDifferentReasonsAccumulate)
{
    TTestTree tree;
    tree.SetRootNodeCount(2);
    tree.SetChangeDelay(200);
    std::vector<TChangeReason> reasons;
    tree.OnStructureChange = [&](TBaseLazyTree*, PLazyNode, TChangeReason reason) { reasons.push_back(reason); };
    tree.PlaceNewNode(tree.Root(0), TLTNodeAttachMode::amInsertAfter); // node added
    tree.RemoveNode(tree.Root(2));                                     // child deleted
    EXPECT_TRUE(reasons.empty());
    ASSERT_TRUE(WaitFor([&] { return !reasons.empty(); }, 3000));
    EXPECT_EQ(reasons, (std::vector<TChangeReason>{TChangeReason::crAccumulated}));
}

// Until the outermost FinishBatchUpdate, OnUpdating reports only begin and update. The held
// structure and change notices then fire in that order, before end.
TEST(TreeStates, BatchUpdatesHoldNotificationsUntilTheOutermostEnd)
{
    TTestTree tree;
    tree.SetRootNodeCount(3);
    std::vector<std::string> log;
    tree.OnChange = [&](TBaseLazyTree*, PLazyNode) { log.push_back("change"); };
    tree.OnStructureChange = [&](TBaseLazyTree*, PLazyNode, TChangeReason) { log.push_back("structure"); };
    tree.OnUpdating = [&](TBaseLazyTree*, TLTUpdateState state) {
        // Indexed by the state's numeric value, so the order of these names must match
        // TLTUpdateState.
        static const char* const names[] = {"begin", "beginSynch", "synch", "update", "end", "endSynch"};
        log.push_back(names[static_cast<int>(state)]);
    };
    tree.StartBatchUpdate();
    tree.StartBatchUpdate();
    tree.SetNodeSelected(tree.Root(0), true);
    tree.AppendChildNode(nullptr);
    tree.FinishBatchUpdate();
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "update", "update"}));
    tree.FinishBatchUpdate();
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "update", "update", "structure", "change", "end"}));
    EXPECT_FALSE(tree.TreeStates().Contains(tsUpdating));
    EXPECT_EQ(tree.UpdateDepth(), 0);
}

// A node selected and then removed inside a batch leaves one held change, which is reported with
// null instead of the freed node, and the selection count falls back to zero.
TEST(TreeStates, ANodeDeletedWhileItsChangeIsPendingIsNotHandedOut)
{
    TTestTree tree;
    tree.SetRootNodeCount(2);
    PLazyNode doomed = tree.Root(1);
    std::vector<PLazyNode> reported;
    tree.OnChange = [&](TBaseLazyTree*, PLazyNode node) { reported.push_back(node); };
    tree.StartBatchUpdate();
    tree.SetNodeSelected(doomed, true); // pending with the node
    tree.RemoveNode(doomed);            // which then goes quietly
    tree.FinishBatchUpdate();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], nullptr) << "the deleted node must not reach the handler";
    EXPECT_EQ(tree.SelectionCount(), 0u);
}

// Emptying the top level reports nil as the changed node; the hidden root is never handed out.
TEST(TreeStates, EmptyingTheTopLevelReportsNoNode)
{
    // Three ways to empty the top level. Each must report null as its last changed node and never
    // hand out the hidden root.
    struct TCase {
        const char* Name;
        std::function<void(TTestTree&)> Empty;
    };
    const TCase cases[] = {
        {"RemoveChildNodes(nil)", [](TTestTree& t) { t.RemoveChildNodes(nullptr); }},
        {"SetNodeChildCount(nil, 0)", [](TTestTree& t) { t.SetNodeChildCount(nullptr, 0); }},
        {"RemoveAllNodes", [](TTestTree& t) { t.RemoveAllNodes(); }},
    };
    for (const TCase& c : cases) {
        TTestTree tree;
        tree.SetRootNodeCount(3);
        std::vector<PLazyNode> reported;
        tree.OnStructureChange = [&](TBaseLazyTree*, PLazyNode node, TChangeReason) { reported.push_back(node); };
        c.Empty(tree);
        ASSERT_FALSE(reported.empty()) << c.Name;
        EXPECT_EQ(reported.back(), nullptr) << c.Name;
        EXPECT_EQ(std::count(reported.begin(), reported.end(), tree.HiddenRoot()), 0) << c.Name;
    }
}

// Removing a selected node enters tsSynchMode and then leaves it, each reported as a separate
// state change, and the mode is off afterwards.
TEST(TreeStates, RemovingASelectedNodeReportsTheSynchronousMode)
{
    TTestTree tree;
    tree.SetRootNodeCount(3);
    tree.SetNodeSelected(tree.Root(1), true);
    std::vector<std::pair<bool, bool>> synch; // (entered, left)
    tree.OnStateChange = [&](TBaseLazyTree*, TLazyTreeStates enter, TLazyTreeStates leave) {
        if (enter.Contains(tsSynchMode) || leave.Contains(tsSynchMode))
            synch.emplace_back(enter.Contains(tsSynchMode), leave.Contains(tsSynchMode));
    };
    tree.RemoveNode(tree.Root(1));
    EXPECT_EQ(synch, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}}));
    EXPECT_FALSE(tree.TreeStates().Contains(tsSynchMode));
}
