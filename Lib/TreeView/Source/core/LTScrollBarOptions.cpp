/*
 * Scroll-bar settings of a tree. The visibility setters store a changed value and call Changed,
 * which re-applies the owner's scroll-bar policies and refreshes the bars. Increments are clamped
 * and only stored. Assign copies through the same setters.
 */
#include "TreeView/Source/core/LTScrollBarOptions.h"

#include "TreeView/Source/core/LTErrors.h"
#include "TreeView/Source/core/LazyTree.h"

#include <algorithm>

void TScrollBarOptions::Changed()
{
    // While loading or before the window exists, the value is only stored; the bars are not
    // touched.
    if (!FOwner || FOwner->Loading() || !FOwner->WindowExists())
        return;
    FOwner->ApplyScrollBarPolicies();
    FOwner->RefreshScrollBars(true);
}

void TScrollBarOptions::SetAlwaysVisible(bool value)
{
    if (value == FAlwaysVisible)
        return;
    FAlwaysVisible = value;
    Changed();
}

void TScrollBarOptions::SetScrollBars(TScrollStyle value)
{
    if (value == FScrollBars)
        return;
    FScrollBars = value;
    Changed();
}

void TScrollBarOptions::SetScrollBarStyle(TScrollBarStyle value)
{
    // Only the regular style is accepted; any other value fails this assertion.
    LTAssert(value == TScrollBarStyle::sbmRegular,
             "Flat scrollbars styles are disabled. Enable UseFlatScrollbars in LTConfig.inc forflat scrollbar support.");
    FScrollBarStyle = value;
}

void TScrollBarOptions::SetHorizontalIncrement(TLTScrollIncrement value)
{
    // Example: 0 becomes 1 and 20000 becomes 10000. No refresh follows.
    FHorizontalIncrement = std::clamp(value, 1, 10000);
}

void TScrollBarOptions::SetVerticalIncrement(TLTScrollIncrement value)
{
    FVerticalIncrement = std::clamp(value, 1, 10000);
}

void TScrollBarOptions::Assign(const TPersistent& source)
{
    const auto* options = dynamic_cast<const TScrollBarOptions*>(&source);
    if (!options) {
        TPersistent::Assign(source);
        return;
    }
    // Because each setter that sees a change calls Changed, one Assign can refresh the bars twice.
    // The source's style also goes through the assertion.
    SetAlwaysVisible(options->FAlwaysVisible);
    SetHorizontalIncrement(options->FHorizontalIncrement);
    SetScrollBars(options->FScrollBars);
    SetScrollBarStyle(options->FScrollBarStyle);
    SetVerticalIncrement(options->FVerticalIncrement);
}
