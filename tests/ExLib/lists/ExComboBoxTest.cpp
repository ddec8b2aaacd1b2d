// The combo box: placeholder, read-only mode, pixel cap, owner-drawn measuring and drawing,
// searching, sorting with its own item list, and the rows of a linked provider.

#include "ExLib/data/DataTestProvider.h"

#include "ExLib/run/lists/ExComboBox.h"

#include "Platform/controls/Forms.h"
#include "Platform/core/Exceptions.h"
#include "Platform/graphics/Colors.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A form holding the combo box and a second focusable control; moving the focus to other is what
// makes the combo box lose it. The four fruits are added unsorted.
struct ExComboFixture : ::testing::Test {
    TCustomForm form{nullptr};
    TExComboBox* combo = new TExComboBox(&form, &form);
    TWinControl* other = new TWinControl(&form, &form);

    ExComboFixture()
    {
        form.resize(300, 200);
        combo->SetBounds(10, 10, 150, 24);
        other->SetBounds(10, 100, 50, 20);
        other->setFocusPolicy(Qt::StrongFocus);
        for (const char* s : {"Apple", "Banana", "Cherry", "Blueberry"})
            combo->Items().Add(s);
    }
    // Focus only takes effect in a shown, active window, so tests that move the focus call this
    // first.
    void ShowAndActivate()
    {
        form.show();
        QApplication::setActiveWindow(&form);
    }
    // Builds an enabled row 150×20 in the combo box's font, matching the width of the field.
    QStyleOptionViewItem RowOption(int row) const
    {
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 150, 20);
        option.state = QStyle::State_Enabled;
        option.font = combo->font();
        (void)row;
        return option;
    }
    QModelIndex Row(int row) const { return combo->model()->index(row, 0); }
};

} // namespace

TEST_F(ExComboFixture, APlaceholderShowsWhileTheFieldIsEmptyAndUnfocused)
{
    ShowAndActivate();
    other->SetFocus();
    // With empty text and the focus elsewhere, the placeholder is displayed in the grey-text
    // colour while Text stays empty.
    combo->SetEmptyValue("Type a fruit");
    EXPECT_TRUE(combo->ShowingEmptyValue());
    EXPECT_EQ(combo->Text(), "");
    EXPECT_EQ(combo->DisplayedText(), "Type a fruit");
    EXPECT_EQ(combo->lineEdit()->palette().color(QPalette::PlaceholderText), ToQColor(ColorToRGB(clGrayText)));

    // Gaining the focus hides the placeholder, and losing it shows the placeholder again.
    combo->SetFocus();
    EXPECT_FALSE(combo->ShowingEmptyValue());
    EXPECT_EQ(combo->DisplayedText(), "");
    other->SetFocus();
    EXPECT_TRUE(combo->ShowingEmptyValue());

    // Any text suppresses the placeholder, whatever the focus.
    combo->SetText("Kiwi");
    EXPECT_FALSE(combo->ShowingEmptyValue());
    EXPECT_EQ(combo->Text(), "Kiwi");
    combo->SetFocus();
    other->SetFocus(); // not empty: no placeholder
    EXPECT_FALSE(combo->ShowingEmptyValue());
}

TEST_F(ExComboFixture, AReadOnlyComboBoxChangesNeitherTextNorSelection)
{
    ShowAndActivate();
    combo->SetItemIndex(1);
    combo->SetReadOnly(true);
    // Typing, the navigation keys, Alt+Down, a click near the arrow at the right and a wheel turn
    // must all leave item 1 selected. The list must stay closed and the focus must remain on the
    // combo box.
    QTest::keyClicks(combo->lineEdit(), "xyz");
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_F4, Qt::Key_PageDown, Qt::Key_End})
        QTest::keyClick(combo, key);
    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(140, 12));
    QWheelEvent wheel(QPointF(50, 12), combo->mapToGlobal(QPointF(50, 12)), {}, QPoint(0, -120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(combo, &wheel);
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(combo->Text(), "Banana");
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_TRUE(combo->hasFocus());

    // Once the combo box is writable again, Down moves from item 1 to item 2.
    combo->SetReadOnly(false);
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->ItemIndex(), 2);
}

TEST_F(ExComboFixture, ChoosingAnItemWithTheKeysOrTheListClicksAndSelects)
{
    int clicks = 0, selects = 0;
    combo->OnClick = [&](TObject*) { ++clicks; };
    combo->OnSelect = [&](TObject*) { ++selects; };
    ShowAndActivate();
    combo->SetFocus();
    // With nothing selected, Down selects item 0 and raises OnClick and OnSelect once each.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->ItemIndex(), 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(selects, 1);

    // Choosing in the open list with Down and Return counts as a second choice.
    combo->showPopup();
    QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    EXPECT_EQ(combo->Text(), "Banana");
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(selects, 2);

    // Writing the text or the index from code chooses nothing.
    combo->SetItemIndex(2);
    combo->SetText("Apple");
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(selects, 2);
}

TEST_F(ExComboFixture, ThePixelCapCutsTheTextWhenItIsSetButNotWhileTyping)
{
    const std::string longText = "A text that is far wider than fifty pixels in any font";
    // The text is set first and the 50-pixel cap afterwards, so setting the cap cuts the current
    // text.
    combo->SetText(longText);
    combo->MaxPixel().SetLength(50);
    TCanvas canvas;
    canvas.Font().Assign(combo->Font());
    // The cut text is the longest prefix that fits: it is at most 50 pixels wide, and one more
    // character would exceed that.
    const std::string cut = combo->Text();
    EXPECT_LE(canvas.TextWidth(cut), 50);
    EXPECT_GT(canvas.TextWidth(cut + longText[cut.size()]), 50);
    EXPECT_EQ(longText.substr(0, cut.size()), cut);

    ShowAndActivate();
    combo->SetFocus();
    // Characters typed at the end are appended past the cap without being cut.
    combo->lineEdit()->end(false);
    QTest::keyClicks(combo->lineEdit(), "more");
    EXPECT_EQ(combo->Text(), cut + "more");

    // A drop-down list is never cut.
    combo->SetStyle(TComboBoxStyle::csDropDownList);
    combo->SetItemIndex(3);
    combo->MaxPixel().SetLength(10);
    EXPECT_EQ(combo->Text(), "Blueberry");
}

TEST_F(ExComboFixture, ClearingTheItemsKeepsTheText)
{
    // Items().Clear removes only the list entries; the text in the field is kept.
    combo->SetText("Typed");
    combo->Items().Clear();
    EXPECT_EQ(combo->Items().Count(), 0);
    EXPECT_EQ(combo->Text(), "Typed");
}

TEST_F(ExComboFixture, OwnerDrawnHeightsComeFromTheEventAndBeforeDrawAsksAgainAtEachDraw)
{
    combo->SetStyle(TComboBoxStyle::csOwnerDrawVariable);
    std::vector<int> asked;
    // Each measured row reports 20 plus its index, so row 2 is 22 high and index -1 gives 19.
    combo->OnMeasureItem = [&](TWinControlCore*, int index, int& height) {
        asked.push_back(index);
        height = 20 + index;
    };
    QAbstractItemDelegate* delegate = combo->view()->itemDelegate();
    EXPECT_EQ(delegate->sizeHint(RowOption(2), Row(2)).height(), 22);
    EXPECT_EQ(delegate->sizeHint(RowOption(3), Row(3)).height(), 23);
    // Only the rows whose size was asked for were measured, in that order.
    EXPECT_EQ(asked, (std::vector<int>{2, 3}));

    // In before-draw mode, sizeHint returns ItemHeight until the row is drawn. Each paint measures
    // the row again, and afterwards the height found by painting is used.
    combo->SetMeasureStyle(TExComboBoxMeasureStyle::cmsBeforeDraw);
    asked.clear();
    EXPECT_EQ(delegate->sizeHint(RowOption(1), Row(1)).height(), combo->ItemHeight()); // not measured yet
    QImage image(150, 20, QImage::Format_RGB32);
    QPainter painter(&image);
    delegate->paint(&painter, RowOption(1), Row(1));
    delegate->paint(&painter, RowOption(1), Row(1));
    painter.end();
    EXPECT_EQ(asked, (std::vector<int>{1, 1}));
    EXPECT_EQ(delegate->sizeHint(RowOption(1), Row(1)).height(), 21);

    combo->SetMeasureStyle(TExComboBoxMeasureStyle::cmsAfterCreate);
    asked.clear();
    // In after-create mode, WM_INITDIALOG measures index -1 and then every item in order. The
    // height kept for -1 is 20 − 1 = 19.
    combo->Perform(WM_INITDIALOG);
    EXPECT_EQ(asked, (std::vector<int>{-1, 0, 1, 2, 3}));
    EXPECT_EQ(combo->MeasuredHeight(-1), 19);
}

TEST_F(ExComboFixture, TheOwnerDrawFallbackWritesTheItemTextOnTheFilledRow)
{
    combo->SetStyle(TComboBoxStyle::csOwnerDrawFixed);
    combo->Font().SetColor(clBlack);
    QImage image(150, 20, QImage::Format_RGB32);
    // The red background shows where the row's fill colour was painted.
    image.fill(Qt::red);
    QPainter painter(&image);
    combo->view()->itemDelegate()->paint(&painter, RowOption(0), Row(0));
    painter.end();
    // The bottom-right pixel carries the combo box colour, which shows the whole row was filled
    // before the text was drawn.
    EXPECT_EQ(image.pixelColor(149, 19), ToQColor(ColorToRGB(combo->Color()))); // filled
    int dark = 0;
    // More than ten dark pixels in the left 60 columns count as the item's text.
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 20; ++y)
            dark += qGray(image.pixel(x, y)) < 100;
    EXPECT_GT(dark, 10);
    // Text starts 2 pixels in.
    for (int y = 0; y < 20; ++y)
        EXPECT_GT(qGray(image.pixel(0, y)), 100);
}

// Sorted, an added item answers the index it went to and still selects nothing; an owner-drawn
// field keeps its bevel ring.
TEST_F(ExComboFixture, ASortedComboBoxAddsWhereItemsSortAndSelectsNone)
{
    combo->SetSorted(true);
    // Sorting reorders the existing items to Apple, Banana, Blueberry, Cherry.
    EXPECT_EQ(combo->Items()[1], "Banana");
    // Avocado goes between Apple and Banana, and Add returns that index.
    EXPECT_EQ(combo->Items().Add("Avocado"), 1);
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(combo->Items().IndexOf("Avocado"), 1);

    combo->SetStyle(TComboBoxStyle::csOwnerDrawFixed);
    combo->SetBevelKind(TBevelKind::bkFlat);
    combo->SetBevelInner(TBevelCut::bvNone);
    const QImage shown = combo->grab().toImage();
    // The outermost columns at mid-height show the flat bevel's shadow colour on both sides.
    EXPECT_EQ(QColor(shown.pixel(0, 12)), ToQColor(clBtnShadow));
    EXPECT_EQ(QColor(shown.pixel(149, 12)), ToQColor(clBtnShadow));
}

TEST_F(ExComboFixture, FindingWrapsAroundFromTheItemAfterTheStart)
{
    // The search starts after the given index and wraps, ignoring case. From -1 it begins at 0;
    // from 1 it goes on to Blueberry; from 3 it wraps round to Banana.
    EXPECT_EQ(combo->FindString(-1, "b"), 1);
    EXPECT_EQ(combo->FindString(1, "b"), 3);
    EXPECT_EQ(combo->FindString(3, "B"), 1);
    EXPECT_EQ(combo->FindString(0, "x"), -1);
    // The exact search ignores case but needs the whole string to match.
    EXPECT_EQ(combo->FindStringExact(0, "CHERRY"), 2);
    EXPECT_EQ(combo->FindStringExact(0, "Cher"), -1);
    // SelectString searches like FindString and also selects the item it finds.
    EXPECT_EQ(combo->SelectString(1, "b"), 3);
    EXPECT_EQ(combo->ItemIndex(), 3);
}

TEST_F(ExComboFixture, ALinkedProviderShowsItsRowsAndItsItemsComeBackAfterwards)
{
    // The provider holds Fruit with a child Pear, followed by Nuts.
    TTestProvider provider;
    TExBaseDataItem* fruit = provider.Add("fruit", "Fruit");
    TTestProvider::Add(TTestProvider::Children(fruit), "pear", "Pear");
    provider.Add("nuts", "Nuts");
    combo->Provider().SetProvider(&provider);
    // Linking switches to provider mode and moves the combo box's own items into an internal list.
    EXPECT_TRUE(combo->ProviderMode());
    EXPECT_TRUE(combo->Items().UseInternal());
    EXPECT_EQ(combo->Items().Count(), 4); // the items wait in memory
    EXPECT_EQ(combo->ItemCount(), 3);     // the rows, every level expanded
    EXPECT_EQ(combo->GetItemText(1), "Pear");
    EXPECT_EQ(combo->FindStringExact(-1, "nuts"), 2);
    // Only three rows exist, so index 3 is out of range.
    EXPECT_THROW(combo->GetItemText(3), EListError);

    IExDataItem* picked = nullptr;
    // TWatcher records the item that the provider link reports as selected.
    class TWatcher : public TExDataConsumerAggregatedObject {
    public:
        using TExDataConsumerAggregatedObject::TExDataConsumerAggregatedObject;
        void ItemWasSelected(IExDataItem* item) override { *Picked = item; }
        IExDataItem** Picked = nullptr;
    };
    Construct<TWatcher>(combo->Provider())->Picked = &picked;
    int selects = 0;
    combo->OnSelect = [&](TObject*) { ++selects; };
    // Emitting activated for row 1 chooses Pear, and the text, OnSelect and the watcher all see
    // it.
    emit combo->activated(1);
    EXPECT_EQ(combo->Text(), "Pear");
    EXPECT_EQ(selects, 1);
    EXPECT_EQ(picked, ChildItemsOf(fruit)->ItemAt(0));

    // Unlinking restores the four items the combo box had before.
    combo->Provider().SetProvider(nullptr);
    EXPECT_FALSE(combo->ProviderMode());
    EXPECT_EQ(combo->ItemCount(), 4);
    EXPECT_EQ(combo->Items()[3], "Blueberry");
}
