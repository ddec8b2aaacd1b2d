/*
 * Each setter compares the new set with the stored one, stores it, and then makes the owner tree
 * react to the options that changed, by repainting, re-theming, deselecting or switching drop
 * acceptance. Paint and misc reactions are skipped while there is no owner, while it is loading,
 * or before its window exists; the selection setter needs only an owner. AssignTo copies through
 * these setters, so the destination tree reacts as if each set had been assigned by hand.
 */
#include "TreeView/Source/core/LTOptions.h"

#include "TreeView/Source/core/LazyTree.h"
#include "TreeView/Source/header/LTHeader.h"

#include "Platform/core/Component.h"

TCustomLazyTreeOptions::TCustomLazyTreeOptions(TBaseLazyTree* owner) : FOwner(owner) {}

void TCustomLazyTreeOptions::SetPaintOptions(TLTPaintOptions value)
{
    // An equal set returns here, so assigning the current options never causes a repaint.
    if (value == FPaintOptions)
        return;
    const TLTPaintOptions old = FPaintOptions;
    FPaintOptions = value;
    // While loading or before the window exists, the new set is only stored.
    if (!FOwner || FOwner->Loading() || !FOwner->WindowExists())
        return;
    // The theme is re-applied only when toThemeAware flips; any other paint change only repaints.
    if (old.Contains(toThemeAware) != value.Contains(toThemeAware))
        FOwner->ApplyThemeState();
    FOwner->InvalidateClient();
}

void TCustomLazyTreeOptions::SetAnimationOptions(TLTAnimationOptions value)
{
    // Stored with no comparison and no reaction from the owner.
    FAnimationOptions = value;
}

void TCustomLazyTreeOptions::SetAutoOptions(TLTAutoOptions value)
{
    if (value == FAutoOptions)
        return;
    // Only toAutoSpanColumns changes what is drawn; other auto options are stored without a
    // repaint.
    const bool spanChanged = FAutoOptions.Contains(toAutoSpanColumns) != value.Contains(toAutoSpanColumns);
    FAutoOptions = value;
    if (spanChanged && FOwner && !FOwner->Loading() && FOwner->WindowExists())
        FOwner->InvalidateClient();
}

void TCustomLazyTreeOptions::SetSelectionOptions(TLTSelectionOptions value)
{
    if (value == FSelectionOptions)
        return;
    const TLTSelectionOptions old = FSelectionOptions;
    FSelectionOptions = value;
    if (!FOwner)
        return;
    auto switchedOn = [&](TLTSelectionOption o) { return value.Contains(o) && !old.Contains(o); };
    // Turning multi-select on or off, or switching a constraint on, clears the selection, because
    // the existing selection may break the new rule. Switching a constraint off keeps it. This
    // also runs while loading.
    if (old.Contains(toMultiSelect) != value.Contains(toMultiSelect) || switchedOn(toLevelSelectConstraint) ||
        switchedOn(toSiblingSelectConstraint))
        FOwner->DeselectAll();
    // With extended focus on, the focused column stays where it is.
    if (value.Contains(toExtendedFocus))
        return;
    TLTHeader& header = FOwner->Header();
    // Leaving extended focus while a column other than 0 is focused repaints to drop that focus.
    // Then focus snaps to the header's main column, even when no repaint was needed.
    if (old.Contains(toExtendedFocus) && FOwner->FFocusedColumn > 0 && FOwner->WindowExists())
        FOwner->InvalidateClient();
    FOwner->FFocusedColumn = header.MainColumn();
}

void TCustomLazyTreeOptions::SetMiscOptions(TLTMiscOptions value)
{
    if (value == FMiscOptions)
        return;
    const TLTMiscOptions old = FMiscOptions;
    FMiscOptions = value;
    if (!FOwner || FOwner->Loading() || !FOwner->WindowExists())
        return;
    if (old.Contains(toCheckSupport) != value.Contains(toCheckSupport))
        FOwner->InvalidateClient();
    // why: a tree on a form being designed takes no drops and keeps its window as it was made.
    if (FOwner->ComponentState().Contains(csDesigning))
        return;
    if (old.Contains(toFullRepaintOnResize) != value.Contains(toFullRepaintOnResize))
        FOwner->ApplyResizeRepaint();
    // The tree and its viewport always get the same drop flag.
    if (old.Contains(toAcceptOLEDrop) != value.Contains(toAcceptOLEDrop))
    {
        FOwner->setAcceptDrops(value.Contains(toAcceptOLEDrop));
        FOwner->viewport()->setAcceptDrops(value.Contains(toAcceptOLEDrop));
    }
}

void TCustomLazyTreeOptions::AssignTo(TPersistent& dest) const
{
    // A destination of any other type falls back to the base class's handling.
    auto* options = dynamic_cast<TCustomLazyTreeOptions*>(&dest);
    if (!options) {
        TPersistent::AssignTo(dest);
        return;
    }
    // The order is paint, animation, auto, selection, misc. The selection setter may deselect all
    // in the destination tree.
    options->SetPaintOptions(FPaintOptions);
    options->SetAnimationOptions(FAnimationOptions);
    options->SetAutoOptions(FAutoOptions);
    options->SetSelectionOptions(FSelectionOptions);
    options->SetMiscOptions(FMiscOptions);
}
