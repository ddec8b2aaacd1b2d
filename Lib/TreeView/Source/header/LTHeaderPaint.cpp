// Header painting: the background, each visible column's cell (button edges by header style, the
// XP-style plate or the platform's theme), and inside it the header glyph, the caption shortened
// with an ellipsis, the sort glyph and the drop mark, laid out by the column. Applications may
// paint whole cells (owner-draw columns) or single elements (advanced owner draw).

#include "TreeView/Source/header/LTColumn.h"

#include "TreeView/Source/core/LTCheckImages.h"
#include "TreeView/Source/core/LTColors.h"
#include "TreeView/Source/core/LazyTree.h"
#include "TreeView/Source/header/LTHeader.h"

#include "Platform/core/Component.h"
#include "Platform/graphics/Canvas.h"
#include "Platform/graphics/Edges.h"
#include "Platform/graphics/ImgList.h"
#include "Platform/graphics/PainterState.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>

namespace {

// Indices into the utility glyph set: the two drop-mark images and the left, middle and right
// pieces of the XP plate's hot stripe.
constexpr int UtilityDropMarkLeft = 0;
constexpr int UtilityDropMarkRight = 1;
constexpr int UtilityHotStripeLeft = 6;
constexpr int UtilityHotStripeMiddle = 7;
constexpr int UtilityHotStripeRight = 8;

// Themed and plain headers use different utility images for the sort arrow, and any direction
// other than ascending gets the descending image: ascending themed gives 5, descending plain gives
// 2.
int SortGlyphIndex(TSortDirection direction, bool themed)
{
    if (direction == TSortDirection::sdAscending)
        return themed ? 5 : 3;
    return themed ? 4 : 2;
}

// Every mode other than left-to-right counts as right-to-left here, so each right-to-left variant
// flips the layout.
bool RightToLeft(TBiDiMode mode)
{
    return mode != TBiDiMode::bdLeftToRight;
}

// Left and right justification swap so that a right-to-left column lays out as the mirror of its
// left-to-right form; centred and any other alignment stay as they are.
TAlignment Mirrored(TAlignment alignment)
{
    return alignment == taLeftJustify ? taRightJustify : alignment == taRightJustify ? taLeftJustify : alignment;
}

// The plate of the XP-style header: its fill, the splitter, the pressed frame and the hot stripe.
void DrawXPButton(QPainter& p, const TRect& bounds, bool drawSplitter, bool pressed, bool hot)
{
    // Pressed takes precedence over hot: a cell that is both gets the pressed fill and frame and
    // returns before any stripe is drawn.
    const TColor fill = pressed ? 0xD8DFDE : hot ? 0xF3F8FA : 0xDBEAEB;
    p.fillRect(bounds.ToQt(), ToQColor(fill));
    if (pressed) {
        p.setPen(ToQColor(0x97A5A5));
        p.setBrush(Qt::NoBrush);
        // The outline is drawn from a size one pixel smaller in each direction, because QPainter
        // draws a rectangle's outline one pixel wider and taller than its size; the two lighter
        // lines just below the top then give the pressed cell its sunken look.
        p.drawRect(bounds.Left, bounds.Top, bounds.Width() - 1, bounds.Height() - 1);
        p.setPen(ToQColor(0xB8C2C1));
        p.drawLine(bounds.Left + 1, bounds.Top + 1, bounds.Right - 2, bounds.Top + 1);
        p.setPen(ToQColor(0xC9D1D0));
        p.drawLine(bounds.Left + 1, bounds.Top + 2, bounds.Right - 2, bounds.Top + 2);
        return;
    }
    if (hot) {
        const TCustomImageList* glyphs = UtilityGlyphSet();
        // The stripe sits on the bottom edge: its top is one glyph height above the bottom.
        const int y = bounds.Bottom - glyphs->Height();
        const QImage left = glyphs->Image(UtilityHotStripeLeft);
        const QImage middle = glyphs->Image(UtilityHotStripeMiddle);
        const QImage right = glyphs->Image(UtilityHotStripeRight);
        // The clip keeps the 16-pixel end pieces and tiles inside this cell, and the guard removes
        // the clip again before returning.
        const TPainterStateGuard guard(p);
        p.setClipRect(bounds.ToQt(), Qt::IntersectClip);
        // Middle tiles run in 16-pixel steps from 16 pixels past the left edge to 16 pixels before
        // the right one; the ends are drawn last and cover any overlap. With Left 0 and width 50,
        // tiles go at 16 and 32, the left end at 0 and the right end at 34. Cells of 32 pixels or
        // less get only the two ends.
        if (bounds.Width() > 32)
            for (int x = bounds.Left + 16; x < bounds.Right - 16; x += 16)
                p.drawImage(x, y, middle);
        p.drawImage(bounds.Left, y, left);
        p.drawImage(bounds.Right - 16, y, right);
        return;
    }
    // Shading lines along the lower edge, darkest at the bottom.
    const QColor base = ToQColor(0xDBEAEB);
    const QColor dark = ToQColor(0xB8C7CB);
    // The three bottom rows each blend the base fill toward the dark colour by t = 1/3, 2/3 and 1,
    // so the row at Bottom - 1 is fully dark.
    for (int i = 0; i < 3; ++i) {
        const double t = (i + 1) / 3.0;
        const QColor c(static_cast<int>(base.red() + (dark.red() - base.red()) * t),
                       static_cast<int>(base.green() + (dark.green() - base.green()) * t),
                       static_cast<int>(base.blue() + (dark.blue() - base.blue()) * t));
        p.fillRect(QRect(bounds.Left, bounds.Bottom - 3 + i, bounds.Width(), 1), c);
    }
    // The splitter is two one-pixel columns, two and one pixels in from the right edge, inset four
    // pixels at the top and the bottom: a darker line with a white one beside it.
    if (drawSplitter) {
        p.fillRect(QRect(bounds.Right - 2, bounds.Top + 4, 1, bounds.Height() - 8), ToQColor(0xB2C5C7));
        p.fillRect(QRect(bounds.Right - 1, bounds.Top + 4, 1, bounds.Height() - 8), Qt::white);
    }
}

// The caption: shortened with an ellipsis when it does not fit, transparent, hot or disabled look.
void DrawCaption(QPainter& p, const QFont& font, TColor fontColor, TColor hotColor, const QString& caption,
                 const TRect& bounds, bool enabled, bool hot, bool rightToLeft)
{
    const QFontMetrics metrics(font);
    QString text = caption;
    // Only a caption wider than the bounds is shortened; the reading direction is passed on to the
    // shortening.
    if (metrics.horizontalAdvance(text) > bounds.Width())
        text = ShortenWithEllipsis(metrics, text, bounds.Width(), rightToLeft);
    // The clip keeps a caption that is still too wide inside its bounds, and the guard restores
    // the font, clip and pen when the function returns.
    const TPainterStateGuard guard(p);
    p.setFont(font);
    p.setClipRect(bounds.ToQt(), Qt::IntersectClip);
    // Right-to-left captions are right-aligned and the others left-aligned, both vertically
    // centred on a single line.
    const int flags = Qt::AlignVCenter | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine;
    if (enabled) {
        p.setPen(ToQColor(hot ? hotColor : fontColor));
        p.drawText(bounds.ToQt(), flags, text);
        return;
    }
    // A disabled caption is drawn twice: a highlight copy moved one pixel right and down, then the
    // shadow copy over it, which gives an embossed look.
    p.setPen(ToQColor(clBtnHighlight));
    p.drawText(bounds.ToQt().translated(1, 1), flags, text);
    p.setPen(ToQColor(clBtnShadow));
    p.drawText(bounds.ToQt(), flags, text);
}

} // namespace

// Places the caption, the header glyph and the sort glyph inside `client`. Positions are worked
// out relative to the client's top-left corner and moved into the client's coordinates at the end.
// Alignment picks the direction the elements are laid out in, and the layout picks whether the
// glyph sits beside or above or below the caption.
void TLazyTreeColumn::LayoutHeaderCell(const QFontMetrics& metrics, const TRect& client, TRect& textBounds,
                                       TPoint& sortGlyphPos, TPoint& glyphPos, bool showSortGlyph,
                                       bool showHeaderGlyph) const
{
    // All three results start empty, so the early return hands back a zero rectangle and zero
    // points.
    textBounds = {};
    sortGlyphPos = {};
    glyphPos = {};
    const bool hasText = !FText.isEmpty();
    if (!hasText && !showSortGlyph && !showHeaderGlyph)
        return;
    const TCustomImageList* images = FOwner.Header().Images();
    // The header glyph takes space only when it is requested and the header has an image list; a
    // zero width counts as no glyph.
    const int gw = showHeaderGlyph && images ? images->Width() : 0;
    const int gh = showHeaderGlyph && images ? images->Height() : 0;
    const bool glyph = gw > 0;
    const TCustomImageList* utility = UtilityGlyphSet();
    const int sw = showSortGlyph ? utility->Width() : 0;
    const int sh = showSortGlyph ? utility->Height() : 0;
    // The caption gets two pixels more than its text width. Spacing applies only when there is
    // text, so a cell with glyphs alone puts no gap between them.
    const int tw = hasText ? metrics.horizontalAdvance(FText) + 2 : 0;
    const int th = hasText ? metrics.height() : 0;
    const int spacing = hasText ? FSpacing : 0;
    const int w = client.Width();
    const int h = client.Height();
    const bool rtl = RightToLeft(FBiDiMode);
    // Under right-to-left the alignment is mirrored, so a left-justified column is laid out from
    // the right margin.
    const TAlignment alignment = rtl ? Mirrored(FAlignment) : FAlignment;
    // Glyph-left and glyph-right put the glyph beside the caption; every other layout stacks the
    // glyph above or below the caption.
    const bool sideLayout = FLayout == TLTHeaderColumnLayout::blGlyphLeft || FLayout == TLTHeaderColumnLayout::blGlyphRight;
    const bool glyphFirst = FLayout == TLTHeaderColumnLayout::blGlyphLeft;
    int textX = 0;
    int textY = 0;

    // A sort glyph alone is centred both ways: w = 100 and sw = 16 give x = 42.
    if (!hasText && !glyph) {
        sortGlyphPos = {(w - sw) / 2, (h - sh) / 2};
    } else {
        // Vertical places.
        if (sideLayout || !glyph) {
            glyphPos.Y = (h - gh) / 2;
            textY = (h - th) / 2;
        } else {
            // A stacked glyph, the spacing and the caption are centred as one block. With h = 40,
            // gh = 16, spacing 4 and th = 14, start is 3, so glyph-top puts the glyph at 3 and the
            // caption at 23; every other stacked layout puts the caption first.
            const int start = (h - (gh + spacing + th)) / 2;
            if (FLayout == TLTHeaderColumnLayout::blGlyphTop) {
                glyphPos.Y = start;
                textY = start + gh + spacing;
            } else {
                textY = start;
                glyphPos.Y = start + th + spacing;
            }
        }
        sortGlyphPos.Y = (h - sh) / 2;
        // Horizontal places.
        const int glyphStep = glyph ? gw + spacing : 0;
        switch (alignment) {
        // Beside-the-caption layouts centre glyph and caption as one block, with the sort glyph
        // after the block, or before it under right-to-left. With w = 100, gw = 16, spacing 4, tw
        // = 40 and the glyph on the left: block 60, glyph at 20, caption at 40, sort glyph at 84.
        case taCenter:
            if (sideLayout) {
                const int block = glyphStep + tw;
                int x = (w - block) / 2;
                const int start = x;
                if (glyph && glyphFirst) {
                    glyphPos.X = x;
                    x += glyphStep;
                }
                textX = x;
                x += tw;
                if (glyph && !glyphFirst) {
                    glyphPos.X = x + spacing;
                    x += glyphStep;
                }
                sortGlyphPos.X = rtl ? start - spacing - sw : x + spacing;
            } else {
                glyphPos.X = (w - gw) / 2;
                // The stacked caption is centred and then moved left by half the sort glyph width,
                // so caption and sort glyph together stay near the middle: w = 100, tw = 40 and sw
                // = 16 give a caption at 22 and a sort glyph at 66.
                textX = (w - tw) / 2 - (showSortGlyph ? sw / 2 : 0);
                sortGlyphPos.X = rtl ? textX - spacing - sw : textX + tw + spacing;
            }
            break;
        case taRightJustify: {
            // Right justification works leftwards from the right margin: the sort glyph
            // (left-to-right only), a glyph on the right, the caption, then a glyph on the left.
            int x = w - FMargin;
            if (!rtl && showSortGlyph) {
                sortGlyphPos.X = x - sw;
                x = sortGlyphPos.X - spacing;
            }
            if (sideLayout) {
                if (glyph && !glyphFirst) {
                    glyphPos.X = x - gw;
                    x = glyphPos.X - spacing;
                }
                textX = x - tw;
                x = textX - spacing;
                if (glyph && glyphFirst)
                    glyphPos.X = x - gw;
            } else {
                textX = x - tw;
                // The stacked glyph is centred but never placed further right than the space left
                // of the sort glyph.
                glyphPos.X = std::min((w - gw) / 2, x - gw);
            }
            // Under right-to-left the sort glyph goes before whichever of caption and glyph starts
            // further left.
            if (rtl && showSortGlyph)
                sortGlyphPos.X = std::min(textX, glyph ? glyphPos.X : textX) - spacing - sw;
            break;
        }
        default: {
            // Left justification and any other alignment work rightwards from the left margin; `x`
            // always points one spacing past the last element placed.
            int x = FMargin;
            if (rtl && showSortGlyph) {
                sortGlyphPos.X = x;
                x += sw + spacing;
            }
            if (sideLayout) {
                if (glyph && glyphFirst) {
                    glyphPos.X = x;
                    x += glyphStep;
                }
                textX = x;
                x += tw + spacing;
                if (glyph && !glyphFirst) {
                    glyphPos.X = x;
                    x += glyphStep;
                }
            } else {
                textX = x;
                // The stacked glyph is centred but never placed left of the margin.
                glyphPos.X = std::max(FMargin, (w - gw) / 2);
                x += tw + spacing;
            }
            if (!rtl && showSortGlyph)
                sortGlyphPos.X = x;
            break;
        }
        }
    }
    // Limits: everything stays inside the cell's margins, the caption behind the glyphs.
    const int rightLimit = w - FMargin;
    // The clamp keeps the glyph between the margins; when the cell is narrower than the margins
    // plus the glyph, std::max wins and the glyph sits at the left margin.
    if (showSortGlyph)
        sortGlyphPos.X = std::max(FMargin, std::min(sortGlyphPos.X, rightLimit - sw));
    if (glyph)
        glyphPos.X = std::max(FMargin, std::min(glyphPos.X, rightLimit - gw));
    int textRight = rightLimit;
    // The caption's right end is pulled in to one spacing before a sort glyph or right-side glyph
    // that ended up on its right.
    if (showSortGlyph && !rtl && sortGlyphPos.X >= textX)
        textRight = std::min(textRight, sortGlyphPos.X - spacing);
    if (glyph && sideLayout && !glyphFirst && glyphPos.X >= textX)
        textRight = std::min(textRight, glyphPos.X - spacing);
    // After clamping, a caption with a glyph on its left starts no earlier than one spacing past
    // the glyph.
    if (glyph && sideLayout && glyphFirst)
        textX = std::max(textX, glyphPos.X + gw + spacing);
    // The right edge is never less than textX, so a squeezed caption gets zero width rather than
    // negative width; without text the rectangle stays empty.
    if (hasText)
        textBounds = {textX, textY, std::max(textX, std::min(textX + tw, textRight)), textY + th};
    // The points are moved even when their element is absent, so callers must check the show flags
    // rather than the points.
    OffsetRect(textBounds, client.Left, client.Top);
    sortGlyphPos.X += client.Left;
    sortGlyphPos.Y += client.Top;
    glyphPos.X += client.Left;
    glyphPos.Y += client.Top;
}

// Under right-to-left layout this returns the width of the vertical scroll bar while it is visible
// in the tree, and zero without a tree, in left-to-right layout or while the bar is hidden.
int TLazyTreeColumns::RightToLeftOffset() const
{
    const TBaseLazyTree* tree = Tree();
    if (!tree || tree->layoutDirection() != Qt::RightToLeft)
        return 0;
    const QScrollBar* bar = tree->verticalScrollBar();
    return bar && bar->isVisibleTo(tree) ? bar->width() : 0;
}

// Paints the part of the header between r.Left and r.Right: first the background, then each
// visible column that overlaps that span. For each cell the order is element query, cell
// background, then either the simple owner-draw handler or the built-in header glyph, caption,
// sort glyph and drop mark, and last the elements the application claimed.
void TLazyTreeColumns::PaintHeaderTo(QPainter& painter, const TRect& r)
{
    TBaseLazyTree& tree = *Tree();
    const TLTHeaderOptions options = FHeader.Options();
    // why: a form being designed shows the columns' own look; the application's handlers are not live there.
    const bool ownerDraw = options.Contains(hoOwnerDraw) && !tree.ComponentState().Contains(csDesigning);
    // Advanced owner draw needs both handlers; simple owner draw is used only when advanced is
    // not, so with both advanced handlers set OnHeaderDraw is never called.
    const bool advanced = ownerDraw && tree.OnAdvancedHeaderDraw && tree.OnHeaderDrawQueryElements;
    const bool simple = ownerDraw && !advanced && tree.OnHeaderDraw;
    const bool themed = tree.TreeStates().Contains(tsUseThemes);
    const TLTHeaderStyle style = FHeader.Style();
    TCanvas canvas(&painter);
    canvas.Font().Assign(FHeader.Font());
    const QFont font = FHeader.Font().ToQFont();
    const QFontMetrics metrics(font);
    const int height = FHeader.Height();
    const TRect headerRect{r.Left, 0, r.Right, height};
    QStyle* qstyle = tree.style();

    THeaderPaintInfo info;
    info.HeaderCanvas = &canvas;
    THeaderPaintElements claimed;
    // The whole-header query gets only the canvas and the header rectangle; without advanced owner
    // draw `claimed` stays empty and the built-in background is drawn.
    if (advanced) {
        info.CellRect = headerRect;
        tree.FireHeaderDrawQueryElements(info, claimed);
    }
    if (claimed.Contains(hpeBackground)) {
        tree.FireAdvancedHeaderDraw(info, THeaderPaintElements{hpeBackground});
    } else if (themed) {
        QStyleOptionHeader option;
        option.rect = headerRect.ToQt();
        option.state = QStyle::State_Horizontal | QStyle::State_Enabled;
        qstyle->drawControl(QStyle::CE_HeaderEmptyArea, &option, &painter, FHeader.Widget());
    } else if (style == TLTHeaderStyle::hsXPStyle) {
        DrawXPButton(painter, headerRect, false, false, false);
    } else {
        painter.fillRect(headerRect.ToQt(), ToQColor(FHeader.Background()));
    }

    const std::vector<TLazyTreeColumn*> visible = VisibleColumnList();
    const bool bevel = tree.BevelKind() != TBevelKind::bkNone;
    // why: fixed columns move by the right-to-left offset too, or they stand above the scroll
    // bar instead of above their cells.
    const int rightToLeftOffset = RightToLeftOffset();
    // The break assumes the visible columns come from left to right: columns ending before r.Left
    // are skipped, and painting stops at the first one starting at or after r.Right.
    for (size_t i = 0; i < visible.size(); ++i) {
        TLazyTreeColumn* column = visible[i];
        const TColumnIndex index = column->Index();
        // Scrollable columns move with the horizontal offset; fixed ones stay where they are.
        const int left = column->AbsoluteLeft() + (column->IsFixed() ? 0 : tree.OffsetX()) + rightToLeftOffset;
        const TRect cell{left, 0, left + column->Width(), height};
        if (cell.Right <= r.Left)
            continue;
        if (cell.Left >= r.Right)
            break;
        // The guard restores the clip after each cell, so each cell's painting stays inside that
        // cell.
        const TPainterStateGuard cellState(painter);
        painter.setClipRect(cell.ToQt(), Qt::IntersectClip);
        const TLTColumnOptions columnOptions = column->Options();
        const bool last = i + 1 == visible.size();
        // The right border is left off only for the last column, when the header auto-resizes, the
        // tree has a bevel and the style is not thick buttons.
        const bool rightBorder =
            !(style != TLTHeaderStyle::hsThickButtons && options.Contains(hoAutoResize) && bevel && last);
        const bool enabled = columnOptions.Contains(coEnabled) && tree.isEnabled();
        // Hover needs hot tracking and the column's enabled option, but not an enabled tree.
        const bool hover = index == HoverIndex && options.Contains(hoHotTrack) && columnOptions.Contains(coEnabled);
        const bool pressed = index == PressedIndex;
        TLTDropMarkMode dropMark = TLTDropMarkMode::dmmNone;
        // A column shows a drop mark only while it is the drop target and not the column being
        // dragged; DropBefore picks the left side.
        if (columnOptions.Contains(coShowDropMark) && index == DropTarget && index != DragIndex)
            dropMark = DropBefore ? TLTDropMarkMode::dmmLeft : TLTDropMarkMode::dmmRight;
        const bool withGlyph = options.Contains(hoShowImages) && FHeader.Images() && column->ImageIndex() >= 0;
        const bool withSortGlyph = index == FHeader.SortColumn() && options.Contains(hoShowSortGlyphs);

        // The paint info and the claimed set are reset for each column, so nothing from the
        // previous cell carries over.
        info = {};
        info.HeaderCanvas = &canvas;
        info.PaintedColumn = column;
        info.CellRect = cell;
        info.HeaderHot = hover;
        info.HeaderPressed = pressed;
        info.HeaderEnabled = enabled;
        info.WithGlyph = withGlyph;
        info.WithSortGlyph = withSortGlyph;
        info.WithRightBorder = rightBorder;
        info.DropMarkSide = dropMark;
        claimed = {};
        // Only owner-draw columns under simple owner draw skip the built-in cell; because simple
        // excludes advanced, no query runs for them.
        const bool ownerDrawnCell = simple && column->Style() == TLazyTreeColumnStyle::vsOwnerDraw;
        if (advanced)
            tree.FireHeaderDrawQueryElements(info, claimed);
        if (!ownerDrawnCell) {
            if (claimed.Contains(hpeBackground)) {
                tree.FireAdvancedHeaderDraw(info, THeaderPaintElements{hpeBackground});
            } else if (themed) {
                QStyleOptionHeader option;
                option.rect = cell.ToQt();
                option.state = QStyle::State_Horizontal | QStyle::State_Raised;
                if (enabled)
                    option.state |= QStyle::State_Enabled;
                if (pressed)
                    option.state |= QStyle::State_Sunken;
                if (hover)
                    option.state |= QStyle::State_MouseOver;
                qstyle->drawControl(QStyle::CE_HeaderSection, &option, &painter, FHeader.Widget());
            } else if (style == TLTHeaderStyle::hsXPStyle) {
                DrawXPButton(painter, cell, rightBorder, pressed, hover);
            } else {
                // The edge and flag values for each style and state go to DrawEdge as they are;
                // the only change made here is adding the right-border flag.
                unsigned edge = 0;
                unsigned flags = 0;
                // The hot plate look also needs a clickable, enabled column.
                const bool plateHot = style == TLTHeaderStyle::hsPlates && hover &&
                                      columnOptions.Contains(coAllowClick) && enabled;
                switch (style) {
                case TLTHeaderStyle::hsThickButtons:
                    edge = 5;
                    flags = pressed ? 0x780F : 0x380B;
                    break;
                case TLTHeaderStyle::hsFlatButtons:
                    edge = pressed ? 2 : 4;
                    flags = pressed ? 0x280F : 0x280B;
                    break;
                default:
                    edge = pressed ? 2 : 4;
                    flags = pressed ? 0x280F : plateHot ? 0x280B : 0x380F;
                    break;
                }
                if (!pressed && rightBorder)
                    flags |= BF_RIGHT;
                // DrawEdge gets a copy, so `cell` stays unchanged for the drop mark and the
                // callbacks.
                TRect edgeRect = cell;
                DrawEdge(painter, edgeRect, edge, flags);
            }
        }
        if (ownerDrawnCell) {
            // The drop side goes to OnHeaderDraw as 1 for left, 2 for right and 0 for none.
            const int dropSide = dropMark == TLTDropMarkMode::dmmLeft ? 1 : dropMark == TLTDropMarkMode::dmmRight ? 2 : 0;
            tree.FireHeaderDraw(canvas, index, cell, hover, pressed, dropSide);
            continue;
        }
        TRect inner = cell;
        // The contents are laid out two pixels inside each edge of the cell.
        InflateRect(inner, -2, -2);
        TRect textBounds;
        TPoint sortPos;
        TPoint glyphPos;
        column->LayoutHeaderCell(metrics, inner, textBounds, sortPos, glyphPos, withSortGlyph, withGlyph);
        // Pressed contents move one pixel right and down after layout, so the paint info also
        // reports the moved positions.
        if (pressed) {
            OffsetRect(textBounds, 1, 1);
            sortPos = {sortPos.X + 1, sortPos.Y + 1};
            glyphPos = {glyphPos.X + 1, glyphPos.Y + 1};
        }
        info.CaptionRect = textBounds;
        info.GlyphPoint = glyphPos;
        info.SortGlyphPoint = sortPos;
        if (withGlyph && !claimed.Contains(hpeHeaderGlyph)) {
            const TCustomImageList* images = FHeader.Images();
            // In left-to-right columns the header glyph is not drawn when the sort glyph starts
            // before the glyph's right end, as happens when clamping squeezes them together;
            // right-to-left columns always draw it.
            const bool overlaps =
                withSortGlyph && !RightToLeft(column->BiDiMode()) && sortPos.X < glyphPos.X + images->Width();
            if (!overlaps)
                images->Draw(canvas, glyphPos.X, glyphPos.Y, column->ImageIndex(), enabled);
        }
        // The hot colour is used only for a hovered caption in an unthemed header.
        if (!column->Text().isEmpty() && !claimed.Contains(hpeText))
            DrawCaption(painter, font, FHeader.Font().Color(), tree.Colors().HeaderHotColor(), column->Text(),
                        textBounds, enabled, hover && options.Contains(hoHotTrack) && !themed,
                        RightToLeft(column->BiDiMode()));
        if (withSortGlyph && !claimed.Contains(hpeSortGlyph))
            painter.drawImage(sortPos.ToQt(),
                              UtilityGlyphSet()->Image(SortGlyphIndex(FHeader.SortDirection(), themed)));
        // The drop mark is vertically centred, at the cell's left edge or 16 pixels in from its
        // right edge.
        if (dropMark != TLTDropMarkMode::dmmNone && !claimed.Contains(hpeDropMark)) {
            const TCustomImageList* utility = UtilityGlyphSet();
            const int y = cell.Top + (cell.Height() - utility->Height()) / 2;
            if (dropMark == TLTDropMarkMode::dmmLeft)
                painter.drawImage(cell.Left, y, utility->Image(UtilityDropMarkLeft));
            else
                painter.drawImage(cell.Right - 16, y, utility->Image(UtilityDropMarkRight));
        }
        // The background was already handled above, so only the remaining claimed elements go to
        // the application, after the built-in ones; the guard undoes any painter changes the
        // handler makes.
        const THeaderPaintElements own = claimed - THeaderPaintElements{hpeBackground};
        if (!own.Empty()) {
            const TPainterStateGuard saved(painter);
            tree.FireAdvancedHeaderDraw(info, own);
        }
    }
}

// Paints one column's header cell so that it starts at the painter's x = 0; an unknown index
// paints nothing. The translation moves the cell to the origin, and the rectangle limits painting
// to the span of that column.
void TLazyTreeColumns::PaintColumnImage(QPainter& painter, TColumnIndex column)
{
    const TLazyTreeColumn* c = ColumnAt(column);
    if (!c)
        return;
    const TPainterStateGuard guard(painter);
    const int left = c->AbsoluteLeft() + (c->IsFixed() ? 0 : Tree()->OffsetX());
    painter.translate(-left, 0);
    PaintHeaderTo(painter, {left, 0, left + c->Width(), FHeader.Height()});
}
