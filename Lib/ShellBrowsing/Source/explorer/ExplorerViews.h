#pragma once
// The two panes of a file browser: TShellExplorerTreeview, a folder tree, and
// TShellExplorerListview, the items of one folder with detail columns. Linked through
// SetShellExplorerListview / SetShellExplorerTreeview, selecting a folder in the tree makes
// the list show it, and browsing in the list selects the folder in the tree.

#include "ShellBrowsing/Source/explorer/ShellExplorerTree.h"

class TShellExplorerListview;

// An explorer tree of its own, following another through the core's link.
class TShellExplorerTree : public TCustomShellExplorerTree {
public:
    using TCustomShellExplorerTree::TCustomShellExplorerTree;
};

// The common parent of the pair.
class TShellExplorerViews : public TCustomShellExplorerTree {
public:
    using TCustomShellExplorerTree::TCustomShellExplorerTree;
};

class TShellExplorerTreeview : public TShellExplorerViews {
public:
    explicit TShellExplorerTreeview(TComponent* AOwner = nullptr, QWidget* parent = nullptr);
    ~TShellExplorerTreeview() override;

    TShellExplorerListview* ShellExplorerListview() const { return FListview; }
    void SetShellExplorerListview(TShellExplorerListview* value);

protected:
    void AssignDefaultOptions() override;

private:
    TShellExplorerListview* FListview = nullptr;
};

class TShellExplorerListview : public TShellExplorerViews {
public:
    explicit TShellExplorerListview(TComponent* AOwner = nullptr, QWidget* parent = nullptr);
    ~TShellExplorerListview() override;

    TShellExplorerTreeview* ShellExplorerTreeview() const { return FTreeview; }
    void SetShellExplorerTreeview(TShellExplorerTreeview* value);
    // The core's copy; from another list also that list's limit, not the root it shows now.
    void Assign(const TPersistent& source) override;
    // The root that the list may not browse above (with toListviewLimitBrowseToRoot): the linked
    // tree view's root, else the linked explorer tree's, else the list's first root.
    TNamespace* BrowseLimitRoot() const { return FBrowseLimitRoot.get(); }
    void SetBrowseLimitRoot();

    bool BrowseTo(PCItemIDList list, bool expandTarget = true, bool selectTarget = true, bool takeFocus = false,
                  bool collapseAllFirst = false, bool expandPath = true) override;
    bool BrowseAllowed(PCItemIDList list) override;
    // Shows the parent of the folder shown (Backspace); false at the desktop or the limit.
    bool BrowseUp();
    void RebuildTree() override;
    void RefreshNodeChildren(PLazyNode node, bool sortAfterwards) override;
    void ExecuteNode(PLazyNode node) override;
    bool PasteFromClipboard() override;
    void PasteIntoSelection(bool all) override;
    void DispatchChangeLink() override;
    void ChangeLinkDispatch(QObject* server, PCItemIDList list) override;

protected:
    void AssignTo(TPersistent& dest) const override;
    void AssignDefaultOptions() override;
    void FireRootChange() override;
    bool FireKeyAction(WORD& charCode, TShiftState& shift) override;
    TCustomImageList* FireGetImageIndex(PLazyNode node, TLTImageKind kind, TColumnIndex column, bool& ghosted,
                                        int& index) override;

private:
    TShellExplorerTreeview* FTreeview = nullptr;
    std::unique_ptr<TNamespace> FBrowseLimitRoot;
    // Set while the list browses: the root it then shows is no new limit.
    bool FBrowsingRoot = false;
};
