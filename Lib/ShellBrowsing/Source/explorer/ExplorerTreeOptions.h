#pragma once
// The option object of the explorer trees (their TreeOptions) and their colour set. The
// options keep the explorer's own rules on the tree's sets (the explorer sorts by itself; a
// multiple selection stays among siblings) and reach the explorer's sets, whose setters switch
// threads, image lists and change notification; the colours repaint the tree when they change.

#include "ShellBrowsing/Source/explorer/ExplorerOptions.h"

#include "TreeView/Source/strings/LazyStringTree.h"

#include "Platform/graphics/Colors.h"

class TCustomShellExplorerTree;

class TCustomShellExplorerTreeOptions : public TCustomStringTreeOptions {
public:
    // `owner` may be nil: options of no tree only hold their sets.
    explicit TCustomShellExplorerTreeOptions(TCustomShellExplorerTree* owner);

    // toAutoSort is always removed.
    void SetAutoOptions(TLTAutoOptions value) override;
    // With toMultiSelect, toSiblingSelectConstraint replaces toLevelSelectConstraint.
    void SetSelectionOptions(TLTSelectionOptions value) override;

    // Raises EAssertionFailed for options that make the tree read-only through the tree view's
    // own flag: the explorer's read-only flag (toVETReadOnly) is the one it honours.
    void Assign(const TPersistent& source) override;

    // The explorer's sets. Each setter stores the new set first; then, when the options belong
    // to a tree, the tree acts on the bits that changed (threads, image lists, change
    // notification, a rebuild of the nodes).
    TVETFolderOptions VETFolderOptions() const { return FFolderOptions; }
    void SetVETFolderOptions(TVETFolderOptions value);
    TVETShellOptions VETShellOptions() const { return FShellOptions; }
    void SetVETShellOptions(TVETShellOptions value);
    // toTrackChangesInMappedDrives brings toChangeNotifierThread along; switching the notifier
    // off drops it.
    TVETMiscOptions VETMiscOptions() const { return FMiscOptions; }
    void SetVETMiscOptions(TVETMiscOptions value);
    TVETImageOptions VETImageOptions() const { return FImageOptions; }
    void SetVETImageOptions(TVETImageOptions value);
    TVETSyncOptions VETSyncOptions() const { return FSyncOptions; }
    void SetVETSyncOptions(TVETSyncOptions value) { FSyncOptions = value; }

protected:
    // Copies every set, the explorer's through their setters (the sync set directly).
    void AssignTo(TPersistent& dest) const override;

private:
    TCustomShellExplorerTree* FTree;
    TVETFolderOptions FFolderOptions{toFoldersExpandable};
    TVETShellOptions FShellOptions;
    TVETMiscOptions FMiscOptions;
    TVETImageOptions FImageOptions;
    TVETSyncOptions FSyncOptions;
};
using TShellExplorerTreeOptions = TCustomShellExplorerTreeOptions;

// The colours of item names; setting one repaints the tree.
class TVETColors : public TPersistent {
public:
    enum TIndex { ciCompressedText, ciFolderText, ciFileText };

    explicit TVETColors(TCustomShellExplorerTree* owner = nullptr) : FOwner(owner) {}

    TColor Color(TIndex index) const { return FColors[index]; }
    void SetColor(TIndex index, TColor value);
    TColor CompressedTextColor() const { return FColors[ciCompressedText]; }
    void SetCompressedTextColor(TColor value) { SetColor(ciCompressedText, value); }
    TColor FolderTextColor() const { return FColors[ciFolderText]; }
    void SetFolderTextColor(TColor value) { SetColor(ciFolderText, value); }
    TColor FileTextColor() const { return FColors[ciFileText]; }
    void SetFileTextColor(TColor value) { SetColor(ciFileText, value); }

    void Assign(const TPersistent& source) override;

protected:
    void AssignTo(TPersistent& dest) const override;

private:
    TCustomShellExplorerTree* FOwner;
    TColor FColors[3] = {0xFF0000, 0x000000, 0x000000}; // blue, black, black
};
