// Drop-down windows as they are drawn: a divider shows no text, and the items from a break on
// stand in a column of their own, where the mouse and the arrow keys find them.

#include "Platform/controls/Menus.h"

#include "support/MenuRecordingStyle.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// Each test gets a fresh popup holding the eight items made in the constructor, with the recording
// style set on its menu window. The destructor closes the window and resets the style to nullptr
// before the style member is destroyed along with the fixture.
struct MenuFixture : ::testing::Test {
    TPopupMenu popup{nullptr};
    std::map<std::string, TMenuItem*> items;
    std::vector<std::string> clicked;
    MenuRecordingStyle style;

    // items maps each caption to its item. Each OnClick appends its caption to clicked, so a test
    // can read which items were chosen and in what order.
    MenuFixture()
    {
        // Two columns: "A1".."A4" with a divider after "A2", then "B1".."B3".
        for (const char* caption : {"A1", "A2", "-", "A3", "A4", "B1", "B2", "B3"}) {
            auto* item = new TMenuItem(&popup);
            item->SetCaption(caption);
            item->OnClick = [this, caption](TObject*) { clicked.push_back(caption); };
            popup.Items()->Add(item);
            items[caption] = item;
        }
        // The break on B1 starts the second column at B1.
        items["B1"]->SetBreak(TMenuBreak::mbBreak);
        popup.Menu()->setStyle(&style);
    }
    ~MenuFixture() override
    {
        popup.Menu()->close();
        popup.Menu()->setStyle(nullptr);
    }
    QMenu& Window() { return *popup.Menu(); }
    void Open()
    {
        // Clears the record before showing, so it holds only this opening's painting. repaint
        // forces a full paint through the style.
        style.Items.clear();
        Window().popup(QPoint(50, 50));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Window()));
        Window().repaint();
    }
    // Returns the first drawn entry with that text. When none matches it records a failure and
    // returns an empty entry, so the test goes on with an empty rectangle.
    MenuRecordingStyle::Drawn DrawnItem(const QString& text) const
    {
        for (const MenuRecordingStyle::Drawn& drawn : style.Items)
            if (drawn.Text == text)
                return drawn;
        ADD_FAILURE() << "not drawn: " << text.toStdString();
        return {};
    }
    // Uses the geometry the window reports for the item's action, the same geometry that mouse
    // hits are tested against.
    QPoint CentreOf(const char* caption) { return MenuItemGeometry(Window(), items[caption]->Action()).center(); }
};

} // namespace

TEST_F(MenuFixture, TheItemsFromABreakOnStandInAColumnOfTheirOwn)
{
    Open();
    const QRect a1 = DrawnItem("A1").Rect;
    const QRect a4 = DrawnItem("A4").Rect;
    const QRect b1 = DrawnItem("B1").Rect;
    const QRect b3 = DrawnItem("B3").Rect;
    EXPECT_EQ(b1.top(), a1.top()) << "the new column starts at the top";
    EXPECT_GT(b1.left(), a1.right()) << "to the right of the first column";
    EXPECT_EQ(b3.left(), b1.left());
    EXPECT_GT(b3.top(), b1.top());
    EXPECT_EQ(a4.left(), a1.left());
    // The window holds column A, which is five rows counting the divider. It is shorter than three
    // more rows below A4, so the eight rows are not stacked in one column.
    EXPECT_GE(Window().height(), a4.bottom()) << "the window holds the longer column";
    EXPECT_LT(Window().height(), a4.bottom() + b3.height() * 3) << "and not one column of all items";
    EXPECT_GE(Window().width(), b1.right());
    // The geometry reported for hit testing equals the rectangle where B2 was drawn.
    EXPECT_EQ(MenuItemGeometry(Window(), items["B2"]->Action()), DrawnItem("B2").Rect);

    // Without the break the window is one column again.
    Window().close();
    items["B1"]->SetBreak(TMenuBreak::mbNone);
    Open();
    EXPECT_EQ(DrawnItem("B1").Rect.left(), DrawnItem("A1").Rect.left());
    EXPECT_GT(DrawnItem("B1").Rect.top(), DrawnItem("A4").Rect.top());
}

TEST_F(MenuFixture, ADividerIsDrawnWithoutText)
{
    for (const bool columns : {false, true}) {
        SCOPED_TRACE(columns ? "in columns" : "in one column");
        // The same checks run with the window in one column and in two.
        items["B1"]->SetBreak(columns ? TMenuBreak::mbBreak : TMenuBreak::mbNone);
        Open();
        std::optional<MenuRecordingStyle::Drawn> divider;
        for (const MenuRecordingStyle::Drawn& drawn : style.Items)
            if (drawn.Separator)
                divider = drawn;
        ASSERT_TRUE(divider);
        EXPECT_EQ(divider->Text, QString());
        EXPECT_TRUE(items["-"]->IsLine());
        // Nothing as dark as text lies in the divider's row.
        const QImage image = Window().grab().toImage();
        int dark = 0;
        // Counts the pixels in the divider's rectangle, edges included, whose grey level is below
        // 100; any such pixel would be text.
        for (int y = divider->Rect.top(); y <= divider->Rect.bottom(); ++y)
            for (int x = divider->Rect.left(); x <= divider->Rect.right(); ++x)
                dark += qGray(image.pixel(x, y)) < 100;
        EXPECT_EQ(dark, 0);
        Window().close();
    }
}

TEST_F(MenuFixture, TheMouseAndTheArrowKeysFindTheItemsInTheirColumns)
{
    Open();
    // Moving over B2's centre makes it the active action. The click then calls its OnClick and
    // closes the window.
    QTest::mouseMove(&Window(), CentreOf("B2"));
    EXPECT_EQ(Window().activeAction(), items["B2"]->Action());
    QTest::mouseClick(&Window(), Qt::LeftButton, {}, CentreOf("B2"));
    EXPECT_EQ(clicked, std::vector<std::string>{"B2"});
    EXPECT_FALSE(Window().isVisible()) << "a chosen item closes the window";

    Open();
    Window().setActiveAction(items["A1"]->Action());
    // Right from A1 goes to B1, the top of the next column. Down then goes to B2, Left from B2
    // lands on A2 beside it, and Return chooses A2.
    QTest::keyClick(&Window(), Qt::Key_Right);
    EXPECT_EQ(Window().activeAction(), items["B1"]->Action());
    QTest::keyClick(&Window(), Qt::Key_Down);
    EXPECT_EQ(Window().activeAction(), items["B2"]->Action());
    QTest::keyClick(&Window(), Qt::Key_Left);
    EXPECT_EQ(Window().activeAction(), items["A2"]->Action()) << "the nearest item of the column beside";
    QTest::keyClick(&Window(), Qt::Key_Return);
    EXPECT_EQ(clicked, (std::vector<std::string>{"B2", "A2"}));
}
