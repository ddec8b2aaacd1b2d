/*
 * Keeps a pair of gradient colours, with a cached RGB form and a change event, and paints either a
 * gradient as bands of interpolated colour or a picture placed into a rectangle. Every setter
 * compares before storing and then goes through NotifyColorsChanged, so OnChanged fires only on a
 * real change; Assign and SwapColors park the handler while they copy. PaintGradient splits the
 * convergent orientations into two half-rectangle calls, with the colours swapped for the second.
 * It can render into an off-screen image and leaves the rest to PaintBands, which picks one colour
 * per band with StepColor and a hatch with HatchOf. The unit conversions and bitmap helpers stand
 * apart from the gradient.
 */
#include "ExLib/run/graphics/ExGradient.h"

#include "ExLib/run/controls/ExDrawUtils.h"

#include "Platform/graphics/ImgList.h"
#include "Platform/graphics/PainterState.h"

#include <QPaintDevice>
#include <QPainter>
#include <cmath>

// ---- colours

void TExgTwainColors::SetFromColor(TColor color)
{
    if (color == FFromColor)
        return;
    FFromColor = color;
    // Painting reads FRGBFrom rather than FFromColor, so the converted value is fixed at the
    // moment the colour is set.
    FRGBFrom = ColorToRGB(color);
    NotifyColorsChanged();
}

void TExgTwainColors::SetToColor(TColor color)
{
    if (color == FToColor)
        return;
    FToColor = color;
    FRGBTo = ColorToRGB(color);
    NotifyColorsChanged();
}

void TExgTwainColors::NotifyColorsChanged()
{
    if (OnChanged)
        OnChanged(this);
}

void TExgTwainColors::Assign(const TPersistent& source)
{
    // Any other source type goes to the base Assign. Copying through the setters means each colour
    // that differs raises its own change event, so there can be up to two.
    const auto* other = dynamic_cast<const TExgTwainColors*>(&source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    SetFromColor(other->FFromColor);
    SetToColor(other->FToColor);
}

void TExgGradient::Assign(const TPersistent& source)
{
    const auto* other = dynamic_cast<const TExgGradient*>(&source);
    if (!other) {
        TExgTwainColors::Assign(source);
        return;
    }
    // The handler is parked so the field-by-field copy raises no events; one notification follows
    // at the end, even when nothing differed.
    const TNotifyEvent handler = OnChanged;
    OnChanged = nullptr;
    TExgTwainColors::Assign(source);
    FActive = other->FActive;
    FBufferedDraw = other->FBufferedDraw;
    FOrientation = other->FOrientation;
    FSteps = other->FSteps;
    FPercentFilling = other->FPercentFilling;
    FBrushStyle = other->FBrushStyle;
    OnChanged = handler;
    NotifyColorsChanged();
}

void TExgGradient::SwapColors()
{
    // With the handler parked, the swap raises no change event at all, so the repeated swapping
    // done while painting never reaches listeners.
    const TNotifyEvent handler = OnChanged;
    OnChanged = nullptr;
    const TColor from = FromColor();
    SetFromColor(ToColor());
    SetToColor(from);
    OnChanged = handler;
}

// ---- painting

namespace {

// bsSolid, and any value not listed, falls through to a solid brush.
Qt::BrushStyle HatchOf(TBrushStyle style)
{
    switch (style) {
    case TBrushStyle::bsHorizontal: return Qt::HorPattern;
    case TBrushStyle::bsVertical: return Qt::VerPattern;
    case TBrushStyle::bsFDiagonal: return Qt::FDiagPattern;
    case TBrushStyle::bsBDiagonal: return Qt::BDiagPattern;
    case TBrushStyle::bsCross: return Qt::CrossPattern;
    case TBrushStyle::bsDiagCross: return Qt::DiagCrossPattern;
    case TBrushStyle::bsClear: return Qt::NoBrush;
    case TBrushStyle::bsSolid: break;
    }
    return Qt::SolidPattern;
}

QColor StepColor(TColor from, TColor to, int i, int n)
{
    // A single step has no range to interpolate over. Otherwise each channel runs linearly from
    // the start colour at i = 0 to the end colour at i = n - 1; red 0 to 255 with n = 4 gives 0,
    // 85, 170, 255.
    if (n <= 1)
        return ToQColor(from);
    const auto part = [&](int a, int b) { return a + MulDiv(i, b - a, n - 1); };
    return QColor(part(GetRValue(from), GetRValue(to)), part(GetGValue(from), GetGValue(to)),
                  part(GetBValue(from), GetBValue(to)));
}

// The lines of a bias gradient: both ends start at one corner and walk along the edges.
struct BiasWalk {
    QPoint Start, End;
    int L, T, R, B, Step;
    bool Left;

    // Called once before every line, so the first line drawn is already one step away from the
    // starting corner. Right bias mirrors left bias from the upper-right corner: Start runs left
    // along the top and then down, while End runs down the right edge and then left.
    void Advance()
    {
        if (Left) {
            // the start down the left edge, then along the bottom; the end right, then down
            if (Start.y() < B)
                Start.ry() = std::min(B, Start.y() + Step);
            else
                Start.rx() += Step;
            if (End.x() < R)
                End.rx() = std::min(R, End.x() + Step);
            else
                End.ry() += Step;
        } else {
            if (Start.x() > L)
                Start.rx() = std::max(L, Start.x() - Step);
            else
                Start.ry() += Step;
            if (End.y() < B)
                End.ry() = std::min(B, End.y() + Step);
            else
                End.rx() -= Step;
        }
    }
};

void PaintBands(TExgGradient& g, QPainter& p, const TRect& r, int penWidth, TPenStyle penStyle)
{
    const int L = r.Left, T = r.Top, R = r.Right, B = r.Bottom;
    int H = B - T, W = R - L;
    const TglGradientDir dir = g.Orientation();
    int n = 0;
    switch (dir) {
    // The band count never exceeds the pixels available, so each band is at least one pixel thick;
    // Steps 255 over a 100-pixel height gives 100 bands.
    case TglGradientDir::fgdHorizontal: n = std::min(g.Steps(), H); break;
    case TglGradientDir::fgdVertical: n = std::min(g.Steps(), W); break;
    case TglGradientDir::fgdLeftBias:
    case TglGradientDir::fgdRightBias: n = std::min(g.Steps(), W + H); break;
    // Rectangle bands close in from both sides at once, so only half the width and height is
    // available, and H and W are halved for the inset arithmetic below.
    case TglGradientDir::fgdRectangle:
        n = std::min({g.Steps(), H / 2, W / 2});
        H /= 2;
        W /= 2;
        break;
    // Convergent orientations are split by PaintGradient before they get here.
    default: return;
    }
    // Zero when the rectangle is empty or too thin to hold a band.
    if (n <= 0)
        return;
    TPen pen;
    pen.SetStyle(penStyle);
    pen.SetWidth(std::max(1, penWidth));
    const int step = std::max(1, penWidth);
    // Both ends start at the same corner: upper-left for left bias, upper-right otherwise. The
    // walk is unused by the other orientations.
    BiasWalk walk{dir == TglGradientDir::fgdLeftBias ? QPoint(L, T) : QPoint(R, T),
                  dir == TglGradientDir::fgdLeftBias ? QPoint(L, T) : QPoint(R, T),
                  L, T, R, B, step, dir == TglGradientDir::fgdLeftBias};
    for (int i = 0; i < n; ++i) {
        const QColor color = StepColor(g.RGBFromColor(), g.RGBToColor(), i, n);
        const QBrush brush(color, HatchOf(g.BrushStyle()));
        switch (dir) {
        case TglGradientDir::fgdHorizontal:
            // Band edges come from i * H / n rather than from a fixed thickness, so rounding
            // spreads over the bands and the last one ends exactly at the bottom; H = 10 and n = 4
            // give rows 0-1, 2-4, 5-6 and 7-9.
            p.fillRect(QRect(QPoint(L, T + i * H / n), QPoint(R - 1, T + (i + 1) * H / n - 1)), brush);
            break;
        case TglGradientDir::fgdVertical:
            p.fillRect(QRect(QPoint(L + i * W / n, T), QPoint(L + (i + 1) * W / n - 1, B - 1)), brush);
            break;
        case TglGradientDir::fgdRectangle:
            // Each band is inset by i / n of the half sizes on every side, so the later, nested
            // bands paint over the centre of the earlier ones.
            p.fillRect(QRect(QPoint(L + i * W / n, T + i * H / n), QPoint(R - i * W / n - 1, B - i * H / n - 1)),
                       brush);
            break;
        default: {
            pen.SetColor(FromQColor(color));
            p.setPen(pen.ToQPen());
            // Spreads the W + H line positions across the n bands the same way the fills do, so
            // band i draws its share of lines, each one pen width further along.
            const int lines = (i + 1) * (W + H) / n - i * (W + H) / n;
            for (int k = 0; k < lines; ++k) {
                walk.Advance();
                p.drawLine(walk.Start, walk.End);
            }
            break;
        }
        }
        // Stops after the first band whose starting percentage exceeds PercentFilling. With n = 4
        // and 20 percent, bands 0 and 1 are painted (starting at 0 and 25 percent) and the rest
        // are left untouched.
        if (g.PercentFilling() < i * 100 / n)
            break;
    }
}

} // namespace

void PaintGradient(TExgGradient& gradient, QPainter& painter, const TRect& r, int penWidth, TPenStyle penStyle)
{
    // An inactive gradient or a single step paints nothing, not even the start colour.
    if (!gradient.Active() || gradient.Steps() == 1)
        return;
    // Devices with fewer than 16 bits per pixel are skipped entirely.
    if (painter.device() && painter.device()->depth() < 16)
        return;
    const int H = r.Height(), W = r.Width();
    const TglGradientDir dir = gradient.Orientation();
    if (dir == TglGradientDir::fgdHorzConvergent || dir == TglGradientDir::fgdVertConvergent) {
        const bool horz = dir == TglGradientDir::fgdHorzConvergent;
        // Restore puts the convergent orientation back when the scope ends, also when painting
        // throws, again without raising a change event.
        struct Restore {
            TExgGradient& G;
            TglGradientDir Dir;
            ~Restore()
            {
                const TNotifyEvent handler = G.OnChanged;
                G.OnChanged = nullptr;
                G.SetOrientation(Dir);
                G.OnChanged = handler;
            }
        } restore{gradient, dir};
        const TNotifyEvent handler = gradient.OnChanged;
        gradient.OnChanged = nullptr;
        // The recursive calls see a plain horizontal or vertical orientation, so they do not split
        // again.
        gradient.SetOrientation(horz ? TglGradientDir::fgdHorizontal : TglGradientDir::fgdVertical);
        gradient.OnChanged = handler;
        // Horizontal convergence stacks two halves; with H = 100 the first covers the top 50 rows
        // and the second starts at Top + 50. The second half runs with swapped colours, so the end
        // colour meets itself in the middle and the start colour sits at both outer edges.
        const TRect first = horz ? Rect(r.Left, r.Top, r.Right, r.Bottom - H / 2) : Rect(r.Left, r.Top, r.Right - W / 2, r.Bottom);
        const TRect second = horz ? Rect(r.Left, r.Top + H / 2, r.Right, r.Bottom) : Rect(r.Left + W / 2, r.Top, r.Right, r.Bottom);
        PaintGradient(gradient, painter, first, penWidth, penStyle);
        gradient.SwapColors();
        PaintGradient(gradient, painter, second, penWidth, penStyle);
        gradient.SwapColors();
        return;
    }
    const TPainterStateGuard guard(painter);
    // An empty rectangle would give a null image, so it takes the direct path.
    if (!gradient.BufferedDraw() || W <= 0 || H <= 0) {
        PaintBands(gradient, painter, r, penWidth, penStyle);
        return;
    }
    // Buffered: painted on a picture of the rectangle's size first, then placed at its corner.
    QImage buffer(W, H, QImage::Format_ARGB32_Premultiplied);
    // Starting transparent lets anything PaintBands leaves unfilled, such as a partial filling or
    // a clear hatch, show what lies under the rectangle.
    buffer.fill(Qt::transparent);
    {
        QPainter bp(&buffer);
        PaintBands(gradient, bp, Rect(0, 0, W, H), penWidth, penStyle);
    }
    painter.drawImage(QPoint(r.Left, r.Top), buffer);
}

void DrawGradientBox(QPainter& painter, TRect r, TExgGradient& gradient, TPenStyle penStyle, int penWidth)
{
    PaintGradient(gradient, painter, r, penWidth, penStyle);
}

int InchesToPixels(const QPaintDevice* device, TAxis axis, double inches)
{
    // Without a device, 96 dots per inch is assumed.
    const int dpi = device ? (axis == TAxis::Horizontal ? device->logicalDpiX() : device->logicalDpiY()) : 96;
    return static_cast<int>(std::lround(dpi * inches));
}

int CentimetersToPixels(const QPaintDevice* device, TAxis axis, double centimetres)
{
    const int dpi = device ? (axis == TAxis::Horizontal ? device->logicalDpiX() : device->logicalDpiY()) : 96;
    // There are 2.54 centimetres to the inch; at 96 dpi one centimetre is 37.8 pixels, rounded to
    // 38.
    return static_cast<int>(std::lround(dpi * centimetres / 2.54));
}

bool HasBitmapImage(const QImage& bitmap)
{
    return !bitmap.isNull() && bitmap.width() > 0 && bitmap.height() > 0;
}

TColor CornerPixelColor(const QImage& bitmap, int corner)
{
    // 0 is also the answer for an empty image and for any corner number outside 1 to 4.
    if (!HasBitmapImage(bitmap))
        return 0;
    const int w = bitmap.width() - 1, h = bitmap.height() - 1;
    switch (corner) {
    case 1: return FromQColor(QColor(bitmap.pixel(0, 0)));
    case 2: return FromQColor(QColor(bitmap.pixel(0, h)));
    case 3: return FromQColor(QColor(bitmap.pixel(w, 0)));
    case 4: return FromQColor(QColor(bitmap.pixel(w, h)));
    default: return 0;
    }
}

void ReplaceBitmapColor(QImage& bitmap, TColor from, TColor to)
{
    const QRgb f = ToQColor(ColorToRGB(from)).rgb(), t = ToQColor(ColorToRGB(to)).rgb();
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            if ((bitmap.pixel(x, y) | 0xFF000000u) == f)
                bitmap.setPixel(x, y, t);
}

void PaintBitmapPlaced(QPainter& painter, const QImage& bitmap, const TRect& r, int x, int y, int placement,
                       int state, bool transparent, TColor transparentColor, TColor disabledMaskColor)
{
    if (!HasBitmapImage(bitmap))
        return;
    // x and y are offsets from the rectangle's upper-left corner.
    x += r.Left;
    y += r.Top;
    // The working copy has no alpha channel, so transparency comes only from the colour key
    // applied below.
    QImage work = bitmap.convertToFormat(QImage::Format_RGB32);
    TColor key = transparentColor;
    // Disabled: the optional mask colour turns black first, so MakeDisabledBitmap treats it like
    // the black parts, and the result is keyed on clBtnFace instead of transparentColor.
    if (state == 1) {
        if (disabledMaskColor != 0)
            ReplaceBitmapColor(work, disabledMaskColor, clBlack);
        work = MakeDisabledBitmap(work, clBlack);
        key = clBtnFace;
    } else if (state == 2) {
        ReplaceBitmapColor(work, clWhite, clBtnHighlight);
        ReplaceBitmapColor(work, clGray, clBtnShadow);
    }
    QImage picture = transparent ? MaskedImage(work, key) : work;
    if (placement == 1) {
        picture = picture.scaled(r.Width(), r.Height());
    } else if (placement == 2) {
        // Fits inside r while keeping the ratio: a 200 by 200 picture in a 100 by 50 rectangle
        // scales by min(0.5, 0.25) to 50 by 50.
        const double scale = std::min(static_cast<double>(r.Width()) / picture.width(),
                                      static_cast<double>(r.Height()) / picture.height());
        picture = picture.scaled(static_cast<int>(picture.width() * scale), static_cast<int>(picture.height() * scale));
    }
    // Scaling to a zero size yields a null image, which is not drawn.
    if (picture.isNull())
        return;
    const TPainterStateGuard guard(painter);
    if (placement == 3) {
        painter.setClipRect(r.ToQt(), Qt::IntersectClip);
        // Tiles start at the offset point and repeat right and down until they pass r's far edges;
        // the clip cuts the last row and column at r.
        for (int ty = y; ty < r.Bottom; ty += picture.height())
            for (int tx = x; tx < r.Right; tx += picture.width())
                painter.drawImage(tx, ty, picture);
        return;
    }
    // Placements 0, 1 and 2, and any other value except 3, draw one copy at the offset point
    // without clipping.
    painter.drawImage(x, y, picture);
}
