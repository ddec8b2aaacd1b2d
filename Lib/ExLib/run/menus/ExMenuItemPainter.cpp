/*
 * Measures and draws owner-drawn menu items. Every item starts with BeginItem, which reloads
 * margins, asks OnGetItemParams for font, colour and graphic, fills the background and picks the
 * image index. ComputeLayout then splits the item rectangle into check, image and text columns,
 * mirrored for right-to-left, and RenderItem draws them in a fixed order. Per-item state lives in
 * members (FItem, FState, FGraphic, FLayout), so each call works on the item last begun. Canvas
 * throws when none is attached. Subclasses change indents, margins, embossing and boxes through
 * virtual hooks, and CreateStylePainter maps each menu style to one of them.
 */
#include "ExLib/run/menus/ExMenuItemPainter.h"
#include "ExLib/run/menus/ExXPMenuItemPainter.h"

#include "ExLib/run/controls/ExDrawUtils.h"
#include "ExLib/run/controls/ExTextDraw.h"

#include "Platform/core/Application.h"
#include "Platform/core/Exceptions.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace {

// One format serves both measuring and drawing, so measured widths match drawn text.
constexpr unsigned CaptionFormat = DT_SINGLELINE | DT_EXPANDTABS;

bool IsMono(const QImage& image)
{
    // Both bit orders count as monochrome.
    return image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB;
}

// Draws the set (dark) pixels of a monochrome picture in `color`; the others stay as they are.
void StampMono(TCanvas& canvas, int x, int y, const QImage& mono, TColor color)
{
    // Pixels whose gray value is below 128 get the ink colour; all others stay transparent.
    QImage stamp(mono.size(), QImage::Format_ARGB32);
    stamp.fill(Qt::transparent);
    const QRgb ink = ToQColor(ColorToRGB(color)).rgb();
    for (int row = 0; row < mono.height(); ++row)
        for (int col = 0; col < mono.width(); ++col)
            if (qGray(mono.pixel(col, row)) < 128)
                stamp.setPixel(col, row, ink);
    canvas.Draw(x, y, stamp);
}

// The system's check mark (or radio bullet) as a monochrome picture: dark on light.
QImage CheckGlyph(int size, bool radio)
{
    // Drawn black on white, then converted to 1-bit with threshold dithering. IsMono then
    // recognises the result, and RenderBitmap stamps it in the font colour.
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        if (radio) {
            // The bullet's diameter is a third of the size and at least 2. For size 13, d = 4,
            // placed at (4,4).
            const int d = std::max(2, size / 3);
            p.drawEllipse(QRect((size - d) / 2, (size - d) / 2, d, d));
        } else {
            const int w = size;
            // The polygon's points are in tenths of the size. For size 10 they are
            // (2,5),(4,7),(8,3),(8,5),(4,9),(2,7), which traces a band two pixels thick.
            const QPoint mark[] = {{w * 2 / 10, w * 5 / 10}, {w * 4 / 10, w * 7 / 10}, {w * 8 / 10, w * 3 / 10},
                                   {w * 8 / 10, w * 5 / 10}, {w * 4 / 10, w * 9 / 10}, {w * 2 / 10, w * 7 / 10}};
            p.drawPolygon(mark, 6);
        }
    }
    return image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

} // namespace

TExCustomMenuItemPainter::TExCustomMenuItemPainter(TComponent* AOwner) : TExComponent(AOwner) {}

TExCustomMenuItemPainter::~TExCustomMenuItemPainter() = default;

void TExCustomMenuItemPainter::Attach(TExMainMenu* menu, TCanvas* canvas, QWidget* window)
{
    // All three are replaced together. A null canvas makes every later Canvas() call throw.
    FMenu = menu;
    FCanvas = canvas;
    FWindow = window;
}

TCanvas& TExCustomMenuItemPainter::Canvas() const
{
    if (!FCanvas)
        throw EInvalidOperation("Canvas does not allow drawing");
    return *FCanvas;
}

bool TExCustomMenuItemPainter::RightToLeft() const
{
    // The direction comes from the window given at draw time, then the menu's widget, then the
    // application.
    const QWidget* window = FWindow ? FWindow : (FMenu ? FMenu->MenuWidget() : nullptr);
    return window ? window->layoutDirection() == Qt::RightToLeft : QApplication::isRightToLeft();
}

bool TExCustomMenuItemPainter::IsBarItem() const
{
    return FMenu && FMenu->IsBarItem(FItem);
}

int TExCustomMenuItemPainter::CheckGlyphHeight()
{
    // The check column has no size unless ShowCheckMarks is set.
    return FMenu && FMenu->ShowCheckMarks ? MenuCheckSize() : 0;
}

int TExCustomMenuItemPainter::CheckGlyphWidth()
{
    return FMenu && FMenu->ShowCheckMarks ? MenuCheckSize() : 0;
}

bool TExCustomMenuItemPainter::EmbossDisabled()
{
    // why: the raised light copy under a selected item would show against the selection unless
    // the dimmed text and the selection are one colour there.
    return !Selected() || ColorToRGB(clGrayText) == ColorToRGB(clHighlight);
}

TColor TExCustomMenuItemPainter::DimmedTextColor()
{
    return clGrayText;
}

int TExCustomMenuItemPainter::GlyphHeight()
{
    // Glyph size comes first from the menu's image list, then from the item's own graphic, and
    // last from the ImageSize setting.
    if (FMenu && FMenu->Images())
        return FMenu->Images()->Height();
    if (!FGraphic.isNull())
        return FGraphic.height();
    return FImageSize.Height;
}

int TExCustomMenuItemPainter::GlyphWidth()
{
    if (FMenu && FMenu->Images())
        return FMenu->Images()->Width();
    if (!FGraphic.isNull())
        return FNumGlyphs >= 2 && FNumGlyphs <= 5 ? FGraphic.width() / FNumGlyphs : FGraphic.width();
    return FImageSize.Width;
}

int TExCustomMenuItemPainter::CaptionIndent()
{
    return FMenu ? FMenu->TextMargin : 0;
}

void TExCustomMenuItemPainter::LoadMenuSettings()
{
    if (!FMenu)
        return;
    // Margins are copied afresh for each item, so a subclass's AddMargins raises them once per
    // item instead of adding up.
    FImageMargin.Assign(FMenu->ImageMargin());
    FImageSize.Assign(FMenu->ImageSize());
}

void TExCustomMenuItemPainter::AddMargins(int left, int top, int right, int bottom)
{
    FImageMargin.Left += left;
    FImageMargin.Top += top;
    FImageMargin.Right += right;
    FImageMargin.Bottom += bottom;
}

void TExCustomMenuItemPainter::BeginItem(TMenuItem* item, const TRect& r, bool measuring, TOwnerDrawState state)
{
    LoadMenuSettings();
    FItem = item;
    FState = state;
    FGraphic = QImage();
    FNumGlyphs = 1;
    // The background colour starts as the brush colour, and OnGetItemParams may change it or the
    // font. A separator ignores any returned graphic and glyph count.
    TColor color = Canvas().Brush().Color();
    if (FMenu && FMenu->OnGetItemParams) {
        QImage graphic;
        int glyphs = 1;
        FMenu->OnGetItemParams(FMenu, item, state, Canvas().Font(), color, graphic, glyphs);
        if (!item->IsLine()) {
            FGraphic = graphic;
            FNumGlyphs = glyphs;
        }
    }
    // clNone skips the fill, and measuring never fills.
    if (!measuring && color != clNone)
        FillRect(r, color);
    // OnGetImageIndex may replace the item's index only when the menu has an image list.
    FImageIndex = item->ImageIndex();
    if (FMenu && FMenu->Images() && !item->IsLine() && FMenu->OnGetImageIndex)
        FMenu->OnGetImageIndex(FMenu, item, state, FImageIndex);
}

// ---- helpers

void TExCustomMenuItemPainter::FillRect(const TRect& r, TColor color)
{
    TCanvas& canvas = Canvas();
    // The brush colour and style are restored afterwards, so callers' brush settings survive.
    const TColor previous = canvas.Brush().Color();
    const TBrushStyle style = canvas.Brush().Style();
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    canvas.Brush().SetColor(color);
    canvas.FillRect(r);
    canvas.Brush().SetColor(previous);
    canvas.Brush().SetStyle(style);
}

void TExCustomMenuItemPainter::Line(int x1, int y1, int x2, int y2, TColor color)
{
    TCanvas& canvas = Canvas();
    canvas.Pen().SetColor(color);
    canvas.Pen().SetStyle(TPenStyle::psSolid);
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
}

int TExCustomMenuItemPainter::TextHeightOf(const std::string& text)
{
    TRect r = Rect(0, 0, 0, 0);
    // Empty text is measured as a space, so an empty caption still has one line's height; its
    // width is 0.
    DrawTextOnCanvas(Canvas(), text.empty() ? std::string(" ") : text, -1, CaptionFormat | DT_CALCRECT, r);
    return r.Height();
}

int TExCustomMenuItemPainter::TextWidthOf(const std::string& text)
{
    if (text.empty())
        return 0;
    TRect r = Rect(0, 0, 0, 0);
    DrawTextOnCanvas(Canvas(), text, -1, CaptionFormat | DT_CALCRECT, r);
    return r.Width();
}

int TExCustomMenuItemPainter::AlignedTop(const TRect& r, int height) const
{
    switch (FMenu ? FMenu->TextVAlignment : TExVerticalAlignment::vaMiddle) {
    case TExVerticalAlignment::vaTop: return r.Top;
    case TExVerticalAlignment::vaBottom: return r.Bottom - height;
    case TExVerticalAlignment::vaMiddle: break;
    }
    // Middle alignment rounds down the top gap. An item 20 high with content 13 high gives Top +
    // (20 - 13 + 1) / 2 = Top + 4.
    return r.Top + (r.Height() - height + 1) / 2;
}

int TExCustomMenuItemPainter::WidestCaption()
{
    // The parent's children include the item itself, so the widest caption covers the whole
    // submenu.
    int widest = TextWidthOf(FItem->Caption());
    if (const TMenuItem* parent = FItem->Parent())
        for (int i = 0; i < parent->Count(); ++i)
            widest = std::max(widest, TextWidthOf(parent->Items(i)->Caption()));
    return widest;
}

int TExCustomMenuItemPainter::WidestShortcut(bool& anyShortcut, bool& anySubItems)
{
    // Also reports whether any item in the submenu has a shortcut or a submenu of its own, which
    // sizes the text column.
    anyShortcut = FItem->ShortCut() != 0;
    anySubItems = FItem->Count() > 0;
    int widest = anyShortcut ? TextWidthOf(ShortCutToText(FItem->ShortCut())) : 0;
    if (const TMenuItem* parent = FItem->Parent())
        for (int i = 0; i < parent->Count(); ++i) {
            const TMenuItem* sibling = parent->Items(i);
            if (sibling->ShortCut() != 0) {
                anyShortcut = true;
                widest = std::max(widest, TextWidthOf(ShortCutToText(sibling->ShortCut())));
            }
            anySubItems = anySubItems || sibling->Count() > 0;
        }
    return widest;
}

void TExCustomMenuItemPainter::ComputeLayout(const TRect& r)
{
    Layout& l = FLayout;
    if (IsBarItem()) {
        // A bar item uses its whole rectangle for every part, and its strip has no width.
        l.Check = l.Image = l.Text = l.Selection = l.ImageRect = l.CaptionRect = r;
        l.Strip = Rect(r.Left, r.Top, r.Left, r.Bottom);
        return;
    }
    const int check = CheckGlyphWidth();
    // The image column is the glyph width plus the left and right image margins.
    const int image = FImageMargin.Left + GlyphWidth() + FImageMargin.Right;
    l.Check = Rect(r.Left, r.Top, r.Left + check, r.Bottom);
    l.Image = Rect(l.Check.Right, r.Top, l.Check.Right + image, r.Bottom);
    l.Text = Rect(l.Image.Right, r.Top, r.Right, r.Bottom);
    l.Selection = Rect(r.Left + LeftMargin, r.Top, r.Right, r.Bottom);
    // Every column moves right by LeftMargin. Example: r 0..200, no check column, glyph 16 and
    // margins 2/3 give an image column 0..21. With LeftMargin 20 it becomes 20..41, and the text
    // column becomes 41..200 after the clamp.
    for (TRect* column : {&l.Check, &l.Image, &l.Text})
        OffsetRect(*column, LeftMargin, 0);
    l.Text.Right = std::max(l.Text.Left, r.Right);
    // The strip runs the full height of the menu window, minus its frame on both sides, when the
    // window is known.
    const int windowHeight = FWindow ? FWindow->height() - 2 * OwnerDrawMenuFrame : r.Bottom;
    l.Strip = Rect(r.Left, 0, r.Left + LeftMargin, windowHeight);
    l.ImageRect = Rect(l.Image.Left + FImageMargin.Left, l.Image.Top + FImageMargin.Top,
                       l.Image.Right - FImageMargin.Right, l.Image.Bottom - FImageMargin.Bottom);
    l.CaptionRect = l.Text;
    l.CaptionRect.Left += CaptionIndent();
    // Each part is mirrored across r, with x becoming r.Left + r.Right - x. With r 0..200, an
    // image column 20..41 becomes 159..180.
    if (RightToLeft())
        for (TRect* part : {&l.Check, &l.Image, &l.Text, &l.Selection, &l.Strip, &l.ImageRect, &l.CaptionRect})
            *part = Rect(r.Left + r.Right - part->Right, part->Top, r.Left + r.Right - part->Left, part->Bottom);
}

// ---- drawing

void TExCustomMenuItemPainter::RenderItem(TMenuItem* item, const TRect& r, TOwnerDrawState state)
{
    // A null item is reported in a message box and nothing is drawn.
    if (!item) {
        ShowMessageBox("The menu item painter was asked to draw an item that does not exist. Please report the "
                       "conditions under which this happened.",
                       "error in menu painter", MB_ICONERROR);
        return;
    }
    // BeginItem must come before ComputeLayout, because the layout uses the margins and graphic it
    // loads. Drawing then goes background, strip, columns, selection frame, check, picture, and
    // text last so it lies on top.
    BeginItem(item, r, false, state);
    ComputeLayout(r);
    const bool bar = IsBarItem();
    const bool checkMarks = FMenu && FMenu->ShowCheckMarks;
    RenderItemBackground(r);
    if (LeftMargin != 0)
        RenderLeftStrip(FLayout.Strip);
    if (!bar) {
        if (checkMarks)
            RenderCheckColumn(FLayout.Check);
        RenderImageColumn(FLayout.Image);
    }
    RenderTextArea(FLayout.Text);
    if (Selected())
        RenderSelectionFrame(FLayout.Selection);
    if (!bar && item->Checked() && checkMarks)
        RenderCheckGlyph(FLayout.Check);
    if (!bar)
        RenderPicture();
    // A separator gets a line instead of a caption.
    if (item->IsLine()) {
        RenderSeparatorLine(FLayout.Selection);
        return;
    }
    RenderCaptionAndShortcut();
}

void TExCustomMenuItemPainter::RenderPicture()
{
    const bool checkMarks = FMenu && FMenu->ShowCheckMarks;
    // A checked item with no check column shows its check state in the image box instead.
    const bool checkedBox = FItem->Checked() && !checkMarks;
    const TRect& ir = FLayout.ImageRect;
    const auto imageBox = [&] {
        if (checkedBox)
            RenderCheckedImageBox(FLayout.Image);
        else
            RenderPlainImageBox(FLayout.Image);
    };
    const TCustomImageList* images = FMenu ? FMenu->Images() : nullptr;
    // An image-list image with a valid index wins over any item graphic.
    if (!FItem->IsLine() && images && images->ValidIndex(FImageIndex)) {
        imageBox();
        if (Disabled())
            RenderDisabledImage(ir.Left, ir.Top);
        else
            RenderImage(ir.Left, ir.Top);
        return;
    }
    // Without a graphic, only a checked item draws anything: a check glyph in a checked box.
    if (FGraphic.isNull() || FItem->IsLine()) {
        if (checkedBox && !FItem->IsLine()) {
            RenderCheckedImageBox(FLayout.Image);
            RenderCheckGlyph(ir);
        }
        return;
    }
    imageBox();
    if (FNumGlyphs >= 2 && FNumGlyphs <= 5) {
        // Cells are 0 normal, 1 disabled, 2 selected, 3 checked, with disabled taking priority
        // over checked, and checked over selected. A cell beyond the count falls back to 0, so a
        // checked item with 2 glyphs uses cell 0.
        int cell = Disabled() ? 1 : FItem->Checked() ? 3 : Selected() ? 2 : 0;
        if (cell >= FNumGlyphs)
            cell = 0;
        QImage glyph;
        ExtractBitmapCell(FGraphic, glyph, FNumGlyphs, 1, cell);
        RenderBitmap(ir.Left, ir.Top, glyph);
    } else {
        RenderBitmap(ir.Left, ir.Top, FGraphic);
    }
}

void TExCustomMenuItemPainter::RenderCaptionAndShortcut()
{
    TCanvas& canvas = Canvas();
    // With a shortcut, the shortcut starts past the widest sibling caption plus eight spaces;
    // otherwise at the item's own caption width.
    int shortcutStart = TextWidthOf(FItem->Caption());
    if (FItem->Parent() && FItem->ShortCut() != 0) {
        const TMenuItem* parent = FItem->Parent();
        for (int i = 0; i < parent->Count(); ++i)
            shortcutStart = std::max(shortcutStart, TextWidthOf(parent->Items(i)->Caption() + "        "));
    }
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    RenderCaption(FLayout.CaptionRect, FItem->Caption(), CaptionFormat);
    // Shortcuts are drawn only for submenu items that have no submenu of their own.
    if (!IsBarItem() && FItem->ShortCut() != 0 && FItem->Count() == 0) {
        TRect r = FLayout.CaptionRect;
        if (RightToLeft())
            r.Right -= shortcutStart;
        else
            r.Left += shortcutStart;
        RenderCaption(r, ShortCutToText(FItem->ShortCut()), CaptionFormat | DT_NOPREFIX);
    }
}

void TExCustomMenuItemPainter::RenderCaption(const TRect& r, const std::string& text, unsigned format)
{
    if (text.empty())
        return;
    TCanvas& canvas = Canvas();
    TRect rect = r;
    if (RightToLeft()) {
        format |= DT_RTLREADING;
        // why: a menu-bar caption is centred by its rectangle's left edge below; right
        // alignment would move it back to the right edge.
        if (!IsBarItem())
            format |= DT_RIGHT;
    }
    const int height = TextHeightOf(text);
    // The vertical placement follows the same rule as AlignedTop; vaTop leaves the top unchanged.
    if (FMenu && FMenu->TextVAlignment == TExVerticalAlignment::vaMiddle)
        rect.Top += (rect.Height() - height + 1) / 2;
    else if (FMenu && FMenu->TextVAlignment == TExVerticalAlignment::vaBottom)
        rect.Top = rect.Bottom - height;
    // Bar captions are centred horizontally inside their rectangle.
    if (IsBarItem())
        rect.Left += (rect.Width() - TextWidthOf(text)) / 2;
    const TColor color = canvas.Font().Color();
    const TBrushStyle brush = canvas.Brush().Style();
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    // Disabled text may first get a highlight copy one pixel down and right, then the dimmed
    // colour. The font colour and brush style are restored afterwards.
    if (Disabled()) {
        if (EmbossDisabled()) {
            TRect shadow = rect;
            OffsetRect(shadow, 1, 1);
            canvas.Font().SetColor(clBtnHighlight);
            DrawTextOnCanvas(canvas, text, -1, format, shadow);
        }
        canvas.Font().SetColor(DimmedTextColor());
    }
    DrawTextOnCanvas(canvas, text, -1, format, rect);
    canvas.Font().SetColor(color);
    canvas.Brush().SetStyle(brush);
}

void TExCustomMenuItemPainter::RenderCheckGlyph(const TRect& r)
{
    const QImage glyph = CheckGlyph(MenuCheckSize(), FItem && FItem->RadioItem());
    // The radio bullet sits one pixel lower than the check mark.
    const int y = AlignedTop(r, glyph.height()) + (FItem && FItem->RadioItem() ? 1 : 0);
    const int x = r.Left + (r.Width() - glyph.width() + 1) / 2;
    RenderBitmap(x, y, glyph);
}

void TExCustomMenuItemPainter::RenderBitmap(int x, int y, const QImage& bitmap)
{
    if (Disabled()) {
        RenderDisabledBitmap(x, y, bitmap);
        return;
    }
    const bool checkMarks = FMenu && FMenu->ShowCheckMarks;
    // Monochrome pictures are stamped in the font colour. The exception is a checked item with no
    // check column, whose picture goes through the masked path.
    if (IsMono(bitmap) && (!FItem->Checked() || checkMarks)) {
        StampMono(Canvas(), x, y, bitmap, Canvas().Font().Color());
        return;
    }
    // Pictures with alpha are drawn directly; others are converted to RGB32 and passed to
    // DrawBitmapMasked with clDefault.
    if (bitmap.hasAlphaChannel())
        Canvas().Draw(x, y, bitmap);
    else
        DrawBitmapMasked(Canvas(), x, y, bitmap.convertToFormat(QImage::Format_RGB32), clDefault);
}

void TExCustomMenuItemPainter::RenderDisabledBitmap(int x, int y, const QImage& bitmap)
{
    // The dimmed colour is gray text on a selected item and button shadow otherwise.
    const TColor dimmed = Selected() ? clGrayText : clBtnShadow;
    if (IsMono(bitmap)) {
        if (EmbossDisabled())
            StampMono(Canvas(), x + 1, y + 1, bitmap, clBtnHighlight);
        StampMono(Canvas(), x, y, bitmap, dimmed);
        return;
    }
    const QImage disabled =
        MakeDisabledBitmapWith(bitmap.convertToFormat(QImage::Format_RGB32), clBlack, clMenu, EmbossDisabled(), dimmed,
                               clBtnHighlight);
    DrawBitmapMasked(Canvas(), x, y, disabled, clMenu);
}

void TExCustomMenuItemPainter::RenderImage(int x, int y)
{
    const TCustomImageList* hot = FMenu ? FMenu->HotImages() : nullptr;
    // The hot list is used only for a selected item whose index it holds; otherwise the menu's
    // image list is used.
    const TCustomImageList* list = Selected() && hot && hot->ValidIndex(FImageIndex) ? hot : FMenu->Images();
    list->Draw(Canvas(), x, y, FImageIndex);
}

void TExCustomMenuItemPainter::RenderDisabledImage(int x, int y)
{
    // The disabled list is preferred when it holds the index; otherwise a disabled look is drawn
    // from the normal image.
    const TCustomImageList* disabled = FMenu->DisabledImages();
    if (disabled && disabled->ValidIndex(FImageIndex)) {
        disabled->Draw(Canvas(), x, y, FImageIndex);
        return;
    }
    DrawImageDisabled(FMenu->Images()->Image(FImageIndex), Canvas(), x, y, EmbossDisabled(), DimmedTextColor(),
                      clBtnHighlight);
}

void TExCustomMenuItemPainter::RenderCheckedBox(const TRect& r)
{
    TRect box = r;
    // The box shrinks by one pixel on each side, and an empty result draws nothing.
    InflateRect(box, -1, -1);
    if (box.IsEmpty())
        return;
    if (Selected()) {
        FillRect(box, clMenu);
    } else {
        // An unselected box gets a checker of menu and highlight colours. Dimmed top and left
        // lines with highlight bottom and right lines then give it a sunken look.
        const QImage pattern = MakeCheckerPattern(clMenu, clBtnHighlight);
        Canvas().Handle()->fillRect(box.ToQt(), QBrush(pattern));
    }
    const TColor dimmed = DimmedTextColor();
    Line(box.Left, box.Bottom - 1, box.Left, box.Top, dimmed);
    Line(box.Left, box.Top, box.Right, box.Top, dimmed);
    Line(box.Right - 1, box.Top + 1, box.Right - 1, box.Bottom, clBtnHighlight);
    Line(box.Left, box.Bottom - 1, box.Right - 1, box.Bottom - 1, clBtnHighlight);
}

void TExCustomMenuItemPainter::RenderSeparatorLine(const TRect& r)
{
    // A shadow line above a highlight line at mid height.
    const int y = (r.Top + r.Bottom) / 2;
    Line(r.Left - 1, y - 1, r.Right, y - 1, clBtnShadow);
    Line(r.Left, y, r.Right, y, clBtnHighlight);
}

void TExCustomMenuItemPainter::RenderLeftStrip(const TRect& r)
{
    // A handler replaces the default strip entirely.
    if (OnDrawLeftMargin) {
        OnDrawLeftMargin(FMenu, r);
        return;
    }
    // The gradient stops 3 pixels short, leaving room for the three edge lines.
    const TRect band = Rect(r.Left, r.Top, r.Right - 3, r.Bottom);
    FillGradient(Canvas(), band, RGBColor(0, 0, 255), RGBColor(0, 0, 63), 0, 32);
    Line(r.Right - 3, r.Top, r.Right - 3, r.Bottom, clBtnFace);
    Line(r.Right - 2, r.Top, r.Right - 2, r.Bottom, clBtnShadow);
    Line(r.Right - 1, r.Top, r.Right - 1, r.Bottom, clBtnHighlight);
}

void TExCustomMenuItemPainter::ComputeItemSize(TMenuItem* item, int& width, int& height)
{
    // Measuring passes an empty rectangle, so nothing is filled. OnGetItemParams still runs, so
    // its graphic and font count toward the size.
    BeginItem(item, TRect{}, true, TOwnerDrawState{});
    if (IsBarItem()) {
        // A bar item is its indent plus caption wide, and at least the menu bar height high.
        width = CaptionIndent() + TextWidthOf(item->Caption());
        height = std::max(MenuBarHeight(), TextHeightOf(item->Caption()));
        return;
    }
    bool anyShortcut = false;
    bool anySubItems = false;
    const int shortcut = WidestShortcut(anyShortcut, anySubItems);
    int textColumn = WidestCaption();
    // The shortcut column adds the widest shortcut plus eight spaces. When there are no shortcuts
    // but a submenu exists, two spaces are added instead.
    if (anyShortcut)
        textColumn += shortcut + TextWidthOf("        ");
    else if (anySubItems)
        textColumn += TextWidthOf("  ");
    width = CheckGlyphWidth() + FImageMargin.Left + GlyphWidth() + FImageMargin.Right + CaptionIndent() + textColumn +
            LeftMargin;
    if (item->IsLine())
        height = std::max(TextHeightOf("-") / 2, 9);
    else
        height = std::max({MenuBarHeight(), TextHeightOf(item->Caption()), CheckGlyphHeight(),
                           GlyphHeight() + FImageMargin.Top + FImageMargin.Bottom});
}

// ---- the standard, owner-draw, button and Office painters

int TExStandardMenuItemPainter::CaptionIndent()
{
    // The standard style indents captions 2 pixels more.
    return TExCustomMenuItemPainter::CaptionIndent() + 2;
}

int TExStandardMenuItemPainter::GlyphWidth()
{
    // When any item in the submenu is checked, the image column is widened to the check size so a
    // checked box fits.
    int width = TExCustomMenuItemPainter::GlyphWidth();
    if (const TMenuItem* parent = Item() ? Item()->Parent() : nullptr)
        for (int i = 0; i < parent->Count(); ++i)
            if (parent->Items(i)->Checked())
                return std::max(width, MenuCheckSize());
    return width;
}

void TExStandardMenuItemPainter::RenderCheckedImageBox(const TRect& r)
{
    RenderCheckedBox(r);
}

void TExOwnerDrawMenuItemPainter::ComputeItemSize(TMenuItem* item, int& width, int& height)
{
    // With no OnMeasureItem handler, the sizes passed in stay as they are.
    if (Menu() && Menu()->OnMeasureItem)
        Menu()->OnMeasureItem(Menu(), item, width, height);
}

void TExOwnerDrawMenuItemPainter::RenderItem(TMenuItem* item, const TRect& r, TOwnerDrawState state)
{
    // With no OnDrawItem handler, nothing is drawn.
    if (Menu() && Menu()->OnDrawItem)
        Menu()->OnDrawItem(Menu(), item, r, state);
}

TExBtnMenuItemPainter::TExBtnMenuItemPainter(TComponent* AOwner, bool lowered)
    : TExCustomMenuItemPainter(AOwner), Lowered(lowered)
{
}

bool TExBtnMenuItemPainter::EmbossDisabled()
{
    // Button styles always emboss disabled text and dim it with button shadow.
    return true;
}

TColor TExBtnMenuItemPainter::DimmedTextColor()
{
    return clBtnShadow;
}

void TExBtnMenuItemPainter::LoadMenuSettings()
{
    TExCustomMenuItemPainter::LoadMenuSettings();
    // One extra pixel above and below each image.
    AddMargins(0, 1, 0, 1);
}

void TExBtnMenuItemPainter::RenderSelectionFrame(const TRect& r)
{
    // Lowered puts the shadow at the top and left for a sunken frame; raised swaps the colours.
    const TColor topLeft = Lowered ? clBtnShadow : clBtnHighlight;
    const TColor bottomRight = Lowered ? clBtnHighlight : clBtnShadow;
    Line(r.Left, r.Bottom - 1, r.Left, r.Top, topLeft);
    Line(r.Left, r.Top, r.Right - 1, r.Top, topLeft);
    Line(r.Right - 1, r.Top, r.Right - 1, r.Bottom - 1, bottomRight);
    Line(r.Right - 1, r.Bottom - 1, r.Left - 1, r.Bottom - 1, bottomRight);
}

int TExOfficeMenuItemPainter::CaptionIndent()
{
    return TExCustomMenuItemPainter::CaptionIndent() + 3;
}

bool TExOfficeMenuItemPainter::EmbossDisabled()
{
    // The Office style always embosses disabled bar captions.
    return TExCustomMenuItemPainter::EmbossDisabled() || IsBarItem();
}

void TExOfficeMenuItemPainter::LoadMenuSettings()
{
    TExCustomMenuItemPainter::LoadMenuSettings();
    AddMargins(2, 2, 3, 2);
}

void TExOfficeMenuItemPainter::RenderBox(const TRect& r, bool sunken)
{
    // Filled with ImageBackground; sunken swaps the light and dark edge colours.
    FillRect(r, ImageBackground);
    const TColor light = sunken ? clBtnShadow : clBtnHighlight;
    const TColor dark = sunken ? clBtnHighlight : clBtnShadow;
    Line(r.Left, r.Bottom - 1, r.Left, r.Top, light);
    Line(r.Left, r.Top, r.Right - 1, r.Top, light);
    Line(r.Right - 1, r.Top, r.Right - 1, r.Bottom - 1, dark);
    Line(r.Right - 1, r.Bottom - 1, r.Left - 1, r.Bottom - 1, dark);
}

void TExOfficeMenuItemPainter::RenderItemBackground(const TRect& r)
{
    // A hot-lit bar item gets a raised box one pixel wider on each side. A selected bar item gets
    // a sunken box, and selected submenu items get no frame.
    if (IsBarItem() && State().Contains(odHotLight))
        RenderBox(Rect(r.Left - 1, r.Top, r.Right + 1, r.Bottom), false);
}

void TExOfficeMenuItemPainter::RenderSelectionFrame(const TRect& r)
{
    if (IsBarItem())
        RenderBox(Rect(r.Left - 1, r.Top, r.Right + 1, r.Bottom), true);
}

void TExOfficeMenuItemPainter::RenderCheckedImageBox(const TRect& r)
{
    FillRect(r, ImageBackground);
    RenderCheckedBox(r);
}

void TExOfficeMenuItemPainter::RenderPlainImageBox(const TRect& r)
{
    if (Selected() && !IsBarItem())
        RenderBox(r, false);
}

void TExOfficeMenuItemPainter::RenderCheckGlyph(const TRect& r)
{
    // The check glyph is shifted 2 pixels right and has one pixel less height.
    TExCustomMenuItemPainter::RenderCheckGlyph(Rect(r.Left + 2, r.Top, r.Right + 2, r.Bottom - 1));
}

void TExOfficeMenuItemPainter::RenderCaption(const TRect& r, const std::string& text, unsigned format)
{
    const TColor color = Canvas().Font().Color();
    // Bar captions always use the menu text colour, overriding the highlight colour set for
    // selection. The colour is restored afterwards, and the caption rectangle is one pixel
    // shorter.
    if (IsBarItem())
        Canvas().Font().SetColor(clMenuText);
    TExCustomMenuItemPainter::RenderCaption(Rect(r.Left, r.Top, r.Right, r.Bottom - 1), text, format);
    Canvas().Font().SetColor(color);
}

std::unique_ptr<TExCustomMenuItemPainter> CreateStylePainter(TExMenuStyle style)
{
    // The painters have no owner and are owned by the returned pointer. msStandard, msItemPainter
    // and any other value give the standard painter.
    switch (style) {
    case TExMenuStyle::msOwnerDraw: return std::make_unique<TExOwnerDrawMenuItemPainter>(nullptr);
    case TExMenuStyle::msBtnLowered: return std::make_unique<TExBtnMenuItemPainter>(nullptr, true);
    case TExMenuStyle::msBtnRaised: return std::make_unique<TExBtnMenuItemPainter>(nullptr, false);
    case TExMenuStyle::msOffice: return std::make_unique<TExOfficeMenuItemPainter>(nullptr);
    case TExMenuStyle::msXP: return CreateXPMenuItemPainter();
    case TExMenuStyle::msStandard:
    case TExMenuStyle::msItemPainter: break;
    }
    return std::make_unique<TExStandardMenuItemPainter>(nullptr);
}
