#pragma once
// TExTextListBox: a list box of text lines whose horizontal scroll range is the width of its
// widest line, so that long lines can be scrolled into view.

#include "ExLib/run/controls/ExExStdCtrls.h"

// The width of `text` with its tabs expanded to multiples of `tabStop`, as its low 16 bits.
int TabbedTextWidth(const TCanvas& canvas, std::string_view text, int tabStop);

class TExTextListBox : public TExExCustomListBox {
public:
    explicit TExTextListBox(TComponent* AOwner, QWidget* parent = nullptr);

    // Measures every line anew for the new tab stops.
    void SetTabWidth(int value) override;
    // The height of every row; until one is set, the font's line height.
    int ItemHeight() const;
    void SetItemHeight(int value);
    int FixedRowHeight() const override { return FItemHeight; }
    // The widest item seen so far: the horizontal extent sent to the list.
    int WidestItem() const { return FWidestItem; }
    int TextWidthOfItem(int index);

protected:
    void WndProc(TMessage& message) override;
    void FontChanged() override;

private:
    void ApplyExtent();
    void RecalcExtent();
    void ScrollLeft();

    TCanvas FMeasure;
    int FWidestItem = 0;
    int FItemHeight = 0;
};
