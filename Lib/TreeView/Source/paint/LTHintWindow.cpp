/*
 * Sizes, paints and shows the tree's hint window. CalcHintRect stores the hint data, decides the
 * text, font, alignment and reading direction, and returns the size. ActivateHint then places the
 * window on the desktop and paints the finished hint into FDrawBuffer through PrepareDrawBuffer.
 * It also copies the screen under the window and, for a fade or slide, steps an animation whose
 * repaints go through PaintStep. A single file-wide flag records whether a hint window has gone.
 */
#include "TreeView/Source/paint/LTHintWindow.h"

#include "TreeView/Source/core/LazyTree.h"
#include "TreeView/Source/header/LTHeader.h"
#include "TreeView/Source/paint/LTBlend.h"
#include "TreeView/Source/paint/LTDrawText.h"
#include "TreeView/Source/paint/LTScreenCopy.h"
#include "TreeView/Source/strings/LazyDrawTree.h"

#include "Platform/graphics/Canvas.h"
#include "Platform/graphics/Graphics.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <algorithm>

namespace {

// One flag shared by every hint window in the process.
bool GoneFlag = false;

// Swaps left and right justification; centred text is unchanged.
TAlignment Mirrored(TAlignment alignment)
{
    return alignment == taLeftJustify ? taRightJustify : alignment == taRightJustify ? taLeftJustify : alignment;
}

} // namespace

bool HintWindowGone()
{
    return GoneFlag;
}

void SetHintWindowGone(bool gone)
{
    GoneFlag = gone;
}

TLazyTreeHintWindow::TLazyTreeHintWindow()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput)
{
    SetHintWindowGone(false);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

TLazyTreeHintWindow::~TLazyTreeHintWindow()
{
    SetHintWindowGone(true);
}

// Needs both an owner tree and a node; otherwise the hint is a plain one.
bool TLazyTreeHintWindow::TooltipMode() const
{
    return FHintData.OwnerTree && FHintData.HintNode && FHintData.OwnerTree->HintMode() == TLTHintMode::hmTooltip;
}

TRect TLazyTreeHintWindow::CalcHintRect(int maxWidth, const TLTHintData& data)
{
    // Stored before any early return, so later painting uses these data even when no hint shows.
    FHintData = data;
    TBaseLazyTree* tree = data.OwnerTree;
    if (!tree)
        return {};
    // A draw tree with a node sizes its own hint, starting from HintRect; alignment and reading
    // direction are left as given.
    if (auto* drawTree = dynamic_cast<TCustomLazyDrawTree*>(tree); drawTree && data.HintNode) {
        TRect r = data.HintRect;
        drawTree->FireGetHintSize(data.HintNode, data.HintColumn, r);
        return r;
    }
    const TLazyTreeColumn* column =
        tree->Header().Columns().Count() > 0 ? tree->Header().Columns().ColumnAt(data.HintColumn) : nullptr;
    FHintData.ReadingDirection = column ? column->BiDiMode() : tree->OwnBiDiMode();
    FHintData.TextAlignment = column ? column->Alignment() : tree->Alignment();
    // Right-to-left columns mirror the alignment, so left and right justification swap.
    if (FHintData.ReadingDirection != TBiDiMode::bdLeftToRight)
        FHintData.TextAlignment = Mirrored(FHintData.TextAlignment);
    const bool tooltip = TooltipMode();
    QFont font = QToolTip::font();
    if (tooltip) {
        TFont cellFont;
        TRect cellRect;
        QString cellText;
        tree->CellTextInfo(data.HintNode, data.HintColumn, cellFont, cellRect, cellText);
        font = tree->QtFontOf(cellFont);
    }
    setFont(font);
    FTextHeight = QFontMetrics(font).height();
    FText = data.DefaultText;
    // A given default text wins; otherwise the node's text is asked for, and that call may set the
    // line-break style.
    if (FText.isEmpty() && data.HintNode) {
        FText = tooltip ? tree->NodeTooltipText(data.HintNode, data.HintColumn, FHintData.LineBreaks)
                        : tree->NodeHintText(data.HintNode, data.HintColumn, FHintData.LineBreaks);
    }
    FHintData.HintText = FText;
    // Without text no hint shows.
    if (FText.isEmpty())
        return {};
    TRect r;
    // A plain hint is measured wrapped at maxWidth. With the measurement Right stays at maxWidth
    // unless a word is wider, so maxWidth 200 and margin 4 give a width of 200 + 8 + 2 = 210, and
    // two lines of 16 give a height of 32 + 6 = 38.
    if (!tooltip) {
        r = {0, 0, maxWidth, FTextHeight};
        DrawTextInRect(nullptr, font, FText, r, DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK);
        r.Bottom += 6;
        r.Right += 2 * tree->TextMargin() + 2;
        return r;
    }
    // The default style follows the node: wrapped text gets multi-line tooltips.
    if (FHintData.LineBreaks == TLTTooltipLineBreakStyle::hlbDefault)
        FHintData.LineBreaks = data.HintNode->Has(nsWrapText) ? TLTTooltipLineBreakStyle::hlbForceMultiLine
                                                               : TLTTooltipLineBreakStyle::hlbForceSingleLine;
    // For multi-line tooltips the cell text is measured wrapped, and the rectangle is extended to
    // its measured height and past its text margin. If the result fits the row (2 pixels of slack)
    // and the client area (3 pixels of slack), the cell already shows it all and no hint is
    // needed.
    if (FHintData.LineBreaks == TLTTooltipLineBreakStyle::hlbForceMultiLine) {
        r = tree->NodeDisplayRect(data.HintNode, data.HintColumn, true, false);
        TRect measured = r;
        DrawTextInRect(nullptr, font, FText, measured, DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK);
        if (FHintData.ReadingDirection != TBiDiMode::bdLeftToRight)
            r.Left = measured.Left - tree->TextMargin() + 1;
        else
            r.Right = measured.Right + tree->TextMargin();
        r.Bottom = measured.Bottom;
        ++r.Right;
        const bool fits = r.Height() <= static_cast<int>(data.HintNode->RowHeight) + 2 && r.Left >= 0 && r.Top >= 0 &&
                          r.Right <= tree->ClientWidth() + 3 && r.Bottom <= tree->ClientHeight() + 3;
        if (fits)
            return {};
    } else {
        r = tree->NodeDisplayRect(data.HintNode, data.HintColumn, true, true);
        // A horizontal grid line takes the row's lowest pixel, so the hint does not cover it.
        if (tree->HasOption(toShowHorzGridLines))
            --r.Bottom;
    }
    // The hint grows by one pixel on each side and moves so its corner is at (-1, -1): {50, 20,
    // 150, 38} becomes {49, 19, 151, 39}, then {-1, -1, 101, 19}.
    InflateRect(r, 1, 1);
    OffsetRect(r, -1 - r.Left, -1 - r.Top);
    return r;
}

void TLazyTreeHintWindow::ActivateHint(const TRect& screenRect)
{
    if (screenRect.IsEmpty()) {
        CancelHint();
        return;
    }
    TBaseLazyTree* tree = FHintData.OwnerTree;
    QRect r = screenRect.ToQt();
    // Right and bottom are pulled in first and left last, so a hint wider than the desktop keeps
    // its left edge on the screen. Example: desktop right 1919 and a hint from 1800 to 2000 move
    // to 1719..1919.
    const QScreen* screen = QGuiApplication::screenAt(r.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect desktop = screen->availableGeometry();
        if (r.right() > desktop.right())
            r.moveRight(desktop.right());
        if (r.bottom() > desktop.bottom())
            r.moveBottom(desktop.bottom());
        if (r.left() < desktop.left())
            r.moveLeft(desktop.left());
    }
    // The geometry must be set before PrepareDrawBuffer, because the buffer takes the window's
    // size.
    setGeometry(r);
    PrepareDrawBuffer();
    // What lies under the window, as it is once the tree's pending paints are done.
    if (tree)
        tree->viewport()->repaint();
    // Copied before show() in this call, so the copy holds what lies beneath the window.
    FBackground = CopyScreenArea(r);
    FAnimationStep = 0;
    FAnimationStepSize = 0;
    FFading = false;
    FSliding = false;
    const THintAnimationType animation = tree ? tree->HintAnimationToUse() : THintAnimationType::hatNone;
    show();
    if (animation == THintAnimationType::hatNone || !tree) {
        update();
        return;
    }
    FFading = animation == THintAnimationType::hatFade;
    FSliding = !FFading;
    // The pointer turns null if the window is destroyed while processEvents runs inside a step.
    QPointer<TLazyTreeHintWindow> self(this);
    // A fade steps through 255 alpha levels over twice the tree's duration; a slide steps once per
    // line of height.
    const int steps = FFading ? 255 : height();
    const int duration = static_cast<int>(FFading ? 2 * tree->AnimationDuration() : tree->AnimationDuration());
    tree->RunAnimation(steps, duration, [this, self, tree](int step, int stepSize) {
        // Returning false ends the animation when the window is gone or hidden, or when the tree
        // asks for the animation to stop.
        if (!self || !isVisible() || tree->TreeStates().Contains(tsCancelHintAnimation))
            return false;
        FAnimationStep = step;
        FAnimationStepSize = stepSize;
        repaint();
        QCoreApplication::processEvents();
        return true;
    });
    // Once the animation is over, the next paint shows the finished buffer unanimated.
    if (self) {
        FFading = FSliding = false;
        update();
    }
}

void TLazyTreeHintWindow::CancelHint()
{
    // The reset of the hint data and the flag happens in hideEvent.
    hide();
}

void TLazyTreeHintWindow::hideEvent(QHideEvent*)
{
    FHintData = {};
    SetHintWindowGone(false);
}

void TLazyTreeHintWindow::PrepareDrawBuffer()
{
    FDrawBuffer = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    FDrawBuffer.fill(ToQColor(clInfoBk));
    QPainter p(&FDrawBuffer);
    TBaseLazyTree* tree = FHintData.OwnerTree;
    // A draw tree with a node paints the whole hint itself, over the info colour.
    if (auto* drawTree = dynamic_cast<TCustomLazyDrawTree*>(tree); drawTree && FHintData.HintNode) {
        TCanvas canvas(&p);
        drawTree->FireDrawHint(canvas, FHintData.HintNode, TRect::FromQt(FDrawBuffer.rect()), FHintData.HintColumn);
        return;
    }
    QFont font = QToolTip::font();
    int textTop = 2;
    if (TooltipMode()) {
        TFont cellFont;
        TRect cellRect;
        QString cellText;
        tree->CellTextInfo(FHintData.HintNode, FHintData.HintColumn, cellFont, cellRect, cellText);
        font = tree->QtFontOf(cellFont);
        // A multi-line tooltip starts at the top; a single-line one is centred the way the cell
        // centres it. Example: cell top 0, bottom 18 and window height 20 give (0 + 20 - 18) / 2 =
        // 1.
        textTop = FHintData.LineBreaks == TLTTooltipLineBreakStyle::hlbForceMultiLine
                      ? 1
                      : (cellRect.Top + height() - cellRect.Bottom) / 2;
    }
    TRect r = TRect::FromQt(FDrawBuffer.rect());
    p.setPen(Qt::black);
    p.setBrush(ToQColor(clInfoBk));
    p.drawRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1);
    InflateRect(r, -1, -1);
    // The tree is null only outside tooltip mode; the margin then falls back to 4.
    const int margin = tree ? tree->TextMargin() : 4;
    unsigned flags = DT_NOPREFIX;
    if (FHintData.ReadingDirection != TBiDiMode::bdLeftToRight) {
        flags |= DT_RIGHT | DT_RTLREADING;
        r.Right = r.Right - margin + 1;
    } else {
        r.Left += margin;
    }
    if (FHintData.LineBreaks == TLTTooltipLineBreakStyle::hlbForceMultiLine && TooltipMode())
        flags |= DT_WORDBREAK;
    // The rectangle was already shrunk by one pixel, so textTop 2 places the text 2 pixels below
    // the window's edge.
    r.Top += textTop - 1;
    p.setPen(ToQColor(clInfoText));
    DrawTextInRect(&p, font, FText, r, flags);
}

void TLazyTreeHintWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintStep(painter, FAnimationStep, FAnimationStepSize);
}

void TLazyTreeHintWindow::PaintStep(QPainter& painter, int step, int)
{
    if (FDrawBuffer.isNull())
        return;
    // The screen copy is used only when it matches the buffer's size.
    const bool background = FBackground.size() == FDrawBuffer.size();
    if (FFading && background) {
        // The finished hint over what lay beneath, more of it with each step.
        QImage target = FBackground.copy();
        QImage hint = FDrawBuffer.convertToFormat(QImage::Format_ARGB32);
        // Step 255 gives the level 256; step 0 leaves only the background.
        BlendRectangle(&hint, target, TRect::FromQt(hint.rect()), {0, 0}, TBlendKind::bkConstantAlpha,
                       MulDiv(step, 256, 255), 0);
        painter.drawImage(0, 0, target);
        return;
    }
    if (FSliding) {
        // The lowest `step` lines of the finished hint at the window's upper edge, what lay
        // beneath below them.
        const int lines = std::clamp(step, 0, height());
        if (background)
            painter.drawImage(0, 0, FBackground);
        else
            painter.fillRect(rect(), ToQColor(clInfoBk));
        painter.drawImage(QPoint(0, 0), FDrawBuffer, QRect(0, height() - lines, width(), lines));
        return;
    }
    painter.drawImage(0, 0, FDrawBuffer);
}
