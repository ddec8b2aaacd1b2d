/*
 * Shows one page of a print engine inside a scroll area and lets the user scroll the page or step
 * through pages. RecalcPageBox turns the scale mode, the client size and the paper's aspect into
 * the page's size and origin. SyncScrollBars then puts that box and the view offset onto the bars.
 * Bar signals come back through HScrollTo and VScrollTo or, in whole-page mode, ShowPage, while
 * FSyncing keeps the bars' own signals from re-entering while SyncScrollBars sets them. Paint
 * draws the background, the shadow and the paper, then lets the engine draw the page through a
 * painter mapped from printer pixels; paintEvent and Render share it.
 */
#include "SrcEdit/Source/print/SrcEditPrintPreview.h"

#include "SrcEdit/Source/print/SrcEditPrint.h"
#include "SrcEdit/Source/view/SrcEditScrollHint.h"

#include "Platform/controls/Keys.h"
#include "Platform/controls/Menus.h"
#include "Platform/core/Application.h"
#include "Platform/graphics/Canvas.h"
#include "Platform/graphics/Graphics.h"
#include "Platform/text/Format.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// The gap between the client's edge and the page on the left and top; the same gap on the far
// sides plus the two-pixel shadow make Extra, 12 + 12 + 2.
constexpr int Border = 12;
constexpr int Extra = 26; // the border on both sides and the shadow

// The one scroll-hint window of all previews of the process.
std::weak_ptr<QLabel> PreviewScrollHint;

} // namespace

TSrcEditPrintPreview::TSrcEditPrintPreview(TComponent* AOwner, QWidget* parent)
    : QAbstractScrollArea(parent), TComponent(AOwner)
{
    resize(200, 120);
    setFrameShape(QFrame::StyledPanel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The bar's value is the negated offset: offsets run from 0 down to negative, bar values from
    // 0 up.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!FSyncing)
            HScrollTo(-value);
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) { VerticalBarMoved(value); });
    // Qt emits actionTriggered before the value changes, so PageAction can still replace the
    // slider position the action chose.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) { PageAction(action); });
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) { PageAction(action); });
    // In whole-page mode the vertical bar holds a page number, so dragging its thumb shows that
    // number in the hint.
    connect(verticalScrollBar(), &QScrollBar::sliderMoved, this, [this](int value) {
        if (FScaleMode == pscWholePage && FPrint && ShowScrollHint)
            ShowPageHint(value);
    });
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] { HidePageHint(); });
    SetAlign(TAlign::alClient);
}

void TSrcEditPrintPreview::SetCursor(TCursor value)
{
    if (value == FCursor)
        return;
    FCursor = value;
    viewport()->setCursor(CursorShape(value));
}

TSrcEditPrintPreview::~TSrcEditPrintPreview()
{
    HidePageHint();
    // Drops the free notification, so the engine no longer refers to a destroyed preview.
    SetSrcEditPrint(nullptr);
}

void TSrcEditPrintPreview::ShowPageHint(int page)
{
    // The label is taken on first use from the process-wide weak reference and is held from then
    // on, so all previews share one hint window.
    if (!FScrollHint)
        FScrollHint = AcquireScrollHint(PreviewScrollHint);
    QLabel& hint = *FScrollHint;
    const TApplication* app = Application();
    SetScrollHintText(hint, Format("Page: %d", {page}), app ? app->HintColor : clInfoBk);
    // invariant: the hint hangs from the control's upper edge and ends at the client's right
    // edge, so a thicker frame moves it sideways only.
    const QWidget& client = *viewport();
    const int right = client.mapToGlobal(QPoint(client.width(), 0)).x();
    // The hint sits 4 pixels inside the client's right edge and 10 pixels below the control's top,
    // both in screen coordinates.
    ShowScrollHintAt(hint, QPoint(right - hint.width() - 4, mapToGlobal(QPoint(0, 10)).y()));
}

void TSrcEditPrintPreview::HidePageHint()
{
    if (FScrollHint)
        FScrollHint->hide();
}

void TSrcEditPrintPreview::SetColor(TColor value)
{
    if (value != FColor) {
        FColor = value;
        viewport()->update();
    }
}

void TSrcEditPrintPreview::SetBorderStyle(TBorderStyle value)
{
    if (value == FBorderStyle)
        return;
    FBorderStyle = value;
    // why: the frame takes room from the client area; the page box follows its new size.
    setFrameShape(value == TBorderStyle::bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
    RecalcPageBox();
    viewport()->update();
}

void TSrcEditPrintPreview::SetPageBGColor(TColor value)
{
    if (value != FPageBGColor) {
        FPageBGColor = value;
        viewport()->update();
    }
}

void TSrcEditPrintPreview::SetSrcEditPrint(TSrcEditPrint* value)
{
    // No equality check: setting the same engine again removes and then re-adds its notification.
    if (FPrint)
        RemoveFreeNotification(FPrint);
    FPrint = value;
    if (FPrint)
        FreeNotification(FPrint);
}

void TSrcEditPrintPreview::SetPopupMenu(TPopupMenu* menu)
{
    if (menu == FPopupMenu)
        return;
    if (FPopupMenu)
        RemoveFreeNotification(FPopupMenu);
    FPopupMenu = menu;
    if (FPopupMenu)
        FreeNotification(FPopupMenu);
}

void TSrcEditPrintPreview::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // A component that is being destroyed is let go here, so no later call touches it.
    if (operation == TOperation::opRemove && component == FPopupMenu)
        FPopupMenu = nullptr;
    if (operation == TOperation::opRemove && component == FPrint) {
        FPrint = nullptr;
        viewport()->update();
    }
}

void TSrcEditPrintPreview::SetScaleMode(TSrcPreviewScale value)
{
    if (value == FScaleMode)
        return;
    FScaleMode = value;
    // A new mode starts back at the page's top-left corner.
    FViewOffset = {};
    RecalcPageBox();
    if (OnScaleChange)
        OnScaleChange(this);
    viewport()->update();
}

void TSrcEditPrintPreview::SetScalePercent(int value)
{
    // An unchanged percent only switches the mode to user-scaled through SetScaleMode, which
    // returns early if it already is. A new percent sets the mode, percent and box directly.
    if (value == FScalePercent) {
        SetScaleMode(pscUserScaled);
    } else {
        FScaleMode = pscUserScaled;
        FViewOffset = {};
        FScalePercent = value;
        RecalcPageBox();
        viewport()->update();
    }
    if (OnScaleChange)
        OnScaleChange(this);
}

int TSrcEditPrintPreview::PageTotal()
{
    return FPrint ? FPrint->CountPages() : 0;
}

void TSrcEditPrintPreview::RefreshPages()
{
    // The mode and percent are saved because the preview passes through 100% while the engine
    // prepares its pages. Both are then restored, for example whole-page mode comes back through
    // SetScaleMode(pscWholePage).
    const TSrcPreviewScale mode = FScaleMode;
    const int percent = FScalePercent;
    SetScalePercent(100);
    if (FPrint) {
        TCanvas canvas;
        FPrint->PreparePages(canvas);
    }
    RecalcPageBox();
    viewport()->update();
    SetScaleMode(mode);
    if (mode == pscUserScaled)
        SetScalePercent(percent);
    if (OnPreviewPage)
        OnPreviewPage(this, FShownPage);
}

void TSrcEditPrintPreview::ShowPage(int page)
{
    FShownPage = page;
    SyncScrollBars();
    if (OnPreviewPage)
        OnPreviewPage(this, FShownPage);
    viewport()->update();
}

void TSrcEditPrintPreview::GoFirstPage()
{
    ShowPage(1);
}

void TSrcEditPrintPreview::GoLastPage()
{
    ShowPage(FPrint ? FPrint->CountPages() : FShownPage);
}

void TSrcEditPrintPreview::GoNextPage()
{
    // With an engine the page is clamped to its page count; without one the number is not bounded.
    ShowPage(FPrint ? std::min(FShownPage + 1, FPrint->CountPages()) : FShownPage + 1);
}

void TSrcEditPrintPreview::GoPreviousPage()
{
    ShowPage(FPrint ? std::max(FShownPage - 1, 1) : FShownPage - 1);
}

void TSrcEditPrintPreview::PrintDocument()
{
    if (!FPrint)
        return;
    FPrint->PrintAllPages();
    RefreshPages();
}

QSize TSrcEditPrintPreview::PageSizeAt100() const
{
    if (!FPrint)
        return {};
    TSrcEditPrinterInfo& g = FPrint->PrinterGeometry();
    // Converts the paper from printer pixels to screen pixels: 4960 pixels at 600 dpi on a 96 dpi
    // screen give about 794.
    return {MulDiv(g.PaperWidth(), logicalDpiX(), g.DotsPerInchX()),
            MulDiv(g.PaperHeight(), logicalDpiY(), g.DotsPerInchY())};
}

void TSrcEditPrintPreview::RecalcPageBox()
{
    if (!FPrint)
        return;
    TSrcEditPrinterInfo& g = FPrint->PrinterGeometry();
    const QSize client = viewport()->size();
    const auto heightFor = [&](int w) { return MulDiv(w, g.PaperHeight(), g.PaperWidth()); };
    const auto widthFor = [&](int h) { return MulDiv(h, g.PaperWidth(), g.PaperHeight()); };
    int w = 0;
    int h = 0;
    switch (FScaleMode) {
    case pscWholePage:
        w = client.width() - Extra;
        h = client.height() - Extra;
        // Fits the page inside the client less Extra and keeps the paper's aspect. For example, a
        // client of 400x300 leaves 374x274; for paper 2480x3508, widthFor(274) is about 194, less
        // than 374, so the page is 194x274.
        if (widthFor(h) < w)
            w = widthFor(h);
        else
            h = heightFor(w);
        break;
    case pscPageWidth:
        // The page fills the width and its height follows, so a tall page scrolls vertically only.
        w = client.width() - Extra;
        h = heightFor(w);
        break;
    case pscUserScaled: {
        const QSize full = PageSizeAt100();
        w = MulDiv(full.width(), FScalePercent, 100);
        h = MulDiv(full.height(), FScalePercent, 100);
        break;
    }
    }
    // why: a client smaller than the border leaves a negative size, which would draw the page
    // mirrored; the page keeps one pixel instead.
    FPageExtent = QSize(std::max(w, 1), std::max(h, 1));
    FCanvasExtent = FPageExtent + QSize(Extra, Extra);
    // A canvas smaller than the client is centred. A 220-pixel canvas in a 400-pixel client gives
    // (400 - 220) / 2 = 90, so x = 102. A larger canvas starts at Border.
    FPageOrigin = QPoint(Border + std::max(0, (client.width() - FCanvasExtent.width()) / 2),
                         Border + std::max(0, (client.height() - FCanvasExtent.height()) / 2));
    // Every recalculation, including each resize, scrolls back to the top-left corner.
    FViewOffset = {};
    SyncScrollBars();
}

void TSrcEditPrintPreview::SyncScrollBars()
{
    FSyncing = true;
    QScrollBar* hbar = horizontalScrollBar();
    QScrollBar* vbar = verticalScrollBar();
    const QSize client = viewport()->size();
    // In whole-page mode the vertical bar ranges over page numbers 1 to the count, one page per
    // step, and the horizontal bar is hidden.
    if (FScaleMode == pscWholePage) {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        vbar->setRange(1, FPrint ? std::max(1, FPrint->CountPages()) : 1);
        vbar->setPageStep(1);
        vbar->setSingleStep(1);
        vbar->setValue(FShownPage);
    } else {
        // Only user scaling can make the page wider than the client; page-width mode fits it
        // across.
        setHorizontalScrollBarPolicy(FScaleMode == pscUserScaled ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        hbar->setRange(0, std::max(0, FCanvasExtent.width() - client.width()));
        hbar->setPageStep(client.width());
        hbar->setSingleStep(std::max(1, client.width() / 10));
        hbar->setValue(-FViewOffset.x());
        vbar->setRange(0, std::max(0, FCanvasExtent.height() - client.height()));
        vbar->setPageStep(client.height());
        vbar->setSingleStep(std::max(1, client.height() / 10));
        vbar->setValue(-FViewOffset.y());
    }
    // A bar with an empty range is disabled rather than left movable.
    hbar->setEnabled(hbar->maximum() > hbar->minimum());
    vbar->setEnabled(vbar->maximum() > vbar->minimum());
    FSyncing = false;
}

void TSrcEditPrintPreview::PageAction(int action)
{
    // The page keys move by half the client, while the thumb shows the whole client.
    if (FScaleMode == pscWholePage || (action != QAbstractSlider::SliderPageStepAdd &&
                                       action != QAbstractSlider::SliderPageStepSub))
        return;
    auto* bar = qobject_cast<QScrollBar*>(sender());
    if (!bar)
        return;
    const int half = (bar->orientation() == Qt::Horizontal ? viewport()->width() : viewport()->height()) / 2;
    bar->setSliderPosition(bar->value() + (action == QAbstractSlider::SliderPageStepAdd ? half : -half));
}

void TSrcEditPrintPreview::VerticalBarMoved(int value)
{
    if (FSyncing)
        return;
    // In whole-page mode the bar's value is the page number itself.
    if (FScaleMode == pscWholePage) {
        if (value != FShownPage)
            ShowPage(value);
    } else {
        VScrollTo(-value);
    }
}

void TSrcEditPrintPreview::HScrollTo(int x)
{
    // Keeps the offset between the viewport width less the canvas width and 0. A 1000-pixel canvas
    // in a 400-pixel viewport allows -600 to 0. A canvas narrower than the viewport makes the
    // lower bound positive, so the result is 0.
    x = std::min(std::max(x, viewport()->width() - FCanvasExtent.width()), 0);
    if (x != FViewOffset.x()) {
        FViewOffset.setX(x);
        SyncScrollBars();
        viewport()->update();
    }
}

void TSrcEditPrintPreview::VScrollTo(int y)
{
    y = std::min(std::max(y, viewport()->height() - FCanvasExtent.height()), 0);
    if (y != FViewOffset.y()) {
        FViewOffset.setY(y);
        SyncScrollBars();
        viewport()->update();
    }
}

void TSrcEditPrintPreview::wheelEvent(QWheelEvent* event)
{
    // Deltas come in eighths of a degree, 120 per notch. Each full notch scrolls 120 pixels, and
    // the remainder keeps the smaller steps of high-resolution wheels until they add up.
    FWheelRemainder += event->angleDelta().y();
    while (FWheelRemainder >= 120) {
        VScrollBy(120);
        FWheelRemainder -= 120;
    }
    while (FWheelRemainder <= -120) {
        VScrollBy(-120);
        FWheelRemainder += 120;
    }
    event->accept();
}

void TSrcEditPrintPreview::FireMouse(const TMouseEvent& handler, const QMouseEvent& event)
{
    const Qt::MouseButton qtButton = event.button();
    // Any button other than right or middle is reported as left.
    const TMouseButton button = qtButton == Qt::RightButton    ? TMouseButton::mbRight
                                : qtButton == Qt::MiddleButton ? TMouseButton::mbMiddle
                                                               : TMouseButton::mbLeft;
    const QPoint at = event.position().toPoint();
    handler(this, button, ShiftStateFromQt(event.modifiers(), event.buttons()), at.x(), at.y());
}

void TSrcEditPrintPreview::mousePressEvent(QMouseEvent* event)
{
    // Only a left press is remembered, so a release counts as a click only if the press was also
    // left.
    FLeftPressed = event->button() == Qt::LeftButton;
    if (OnMouseDown) {
        try {
            FireMouse(OnMouseDown, *event);
        } catch (...) {
            HandleCurrentException();
        }
    }
}

void TSrcEditPrintPreview::mouseReleaseEvent(QMouseEvent* event)
{
    // The position is in viewport coordinates, so a release outside the viewport is not a click.
    const bool click = FLeftPressed && event->button() == Qt::LeftButton &&
                       viewport()->rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        FLeftPressed = false;
    try {
        if (click && OnClick)
            OnClick(this);
        if (OnMouseUp)
            FireMouse(OnMouseUp, *event);
    } catch (...) {
        HandleCurrentException();
    }
}

void TSrcEditPrintPreview::contextMenuEvent(QContextMenuEvent* event)
{
    if (!FPopupMenu || !FPopupMenu->AutoPopup) {
        // An ignored event goes on to the parent widget.
        event->ignore();
        return;
    }
    FPopupMenu->PopupComponent = this;
    FPopupMenu->Popup(event->globalPos().x(), event->globalPos().y());
    event->accept();
}

void TSrcEditPrintPreview::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The page box follows the new client size; this also resets the scroll offset.
    RecalcPageBox();
}

void TSrcEditPrintPreview::Paint(QPainter& painter)
{
    const QRect client(QPoint(0, 0), viewport()->size());
    painter.fillRect(client, ToQColor(FColor));
    if (!FPrint) {
        // Without an engine, a small blank page of 43x30 pixels stands at the border.
        const QRect placeholder(QPoint(12, 12), QPoint(54, 41));
        painter.fillRect(placeholder, ToQColor(FPageBGColor));
        painter.setPen(Qt::black);
        // invariant: a stroked QRect covers one pixel more than its size, so the outline is
        // drawn on the placeholder's own last column and row
        painter.drawRect(placeholder.adjusted(0, 0, -1, -1));
        return;
    }
    // The vertical offset is ignored in whole-page mode, where the vertical bar steps pages
    // instead.
    const QRect page(FPageOrigin.x() + FViewOffset.x(),
                     FPageOrigin.y() + (FScaleMode == pscWholePage ? 0 : FViewOffset.y()), FPageExtent.width(),
                     FPageExtent.height());
    painter.setPen(Qt::black);
    // Two lines, offset by 1 and 2 pixels, draw the shadow below and to the right of the page.
    for (int d = 1; d <= 2; ++d) {
        painter.drawLine(page.left() + d, page.bottom() + d, page.right() + d, page.bottom() + d);
        painter.drawLine(page.right() + d, page.top() + d, page.right() + d, page.bottom() + d);
    }
    // The paper's outline is one pixel larger than the page and clipped to it: its left and
    // upper sides show, while the shadow alone edges the page on the right and below.
    painter.fillRect(page, ToQColor(FPageBGColor));
    painter.save();
    painter.setClipRect(page);
    painter.drawRect(page);
    painter.restore();

    TSrcEditPrinterInfo& g = FPrint->PrinterGeometry();
    // Maps printer pixels to screen pixels; a 194-pixel page on 2480-pixel paper gives about
    // 0.078.
    const double sx = static_cast<double>(FPageExtent.width()) / g.PaperWidth();
    const double sy = static_cast<double>(FPageExtent.height()) / g.PaperHeight();
    painter.save();
    painter.setClipRect(page);
    // The printer's margins are scaled into the page box before scaling, so the engine draws from
    // its print area's origin. IntersectClip then keeps the page clip as well.
    painter.translate(page.left() + g.OffsetLeft() * sx, page.top() + g.OffsetTop() * sy);
    painter.scale(sx, sy);
    painter.setClipRect(QRect(0, 0, g.PrintAreaWidth(), g.PrintAreaHeight()), Qt::IntersectClip);
    painter.setRenderHint(QPainter::TextAntialiasing);
    TCanvas canvas(&painter);
    // The engine's font is copied onto the canvas before RenderPage draws FShownPage.
    canvas.Font().Assign(FPrint->Font());
    FPrint->RenderPage(canvas, FShownPage);
    painter.restore();
}

void TSrcEditPrintPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    // Errors from the engine go to HandleCurrentException rather than out of the Qt event handler.
    try {
        Paint(painter);
    } catch (...) {
        HandleCurrentException();
    }
}

QImage TSrcEditPrintPreview::Render()
{
    // Renders at the viewport's size. Unlike paintEvent, errors from Paint propagate to the
    // caller.
    QImage image(viewport()->size(), QImage::Format_RGB32);
    QPainter painter(&image);
    Paint(painter);
    return image;
}
