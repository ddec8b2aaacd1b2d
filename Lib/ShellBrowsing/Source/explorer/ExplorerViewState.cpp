/*
 * Captures a tree's view state as absolute item lists and restores it: expanded branches,
 * selection, focus, top row, and root. SaveTree records the top row, focus and root, then
 * SaveSubtree records the selection (relative to the first selected item's folder) and the deepest
 * open nodes. RestoreTree sets the root again, or rebuilds the tree when the root is unchanged.
 * RestoreShown then re-expands the branches and restores selection, focus and scroll position in
 * that order; the end of a listing calls it too. LoadFromStream reads into a fresh object and
 * swaps it in only after the whole read succeeds.
 */
#include "ShellBrowsing/Source/explorer/ExplorerViewState.h"

#include "ShellBrowsing/Source/explorer/ShellExplorerTree.h"
#include "ShellBrowsing/Source/views/NodeStorage.h"
#include "ShellBrowsing/Source/views/ViewStreamIO.h"

#include "TreeView/Source/stream/LTStreamIO.h"

#include "Platform/core/Exceptions.h"
#include "Platform/files/Streams.h"

#include <string_view>
#include <unordered_map>

namespace {

bool Browsable(TCustomShellExplorerTree& tree, PLazyNode node)
{
    // A null node, or a node with no namespace, counts as not browsable.
    TNamespace* ns = node ? tree.NodeNamespace(node) : nullptr;
    return ns && ns->OkToBrowse();
}

PItemIDList CopyOf(TCustomShellExplorerTree& tree, PLazyNode node)
{
    // The caller takes over the fresh copy; the holders below do this. Rows that are not browsable
    // give null.
    return Browsable(tree, node) ? PIDLMgr().CopyPIDL(tree.NodeNamespace(node)->AbsolutePIDL()) : nullptr;
}

// Clears the saving flag however the capture ends.
class TSavingScope {
public:
    explicit TSavingScope(bool& flag) : FFlag(flag) {}
    ~TSavingScope() { FFlag = false; }
    TSavingScope(const TSavingScope&) = delete;
    TSavingScope& operator=(const TSavingScope&) = delete;

private:
    bool& FFlag;
};

// The bytes of a list's items (without the terminator), as a key.
std::string_view IDBytes(PCItemIDList list)
{
    const std::uint32_t size = PIDLMgr().PIDLSize(list);
    // The size counts a two-byte terminator, which is dropped: a list whose one item takes 10
    // bytes has size 12 and gives a 10-byte key. The view points into `list`, so the key lives
    // only as long as the list does.
    return {reinterpret_cast<const char*>(list), size >= 2 ? size - 2 : 0};
}

// The parent's list: the item's list without its last item.
PItemIDList ParentOf(PCItemIDList absolute)
{
    PItemIDList parent = PIDLMgr().CopyPIDL(absolute);
    // The last item is stripped from the copy, never from `absolute`; a failed copy gives null.
    return parent ? PIDLMgr().StripLastID(parent) : nullptr;
}

bool SameRoot(TCustomShellExplorerTree& tree, TRootFolder folder, const QString& path, PCItemIDList list)
{
    // With another kind, or no root yet, the root must be set anew. Custom roots must also match
    // their path or list, and every other kind matches on the kind alone.
    if (tree.RootFolder() != folder || !tree.RootNamespace())
        return false;
    if (folder == TRootFolder::rfCustom)
        return tree.RootFolderCustomPath() == path;
    if (folder == TRootFolder::rfCustomPIDL)
        return ILIsEqual(tree.RootNamespace()->AbsolutePIDL(), list);
    return true;
}

QString OldPathText(const std::string& bytes)
{
    // Streams before version 3 hold the path as 8-bit text: UTF-8 when it is, else Latin-1.
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Bytes that are not valid UTF-8 decode with replacement characters; Latin-1 is used then
    // because it maps every byte.
    return text.contains(QChar::ReplacementCharacter)
               ? QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()))
               : text;
}

} // namespace

TVETPersistent::TVETPersistent() : FNodeStorage(std::make_unique<TRootNodeStorage>()) {}

TVETPersistent::~TVETPersistent() = default;

void TVETPersistent::Clear()
{
    FLeafNodes.clear();
    FSelection.clear();
    FSelectionParent.Reset();
    FUppermost.Reset();
    FFocus.Reset();
    FRootPIDL.Reset();
    // The root kind goes back to the desktop, and the node storage starts empty.
    FRootFolder = TRootFolder::rfDesktop;
    FRootFolderCustomPath.clear();
    FUppermostOffset = 0;
    FNodeStorage = std::make_unique<TRootNodeStorage>();
}

// ---- capturing

void TVETPersistent::CaptureSelection(TCustomShellExplorerTree& tree)
{
    // The previous selection is dropped even when nothing is selected now.
    FSelection.clear();
    FSelectionParent.Reset();
    PLazyNode first = tree.FirstSelectedNode();
    TNamespace* firstNs = tree.NodeNamespace(first);
    if (!firstNs)
        return;
    // The desktop has no parent, so the parent stays null. The loop then keeps nothing, and only
    // the desktop's list is stored below; RestoreSelection reads that as "select the first row".
    if (!firstNs->IsDesktop())
        FSelectionParent.Reset(ParentOf(firstNs->AbsolutePIDL()));
    for (PLazyNode node = first; node; node = tree.NextSelectedAfter(node)) {
        TNamespace* ns = tree.NodeNamespace(node);
        if (!ns || !ns->OkToBrowse())
            continue;
        // why: entries are relative to the first item's folder; another folder's item kept by its
        // last part would select a namesake there when restored.
        TPIDLHolder parent(ParentOf(ns->AbsolutePIDL()));
        // Each kept item is stored by its last item only, relative to the shared parent.
        if (FSelectionParent && ILIsEqual(parent.Get(), FSelectionParent.Get()))
            FSelection.emplace_back(PIDLMgr().CopyPIDL(PIDLMgr().GetPointerToLastID(ns->AbsolutePIDL())));
    }
    if (!FSelectionParent)
        FSelection.emplace_back(MakeDesktopPIDL());
}

void TVETPersistent::CaptureLeaves(TCustomShellExplorerTree& tree, PLazyNode start)
{
    // Walks only created nodes: nothing is enumerated to capture a state.
    FLeafNodes.clear();
    // An explicit stack walks the open branches depth-first without recursion.
    std::vector<PLazyNode> pending;
    for (PLazyNode child = start->ChildHead; child; child = child->NextLink)
        pending.push_back(child);
    while (!pending.empty()) {
        PLazyNode node = pending.back();
        pending.pop_back();
        // A closed node adds nothing, and its children are not walked.
        if (!node->Has(nsOpen))
            continue;
        bool openChild = false;
        for (PLazyNode child = node->ChildHead; child; child = child->NextLink) {
            pending.push_back(child);
            openChild = openChild || child->Has(nsOpen);
        }
        // Only open nodes with no open child are recorded: one entry for each deepest open branch.
        if (!openChild)
            if (PItemIDList list = CopyOf(tree, node))
                FLeafNodes.push_back({true, TPIDLHolder(list)});
    }
    // When nothing below `start` is open, `start` itself is recorded with its own open state.
    if (FLeafNodes.empty())
        if (PItemIDList list = CopyOf(tree, start))
            FLeafNodes.push_back({start->Has(nsOpen), TPIDLHolder(list)});
}

bool TVETPersistent::SaveTree(TCustomShellExplorerTree& tree, bool saveSelection, bool saveFocus)
{
    // With no valid root nothing is captured, and the earlier state stays as it was.
    if (!tree.ValidateRootNamespace())
        return false;
    tree.InitializeMadeNodes();
    FSaving = true;
    // FSaving stays set while this call runs, so SaveSubtree skips initialising the nodes again;
    // the scope clears it on every exit, a throw included.
    const TSavingScope saving(FSaving);
    FFocus.Reset();
    FUppermost.Reset();
    FRootPIDL.Reset();
    FUppermostOffset = 0;
    if (PLazyNode top = tree.NodeAtTop()) {
        // A row whose item is gone cannot be found again; its nearest neighbour stands in.
        PLazyNode shown = Browsable(tree, top) ? top : tree.BrowsableNeighbourOf(top);
        if (shown)
            FUppermost.Reset(CopyOf(tree, shown));
        // The offset is kept even when no row stands in; RestoreShown falls back to it.
        FUppermostOffset = static_cast<int>(tree.OffsetY());
    }
    if (saveFocus && Browsable(tree, tree.FocusNode()))
        FFocus.Reset(CopyOf(tree, tree.FocusNode()));
    // With the root folder hidden, the top-level rows are the hidden root's children; otherwise
    // the walk starts at the root folder's own row.
    PLazyNode start = tree.Has(toHideRootFolder) ? tree.HiddenRoot() : tree.FirstNodeRaw();
    SaveSubtree(tree, start, saveSelection);
    if (tree.RootFolder() == TRootFolder::rfCustomPIDL && tree.RootNamespace())
        FRootPIDL.Reset(PIDLMgr().CopyPIDL(tree.RootNamespace()->AbsolutePIDL()));
    FRootFolder = tree.RootFolder();
    FRootFolderCustomPath = tree.RootFolderCustomPath();
    return true;
}

void TVETPersistent::SaveSubtree(TCustomShellExplorerTree& tree, PLazyNode start, bool saveSelection)
{
    if (!start)
        return;
    // When called on its own, outside SaveTree, it initialises the made nodes below `start`
    // itself.
    if (!FSaving)
        tree.InitializeMadeNodes(start);
    if (saveSelection)
        CaptureSelection(tree);
    CaptureLeaves(tree, start);
}

// ---- restoring

void TVETPersistent::RestoreExpanded(TCustomShellExplorerTree& tree)
{
    tree.StartBatchUpdate();
    for (const TLeafNode& leaf : FLeafNodes)
        if (PLazyNode node = tree.LocateNodeByPIDL(leaf.PIDL.Get(), false, true, false, true))
            if (node != tree.HiddenRoot() && node->Has(nsOpen) != leaf.Expanded)
                tree.SetNodeExpanded(node, leaf.Expanded);
    tree.FinishBatchUpdate();
}

void TVETPersistent::RestoreSelection(TCustomShellExplorerTree& tree)
{
    tree.DeselectAll();
    // Any earlier selection and focus are cleared even when no entries were saved.
    tree.AssignFocusedNode(nullptr);
    if (FSelection.empty())
        return;
    PLazyNode first = nullptr;
    if (!FSelectionParent) {
        first = tree.FirstNodeRaw();
        if (first)
            tree.SetNodeSelected(first, true);
    } else if (PLazyNode parent = tree.FindExistingNodeByPIDL(FSelectionParent.Get())) {
        // why: one pass over the children and one over the entries; looking each entry up among
        // the children took seconds for a few thousand selected items on every refresh.
        std::unordered_map<std::string_view, PLazyNode> children;
        // Example: 3000 selected entries under 3000 children take about 6000 steps instead of up
        // to 9 million comparisons. The keys point into the children's lists and the saved
        // entries, and both outlive this map.
        children.reserve(parent->NumChildren);
        for (PLazyNode child = parent->ChildHead; child; child = child->NextLink)
            if (TNamespace* ns = tree.NodeNamespace(child))
                children.emplace(IDBytes(PIDLMgr().GetPointerToLastID(ns->AbsolutePIDL())), child);
        // Entries whose items are gone are passed over; the others are still selected.
        tree.StartBatchUpdate();
        for (const TPIDLHolder& entry : FSelection)
            if (auto found = children.find(IDBytes(entry.Get())); found != children.end())
                tree.SetNodeSelected(found->second, true);
        tree.FinishBatchUpdate();
        first = tree.FirstSelectedNode();
    }
    // Focus goes to the first selected row; when no entry matched, focus stays empty.
    if (first)
        tree.AssignFocusedNode(tree.FirstSelectedNode());
}

void TVETPersistent::RestoreTree(TCustomShellExplorerTree& tree, bool restoreSelection, bool restoreUppermost,
                                 bool restoreFocus)
{
    // Setting the root again rebuilds the tree from the file system.
    if (SameRoot(tree, FRootFolder, FRootFolderCustomPath, FRootPIDL.Get()))
        tree.RebuildTree();
    else if (!FRootFolderCustomPath.isEmpty())
        tree.SetRootFolderCustomPath(FRootFolderCustomPath);
    else if (FRootPIDL)
        tree.SetRootFolderCustomPIDL(FRootPIDL.Get());
    else
        tree.SetRootFolder(FRootFolder);
    RestoreShown(tree, restoreSelection, restoreUppermost, restoreFocus);
}

void TVETPersistent::RestoreShown(TCustomShellExplorerTree& tree, bool restoreSelection, bool restoreUppermost,
                                  bool restoreFocus)
{
    // Expansion comes first, because the selection is looked up among the children of rows that
    // already exist.
    RestoreExpanded(tree);
    if (restoreSelection)
        RestoreSelection(tree);
    PLazyNode focus = nullptr;
    if (restoreFocus && FFocus)
        if ((focus = tree.LocateNodeByPIDL(FFocus.Get(), false, true, false, false)))
            tree.AssignFocusedNode(focus);
    // A saved top row wins, then the focused row, then the raw offset. A saved top row that can no
    // longer be found leaves the view where it is.
    if (restoreUppermost && FUppermost) {
        if (PLazyNode node = tree.FindExistingNodeByPIDL(FUppermost.Get()); node && node != tree.HiddenRoot())
            tree.SetNodeAtTop(node);
    } else if (focus && focus != tree.HiddenRoot()) {
        tree.SetNodeAtTop(focus);
    } else if (FUppermostOffset != 0) {
        // why: with no row to bring to the top, the rebuild would leave the view at the first row.
        tree.SetOffsetY(FUppermostOffset);
    }
}

// ---- streaming

void TVETPersistent::ReadState(TStream& stream, std::int32_t version, bool readVersion)
{
    TStreamableClass::LoadFromStream(stream, version, readVersion);
    CheckStreamVersion(StreamVersion);
    // `v` is the stream's own version; it stands in for each part's version when the stream holds
    // none.
    const std::int32_t v = StreamVersion;
    // The leaf list: its version, a count and the leaves, each with a version of its own.
    CheckStreamVersion(readVersion ? ReadInt32(stream) : v);
    const std::int32_t leafCount = ReadBoundedCount(stream, readVersion ? 9 : 5);
    for (std::int32_t i = 0; i < leafCount; ++i) {
        CheckStreamVersion(readVersion ? ReadInt32(stream) : v);
        TLeafNode leaf;
        leaf.Expanded = ReadUInt8(stream) != 0;
        leaf.PIDL.Reset(PIDLMgr().LoadFromStream(&stream));
        // A leaf whose list comes back null is dropped.
        if (leaf.PIDL)
            FLeafNodes.push_back(std::move(leaf));
    }
    FSelectionParent.Reset(PIDLMgr().LoadFromStream(&stream));
    FSelection = ReadPIDLList(stream);
    FRootPIDL.Reset(PIDLMgr().LoadFromStream(&stream));
    FUppermost.Reset(PIDLMgr().LoadFromStream(&stream));
    FFocus.Reset(PIDLMgr().LoadFromStream(&stream));
    const std::uint8_t rootFolder = ReadUInt8(stream);
    // A kind past the last one rejects the data; because LoadFromStream reads into a fresh object,
    // the target is left unchanged.
    if (rootFolder > static_cast<std::uint8_t>(TRootFolder::rfCustomPIDL))
        throw EReadError("Damaged view data: unknown root folder");
    FRootFolder = static_cast<TRootFolder>(rootFolder);
    // From version 3 on, the path is a count of UTF-16 units followed by the text; before that it
    // is a byte count and 8-bit text.
    if (v >= 3) {
        FRootFolderCustomPath = ReadUtf16(stream, ReadBoundedCount(stream, 2));
    } else {
        std::string bytes(static_cast<std::size_t>(ReadBoundedCount(stream, 1)), '\0');
        stream.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        FRootFolderCustomPath = OldPathText(bytes);
    }
    FNodeStorage->LoadFromStream(stream, v, readVersion);
}

void TVETPersistent::SwapState(TVETPersistent& other)
{
    // Every streamed field is swapped; FSaving is not, so a capture in progress keeps its flag.
    std::swap(StreamVersion, other.StreamVersion);
    std::swap(FLeafNodes, other.FLeafNodes);
    std::swap(FSelection, other.FSelection);
    std::swap(FSelectionParent, other.FSelectionParent);
    std::swap(FUppermost, other.FUppermost);
    std::swap(FFocus, other.FFocus);
    std::swap(FRootPIDL, other.FRootPIDL);
    std::swap(FRootFolder, other.FRootFolder);
    std::swap(FRootFolderCustomPath, other.FRootFolderCustomPath);
    std::swap(FNodeStorage, other.FNodeStorage);
    std::swap(FUppermostOffset, other.FUppermostOffset);
}

void TVETPersistent::LoadFromStream(TStream& stream, std::int32_t version, bool readVersion)
{
    TVETPersistent loaded;
    loaded.ReadState(stream, version, readVersion);
    SwapState(loaded);
}

void TVETPersistent::SaveToStream(TStream& stream, std::int32_t version, bool writeVersion)
{
    // The write order mirrors ReadState: the leaves with their versions, then parent, selection,
    // root list, top row, focus, kind, path, and node storage.
    TStreamableClass::SaveToStream(stream, version, writeVersion);
    if (writeVersion)
        WriteInt32(stream, version);
    WriteInt32(stream, static_cast<std::int32_t>(FLeafNodes.size()));
    for (const TLeafNode& leaf : FLeafNodes) {
        if (writeVersion)
            WriteInt32(stream, version);
        WriteUInt8(stream, leaf.Expanded ? 1 : 0);
        PIDLMgr().SaveToStream(&stream, leaf.PIDL.Get());
    }
    PIDLMgr().SaveToStream(&stream, FSelectionParent.Get());
    WritePIDLList(stream, FSelection);
    PIDLMgr().SaveToStream(&stream, FRootPIDL.Get());
    PIDLMgr().SaveToStream(&stream, FUppermost.Get());
    PIDLMgr().SaveToStream(&stream, FFocus.Get());
    WriteUInt8(stream, static_cast<std::uint8_t>(FRootFolder));
    if (version >= 3) {
        // The count is the string's UTF-16 length, which ReadUtf16 takes back. Older versions
        // write UTF-8 bytes, which OldPathText decodes again.
        WriteInt32(stream, static_cast<std::int32_t>(FRootFolderCustomPath.size()));
        WriteUtf16(stream, FRootFolderCustomPath);
    } else {
        const QByteArray bytes = FRootFolderCustomPath.toUtf8();
        WriteInt32(stream, static_cast<std::int32_t>(bytes.size()));
        stream.WriteBuffer(bytes.constData(), bytes.size());
    }
    FNodeStorage->SaveToStream(stream, version, writeVersion);
}
