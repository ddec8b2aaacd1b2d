// The in-place editing protocol: who may edit, the edit link's answers, and the events around
// starting, committing and cancelling.

#include "TreeView/TreeTestSupport.h"

#include "TreeView/Source/header/LTHeader.h"

#include "TreeView/Source/core/LTErrors.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each switch sets one of the link's answers, Calls records the order in which the tree calls the
// link, and Placed counts PlaceEditor calls while LastPlace keeps the last rectangle.
struct TFakeLink : ILTEditLink {
    bool Attach = true;
    bool Show = true;
    bool Conclude = true;
    bool Abandon = true;
    int Placed = 0;
    TRect LastPlace;
    std::vector<std::string> Calls;

    bool ShowEditor() override
    {
        Calls.push_back("show");
        return Show;
    }
    bool AbandonEdit() override
    {
        Calls.push_back("abandon");
        return Abandon;
    }
    bool ConcludeEdit() override
    {
        Calls.push_back("conclude");
        return Conclude;
    }
    bool AttachToCell(TBaseLazyTree*, PLazyNode, TColumnIndex) override
    {
        Calls.push_back("attach");
        return Attach;
    }
    TRect EditorBounds() override { return {}; }
    void RelayMessage(TMessage&) override {}
    void PlaceEditor(const TRect& r) override
    {
        ++Placed;
        LastPlace = r;
    }
};

class EditingFixture : public ::testing::Test {
protected:
    // Every test starts from an editable tree of three roots whose OnCreateEditor hands out the
    // same fake link, with OnEdited and OnEditCancelled counted.
    void SetUp() override
    {
        tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() + toEditable);
        tree.SetRootNodeCount(3);
        link = std::make_shared<TFakeLink>();
        tree.OnCreateEditor = [this](TBaseLazyTree*, PLazyNode, TColumnIndex, PLTEditLink& out) { out = link; };
        tree.OnEdited = [this](TBaseLazyTree*, PLazyNode, TColumnIndex) { ++edited; };
        tree.OnEditCancelled = [this](TBaseLazyTree*, TColumnIndex) { ++cancelled; };
    }

    TTestTree tree;
    std::shared_ptr<TFakeLink> link;
    int edited = 0;
    int cancelled = 0;
};

} // namespace

// Starting an edit focuses the node and calls attach and then show, placing the editor at least
// once. Finishing fires OnEdited once and cancelling a second edit fires OnEditCancelled once;
// each leaves no editor active.
TEST_F(EditingFixture, BeginCommitAndCancel)
{
    ASSERT_TRUE(tree.BeginNodeEdit(tree.Root(1), NoColumn));
    EXPECT_EQ(tree.FocusNode(), tree.Root(1));
    EXPECT_TRUE(tree.EditorActive());
    EXPECT_EQ(link->Calls, (std::vector<std::string>{"attach", "show"}));
    EXPECT_GE(link->Placed, 1);
    EXPECT_TRUE(tree.FinishNodeEdit());
    EXPECT_EQ(edited, 1);
    EXPECT_FALSE(tree.EditorActive());
    ASSERT_TRUE(tree.BeginNodeEdit(tree.Root(2), NoColumn));
    EXPECT_TRUE(tree.CancelNodeEdit());
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(tree.EditorActive());
}

// Without toEditable the edit is refused before the link is touched at all.
TEST_F(EditingFixture, NoEditingWithoutTheOption)
{
    tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() - toEditable);
    EXPECT_FALSE(tree.BeginNodeEdit(tree.Root(0), NoColumn));
    EXPECT_TRUE(link->Calls.empty());
}

// Only columns 0 and 1 exist: column 1 is refused by OnEditing and returns false, while column 2,
// which does not exist, raises EAssertionFailed.
TEST_F(EditingFixture, OnEditingMayRefuseOneColumn)
{
    TLazyTreeColumns& columns = tree.Header().Columns();
    columns.AddColumn();
    columns.AddColumn();
    tree.OnEditing = [](TBaseLazyTree*, PLazyNode, TColumnIndex column, bool& allowed) { allowed = column != 1; };
    EXPECT_FALSE(tree.BeginNodeEdit(tree.Root(0), 1));
    EXPECT_TRUE(tree.BeginNodeEdit(tree.Root(0), 0));
    EXPECT_THROW(tree.BeginNodeEdit(tree.Root(0), 2), EAssertionFailed);
}

// While ConcludeEdit answers no, moving the focus fails and the edit stays; once it answers yes,
// the same move ends the edit and moves the focus.
TEST_F(EditingFixture, AnEditorThatRefusesToEndBlocksTheFocusChange)
{
    ASSERT_TRUE(tree.BeginNodeEdit(tree.Root(0), NoColumn));
    link->Conclude = false;
    tree.AssignFocusedNode(tree.Root(2));
    EXPECT_EQ(tree.FocusNode(), tree.Root(0));
    EXPECT_TRUE(tree.EditorActive());
    link->Conclude = true;
    tree.AssignFocusedNode(tree.Root(2));
    EXPECT_EQ(tree.FocusNode(), tree.Root(2));
    EXPECT_FALSE(tree.EditorActive());
}

// A link that will not attach, or attaches but will not show, makes BeginNodeEdit return false and
// leaves no editor active.
TEST_F(EditingFixture, ALinkThatRefusesToAttachOrShowEndsTheEdit)
{
    link->Attach = false;
    EXPECT_FALSE(tree.BeginNodeEdit(tree.Root(0), NoColumn));
    link->Attach = true;
    link->Show = false;
    EXPECT_FALSE(tree.BeginNodeEdit(tree.Root(1), NoColumn));
    EXPECT_FALSE(tree.EditorActive());
}

// A handler that leaves the link null makes BeginNodeEdit raise ELazyTreeError with help context
// 2000 and this text.
TEST_F(EditingFixture, ACreateHandlerWithoutALinkRaisesError2000)
{
    tree.OnCreateEditor = [](TBaseLazyTree*, PLazyNode, TColumnIndex, PLTEditLink&) {};
    try {
        tree.BeginNodeEdit(tree.Root(0), NoColumn);
        FAIL() << "no error";
    } catch (const ELazyTreeError& e) {
        EXPECT_EQ(e.HelpContext(), 2000);
        EXPECT_STREQ(e.what(), "Edit link must not be nil.");
    }
}

// Destroying the tree mid-edit makes abandon the link's last call, and afterwards only the fixture
// still holds the link.
TEST_F(EditingFixture, DestroyingTheTreeDuringAnEditCancelsIt)
{
    auto doomed = std::make_unique<TTestTree>();
    doomed->TreeOptions().SetMiscOptions(doomed->TreeOptions().MiscOptions() + toEditable);
    doomed->SetRootNodeCount(1);
    doomed->OnCreateEditor = [this](TBaseLazyTree*, PLazyNode, TColumnIndex, PLTEditLink& out) { out = link; };
    ASSERT_TRUE(doomed->BeginNodeEdit(doomed->Root(0), NoColumn));
    doomed.reset();
    EXPECT_EQ(link->Calls.back(), "abandon");
    EXPECT_EQ(link.use_count(), 1) << "the tree dropped its reference";
}

// With 100 roots the tree can scroll; moving by 30 pixels places the editor again.
TEST_F(EditingFixture, ScrollingMovesTheEditor)
{
    tree.SetRootNodeCount(100);
    ASSERT_TRUE(tree.BeginNodeEdit(tree.Root(1), NoColumn));
    const int before = link->Placed;
    tree.SetOffsetY(-30);
    EXPECT_GT(link->Placed, before);
}

// One layout direction and alignment, with the column edge the editor must reach.
struct TGridEditorCase {
    const char* Name;
    Qt::LayoutDirection Direction;
    TAlignment Alignment;
    // The column edge the editor is widened to.
    bool ToRightEdge;
};

class GridEditor : public EditingFixture, public ::testing::WithParamInterface<TGridEditorCase> {};

// Under grid extensions the editor fills the cell from the text towards the edge the text grows to.
TEST_P(GridEditor, ExtendsFromTheTextToTheColumnEdgeItsReadingGrowsTo)
{
    // Column 1 is 120 pixels wide after another 120-pixel column, and the tree's text width is 20,
    // so the editor must span at least those 20 pixels and reach one of the column's edges.
    const TGridEditorCase& c = GetParam();
    tree.setLayoutDirection(c.Direction);
    tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() + toGridExtensions);
    tree.ContentWidth = 20;
    TLazyTreeColumns& columns = tree.Header().Columns();
    columns.AddColumn()->SetWidth(120);
    TLazyTreeColumn* column = columns.AddColumn();
    column->SetWidth(120);
    column->SetAlignment(c.Alignment);
    // The column's reading order follows the tree's layout direction.
    ASSERT_EQ(column->BiDiMode() != TBiDiMode::bdLeftToRight, c.Direction == Qt::RightToLeft);
    ASSERT_TRUE(tree.BeginNodeEdit(tree.Root(0), 1));
    int left = 0;
    int right = 0;
    columns.ColumnEdges(1, left, right);
    const TRect& r = link->LastPlace;
    // Only one edge is compared: the right one when ToRightEdge is set, otherwise the left one.
    EXPECT_EQ(c.ToRightEdge ? r.Right : r.Left, c.ToRightEdge ? right : left);
    EXPECT_GE(r.Width(), tree.ContentWidth) << "the text stays inside";
    EXPECT_TRUE(r.Left >= left && r.Right <= right) << "and the editor inside the column";
}

// Left-aligned text in left-to-right layout and right-aligned text in right-to-left layout reach
// the right edge; every other case, centred ones included, reaches the left edge.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridEditor,
    ::testing::Values(TGridEditorCase{"LeftToRightLeftAligned", Qt::LeftToRight, TAlignment::taLeftJustify, true},
                      TGridEditorCase{"LeftToRightRightAligned", Qt::LeftToRight, TAlignment::taRightJustify, false},
                      TGridEditorCase{"LeftToRightCentred", Qt::LeftToRight, TAlignment::taCenter, false},
                      TGridEditorCase{"RightToLeftLeftAligned", Qt::RightToLeft, TAlignment::taLeftJustify, false},
                      TGridEditorCase{"RightToLeftRightAligned", Qt::RightToLeft, TAlignment::taRightJustify, true},
                      TGridEditorCase{"RightToLeftCentred", Qt::RightToLeft, TAlignment::taCenter, false}),
    [](const ::testing::TestParamInfo<TGridEditorCase>& info) { return std::string(info.param.Name); });
