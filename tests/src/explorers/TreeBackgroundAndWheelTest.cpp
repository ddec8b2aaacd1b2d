// The trees of the explorer and code windows: the background picture "B1" that they show, and
// the wheel that scrolls a tree only while it has the focus (or goes to the window's focused
// tree).

#include "src/explorers/ExplorerTestSupport.h"

#include "code/zuCodeTree.h"
#include "explorers/zuProgramBitmaps.h"
#include "explorers/zuWheelFocusGuard.h"
#include "windows/zuToolWindowForm.h"

#include "ExLib/run/docking/vsnet/ExDockVSNetStyle.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <set>

#include <gtest/gtest.h>

namespace {

bool FocusTreeWindowPart(QWidget* widget)
{
    widget->activateWindow();
    widget->setFocus(Qt::OtherFocusReason);
    return WaitUntil([widget] { return QApplication::focusWidget() == widget; }, 3000);
}

void TurnWheelOver(QWidget& widget)
{
    const QPointF at(5, 5);
    QWheelEvent wheel(at, widget.mapToGlobal(at), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&widget, &wheel);
}

void TurnWheelOver(QAbstractScrollArea& view)
{
    TurnWheelOver(*view.viewport());
}

// A code tree of 300 rows in a shown window, with an edit beside it to hold the focus.
class CodeTreeWindow : public ::testing::Test {
protected:
    CodeTreeWindow()
    {
        Style = new TExDockVSNetStyle(&Owner);
        Form = std::make_unique<TToolWindowForm>("CodeWindow", "Code", Style);
        Choice = new QComboBox(Form.get());
        Choice->addItems({"one", "two", "three"});
        Tree = CreateCodeTree(*Form, "Tree1", 4, nullptr, [](PLazyNode) { return -1; }, {Choice});
        Tree->SetRootNodeCount(300);
        Edit = new QLineEdit(Form.get());
        Form->resize(300, 400);
        Form->show();
    }

    TExForm Owner{nullptr};
    TExDockVSNetStyle* Style;
    std::unique_ptr<TToolWindowForm> Form;
    QComboBox* Choice;
    TLazyStringTree* Tree;
    QLineEdit* Edit;
};

} // namespace

TEST(ProgramBitmaps, TheBackgroundTileRepeatsWithoutSeamsAndOtherNamesHaveNoBitmap)
{
    const QImage tile = ProgramBitmap("B1");
    ASSERT_FALSE(tile.isNull());
    // The bands run diagonally: a pixel's colour depends on x + y only, across the tile's edges too.
    const int size = tile.width();
    ASSERT_EQ(tile.height(), size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            ASSERT_EQ(tile.pixel(x, y), tile.pixel((x + y) % size, 0)) << x << "," << y;
    EXPECT_TRUE(ProgramBitmap("B2").isNull());
    EXPECT_TRUE(ProgramBitmap("").isNull());
}

TEST_F(CodeTreeWindow, TheTreeShowsTheBackgroundPicture)
{
    Tree->SetRootNodeCount(3);
    EXPECT_TRUE(ShowsBackgroundPicture(*Tree));
}

TEST_F(CodeTreeWindow, TheWheelScrollsTheTreeOnlyWhileItHasTheFocus)
{
    ASSERT_TRUE(FocusTreeWindowPart(Edit));
    TurnWheelOver(*Tree);
    EXPECT_EQ(Tree->OffsetY(), 0) << "dropped while the edit has the focus";
    ASSERT_TRUE(FocusTreeWindowPart(Tree));
    TurnWheelOver(*Tree);
    EXPECT_LT(Tree->OffsetY(), 0);
}

TEST_F(CodeTreeWindow, AWheelOverAnUnfocusedTreeScrollsTheFocusedOne)
{
    auto* other = new TLazyStringTree(Form.get(), Form.get());
    other->SetRootNodeCount(300);
    other->setGeometry(0, 0, 200, 200);
    other->show();
    new TWheelFocusGuard(Form.get(), {Tree, other});
    ASSERT_TRUE(FocusTreeWindowPart(Tree));
    TurnWheelOver(*other);
    EXPECT_EQ(other->OffsetY(), 0);
    EXPECT_LT(Tree->OffsetY(), 0);
}

TEST_F(CodeTreeWindow, AWheelOverTheWindowsDropDownScrollsTheFocusedTreeOrIsDropped)
{
    ASSERT_TRUE(FocusTreeWindowPart(Edit));
    TurnWheelOver(*Choice);
    EXPECT_EQ(Choice->currentIndex(), 0) << "dropped while the tree lacks the focus";
    EXPECT_EQ(Tree->OffsetY(), 0);
    ASSERT_TRUE(FocusTreeWindowPart(Tree));
    TurnWheelOver(*Choice);
    EXPECT_EQ(Choice->currentIndex(), 0);
    EXPECT_LT(Tree->OffsetY(), 0);
}
