// In-place editing of string tree cells: F2 and the delayed click open the editor; Enter,
// Escape and focus loss end it; the edit's width follows its text and keeps its limits.

#include "TreeView/input/InputTestSupport.h"

#include "TreeView/Source/core/LTErrors.h"
#include "TreeView/Source/header/LTHeader.h"
#include "TreeView/Source/strings/LTStringEditLink.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A window with an editable string tree and another control to move the focus to.
struct TEditFixture {
    // The layout parents the tree and the line edit to Window, so both are destroyed with the
    // fixture.
    QWidget Window;
    TInputTree* Tree;
    QLineEdit* Other;
    // Each text passed to OnNewText, in order, so tests can tell whether an edit was applied and
    // with which text.
    std::vector<QString> NewTexts;
    int Edited = 0;
    int Cancelled = 0;

    TEditFixture()
    {
        auto* layout = new QVBoxLayout(&Window);
        Tree = new TInputTree(4);
        Other = new QLineEdit;
        layout->addWidget(Tree);
        layout->addWidget(Other);
        Window.resize(320, 260);
        Window.show();
        // The window must be active and the tree focused, so that key clicks reach the tree and
        // moving the focus to Other can end an edit.
        QApplication::setActiveWindow(&Window);
        Tree->setFocus();
        // Editing needs toEditable in the misc options.
        Tree->TreeOptions().SetMiscOptions(Tree->TreeOptions().MiscOptions() + toEditable);
        Tree->OnNewText = [this](TCustomLazyStringTree*, PLazyNode node, TColumnIndex, const QString& text) {
            NewTexts.push_back(text);
            // Also stores the new text into Names at the node's sibling index, guarded by the
            // vector's size, so the cell shows the edited text afterwards.
            if (node->SiblingIndex < Tree->Names.size())
                Tree->Names[node->SiblingIndex] = text;
        };
        Tree->OnEdited = [this](TBaseLazyTree*, PLazyNode, TColumnIndex) { ++Edited; };
        Tree->OnEditCancelled = [this](TBaseLazyTree*, TColumnIndex) { ++Cancelled; };
        Tree->SetNames({"alpha", "beta", "gamma", "delta"});
        // Lets the show and focus events run before any test sends input.
        QApplication::processEvents();
    }
    // Focuses node `index` and opens its editor with F2.
    TLTEdit* OpenWithF2(std::uint32_t index)
    {
        Tree->AssignFocusedNode(Tree->Root(index));
        QTest::keyClick(Tree, Qt::Key_F2);
        return Edit();
    }
    // The edit of the running edit (ended edits free themselves a little later).
    TLTEdit* Edit() const
    {
        // Returns the first visible TLTEdit child. An ended edit is hidden but may still exist for
        // a while, so visibility separates the running edit from finished ones.
        for (TLTEdit* edit : Tree->findChildren<TLTEdit*>())
            if (edit->isVisible())
                return edit;
        return nullptr;
    }
};

} // namespace

TEST(Editor, F2OpensTheEditorAndEnterAppliesTheText)
{
    TEditFixture f;
    TLTEdit* edit = f.OpenWithF2(1);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(f.Tree->EditorActive());
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->EditText(), "beta");
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->textCursor().selectedText(), "beta") << "the whole text is selected";
    // Typing replaces the selected text, so the new text is just "omega".
    QTest::keyClicks(edit, "omega");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(f.Tree->EditorActive());
    EXPECT_EQ(f.NewTexts, std::vector<QString>{"omega"});
    EXPECT_EQ(f.Edited, 1);
    EXPECT_TRUE(f.Tree->hasFocus()) << "the tree has the focus back";
    EXPECT_FALSE(edit->isVisible());
    // Enter on an unchanged text applies nothing.
    f.OpenWithF2(2);
    QTest::keyClick(f.Edit(), Qt::Key_Return);
    EXPECT_EQ(f.NewTexts.size(), 1u);
    // OnEdited still fires for an unchanged text; only OnNewText is skipped.
    EXPECT_EQ(f.Edited, 2);
}

TEST(Editor, TheEditHasTheStylesEditFrameUnderThemesAndASingleLineWithout)
{
    TEditFixture f;
    // Themes are on for this fixture's tree, which gives the edit the styled, sunken frame.
    ASSERT_TRUE(f.Tree->TreeStates().Contains(tsUseThemes));
    TLTEdit* edit = f.OpenWithF2(0);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(edit->frameShadow(), QFrame::Sunken);
    QTest::keyClick(edit, Qt::Key_Escape);
    TCustomLazyTreeOptions& options = f.Tree->TreeOptions();
    // Clearing toThemeAware switches tsUseThemes off, and the next edit gets a plain one-pixel
    // box.
    options.SetPaintOptions(options.PaintOptions() - toThemeAware);
    ASSERT_FALSE(f.Tree->TreeStates().Contains(tsUseThemes));
    edit = f.OpenWithF2(1);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->frameShape(), QFrame::Box);
    EXPECT_EQ(edit->frameShadow(), QFrame::Plain);
    EXPECT_EQ(edit->lineWidth(), 1);
}

TEST(Editor, EscapeDiscardsAndTabIsSwallowed)
{
    TEditFixture f;
    TLTEdit* edit = f.OpenWithF2(0);
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "x");
    // Tab neither inserts a character nor moves the focus out of the edit.
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(edit->EditText(), "x") << "no tab in the text";
    EXPECT_TRUE(edit->hasFocus());
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(f.NewTexts.empty());
    EXPECT_EQ(f.Cancelled, 1);
    EXPECT_FALSE(f.Tree->EditorActive());
    // The cell still shows its old text.
    EXPECT_EQ(f.Tree->GetCellText(f.Tree->Root(0), NoColumn), "alpha");
}

TEST(Editor, LosingTheFocusAppliesOrDiscardsByTheStringOption)
{
    TEditFixture f;
    TLTEdit* edit = f.OpenWithF2(3);
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "kept");
    // Moving the focus ends the edit; processEvents delivers the focus change.
    f.Other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(f.NewTexts, std::vector<QString>{"kept"}) << "toAutoAcceptEditChange is on by default";
    EXPECT_FALSE(f.Tree->EditorActive());
    f.Tree->StringTreeOptions().SetStringOptions(f.Tree->StringOptions() - toAutoAcceptEditChange);
    f.Tree->setFocus();
    edit = f.OpenWithF2(3);
    QTest::keyClicks(edit, "lost");
    f.Other->setFocus();
    QApplication::processEvents();
    // The second text never reaches OnNewText; the cancel handler runs instead.
    EXPECT_EQ(f.NewTexts.size(), 1u) << "discarded without the option";
    EXPECT_EQ(f.Cancelled, 1);
}

TEST(Editor, TheEditGrowsWithItsTextAndKeepsItsLimits)
{
    TEditFixture f;
    TLTEdit* edit = f.OpenWithF2(0);
    ASSERT_NE(edit, nullptr);
    const int before = edit->width();
    QTest::keyClicks(edit, "a much longer text than before");
    EXPECT_GT(edit->width(), before);
    const int grown = edit->width();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_LT(edit->width(), grown);
    // Emptied, the edit shrinks to its minimum width of 30 pixels.
    EXPECT_EQ(edit->width(), 30) << "never narrower than 30 pixels";
    QTest::keyClicks(edit, QString(400, 'w'));
    // 400 characters would overrun the tree, so the edit's right edge stops at the client width.
    EXPECT_LE(edit->geometry().right() + 1, f.Tree->ClientWidth()) << "never beyond the client area";
    QTest::keyClick(edit, Qt::Key_Escape);
    // A right-aligned narrow cell: the edit grows to the left of the cell's right edge.
    f.Tree->Header().Columns().AddColumn()->SetWidth(40);
    f.Tree->Header().Columns().ColumnAt(0)->SetAlignment(taRightJustify);
    f.Tree->Header().SetMainColumn(0);
    f.Tree->AssignFocusedColumn(0);
    // Root 0 gets an empty text, so its edit starts at the 30-pixel minimum inside the 40-pixel
    // column.
    f.Tree->SetNames({"", "b", "c", "d"});
    edit = f.OpenWithF2(0);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->width(), 30);
    const TRect text = f.Tree->NodeDisplayRect(f.Tree->Root(0), 0, true, true);
    // The edit's right edge meets the right edge of the cell's text rectangle, so in a
    // right-aligned cell the edit extends to the left.
    EXPECT_EQ(edit->geometry().right() + 1, text.Right);
}

TEST(Editor, MultiLineCellsBreakLinesAndEndWithCtrlEnter)
{
    TEditFixture f;
    // Every node initialised from now on gets ivsMultiline. ReinitializeNode applies it to
    // Root(1), and the row is made tall enough for more than one line.
    f.Tree->OnInitNode = [](TBaseLazyTree*, PLazyNode, PLazyNode, TShellNodeInitStates& s) { s.Include(ivsMultiline); };
    f.Tree->ReinitializeNode(f.Tree->Root(1), false);
    f.Tree->SetRowHeight(f.Tree->Root(1), 54);
    TLTEdit* edit = f.OpenWithF2(1);
    ASSERT_NE(edit, nullptr);
    QTest::keyClick(edit, Qt::Key_End);
    // In a multi-line cell, Return inserts a line break and the edit stays open.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, "two");
    EXPECT_TRUE(f.Tree->EditorActive());
    EXPECT_EQ(edit->EditText(), "beta\ntwo");
    // Ctrl+Return ends the edit and applies the text.
    QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(f.Tree->EditorActive());
    EXPECT_EQ(f.NewTexts, std::vector<QString>{"beta\ntwo"});
}

TEST(Editor, ADelayedClickOnTheFocusedNodeOpensTheEditor)
{
    TEditFixture f;
    f.Tree->SetEditDelay(50);
    QTest::mouseClick(f.Tree->viewport(), Qt::LeftButton, Qt::NoModifier, f.Tree->LabelPoint(f.Tree->Root(2)));
    EXPECT_EQ(f.Tree->FocusNode(), f.Tree->Root(2));
    EXPECT_FALSE(f.Tree->TreeStates().Contains(tsEditPending)) << "the first click only selects";
    QTest::mouseClick(f.Tree->viewport(), Qt::LeftButton, Qt::NoModifier, f.Tree->LabelPoint(f.Tree->Root(2)));
    // A second click on the node that already has the focus starts the delay rather than opening
    // the editor at once.
    EXPECT_TRUE(f.Tree->TreeStates().Contains(tsEditPending));
    EXPECT_FALSE(f.Tree->EditorActive());
    // Waits three times the 50 ms delay.
    QTest::qWait(150);
    EXPECT_TRUE(f.Tree->EditorActive()) << "after EditDelay";
    ASSERT_NE(f.Edit(), nullptr);
    QTest::keyClick(f.Edit(), Qt::Key_Escape);
    // A double click in between cancels the pending edit.
    QTest::mouseClick(f.Tree->viewport(), Qt::LeftButton, Qt::NoModifier, f.Tree->LabelPoint(f.Tree->Root(2)));
    QTest::mouseDClick(f.Tree->viewport(), Qt::LeftButton, Qt::NoModifier, f.Tree->LabelPoint(f.Tree->Root(2)));
    QTest::qWait(150);
    // The double click cleared the pending edit, so the delay passes with no editor opened.
    EXPECT_FALSE(f.Tree->EditorActive());
}

TEST(Editor, AHandlerThatGivesNoLinkIsAnError)
{
    TEditFixture f;
    // The handler leaves the link unset, which BeginNodeEdit rejects with ELazyTreeError.
    f.Tree->OnCreateEditor = [](TBaseLazyTree*, PLazyNode, TColumnIndex, PLTEditLink&) {};
    try {
        f.Tree->BeginNodeEdit(f.Tree->Root(0), NoColumn);
        FAIL() << "no error";
    } catch (const ELazyTreeError& e) {
        EXPECT_EQ(e.HelpContext(), 2000);
        EXPECT_STREQ(e.what(), "Edit link must not be nil.");
    }
}

TEST(Editor, AFailingNewTextHandlerLeavesTheEditOpen)
{
    TEditFixture f;
    TLTEdit* edit = f.OpenWithF2(0);
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "boom");
    // The handler is replaced after the typing, so committing the changed text raises.
    f.Tree->OnNewText = [](TCustomLazyStringTree*, PLazyNode, TColumnIndex, const QString&) {
        throw Exception("refused");
    };
    EXPECT_THROW(f.Tree->CommitNodeEdit(), Exception);
    EXPECT_TRUE(f.Tree->EditorActive()) << "the link is not finished";
    f.Tree->OnNewText = nullptr;
    // With the throwing handler removed, the same edit commits normally.
    EXPECT_TRUE(f.Tree->CommitNodeEdit()) << "and can end again";
    EXPECT_FALSE(f.Tree->EditorActive());
}

// The header's menu stops the tree's automatic scrolling but not an edit the user asked for: a
// right click in the header while an edit waits for its delay shows the menu and the edit waits on.
TEST(Editor, TheHeadersMenuLeavesAWaitingEditWaiting)
{
    TEditFixture f;
    // The header must be visible to take the right click; the added column and main column give it
    // something to click on.
    f.Tree->Header().SetOptions(f.Tree->Header().Options() + hoVisible);
    f.Tree->Header().Columns().AddColumn()->SetWidth(200);
    f.Tree->Header().SetMainColumn(0);
    QMenu menu;
    menu.addAction(QStringLiteral("Columns"));
    f.Tree->Header().SetPopupMenu(&menu);
    QApplication::processEvents();
    // A long delay keeps the edit pending while the header is clicked.
    f.Tree->SetEditDelay(300);
    const QPoint label = f.Tree->LabelPoint(f.Tree->Root(2));
    QTest::mouseClick(f.Tree->viewport(), Qt::LeftButton, Qt::NoModifier, label);
    QTest::mouseClick(f.Tree->viewport(), Qt::LeftButton, Qt::NoModifier, label);
    ASSERT_TRUE(f.Tree->TreeStates().Contains(tsEditPending));
    QWidget* header = f.Tree->Header().Widget();
    const QPoint inHeader(50, f.Tree->Header().Height() / 2);
    // Presses and releases halfway down the header, 50 pixels from its left edge.
    QTest::mousePress(header, Qt::RightButton, {}, inHeader);
    QTest::mouseRelease(header, Qt::RightButton, {}, inHeader);
    EXPECT_TRUE(menu.isVisible()) << "the header's menu";
    EXPECT_TRUE(f.Tree->TreeStates().Contains(tsEditPending)) << "the edit still waits";
    menu.close();
}
