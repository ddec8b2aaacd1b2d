// Check boxes, radio buttons and push buttons: the next state of a click, tri-state propagation
// to children and ancestors, radio exclusion, refusals and re-entry, and the image indices.

#include "TreeView/TreeTestSupport.h"
#include "TreeView/input/InputTestSupport.h"

#include "Platform/graphics/ImgList.h"

#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

// root-level tri-state A with tri-state children B (with tri-state children B1, B2) and C, D.
class CheckFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() + toCheckSupport);
        tree.SetRootNodeCount(1);
        a = tree.Root(0);
        tree.SetNodeChildCount(a, 3);
        b = tree.Child(a, 0);
        c = tree.Child(a, 1);
        d = tree.Child(a, 2);
        tree.SetNodeChildCount(b, 2);
        b1 = tree.Child(b, 0);
        b2 = tree.Child(b, 1);
        for (PLazyNode node : {a, b, c, d, b1, b2})
            tree.SetNodeCheckKind(node, chkTriState);
        tree.OnChecking = [this](TBaseLazyTree*, PLazyNode node, TCheckState&, bool& allowed) {
            asked.push_back(node);
            allowed = node != refuse;
        };
        tree.OnChecked = [this](TBaseLazyTree*, PLazyNode node) { checked.push_back(node); };
    }

    TTestTree tree;
    PLazyNode a, b, c, d, b1, b2;
    PLazyNode refuse = nullptr;
    std::vector<PLazyNode> asked;
    std::vector<PLazyNode> checked;
};

} // namespace

// Checking the root spreads down to all five nodes below it; OnChecking is consulted for a and
// each of its five descendants, six calls in all.
TEST_F(CheckFixture, CheckingAParentChecksEveryBoxBelowIt)
{
    tree.SetNodeCheckMark(a, csCheckedNormal);
    for (PLazyNode node : {a, b, c, d, b1, b2})
        EXPECT_EQ(node->CheckMark, csCheckedNormal);
    EXPECT_EQ(asked.size(), 6u) << "each node is asked";
    // tsCheckPropagation marks a change that is still spreading, so it must be gone once
    // SetNodeCheckMark returns.
    EXPECT_FALSE(tree.TreeStates().Contains(tsCheckPropagation));
}

TEST_F(CheckFixture, AChildThatRefusesLeavesItsParentMixed)
{
    // d is refused and stays unchecked while b and c follow a, so a's children disagree and a
    // settles on mixed instead of the checked state it was given; b keeps checked because its own
    // subtree agreed.
    refuse = d;
    tree.SetNodeCheckMark(a, csCheckedNormal);
    EXPECT_EQ(d->CheckMark, csUncheckedNormal);
    EXPECT_EQ(a->CheckMark, csMixedNormal);
    EXPECT_EQ(b->CheckMark, csCheckedNormal);
}

// Each step sets one node and then gives the states b and a must show, e.g. b1 alone checked makes
// b mixed (one of two) and a mixed, while a becomes checked only once b, c and d are all checked;
// unchecking walks the same way back.
TEST_F(CheckFixture, ChildrenDecideTheirAncestorsStates)
{
    struct TStep {
        PLazyNode* Node;
        TCheckState State;
        TCheckState ExpectB;
        TCheckState ExpectA;
    } const steps[] = {
        {&b1, csCheckedNormal, csMixedNormal, csMixedNormal},
        {&b2, csCheckedNormal, csCheckedNormal, csMixedNormal},
        {&c, csCheckedNormal, csCheckedNormal, csMixedNormal},
        {&d, csCheckedNormal, csCheckedNormal, csCheckedNormal},
        {&b2, csUncheckedNormal, csMixedNormal, csMixedNormal},
        {&b1, csUncheckedNormal, csUncheckedNormal, csMixedNormal},
        {&c, csUncheckedNormal, csUncheckedNormal, csMixedNormal},
        {&d, csUncheckedNormal, csUncheckedNormal, csUncheckedNormal},
    };
    for (const TStep& step : steps) {
        tree.SetNodeCheckMark(*step.Node, step.State);
        EXPECT_EQ(b->CheckMark, step.ExpectB);
        EXPECT_EQ(a->CheckMark, step.ExpectA);
    }
}

TEST_F(CheckFixture, PropagationStopsAtAnAncestorThatIsNotATriStateBox)
{
    // With a turned into a plain box, a change below it still updates b but stops there, so a
    // keeps its unchecked state.
    tree.SetNodeCheckKind(a, chkBox);
    tree.SetNodeCheckMark(b1, csCheckedNormal);
    EXPECT_EQ(b->CheckMark, csMixedNormal);
    EXPECT_EQ(a->CheckMark, csUncheckedNormal);
    // Checking b2 would give b two checked children and so a checked state, but the disabled b
    // keeps mixed.
    tree.SetNodeDisabled(b, true);
    tree.SetNodeCheckMark(b2, csCheckedNormal);
    EXPECT_EQ(b->CheckMark, csMixedNormal) << "a disabled parent is left alone";
}

TEST_F(CheckFixture, ANewBoxUnderACheckedParentStartsChecked)
{
    // Checking a also checks c, so a child added later under c takes c's checked state as soon as
    // it becomes a plain box.
    tree.SetNodeCheckMark(a, csCheckedNormal);
    tree.SetNodeChildCount(c, 1);
    PLazyNode fresh = tree.Child(c, 0);
    tree.SetNodeCheckKind(fresh, chkBox);
    EXPECT_EQ(fresh->CheckMark, csCheckedNormal);
    // Turning the same node into a radio button resets it to unchecked instead of taking the
    // parent's state.
    tree.SetNodeCheckKind(fresh, chkRadio);
    EXPECT_EQ(fresh->CheckMark, csUncheckedNormal) << "radio buttons do not follow";
}

TEST_F(CheckFixture, ReadOnlyTreesChangeNoCheckState)
{
    // toReadOnly is added to the options already set, so check support stays on and only the
    // read-only rule blocks the change.
    tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() + toReadOnly);
    tree.SetNodeCheckMark(c, csCheckedNormal);
    EXPECT_EQ(c->CheckMark, csUncheckedNormal);
    EXPECT_TRUE(asked.empty()) << "the refusal comes without asking";
}

TEST_F(CheckFixture, AChangeOfANodeThatIsChangingIsIgnored)
{
    bool reentered = false;
    // This handler replaces the fixture's, so nothing is refused; when a's propagation reaches b,
    // it tries to set a to mixed, and the tree must ignore that call instead of starting a second
    // change of a.
    tree.OnChecking = [&](TBaseLazyTree*, PLazyNode node, TCheckState&, bool&) {
        if (node == b && !reentered) {
            reentered = true;
            // a is propagating to its children right now.
            tree.SetNodeCheckMark(a, csMixedNormal);
        }
    };
    tree.SetNodeCheckMark(a, csCheckedNormal);
    EXPECT_TRUE(reentered);
    EXPECT_EQ(a->CheckMark, csCheckedNormal);
    // a's change finishes once, so OnChecked reports a exactly one time despite the nested call.
    EXPECT_EQ(std::count(checked.begin(), checked.end(), a), 1);
    EXPECT_FALSE(tree.TreeStates().Contains(tsCheckPropagation));
}

TEST(Checks, BoxesThatTheInitEventGivesCountBeforeTheirRowsWereShown)
{
    // A tri-state folder of four files; every kind comes from OnInitNode, as in a lazy tree.
    TTestTree tree;
    tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() + toCheckSupport);
    // Roots are tri-state boxes and get children; their children are plain boxes, and with two
    // roots there is one folder to open and one to leave closed.
    tree.OnInitNode = [](TBaseLazyTree*, PLazyNode parent, PLazyNode node, TShellNodeInitStates& states) {
        node->CheckKind = parent ? chkBox : chkTriState;
        if (!parent)
            states.Include(ivsHasChildren);
    };
    // Every node with children gets four, so both roots end up with four files.
    tree.OnInitChildren = [](TBaseLazyTree*, PLazyNode, std::uint32_t& count) { count = 4; };
    tree.SetRootNodeCount(2);
    PLazyNode folder = tree.Root(0);
    // Expanding creates the four files, yet the test requires that file 1 is still not
    // initialised, so its check kind comes from OnInitNode only later.
    tree.FlipExpanded(folder);
    ASSERT_EQ(folder->NumChildren, 4u);
    ASSERT_FALSE(tree.Child(folder, 1)->Has(nsReady)) << "the files have not been initialised yet";
    // Checking files 0 and 3 makes the folder mixed; files 1 and 2, never initialised, still count
    // as unchecked.
    tree.SetNodeCheckMark(tree.Child(folder, 0), csCheckedNormal);
    tree.SetNodeCheckMark(tree.Child(folder, 3), csCheckedNormal);
    EXPECT_EQ(folder->CheckMark, csMixedNormal) << "two files of four are checked";
    EXPECT_EQ(tree.Child(folder, 1)->CheckMark, csUncheckedNormal);

    // Checking a folder whose children were never made checks them when they are made.
    PLazyNode closed = tree.Root(1);
    // The closed folder's children are created by the check itself (NumChildren becomes 4) and
    // each one starts checked, so the folder stays checked.
    tree.SetNodeCheckMark(closed, csCheckedNormal);
    ASSERT_EQ(closed->NumChildren, 4u);
    for (PLazyNode file = closed->ChildHead; file; file = file->NextLink)
        EXPECT_EQ(file->CheckMark, csCheckedNormal);
    EXPECT_EQ(closed->CheckMark, csCheckedNormal);
}

// No check support option is set here; radio exclusion works on the radio kind alone.
TEST(Checks, RadioButtonsExcludeTheirSiblingsQuietly)
{
    TTestTree tree;
    tree.SetRootNodeCount(3);
    std::vector<PLazyNode> events;
    for (std::uint32_t i = 0; i < 3; ++i)
        tree.SetNodeCheckKind(tree.Root(i), chkRadio);
    // Root 0 is checked before the handlers are installed, so its state is set up without
    // recording events.
    tree.SetNodeCheckMark(tree.Root(0), csCheckedNormal);
    tree.OnChecking = [&](TBaseLazyTree*, PLazyNode node, TCheckState&, bool&) { events.push_back(node); };
    tree.OnChecked = [&](TBaseLazyTree*, PLazyNode node) { events.push_back(node); };
    // Checking root 2 unchecks root 0, but only root 2 is asked and told, which is why the event
    // list holds root 2 twice and nothing for root 0.
    tree.SetNodeCheckMark(tree.Root(2), csCheckedNormal);
    EXPECT_EQ(tree.Root(0)->CheckMark, csUncheckedNormal);
    EXPECT_EQ(tree.Root(2)->CheckMark, csCheckedNormal);
    EXPECT_EQ(events, (std::vector<PLazyNode>{tree.Root(2), tree.Root(2)}));
}

// Each case pairs a check kind and current state with the state a click leads to; e.g. a mixed
// tri-state box becomes checked, while a checked radio button stays checked.
TEST(Checks, NextStateOfAClick)
{
    TTestTree tree;
    struct TCase {
        TLTCheckKind Kind;
        TCheckState From;
        TCheckState To;
    } const cases[] = {
        {chkTriState, csCheckedNormal, csUncheckedNormal}, {chkTriState, csMixedNormal, csCheckedNormal},
        {chkBox, csUncheckedNormal, csCheckedNormal},      {chkRadio, csCheckedNormal, csCheckedNormal},
        {chkButton, csCheckedNormal, csUncheckedNormal},   {chkNone, csUncheckedNormal, csMixedNormal},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(tree.NextCheckMarkFor(c.Kind, c.From), c.To);
}

TEST(Checks, PressAndReleaseApplyTheStateComputedAtThePress)
{
    TTestTree tree;
    tree.SetRootNodeCount(2);
    PLazyNode box = tree.Root(0);
    tree.SetNodeCheckKind(box, chkBox);
    int asked = 0;
    tree.OnChecking = [&](TBaseLazyTree*, PLazyNode, TCheckState&, bool&) { ++asked; };
    // The press asks OnChecking once and shows the pressed form of the current state; the change
    // itself waits for the release.
    ASSERT_TRUE(tree.PressCheckControl(box));
    EXPECT_EQ(box->CheckMark, csUncheckedPressed);
    // The release applies the checked state worked out at the press without a second OnChecking
    // call.
    tree.ReleaseCheckControl(box);
    EXPECT_EQ(box->CheckMark, csCheckedNormal);
    EXPECT_EQ(asked, 1) << "the release asks nothing more for the node";
    ASSERT_TRUE(tree.PressCheckControl(box));
    // Releasing over another node drops the pending change, so the box keeps its checked state
    // instead of taking the unchecked one computed at the press.
    tree.ReleaseCheckControl(tree.Root(1)); // released elsewhere
    EXPECT_EQ(box->CheckMark, csCheckedNormal);
    // Root 1 becomes a push button; after press and release it goes back to unchecked.
    tree.SetNodeCheckKind(tree.Root(1), chkButton);
    ASSERT_TRUE(tree.PressCheckControl(tree.Root(1)));
    tree.ReleaseCheckControl(tree.Root(1));
    EXPECT_EQ(tree.Root(1)->CheckMark, csUncheckedNormal) << "a push button returns to unchecked";
}

// For each kind, state and disabled flag the table gives the image index that CheckImageIndexFor
// must return; chkNone has no image and gives -1.
TEST(Checks, ImageIndices)
{
    TTestTree tree;
    tree.SetRootNodeCount(1);
    PLazyNode node = tree.Root(0);
    struct TCase {
        TLTCheckKind Kind;
        TCheckState State;
        bool Disabled;
        int Index;
    } const cases[] = {
        {chkBox, csUncheckedNormal, false, 9},     {chkTriState, csCheckedPressed, false, 15},
        {chkBox, csCheckedNormal, true, 16},       {chkRadio, csUncheckedNormal, false, 1},
        {chkRadio, csCheckedPressed, false, 7},    {chkButton, csCheckedNormal, false, 21},
        {chkTriState, csMixedNormal, false, 17},   {chkTriState, csMixedPressed, true, 20},
        {chkNone, csUncheckedNormal, false, -1},
    };
    for (const TCase& c : cases) {
        node->CheckKind = c.Kind;
        node->CheckMark = c.State;
        // The disabled flag is carried by the nsInactive state bit, set or cleared for each case
        // on the same node.
        node->StateBits.Assign(nsInactive, c.Disabled);
        EXPECT_EQ(tree.CheckImageIndexFor(node), c.Index) << int(c.Kind) << ' ' << int(c.State);
    }
    // The check image list holds 25 images, so every index in the table lies within it.
    EXPECT_EQ(tree.CheckImages()->Count(), 25);
}

namespace {

// Four levels of tri-state boxes, two children each, all expanded: a, its first child b, b's
// first child c and c's children d and e (the others in between are named by their place).
class FourLevelChecks : public ::testing::Test {
protected:
    // OnInitNode gives every node a tri-state box and gives children only to nodes above depth 3,
    // and OnInitChildren gives each such node two, so the tree has exactly four levels.
    void SetUp() override
    {
        tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() + toCheckSupport);
        tree.OnInitNode = [this](TBaseLazyTree*, PLazyNode, PLazyNode node, TShellNodeInitStates& states) {
            node->CheckKind = chkTriState;
            if (tree.DepthOfNode(node) < 3)
                states.Include(ivsHasChildren);
        };
        tree.OnInitChildren = [](TBaseLazyTree*, PLazyNode, std::uint32_t& count) { count = 2; };
        tree.resize(300, 400);
        // The whole tree is initialised and then every node is expanded, so d and e have rows the
        // mouse can click.
        tree.ReinitializeNode(nullptr, true);
        tree.ExpandSubtree(nullptr);
        tree.Activate();
        a = tree.Root(0);
        b = tree.Child(a, 0);
        c = tree.Child(b, 0);
        d = tree.Child(c, 0);
        e = tree.Child(c, 1);
        // Each OnChecking and OnChecked call is recorded as text, so a whole click can be compared
        // with one expected list.
        tree.OnChecking = [this](TBaseLazyTree*, PLazyNode node, TCheckState&, bool&) {
            events.push_back("checking " + Name(node));
        };
        tree.OnChecked = [this](TBaseLazyTree*, PLazyNode node) { events.push_back("checked " + Name(node)); };
    }

    // Maps the five named nodes to their letters and any other node to "other", so the event lists
    // stay readable.
    std::string Name(PLazyNode node) const
    {
        for (const auto& [n, name] : {std::pair{a, "a"}, {b, "b"}, {c, "c"}, {d, "d"}, {e, "e"}})
            if (node == n)
                return name;
        return "other";
    }

    // Clicks the check box through the viewport's mouse handling at the point CheckPoint gives,
    // not through SetNodeCheckMark.
    void ClickCheckBox(PLazyNode node)
    {
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, tree.CheckPoint(node));
    }

    TInputTree tree{1};
    PLazyNode a, b, c, d, e;
    std::vector<std::string> events;
};

} // namespace

// The change rises through the ancestors, each asked on the way up and told on the way back:
// once per change, however deep the clicked node lies.
TEST_F(FourLevelChecks, OneClickTellsEachAncestorOnceOfEachChange)
{
    // One click: the node, the events it must produce in order, and the states c, b and a must
    // have afterwards.
    struct TClick {
        PLazyNode* Node;
        std::vector<std::string> Events;
        TCheckState C, B, A;
    };
    // Clicking d asks d, c, b and a going up, then tells a, b, c and d going down, each once.
    const std::vector<std::string> throughD{"checking d", "checking c", "checking b", "checking a",
                                            "checked a",  "checked b",  "checked c",  "checked d"};
    // d checked leaves c mixed because e is unchecked; checking e as well makes c checked, while b
    // and a stay mixed because their second children are unchecked; clicking d again unchecks it
    // and c is mixed once more.
    const TClick clicks[] = {
        {&d, throughD, csMixedNormal, csMixedNormal, csMixedNormal},
        {&e,
         {"checking e", "checking c", "checking b", "checking a", "checked a", "checked b", "checked c", "checked e"},
         csCheckedNormal, csMixedNormal, csMixedNormal},
        // unchecking takes the same way
        {&d, throughD, csMixedNormal, csMixedNormal, csMixedNormal},
    };
    for (const TClick& click : clicks) {
        SCOPED_TRACE(Name(*click.Node));
        events.clear();
        ClickCheckBox(*click.Node);
        EXPECT_EQ(events, click.Events);
        EXPECT_EQ(c->CheckMark, click.C);
        EXPECT_EQ(b->CheckMark, click.B);
        EXPECT_EQ(a->CheckMark, click.A);
    }
    EXPECT_FALSE(tree.TreeStates().Contains(tsCheckPropagation));
}

TEST_F(FourLevelChecks, TheLastBoxCheckedChecksEveryAncestorOnce)
{
    // Everything but d checked: d's click completes every level.
    tree.OnChecking = nullptr;
    tree.OnChecked = nullptr;
    // Checking a checks all of its descendants; unchecking d then leaves c, b and a mixed, the
    // only unchecked box being d.
    tree.SetNodeCheckMark(a, csCheckedNormal);
    tree.SetNodeCheckMark(d, csUncheckedNormal);
    ASSERT_EQ(a->CheckMark, csMixedNormal);
    std::map<std::string, int> told;
    // Counts OnChecked per node so that a node told twice would show up as a count of 2.
    tree.OnChecked = [&](TBaseLazyTree*, PLazyNode node) { ++told[Name(node)]; };
    ClickCheckBox(d);
    for (PLazyNode node : {a, b, c, d})
        EXPECT_EQ(node->CheckMark, csCheckedNormal) << Name(node);
    EXPECT_EQ(told, (std::map<std::string, int>{{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}}));
}

// An ancestor that refuses stops the change there: the nodes below it changed, the ones above
// it heard nothing, and none below hears that the change went through.
TEST_F(FourLevelChecks, AnAncestorThatRefusesStopsTheChangeThere)
{
    // Every node is asked and recorded as in SetUp, but b refuses the change.
    tree.OnChecking = [this](TBaseLazyTree*, PLazyNode node, TCheckState&, bool& allowed) {
        events.push_back("checking " + Name(node));
        allowed = node != b;
    };
    ClickCheckBox(d);
    // The asking stops at b: a is never asked and no node is told that the change went through.
    EXPECT_EQ(events, (std::vector<std::string>{"checking d", "checking c", "checking b"}));
    // d and c keep the states they took on the way up; b and a stay unchecked.
    EXPECT_EQ(d->CheckMark, csCheckedNormal);
    EXPECT_EQ(c->CheckMark, csMixedNormal);
    EXPECT_EQ(b->CheckMark, csUncheckedNormal);
    EXPECT_EQ(a->CheckMark, csUncheckedNormal);
    EXPECT_FALSE(tree.TreeStates().Contains(tsCheckPropagation));
}
