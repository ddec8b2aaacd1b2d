#pragma once
// The drag image: a translucent picture of the dragged rows or of a dragged header column that
// follows the mouse. When a drag carries a data object (a QDrag), the platform's drag shows the
// picture (the shell draws it); otherwise the image keeps a copy of what lies under it, blends
// the picture onto that copy and shows the result in an input-transparent window of its own.

#include "Platform/core/Types.h"
#include "Platform/graphics/Colors.h"

#include <QImage>
#include <memory>

class QDrag;
class QRegion;
class QWidget;
class TBaseLazyTree;

enum class TLTMoveLimit { mlNone, mlHorizontal, mlVertical };

class TLTDragImage {
public:
    TLTDragImage();
    ~TLTDragImage();
    TLTDragImage(const TLTDragImage&) = delete;
    TLTDragImage& operator=(const TLTDragImage&) = delete;

    int AlphaLevel = 128;
    int BiasBefore = 0;
    int BiasAfter = 0;
    bool FadeEdges = false;
    TLTMoveLimit MoveLimit = TLTMoveLimit::mlNone;
    TColor KeyColor = clNone;

    // Prepares the picture at `imagePosition` (screen) for a drag; `drag` (may be null) shows it
    // as the platform's drag picture with the hot spot at its centre. Without a drag the image
    // shows itself only where blending is available (MMXAvailable).
    void LoadDragPicture(const QImage& picture, TPoint imagePosition, QDrag* drag, TPoint hotSpot);
    void RevealDragImage();
    void ConcealDragImage();
    // Moves the image with the mouse at `p` (screen); false when nothing moved.
    bool MoveDragImage(TPoint p, bool forceRepaint);
    void FinishDragImage();
    TRect DragImageBounds() const;
    bool WouldMoveImage(TPoint p) const;
    // Renews the copy of what lies under the image where `tree` shows `r` (client coordinates),
    // clipped to `visible` unless that is empty; with `captureNonClient` also the tree's frame
    // and header; with `showAgain` the image then shows over the renewed copy.
    void RepaintBackdrop(TBaseLazyTree& tree, const TRect& r, const QRegion& visible, bool captureNonClient,
                         bool showAgain);
    bool ImageShown() const { return Visible(); }
    bool ShownByPlatform() const { return FStates & ShownByShell; }
    // The prepared picture: its colours (with the bias before) and the alpha of each pixel.
    const QImage& DragPicture() const { return FPicture; }
    // The picture as it shows: its own image is opaque, the copy of what lies under it with the
    // picture blended on and the bias after added; the platform's drag gets it translucent.
    const QImage& ShownPicture() const { return FShown; }

    // The alpha of the picture: 0 for the key colour, else 255 * e^(-8 d), d the distance from
    // the centre relative to the larger side.
    static void ComputeFadingAlpha(QImage& picture, TColor keyColor);

private:
    enum : unsigned { Hidden = 1, InDrag = 2, Prepared = 4, ShownByShell = 8 };
    bool Visible() const { return (FStates & (InDrag | Prepared)) == (InDrag | Prepared) && !(FStates & (Hidden | ShownByShell)); }
    void BuildPlatformPicture();
    // Blends the picture onto the copy of what lies under it and shows the result.
    void DrawImage();

    unsigned FStates = 0;
    QImage FPicture;
    QImage FShown;
    QImage FBackdrop;
    TPoint FImagePosition;
    TPoint FLastPosition;
    bool FRepainting = false;
    std::unique_ptr<QWidget> FOverlay;
};
