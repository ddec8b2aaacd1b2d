/*
 * Shows a translucent picture that follows the mouse during a drag, either as the platform drag's
 * pixmap or in an overlay window of its own. LoadDragPicture applies the bias and fading alpha,
 * then either hands the picture to a QDrag or stores its screen position. RevealDragImage copies
 * the screen under that position, and DrawImage blends the picture onto the copy and shows the
 * result in the overlay. MoveDragImage and RepaintBackdrop keep the copy in step with what lies
 * beneath, and FinishDragImage clears everything. FStates holds the Hidden, InDrag, Prepared and
 * ShownByShell bits that the public methods check through Visible().
 */
#include "TreeView/Source/paint/LTDragImage.h"

#include "TreeView/Source/core/LazyTree.h"
#include "TreeView/Source/header/LTColumn.h"
#include "TreeView/Source/header/LTHeader.h"
#include "TreeView/Source/paint/LTBlend.h"
#include "TreeView/Source/paint/LTScreenCopy.h"

#include <QDrag>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

// The window that shows the finished image above every window without taking the mouse.
class TDragImageOverlay : public QWidget {
public:
    // The image is held by reference to the drag image's FShown, so each DrawImage that refills
    // FShown is shown after update() without being handed over again. The tool-tip, frameless and
    // input-transparent flags keep the window above others and out of the mouse's way.
    explicit TDragImageOverlay(const QImage& shown)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput), FShown(shown)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_ShowWithoutActivating);
        // Opaque paint holds because DrawImage makes every pixel of FShown opaque and sizes the
        // window to it, so each paint covers the whole window.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, FShown);
    }

private:
    const QImage& FShown;
};

// Sets a flag for the life of the scope.
class TFlagScope {
public:
    // The referenced flag is true while the scope lives and false once it is left, on any path;
    // copying is deleted so that no second object clears it early.
    explicit TFlagScope(bool& flag) : FFlag(flag) { FFlag = true; }
    ~TFlagScope() { FFlag = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& FFlag;
};

} // namespace

TLTDragImage::TLTDragImage() = default;
TLTDragImage::~TLTDragImage() = default;

// Replaces only the alpha byte of each pixel and keeps its colour; the picture must be 32 bits per
// pixel, since each scan line is read as QRgb. Example, a 100x50 picture: r = 100; at the centre
// (50, 25) d = 0 gives 255; at the corner (0, 0) dx = -0.5, dy = -0.25, d ≈ 0.559, and 255 *
// e^(-4.47) rounds to 3.
void TLTDragImage::ComputeFadingAlpha(QImage& picture, TColor keyColor)
{
    const int w = picture.width();
    const int h = picture.height();
    const double r = std::max(w, h);
    const QRgb key = keyColor == clNone ? 0 : ToQColor(keyColor).rgb();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < w; ++x) {
            int alpha;
            // Only the RGB bits are compared, so a pixel matches the key colour whatever its
            // alpha; with clNone no pixel is keyed.
            if (keyColor != clNone && (line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) {
                alpha = 0;
            } else {
                const double dx = (x - w / 2) / r;
                const double dy = (y - h / 2) / r;
                alpha = static_cast<int>(std::lround(255.0 * std::exp(-8.0 * std::sqrt(dx * dx + dy * dy))));
            }
            line[x] = (line[x] & 0x00FFFFFFu) | (static_cast<QRgb>(alpha) << 24);
        }
    }
}

void TLTDragImage::BuildPlatformPicture()
{
    // The platform's drag blends the picture itself: its own alpha scaled by the level (master
    // alpha) or the level alone, the colours biased.
    FShown = FPicture;
    const bool perPixel = FadeEdges || KeyColor != clNone;
    for (int y = 0; y < FShown.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(FShown.scanLine(y));
        for (int x = 0; x < FShown.width(); ++x) {
            // With fading or a key colour, each pixel's own alpha is scaled by AlphaLevel: level
            // 128 and alpha 255 give (128 * 255) >> 8 = 127. Otherwise every pixel gets the level
            // itself. Each colour channel then has BiasAfter added and is clamped to 0..255.
            const int alpha = perPixel ? (AlphaLevel * qAlpha(line[x])) >> 8 : AlphaLevel;
            auto biased = [&](int c) { return std::clamp(c + BiasAfter, 0, 255); };
            line[x] = qRgba(biased(qRed(line[x])), biased(qGreen(line[x])), biased(qBlue(line[x])),
                            std::clamp(alpha, 0, 255));
        }
    }
}

void TLTDragImage::DrawImage()
{
    FShown = FBackdrop.copy();
    // Master alpha is used when the picture carries per-pixel alpha from fading or the key colour;
    // otherwise one constant level applies to the whole picture.
    const TBlendKind mode = FadeEdges || KeyColor != clNone ? TBlendKind::bkMasterAlpha : TBlendKind::bkConstantAlpha;
    BlendRectangle(&FPicture, FShown, {0, 0, FShown.width(), FShown.height()}, {0, 0}, mode, AlphaLevel, BiasAfter);
    // The screen has no alpha: the window shows the colours alone.
    for (int y = 0; y < FShown.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(FShown.scanLine(y));
        for (int x = 0; x < FShown.width(); ++x)
            line[x] |= 0xFF000000u;
    }
    // The window is made once and afterwards only moved and repainted; ConcealDragImage and
    // FinishDragImage destroy it.
    if (!FOverlay)
        FOverlay = std::make_unique<TDragImageOverlay>(FShown);
    FOverlay->setGeometry(QRect(FImagePosition.ToQt(), FShown.size()));
    FOverlay->update();
    FOverlay->show();
}

void TLTDragImage::LoadDragPicture(const QImage& picture, TPoint imagePosition, QDrag* drag, TPoint hotSpot)
{
    // The previous drag is cleared first, so a call that returns early leaves FStates at 0 and
    // nothing shows.
    FinishDragImage();
    // The image is blended over the screen by the image itself, which needs blending, or by the
    // platform's drag, which draws it the same way whether blending is available or not.
    const bool own = !drag && MMXAvailable();
    if (!own && !drag)
        return;
    // The conversion lets the scan-line loops here and in ComputeFadingAlpha read each pixel as a
    // QRgb.
    FPicture = picture.convertToFormat(QImage::Format_ARGB32);
    if (BiasBefore != 0) {
        // The bias is blended from a copy so that the source and the target are not the same
        // image.
        QImage source = FPicture;
        BlendRectangle(&source, FPicture, {0, 0, FPicture.width(), FPicture.height()}, {0, 0},
                       TBlendKind::bkConstantAlpha, 255, BiasBefore);
    }
    ComputeFadingAlpha(FPicture, KeyColor);
    if (drag) {
        BuildPlatformPicture();
        drag->setPixmap(QPixmap::fromImage(FShown));
        // The hot spot is always the picture's centre; the hotSpot argument matters only for the
        // image's own window.
        drag->setHotSpot(QPoint(FShown.width() / 2, FShown.height() / 2));
        // Only ShownByShell is set, so Visible() stays false and Reveal, Move and RepaintBackdrop
        // do nothing for a platform drag.
        FStates = ShownByShell;
        return;
    }
    FImagePosition = imagePosition;
    FLastPosition = hotSpot;
    // The image is prepared but hidden, and nothing shows until RevealDragImage.
    FStates = Hidden | InDrag | Prepared;
}

void TLTDragImage::RevealDragImage()
{
    // Acts only when Hidden, InDrag and Prepared are all set and ShownByShell is not: after
    // LoadDragPicture prepared an image without a drag, or after ConcealDragImage.
    if ((FStates & (Hidden | InDrag | Prepared | ShownByShell)) != (Hidden | InDrag | Prepared))
        return;
    FStates &= ~Hidden;
    // The screen copy is taken while no overlay exists, so it holds only what lies beneath;
    // DrawImage must come after it.
    FBackdrop = CopyScreenArea(QRect(FImagePosition.ToQt(), FPicture.size()));
    DrawImage();
}

void TLTDragImage::ConcealDragImage()
{
    if (!Visible())
        return;
    FStates |= Hidden;
    FOverlay.reset();
}

bool TLTDragImage::MoveDragImage(TPoint p, bool forceRepaint)
{
    // Only the mouse's movement counts, so the image keeps its offset from the mouse. Example:
    // last mouse (10, 10) and p (15, 12) with mlHorizontal give dx = 5, dy = 0.
    int dx = p.X - FLastPosition.X;
    int dy = p.Y - FLastPosition.Y;
    if (MoveLimit == TLTMoveLimit::mlHorizontal)
        dy = 0;
    else if (MoveLimit == TLTMoveLimit::mlVertical)
        dx = 0;
    if (dx == 0 && dy == 0 && !forceRepaint)
        return false;
    const QRect oldRect(FImagePosition.ToQt(), FPicture.size());
    FImagePosition = {FImagePosition.X + dx, FImagePosition.Y + dy};
    if (Visible()) {
        const QRect newRect(FImagePosition.ToQt(), FPicture.size());
        QImage backdrop = CopyScreenArea(newRect);
        // why: where the image stood the screen shows the image itself; the copy taken before
        // it covered that part is still what lies beneath.
        const QRect kept = oldRect.intersected(newRect);
        if (!kept.isEmpty()) {
            QPainter painter(&backdrop);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            // Example: an old image at (100, 100) and a new one at (110, 100), both 50x40, keep a
            // 40x40 square starting at x = 110. It goes to (0, 0) of the new copy from (10, 0) of
            // the old one. Source composition copies those pixels unchanged, alpha included.
            painter.drawImage(kept.topLeft() - newRect.topLeft(), FBackdrop, kept.translated(-oldRect.topLeft()));
        }
        FBackdrop = backdrop;
        DrawImage();
    }
    // The mouse position is stored even when an axis is held fixed, so movement along that axis is
    // dropped, not saved up.
    FLastPosition = p;
    return dx != 0 || dy != 0 || forceRepaint;
}

void TLTDragImage::RepaintBackdrop(TBaseLazyTree& tree, const TRect& r, const QRegion& visible, bool captureNonClient,
                                   bool showAgain)
{
    // A repaint of the tree into the copy must not renew the copy once more.
    if (!Visible() || FRepainting)
        return;
    // tree.render below can bring the tree's paint handler back into this method; the flag turns
    // that call away, and the scope clears it on every exit.
    const TFlagScope repainting(FRepainting);
    const QRect image(FImagePosition.ToQt(), FPicture.size());
    QPainter painter(&FBackdrop);
    if (captureNonClient) {
        // The frame and scroll bars as the tree renders them; the header as it paints itself,
        // since a header may ask for this while it paints.
        const QPoint treeAt = tree.mapToGlobal(QPoint(0, 0));
        // The frame region is in tree coordinates: the part of the tree under the image, less the
        // viewport and a shown header, which are painted separately.
        QRegion frame(QRect(treeAt, tree.size()).intersected(image).translated(-treeAt));
        frame -= tree.viewport()->geometry();
        QWidget* header = tree.Header().Widget();
        const bool headerShown = header && header->isVisible();
        if (headerShown)
            frame -= header->geometry();
        if (!frame.isEmpty())
            tree.render(&painter, frame.boundingRect().topLeft() + treeAt - image.topLeft(), frame);
        if (headerShown) {
            const QPoint headerAt = header->mapToGlobal(QPoint(0, 0));
            const QRect part = QRect(headerAt, header->size()).intersected(image);
            if (!part.isEmpty()) {
                painter.save();
                painter.translate(headerAt - image.topLeft());
                painter.setClipRect(part.translated(-headerAt));
                tree.Header().Columns().PaintHeaderTo(painter, TRect::FromQt(header->rect()));
                painter.restore();
            }
        }
    }
    const QPoint clientAt = tree.viewport()->mapToGlobal(QPoint(0, 0));
    // r is in viewport coordinates. It is cut to the viewport, made global, cut to the image, and
    // cut to `visible` when that is not empty.
    QRegion clip(r.ToQt().intersected(tree.viewport()->rect()).translated(clientAt).intersected(image));
    if (!visible.isEmpty())
        clip &= visible.translated(clientAt);
    if (!clip.isEmpty()) {
        // The clip goes back to viewport coordinates, and the painter is shifted so the viewport's
        // origin lands where the viewport lies within the copy.
        clip.translate(-clientAt);
        painter.translate(clientAt - image.topLeft());
        painter.setClipRegion(clip);
        tree.PaintControl(painter, TRect::FromQt(clip.boundingRect()));
    }
    // Painting into FBackdrop must end before DrawImage copies it.
    painter.end();
    if (showAgain)
        DrawImage();
}

void TLTDragImage::FinishDragImage()
{
    // All state is reset, so Visible() and ShownByPlatform() are false until the next
    // LoadDragPicture.
    FOverlay.reset();
    FStates = 0;
    FPicture = {};
    FShown = {};
    FBackdrop = {};
}

TRect TLTDragImage::DragImageBounds() const
{
    // Empty while the image is hidden or shown by the platform.
    if (!Visible())
        return {};
    return Bounds(FImagePosition.X, FImagePosition.Y, FPicture.width(), FPicture.height());
}

bool TLTDragImage::WouldMoveImage(TPoint p) const
{
    // Follows MoveDragImage's axis rule but ignores forceRepaint, and answers false while the
    // image is not visible.
    if (!Visible())
        return false;
    switch (MoveLimit) {
    case TLTMoveLimit::mlHorizontal:
        return p.X != FLastPosition.X;
    case TLTMoveLimit::mlVertical:
        return p.Y != FLastPosition.Y;
    default:
        return p.X != FLastPosition.X || p.Y != FLastPosition.Y;
    }
}
