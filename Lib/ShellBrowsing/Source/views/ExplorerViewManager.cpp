/*
 * Keeps named snapshots of explorer trees and streams them. A TViewManager holds a TViewList of
 * named TView objects. StoreView saves a tree into the view of that name, creating the view when
 * it is new, and ShowView restores a tree from it. Loading reads the whole list into new objects
 * before the old list is cleared. The global manager always streams with ViewStreamVersion and
 * also copies the tree's node storage, which holds check marks and column layouts, into and out of
 * each view.
 */
#include "ShellBrowsing/Source/views/ExplorerViewManager.h"

#include "ShellBrowsing/Source/explorer/ShellExplorerTree.h"
#include "ShellBrowsing/Source/views/NodeStorage.h"
#include "ShellBrowsing/Source/views/ViewStreamIO.h"

#include "TreeView/Source/stream/LTStreamIO.h"

#include <memory>
#include <vector>

namespace {

// Holds the tree's hourglass for a scope.
class TTreeWait {
public:
    // The hourglass is on for the object's life and goes off on every exit, exceptions included;
    // copying is deleted so it goes off only once.
    explicit TTreeWait(TCustomShellExplorerTree& tree) : FTree(tree) { FTree.WaitCursor(true); }
    ~TTreeWait() { FTree.WaitCursor(false); }
    TTreeWait(const TTreeWait&) = delete;
    TTreeWait& operator=(const TTreeWait&) = delete;

private:
    TCustomShellExplorerTree& FTree;
};

} // namespace

// ---- TView

void TView::LoadFromStream(TStream& stream, std::int32_t version, bool readVersion)
{
    // The state and the name are read into a scratch view and swapped in only after both have been
    // read.
    TView loaded;
    loaded.ReadState(stream, version, readVersion);
    // The length counts UTF-16 units and is bounded at 2 bytes each, matching what SaveToStream
    // writes.
    loaded.ViewName = ReadUtf16(stream, ReadBoundedCount(stream, 2));
    SwapState(loaded);
    ViewName = loaded.ViewName;
}

void TView::SaveToStream(TStream& stream, std::int32_t version, bool writeVersion)
{
    TVETPersistent::SaveToStream(stream, version, writeVersion);
    // The name's length comes before its text, the order LoadFromStream reads them in.
    WriteInt32(stream, static_cast<std::int32_t>(ViewName.size()));
    WriteUtf16(stream, ViewName);
}

// ---- TViewList

TViewList::~TViewList()
{
    Clear();
}

void TViewList::AddView(std::unique_ptr<TView> view)
{
    // The list holds raw pointers, so ownership passes to it here. Clear and the destructor delete
    // each view.
    Add(view.get());
    (void)view.release();
}

void TViewList::Clear()
{
    for (int i = Count() - 1; i >= 0; --i)
        delete Views(i);
    TStreamableList::Clear();
}

void TViewList::LoadFromStream(TStream& stream, std::int32_t version, bool readVersion)
{
    const std::int32_t v = readVersion ? ReadInt32(stream) : version;
    CheckStreamVersion(v);
    // why: a view takes at least its path length, name length and root storage.
    const std::int32_t count = ReadBoundedCount(stream, 16);
    // Every view is read before Clear, so a read that stops partway leaves the old list and
    // version in place, and the unique_ptrs free the views already read.
    std::vector<std::unique_ptr<TView>> loaded;
    for (std::int32_t i = 0; i < count; ++i) {
        auto view = std::make_unique<TView>();
        view->LoadFromStream(stream, v, readVersion);
        loaded.push_back(std::move(view));
    }
    Clear();
    StreamVersion = v;
    for (auto& view : loaded)
        AddView(std::move(view));
}

void TViewList::SaveToStream(TStream& stream, std::int32_t version, bool writeVersion)
{
    TStreamableList::SaveToStream(stream, version, writeVersion);
    // The count comes first, then each view, matching the loop in LoadFromStream.
    WriteInt32(stream, Count());
    for (int i = 0; i < Count(); ++i)
        Views(i)->SaveToStream(stream, version, writeVersion);
}

// ---- TViewManager

TView* TViewManager::FindView(const QString& name) const
{
    // The search runs from the end and ignores case, so of two names that differ only in case, the
    // later view is found.
    for (int i = Views.Count() - 1; i >= 0; --i)
        if (Views.Views(i)->ViewName.compare(name, Qt::CaseInsensitive) == 0)
            return Views.Views(i);
    return nullptr;
}

void TViewManager::LoadFromStream(TStream& stream, std::int32_t version, bool readVersion)
{
    const std::int32_t v = readVersion ? ReadInt32(stream) : version;
    CheckStreamVersion(v);
    Views.LoadFromStream(stream, v, readVersion);
    StreamVersion = v;
}

void TViewManager::SaveToStream(TStream& stream, std::int32_t version, bool writeVersion)
{
    TStreamableClass::SaveToStream(stream, version, writeVersion);
    Views.SaveToStream(stream, version, writeVersion);
}

void TViewManager::Clear()
{
    Views.Clear();
}

void TViewManager::ShowView(const QString& name, TCustomShellExplorerTree& tree)
{
    TTreeWait wait(tree);
    if (TView* view = FindView(name))
        view->RestoreTree(tree, true, false, true);
}

void TViewManager::StoreView(const QString& name, TCustomShellExplorerTree& tree)
{
    if (TView* view = FindView(name)) {
        // An existing view is overwritten whether or not SaveTree reports a capture.
        view->SaveTree(tree, true, true);
        return;
    }
    auto view = std::make_unique<TView>();
    view->ViewName = name;
    // why: a tree whose root is gone is not captured, and an empty view would browse to the
    // desktop when shown.
    if (view->SaveTree(tree, true, true))
        Views.AddView(std::move(view));
}

// ---- TGlobalViewManager

void TGlobalViewManager::LoadFromStream(TStream& stream, std::int32_t, bool)
{
    // The version and flag passed in are ignored, so the global stream always carries
    // ViewStreamVersion.
    TViewManager::LoadFromStream(stream, ViewStreamVersion, true);
}

void TGlobalViewManager::SaveToStream(TStream& stream, std::int32_t, bool)
{
    TViewManager::SaveToStream(stream, ViewStreamVersion, true);
}

void TGlobalViewManager::ShowView(const QString& name, TCustomShellExplorerTree& tree)
{
    TTreeWait wait(tree);
    TView* view = FindView(name);
    if (!view)
        return;
    // The view's check marks and column layouts replace the tree's before its nodes come back.
    tree.ViewState().NodeStorage().Assign(view->NodeStorage());
    view->RestoreTree(tree, true, false, true);
    // Rows the restore made but did not show take their stored check marks now.
    tree.InitializeMadeNodes();
}

void TGlobalViewManager::StoreView(const QString& name, TCustomShellExplorerTree& tree)
{
    TView* found = FindView(name);
    std::unique_ptr<TView> made;
    if (!found) {
        made = std::make_unique<TView>();
        made->ViewName = name;
    }
    TView& view = found ? *found : *made;
    // The view is cleared before saving so nothing from an older capture remains. Node storage is
    // copied even when the capture fails, but a new view is kept only when captured; otherwise
    // made frees it.
    view.Clear();
    const bool captured = view.SaveTree(tree, true, true);
    view.NodeStorage().Assign(tree.ViewState().NodeStorage());
    if (made && captured)
        Views.AddView(std::move(made));
}

TGlobalViewManager& GlobalViewManager()
{
    // One manager for the whole process, built on first use.
    static TGlobalViewManager manager;
    return manager;
}
