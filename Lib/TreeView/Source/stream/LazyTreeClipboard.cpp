// Copying, cutting and pasting nodes through the clipboard, and inserting tree data at a node.

#include "TreeView/Source/core/LazyTree.h"

#include "TreeView/Source/core/LTErrors.h"
#include "TreeView/Source/stream/LTStreamIO.h"
#include "TreeView/Source/stream/LTTreeData.h"
#include "TreeView/Source/stream/LTTreeMimeData.h"
#include "TreeView/Source/transfer/LTDataObject.h"

#include "Platform/files/Streams.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>

// The tree data goes under one format, and a reference to the source tree goes under the other.
// The reference is the process id, a colon, and the tree's address in hex: process 412 and address
// 0x7f30 give "412:7f30".
TLTTreeMimeData::TLTTreeMimeData(TBaseLazyTree* source, const QByteArray& treeData) : FSource(source), FTree(source)
{
    setData(TreeDataMimeType(), treeData);
    setData(TreeReferenceMimeType(),
            QByteArray::number(QCoreApplication::applicationPid()) + ':' +
                QByteArray::number(reinterpret_cast<qulonglong>(source), 16));
}

TBaseLazyTree* TLTTreeMimeData::SourceTree() const
{
    // Yields null once FSource is null, even though FTree still holds the pointer it was built
    // with.
    return FSource ? FTree : nullptr;
}

QString TreeDataMimeType()
{
    // The format is registered by this name and then mapped to its MIME type, so this MIME type
    // and the reference one are derived the same way.
    return MimeTypeOfFormat(RegisterClipboardFormat("Lazy Tree Data"));
}

QString TreeReferenceMimeType()
{
    return MimeTypeOfFormat(RegisterClipboardFormat("Lazy Tree Reference"));
}

TBaseLazyTree* TBaseLazyTree::SourceTreeOfDataObject(const QMimeData* data) const
{
    // A reference is honoured only when the object itself is one of this process.
    if (const auto* object = dynamic_cast<const TLTDataObject*>(data))
        return object->Owner();
    // Any other mime object yields null, and the paste then inserts copies of the data rather than
    // moving nodes.
    const auto* treeData = dynamic_cast<const TLTTreeMimeData*>(data);
    return treeData ? treeData->SourceTree() : nullptr;
}

void TBaseLazyTree::FlagSelectedForCutCopy()
{
    // Every node is visited, so marks left from an earlier cut or copy are cleared on nodes that
    // are no longer picked or are inactive.
    for (PLazyNode node = FirstNodeRaw(); node; node = NextNodeRaw(node))
        node->StateBits.Assign(nsCutCopyMarked, node->Has(nsPicked) && !node->Has(nsInactive));
}

std::string TBaseLazyTree::RenderTreeData(const std::vector<PLazyNode>& nodes)
{
    // The result is a 32-bit length of the block bytes followed by the blocks: blocks of 120 bytes
    // give 124 bytes that begin with 120, which is the layout InsertFromDataObject checks.
    TMemoryStream blocks;
    for (PLazyNode node : nodes)
        EmitNodeBlock(blocks, node);
    TMemoryStream data;
    WriteInt32(data, static_cast<std::int32_t>(blocks.Size()));
    data.WriteString(blocks.View());
    return std::string(data.View());
}

void TBaseLazyTree::CopySelectionToClipboard()
{
    // With nothing selected the clipboard keeps its contents.
    if (FSelectionCount == 0)
        return;
    // The clipboard owns the object; the marks it renders from are set once it holds it.
    QGuiApplication::clipboard()->setMimeData(new TLTDataObject(this, true));
    FlagSelectedForCutCopy();
    ShiftTreeStates(tsCopyPending, {});
    InvalidateClient();
}

void TBaseLazyTree::CutSelectionToClipboard()
{
    if (FSelectionCount == 0 || HasOption(toReadOnly))
        return;
    QGuiApplication::clipboard()->setMimeData(new TLTDataObject(this, true));
    FlagSelectedForCutCopy();
    // Cut sets the cut flag and clears the copy flag, so a later paste can tell a move from a
    // copy.
    ShiftTreeStates(tsCutPending, tsCopyPending);
    InvalidateClient();
}

bool TBaseLazyTree::PasteClipboardNodes()
{
    if (HasOption(toReadOnly))
        return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        RaiseTreeError(hcTFClipboardFailed);
    TBaseLazyTree* source = SourceTreeOfDataObject(data);
    // Nodes are moved only while the source still has a cut pending; otherwise the data is
    // inserted as copies.
    const bool isMove = source && source->TreeStates().Contains(tsCutPending);
    const bool result = InsertFromDataObject(source, data, isMove, FDefaultPasteMode, FFocusNode);
    // A move within this tree has already relocated the nodes, so only the pending flag is cleared
    // here; another source tree is asked to remove its cut nodes.
    if (source == this)
        ShiftTreeStates({}, tsCutPending);
    else if (source)
        source->RemoveCutNodes();
    return result;
}

bool TBaseLazyTree::InsertFromDataObject(TBaseLazyTree* sourceTree, const QMimeData* data, bool isMove,
                                         TLTNodeAttachMode mode, PLazyNode target)
{
    const bool offered = data && data->hasFormat(TreeDataMimeType());
    // Returns false when the format is absent, and true when it is offered but the tree is
    // read-only, even though nothing is inserted.
    if (!offered || HasOption(toReadOnly))
        return offered;
    if (!target)
        target = FRoot;
    // The hidden root has no siblings, so sibling modes become first-child or last-child.
    if (target == FRoot) {
        if (mode == TLTNodeAttachMode::amInsertBefore)
            mode = TLTNodeAttachMode::amAddChildFirst;
        else if (mode == TLTNodeAttachMode::amInsertAfter)
            mode = TLTNodeAttachMode::amAddChildLast;
    }
    if (isMove && sourceTree) {
        StartBatchUpdate();
        try {
            // During its drag the source gives what it drags, not what it cut earlier.
            std::vector<PLazyNode> nodes = sourceTree->TreeStates().Contains(tsOLEDragging)
                                               ? sourceTree->DragSelection()
                                               : sourceTree->CollectCutCopyNodes(true);
            // Each node is placed at the same anchor, so these modes need the reverse order. With
            // insert-after and A, B, no reversal would give target, B, A.
            if (mode != TLTNodeAttachMode::amInsertBefore && mode != TLTNodeAttachMode::amAddChildLast)
                std::reverse(nodes.begin(), nodes.end());
            for (PLazyNode node : nodes)
                if (node != target && !IsDescendantOf(target, node))
                    // why: the hidden root is named itself; nil would mean the source's own root.
                    sourceTree->RelocateNode(node, target, mode, false);
        } catch (...) {
            // The batch is closed before rethrowing, so start and finish calls stay paired.
            FinishBatchUpdate();
            throw;
        }
        FinishBatchUpdate();
        return true;
    }
    // Data from another process is bounded by its real size: the length field is checked, and
    // the blocks are checked whole before anything is inserted.
    const QByteArray bytes = data->data(TreeDataMimeType());
    if (bytes.size() < 4)
        RaiseTreeError(hcTFStreamTooSmall);
    TMemoryStream header(std::string(bytes.constData(), 4));
    const std::int32_t length = ReadInt32(header);
    // For 100 bytes in all, the length must lie between 0 and 96.
    if (length < 0 || length > bytes.size() - 4)
        RaiseTreeError(hcTFStreamTooSmall);
    const std::string blocks(bytes.constData() + 4, static_cast<std::size_t>(length));
    // The validated size must equal the block bytes exactly, so trailing bytes also count as
    // corrupt.
    if (ValidateNodeBlocks(blocks, TreeStreamVersion, INT64_MAX) != blocks.size())
        RaiseTreeError(hcTFCorruptStream2);
    const TChangeReason reason = sourceTree == this ? TChangeReason::crNodeCopied : TChangeReason::crNodeAdded;
    StartBatchUpdate();
    try {
        TMemoryStream stream(blocks);
        InsertNodeBlocks(stream, target, mode, [&](PLazyNode node) {
            // A handler that refuses a node has it removed again; for a root target the handler
            // receives null.
            if (!FireNodeCopying(node, target == FRoot ? nullptr : target)) {
                RemoveNode(node, true);
                return false;
            }
            FireNodeCopied(node);
            NotifyStructureChange(node, reason);
            return true;
        });
    } catch (...) {
        FinishBatchUpdate();
        throw;
    }
    FinishBatchUpdate();
    return true;
}
