// The standard controls over Qt widgets: the memo's lines and text with CR LF, items of combo
// and list boxes, clipboard commands of the edits as messages (also a paste by a drop), the
// published properties of the edit, the combo box and the list box, the page control's sheets
// as children, the panel and the windowless graphic control.

#include "Platform/controls/ComCtrls.h"
#include "Platform/core/Exceptions.h"
#include "Platform/controls/ExtCtrls.h"
#include "Platform/controls/Mask.h"
#include "Platform/controls/StdCtrls.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using V = std::vector<std::string>;

// Copies a TStrings into a vector by index, so whole lists compare with EXPECT_EQ.
V Lines(const TStrings& s)
{
    V v;
    for (int i = 0; i < s.Count(); ++i)
        v.push_back(s[i]);
    return v;
}

// Logs the clipboard messages an edit receives and lets them through unless told otherwise.
template <class T>
struct ClipboardLog {
    // Puts a hook in front of the edit's WindowProc and restores the saved one in the destructor.
    // Each test declares the log after its edit, so the log is destroyed first.
    explicit ClipboardLog(T& edit) : Edit(edit), Previous(edit.WindowProc)
    {
        edit.WindowProc = [this](TMessage& m) {
            // Each message from WM_CUT through WM_UNDO is recorded. With Block set it is dropped
            // before the control's own handling, so the edit's text stays as it was.
            if (m.Msg >= WM_CUT && m.Msg <= WM_UNDO) {
                Seen.push_back(m.Msg);
                if (Block)
                    return;
            }
            Previous(m);
        };
    }
    ~ClipboardLog() { Edit.WindowProc = Previous; }
    T& Edit;
    TWndMethod Previous;
    std::vector<UINT> Seen;
    bool Block = false;
};

} // namespace

TEST(Memo, LinesFollowTheTextAndAFinalBreakStartsNoLine)
{
    TCustomMemo memo(nullptr);
    struct Case {
        const char* Text;
        V Lines;
    };
    // Empty text gives no lines, and a final CR LF starts no line. A lone CR LF is one empty line,
    // and a lone LF or a lone CR each also break a line.
    const std::vector<Case> cases = {
        {"", {}}, {"a", {"a"}}, {"a\r\n", {"a"}}, {"a\r\nb", {"a", "b"}}, {"\r\n", {""}}, {"a\nb\rc", {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        memo.SetText(c.Text);
        EXPECT_EQ(Lines(memo.Lines()), c.Lines);
    }
    memo.SetText("one\ntwo");
    // Text reads back with CR LF at each break, whatever break it was set with.
    EXPECT_EQ(memo.Text(), "one\r\ntwo");
}

TEST(Memo, AddingInsertingAndDeletingLines)
{
    TCustomMemo memo(nullptr);
    TStrings& lines = memo.Lines();
    lines.Add("first");
    lines.Add("second");
    // Each added line ends with CR LF, so the text ends with one too.
    EXPECT_EQ(memo.Text(), "first\r\nsecond\r\n");
    lines.Insert(1, "between");
    EXPECT_EQ(Lines(lines), (V{"first", "between", "second"}));
    lines.Delete(0);
    lines.SetStrings(0, "middle");
    EXPECT_EQ(Lines(lines), (V{"middle", "second"}));
    memo.SetText("no break");
    lines.Add("appended");
    // When the text has no final break, Add puts a break before the new line and none after it.
    EXPECT_EQ(memo.Text(), "no break\r\nappended");
    lines.Delete(1);
    EXPECT_EQ(Lines(lines), (V{"no break"}));
    // Deleting index 5 of a one-line list throws EListError.
    EXPECT_THROW(lines.Delete(5), EListError);
    int changes = 0;
    memo.OnChange = [&](TObject*) { ++changes; };
    lines.Clear();
    EXPECT_EQ(memo.Text(), "");
    // Clear raises OnChange exactly once.
    EXPECT_EQ(changes, 1);
}

TEST(Memo, ClipboardKeysAndMenuEntriesBecomeMessages)
{
    TCustomMemo memo(nullptr);
    ClipboardLog log(memo);
    memo.SetText("text");
    memo.selectAll();
    QTest::keyClick(&memo, Qt::Key_C, Qt::ControlModifier);
    // Block is still off, so the WM_COPY from Ctrl+C reaches the memo and fills the clipboard.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "text");
    log.Block = true;
    QTest::keyClick(&memo, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo.Text(), "text");
    // The entry named "edit-delete" in the edit menu sends WM_CLEAR.
    const std::unique_ptr<QMenu> menu = memo.CreateEditMenu(QPoint(0, 0));
    for (QAction* a : menu->actions())
        if (a->objectName() == "edit-delete")
            a->trigger();
    EXPECT_EQ(memo.Text(), "text");
    // Each key and the menu entry arrived as its own message, in order, and none changed the text
    // while blocked.
    EXPECT_EQ(log.Seen, (std::vector<UINT>{WM_COPY, WM_CUT, WM_PASTE, WM_UNDO, WM_CLEAR}));
    log.Block = false;
    // With Block off, WM_CLEAR removes the selection, still the whole text from selectAll.
    memo.ClearSelection();
    EXPECT_EQ(memo.Text(), "");
}

TEST(MaskEdit, ClipboardCommandsGoThroughTheWindowProcedure)
{
    TCustomMaskEdit edit(nullptr);
    ClipboardLog log(edit);
    edit.SetText("abc");
    edit.selectAll();
    log.Block = true;
    QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit.Text(), "abc");
    // Qt does not name the entries of a single-line edit's menu; they are known by their keys.
    const std::unique_ptr<QMenu> menu = edit.CreateEditMenu();
    // The entries are matched by text. "Cu&t" is a prefix because text can follow it.
    for (QAction* a : menu->actions())
        if (a->text().startsWith("Cu&t") || a->text() == "Delete")
            a->trigger();
    EXPECT_EQ(edit.Text(), "abc");
    // Ctrl+X and the menu's Cut both gave WM_CUT, and Delete gave WM_CLEAR.
    EXPECT_EQ(log.Seen, (std::vector<UINT>{WM_CUT, WM_CUT, WM_CLEAR}));
    log.Block = false;
    edit.CutToClipboard();
    EXPECT_EQ(edit.Text(), "");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "abc");
    edit.Undo();
    EXPECT_EQ(edit.Text(), "abc");
    // WM_CLEAR takes only a selection.
    edit.setCursorPosition(0);
    // With the cursor at 0 and nothing selected, ClearSelection leaves the text as it is.
    edit.ClearSelection();
    EXPECT_EQ(edit.Text(), "abc");
}

TEST(ComboAndListBox, ItemsAreTheWidgetsItems)
{
    TCustomComboBox combo(nullptr);
    combo.Items().Add("one");
    combo.Items().Add("two");
    combo.Items().Insert(0, "zero");
    EXPECT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(0), "zero");
    // In drop-down-list style, SetText selects the item with that text, here index 2.
    combo.SetStyle(TComboBoxStyle::csDropDownList);
    combo.SetText("two");
    EXPECT_EQ(combo.ItemIndex(), 2);
    EXPECT_EQ(combo.Text(), "two");
    combo.Items().Delete(0);
    EXPECT_EQ(Lines(combo.Items()), (V{"one", "two"}));

    TCustomListBox list(nullptr);
    // SetText on the items splits at CR LF as the memo does, so the final break makes no item.
    list.Items().SetText("a\r\nb\r\nc\r\n");
    EXPECT_EQ(list.count(), 3);
    list.Items().SetStrings(1, "B");
    EXPECT_EQ(list.item(1)->text(), "B");
    list.SetItemIndex(2);
    EXPECT_EQ(list.ItemIndex(), 2);
    list.Items().Clear();
    EXPECT_EQ(list.count(), 0);
}

TEST(PageControl, SheetsAreInsertedAndRemovedAsChildren)
{
    TPageControl pages(nullptr);
    std::vector<std::string> log;
    const TWndMethod previous = pages.WindowProc;
    pages.WindowProc = [&](TMessage& m) {
        // Logs the list-change and control-change messages with their LParam. Insertion gives list
        // then change with 1, and removal gives change then list with 0.
        if (m.Msg == CM_CONTROLLISTCHANGE || m.Msg == CM_CONTROLCHANGE)
            log.push_back((m.Msg == CM_CONTROLLISTCHANGE ? "list " : "change ") + std::to_string(m.LParam));
        previous(m);
    };
    auto sheet = std::make_unique<TTabSheet>(nullptr);
    sheet->SetCaption("First");
    sheet->SetPageControl(&pages);
    EXPECT_EQ(pages.PageCount(), 1);
    EXPECT_EQ(pages.tabText(0), "First");
    sheet->SetCaption("Renamed");
    EXPECT_EQ(pages.tabText(0), "Renamed");
    EXPECT_EQ(pages.ActivePage(), sheet.get());
    // Destroying the sheet removes its page from the control.
    sheet.reset();
    EXPECT_EQ(pages.PageCount(), 0);
    EXPECT_EQ(log, (V{"list 1", "change 1", "change 0", "list 0"}));
    pages.WindowProc = previous;
}

TEST(Panel, PaintsItsColourAndBevel)
{
    TCustomPanel panel(nullptr);
    panel.resize(40, 20);
    panel.SetColor(clRed);
    const QImage image = panel.grab().toImage();
    EXPECT_EQ(image.pixelColor(20, 10), QColor(255, 0, 0));
    // The corner pixel belongs to the bevel, not to the red fill.
    EXPECT_NE(image.pixelColor(0, 0), QColor(255, 0, 0)); // the raised bevel
}

TEST(GraphicControl, TakesNoFocusAndLetsTheParentShowThrough)
{
    TCustomControl parent(nullptr);
    parent.resize(40, 40);
    parent.setAutoFillBackground(true);
    parent.SetColor(clBlue);
    TGraphicControl graphic(nullptr);
    graphic.SetParent(&parent);
    graphic.setGeometry(0, 0, 20, 20);
    // The graphic control takes no focus, and pixel 5,5, inside the graphic control, shows the
    // parent's blue.
    EXPECT_EQ(graphic.focusPolicy(), Qt::NoFocus);
    const QImage image = parent.grab().toImage();
    EXPECT_EQ(image.pixelColor(5, 5), QColor(0, 0, 255));
}

TEST(ListBox, AHorizontalExtentWiderThanTheRowsLaysTheShownListOutOnce)
{
    // The extent says a row is wider than the list, while the rows Qt measures are narrow: the
    // horizontal scroll bar that the extent shows must not be taken away again by the layout it
    // starts, over and over.
    struct TExtentListBox : TCustomListBox {
        using TCustomListBox::TCustomListBox;
        // Sends LB_SETHORIZONTALEXTENT through Perform, with the width in WParam.
        void SetExtent(int width) { Perform(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(width)); }
    };
    for (const int rows : {1, 40}) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        TExtentListBox list(nullptr);
        list.setUniformItemSizes(true);
        list.resize(240, 160);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        for (int i = 0; i < rows; ++i)
            list.Items().Add("row " + std::to_string(i));
        // The extents go far wider than the 240-pixel list, then just over and just under its
        // width, then back to zero and wide again. A one-pixel resize after each restarts the
        // layout, and after the last, 5000, the scroll bar must still have a range.
        for (const int extent : {5000, 241, 239, 5000, 0, 5000}) {
            list.SetExtent(extent);
            QApplication::processEvents();
            list.resize(list.width() + 1, list.height());
            QApplication::processEvents();
        }
        EXPECT_GT(list.horizontalScrollBar()->maximum(), 0) << "the widest row can be scrolled to";
    }
}

namespace {

// Offers `text` to a widget as a drag from elsewhere and drops it at `at`; answers whether the
// widget took the drag.
bool DropText(QWidget* target, const QString& text, QPoint at = {5, 5})
{
    // Both events refer to the stack mime data. sendEvent delivers synchronously, so the data
    // outlives each delivery.
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // The drag counts as taken only when both the entry and the drop were accepted.
    return enter.isAccepted() && drop.isAccepted();
}

// Counts the pixels exactly of that colour inside area, both edges included.
int CountColour(const QImage& image, const QRect& area, const QColor& colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += QColor(image.pixel(x, y)) == colour;
    return n;
}

} // namespace

TEST(EditPaste, ADropPastesThroughTheWindowProcedureAndARefusalLeavesTheDragUntaken)
{
    TCustomMaskEdit edit(nullptr);
    TCustomMemo memo(nullptr);
    for (TWinControlCore* control : std::vector<TWinControlCore*>{&edit, &memo}) {
        ClipboardLog<TWinControlCore> log(*control);
        // The memo takes drops on its viewport, the mask edit on its widget.
        QWidget* target = control == &memo ? memo.viewport() : control->Widget();
        log.Block = true;
        // With paste blocked, the drag is refused and the text stays empty.
        EXPECT_FALSE(DropText(target, "dropped"));
        EXPECT_EQ(control->Text(), "");
        // The entry was refused, so the drop never came.
        EXPECT_EQ(std::count(log.Seen.begin(), log.Seen.end(), UINT(WM_PASTE)), 1);
        log.Block = false;
        // Once unblocked, the same drop is accepted and pastes its text.
        EXPECT_TRUE(DropText(target, "dropped"));
        EXPECT_EQ(control->Text(), "dropped");
    }
}

TEST(MaskEdit, TheFrameTheHeightAndTheSelectionFollowTheirProperties)
{
    QWidget window;
    window.resize(300, 100);
    auto* edit = new TCustomMaskEdit(nullptr, &window);
    auto* other = new TCustomMaskEdit(nullptr, &window);
    other->move(0, 50);
    window.show();
    QApplication::setActiveWindow(&window);
    // AutoSize: the font's line height and the frame.
    EXPECT_EQ(edit->height(), edit->fontMetrics().height() + 8);
    QFont big = edit->font();
    big.setPixelSize(30);
    edit->setFont(big);
    EXPECT_EQ(edit->height(), edit->fontMetrics().height() + 8);
    edit->SetAutoSize(false);
    edit->setFont(QFont());
    // With AutoSize off, a font change keeps the height set by the big font.
    EXPECT_EQ(edit->height(), QFontMetrics(big).height() + 8);
    edit->SetBorderStyle(TBorderStyle::bsNone);
    EXPECT_FALSE(edit->hasFrame());
    edit->SetBorderStyle(TBorderStyle::bsSingle);
    EXPECT_TRUE(edit->hasFrame());

    // HideSelection: the selection shows only with the focus, and is kept either way.
    edit->resize(200, 30);
    edit->SetText("selected text");
    edit->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));
    // Selects the first 8 characters, "selected", which the later SelText checks expect.
    edit->setSelection(0, 8);
    const QColor highlight = edit->palette().color(QPalette::Inactive, QPalette::Highlight);
    const QRect inside = edit->rect().adjusted(3, 3, -3, -3);
    other->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
    // With the focus elsewhere and HideSelection on, no pixel inside shows the inactive highlight
    // colour. Turning it off shows more than 20 such pixels, and SelText is kept either way.
    EXPECT_EQ(CountColour(edit->grab().toImage(), inside, highlight), 0);
    edit->SetHideSelection(false);
    EXPECT_GT(CountColour(edit->grab().toImage(), inside, highlight), 20);
    EXPECT_EQ(edit->SelText(), "selected");
    edit->SetHideSelection(true);
    EXPECT_EQ(CountColour(edit->grab().toImage(), inside, highlight), 0);
    // With AutoSelect off, taking the focus keeps the earlier selection instead of selecting
    // everything.
    edit->SetAutoSelect(false);
    edit->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));
    EXPECT_EQ(edit->SelText(), "selected");
}

TEST(MaskEdit, ABevelRingStandsOutsideTheFrame)
{
    TCustomMaskEdit edit(nullptr);
    edit.resize(100, 30);
    const QImage plain = edit.grab().toImage();
    edit.SetBevelKind(TBevelKind::bkFlat);
    edit.SetBevelInner(TBevelCut::bvNone);
    edit.SetBevelWidth(3);
    // AutoSize makes room for the ring.
    EXPECT_EQ(edit.height(), edit.fontMetrics().height() + 8 + 6);
    edit.resize(100, 30);
    const QImage bevelled = edit.grab().toImage();
    const QColor shadow = ToQColor(clBtnShadow);
    // Each point lies on one edge of the 100 by 30 widget, within the ring, which is drawn in the
    // shadow colour. The plain frame's pixel at x 0 then reappears at x 3, just past the ring.
    for (const QPoint p : {QPoint(1, 15), QPoint(50, 1), QPoint(98, 15), QPoint(50, 28)})
        EXPECT_EQ(QColor(bevelled.pixel(p)), shadow) << p.x() << "," << p.y();
    // The frame moved inside the ring.
    EXPECT_EQ(bevelled.pixel(3, 15), plain.pixel(0, 15));
}

TEST(ComboBox, ThePublishedPropertiesActOnTheFieldAndTheList)
{
    QWidget window;
    window.resize(300, 200);
    auto* combo = new TCustomComboBox(nullptr, &window);
    combo->setGeometry(10, 10, 150, 24);
    window.show();
    QApplication::setActiveWindow(&window);
    // The default drop-down count is 8, and setting it sets Qt's maxVisibleItems.
    EXPECT_EQ(combo->DropDownCount(), 8);
    combo->SetDropDownCount(3);
    EXPECT_EQ(combo->maxVisibleItems(), 3);

    // Sorted: added items go where they sort, inserted ones where they are put.
    combo->Items().Add("pear");
    combo->Items().Add("Apple");
    combo->SetSorted(true);
    EXPECT_EQ(Lines(combo->Items()), (V{"Apple", "pear"}));
    // With Sorted on, Add returns the sorted index: banana goes to 1, between Apple and pear.
    // Insert places zebra at 0 although it sorts last.
    EXPECT_EQ(combo->Items().Add("banana"), 1);
    combo->Items().Insert(0, "zebra");
    EXPECT_EQ(Lines(combo->Items()), (V{"zebra", "Apple", "banana", "pear"}));

    // Typing: the case, the length limit and the completion.
    combo->SetText("");
    combo->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->hasFocus(); }));
    // Upper-case CharCase turns the typed "ab" into "AB".
    combo->SetCharCase(TEditCharCase::ecUpperCase);
    QTest::keyClicks(combo->lineEdit(), "ab");
    EXPECT_EQ(combo->lineEdit()->text().left(2), "AB");
    combo->SetCharCase(TEditCharCase::ecNormal);
    combo->SetText("");
    combo->SetAutoComplete(false);
    QTest::keyClicks(combo->lineEdit(), "ba");
    EXPECT_EQ(combo->Text(), "ba");
    combo->SetText("");
    combo->SetAutoComplete(true);
    // With AutoComplete on, "ba" is completed to banana.
    QTest::keyClicks(combo->lineEdit(), "ba");
    EXPECT_EQ(combo->Text(), "banana");
    combo->SetText("");
    // A MaxLength of 4 keeps the first four of the six typed characters.
    combo->SetMaxLength(4);
    QTest::keyClicks(combo->lineEdit(), "zzzzzz");
    EXPECT_EQ(combo->Text(), "zzzz");

    // AutoDropDown: a typed character drops the list down.
    combo->SetText("");
    // Before AutoDropDown is set, a typed character leaves the list closed.
    QTest::keyClick(combo->lineEdit(), Qt::Key_Q);
    EXPECT_FALSE(combo->view()->isVisible());
    combo->SetAutoDropDown(true);
    QTest::keyClick(combo, Qt::Key_Q);
    EXPECT_TRUE(QTest::qWaitFor([&] { return combo->view()->isVisible(); }));
    combo->hidePopup();
}

TEST(ComboBox, ABevelRingStandsAroundTheField)
{
    TCustomComboBox combo(nullptr);
    combo.resize(120, 30);
    combo.SetBevelKind(TBevelKind::bkFlat);
    combo.SetBevelInner(TBevelCut::bvNone);
    combo.SetBevelWidth(2);
    const QImage shown = combo.grab().toImage();
    const QColor shadow = ToQColor(clBtnShadow);
    // Points on the four edges of the 120 by 30 field are in the shadow colour. The edit part
    // stays within the field inset by the 2-pixel ring: 120 - 4 = 116 and 30 - 4 = 26.
    for (const QPoint p : {QPoint(0, 15), QPoint(60, 1), QPoint(119, 15), QPoint(60, 28)})
        EXPECT_EQ(QColor(shown.pixel(p)), shadow) << p.x() << "," << p.y();
    // The edit part stays inside the ring.
    EXPECT_TRUE(QRect(2, 2, 116, 26).contains(combo.lineEdit()->geometry()));
}

TEST(ListBox, SortingSelectingAndTheBorder)
{
    TCustomListBox list(nullptr);
    list.Items().Add("pear");
    list.Items().Add("Apple");
    list.SetSorted(true);
    EXPECT_EQ(Lines(list.Items()), (V{"Apple", "pear"}));
    list.Items().Add("banana");
    EXPECT_EQ(Lines(list.Items()), (V{"Apple", "banana", "pear"}));

    // Single selection is the default. MultiSelect gives extended selection, and turning
    // ExtendedSelect off leaves plain multi-selection.
    EXPECT_EQ(list.selectionMode(), QAbstractItemView::SingleSelection);
    list.SetMultiSelect(true);
    EXPECT_EQ(list.selectionMode(), QAbstractItemView::ExtendedSelection);
    list.SetExtendedSelect(false);
    EXPECT_EQ(list.selectionMode(), QAbstractItemView::MultiSelection);
    list.SetSelected(0, true);
    list.SetSelected(2, true);
    EXPECT_EQ(list.SelCount(), 2);
    EXPECT_TRUE(list.Selected(2));

    EXPECT_EQ(list.frameShape(), QFrame::StyledPanel);
    list.SetBorderStyle(TBorderStyle::bsNone);
    EXPECT_EQ(list.frameShape(), QFrame::NoFrame);
}

TEST(ListBox, IntegralHeightKeepsWholeRows)
{
    TCustomListBox list(nullptr);
    for (const char* s : {"a", "b", "c", "d", "e", "f"})
        list.Items().Add(s);
    list.resize(100, 100);
    list.show();
    // The frame is the outer height minus the contents height.
    const int frame = list.height() - list.contentsRect().height();
    const int row = list.RowHeight();
    ASSERT_GT(row, 0);
    list.SetIntegralHeight(true);
    // With IntegralHeight on, the contents hold a whole number of rows and the height does not
    // grow past the 100 set.
    EXPECT_EQ((list.height() - frame) % row, 0);
    EXPECT_LE(list.height(), 100);
    // Asking for half a row more than three rows cuts the height back to three whole rows.
    list.resize(100, 3 * row + frame + row / 2);
    EXPECT_EQ(list.height(), 3 * row + frame);
}

TEST(ListBox, ColumnsFillFromTheTopDownAndEachTakesItsShareOfTheWidth)
{
    TCustomListBox list(nullptr);
    // The height is four 20-pixel rows plus 10, for twelve items in two columns.
    list.resize(200, 4 * 20 + 10);
    for (int i = 0; i < 12; ++i)
        list.Items().Add("item " + std::to_string(i));
    list.show();
    list.SetColumns(2);
    QApplication::processEvents();
    const QRect first = list.visualItemRect(list.item(0));
    const QRect second = list.visualItemRect(list.item(1));
    EXPECT_EQ(first.left(), second.left()); // down the first column
    EXPECT_GT(second.top(), first.top());
    // A later item stands in the next column, half the width further.
    int nextColumn = -1;
    // Finds the first item standing right of the first column. It must lie half the viewport's
    // width further right.
    for (int i = 1; i < 12 && nextColumn < 0; ++i)
        if (list.visualItemRect(list.item(i)).left() > first.left())
            nextColumn = i;
    ASSERT_GT(nextColumn, 0);
    EXPECT_EQ(list.visualItemRect(list.item(nextColumn)).left() - first.left(), list.viewport()->width() / 2);
}

TEST(ListBox, TabsStandAtTheTabStops)
{
    TCustomListBox list(nullptr);
    list.resize(300, 60);
    list.Items().Add("a\tb");
    list.show();
    QApplication::processEvents();
    // The columns with dark (text) pixels in the first row.
    const auto inkColumns = [&] {
        // Collects each x that has a pixel darker than grey 100 anywhere in the row's height. The
        // break records each x only once.
        const QImage image = list.viewport()->grab().toImage();
        const QRect row = list.visualItemRect(list.item(0));
        std::vector<int> columns;
        for (int x = 0; x < image.width(); ++x)
            for (int y = row.top(); y <= row.bottom(); ++y)
                if (qGray(image.pixel(x, y)) < 100) {
                    columns.push_back(x);
                    break;
                }
        return columns;
    };
    // 64 stands for 16 characters here, four units per character. By the same reckoning
    // ListTabStop(7, 8) gives 14, two characters of 7 pixels.
    list.SetTabWidth(64); // 16 characters of the width of "0"
    const int stop = list.TabStop();
    EXPECT_EQ(stop, ListTabStop(list.fontMetrics().horizontalAdvance('0'), 64));
    const std::vector<int> columns = inkColumns();
    ASSERT_FALSE(columns.empty());
    // "b" starts at the tab stop (from the text's start), well to the right of "a".
    const int start = columns.front();
    // Some ink lies within 2 pixels of start + stop, and none lies between 8 pixels after the
    // start and 2 before the stop, so "b" is drawn at the stop and not just after "a".
    const bool atStop = std::any_of(columns.begin(), columns.end(), [&](int x) { return std::abs(x - (start + stop)) <= 2; });
    EXPECT_TRUE(atStop);
    EXPECT_TRUE(std::none_of(columns.begin(), columns.end(), [&](int x) { return x > start + 8 && x < start + stop - 2; }));
    EXPECT_EQ(ListTabStop(7, 8), 14);
}
