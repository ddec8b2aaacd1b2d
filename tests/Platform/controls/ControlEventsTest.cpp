// Events that every control and the combo box publish, raised by real input: the context menu a
// click of the right button or the menu key asks for, and the combo box's list dropping down and
// closing up.

#include "Platform/controls/Forms.h"
#include "Platform/controls/Menus.h"
#include "Platform/controls/StdCtrls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A memo shows its own edit menu on a right click; the test answers it by closing it.
struct ContextFixture : ::testing::Test {
    TCustomForm form{nullptr};
    TCustomMemo* memo = new TCustomMemo(&form, &form);

    ContextFixture()
    {
        form.setGeometry(100, 100, 300, 200);
        memo->setGeometry(10, 10, 200, 100);
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    // Asks for the context menu as the window system does; whether a menu of the memo showed.
    bool AskForMenu(QContextMenuEvent::Reason reason, QPoint at)
    {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            if (QWidget* menu = QApplication::activePopupWidget()) {
                shown = true;
                menu->close();
            }
        });
        QContextMenuEvent event(reason, at, memo->viewport()->mapToGlobal(at));
        QApplication::sendEvent(memo->viewport(), &event);
        QApplication::processEvents();
        return shown;
    }
};

} // namespace

TEST_F(ContextFixture, OnContextPopupHearsOfTheMenuAndMayKeepTheControlsOwnFromShowing)
{
    std::vector<TPoint> asked;
    bool handle = true;
    memo->OnContextPopup = [&](TObject*, TPoint at, bool& handled) {
        asked.push_back(at);
        handled = handle;
    };
    EXPECT_FALSE(AskForMenu(QContextMenuEvent::Mouse, QPoint(20, 30)));
    EXPECT_FALSE(AskForMenu(QContextMenuEvent::Keyboard, QPoint(5, 5)));
    EXPECT_EQ(asked, (std::vector<TPoint>{{20, 30}, {-1, -1}})) << "from the keyboard at (-1, -1)";

    handle = false;
    EXPECT_TRUE(AskForMenu(QContextMenuEvent::Mouse, QPoint(20, 30))) << "unhandled, the memo's own menu shows";
    EXPECT_EQ(asked.size(), 3U);

    // A real click of the right button asks for it too (through the window, as the window
    // system delivers it).
    asked.clear();
    handle = true;
    QTest::mouseClick(form.windowHandle(), Qt::RightButton, {}, memo->viewport()->mapTo(&form, QPoint(40, 20)));
    EXPECT_EQ(asked, (std::vector<TPoint>{{40, 20}}));
}

TEST(ComboBoxEvents, TheListDroppingDownAndClosingUpRaiseOnDropDownAndOnCloseUp)
{
    TCustomForm form(nullptr);
    form.setGeometry(100, 100, 300, 200);
    auto* combo = new TCustomComboBox(&form, &form);
    combo->setGeometry(10, 10, 150, 24);
    for (const char* item : {"one", "two", "three"})
        combo->Items().Add(item);
    std::vector<std::string> log;
    combo->OnDropDown = [&](TObject*) {
        log.push_back("drop down");
        combo->Items().Add("added on dropping"); // the handler may fill the list it shows
    };
    combo->OnCloseUp = [&](TObject*) { log.push_back("close up"); };
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(140, 12));
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->view()->isVisible(); }));
    EXPECT_EQ(log, std::vector<std::string>{"drop down"});
    EXPECT_EQ(combo->view()->model()->rowCount(), 4);
    QTest::keyClick(combo->view(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !combo->view()->isVisible(); }));
    EXPECT_EQ(log, (std::vector<std::string>{"drop down", "close up"}));
    combo->hidePopup();
    EXPECT_EQ(log.size(), 2U) << "a list that is not down does not close up again";
}
