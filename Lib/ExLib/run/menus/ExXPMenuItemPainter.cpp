/*
 * Paints menu items in a flat look by overriding the base painter's virtual operations: drop-down
 * items get a white background, the check and image columns share one grey strip, and a selected
 * item gets a band in the selection brush colour edged by lines in the selection pen colour. When
 * a selected image or bitmap is drawn, a one-colour shadow goes under it and the picture is lifted
 * up and left. Before each drop-down item, RenderItem also redraws the border of the whole
 * drop-down window, continuing the grey column and the selection band into it. The constructor's
 * image background, selection brush and selection pen colours are shared by all of these steps.
 */
#include "ExLib/run/menus/ExXPMenuItemPainter.h"

#include "Platform/graphics/PainterState.h"

#include <QPainter>

namespace {

// Fill for drop-down item backgrounds and for the inner rows and columns of the drop-down frame.
constexpr TColor White = RGBColor(255, 255, 255);

} // namespace

// The selection brush fills selected bands and hot bar items; the selection pen draws their edges,
// the checked image box and the selected part of the drop-down frame.
TExXPMenuItemPainter::TExXPMenuItemPainter(TComponent* AOwner) : TExCustomMenuItemPainter(AOwner)
{
    ImageBackground = RGBColor(216, 216, 209);
    FSelectionBrush.SetStyle(TBrushStyle::bsSolid);
    FSelectionBrush.SetColor(RGBColor(182, 189, 210));
    FSelectionPen.SetStyle(TPenStyle::psSolid);
    FSelectionPen.SetColor(RGBColor(10, 36, 106));
}

// The painter has no owner, so whoever holds the returned pointer owns it.
std::unique_ptr<TExCustomMenuItemPainter> CreateXPMenuItemPainter()
{
    return std::make_unique<TExXPMenuItemPainter>(nullptr);
}

bool TExXPMenuItemPainter::EmbossDisabled()
{
    // Bar items are embossed when disabled, whatever the base painter decides.
    return TExCustomMenuItemPainter::EmbossDisabled() || IsBarItem();
}

int TExXPMenuItemPainter::CaptionIndent()
{
    // With no menu attached the indent is 2; with a TextMargin of 4 it is 6.
    return (Menu() ? Menu()->TextMargin : 0) + 2;
}

void TExXPMenuItemPainter::LoadMenuSettings()
{
    TExCustomMenuItemPainter::LoadMenuSettings();
    // These margins are added after the base settings; the separator indent and the frame's image
    // column both include them.
    AddMargins(6, 4, 4, 4);
}

void TExXPMenuItemPainter::BeginItem(TMenuItem* item, const TRect& r, bool measuring, TOwnerDrawState state)
{
    // Items are not pre-filled unless OnGetItemParams gives a colour.
    Canvas().Brush().SetColor(clNone);
    // The colour is set before the base call, so anything the base assigns replaces it.
    TExCustomMenuItemPainter::BeginItem(item, r, measuring, state);
}

void TExXPMenuItemPainter::ComputeItemSize(TMenuItem* item, int& width, int& height)
{
    TExCustomMenuItemPainter::ComputeItemSize(item, width, height);
    // Separators are always 3 rows high, whatever the base measured; any other item gets 2 more
    // rows, so a base height of 18 becomes 20.
    if (item->IsLine())
        height = 3;
    else
        height += 2;
}

// With fill clNone only the outline is drawn. Only the brush style is restored afterwards; the pen
// and the brush colour stay as set here.
void TExXPMenuItemPainter::FramedRect(const TRect& r, const TPen& pen, TColor fill)
{
    TCanvas& canvas = Canvas();
    canvas.Pen().Assign(pen);
    const TBrushStyle style = canvas.Brush().Style();
    canvas.Brush().SetStyle(fill == clNone ? TBrushStyle::bsClear : TBrushStyle::bsSolid);
    if (fill != clNone)
        canvas.Brush().SetColor(fill);
    canvas.Rectangle(r);
    canvas.Brush().SetStyle(style);
}

void TExXPMenuItemPainter::RenderItemBackground(const TRect& r)
{
    // Drop-down items are white; a hot bar item uses the selection colours; any other bar item is
    // filled and framed in the button face colour.
    if (!IsBarItem()) {
        FillRect(r, White);
        return;
    }
    if (State().Contains(odHotLight)) {
        FramedRect(r, FSelectionPen, FSelectionBrush.Color());
        return;
    }
    // No flat-menu setting here: the classic look.
    TPen pen;
    pen.SetColor(clBtnFace);
    FramedRect(r, pen, clBtnFace);
}

void TExXPMenuItemPainter::RenderCheckColumn(const TRect& r)
{
    // Painting the check column like the image column makes both one continuous grey strip.
    RenderImageColumn(r);
}

void TExXPMenuItemPainter::RenderImageColumn(const TRect& r)
{
    FillRect(Rect(r.Left, r.Top, r.Right, r.Bottom + 1), ImageBackground);
}

void TExXPMenuItemPainter::RenderSelectionFrame(const TRect& r)
{
    // Keeps the caption of a selected item in the normal menu text colour.
    Canvas().Font().SetColor(clMenuText);
    if (IsBarItem()) {
        TPen pen;
        pen.SetColor(RGBColor(128, 128, 128));
        FramedRect(r, pen, RGBColor(192, 192, 192));
        return;
    }
    // The band runs from x 0 to four pixels past the item's right edge, covering rows r.Top to
    // r.Bottom-2; the two pen lines then overwrite its first and last row.
    FillRect(Rect(0, r.Top, r.Right + 4, r.Bottom - 1), FSelectionBrush.Color());
    TCanvas& canvas = Canvas();
    canvas.Pen().Assign(FSelectionPen);
    canvas.MoveTo(0, r.Top);
    canvas.LineTo(r.Right + 4, r.Top);
    canvas.MoveTo(0, r.Bottom - 2);
    canvas.LineTo(r.Right + 4, r.Bottom - 2);
}

void TExXPMenuItemPainter::RenderCheckedImageBox(const TRect& r)
{
    // The box is inset 1 row at the top, 2 at the bottom and 3 columns at the right; its fill
    // depends on whether the item is selected.
    FramedRect(Rect(r.Left, r.Top + 1, r.Right - 3, r.Bottom - 2), FSelectionPen,
               Selected() ? CheckedImageBackColorSelected : CheckedImageBackColor);
}

void TExXPMenuItemPainter::RenderCheckGlyph(const TRect& r)
{
    // Moves the check mark 2 pixels left and drops the box's last row.
    TExCustomMenuItemPainter::RenderCheckGlyph(Rect(r.Left - 2, r.Top, r.Right - 2, r.Bottom - 1));
}

// Draws the image onto the current brush colour and takes the bottom-left pixel as the background.
// Each pixel differing from it is painted in ShadowColor on a transparent image, drawn one pixel
// right and down. A null image draws nothing.
void TExXPMenuItemPainter::RenderShadow(int x, int y, const QImage& image)
{
    if (image.isNull())
        return;
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(ToQColor(ColorToRGB(Canvas().Brush().Color())));
    {
        QPainter p(&flat);
        p.drawImage(0, 0, image);
    }
    const QRgb background = flat.pixel(0, flat.height() - 1);
    QImage shadow(image.size(), QImage::Format_ARGB32);
    shadow.fill(Qt::transparent);
    const QRgb ink = ToQColor(ColorToRGB(ShadowColor)).rgb();
    for (int row = 0; row < flat.height(); ++row)
        for (int col = 0; col < flat.width(); ++col)
            if (flat.pixel(col, row) != background)
                shadow.setPixel(col, row, ink);
    Canvas().Draw(x + 1, y + 1, shadow);
}

void TExXPMenuItemPainter::RenderImage(int x, int y)
{
    // Pulls the image 3 pixels toward the start of the line: left in a left-to-right menu, right
    // in a right-to-left one.
    x += RightToLeft() ? 3 : -3;
    if (Selected()) {
        const TCustomImageList* hot = Menu()->HotImages();
        // The hot image list is used only if it holds this index; otherwise the normal list
        // supplies the shadow's shape.
        const TCustomImageList* list = hot && hot->ValidIndex(ImageIndex()) ? hot : Menu()->Images();
        RenderShadow(x, y, list->Image(ImageIndex()));
        // The shadow lies at (x+1, y+1) and the image at (x-1, y-1), so they end up 2 pixels apart
        // on each axis.
        --x;
        --y;
    }
    TExCustomMenuItemPainter::RenderImage(x, y);
}

void TExXPMenuItemPainter::RenderDisabledImage(int x, int y)
{
    // Applies the same 3-pixel shift as RenderImage but draws no shadow.
    TExCustomMenuItemPainter::RenderDisabledImage(x + (RightToLeft() ? 3 : -3), y);
}

void TExXPMenuItemPainter::RenderBitmap(int x, int y, const QImage& bitmap)
{
    if (Disabled()) {
        RenderDisabledBitmap(x, y, bitmap);
        return;
    }
    if (Selected() && !Graphic().isNull()) {
        RenderShadow(x, y, bitmap);
        --x;
        --y;
    }
    TExCustomMenuItemPainter::RenderBitmap(x, y, bitmap);
}

void TExXPMenuItemPainter::RenderSeparatorLine(const TRect& r)
{
    // The indent is the width of the check column, the image margins and glyph, plus the caption
    // indent, so the line begins where captions begin; in a right-to-left menu it ends that far
    // from the right edge. Row r.Top+1 is the middle row of the 3-row separator.
    const int indent = CheckGlyphWidth() + Margins().Left + GlyphWidth() + Margins().Right + CaptionIndent();
    if (RightToLeft())
        Line(r.Left, r.Top + 1, r.Right - indent, r.Top + 1, SeparatorColor);
    else
        Line(r.Left + indent, r.Top + 1, r.Right, r.Top + 1, SeparatorColor);
}

void TExXPMenuItemPainter::RenderCaption(const TRect& r, const std::string& text, unsigned format)
{
    // Drops the last row so the caption stays inside the selection band, which ends at r.Bottom-2.
    TExCustomMenuItemPainter::RenderCaption(Rect(r.Left, r.Top, r.Right, r.Bottom - 1), text, format);
}

void TExXPMenuItemPainter::RenderItem(TMenuItem* item, const TRect& r, TOwnerDrawState state)
{
    // The window frame is drawn only for drop-down items at run time, and only when a window is
    // attached. LoadMenuSettings is run first so that the margins used for the image column are
    // loaded.
    if (item && Menu() && !Menu()->IsBarItem(item) && !Menu()->ComponentState().Contains(csDesigning) && Window()) {
        LoadMenuSettings();
        RenderDropDownFrame(r, state.Contains(odSelected));
    }
    TExCustomMenuItemPainter::RenderItem(item, r, state);
}

void TExXPMenuItemPainter::RenderDropDownFrame(const TRect& item, bool selected)
{
    QPainter* painter = Canvas().Handle();
    if (!painter)
        return;
    // The guard restores the painter's transform and clipping on return; clipping is turned off
    // because the frame lies outside the item's rectangle.
    const TPainterStateGuard guard(painter);
    painter->setClipping(false);
    // The canvas works in client coordinates; the frame lies in the window's own.
    painter->translate(-OwnerDrawMenuFrame, -OwnerDrawMenuFrame);
    const int left = 0, top = 0, right = Window()->width(), bottom = Window()->height();
    // A right-to-left menu gets the same frame mirrored: the image column on the right.
    if (RightToLeft()) {
        painter->translate(right, 0);
        painter->scale(-1, 1);
    }
    // For an item with Top 20 and Bottom 40, the band covers rows 23 to 43 in frame coordinates.
    const int bandTop = top + item.Top + 3, bandBottom = top + item.Bottom + 3;
    // With, say, a check width of 16, margins of 6 and 4 and a glyph width of 16, the column ends
    // at x 43.
    const int column = left + CheckGlyphWidth() + Margins().Left + GlyphWidth() + Margins().Right + 1;
    // When the item does not start at x 0, the grey strip is one pixel wider: the top and bottom
    // rows reach one pixel further, and column left+3 is also painted.
    const int extra = item.Left >= 1 ? 1 : 0;

    TPen outline;
    outline.SetColor(RGBColor(102, 102, 102));
    FramedRect(Rect(left, top, right, bottom), outline, clNone);
    for (int y : {top + 1, top + 2, bottom - 3, bottom - 2})
        Line(left + 1, y, right - 1, y, White);
    Line(right - 2, bandTop, right - 2, bandBottom, White);
    Line(right - 3, bandTop, right - 3, bandBottom, White);
    Line(left + 1, bandTop, left + 1, bandBottom, ImageBackground);
    Line(left + 2, bandTop, left + 2, bandBottom, ImageBackground);
    // Grey overwrites the inner white rows up to the column's edge, so the image column continues
    // into the top and bottom border.
    Line(left + 1, top + 2, column + extra, top + 2, ImageBackground);
    Line(left + 1, bottom - 3, column + extra, bottom - 3, ImageBackground);
    if (extra)
        Line(left + 3, bandTop, left + 3, bandBottom, ImageBackground);
    if (!selected)
        return;
    const TColor pen = FSelectionPen.Color();
    const int bandEnd = top + item.Bottom + 2;
    // A selected item's edge lines continue across the frame, so the band meets the window border
    // on both sides.
    Line(left + 2, bandTop, left + 2, bandEnd, pen);
    Line(right - 3, bandTop, right - 3, bandEnd, pen);
    const int stripEnd = top + item.Bottom + 1;
    Line(left + 3, bandTop, left + 3, stripEnd, FSelectionBrush.Color());
    Line(left + 3, bandTop, left + 3, bandTop + 1, pen);
    Line(left + 3, stripEnd - 1, left + 3, stripEnd, pen);
}
