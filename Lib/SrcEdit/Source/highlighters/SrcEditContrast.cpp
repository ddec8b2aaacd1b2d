#include "SrcEdit/Source/highlighters/SrcEditContrast.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this ratio text is hard to tell from its background (the least that large text needs).
constexpr double LegibleContrast = 3.0;

// The relative luminance of a colour (sRGB), 0 for black to 1 for white.
double Luminance(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(GetRValue(rgb)) + 0.7152 * channel(GetGValue(rgb)) + 0.0722 * channel(GetBValue(rgb));
}

} // namespace

double ContrastRatio(TColor a, TColor b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool Legible(TColor text, TColor background)
{
    return ContrastRatio(text, background) >= LegibleContrast;
}
