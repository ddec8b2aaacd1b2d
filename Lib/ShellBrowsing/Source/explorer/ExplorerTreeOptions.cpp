/*
 * Keeps the explorer's rules on the tree view's inherited option sets and passes changes of the
 * explorer's own sets on to the owning tree. Each explorer setter stores the new set before it
 * calls the tree, and it hands the tree the old set so the tree can act on the bits that differ.
 * The misc setter also ties toTrackChangesInMappedDrives to toChangeNotifierThread. Assign refuses
 * the tree view's read-only flag, and AssignTo copies through setters so that a receiving tree
 * reacts as well.
 */
#include "ShellBrowsing/Source/explorer/ExplorerTreeOptions.h"

#include "Platform/core/Exceptions.h"

#include "ShellBrowsing/Source/explorer/ShellExplorerTree.h"

TCustomShellExplorerTreeOptions::TCustomShellExplorerTreeOptions(TCustomShellExplorerTree* owner)
    : TCustomStringTreeOptions(owner), FTree(owner)
{
}

void TCustomShellExplorerTreeOptions::SetAutoOptions(TLTAutoOptions value)
{
    // why: the explorer sorts its rows itself (folders first, by its own keys).
    value.Exclude(toAutoSort);
    TCustomStringTreeOptions::SetAutoOptions(value);
}

void TCustomShellExplorerTreeOptions::SetSelectionOptions(TLTSelectionOptions value)
{
    // why: items of several folders cannot take one command; a selection stays among siblings.
    if (value.Contains(toMultiSelect)) {
        value.Exclude(toLevelSelectConstraint);
        value.Include(toSiblingSelectConstraint);
    }
    TCustomStringTreeOptions::SetSelectionOptions(value);
}

void TCustomShellExplorerTreeOptions::SetVETFolderOptions(TVETFolderOptions value)
{
    // The old set is kept so the tree can compare it with the stored one; the tree is called only
    // after the new set is in place.
    const TVETFolderOptions old = FFolderOptions;
    FFolderOptions = value;
    if (FTree)
        FTree->FolderOptionsChanged(old);
}

void TCustomShellExplorerTreeOptions::SetVETShellOptions(TVETShellOptions value)
{
    const TVETShellOptions old = FShellOptions;
    FShellOptions = value;
    if (FTree)
        FTree->ShellOptionsChanged(old);
}

void TCustomShellExplorerTreeOptions::SetVETMiscOptions(TVETMiscOptions value)
{
    const TVETMiscOptions old = FMiscOptions;
    FMiscOptions = value;
    // With no tree only the stored set changes: the pairing of the two bits below is not applied.
    if (!FTree)
        return;
    // why: changes on mapped drives arrive only through the change notifier.
    if (value.Contains(toTrackChangesInMappedDrives) && !old.Contains(toTrackChangesInMappedDrives) &&
        !old.Contains(toChangeNotifierThread))
        FMiscOptions.Include(toChangeNotifierThread);
    // Example: from an empty set, asking for {toTrackChangesInMappedDrives} adds the notifier, the
    // notifier bit flips, and the tree starts the notifier thread. If the notifier bit is the same
    // before and after, the tree is not called.
    if (old.Contains(toChangeNotifierThread) == FMiscOptions.Contains(toChangeNotifierThread))
        return;
    // Example: old {toChangeNotifierThread}, value {toTrackChangesInMappedDrives}: nothing is
    // added, the notifier goes off, and mapped-drive tracking is dropped with it.
    if (!FMiscOptions.Contains(toChangeNotifierThread))
        FMiscOptions.Exclude(toTrackChangesInMappedDrives);
    FTree->SetChangeNotifierThread(FMiscOptions.Contains(toChangeNotifierThread));
}

void TCustomShellExplorerTreeOptions::SetVETImageOptions(TVETImageOptions value)
{
    const TVETImageOptions old = FImageOptions;
    FImageOptions = value;
    if (FTree)
        FTree->ImageOptionsChanged(old);
}

void TCustomShellExplorerTreeOptions::Assign(const TPersistent& source)
{
    // The check only applies to sources of the tree view's option kind; any other source passes
    // straight to the base.
    if (const auto* options = dynamic_cast<const TCustomLazyTreeOptions*>(&source);
        options && options->MiscOptions().Contains(toReadOnly))
        throw EAssertionFailed("Please use the TreeOptions.VETMiscOptions ReadOnly property and not the "
                               "TreeOptions.MiscOptions ReadOnly property");
    TCustomStringTreeOptions::Assign(source);
}

void TCustomShellExplorerTreeOptions::AssignTo(TPersistent& dest) const
{
    // The base copies the inherited sets first. The explorer's sets are copied only into explorer
    // options, through their setters, so the receiving tree acts on them.
    TCustomStringTreeOptions::AssignTo(dest);
    if (auto* options = dynamic_cast<TCustomShellExplorerTreeOptions*>(&dest)) {
        options->SetVETFolderOptions(VETFolderOptions());
        options->SetVETShellOptions(VETShellOptions());
        options->SetVETMiscOptions(VETMiscOptions());
        options->SetVETImageOptions(VETImageOptions());
        options->SetVETSyncOptions(VETSyncOptions());
    }
}

// ---- colours

void TVETColors::SetColor(TIndex index, TColor value)
{
    // An unchanged colour returns here, so it causes no repaint.
    if (FColors[index] == value)
        return;
    FColors[index] = value;
    if (FOwner)
        FOwner->viewport()->update();
}

void TVETColors::Assign(const TPersistent& source)
{
    if (const auto* colors = dynamic_cast<const TVETColors*>(&source)) {
        // Each colour goes through SetColor, so only the ones that differ repaint the owner.
        for (TIndex index : {ciCompressedText, ciFolderText, ciFileText})
            SetColor(index, colors->Color(index));
        return;
    }
    TPersistent::Assign(source);
}

void TVETColors::AssignTo(TPersistent& dest) const
{
    if (auto* colors = dynamic_cast<TVETColors*>(&dest)) {
        // Another colour set copies by its own Assign; any other target falls to the base
        // behaviour.
        colors->Assign(*this);
        return;
    }
    TPersistent::AssignTo(dest);
}
