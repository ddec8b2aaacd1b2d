#pragma once
// Alignment of child controls, as the class library lays them out: a child aligned to an edge
// sticks to it across the parent's full width or height and keeps its own height or width;
// alClient takes what is left. Controls on one edge are ordered by their current coordinate
// (the one nearest the edge first), so moving a control before realigning changes its place.
// A parent realigns when it is resized and when an aligned child is moved, resized, shown,
// hidden or removed, unless its alignment is disabled; enabling it again realigns at once.
// The area shared out is the parent's contents rectangle (its client area less any contents
// margins), which a control may narrow further through IAlignClientRect. A child that the
// parent's Qt layout manages is left to that layout, whatever its align or anchors.

#include "Platform/controls/Control.h"
#include "Platform/core/Set.h"

#include <QPointer>

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

// A parent that shares out less than its contents rectangle (a tab control's display area).
class IAlignClientRect {
public:
    virtual ~IAlignClientRect() = default;
    virtual void AdjustClientRect(TRect& rect) const = 0;

protected:
    IAlignClientRect() = default;
    IAlignClientRect(const IAlignClientRect&) = default;
    IAlignClientRect& operator=(const IAlignClientRect&) = default;
};

TAlign AlignOf(const TWinControlCore& control);
TAlign AlignOf(const QWidget* widget);
// Stores the align and realigns the control's parent.
void SetAlign(TWinControlCore& control, TAlign align);
void SetAlign(QWidget* widget, TAlign align);

// The edges of a control (alNone) that keep their distance to the same edges of the parent when
// the parent is resized: [akLeft, akTop], the default, leaves the control where it is. With both
// edges of a direction the control stretches; with neither its centre keeps its proportion of
// the parent. The distances are those the control had when the parent last changed size, or
// when it was last placed by its owner.
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;
inline constexpr TAnchors DefaultAnchors{akLeft, akTop};
TAnchors AnchorsOf(const QWidget* widget);
TAnchors AnchorsOf(const TWinControlCore& control);
void SetAnchors(TWinControlCore& control, TAnchors anchors);

// The rectangle a parent shares out among its aligned children.
TRect AlignClientRect(const QWidget* parent);

// Counted: only the outermost EnableAlign realigns.
void DisableAlign(QWidget* parent);
void EnableAlign(QWidget* parent);
bool AlignDisabled(const QWidget* parent);
// Lays out the aligned children of `parent` now (nothing while its alignment is disabled).
void Realign(QWidget* parent);

// Disables a parent's alignment for a scope.
class TAlignDisabler {
public:
    explicit TAlignDisabler(QWidget* parent);
    ~TAlignDisabler();
    TAlignDisabler(const TAlignDisabler&) = delete;
    TAlignDisabler& operator=(const TAlignDisabler&) = delete;

private:
    QPointer<QWidget> FParent;
};
