#pragma once
// What an explorer tree keeps while its folder is listed on the enumeration thread.

#include "ShellBrowsing/Source/threads/BackgroundEnumThread.h"

#include "ShellBrowsing/Source/idlist/PIDLManager.h"

#include "TreeView/Source/core/LTTypes.h"

#include <QCursor>
#include <QProgressBar>
#include <QTimer>
#include <memory>
#include <vector>

struct TEnumListing {
    std::unique_ptr<TShellBackGndEnumThread> Thread;
    // The node whose folder is listed (the hidden root for the top level); its rows go under it.
    PLazyNode Node = nullptr;
    // The listing began as the node was expanded: the node opens when its first rows arrive.
    bool ExpandOnRows = false;
    // The rows so far, in the order of the nodes, while the listing keeps them ordered by name.
    std::vector<TEnumEntry> Entries;
    bool Keyed = false;
    TColumnIndex SortColumn = -1;
    TSortDirection SortDirection = TSortDirection::sdAscending;
    // Counts the ticks until the listing counts as lengthy.
    QTimer Ticker;
    int Ticks = 0;
    // Shown when the first rows are long in coming; the header gives it its place meanwhile.
    std::unique_ptr<QProgressBar> Animation;
    bool HeaderHidden = false;
    // The refresh's captured state to restore when the listing ends.
    enum class TRestore { None, Shown, WithUppermost };
    TRestore RestoreState = TRestore::None;
    // The item to select when the listing ends.
    TPIDLHolder SelectWhenListed;
    // The folder changed while it was read: it is refreshed once the listing ends.
    bool RefreshAfterwards = false;
    // The tree's own cursor, back when the listing ends.
    QCursor SavedCursor;
};
