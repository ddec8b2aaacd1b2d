/*
 * Computes the tick marks for a ruler strip and paints them, with labels at whole units, along the
 * control's width or height. RulerMarks depends only on length, unit and dpi. Paint calls it on
 * every repaint with the logical dpi of the axis, so the setters only need to invalidate.
 */
#include "ExLib/run/graphics/ExRuler.h"

#include "ExLib/run/controls/ExTextDraw.h"

#include <cmath>

std::vector<TRulerMark> RulerMarks(int length, TExgSizeUnit unit, int dpi)
{
    std::vector<TRulerMark> marks;
    // Marks start at half a unit, so there is none at 0, and stop at the first one past length; a
    // mark exactly at length is kept. In centimetres at 96 dpi, 0.5 gives 19 pixels and 1.0 gives
    // 38 with the label 1.
    for (double position = 0.5;; position += 0.5) {
        int pixels = 0;
        switch (unit) {
        case TExgSizeUnit::fsuCentimeters: pixels = static_cast<int>(std::lround(dpi * position / 2.54)); break;
        case TExgSizeUnit::fsuInches: pixels = static_cast<int>(std::lround(dpi * position)); break;
        // Pixels ignore dpi: a half unit is 25 pixels and the whole-unit label is the pixel count,
        // such as 50.
        case TExgSizeUnit::fsuPixels: pixels = static_cast<int>(std::lround(position * 50)); break;
        }
        if (pixels > length)
            break;
        const bool whole = position == std::floor(position);
        TRulerMark mark{pixels, whole ? 3 : 8, {}};
        if (whole)
            mark.Label = unit == TExgSizeUnit::fsuPixels ? std::to_string(pixels)
                                                         : std::to_string(static_cast<int>(position));
        marks.push_back(mark);
    }
    return marks;
}

TExgRuler::TExgRuler(TComponent* AOwner, QWidget* parent) : TExGraphicControl(AOwner, parent), FFont(*this)
{
    resize(100, 15);
}

void TExgRuler::SetOrientation(TExgOrientation value)
{
    if (value == FOrientation)
        return;
    FOrientation = value;
    Invalidate();
}

void TExgRuler::SetUseUnit(TExgSizeUnit value)
{
    if (value == FUseUnit)
        return;
    FUseUnit = value;
    Invalidate();
}

void TExgRuler::Paint()
{
    TCanvas& canvas = Canvas();
    canvas.Font().Assign(FFont.Font());
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    canvas.Pen().SetColor(FFont.Font().Color());
    const bool horizontal = FOrientation == TExgOrientation::goHorizontal;
    const int length = horizontal ? Width() : Height();
    const int dpi = horizontal ? logicalDpiX() : logicalDpiY();
    for (const TRulerMark& mark : RulerMarks(length, FUseUnit, dpi)) {
        const int p = mark.Position;
        if (!mark.Label.empty()) {
            // A horizontal label sits at the top, above the ticks; a vertical one in the middle.
            TRect r = horizontal ? Rect(p - 10, 0, p + 10, Height()) : Rect(0, p - 10, Width(), p + 10);
            // DT_VCENTER centres only together with DT_SINGLELINE; the label box is 20 pixels
            // across, centred on the mark.
            const unsigned format = DT_CENTER | DT_SINGLELINE | DT_NOCLIP | (horizontal ? 0u : unsigned(DT_VCENTER));
            DrawTextOnCanvas(canvas, mark.Label, -1, format, r);
        }
        if (horizontal) {
            // Ticks run from Length pixels above the bottom (or left of the right) edge to the
            // last row (or column).
            canvas.MoveTo(p, Height() - mark.Length);
            canvas.LineTo(p, Height() - 1);
        } else {
            canvas.MoveTo(Width() - mark.Length, p);
            canvas.LineTo(Width() - 1, p);
        }
    }
}
