// The list box's item drawing and measuring, its background picture, the scroll requests and
// the reordering of items by drag and drop.

#include "ExLib/run/lists/ExListBox.h"

#include "ExLib/run/controls/ExTextDraw.h"
#include "ExLib/run/data/ExDataItemsExt.h"
#include "ExLib/run/lists/ExProviderRows.h"

#include "Platform/core/QtBridge.h"
#include "Platform/docking/DockCore.h"
#include "Platform/graphics/Colors.h"
#include "Platform/graphics/FocusRect.h"
#include "Platform/graphics/PainterState.h"

#include <QPainter>
#include <QScrollBar>
#include <QTextOption>

namespace {

// Any alignment other than right or centre gives DT_LEFT.
unsigned AlignmentFlag(TAlignment alignment)
{
    return alignment == taRightJustify ? DT_RIGHT : alignment == taCenter ? DT_CENTER : DT_LEFT;
}

} // namespace

// ---- measuring

void TExCustomListBox::MeasureItem(int index, int& height)
{
    // An assigned OnMeasureItem replaces all built-in measuring, and the height it leaves is used
    // without clamping.
    if (OnMeasureItem) {
        OnMeasureItem(this, index, height);
        return;
    }
    // Single-line items of the list's own strings, and indexes outside the shown strings, keep the
    // height passed in.
    if ((!FMultiLine && !FProviderMode) || index < 0 || index >= ItemsShowing().Count())
        return;
    if (FProviderMode) {
        FConsumer->WithAccess([&] {
            IExDataItem* item = ViewRowItem(*FConsumer, index);
            TSize size{0, 0};
            if (auto* own = Supports<IExDataItemPainter>(item))
                size = own->SizeOfSelf(FMeasure);
            else if (IExDataItemsPainter* painter = FindListPainter(item))
                size = painter->SizeOfItem(FMeasure, item);
            // The height is the larger of the one passed in and the painted size, then held within
            // ItemHeight..255. For example, with ItemHeight 16, a reported 300 gives 255 and a
            // reported 10 gives 16.
            height = std::clamp(std::max(height, size.cy), FItemHeight, 255);
        });
        return;
    }
    // The text wraps at the viewport width only when MultiLineNoHScroll holds; otherwise 0 is
    // passed as the limit.
    height = MeasureString(ItemsShowing().Get(index), MultiLineNoHScroll() ? viewport()->width() : 0).cy;
}

// A result of -1 means the row has no height of its own, which is the case for every list that is
// not owner-drawn.
int TExCustomListBox::RowHeight(int index)
{
    if (!IsOwnerDrawn())
        return -1;
    int height = FItemHeight;
    // Fixed owner-drawn rows take ItemHeight as they are; variable rows and provider rows are
    // measured starting from it.
    if (FStyle == TListBoxStyle::lbOwnerDrawVariable || FProviderMode)
        MeasureItem(index, height);
    return height;
}

// ---- drawing

void TExCustomListBox::DoGetText(int index, std::string& text)
{
    if (OnGetText)
        OnGetText(this, index, text);
}

void TExCustomListBox::DrawRow(TCanvas& canvas, int index, const TRect& rect, TOwnerDrawState state)
{
    // Without owner drawing, the row is drawn here directly, and OnDrawItem, the focus rectangle
    // and provider painting are skipped.
    if (!IsOwnerDrawn()) {
        // Without owner drawing the rows look as the platform draws them.
        canvas.Brush().SetColor(state.Contains(odSelected) ? FSelectedColor : Color());
        // When a picture is shown, unselected rows are not filled, so the picture stays visible
        // through them.
        if (!FBackground.DoDraw() || state.Contains(odSelected))
            canvas.FillRect(rect);
        canvas.Font().Assign(Font());
        canvas.Font().SetColor(state.Contains(odSelected) ? FSelectedTextColor : Font().Color());
        // A disabled control overrides the selected text colour as well.
        if (!Enabled())
            canvas.Font().SetColor(FDisabledTextColor);
        const bool mirrored = UseRightToLeftAlignment();
        // The 2-pixel gap goes on the reading side: on the left normally, and on the right when
        // mirrored.
        const TRect r{rect.Left + (mirrored ? 0 : 2), rect.Top, rect.Right - (mirrored ? 2 : 0), rect.Bottom};
        // An index past the item count draws empty text over the fill that has already been done.
        const std::string text = index < ItemsShowing().Count() ? ItemsShowing().Get(index) : std::string();
        DrawItemText(canvas, text, DrawTextBiDiModeFlags(*this, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX), r);
        return;
    }
    // The canvas is given its colours before DrawItem, so OnDrawItem receives it ready; a grayed
    // or disabled item, or a disabled control, wins over the selected text colour.
    canvas.Font().Assign(Font());
    canvas.Brush().SetColor(Color());
    if (state.Contains(odSelected)) {
        canvas.Brush().SetColor(FSelectedColor);
        canvas.Font().SetColor(FSelectedTextColor);
    }
    if (state.Contains(odGrayed) || state.Contains(odDisabled) || !Enabled())
        canvas.Font().SetColor(FDisabledTextColor);
    // The scope binds FItemCanvas, which ItemCanvas dereferences, for the length of DrawItem.
    // DrawItem and DoDrawItem therefore rely on being called from inside it.
    const TExItemCanvasScope scope(FItemCanvas, canvas);
    DrawItem(index, rect, state);
}

void TExCustomListBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state)
{
    if (ComponentState().Contains(csDestroying))
        return;
    // OnDrawItem replaces both the built-in drawing and the focus rectangle.
    if (OnDrawItem) {
        OnDrawItem(this, index, rect, state);
        return;
    }
    DoDrawItem(index, rect, state);
    // odNoFocusRect is set when the control hides its focus cues, so the rectangle is also left
    // out in that case.
    if (FShowFocusRect && state.Contains(odFocused) && !state.Contains(odNoFocusRect))
        DrawFocusRect(ItemCanvas(), rect);
}

void TExCustomListBox::DoDrawItem(int index, const TRect& rect, TOwnerDrawState state)
{
    if (ComponentState().Contains(csDestroying))
        return;
    TCanvas& canvas = ItemCanvas();
    TRect r = rect;
    // With a horizontal scroll bar, the row covers the wider of the viewport and the widest item,
    // so the fill and the picture reach the whole scrollable width. For example, a viewport of 200
    // and a MaxWidth of 350 give Right = Left + 350.
    if (HorizontalScrollBarOn())
        r.Right = r.Left + std::max(viewport()->width(), FMaxWidth);
    const bool picture = FBackground.DoDraw();
    if (picture) {
        // A clear brush keeps the later text from painting a box over the picture. The picture is
        // clipped to this row and shifted by the scroll position.
        canvas.Brush().SetStyle(TBrushStyle::bsClear);
        canvas.Font().SetColor(Font().Color());
        canvas.Save();
        canvas.IntersectClipRect(r);
        DrawBackground(canvas, true);
        canvas.Restore();
    }
    // Rows past the item count get only the picture.
    if (index >= ItemsShowing().Count())
        return;
    // The fill uses the brush colour that DrawRow set: the selected colour or the list's colour.
    if (!picture)
        canvas.FillRect(r);
    unsigned flags = AlignmentFlag(FAlignment) | DT_NOPREFIX;
    // Multi-line items wrap by words from the top, while single-line items are centred vertically.
    flags |= FMultiLine ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER;
    flags = DrawTextBiDiModeFlags(*this, flags);
    if (UseRightToLeftAlignment())
        r.Right -= 2;
    else
        r.Left += 2;
    if (FProviderMode) {
        DrawProviderItem(index, r, state);
    } else {
        // The text goes through DoGetText, so OnGetText can change what is shown without changing
        // the item.
        std::string text = ItemsShowing().Get(index);
        DoGetText(index, text);
        DrawItemText(canvas, text, flags, r);
    }
    // Selected rows over a picture get no colour fill. Instead, every pixel of the row's rect (not
    // the widened one) is inverted.
    if (picture && state.Contains(odSelected)) {
        QPainter& painter = *canvas.Handle();
        painter.save();
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter.fillRect(rect.ToQt(), Qt::black);
        painter.restore();
    }
}

void TExCustomListBox::DrawItemText(TCanvas& canvas, const std::string& text, unsigned flags, const TRect& rect)
{
    const int stop = TabStop();
    // Without a positive tab stop, or without a tab in the text, the ordinary text drawing is
    // enough.
    if (stop <= 0 || text.find('\t') == std::string::npos) {
        TRect r = rect;
        DrawTextOnCanvas(canvas, text, -1, flags, r);
        return;
    }
    // Tabs stand at the list's tab stops, counted from the text's start.
    QPainter& painter = *canvas.Handle();
    const TPainterStateGuard guard(painter);
    // The DT_ flags are carried over to Qt alignment. AlignAbsolute keeps left and right from
    // swapping when the direction is right-to-left.
    QTextOption layout(Qt::AlignAbsolute | ((flags & DT_VCENTER) ? Qt::AlignVCenter : Qt::AlignTop) |
                       ((flags & DT_CENTER) ? Qt::AlignHCenter : (flags & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft));
    // Tab stops are spaced TabStop() pixels apart.
    layout.setTabStopDistance(stop);
    layout.setWrapMode((flags & DT_WORDBREAK) ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextDirection((flags & DT_RTLREADING) ? Qt::RightToLeft : Qt::LeftToRight);
    painter.setFont(canvas.Font().ToQFont());
    painter.setPen(ToQColor(canvas.Font().Color()));
    painter.drawText(QRectF(rect.ToQt()), QStr(text), layout);
}

void TExCustomListBox::DrawProviderItem(int index, TRect rect, TOwnerDrawState state)
{
    TCanvas& canvas = ItemCanvas();
    FConsumer->WithAccess([&] {
        IExDataItem* item = ViewRowItem(*FConsumer, index);
        if (!item)
            return;
        // Rows are indented by level times LevelIndent. For example, level 2 with an indent of 12
        // shifts the row 24 pixels.
        rect.Left += FConsumer->ViewList()->RowLevel(index) * FConsumer->ViewList()->LevelIndent();
        TProviderDrawState drawState = ProviderDrawStateOf(state);
        if (!Enabled())
            drawState |= pdsDisabled | pdsGrayed;
        // The callback lets OnGetText change provider rows' text as well.
        PaintRowItem(canvas, item, rect, drawState, [&](std::string& text) { DoGetText(index, text); });
    });
}

void TExCustomListBox::DrawBackground(TCanvas& canvas, bool useScrollOffset)
{
    if (!canvas.Handle() || !FBackground.DoDraw() || ComponentState().Contains(csDestroying))
        return;
    TRect r = ClientRect();
    TRect clip = canvas.ClipRect();
    // An empty clip rect is taken to mean the whole client area.
    if (clip.IsEmpty())
        clip = r;
    if (useScrollOffset)
        OffsetRect(r, FLeftPosition, 0);
    const QImage& image = FBackground.Image();
    if (FBackground.FillMode() == TExListboxFillMode::bfmStretch) {
        // The stretched picture is drawn into the rect as a whole, regardless of the clip.
        canvas.StretchDraw(r, image);
        return;
    }
    // Tiles are laid from 0,0 in steps of the picture size, and only tiles that meet the clip are
    // drawn. For example, a 100×100 client with a 32×32 picture lays tiles at 0, 32, 64 and 96 on
    // each axis. A picture from DoDraw is non-null, so both steps are positive.
    for (int y = 0; y < r.Bottom; y += image.height())
        for (int x = 0; x < r.Right; x += image.width()) {
            TRect tile = Bounds(x, y, image.width(), image.height()), common;
            if (IntersectRect(common, tile, clip))
                canvas.Draw(x, y, image);
        }
}

bool TExCustomListBox::EraseBackground(TCanvas& canvas, LPARAM param)
{
    // Only a shown picture replaces the inherited erase. It is drawn unshifted, and true reports
    // the erase as done.
    if (!FBackground.DoDraw())
        return TExExCustomListBox::EraseBackground(canvas, param);
    DrawBackground(canvas, false);
    return true;
}

// ---- scrolling

void TExCustomListBox::ScrollRequested(bool vertical, int action)
{
    const TExScrollEvent& event = vertical ? OnVerticalScroll : OnHorizontalScroll;
    // Without a handler for this direction, the scroll goes ahead untouched.
    if (!event)
        return;
    QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    TWMScroll message;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: message.ScrollCode = SB_LINEDOWN; break;
    case QAbstractSlider::SliderSingleStepSub: message.ScrollCode = SB_LINEUP; break;
    case QAbstractSlider::SliderPageStepAdd: message.ScrollCode = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: message.ScrollCode = SB_PAGEUP; break;
    case QAbstractSlider::SliderToMinimum: message.ScrollCode = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: message.ScrollCode = SB_BOTTOM; break;
    // Any other action, such as moving the slider, is reported as SB_THUMBTRACK.
    default: message.ScrollCode = SB_THUMBTRACK; break;
    }
    // Pos is the slider's pending position, not yet its value.
    message.Pos = bar->sliderPosition();
    bool dontScroll = false;
    event(this, message, dontScroll);
    // Setting the slider position back to the current value makes the pending move land where the
    // bar already is.
    if (dontScroll)
        bar->setSliderPosition(bar->value());
}

// ---- drag and drop

int TExCustomListBox::ItemAtPos(TPoint point) const
{
    const QModelIndex index = indexAt(point.ToQt());
    // An invalid index (below the last row or in an empty list) gives -1.
    return index.isValid() ? index.row() : -1;
}

bool TExCustomListBox::DefaultStartDrag()
{
    FDragIndex = ItemIndex();
    if (FDragIndex < 0)
        return false;
    // The dragged text comes from the list's own items, never from provider rows.
    const std::string text = FItems->Get(FDragIndex);
    TSize size{FMeasure.TextWidth(text), FMeasure.TextHeight(text)};
    if (FMultiLine) {
        // MeasureString adds 4 to the width, which is taken back off here. For example, a measured
        // 104 gives 100.
        const TSize wrapped = MeasureString(text, MultiLineNoHScroll() ? viewport()->width() : 0);
        size = {wrapped.cx - 4, wrapped.cy};
    }
    // The image is 15 pixels wider to leave room on the left before the text. Its height is at
    // least 1, so even empty text gives a valid image.
    QImage image(size.cx + 15, std::max(1, size.cy), QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        TCanvas canvas(&painter);
        canvas.Font().Assign(Font());
        canvas.Font().SetColor(clBlack);
        TRect r{15, 0, image.width(), image.height()};
        DrawTextOnCanvas(canvas, text, -1, DT_NOPREFIX | (FMultiLine ? DT_WORDBREAK : 0u), r);
        // The canvas lets go of the painter before the painter is destroyed.
        canvas.SetHandle(nullptr);
    }
    // White is the mask colour: only the text shows while dragging.
    FDragImage = image;
    // Every pure white pixel becomes fully transparent, including any white pixels in the text.
    for (int y = 0; y < FDragImage.height(); ++y)
        for (int x = 0; x < FDragImage.width(); ++x)
            if (FDragImage.pixel(x, y) == qRgb(255, 255, 255))
                FDragImage.setPixel(x, y, qRgba(0, 0, 0, 0));
    return true;
}

bool TExCustomListBox::DefaultDragOver(TObject* source, TPoint point)
{
    if (source != this)
        return false;
    QScrollBar* bar = verticalScrollBar();
    // The list scrolls one line up within 4 pixels of the top, and one line down within 5 of the
    // bottom. For example, with a viewport height of 100, y < 4 scrolls up and y > 95 scrolls
    // down.
    if (point.Y < 4)
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (point.Y > viewport()->height() - 5)
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    return true;
}

void TExCustomListBox::DefaultDragDrop(TObject* source, TPoint point)
{
    if (source != this || FProviderMode || FDragIndex < 0 || FDragIndex >= FItems->Count())
        return;
    const int top = verticalScrollBar()->value();
    // The target is found before the delete, so it is still in the old numbering.
    int target = ItemAtPos(point);
    const std::string text = FItems->Get(FDragIndex);
    TObject* object = FItems->GetObject(FDragIndex);
    FItems->Delete(FDragIndex);
    // Deleting an earlier item moves later indexes down by one. Dragging item 1 onto item 4 gives
    // 3, which lands it before that item's new place; dragging item 4 onto item 1 keeps 1.
    if (FDragIndex < target)
        --target;
    int placed = 0;
    if (target < 0) {
        // A drop below the last item appends the item. Add returns where a sorted list put it, so
        // the object follows its string.
        placed = FItems->Add(text);
    } else {
        FItems->Insert(target, text);
        placed = target;
    }
    // The object is put back because Delete and Insert do not carry it over.
    FItems->PutObject(placed, object);
    // The remembered top position keeps the view from jumping after the reorder.
    verticalScrollBar()->setValue(top);
}

void TExCustomListBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TExExCustomListBox::MouseDown(button, shift, x, y);
    // The base handling runs first. An automatic drag then starts only on a left press over an
    // item, and never in provider mode.
    if (button == TMouseButton::mbLeft && ::DragMode(*this) == TDragMode::dmAutomatic && !FProviderMode &&
        ItemAtPos({x, y}) >= 0)
        BeginDrag(false);
}

void TExCustomListBox::DoStartDrag(TDragObject*& dragObject)
{
    if (OnStartDrag) {
        // Clearing the image means GetDragImage has nothing to show for a drag started through
        // OnStartDrag.
        FDragImage = QImage(); // the picture of the built-in start only
        TExExCustomListBox::DoStartDrag(dragObject);
        return;
    }
    // In provider mode, or with no item selected, the drag is cancelled.
    if (FProviderMode || !DefaultStartDrag())
        CancelDrag();
}

void TExCustomListBox::DragOver(TObject* source, int x, int y, TDragState state, bool& accept)
{
    if (OnDragOver)
        TExExCustomListBox::DragOver(source, x, y, state, accept);
    else
        accept = DefaultDragOver(source, {x, y});
}

void TExCustomListBox::DragDrop(TObject* source, int x, int y)
{
    if (OnDragDrop)
        TWinControlCore::DragDrop(source, x, y);
    else
        DefaultDragDrop(source, {x, y});
}
