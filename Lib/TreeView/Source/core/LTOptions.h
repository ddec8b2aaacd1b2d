/*
 * Holds the option enums, each wrapped as a TSet, the default set for each, and the options object
 * a tree owns. A setter replaces a whole set at once, so changing one flag means reading the set,
 * changing it, and setting it back. The owner then reacts once to the difference between the old
 * and new sets. Defaults apply from construction, so a new options object already matches them
 * without calling any setter.
 */
#pragma once
// TCustomLazyTreeOptions: the five option sets that switch behaviours of a whole tree on or off,
// and the owner tree's reaction to a change of each.

#include "Platform/core/Component.h"
#include "Platform/core/Set.h"

class TBaseLazyTree;

enum TLTPaintOption {
    toHideFocusRect, toHideSelection, toHotTrack, toPopupMode, toShowBackground, toShowButtons, toShowDropmark,
    toShowHorzGridLines, toShowRoot, toShowTreeLines, toShowVertGridLines, toThemeAware, toUseBlendedImages,
    toGhostedIfUnfocused, toFullVertGridLines, toAlwaysHideSelection, toUseBlendedSelection, toStaticBackground,
};
using TLTPaintOptions = TSet<TLTPaintOption>;

enum TLTAnimationOption { toAnimatedToggle };
using TLTAnimationOptions = TSet<TLTAnimationOption>;

enum TLTAutoOption {
    toAutoDropExpand, toAutoExpand, toAutoScroll, toAutoScrollOnExpand, toAutoSort, toAutoSpanColumns,
    toAutoTristateTracking, toAutoHideButtons, toAutoDeleteMovedNodes, toDisableAutoscrollOnFocus,
    toAutoChangeScale, toAutoFreeOnCollapse, toDisableAutoscrollOnEdit,
};
using TLTAutoOptions = TSet<TLTAutoOption>;

enum TLTSelectionOption {
    toDisableDrawSelection, toExtendedFocus, toFullRowSelect, toLevelSelectConstraint, toMiddleClickSelect,
    toMultiSelect, toRightClickSelect, toSiblingSelectConstraint, toCenterScrollIntoView, toSimpleDrawSelection,
};
using TLTSelectionOptions = TSet<TLTSelectionOption>;

enum TLTMiscOption {
    toAcceptOLEDrop, toCheckSupport, toEditable, toFullRepaintOnResize, toGridExtensions, toInitOnSave,
    toReportMode, toToggleOnDblClick, toWheelPanning, toReadOnly, toVariableNodeHeight, toFullRowDrag,
};
using TLTMiscOptions = TSet<TLTMiscOption>;

// With these defaults a new tree shows buttons, the drop mark, the root and tree lines, follows
// the theme and blends images.
constexpr TLTPaintOptions DefaultPaintOptions{toShowButtons, toShowDropmark, toShowRoot,
                                              toShowTreeLines, toThemeAware, toUseBlendedImages};
constexpr TLTAnimationOptions DefaultAnimationOptions{};
constexpr TLTAutoOptions DefaultAutoOptions{toAutoDropExpand, toAutoScrollOnExpand, toAutoTristateTracking,
                                            toAutoDeleteMovedNodes};
// No selection option is on by default, so multi-select and both select constraints start off.
constexpr TLTSelectionOptions DefaultSelectionOptions{};
// By default the tree accepts drops, repaints fully on resize, initializes nodes when saving,
// toggles on double click and pans with the wheel.
constexpr TLTMiscOptions DefaultMiscOptions{toAcceptOLEDrop, toFullRepaintOnResize, toInitOnSave,
                                            toToggleOnDblClick, toWheelPanning};

class TCustomLazyTreeOptions : public TPersistent {
public:
    // The owner may be null. Then every setter only stores its set.
    explicit TCustomLazyTreeOptions(TBaseLazyTree* owner);

    TBaseLazyTree* Owner() const { return FOwner; }

    TLTPaintOptions PaintOptions() const { return FPaintOptions; }
    void SetPaintOptions(TLTPaintOptions value);
    TLTAnimationOptions AnimationOptions() const { return FAnimationOptions; }
    void SetAnimationOptions(TLTAnimationOptions value);
    TLTAutoOptions AutoOptions() const { return FAutoOptions; }
    // SetAutoOptions and SetSelectionOptions are virtual, so a subclass may add its own reaction
    // to these two sets.
    virtual void SetAutoOptions(TLTAutoOptions value);
    TLTSelectionOptions SelectionOptions() const { return FSelectionOptions; }
    virtual void SetSelectionOptions(TLTSelectionOptions value);
    TLTMiscOptions MiscOptions() const { return FMiscOptions; }
    void SetMiscOptions(TLTMiscOptions value);

protected:
    // Copies the five sets into another options object through its setters.
    void AssignTo(TPersistent& dest) const override;

private:
    // Not owned. The selection setter writes the owner's FFocusedColumn directly.
    TBaseLazyTree* FOwner;
    TLTPaintOptions FPaintOptions = DefaultPaintOptions;
    TLTAnimationOptions FAnimationOptions = DefaultAnimationOptions;
    TLTAutoOptions FAutoOptions = DefaultAutoOptions;
    TLTSelectionOptions FSelectionOptions = DefaultSelectionOptions;
    TLTMiscOptions FMiscOptions = DefaultMiscOptions;
};
