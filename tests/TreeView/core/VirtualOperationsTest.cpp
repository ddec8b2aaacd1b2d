// A descendant replaces the tree's operations and the tree goes through its replacements: texts,
// content widths, own stream chunks, own clipboard formats, the type-ahead match, the proposed
// drop effect, cell painting, the editor and the tree states.

#include "TreeView/Source/strings/LazyStringTree.h"

#include "TreeView/Source/stream/LTStreamIO.h"
#include "TreeView/Source/transfer/LTDataObject.h"

#include "Platform/files/Streams.h"
#include "Platform/graphics/Canvas.h"

#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Chunk type the descendant writes for every node but the hidden root: the type, a size of 4, then
// SiblingIndex * 10, so three roots carry 0, 10 and 20.
constexpr std::int32_t OwnChunk = 100;

// An edit link that ends at once and records what it was asked.
class TRecordingLink : public ILTEditLink {
public:
    // Every answer is yes, so an edit begins and ends without refusal.
    bool ShowEditor() override { return true; }
    bool AbandonEdit() override { return true; }
    bool ConcludeEdit() override { return true; }
    // Keeps the node the edit is attached to, for the test to compare.
    bool AttachToCell(TBaseLazyTree*, PLazyNode node, TColumnIndex) override
    {
        Node = node;
        return true;
    }
    TRect EditorBounds() override { return {}; }
    void RelayMessage(TMessage&) override {}
    // Keeps the last rectangle the tree places the editor in.
    void PlaceEditor(const TRect& r) override { Placed = r; }
    PLazyNode Node = nullptr;
    TRect Placed;
};

class TDescendantTree : public TCustomLazyStringTree {
public:
    // The widget is given a size and shown so that hit tests and painting have a real client area.
    TDescendantTree()
    {
        SetClipboardFormats({"Lazy Tree Data", "Plain text", "Unicode text"});
        resize(300, 200);
        show();
        SetColor(clWhite);
        TreeOptions().SetPaintOptions(TreeOptions().PaintOptions() - toShowTreeLines);
    }

    // Texts come from the sibling index, so the exported text reads own 0, own 1, own 2.
    void FireGetText(PLazyNode node, TColumnIndex, TVSTTextType, QString& text) override
    {
        text = QString("own %1").arg(node->SiblingIndex);
    }
    // Every cell's content is 50 pixels wide, which sets where the label ends in the hit tests.
    int NodeContentWidth(PLazyNode, TColumnIndex, TCanvas*) override { return 50; }
    // The inherited chunks are written first; the hidden root gets no chunk of its own, so only
    // real nodes carry the extra one.
    void EmitNodeChunks(TStream& stream, PLazyNode node) override
    {
        TCustomLazyStringTree::EmitNodeChunks(stream, node);
        if (node == HiddenRoot())
            return;
        WriteInt32(stream, OwnChunk);
        WriteInt32(stream, 4);
        WriteInt32(stream, static_cast<std::int32_t>(node->SiblingIndex) * 10);
    }
    // Chunk types other than OwnChunk go back to the inherited parser; an own chunk's value is
    // appended to Parsed in reading order.
    bool ParseNodeChunk(TStream& stream, int version, PLazyNode node, std::int32_t type, std::int32_t size) override
    {
        if (type != OwnChunk)
            return TCustomLazyStringTree::ParseNodeChunk(stream, version, node, type, size);
        Parsed.push_back(ReadInt32(stream));
        return true;
    }
    // The own format is added after the inherited ones, so the inherited renderings stay on offer.
    void CollectClipboardFormats(TFormatEtcArray& formats) override
    {
        TCustomLazyStringTree::CollectClipboardFormats(formats);
        formats.push_back({OwnFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
    }
    // The inherited rendering is tried first; only when it does not succeed for OwnFormat does the
    // descendant render its own bytes.
    int RenderDataFormat(const TFormatEtc& format, QByteArray& medium, bool forClipboard) override
    {
        const int inherited = TCustomLazyStringTree::RenderDataFormat(format, medium, forClipboard);
        if (inherited == S_OK || format.cfFormat != OwnFormat)
            return inherited;
        medium = "own data";
        return S_OK;
    }
    // Returns 0 only for the node with sibling index 2 and 1 for the others; the search test
    // expects typing 'z' to focus that node, so 0 marks the match.
    int FireIncrementalSearch(PLazyNode node, const QString&) override { return node->SiblingIndex == 2 ? 0 : 1; }
    // Always proposes effect 4, whatever the keys, point or given effect.
    int ProposeDropEffect(TBaseLazyTree*, TShiftState, TPoint, int) override { return 4; }
    void DrawNodeContent(TTreeCellPaintRecord& record) override
    {
        record.Painter().fillRect(record.ContentRect.ToQt(), Qt::magenta);
    }
    void FireCreateEditor(PLazyNode, TColumnIndex, PLTEditLink& link) override { link = Link; }
    // Every entered state is recorded before the inherited change runs, so states the tree enters
    // by itself are seen as well.
    void ShiftTreeStates(TLazyTreeStates enter, TLazyTreeStates leave) override
    {
        Entered += enter;
        TCustomLazyStringTree::ShiftTreeStates(enter, leave);
    }
    using TBaseLazyTree::EmitNodeBlock;
    using TBaseLazyTree::WriteTreeStream;

    std::uint16_t OwnFormat = RegisterClipboardFormat("Own Test Format");
    std::vector<std::int32_t> Parsed;
    std::shared_ptr<TRecordingLink> Link = std::make_shared<TRecordingLink>();
    TLazyTreeStates Entered;
};

} // namespace

// The label starts 18 + 4 pixels in, so adding 45 lands inside the 50-pixel label and adding 55
// lands beyond it; y = 9 lies inside the first 18-pixel row.
TEST(VirtualOperations, TextsWidthsAndPaintingGoThroughTheDescendant)
{
    TDescendantTree tree;
    tree.SetRootNodeCount(3);
    EXPECT_EQ(tree.GetCellText(tree.HiddenRoot()->ChildHead, NoColumn), "own 0");
    EXPECT_EQ(tree.ExportAsText(TLTTextSource::txsAll, '\t'), "own 0\r\nown 1\r\nown 2\r\n");
    TLTHitRecord hit;
    tree.HitTestAt(18 + 4 + 45, 9, true, hit);
    EXPECT_TRUE(hit.HitParts.Contains(htOnLabel)) << "the label is as wide as the descendant says";
    tree.HitTestAt(18 + 4 + 55, 9, true, hit);
    EXPECT_TRUE(hit.HitParts.Contains(htRowRight));
    QImage image(tree.ClientWidth(), tree.ClientHeight(), QImage::Format_RGB32);
    QPainter painter(&image);
    tree.PaintTree(painter, tree.ClientRect(), {0, 0}, ControlPaintFlags);
    painter.end();
    EXPECT_EQ(image.pixelColor(30, 9), QColor(Qt::magenta)) << "the descendant paints the cells";
    EXPECT_TRUE(tree.Entered.Contains(tsPainting)) << "every state change passes the replacement";
}

// Writing three root nodes and reading them into a second tree restores the inherited structure
// and passes each own chunk to ParseNodeChunk in node order: 0, 10, 20.
TEST(VirtualOperations, OwnChunksTravelBehindTheInheritedOnes)
{
    TDescendantTree source;
    source.SetRootNodeCount(3);
    TMemoryStream stream;
    source.WriteTreeStream(stream);
    TDescendantTree target;
    stream.SetPosition(0);
    target.ReadTreeStream(stream);
    EXPECT_EQ(target.RootNodeCount(), 3u);
    EXPECT_EQ(target.Parsed, (std::vector<std::int32_t>{0, 10, 20}));
}

// The copied clipboard data holds the own format's bytes next to the inherited plain text of the
// selected node.
TEST(VirtualOperations, OwnFormatsSearchesDropsAndEditors)
{
    TDescendantTree tree;
    tree.SetRootNodeCount(4);
    tree.SetNodeSelected(tree.HiddenRoot()->ChildHead, true);
    tree.CopySelectionToClipboard();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(data->data(MimeTypeOfFormat(tree.OwnFormat)), "own data");
    EXPECT_EQ(data->text(), "own 0\n") << "the inherited renderings stay";
    QGuiApplication::clipboard()->clear();

    tree.SetIncrementalSearch(TLTIncrementalSearch::isAll);
    tree.setFocus();
    // 'z' matches no node text; the override alone makes node 2 the match.
    QTest::keyClick(&tree, 'z');
    ASSERT_NE(tree.FocusNode(), nullptr);
    EXPECT_EQ(tree.FocusNode()->SiblingIndex, 2u) << "the descendant decides what matches";

    // Without an OnDragOver handler the drop is refused and the effect becomes 0; with one, the
    // handler sees the descendant's 4 on entry, and accepting keeps it.
    int effect = 7;
    EXPECT_EQ(tree.OleDragEntered({}, {10, 10}, effect), S_OK);
    EXPECT_EQ(effect, 0) << "no OnDragOver handler: refused";
    tree.OnDragOver = [](TBaseLazyTree*, QObject*, TShiftState, TDragState state, TPoint, TDropMode, int& e,
                         bool& accept) {
        if (state == TDragState::dsDragEnter) {
            EXPECT_EQ(e, 4) << "the descendant's proposal reaches the handler";
        }
        accept = true;
    };
    effect = 7;
    tree.OleDragEntered({}, {10, 10}, effect);
    EXPECT_EQ(effect, 4);
    // Ends the drag before the editing part of the test.
    tree.OleDragLeft();

    tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() + toEditable);
    // The edit uses the link the descendant hands back, attaches it to the second root and places
    // it in a non-empty rectangle.
    EXPECT_TRUE(tree.BeginNodeEdit(tree.HiddenRoot()->ChildHead->NextLink, NoColumn));
    EXPECT_EQ(tree.Link->Node, tree.HiddenRoot()->ChildHead->NextLink) << "the descendant's link edits";
    EXPECT_FALSE(tree.Link->Placed.IsEmpty());
    EXPECT_TRUE(tree.CommitNodeEdit());
}
