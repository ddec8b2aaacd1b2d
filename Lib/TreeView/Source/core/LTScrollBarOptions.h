#pragma once
// TScrollBarOptions: which scroll bars a tree has, whether they always show, and the scroll steps.

#include "TreeView/Source/core/LTTypes.h"

#include "Platform/core/Component.h"

// A scroll step in pixels, 1 to 10000.
using TLTScrollIncrement = int;

class TScrollBarOptions : public TPersistent {
public:
    explicit TScrollBarOptions(TBaseLazyTree* owner) : FOwner(owner) {}

    bool AlwaysVisible() const { return FAlwaysVisible; }
    void SetAlwaysVisible(bool value);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle value);
    // Only the regular style exists; any other fails an assertion.
    TScrollBarStyle ScrollBarStyle() const { return FScrollBarStyle; }
    void SetScrollBarStyle(TScrollBarStyle value);
    TLTScrollIncrement HorizontalIncrement() const { return FHorizontalIncrement; }
    void SetHorizontalIncrement(TLTScrollIncrement value);
    TLTScrollIncrement VerticalIncrement() const { return FVerticalIncrement; }
    void SetVerticalIncrement(TLTScrollIncrement value);

    void Assign(const TPersistent& source) override;

private:
    void Changed();

    TBaseLazyTree* FOwner;
    bool FAlwaysVisible = false;
    TScrollStyle FScrollBars = TScrollStyle::ssBoth;
    TScrollBarStyle FScrollBarStyle = TScrollBarStyle::sbmRegular;
    TLTScrollIncrement FHorizontalIncrement = 20;
    TLTScrollIncrement FVerticalIncrement = 20;
};
