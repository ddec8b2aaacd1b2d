// The painting primitives of TBaseLazyTree: buttons and the line pattern, the vertical anchor
// of images and buttons, tree and band lines, row backgrounds and the background picture, cell
// selection and focus, node and check images, the rubber band, the drop mark, the canvas font
// hook and the timed animation.

#include "TreeView/Source/core/LazyTree.h"

#include "TreeView/Source/core/LTCheckImages.h"
#include "TreeView/Source/core/LTColors.h"
#include "TreeView/Source/header/LTHeader.h"
#include "TreeView/Source/paint/LTBlend.h"

#include "Platform/graphics/Canvas.h"
#include "Platform/graphics/ImgList.h"
#include "Platform/graphics/PainterState.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

constexpr int ButtonSize = 9;
// Eight mask rows, one per entry, of which only the low eight bits are read: bit 7 is the leftmost
// pixel, and in LinePatternBrush a set bit takes the background colour while a clear bit takes the
// line colour.
constexpr std::array<std::uint16_t, 8> DottedPattern{0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
// Value-initialised to all zero bits, so LinePatternBrush gives every pixel the line colour.
constexpr std::array<std::uint16_t, 8> SolidPattern{};

// A transparent, premultiplied canvas of the button's size, so that any pixel a style leaves
// unpainted shows the row beneath it.
QImage BlankButton()
{
    QImage image(ButtonSize, ButtonSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The fmShaded look: a softly shaded plate with a dark frame, as the platform's own buttons.
void DrawShadedPlate(QPainter& p)
{
    // The gradient runs diagonally, from white at the top-left corner to the grey tone at the
    // bottom-right corner.
    QLinearGradient gradient(0, 0, ButtonSize, ButtonSize);
    gradient.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    gradient.setColorAt(1, QColor(0xC6, 0xBE, 0xB2));
    p.fillRect(QRect(0, 0, ButtonSize, ButtonSize), gradient);
    p.setPen(QColor(0x7A, 0x98, 0xAF));
    // The size is one less than the image because a one-pixel pen drawn around a QRect covers one
    // pixel beyond its width and height; this keeps the frame inside the 9×9 image.
    p.drawRect(0, 0, ButtonSize - 1, ButtonSize - 1);
}

// A picture blended half-way towards `color` where it is not transparent.
QImage Blended(const QImage& image, const QColor& color)
{
    // SourceAtop paints only where the destination already has alpha, so transparent pixels stay
    // transparent; converting first gives the painter a premultiplied alpha format to work on.
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&result);
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    QColor half = color;
    // An alpha of 128 makes the fill cover about half of each opaque pixel, which gives the
    // half-way mix.
    half.setAlpha(128);
    p.fillRect(result.rect(), half);
    return result;
}

// A solid white pass is drawn first and the black dots are drawn over it, so the frame alternates
// black and white pixels and can be seen on light and dark rows alike. An empty rectangle draws
// nothing.
void DrawFocusFrame(QPainter& p, const TRect& r)
{
    if (r.IsEmpty())
        return;
    // The guard restores the pen and brush on return, so a caller's painter state is not changed.
    const TPainterStateGuard guard(p);
    p.setBrush(Qt::NoBrush);
    const QRect q(r.Left, r.Top, r.Width() - 1, r.Height() - 1);
    p.setPen(QPen(Qt::white, 1));
    p.drawRect(q);
    // Every other pixel black: the focus rectangle's dots.
    QPen dots(Qt::black, 1, Qt::CustomDashLine);
    dots.setDashPattern({1, 1});
    p.setPen(dots);
    p.drawRect(q);
}

} // namespace

QPainter& TTreeCellPaintRecord::Painter() const
{
    // The record's canvas must hold a live painter, because the handle is dereferenced without a
    // check.
    return *Canvas->Handle();
}

// Each flag rebuilds only its own cache: the two 9×9 button images, or the line mask together with
// the key of the cached line brush.
void TBaseLazyTree::BuildButtonAndLineImages(bool needButtons, bool needLines)
{
    if (needButtons) {
        FMinusButton = BlankButton();
        FPlusButton = BlankButton();
        for (QImage* image : {&FMinusButton, &FPlusButton}) {
            // Both images share one drawing path, and this flag picks the glyph: a right-pointing
            // triangle or a cross for the closed state, and a down-pointing triangle or a bar for
            // the open state.
            const bool plus = image == &FPlusButton;
            QPainter p(image);
            // The triangle style ignores the fill mode. Its points stay inside the 9×9 image: plus
            // spans x 2..6 and minus spans y 2..6.
            if (FButtonStyle == TLTButtonStyle::bsTriangle) {
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::black);
                const QPolygon triangle = plus ? QPolygon({QPoint(2, 0), QPoint(6, 4), QPoint(2, 8)})
                                               : QPolygon({QPoint(0, 2), QPoint(8, 2), QPoint(4, 6)});
                p.drawPolygon(triangle);
            } else if (FButtonFillMode == TLTButtonFillMode::fmShaded) {
                DrawShadedPlate(p);
                p.setPen(Qt::black);
                // The bar and the upright meet at (4,4), which is the centre pixel of the 9-pixel
                // image.
                p.drawLine(2, 4, 6, 4);
                if (plus)
                    p.drawLine(4, 2, 4, 6);
            } else {
                // fmTransparent skips the fill, so the blank transparent canvas shows through
                // inside the frame.
                if (FButtonFillMode != TLTButtonFillMode::fmTransparent) {
                    const TColor fill = FButtonFillMode == TLTButtonFillMode::fmTreeColor ? Color() : clWindow;
                    p.fillRect(QRect(0, 0, ButtonSize, ButtonSize), ToQColor(fill));
                }
                p.setPen(ToQColor(FColors->TreeLineColor()));
                p.drawRect(0, 0, ButtonSize - 1, ButtonSize - 1);
                p.setPen(ToQColor(FFont.Color()));
                p.drawLine(2, 4, 6, 4);
                if (plus)
                    p.drawLine(4, 2, 4, 6);
            }
            // With themes on, whatever the branches above painted is wiped, and the style's branch
            // indicator is drawn in its place; State_Open asks for the expanded look on the minus
            // image.
            if (FStates.Contains(tsUseThemes)) {
                image->fill(Qt::transparent);
                QStyleOption option;
                option.rect = QRect(0, 0, ButtonSize, ButtonSize);
                option.palette = palette();
                option.state = QStyle::State_Enabled | QStyle::State_Children;
                if (!plus)
                    option.state |= QStyle::State_Open;
                style()->drawPrimitive(QStyle::PE_IndicatorBranch, &option, &p, this);
            }
        }
    }
    if (needLines) {
        // Every style other than lsSolid starts from the dotted mask, including lsCustomStyle
        // before its handler runs.
        FLinePattern = FLineStyle == TLTLineStyle::lsSolid ? SolidPattern : DottedPattern;
        if (FLineStyle == TLTLineStyle::lsCustomStyle) {
            // The handler receives a pointer to the dotted bits and may point it at other data.
            // That data must hold at least eight 16-bit rows. If the handler sets the pointer to
            // null, the dotted mask stays in place.
            const void* bits = DottedPattern.data();
            FireGetLineStyle(bits);
            if (bits)
                std::copy_n(static_cast<const std::uint16_t*>(bits), 8, FLinePattern.begin());
        }
        // Clearing the key makes LinePatternBrush build a new brush on its next call, even when
        // the colours have not changed.
        FLineBrushKey = {};
    }
}

// The brush is cached and keyed on the RGBA values of the line colour and the tree colour. It is
// built again when either value changes, or when no brush has been built yet (NoBrush). This means
// that changing the mask alone requires the key reset done in BuildButtonAndLineImages.
QBrush TBaseLazyTree::LinePatternBrush(TColor lineColor) const
{
    const QColor line = ToQColor(lineColor);
    const QColor background = ToQColor(Color());
    const std::pair<QRgb, QRgb> key{line.rgba(), background.rgba()};
    if (FLineBrushKey != key || FLineBrush.style() == Qt::NoBrush) {
        QImage pattern(8, 8, QImage::Format_RGB32);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // The pixel in column x reads bit (7 - x) of row y. For example, a row value of
                // 0x80 sets only x = 0, and a value of 0x01 sets only x = 7.
                const bool set = (FLinePattern[static_cast<size_t>(y)] >> (7 - x)) & 1;
                pattern.setPixel(x, y, set ? background.rgb() : line.rgb());
            }
        FLineBrush = QBrush(pattern);
        FLineBrushKey = key;
    }
    return FLineBrush;
}

// Yields the vertical centre line of the row's images, measured from the row's top, and the top of
// the button that is centred on that line.
void TBaseLazyTree::RowAlignOffsets(bool showImages, bool showStateImages, PLazyNode node, int& imageAnchor,
                                    int& buttonTop)
{
    const int rowHeight = node->RowHeight;
    const int align = node->RowAlign;
    switch (FNodeAlignment) {
    // For naFromBottom and naFromTop, RowAlign is an offset in pixels from the row's bottom or top
    // edge.
    case TLTNodeAlignment::naFromBottom:
        imageAnchor = rowHeight - align;
        break;
    case TLTNodeAlignment::naFromTop:
        imageAnchor = align;
        break;
    // Otherwise RowAlign is a percentage of the free space above the tallest shown image, or above
    // the button when there is no image. Example: a row of 20, images 16 high and RowAlign 50 give
    // MulDiv(4, 50, 100) + 8 = 10.
    default: {
        int imageHeight = 0;
        if (showImages && FImages)
            imageHeight = FImages->Height();
        if (showStateImages && FStateImages)
            imageHeight = std::max(imageHeight, FStateImages->Height());
        if (imageHeight > 0)
            imageAnchor = MulDiv(rowHeight - imageHeight, align, 100) + imageHeight / 2;
        else if (HasOption(toShowButtons))
            imageAnchor = MulDiv(rowHeight - ButtonSize, align, 100) + ButtonSize / 2;
        else
            imageAnchor = MulDiv(rowHeight, align, 100);
        break;
    }
    }
    // Integer halving: with an anchor of 10, the 9-pixel button gets a top of 10 - 4 = 6.
    buttonTop = imageAnchor - ButtonSize / 2;
}

// Takes the image's width plus a two-pixel gap off the near edge of r, so the next image or the
// text starts after it, and centres the image on the anchor. A null list changes neither r nor the
// slot.
void TBaseLazyTree::PlaceImage(TCustomImageList* images, bool rightToLeft, int anchor, TRect& r, TLTImageSlot& slot)
{
    if (!images)
        return;
    if (rightToLeft) {
        slot.Position.X = r.Right - images->Width();
        r.Right -= images->Width() + 2;
    } else {
        slot.Position.X = r.Left;
        r.Left += images->Width() + 2;
    }
    slot.Position.Y = r.Top + anchor - images->Height() / 2;
}

void TBaseLazyTree::ShiftForIndent(TTreeCellPaintRecord& record, int levels)
{
    // The content's near edge moves past the indentation; its far edge stays at the cell's.
    const int shift = (record.RightToLeft() ? -1 : 1) * levels * static_cast<int>(FIndent);
    // Example: an indent of 18 and 2 levels give a shift of 36; in right-to-left the shift is -36,
    // which moves Right leftwards.
    if (record.RightToLeft())
        record.ContentRect.Right += shift;
    else
        record.ContentRect.Left += shift;
    // Images that were already placed move with the content, so they keep their place relative to
    // it.
    for (TLTImageSlot& slot : record.ImageSlots)
        slot.Position.X += shift;
}

// Gives one line kind per indentation column: one per depth below the root, plus one more for the
// top level when toShowRoot is set. Returns the number of picked ancestors between the node and
// the root. That count is made before the early return, so it is returned even when tree lines are
// off.
int TBaseLazyTree::BuildLineImage(PLazyNode node, TLineImage& lineImage)
{
    const bool showRoot = HasOption(toShowRoot);
    const int level = DepthOfNode(node);
    lineImage.assign(static_cast<size_t>(level + (showRoot ? 1 : 0)), lkNone);
    int selected = 0;
    for (PLazyNode run = node->ParentLink; run != FRoot; run = run->ParentLink)
        if (run->Has(nsPicked))
            ++selected;
    if (!HasOption(toShowTreeLines) || lineImage.empty())
        return selected;
    // Entry i belongs to the ancestor (or the node) at depth i - (showRoot ? 0 : 1) below the root.
    auto entryOf = [&](int depth) { return static_cast<size_t>(depth + (showRoot ? 0 : -1)); };
    if (level > 0) {
        // The node's own column gets a branch that continues downward if a shown sibling follows
        // it, and a corner end otherwise.
        lineImage[entryOf(level)] = ShownSiblingFollows(node) ? lkThroughRight : lkEnd;
        int depth = level - 1;
        // The loop stops before the top-level ancestor, the child of FRoot. Without toShowRoot no
        // column exists for that ancestor, so entryOf(0) would be -1. Example: with showRoot off,
        // a node at level 2 sets entry 1 for itself and entry 0 for its parent.
        for (PLazyNode run = node->ParentLink; run->ParentLink != FRoot; run = run->ParentLink, --depth)
            lineImage[entryOf(depth)] = ShownSiblingFollows(run) ? lkThrough : lkNone;
    }
    if (showRoot) {
        if (level == 0) {
            const bool first = FirstShownChildIs(FRoot, node);
            const bool last = !ShownSiblingFollows(node);
            // A top-level node gets lkRight if it is the only shown child, lkEnd if it is the
            // last, lkStart if it is the first, and lkThroughRight otherwise.
            lineImage[0] = first && last ? lkRight : last ? lkEnd : first ? lkStart : lkThroughRight;
        } else {
            PLazyNode top = node;
            while (top->ParentLink != FRoot)
                top = top->ParentLink;
            // For a deeper node, column 0 carries the top-level ancestor's vertical line only
            // while a shown top-level sibling follows that ancestor.
            lineImage[0] = ShownSiblingFollows(top) ? lkThrough : lkNone;
        }
    }
    return selected;
}

void TBaseLazyTree::DotLineAcross(TTreeCellPaintRecord& record, int left, int right, int y)
{
    // The span is half-open, from left up to right. It is painted with the pattern brush in the
    // canvas font's colour, so callers must set that colour to the line colour first.
    if (right <= left)
        return;
    record.Painter().fillRect(QRect(left, y, right - left, 1), LinePatternBrush(record.Canvas->Font().Color()));
}

void TBaseLazyTree::DotLineDown(TTreeCellPaintRecord& record, int y1, int y2, int x)
{
    if (y2 <= y1)
        return;
    record.Painter().fillRect(QRect(x, y1, 1, y2 - y1), LinePatternBrush(record.Canvas->Font().Color()));
}

// Paints one indentation column, FIndent wide, starting at x. Example: x = 0, an indent of 18 and
// an anchor of 10 put the vertical line at x = 9 and a horizontal line from 9 to 18 at y = 10. In
// right-to-left it runs from 0 to 9.
void TBaseLazyTree::DrawLineSegment(TTreeCellPaintRecord& record, int x, int rowTop, int rowHeight, int anchor,
                                    TLTLineKind kind, bool rightToLeft)
{
    const int indent = static_cast<int>(FIndent);
    const int centre = x + indent / 2;
    const int a = rowTop + anchor;
    const int bottom = rowTop + rowHeight;
    const int endX = rightToLeft ? x : x + indent;
    auto across = [&] {
        if (rightToLeft)
            DotLineAcross(record, endX, centre, a);
        else
            DotLineAcross(record, centre, endX, a);
    };
    // Band edges sit on the column's left side in left-to-right and on its right side in
    // right-to-left.
    const int edge = rightToLeft ? x + indent : x;
    switch (kind) {
    case lkStart:
        DotLineDown(record, a, bottom, centre);
        across();
        break;
    case lkThrough:
        DotLineDown(record, rowTop, bottom, centre);
        break;
    case lkThroughRight:
        DotLineDown(record, rowTop, bottom, centre);
        across();
        break;
    case lkRight:
        across();
        break;
    case lkEnd:
        DotLineDown(record, rowTop, a, centre);
        across();
        break;
    case lkBandEdge:
        DotLineDown(record, rowTop, bottom, edge);
        break;
    case lkBandClose:
        DotLineDown(record, rowTop, bottom, edge);
        // A closing band adds a horizontal run across the whole column on the last pixel row the
        // caller gave.
        DotLineAcross(record, x, x + indent, bottom - 1);
        break;
    default:
        break;
    }
}

void TBaseLazyTree::DrawConnectorLines(TTreeCellPaintRecord& record, int anchor, int levels, const TLineImage& lineImage)
{
    const int indent = static_cast<int>(FIndent);
    const bool rtl = record.RightToLeft();
    // Columns are stepped from the cell's near edge. In right-to-left the first column starts one
    // indent inside the right edge and the step is negative.
    const int start = rtl ? record.CellRect.Right - indent : record.CellRect.Left;
    const int step = rtl ? -indent : indent;
    const int height = record.CellRect.Height();
    // Band mode draws only when grid lines are requested and ignores the tree-line kinds, except
    // for deciding where bands end.
    if (FLineMode == TLTLineMode::lmBands) {
        if (!record.PaintFlags.Contains(tpGridLines))
            return;
        // Bands: from the innermost level outwards, each level either continues the inner band or
        // gets an edge; where a band ends it is closed at the row's lower edge.
        TLineImage bands(lineImage.begin(), lineImage.begin() + std::min<size_t>(lineImage.size(), levels));
        // A band can close only when nothing shows below the node: the node is closed, or all its
        // children are hidden.
        const bool closed = !record.Node->Has(nsOpen) || record.Node->Has(nsKidsAllHidden);
        for (int i = static_cast<int>(bands.size()) - 1; i >= 0; --i) {
            const TLTLineKind entry = bands[static_cast<size_t>(i)];
            // A column ends when its owner has no following shown sibling: lkEnd for the node
            // itself, or lkNone for an ancestor column. The innermost column is excluded from the
            // lkNone test.
            const bool ends = entry == lkEnd || (entry == lkNone && i < static_cast<int>(bands.size()) - 1);
            bands[static_cast<size_t>(i)] = closed && ends ? lkBandClose : lkBandEdge;
        }
        // The dotted-line helpers paint in the canvas font's colour, so that colour is swapped to
        // the grid-line colour for the loop and put back afterwards.
        const TColor saved = record.Canvas->Font().Color();
        record.Canvas->Font().SetColor(FColors->GridLineColor());
        for (int i = 0; i < static_cast<int>(bands.size()); ++i)
            DrawLineSegment(record, start + i * step, 0, height - 1, anchor, bands[static_cast<size_t>(i)], rtl);
        record.Canvas->Font().SetColor(saved);
        return;
    }
    const TColor saved = record.Canvas->Font().Color();
    record.Canvas->Font().SetColor(FColors->TreeLineColor());
    for (int i = 0; i < levels && i < static_cast<int>(lineImage.size()); ++i)
        DrawLineSegment(record, start + i * step, 0, height, anchor, lineImage[static_cast<size_t>(i)], rtl);
    record.Canvas->Font().SetColor(saved);
}

void TBaseLazyTree::DrawExpandButton(QPainter& painter, PLazyNode node, const TRect& r, int buttonX, int buttonY,
                                     bool rightToLeft)
{
    // An open node shows the minus image and a closed node shows the plus image.
    const QImage& image = node->Has(nsOpen) ? FMinusButton : FPlusButton;
    // buttonX is measured from the near edge of r. In right-to-left it is mirrored, so the image's
    // right side sits buttonX pixels in from r.Right.
    const int x = rightToLeft ? r.Right - buttonX - image.width() : r.Left + buttonX;
    painter.drawImage(QPoint(x, r.Top + buttonY), image);
}

void TBaseLazyTree::PaintFixedBackground(QPainter& painter, TPoint origin, const TRect& r)
{
    // The tree colour is filled first, so the parts of r that the picture does not cover still get
    // erased.
    painter.fillRect(r.ToQt(), ToQColor(Color()));
    // The picture stands still in the client area: its place there, in the painter's coordinates.
    const QPoint at(FBackgroundOffsetX - FOffsetX - origin.X, FBackgroundOffsetY - FOffsetY - origin.Y);
    const QRect picture(at, FBackground.size());
    // Only the overlap is drawn; translating it by -at turns it into the matching source rectangle
    // inside the picture.
    const QRect part = picture.intersected(r.ToQt());
    if (!part.isEmpty())
        painter.drawImage(part.topLeft(), FBackground, part.translated(-at));
}

void TBaseLazyTree::PaintTiledBackground(QPainter& painter, TPoint origin, const TRect& r)
{
    const int w = FBackground.width();
    const int h = FBackground.height();
    if (w <= 0 || h <= 0 || r.IsEmpty())
        return;
    // C++ keeps the sign of the dividend in %, so this lambda folds negatives back into 0..m-1.
    // For example, positive(-5, 32) = 27.
    auto positive = [](int v, int m) { return ((v % m) + m) % m; };
    // Tiles move with the content: a point's picture coordinate follows its content coordinate.
    const int px = positive(r.Left + origin.X + FBackgroundOffsetX, w);
    const int py = positive(r.Top + origin.Y + FBackgroundOffsetY, h);
    // The offset is the picture point that lands on r's top-left corner.
    painter.drawTiledPixmap(r.ToQt(), QPixmap::fromImage(FBackground), QPoint(px, py));
}

// Erases one row rectangle. Before painting, the before-erase handler may change the colour and
// the action: eaColor fills with the handler's colour, eaNone paints nothing, and any other action
// takes the default path. The after-erase handler runs in every case that returns normally.
void TBaseLazyTree::EraseRowBackground(TTreeCellPaintRecord& record, bool useBackground, bool floating, TRect r)
{
    QPainter& p = record.Painter();
    TColor color = Color();
    TItemEraseAction action = TItemEraseAction::eaDefault;
    const int rowTop = FPaintRowTop;
    TPoint origin{0, rowTop};
    if (floating) {
        // For a floating row, r is moved to the top of the painter, and origin records the scroll
        // offset and r's former top, so the background still lines up with the content.
        OffsetRect(r, 0, -r.Top);
        origin = {FOffsetX, rowTop + r.Top};
    }
    FireBeforeItemErase(*record.Canvas, record.Node, r, color, action);
    switch (action) {
    case TItemEraseAction::eaColor:
        p.fillRect(r.ToQt(), ToQColor(color));
        break;
    case TItemEraseAction::eaNone:
        break;
    default:
        if (useBackground) {
            // toStaticBackground pins the picture to the client area; without it the picture tiles
            // and scrolls with the content.
            if (HasOption(toStaticBackground))
                PaintFixedBackground(p, origin, r);
            else
                PaintTiledBackground(p, origin, r);
        } else if (record.PaintFlags.Contains(tpSelection) && HasOption(toFullRowSelect) &&
                   record.Node->Has(nsPicked) && !HasOption(toUseBlendedSelection)) {
            p.fillRect(r.ToQt(), ToQColor(Color()));
            // Popup mode draws the focused colours even when the tree does not have keyboard
            // focus.
            const bool focused = hasFocus() || HasOption(toPopupMode);
            TRect band = r;
            // With horizontal grid lines, the plate stops one pixel short of the bottom, so the
            // grid line stays visible.
            if (HasOption(toShowHorzGridLines))
                --band.Bottom;
            const TPainterStateGuard guard(p);
            p.setPen(ToQColor(focused ? FColors->FocusedSelectionBorderColor() : FColors->UnfocusedSelectionBorderColor()));
            p.setBrush(ToQColor(focused ? FColors->FocusedSelectionColor() : FColors->UnfocusedSelectionColor()));
            const int radius = static_cast<int>(FSelectionCurveRadius);
            const QRect q(band.Left, band.Top, band.Width() - 1, band.Height() - 1);
            if (radius > 0)
                p.drawRoundedRect(q, radius, radius);
            else
                p.drawRect(q);
        } else {
            p.fillRect(r.ToQt(), ToQColor(Color()));
        }
        break;
    }
    FireAfterItemErase(*record.Canvas, record.Node, r);
}

// Paints, in this order: the column colour when requested, then the before-cell-paint handler,
// then the selection or drop-target plate, and finally the focus frame. Columns that are not
// focused stop after the handler, unless full-row select is on.
void TBaseLazyTree::PaintCellSelection(TTreeCellPaintRecord& record, int windowOrgX, int maxWidth)
{
    QPainter& p = record.Painter();
    if (record.PaintFlags.Contains(tpColumnColors))
        if (const TLazyTreeColumn* column = FHeader ? FHeader->Columns().ColumnAt(record.Column) : nullptr)
            p.fillRect(record.CellRect.ToQt(), ToQColor(column->Color()));
    FireBeforeCellPaint(*record.Canvas, record.Node, record.Column, record.CellRect);
    const bool focusedColumn = record.Column == FFocusedColumn || HasOption(toFullRowSelect);
    if (!focusedColumn)
        return;
    TRect inner = record.ContentRect;
    // Without grid extensions, the plate shrinks to the node's width within the content rectangle,
    // placed by alignment. Example: content 10..110, NodeWidth 40 and centred alignment give
    // 40..80.
    if (!HasOption(toGridExtensions) && record.NodeWidth < inner.Width()) {
        switch (record.Alignment) {
        case taRightJustify:
            inner.Left = inner.Right - record.NodeWidth;
            break;
        case taCenter:
            inner.Left = (inner.Left + inner.Right - record.NodeWidth) / 2;
            inner.Right = inner.Left + record.NodeWidth;
            break;
        default:
            inner.Right = inner.Left + record.NodeWidth;
            break;
        }
    }
    const bool treeFocused = hasFocus() || HasOption(toPopupMode);
    PLazyNode node = record.Node;
    if (record.PaintFlags.Contains(tpSelection)) {
        TColor fill = clNone;
        TColor border = clNone;
        // The drop-target colours win when this is the hovered drop node and either the drop is
        // onto the node or the node is picked.
        if (node == FHoverDropNode && (FLastDropMode == TDropMode::dmOnNode || node->Has(nsPicked))) {
            fill = FColors->DropTargetColor();
            border = FColors->DropTargetBorderColor();
        } else if (node->Has(nsPicked)) {
            fill = treeFocused ? FColors->FocusedSelectionColor() : FColors->UnfocusedSelectionColor();
            border = treeFocused ? FColors->FocusedSelectionBorderColor() : FColors->UnfocusedSelectionBorderColor();
        }
        if (fill != clNone && !inner.IsEmpty()) {
            if (HasOption(toUseBlendedSelection)) {
                TRect area;
                // The blended tint is clipped to the cell and to the horizontal window from
                // windowOrgX to windowOrgX + maxWidth; FSelectionBlendFactor sets its alpha.
                IntersectRect(area, inner, record.CellRect);
                IntersectRect(area, area, {windowOrgX, area.Top, windowOrgX + maxWidth, area.Bottom});
                QColor tint = ToQColor(fill);
                tint.setAlpha(FSelectionBlendFactor);
                p.fillRect(area.ToQt(), tint);
            } else {
                const TPainterStateGuard guard(p);
                p.setPen(ToQColor(border));
                p.setBrush(ToQColor(fill));
                const int radius = static_cast<int>(FSelectionCurveRadius);
                const QRect q(inner.Left, inner.Top, inner.Width() - 1, inner.Height() - 1);
                if (radius > 0)
                    p.drawRoundedRect(q, radius, radius);
                else
                    p.drawRect(q);
            }
        }
    }
    // The focus frame needs the focused column, a focused tree (or popup mode) and the focus node.
    // With grid extensions it frames the whole cell rather than the narrowed plate.
    if (record.PaintFlags.Contains(tpFocusRect) && record.Column == FFocusedColumn && treeFocused &&
        node == FFocusNode)
        DrawFocusFrame(p, HasOption(toGridExtensions) ? record.CellRect : inner);
}

void TBaseLazyTree::ResolveImageIndex(TTreeCellPaintRecord& record, TLTImageKind kind, TLTImageSlotKind slot,
                                      TCustomImageList* defaultImages)
{
    // The slot is reset before the handler runs, so an index the handler leaves alone stays -1 and
    // draws nothing.
    TLTImageSlot& s = record.ImageSlots[slot];
    s.Index = -1;
    s.Ghosted = false;
    TCustomImageList* list = FireGetImageIndex(record.Node, kind, record.Column, s.Ghosted, s.Index);
    // A list returned by the handler overrides the default list for this slot only.
    s.Images = list ? list : defaultImages;
}

void TBaseLazyTree::DrawNodeImage(TTreeCellPaintRecord& record, TLTImageSlotKind slot, bool doOverlay)
{
    const TLTImageSlot& s = record.ImageSlots[slot];
    // A missing list or an index outside the list draws nothing.
    if (!s.Images || !s.Images->ValidIndex(s.Index))
        return;
    QPainter& p = record.Painter();
    PLazyNode node = record.Node;
    // The cut mark counts only while a cut is pending.
    const bool cut = node->Has(nsCutCopyMarked) && FStates.Contains(tsCutPending);
    const bool focused = hasFocus() || HasOption(toGhostedIfUnfocused);
    int overlay = -1;
    if (doOverlay) {
        bool ghosted = false;
        // The overlay index is looked up in the same list as the main image; the ghosted flag the
        // handler returns for it is not used.
        FireGetImageIndex(node, TLTImageKind::ikOverlay, record.Column, ghosted, overlay);
    }
    const QImage image = s.Images->Image(s.Index);
    const QImage overlayImage = overlay >= 0 ? s.Images->Image(overlay) : QImage();
    // Inactive nodes and a disabled tree get greyed copies of the image and the overlay, without
    // any blending.
    if (node->Has(nsInactive) || !isEnabled()) {
        p.drawImage(s.Position.ToQt(), GrayedImage(image));
        if (!overlayImage.isNull())
            p.drawImage(s.Position.ToQt(), GrayedImage(overlayImage));
        record.Canvas->Font().SetColor(FFont.Color());
        return;
    }
    const bool selected = node->Has(nsPicked);
    const bool popupFocus = hasFocus() || HasOption(toPopupMode);
    QColor blendColor = ToQColor(Color());
    // A selected image that is neither cut nor ghosted blends toward the selection colour; every
    // other blended image blends toward the tree colour.
    if (selected && !cut && !s.Ghosted)
        blendColor = ToQColor(popupFocus ? FColors->FocusedSelectionColor() : FColors->UnfocusedSelectionColor());
    // The blend applies to ghosted images (when blended images are on and the focus condition
    // holds), to selected images when selection is not drawn across the row or grid, and always to
    // cut-marked images.
    const bool blend = (focused && HasOption(toUseBlendedImages) && s.Ghosted) ||
                       (selected && !HasOption(toFullRowSelect) && !HasOption(toGridExtensions)) || cut;
    p.drawImage(s.Position.ToQt(), blend ? Blended(image, blendColor) : image);
    if (!overlayImage.isNull())
        p.drawImage(s.Position.ToQt(), overlayImage);
}

void TBaseLazyTree::DrawCheckImage(TTreeCellPaintRecord& record)
{
    const TLTImageSlot& s = record.ImageSlots[iiCheck];
    if (!s.Images || !s.Images->ValidIndex(s.Index))
        return;
    QPainter& p = record.Painter();
    // Without themes, or for custom check images, the list's own picture is drawn as it is.
    if (!FStates.Contains(tsUseThemes) || FCheckImageKind == TCheckImageKind::ckCustom) {
        p.drawImage(s.Position.ToQt(), s.Images->Image(s.Index));
        return;
    }
    QStyleOptionButton option;
    option.rect = QRect(s.Position.X - 1, s.Position.Y, 17, 16);
    option.palette = palette();
    const int index = s.Index;
    // The style state comes from the index: (index - 1) % 4 gives normal, hover, pressed or
    // disabled. Example: 14 gives hover, falls in the 9..20 checkbox range, and being at least 13
    // gives a checked box.
    const int variant = (index - 1) % 4;
    option.state = variant == 3 ? QStyle::State_None : QStyle::State_Enabled;
    if (variant == 1)
        option.state |= QStyle::State_MouseOver;
    if (variant == 2)
        option.state |= QStyle::State_Sunken;
    if (index >= 1 && index < 9) {
        option.state |= index >= 5 ? QStyle::State_On : QStyle::State_Off;
        style()->drawPrimitive(QStyle::PE_IndicatorRadioButton, &option, &p, this);
    } else if (index >= 9 && index <= 20) {
        option.state |= index >= 17 ? QStyle::State_NoChange : index >= 13 ? QStyle::State_On : QStyle::State_Off;
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &p, this);
    } else {
        // Indexes outside 1..20 draw a push-button panel, and 21..24 add glyph 4 of the utility
        // set when that set has it.
        style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &p, this);
        // A push button's face carries the themed glyph of the utility set.
        if (index >= 21 && index <= 24)
            if (const TCustomImageList* glyphs = UtilityGlyphSet(); glyphs && glyphs->ValidIndex(4))
                p.drawImage(QPoint(s.Position.X - 1, s.Position.Y + 1), glyphs->Image(4));
    }
}

// The band is normalised so its corners are ordered, and the target is moved by windowOrgX into
// the painter's coordinates. The blended path returns without drawing when the band and the target
// do not overlap.
void TBaseLazyTree::DrawRubberBand(QPainter& painter, int windowOrgX, const TRect& bandRect, const TRect& targetRect)
{
    TRect band = NormalizeRect(bandRect);
    TRect target = targetRect;
    OffsetRect(target, windowOrgX, 0);
    const bool blended = FDrawSelectionMode == TLTDrawSelectionMode::smBlendedRectangle || FStates.Contains(tsUseThemes);
    if (blended && MMXAvailable()) {
        TRect area;
        if (!IntersectRect(area, band, target))
            return;
        QColor tint = ToQColor(FColors->SelectionRectangleBlendColor());
        tint.setAlpha(FSelectionBlendFactor);
        painter.fillRect(area.ToQt(), tint);
        const TPainterStateGuard guard(painter);
        // The band's frame is clipped to the target, so the part of the band outside it is not
        // drawn.
        painter.setClipRect(target.ToQt(), Qt::IntersectClip);
        painter.setPen(ToQColor(FColors->SelectionRectangleBorderColor()));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(band.Left, band.Top, band.Width() - 1, band.Height() - 1);
        return;
    }
    const TPainterStateGuard guard(painter);
    painter.setClipRect(target.ToQt(), Qt::IntersectClip);
    DrawFocusFrame(painter, band);
}

void TBaseLazyTree::DrawDropMark(QPainter& painter, PLazyNode, const TRect& r)
{
    // Only above and below modes get a mark; a drop onto the node is shown by PaintCellSelection
    // instead. The node parameter is not used.
    if (FLastDropMode != TDropMode::dmAbove && FLastDropMode != TDropMode::dmBelow)
        return;
    QPolygon mark;
    const int u = r.Top;
    const int b = r.Bottom;
    // The above mark hugs the top edge, inset by two pixels, with ends reaching six pixels down.
    // The below mark mirrors it against the bottom edge, with ends reaching eight pixels up.
    if (FLastDropMode == TDropMode::dmAbove)
        mark << QPoint(r.Left + 2, u) << QPoint(r.Right - 2, u) << QPoint(r.Right - 2, u + 6)
             << QPoint(r.Right - 6, u + 2) << QPoint(r.Left + 6, u + 2) << QPoint(r.Left + 2, u + 6);
    else
        mark << QPoint(r.Left + 2, b - 1) << QPoint(r.Right - 2, b - 1) << QPoint(r.Right - 2, b - 8)
             << QPoint(r.Right - 7, b - 3) << QPoint(r.Left + 7, b - 3) << QPoint(r.Left + 2, b - 8);
    const TPainterStateGuard guard(painter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ToQColor(FColors->DropMarkColor()));
    painter.drawPolygon(mark);
}

// Draws nothing at this level.
void TBaseLazyTree::DrawNodeContent(TTreeCellPaintRecord&) {}

void TBaseLazyTree::FitPaintCell(TTreeCellPaintRecord& record, TColumnIndex& nextNonEmpty)
{
    // Gives the next shown column after the record's column. Without a header or without columns,
    // and for any negative result, it gives InvalidColumn.
    nextNonEmpty = FHeader && FHeader->Columns().Count() > 0 ? FHeader->Columns().NextShownColumn(record.Column)
                                                              : InvalidColumn;
    if (nextNonEmpty < 0)
        nextNonEmpty = InvalidColumn;
}

// Chains a handler in front of the canvas font's existing one, and keeps the previous handler for
// UnhookCanvasFontChange to restore. The lambda holds a reference to the canvas, so the canvas
// must outlive the hook until it is unhooked.
void TBaseLazyTree::HookCanvasFontChange(TCanvas& canvas)
{
    FSavedCanvasFontChange = canvas.Font().OnChange;
    canvas.Font().OnChange = [this, &canvas](TObject* sender) {
        HandleFontChange(canvas.Font());
        if (FSavedCanvasFontChange)
            FSavedCanvasFontChange(sender);
    };
}

void TBaseLazyTree::UnhookCanvasFontChange(TCanvas& canvas)
{
    canvas.Font().OnChange = FSavedCanvasFontChange;
    FSavedCanvasFontChange = nullptr;
}

void TBaseLazyTree::HandleFontChange(TFont&)
{
    // Only raises the flag; nothing here clears it.
    FCanvasFontChanged = true;
}

// Calls the callback about `steps` times, spread over `duration` milliseconds, and always ends
// with a call of (0, 0) unless the application is closing down. tsInAnimation blocks re-entry, and
// non-positive steps or duration do nothing. Example: 300 steps over 100 ms gives a step size of 3
// and 100 calls about 1 ms apart.
void TBaseLazyTree::RunAnimation(int steps, int duration, const TLTAnimationCallback& callback)
{
    if (FStates.Contains(tsInAnimation) || duration <= 0 || steps <= 0)
        return;
    using TClock = std::chrono::steady_clock;
    // why: the steps let events through, and one of them may destroy the tree (its window closed
    // while a hint slides in); from then on nothing of the tree is touched.
    const QPointer<TBaseLazyTree> alive(this);
    // The state is cleared on every exit path where the tree is still alive: normal exit, an
    // exception, or an early break.
    ShiftTreeStates(tsInAnimation, {});
    try {
        int stepSize = std::max(static_cast<int>(std::lround(static_cast<double>(steps) / duration)), 1);
        int remaining = steps / stepSize;
        int step = 0;
        while (remaining > 0 && duration > 0 && !QCoreApplication::closingDown()) {
            const TClock::time_point start = TClock::now();
            // The callback gets the step reached so far and the step size; returning false ends
            // the loop early, but the final call still happens.
            const bool goOn = callback(step, stepSize);
            if (!alive)
                return;
            if (!goOn)
                break;
            const auto wait = std::chrono::milliseconds(duration / remaining);
            // Waits out this step's share of the remaining time in 200-microsecond sleeps,
            // measured from the start of the callback.
            while (TClock::now() - start < wait)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            const int elapsed =
                static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start).count());
            const int rest = duration - elapsed;
            remaining = rest <= 0 ? 0 : remaining - 1;
            // When less than a millisecond per step remains, the steps grow until each has at
            // least one. Example: 5 ms left for 10 steps of size 3 gives a step size of 4 and 5 /
            // 4 = 1 step left.
            while (remaining > 0 && rest / remaining == 0) {
                ++stepSize;
                remaining = rest / stepSize;
            }
            step = steps - remaining;
            duration = rest;
        }
        if (!QCoreApplication::closingDown()) {
            // A step size of 0 marks the end; ToggleAnimationStep returns at once for it.
            callback(0, 0);
            if (!alive)
                return;
        }
    } catch (...) {
        if (alive)
            ShiftTreeStates({}, tsInAnimation);
        throw;
    }
    ShiftTreeStates({}, tsInAnimation);
}

// Scrolls the area by one step (down when expanding, up when collapsing), then repaints the
// uncovered strip with the background. That strip is at the top when expanding and at the bottom
// otherwise, and no taller than the area. It always returns true, so the animation runs to the
// end.
bool TBaseLazyTree::ToggleAnimationStep(int, int stepSize, const TRect& area, bool expanding)
{
    if (stepSize <= 0 || !WindowExists())
        return true;
    const int height = std::min(stepSize, area.Height());
    viewport()->scroll(0, expanding ? stepSize : -stepSize, area.ToQt());
    RepaintStripWithBackground(expanding ? TRect{area.Left, area.Top, area.Right, area.Top + height}
                                         : TRect{area.Left, area.Bottom - height, area.Right, area.Bottom},
                               true);
    return true;
}

void TBaseLazyTree::RepaintStripWithBackground(const TRect& strip, bool byColumns)
{
    // The strip fields are visible to painting only while the synchronous repaint below runs; they
    // are cleared afterwards, and also when the repaint throws.
    FBackgroundStrip = strip;
    FBackgroundStripByColumns = byColumns;
    try {
        viewport()->repaint(strip.ToQt());
    } catch (...) {
        FBackgroundStrip = {};
        throw;
    }
    FBackgroundStrip = {};
}

void TBaseLazyTree::FillBackgroundStrip(QPainter& painter, const TRect& strip, bool byColumns)
{
    const QColor background = ToQColor(Color());
    // Without columns, or when byColumns is false, the strip gets one fill in the tree colour.
    TLazyTreeColumns* columns = FHeader && FHeader->Columns().Count() > 0 ? &FHeader->Columns() : nullptr;
    if (!columns || !byColumns) {
        painter.fillRect(strip.ToQt(), background);
        return;
    }
    int x = strip.Left;
    // Each visible column is filled across its own edges in its colour, or in the tree colour for
    // coParentColor. The loop stops once x reaches the client width.
    for (TLazyTreeColumn* column : columns->VisibleColumnList()) {
        if (x >= ClientWidth())
            break;
        int left = 0;
        int right = 0;
        columns->ColumnEdges(column->Index(), left, right);
        const QColor fill =
            column->Options().Contains(coParentColor) ? background : ToQColor(column->Color());
        painter.fillRect(QRect(left, strip.Top, right - left, strip.Height()), fill);
        x = right;
    }
    // why: right of the last column the strip shows the tree itself.
    if (x < strip.Right)
        painter.fillRect(QRect(x, strip.Top, strip.Right - x, strip.Height()), background);
}
