/*
 * Keeps the list's horizontal scroll range equal to the width of its widest item, so long lines
 * can be scrolled into view. FMeasure is a private canvas whose font follows the control's font.
 * Items are measured on it as they are added. WndProc reacts to add, insert, delete and reset
 * messages. Deleting the widest item, changing the font or changing the tab width rescans every
 * item, and each change ends by sending FWidestItem to the list through ApplyExtent.
 */
#include "ExLib/run/lists/ExTextListBox.h"

#include "Platform/controls/ControlFont.h"

#include <QScrollBar>

// Adds up the widths of the pieces between tabs. After each tab, x moves to the next multiple of
// tabStop that is strictly greater than x. Example: with tabStop 32, "ab\tc" where "ab" is 20 wide
// gives (20/32+1)*32 = 32 plus the width of "c". A tab at x = 32 moves x to 64. When tabStop is 0
// or less, a tab adds no width.
int TabbedTextWidth(const TCanvas& canvas, std::string_view text, int tabStop)
{
    int x = 0;
    size_t start = 0;
    for (;;) {
        const size_t tab = text.find('\t', start);
        // The last piece has no tab after it, so npos takes the rest of the text.
        x += canvas.TextWidth(text.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            break;
        x = tabStop > 0 ? (x / tabStop + 1) * tabStop : x;
        start = tab + 1;
    }
    return x & 0xFFFF;
}

TExTextListBox::TExTextListBox(TComponent* AOwner, QWidget* parent) : TExExCustomListBox(AOwner, parent)
{
    // Widths are measured on FMeasure, so its font must match the widget's font, or the extent
    // would not fit the drawn text.
    AssignQFont(FMeasure.Font(), font());
    ApplyExtent();
}

int TExTextListBox::ItemHeight() const
{
    return FItemHeight > 0 ? FItemHeight : fontMetrics().height();
}

void TExTextListBox::SetItemHeight(int value)
{
    // Heights of zero or less are ignored, and so is an unchanged value. Otherwise the rows are
    // laid out again at the new height.
    if (value <= 0 || value == FItemHeight)
        return;
    FItemHeight = value;
    doItemsLayout();
}

void TExTextListBox::SetTabWidth(int value)
{
    if (value == TabWidth())
        return;
    TExExCustomListBox::SetTabWidth(value);
    RecalcExtent();
}

int TExTextListBox::TextWidthOfItem(int index)
{
    // The appended "x" makes every measured width one character wider than the item's text.
    const std::string text = Items().Get(index) + "x";
    if (TabWidth() <= 0)
        return FMeasure.TextWidth(text);
    // The tab stop is derived from the width of "0" on the measuring font and from TabWidth.
    return TabbedTextWidth(FMeasure, text, ListTabStop(FMeasure.TextWidth("0"), TabWidth()));
}

void TExTextListBox::ApplyExtent()
{
    Perform(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(FWidestItem));
}

void TExTextListBox::RecalcExtent()
{
    FWidestItem = 0;
    // A full rescan of all items; an empty list gives an extent of 0.
    for (int i = 0; i < Items().Count(); ++i)
        FWidestItem = std::max(FWidestItem, TextWidthOfItem(i));
    ApplyExtent();
}

void TExTextListBox::ScrollLeft()
{
    horizontalScrollBar()->setValue(0);
}

void TExTextListBox::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
        TExExCustomListBox::WndProc(message);
        // After the base handler runs, Result holds the index of the new item. Growing the list
        // only needs a max with that one item.
        FWidestItem = std::max(FWidestItem, TextWidthOfItem(static_cast<int>(message.Result)));
        ApplyExtent();
        return;
    case LB_DELETESTRING: {
        const int index = static_cast<int>(message.WParam);
        // The item is measured before the base handler removes it. A rescan is needed only when it
        // was at least as wide as the current widest. The view is first scrolled fully left so
        // that it does not sit beyond the narrower range.
        if (index >= 0 && index < Items().Count() && TextWidthOfItem(index) >= FWidestItem) {
            ScrollLeft();
            TExExCustomListBox::WndProc(message);
            RecalcExtent();
            return;
        }
        TExExCustomListBox::WndProc(message);
        return;
    }
    case LB_RESETCONTENT:
        // The extent is zeroed before the base handler clears the items, since no item remains to
        // measure.
        FWidestItem = 0;
        ApplyExtent();
        ScrollLeft();
        TExExCustomListBox::WndProc(message);
        return;
    default: TExExCustomListBox::WndProc(message);
    }
}

void TExTextListBox::FontChanged()
{
    TExExCustomListBox::FontChanged();
    // The base handling runs first, then the measuring font is updated, and only then are the
    // items measured again.
    AssignQFont(FMeasure.Font(), font());
    RecalcExtent();
}
