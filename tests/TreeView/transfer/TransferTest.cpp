// The data object, the proposed drop effects, drags between two trees (moved with Shift, copied
// otherwise), drop modes and expanding drop targets, and the clipboard with its text renderings.

#include "TreeView/TreeTestSupport.h"

#include "TreeView/Source/core/LTColors.h"
#include "TreeView/Source/header/LTHeader.h"
#include "TreeView/Source/paint/LTBlend.h"
#include "TreeView/Source/strings/LazyStringTree.h"
#include "TreeView/Source/transfer/LTDataObject.h"
#include "TreeView/Source/transfer/LTDragManager.h"
#include "TreeView/Source/transfer/LTControlDragData.h"

#include "Platform/docking/DockCore.h"
#include "Platform/files/Streams.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QImage>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A tree whose nodes carry ids through streams and whose drags are delivered to `Target` by a
// scripted drag loop: enter, move and drop at `DropAt` with `Modifiers`.
class TDragTree : public TTestTree {
public:
    // Installs the node streaming and drop handlers that every drag test relies on, and sets
    // automatic drag mode so a press and a move past the threshold start a drag by themselves.
    TDragTree()
    {
        // Writes the node's id as 4 raw bytes, so copied or moved nodes keep their ids and Shape
        // can show where they landed; the loader must read exactly the same 4 bytes back.
        OnSaveNode = [this](TBaseLazyTree*, PLazyNode node, TStream& stream) {
            const std::uint32_t id = Id(node);
            stream.WriteBuffer(&id, 4);
        };
        OnLoadNode = [this](TBaseLazyTree*, PLazyNode node, TStream& stream) {
            std::uint32_t id = 0;
            stream.ReadBuffer(&id, 4);
            SetId(node, id);
        };
        // Accepts every drag, so the drop mode and effect the tree works out itself decide what
        // happens.
        OnDragOver = [](TBaseLazyTree*, QObject*, TShiftState, TDragState, TPoint, TDropMode, int&, bool& accept) {
            accept = true;
        };
        // Records the drop and inserts the data into this tree beside or under the hover node. For
        // example, dmAbove becomes amInsertBefore; dmOnNode and dmNowhere both become
        // amAddChildLast.
        OnDragDrop = [this](TBaseLazyTree*, QObject* source, const QMimeData* data, const std::vector<std::uint16_t>&,
                            TShiftState, TPoint, int& effect, TDropMode mode) {
            ++Drops;
            DropEffect = effect;
            const TLTNodeAttachMode attach = mode == TDropMode::dmAbove   ? TLTNodeAttachMode::amInsertBefore
                                             : mode == TDropMode::dmBelow ? TLTNodeAttachMode::amInsertAfter
                                                                          : TLTNodeAttachMode::amAddChildLast;
            // Kept for the control-drag tests, where the source heard of may be the application's
            // own drag object rather than a tree.
            DropSource = source;
            DropNode = HoverDropNode();
            // With MoveOnMoveEffect off, even a move effect (2) is inserted as a copy. Removing
            // the nodes is then left to the source's side of the drag.
            const bool move = MoveOnMoveEffect && effect == 2;
            DropAnswer = InsertFromDataObject(dynamic_cast<TBaseLazyTree*>(source), data, move, attach, HoverDropNode());
        };
        // ContentWidth gives the rows a fixed width, so the points the tests pick at x 200 stay
        // the same however the tree is sized.
        SetDragMode(*this, TDragMode::dmAutomatic);
        ContentWidth = 100;
    }
    void Number(std::uint32_t first)
    {
        // Ids run on from `first`. For example, Number(10) on two roots gives them ids 10 and 11,
        // which Shape shows as "10 11".
        for (std::uint32_t i = 0; i < RootNodeCount(); ++i)
            SetId(Root(i), first + i);
    }
    // A point of a node's row: on its label (x 40) or right of it.
    QPoint RowPoint(PLazyNode node, int x = 40)
    {
        // Takes the vertical middle of the row. Tests add or subtract 7 pixels to land in its
        // lower or upper half, which decides dmBelow or dmAbove.
        const TRect r = NodeDisplayRect(node, NoColumn, false);
        return {x, (r.Top + r.Bottom) / 2};
    }

    // Replaces the platform's blocking drag loop with events sent at once to Target's viewport.
    // Enter, move, optional input and then drop or leave all arrive at the single point DropAt.
    // The whole drag therefore finishes inside the mouse move that started it.
    Qt::DropAction ExecuteDrag(QDrag& drag, Qt::DropActions allowed) override
    {
        // Cleared for each drag, so a cancel from an earlier drag in the same tree does not stop
        // this one.
        LoopCancelled = false;
        Picture = drag.pixmap().toImage();
        QWidget* target = Target->viewport();
        const QPointF at = DropAt;
        // A refused enter ends the drag as Qt does: no move or drop follows, and IgnoreAction
        // tells the source nothing was dropped.
        QDragEnterEvent enter(at.toPoint(), allowed, drag.mimeData(), Qt::LeftButton, Modifiers);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return Qt::IgnoreAction;
        QDragMoveEvent move(at.toPoint(), allowed, drag.mimeData(), Qt::LeftButton, Modifiers);
        QApplication::sendEvent(target, &move);
        // Read between the move and the drop, because the tests show the drop leaves no hover node
        // behind.
        SeenDropMode = Target->LastDropMode();
        // Runs while the drag is in flight, so keys or mouse presses sent here reach the source
        // tree during its drag. A CancelDragLoop call from them sets LoopCancelled, which is
        // checked next.
        if (WhileDragging)
            WhileDragging();
        // A cancelled loop tells the target that the drag left, as Qt's does.
        if (LoopCancelled) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(target, &leave);
            return Qt::IgnoreAction;
        }
        QDropEvent drop(at, allowed, drag.mimeData(), Qt::LeftButton, Modifiers);
        QApplication::sendEvent(target, &drop);
        // A refused drop reports IgnoreAction. For an accepted one, the action the target chose
        // tells the source whether it must delete what it gave away.
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    }

    // Only records the cancel; ExecuteDrag sees it after WhileDragging returns and sends a leave
    // instead of the drop.
    void CancelDragLoop() override { LoopCancelled = true; }

    // Defaults to the tree itself, so a test that never sets Target drops onto its own source.
    TDragTree* Target = this;
    // Input while the loop runs, after the drag entered and moved over the target.
    std::function<void()> WhileDragging;
    // Public, so tests can tell whether a key or button pressed during the drag cancelled it.
    bool LoopCancelled = false;
    // The drag's picture.
    QImage Picture;
    // A move drop takes the source's nodes (InsertFromDataObject with IsMove) instead of copying.
    bool MoveOnMoveEffect = false;
    // The bool that InsertFromDataObject returned for the last drop.
    bool DropAnswer = false;
    QObject* DropSource = nullptr;
    PLazyNode DropNode = nullptr;
    // Given in Target's viewport coordinates, not the source's.
    QPointF DropAt;
    Qt::KeyboardModifiers Modifiers;
    // Stays dmNowhere until a drag has moved over the target.
    TDropMode SeenDropMode = TDropMode::dmNowhere;
    int Drops = 0;
    // The effect the target's drop handler received: 1 for a copy, 2 for a move in these tests.
    int DropEffect = 0;
};

// Starts a drag of the selected nodes by pressing on `node` and moving past the drag threshold.
void Drag(TDragTree& source, PLazyNode node)
{
    // The drag starts inside the mouse move, 30 pixels being past the threshold, and the scripted
    // loop drops at once. The release therefore arrives after the drag has already ended.
    const QPoint from = source.RowPoint(node);
    QTest::mousePress(source.viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(source.viewport(), from + QPoint(30, 0));
    QTest::mouseRelease(source.viewport(), Qt::LeftButton, Qt::NoModifier, from + QPoint(30, 0));
}

} // namespace

// Checks run in a fixed order: an unknown format gives DV_E_FORMATETC, a known format with a
// medium other than global memory gives DV_E_TYMED, and a known format with an aspect other than
// content gives DV_E_DVASPECT.
TEST(DataObject, FormatsQueriesStoredDataAndEnumerators)
{
    TTestTree tree;
    TLTDataObject data(&tree, false);
    const TFormatEtc treeData{LTDataFormatId, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    EXPECT_EQ(data.QueryGetData(treeData), S_OK);
    EXPECT_EQ(data.QueryGetData({CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}), DV_E_FORMATETC)
        << "the base tree renders no text";
    EXPECT_EQ(data.QueryGetData({LTDataFormatId, nullptr, DVASPECT_CONTENT, -1, 0x20}), DV_E_TYMED);
    EXPECT_EQ(data.QueryGetData({LTDataFormatId, nullptr, 4, -1, TYMED_HGLOBAL}), DV_E_DVASPECT);
    QByteArray medium;
    // The reference is 12 little-endian bytes: a 4-byte process id, then the tree's 8-byte
    // address.
    ASSERT_EQ(data.GetData({LTReferenceFormatId, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, medium), S_OK);
    ASSERT_EQ(medium.size(), 12);
    EXPECT_EQ(qFromLittleEndian<std::uint32_t>(medium.constData()), static_cast<std::uint32_t>(QCoreApplication::applicationPid()));
    EXPECT_EQ(qFromLittleEndian<std::uint64_t>(medium.constData() + 4), reinterpret_cast<std::uintptr_t>(&tree));
    EXPECT_EQ(data.GetData(treeData, medium), E_FAIL) << "nothing selected: nothing to render";
    // A format the tree does not render is kept as given and handed back unchanged.
    const TFormatEtc own{RegisterClipboardFormat("Test Format"), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    EXPECT_EQ(data.SetData(own, "stored", false), S_OK);
    ASSERT_EQ(data.GetData(own, medium), S_OK);
    EXPECT_EQ(medium, "stored") << "given back without asking the tree";
    std::unique_ptr<TEnumFormatEtc> enumerator;
    ASSERT_EQ(data.EnumFormatEtc(DATADIR_GET, enumerator), S_OK);
    // Only the formats for reading are enumerated; asking for the settable ones refers the caller
    // elsewhere.
    EXPECT_EQ(data.EnumFormatEtc(DATADIR_SET, enumerator), OLE_S_USEREG);
    EXPECT_EQ(data.GetDataHere(treeData, medium), E_NOTIMPL);
    TFormatEtc canonical;
    EXPECT_EQ(data.GetCanonicalFormatEtc(treeData, canonical), DATA_S_SAMEFORMATETC);
    // A second enumerator holding three entries, one of them a duplicate, checks positioning.
    // Skipping exactly to the end succeeds; going past it, or reading at the end, gives S_FALSE.
    TEnumFormatEtc three({treeData, own, treeData});
    EXPECT_EQ(three.Skip(3), S_OK);
    TFormatEtcArray fetched;
    // Starts at 7 so that the 0 checked below proves Next wrote the count.
    std::size_t count = 7;
    EXPECT_EQ(three.Next(1, fetched, &count), S_FALSE);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(three.Skip(1), S_FALSE);
    three.Reset();
    // After Reset, asking for 5 of the 3 entries fetches all three and, as expected here, still
    // answers S_OK.
    EXPECT_EQ(three.Next(5, fetched, &count), S_OK);
    EXPECT_EQ(count, 3u);
}

// Memory, file names, streams and storages are copied in; picture handles and unknown media are
// refused without touching the object.
TEST(DataObject, SetDataCopiesInOnlyTheMediaItCanCopy)
{
    TTestTree tree;
    const std::uint16_t id = RegisterClipboardFormat("Test Medium");
    struct TCase {
        std::uint32_t Medium;
        int Result;
    } const cases[] = {
        {TYMED_HGLOBAL, S_OK},       {TYMED_FILE, S_OK},          {TYMED_ISTREAM, S_OK},
        {TYMED_ISTORAGE, S_OK},      {TYMED_GDI, DV_E_TYMED},     {TYMED_MFPICT, DV_E_TYMED},
        {TYMED_ENHMF, DV_E_TYMED},   {0, DV_E_TYMED},             {0x80, DV_E_TYMED},
        {TYMED_HGLOBAL | TYMED_GDI, DV_E_TYMED},
    };
    // Each case gets a new data object, so a refusal cannot be hidden by bytes an earlier case
    // stored. The cases include a mix of global memory and a picture handle, which is refused as a
    // whole.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Medium);
        TLTDataObject data(&tree, false);
        const TFormatEtc format{id, nullptr, DVASPECT_CONTENT, -1, c.Medium};
        EXPECT_EQ(data.SetData(format, "bytes", false), c.Result);
        const bool stored = c.Result == S_OK;
        // formats() lists a format's MIME type only when its bytes were stored.
        EXPECT_EQ(data.formats().contains(MimeTypeOfFormat(id)), stored);
        QByteArray medium;
        EXPECT_EQ(data.GetData(format, medium) == S_OK, stored);
        EXPECT_EQ(medium, stored ? "bytes" : "");
    }
    // A refused medium leaves what the format held.
    TLTDataObject data(&tree, false);
    const TFormatEtc memory{id, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    ASSERT_EQ(data.SetData(memory, "kept", false), S_OK);
    // The mixed medium is refused before anything is stored, so "kept" survives under the same
    // format.
    EXPECT_EQ(data.SetData({id, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL | TYMED_ENHMF}, "picture", false),
              DV_E_TYMED);
    QByteArray medium;
    ASSERT_EQ(data.GetData(memory, medium), S_OK);
    EXPECT_EQ(medium, "kept");
}

// A medium handed over (release) is taken whatever its type; it is handed out again when it is
// one that can be handed out, and a medium of no known type is not.
TEST(DataObject, AMediumHandedOverIsTakenWhateverItsType)
{
    TTestTree tree;
    const std::uint16_t id = RegisterClipboardFormat("Test Handed Over");
    struct TCase {
        std::uint32_t Medium;
        bool Release;
        int Stored;
        int Read;
    } const cases[] = {
        {TYMED_GDI, true, S_OK, S_OK},          {TYMED_MFPICT, true, S_OK, S_OK},
        {TYMED_ENHMF, true, S_OK, S_OK},        {TYMED_HGLOBAL, true, S_OK, S_OK},
        {0x80, true, S_OK, DV_E_TYMED},         {TYMED_GDI, false, DV_E_TYMED, DV_E_FORMATETC},
        {0x80, false, DV_E_TYMED, DV_E_FORMATETC},
    };
    // When release is true the medium is taken even with the unknown type 0x80, but reading it
    // back gives DV_E_TYMED. When a picture handle is not handed over, nothing is stored, so
    // reading gives DV_E_FORMATETC rather than a medium error.
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Medium << (c.Release ? " handed over" : " copied"));
        TLTDataObject data(&tree, false);
        const TFormatEtc format{id, nullptr, DVASPECT_CONTENT, -1, c.Medium};
        EXPECT_EQ(data.SetData(format, "picture", c.Release), c.Stored);
        QByteArray medium;
        EXPECT_EQ(data.GetData(format, medium), c.Read);
        EXPECT_EQ(medium, c.Read == S_OK ? "picture" : "");
    }
}

// A tree offers the formats its list names (and the reference to itself), no others.
TEST(DataObject, ATreeOffersOnlyTheFormatsItsListNames)
{
    TCustomLazyStringTree tree;
    const QString reference = MimeTypeOfFormat(LTReferenceFormatId);
    EXPECT_EQ(TLTDataObject(&tree, false).formats(), QStringList{reference}) << "the list names none";
    // The expected order puts the tree data first and text/csv second even though the list names
    // CSV first, so the offered order does not follow the list's order.
    tree.SetClipboardFormats({"CSV", "Lazy Tree Data"});
    EXPECT_EQ(TLTDataObject(&tree, false).formats(),
              (QStringList{MimeTypeOfFormat(LTDataFormatId), QStringLiteral("text/csv"), reference}));
}

TEST(DataObject, OnlyObjectsOfThisProcessNameTheirTree)
{
    TTestTree tree;
    TLTDataObject own(&tree, false);
    EXPECT_EQ(tree.SourceTreeOfDataObject(&own), &tree);
    // The same bytes from outside (another process) name no tree.
    QByteArray reference(12, '\0');
    // Only the process id differs from a real reference: the address is this very tree's. The
    // nullptr result shows the process id is compared and not just the address.
    qToLittleEndian<std::uint32_t>(static_cast<std::uint32_t>(QCoreApplication::applicationPid()) + 1, reference.data());
    qToLittleEndian<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&tree), reference.data() + 4);
    QMimeData foreign;
    foreign.setData(MimeTypeOfFormat(LTReferenceFormatId), reference);
    EXPECT_EQ(tree.SourceTreeOfDataObject(&foreign), nullptr);
}

TEST(DataObject, TreeDataInAStreamIsTheNodeBlocksAloneAndInGlobalMemoryHasTheirLengthFirst)
{
    // Root 1 (id 2) alone is selected, so both renderings hold that single node's block.
    TDragTree tree;
    tree.SetRootNodeCount(3);
    tree.Number(1);
    tree.SetNodeSelected(tree.Root(1), true);
    TLTDataObject data(&tree, false);
    QByteArray global;
    QByteArray stream;
    ASSERT_EQ(data.GetData({LTDataFormatId, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, global), S_OK);
    // Asking for both media returns the stream form, as the size check below requires.
    ASSERT_EQ(data.GetData({LTDataFormatId, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL | TYMED_ISTREAM}, stream),
              S_OK);
    ASSERT_FALSE(stream.isEmpty());
    // The global form is the stream form with a 4-byte little-endian length in front, so it is
    // exactly 4 bytes longer.
    ASSERT_EQ(global.size(), stream.size() + 4);
    EXPECT_EQ(qFromLittleEndian<std::int32_t>(global.constData()), stream.size());
    EXPECT_EQ(global.mid(4), stream) << "the same node blocks";
    EXPECT_EQ(qFromLittleEndian<std::int32_t>(stream.constData()), 1) << "a stream starts with the anchor chunk";
    EXPECT_EQ(data.data(MimeTypeOfFormat(LTDataFormatId)), global) << "the MIME data is the global memory";
}

TEST(Drop, ADragOverThatScrollsTheTreeAnswersWithTheScrollBit)
{
    TDragTree tree;
    // Forty rows scrolled down by 200 pixels leave room to scroll up when the drag nears the top
    // border.
    tree.SetRootNodeCount(40);
    tree.TreeOptions().SetAutoOptions(tree.TreeOptions().AutoOptions() + toAutoScroll);
    tree.SetOffsetY(-200);
    TLTDataObject data(&tree, false);
    QDragEnterEvent enter(QPoint(50, 100), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &enter);
    // 3 allows copy and move. Within the tree's own drag the proposal is move (2), and y 100 is
    // far enough from the border not to scroll.
    int effect = 3;
    ASSERT_EQ(tree.OleDragMoved(&tree, {}, TDragState::dsDragMove, {50, 100}, effect), S_OK);
    EXPECT_EQ(effect, 2) << "no scrolling, no bit";
    effect = 3;
    // At y 4 the drag is near the top border, so the tree scrolls and adds the high scroll bit to
    // the move. The result is 0x80000002.
    ASSERT_EQ(tree.OleDragMoved(&tree, {}, TDragState::dsDragMove, {50, 4}, effect), S_OK);
    EXPECT_GT(tree.OffsetY(), -200);
    EXPECT_EQ(static_cast<std::uint32_t>(effect), 0x80000002u) << "move, and the scroll bit";
    // Qt hears the effect without the bit.
    QDragMoveEvent move(QPoint(50, 4), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_EQ(move.dropAction(), Qt::MoveAction);
    // A refused drag that scrolls carries only the bit, and is no drop.
    tree.OnDragOver = [](TBaseLazyTree*, QObject*, TShiftState, TDragState, TPoint, TDropMode, int&, bool& accept) {
        accept = false;
    };
    effect = 3;
    // With the drag now refused, the drop answers E_FAIL and the tree's drop handler never runs.
    ASSERT_EQ(tree.OleDropped(&data, {}, {50, 4}, effect), E_FAIL);
    EXPECT_EQ(tree.Drops, 0);
    // Ends the drag the enter event began before the tree is destroyed.
    QDragLeaveEvent leave;
    QApplication::sendEvent(tree.viewport(), &leave);
}

TEST(Drop, ADragHeldStillNearABorderGoesOnScrollingUntilTheEnd)
{
    TDragTree tree;
    tree.SetRootNodeCount(60);
    tree.TreeOptions().SetAutoOptions(tree.TreeOptions().AutoOptions() + toAutoScroll);
    // A 30 ms delay and a 15 ms interval keep the test well within the waits below.
    tree.SetAutoScrollDelay(30);
    tree.SetAutoScrollInterval(15);
    tree.SetOffsetY(-400);
    TLTDataObject data(&tree, false);
    // A single helper sends either an enter or a move, because a QDragMoveEvent can be built with
    // either event type.
    auto over = [&](QPoint at, QEvent::Type type) {
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier, type);
        QApplication::sendEvent(tree.viewport(), &move);
    };
    const QPoint top(50, 4);
    over(top, QEvent::DragEnter);
    over(top, QEvent::DragMove);
    const int afterMove = tree.OffsetY();
    EXPECT_GT(afterMove, -400) << "the move scrolls a step at once";
    // No further event arrives: the mouse stays where it is.
    EXPECT_TRUE(WaitFor([&] { return tree.OffsetY() >= afterMove + 3 * 20; }, 3000)) << tree.OffsetY();
    EXPECT_TRUE(WaitFor([&] { return tree.OffsetY() == 0; }, 5000)) << "up to the first row";
    // At offset 0 there is nothing left to scroll, and the scrolling state must clear by itself.
    EXPECT_TRUE(WaitFor([&] { return !tree.TreeStates().Contains(tsScrolling); }, 3000)) << "and there it stops";
    EXPECT_EQ(tree.HoverDropNode(), tree.NodeAtPoint(top.x(), top.y())) << "the target is the row under the mouse";
    const QPoint bottom(50, tree.viewport()->height() - 4);
    over(bottom, QEvent::DragMove);
    EXPECT_TRUE(WaitFor([&] { return tree.OffsetY() <= -4 * 20; }, 3000)) << "down the same way";
    QDragLeaveEvent leave;
    QApplication::sendEvent(tree.viewport(), &leave);
    // Leaving has to stop both the running scroll and one still waiting for its delay; otherwise
    // the tree would go on scrolling with no drag over it.
    EXPECT_FALSE(tree.TreeStates().Contains(tsScrolling) || tree.TreeStates().Contains(tsScrollPending))
        << "leaving ends the scrolling";
    const int left = tree.OffsetY();
    // Waits longer than the delay and one interval, so a leftover timer would have moved the
    // offset.
    QTest::qWait(60);
    EXPECT_EQ(tree.OffsetY(), left);
}

TEST(Drop, ProposedEffectsFollowTheSourceAndTheKeys)
{
    TTestTree tree;
    TTestTree other;
    struct TCase {
        TBaseLazyTree* Source;
        TShiftState Shift;
        int Allowed;
        int Expected;
    };
    // 7 allows copy (1), move (2) and link (4). Within the same tree, no keys means move; from
    // another tree or from outside, copy. Ctrl forces copy, Shift forces move, and Ctrl+Shift or
    // Alt mean link. A proposal outside Allowed is narrowed to what is allowed, so Ctrl with only
    // move allowed still gives 2.
    const TCase cases[] = {
        {&tree, {}, 7, 2},           {&other, {}, 7, 1},          {nullptr, {}, 7, 1},
        {&tree, {ssCtrl}, 7, 1},     {&other, {ssShift}, 7, 2},   {&tree, {ssCtrl, ssShift}, 7, 4},
        {&tree, {ssAlt}, 7, 4},      {&tree, {ssCtrl}, 2, 2},     {&other, {}, 4, 4},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(tree.ProposeDropEffect(c.Source, c.Shift, {}, c.Allowed), c.Expected)
            << (c.Source == &tree) << " " << c.Shift.Bits() << " " << c.Allowed;
}

TEST(Drop, DraggingBetweenTreesCopiesOrMovesByTheModifiers)
{
    TDragTree source;
    TDragTree target;
    source.SetRootNodeCount(3);
    source.Number(1);
    target.SetRootNodeCount(2);
    target.Number(10);
    source.Target = &target;
    // x 200 is right of the label, and 7 pixels below the middle is the lower half of the row, so
    // the drop mode is dmBelow rather than dmOnNode.
    source.DropAt = target.RowPoint(target.Root(1), 200) + QPoint(0, 7);
    // A plain drag to another tree copies.
    source.SetNodeSelected(source.Root(1), true);
    Drag(source, source.Root(1));
    EXPECT_EQ(target.Drops, 1);
    EXPECT_EQ(target.DropEffect, 1);
    // The copy leaves the source as it was; the target gets a node with id 2 after root 1.
    EXPECT_EQ(Shape(source), "1 2 3");
    EXPECT_EQ(Shape(target), "10 11 2") << "inserted below the lower half of the row";
    EXPECT_EQ(source.SeenDropMode, TDropMode::dmBelow);
    // With Shift it moves: the source deletes what it gave away.
    source.Modifiers = Qt::ShiftModifier;
    // Now 7 pixels above the middle of the target's first row, which gives dmAbove.
    source.DropAt = target.RowPoint(target.Root(0), 200) - QPoint(0, 7);
    Drag(source, source.Root(1));
    EXPECT_EQ(target.DropEffect, 2);
    // The target only copied (MoveOnMoveEffect is off), so the source removed node 2 itself after
    // the move drop. The target already had a 2 from the first drag.
    EXPECT_EQ(Shape(source), "1 3");
    EXPECT_EQ(Shape(target), "2 10 11 2") << "above the upper half";
    // After the drag the source holds no dragging state and no drag selection, and the target has
    // no hover node left.
    EXPECT_FALSE(source.TreeStates().Contains(tsOLEDragging));
    EXPECT_TRUE(source.DragSelection().empty());
    EXPECT_EQ(target.HoverDropNode(), nullptr);
    EXPECT_TRUE(TreeInvariantsHold(source));
    EXPECT_TRUE(TreeInvariantsHold(target));
}

TEST(Drop, ADroppedSelectedNodeJoinsTheTargetsSelectionOnlyWithMultiSelection)
{
    for (const bool multi : {true, false}) {
        TDragTree source;
        TDragTree target;
        // Only the multi-select target may keep the dropped node selected; the single-select one
        // must drop the selection flag as well.
        if (multi)
            target.TreeOptions().SetSelectionOptions({toMultiSelect});
        source.SetRootNodeCount(2);
        source.Number(1);
        target.SetRootNodeCount(1);
        target.Number(10);
        source.Target = &target;
        source.DropAt = target.RowPoint(target.Root(0), 200) + QPoint(0, 7);
        source.SetNodeSelected(source.Root(1), true);
        Drag(source, source.Root(1));
        ASSERT_EQ(Shape(target), "10 2");
        PLazyNode dropped = target.Root(1);
        EXPECT_EQ(target.GetNodeSelected(dropped), multi) << "multi " << multi;
        // Checks the count and the collected nodes as well as the node's flag, so the flag and the
        // tree's selection bookkeeping cannot disagree.
        EXPECT_EQ(target.SelectionCount(), multi ? 1u : 0u) << "the flag and the selection agree";
        EXPECT_EQ(target.CollectSelectedNodes(false),
                  multi ? std::vector<PLazyNode>{dropped} : std::vector<PLazyNode>{});
    }
}

TEST(Drop, AParentAndItsSelectedChildTravelAsOneBlock)
{
    TDragTree source;
    source.OnInitNode = [](TBaseLazyTree*, PLazyNode, PLazyNode node, TShellNodeInitStates& s) {
        // Roots (nodes whose parent has no parent) are given children; each one gets a single
        // child below.
        if (node->ParentLink->ParentLink == nullptr || node->ParentLink->NextLink == node->ParentLink)
            s.Include(ivsHasChildren);
    };
    source.OnInitChildren = [](TBaseLazyTree*, PLazyNode, std::uint32_t& count) { count = 1; };
    source.TreeOptions().SetSelectionOptions({toMultiSelect});
    source.SetRootNodeCount(2);
    source.Number(1);
    source.FlipExpanded(source.Root(0));
    // The child of root 0 gets id 5, so Shape can tell it apart from the roots.
    source.SetId(source.Child(source.Root(0), 0), 5);
    source.SetNodeSelected(source.Root(0), true);
    source.SetNodeSelected(source.Child(source.Root(0), 0), true);
    TDragTree target;
    source.Target = &target;
    // The target has no rows, so this point is empty area and the drop lands at the target's root.
    source.DropAt = {100, 150};
    Drag(source, source.Root(0));
    // Parent and selected child arrive as one subtree "1(5)", not as the parent plus a second copy
    // of the child.
    EXPECT_EQ(Shape(target), "1(5)");
}

TEST(Drop, DropMarksAndExpandingDropTargets)
{
    TDragTree tree;
    // Every node reports two children, so any hover target can be expanded.
    tree.OnInitNode = [](TBaseLazyTree*, PLazyNode, PLazyNode, TShellNodeInitStates& s) { s.Include(ivsHasChildren); };
    tree.OnInitChildren = [](TBaseLazyTree*, PLazyNode, std::uint32_t& count) { count = 2; };
    tree.SetRootNodeCount(3);
    tree.SetAutoExpandDelay(40);
    TLTDataObject data(&tree, false);
    auto over = [&](QPoint at, QEvent::Type type) {
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier, type);
        QApplication::sendEvent(tree.viewport(), &move);
    };
    const QPoint row1 = tree.RowPoint(tree.Root(1), 200);
    // 5 pixels above the row's middle, right of its label, gives dmAbove on root 1.
    over(row1 - QPoint(0, 5), QEvent::DragEnter);
    over(row1 - QPoint(0, 5), QEvent::DragMove);
    EXPECT_EQ(tree.HoverDropNode(), tree.Root(1));
    EXPECT_EQ(tree.LastDropMode(), TDropMode::dmAbove);
    over(row1 + QPoint(0, 5), QEvent::DragMove);
    EXPECT_EQ(tree.LastDropMode(), TDropMode::dmBelow);
    // Waits well past the 40 ms AutoExpandDelay while root 1 stays the hover node.
    QTest::qWait(120);
    EXPECT_TRUE(tree.Root(1)->Has(nsOpen)) << "expanded after AutoExpandDelay";
    // Leaving another node before the delay cancels its expansion.
    over(tree.RowPoint(tree.Root(1)), QEvent::DragMove);
    EXPECT_EQ(tree.LastDropMode(), TDropMode::dmOnNode) << "on the label";
    const QPoint row0 = tree.RowPoint(tree.Root(0), 200);
    // Root 0 becomes the hover node, but the drag moves 200 pixels away before its delay has run,
    // so root 0 must stay closed.
    over(row0, QEvent::DragMove);
    over(row0 + QPoint(0, 200), QEvent::DragMove);
    QTest::qWait(120);
    EXPECT_FALSE(tree.Root(0)->Has(nsOpen));
    // With drop marks off, the same point that gave dmAbove on root 1 now counts as on the node.
    tree.TreeOptions().SetPaintOptions(tree.TreeOptions().PaintOptions() - toShowDropmark);
    over(row0 - QPoint(0, 5), QEvent::DragMove);
    EXPECT_EQ(tree.LastDropMode(), TDropMode::dmOnNode) << "without drop marks every hit is on the node";
    QDragLeaveEvent leave;
    QApplication::sendEvent(tree.viewport(), &leave);
    EXPECT_EQ(tree.HoverDropNode(), nullptr);
}

TEST(Clipboard, CopiedNodesOfferTextCsvHtmlAndRtfAndPasteIntoAnotherTree)
{
    auto source = std::make_unique<TCustomLazyStringTree>();
    // Each node's caption is "item" and its sibling index, so the selected roots 0 and 2 read
    // "item 0" and "item 2".
    source->OnGetText = [](TCustomLazyStringTree*, PLazyNode node, TColumnIndex, TVSTTextType, QString& text) {
        text = QString("item %1").arg(node->SiblingIndex);
    };
    source->SetClipboardFormats({"Lazy Tree Data", "Plain text", "Unicode text", "CSV", "HTML Format", "Rich Text Format"});
    source->TreeOptions().SetSelectionOptions({toMultiSelect});
    source->SetRootNodeCount(4);
    // Roots 0 and 2 are selected, leaving root 1 between them unselected.
    source->SetNodeSelected(source->HiddenRoot()->ChildHead, true);
    source->SetNodeSelected(source->HiddenRoot()->ChildHead->NextLink->NextLink, true);
    source->CopySelectionToClipboard();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // The plain text ends each line with LF, while the CSV ends each with CRLF.
    EXPECT_EQ(data->text(), "item 0\nitem 2\n") << "plain text with LF line breaks";
    EXPECT_EQ(data->data("text/csv"), "item 0\r\nitem 2\r\n");
    const QByteArray html = data->data("text/html");
    EXPECT_TRUE(html.startsWith("<!DOCTYPE")) << "the document without the platform's clipboard header";
    EXPECT_NE(html.indexOf(">item 2</td>"), -1);
    EXPECT_TRUE(data->data("text/rtf").startsWith("{\\rtf1"));
    // Pasting into another string tree brings the nodes with their captions.
    TCustomLazyStringTree target;
    std::vector<QString> captions;
    // The target's OnNewText receives each pasted caption in turn, which shows the captions
    // travelled with the nodes.
    target.OnNewText = [&](TCustomLazyStringTree*, PLazyNode, TColumnIndex, const QString& text) {
        captions.push_back(text);
    };
    EXPECT_TRUE(target.PasteClipboardNodes());
    EXPECT_EQ(target.RootNodeCount(), 2u);
    EXPECT_EQ(captions, (std::vector<QString>{"item 0", "item 2"}));
    // The data stays on the clipboard when its tree goes.
    source.reset();
    data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), "item 0\nitem 2\n");
    EXPECT_EQ(target.SourceTreeOfDataObject(data), nullptr);
    TCustomLazyStringTree again;
    EXPECT_TRUE(again.PasteClipboardNodes()) << "the tree data was kept too";
    EXPECT_EQ(again.RootNodeCount(), 2u);
    // Cleared so that later tests do not start with these nodes on the clipboard.
    QGuiApplication::clipboard()->clear();
}

TEST(Clipboard, APastedSelectedNodeShowsSelectedInATreeWithColumns)
{
    // Selections are painted in the focused column; a tree that never had a selection has none.
    auto make = [] {
        auto tree = std::make_unique<TCustomLazyStringTree>();
        tree->OnGetText = [](TCustomLazyStringTree*, PLazyNode node, TColumnIndex, TVSTTextType, QString& text) {
            text = QString("item %1").arg(node->SiblingIndex);
        };
        tree->SetClipboardFormats({"Lazy Tree Data"});
        // Each tree gets two 100-pixel columns and a visible header, so painting follows the
        // columns.
        tree->TreeOptions().SetSelectionOptions({toMultiSelect, toExtendedFocus});
        for (int i = 0; i < 2; ++i)
            tree->Header().Columns().AddColumn()->SetWidth(100);
        tree->Header().SetOptions(tree->Header().Options() + hoVisible);
        tree->resize(300, 200);
        return tree;
    };
    auto source = make();
    source->SetRootNodeCount(2);
    source->SetNodeSelected(source->HiddenRoot()->ChildHead, true);
    source->CopySelectionToClipboard();
    auto target = make();
    target->SetRootNodeCount(1);
    // The target starts with no focused column.
    ASSERT_EQ(target->FocusedColumn(), NoColumn);
    ASSERT_TRUE(target->PasteClipboardNodes());
    PLazyNode pasted = target->HiddenRoot()->ChildTail;
    ASSERT_TRUE(target->GetNodeSelected(pasted));
    // Pasting a selected node sets the focused column to the main column, 0, so the selection has
    // a column to be painted in.
    EXPECT_EQ(target->FocusedColumn(), 0) << "the main column";
    QImage image(target->viewport()->size(), QImage::Format_RGB32);
    // Renders without focus, so the label is expected in the unfocused selection colour. The pixel
    // 2 pixels inside the label's corner avoids its border.
    target->viewport()->render(&image);
    const TRect label = target->NodeDisplayRect(pasted, 0, true);
    EXPECT_EQ(image.pixelColor(label.Left + 2, label.Top + 2), ToQColor(target->Colors().UnfocusedSelectionColor()));
    QGuiApplication::clipboard()->clear();
}

// A Shift drag to another tree whose drop moves the nodes: the target gets the dragged node, the
// source loses it exactly once (the move already freed it before the drag ended).
TEST(Drop, AMoveDropIntoAnotherTreeTakesTheDraggedNodes)
{
    // Each case starts new trees; the empty-area case drops at a point below the target's two
    // rows.
    struct TCase {
        const char* Name;
        bool AboveFirstRow; // else the empty area below the rows
        const char* Target;
    };
    const TCase cases[] = {
        {"above the first row", true, "2 10 11"},
        {"on the empty area: the target's root", false, "10 11 2"},
    };
    for (const TCase& c : cases) {
        TDragTree source;
        TDragTree target;
        // Here the target takes the nodes itself (IsMove). The source must not delete them a
        // second time after the drag ends.
        target.MoveOnMoveEffect = true;
        source.SetRootNodeCount(3);
        source.Number(1);
        target.SetRootNodeCount(2);
        target.Number(10);
        source.Target = &target;
        source.Modifiers = Qt::ShiftModifier;
        source.DropAt = c.AboveFirstRow ? target.RowPoint(target.Root(0), 200) - QPoint(0, 7) : QPoint(100, 150);
        source.SetNodeSelected(source.Root(1), true);
        Drag(source, source.Root(1));
        EXPECT_EQ(target.DropEffect, 2) << c.Name;
        // InsertFromDataObject reported success for the move.
        EXPECT_TRUE(target.DropAnswer) << c.Name;
        EXPECT_EQ(Shape(target), c.Target) << c.Name;
        EXPECT_EQ(Shape(source), "1 3") << c.Name;
        EXPECT_TRUE(source.DragSelection().empty());
        EXPECT_TRUE(TreeInvariantsHold(source));
        EXPECT_TRUE(TreeInvariantsHold(target));
    }
}

// The drag loop takes the button's release; the press that began the drag must still end, or a
// pending toggle survives and undoes the next click.
TEST(Drop, ADragWhoseLoopTookTheReleaseLeavesNoPressBehind)
{
    // The release of the press never reaches the tree, because the drag and its drop both run
    // inside the mouse move.
    TDragTree source;
    TDragTree target;
    source.TreeOptions().SetSelectionOptions({toMultiSelect});
    source.SetRootNodeCount(4);
    source.Number(1);
    source.Target = &target;
    source.DropAt = {100, 150};
    source.SetNodeSelected(source.Root(1), true);
    // Root 1 is selected and focused, so a Ctrl press on it leaves a pending toggle of that
    // selection.
    source.AssignFocusedNode(source.Root(1));
    const QPoint from = source.RowPoint(source.Root(1));
    QTest::mousePress(source.viewport(), Qt::LeftButton, Qt::ControlModifier, from);
    ASSERT_TRUE(source.TreeStates().Contains(tsToggleFocusedSelection));
    QTest::mouseMove(source.viewport(), from + QPoint(30, 0));
    ASSERT_EQ(target.Drops, 1);
    // No release: the loop took it.
    EXPECT_FALSE(source.TreeStates().Contains(tsLeftButtonDown));
    EXPECT_FALSE(source.TreeStates().Contains(tsToggleFocusedSelection));
    // A plain click must select root 3 alone. The toggle from the earlier Ctrl press must not act
    // on this click.
    QTest::mouseClick(source.viewport(), Qt::LeftButton, Qt::NoModifier, source.RowPoint(source.Root(3)));
    EXPECT_EQ(source.CollectSelectedNodes(false), std::vector<PLazyNode>{source.Root(3)});
}

// Qt's drag loop holds the mouse, yet the tree hears the buttons: the other button pressed
// during a drag (or Escape) cancels it, and nothing is dropped or moved; a key or the middle
// button does not.
TEST(Drop, PressingTheOtherButtonDuringADragCancelsIt)
{
    struct TCase {
        const char* Name;
        std::function<void(QWidget*, QPoint)> During;
        bool Cancelled;
    };
    const TCase cases[] = {
        {"the right button", [](QWidget* w, QPoint p) { QTest::mousePress(w, Qt::RightButton, Qt::NoModifier, p); }, true},
        {"Escape", [](QWidget* w, QPoint) { QTest::keyClick(w, Qt::Key_Escape); }, true},
        {"the middle button", [](QWidget* w, QPoint p) { QTest::mousePress(w, Qt::MiddleButton, Qt::NoModifier, p); }, false},
        {"Ctrl", [](QWidget* w, QPoint) { QTest::keyPress(w, Qt::Key_Control); }, false},
    };
    // Shift makes the drag a move, so a cancel shows as the source keeping all three nodes.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDragTree source;
        TDragTree target;
        source.SetRootNodeCount(3);
        source.Number(1);
        source.Target = &target;
        source.Modifiers = Qt::ShiftModifier;
        source.DropAt = {100, 150};
        bool menu = false;
        // A right press during the drag must not open the context menu.
        source.OnContextPopup = [&](TObject*, TPoint, bool&) { menu = true; };
        const QPoint at = source.RowPoint(source.Root(2));
        source.WhileDragging = [&] { c.During(source.viewport(), at); };
        source.SetNodeSelected(source.Root(1), true);
        Drag(source, source.Root(1));
        EXPECT_EQ(source.LoopCancelled, c.Cancelled);
        EXPECT_EQ(target.Drops, c.Cancelled ? 0 : 1);
        EXPECT_EQ(Shape(source), c.Cancelled ? "1 2 3" : "1 3");
        EXPECT_FALSE(menu) << "the press belongs to the drag";
        EXPECT_FALSE(source.TreeStates().Contains(tsOLEDragging));
        EXPECT_FALSE(source.TreeStates().Contains(tsLeftButtonDown));
        EXPECT_FALSE(source.TreeStates().Contains(tsRightButtonDown));
        EXPECT_EQ(target.HoverDropNode(), nullptr);
        // Releases whatever the case pressed, so no button or key stays down for the next case's
        // trees.
        QTest::mouseRelease(source.viewport(), Qt::RightButton, Qt::NoModifier, at);
        QTest::mouseRelease(source.viewport(), Qt::MiddleButton, Qt::NoModifier, at);
        QTest::keyRelease(source.viewport(), Qt::Key_Control);
    }
}

// The platform's drag shows the picture of the dragged rows, blending available or not.
TEST(Drop, ADragCarriesThePictureOfItsRowsWithOrWithoutBlending)
{
    std::vector<QImage> pictures;
    // Runs the same drag with and without the blending path and compares the two pictures.
    for (const bool blending : {true, false}) {
        SetMMXAvailableForTesting(blending);
        TDragTree source;
        TDragTree target;
        source.SetRootNodeCount(3);
        source.Number(1);
        source.Target = &target;
        source.DropAt = {100, 150};
        source.SetNodeSelected(source.Root(1), true);
        Drag(source, source.Root(1));
        // Restored right after the drag, before any assertion can end the test, so later tests do
        // not run without blending.
        SetMMXAvailableForTesting(true);
        ASSERT_EQ(target.Drops, 1);
        pictures.push_back(source.Picture.convertToFormat(QImage::Format_ARGB32));
    }
    ASSERT_EQ(pictures[0].size(), QSize(200, 350)) << "DragWidth x DragHeight";
    EXPECT_EQ(pictures[0], pictures[1]);
    // The hot spot, on the dragged row, shows at the level times full alpha; the tree's colour
    // around the rows is see-through.
    const QImage& picture = pictures[0];
    EXPECT_EQ(qAlpha(picture.pixel(100, 175)), 199);
    EXPECT_EQ(qAlpha(picture.pixel(100, 175 + 3 * 18)), 0) << "below the rows";
}

TEST(Drop, TheDragSourceAnswersForTheButtonsHeld)
{
    TTestTree tree;
    ILTDragManager& manager = tree.ObtainDragManager();
    struct TCase {
        bool Escape;
        TShiftState Keys;
        int Answer;
    } const cases[] = {
        {false, {ssLeft}, S_OK},          {false, {ssRight}, S_OK},         {false, {ssLeft, ssCtrl}, S_OK},
        {false, {ssLeft, ssMiddle}, S_OK}, {false, {ssLeft, ssRight}, DRAGDROP_S_CANCEL},
        {true, {ssLeft}, DRAGDROP_S_CANCEL}, {false, {}, DRAGDROP_S_DROP}, {false, {ssShift}, DRAGDROP_S_DROP},
    };
    // Left and right held together cancel, as does Escape. Other buttons or keys alongside the
    // left one keep the drag going, and with no button held the drag drops. Shift alone is a key,
    // not a button, so it drops.
    for (const TCase& c : cases)
        EXPECT_EQ(manager.QueryContinueDrag(c.Escape, c.Keys), c.Answer) << c.Escape << " " << c.Keys.Bits();
}

// A drag manager the application supplies serves the tree: the drag carries the data object
// that manager makes.
TEST(Drop, TheDragManagerTheApplicationSuppliesServesTheTreesDrags)
{
    // Supplies its own MIME data, so the target's drop proves which manager made the drag's data.
    class TOwnManager : public TLTDragManager {
    public:
        using TLTDragManager::TLTDragManager;
        std::unique_ptr<QMimeData> DataObjectToDrag() override
        {
            auto data = std::make_unique<QMimeData>();
            data->setData(QStringLiteral("application/x-test-own"), "own");
            return data;
        }
    };
    TDragTree source;
    TDragTree target;
    int made = 0;
    // Counts how often the tree asks for a manager; getting it again must not make another.
    source.OnCreateDragManager = [&](TBaseLazyTree* tree, std::unique_ptr<ILTDragManager>& manager) {
        ++made;
        manager = std::make_unique<TOwnManager>(*tree);
    };
    QByteArray carried;
    // Replaces the constructor's drop handler, so this drop inserts nothing and only reads the
    // carried bytes.
    target.OnDragDrop = [&](TBaseLazyTree*, QObject*, const QMimeData* data, const std::vector<std::uint16_t>&,
                            TShiftState, TPoint, int&, TDropMode) {
        carried = data->data(QStringLiteral("application/x-test-own"));
    };
    source.SetRootNodeCount(3);
    source.Target = &target;
    source.DropAt = {100, 150};
    source.SetNodeSelected(source.Root(1), true);
    Drag(source, source.Root(1));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(carried, "own");
    EXPECT_EQ(&source.ObtainDragManager(), &source.ObtainDragManager()) << "made once";
    EXPECT_EQ(made, 1);
}

TEST(Clipboard, InactiveNodesAreNotMarkedForCutOrCopy)
{
    // Root 2 is selected and then disabled, so only root 0 should be marked.
    TTestTree tree;
    tree.TreeOptions().SetSelectionOptions({toMultiSelect});
    tree.SetRootNodeCount(3);
    tree.SetNodeSelected(tree.Root(0), true);
    tree.SetNodeSelected(tree.Root(2), true);
    tree.SetNodeDisabled(tree.Root(2), true);
    tree.CopySelectionToClipboard();
    EXPECT_TRUE(tree.Root(0)->Has(nsCutCopyMarked));
    EXPECT_FALSE(tree.Root(2)->Has(nsCutCopyMarked));
}

// The control library's own drag: it starts only past the threshold, the target hears the
// source control (or the application's drag object) and its node, and both sides end clean.
TEST(ControlDrag, CarriesTheSourceToTheNodeUnderTheMouse)
{
    TDragTree source;
    TDragTree target;
    // Switches to the control library's own drag instead of the platform one.
    source.SetDragType(TLTDragType::dtLib);
    source.SetRootNodeCount(3);
    source.Number(1);
    target.SetRootNodeCount(2);
    target.Number(10);
    source.Target = &target;
    // On the label of root 1, so the drop mode is on the node and DropNode is root 1.
    source.DropAt = target.RowPoint(target.Root(1));
    int starts = 0;
    std::vector<QObject*> ends;
    QObject userObject;
    QObject* supplied = nullptr;
    // Whatever `supplied` holds becomes the drag object. It is nullptr for the first drag, so the
    // tree itself is the source heard of.
    source.OnStartDrag = [&](TBaseLazyTree*, QObject*& dragObject) {
        ++starts;
        dragObject = supplied;
    };
    source.OnEndDrag = [&](TBaseLazyTree*, QObject* dropTarget, int, int) { ends.push_back(dropTarget); };
    QObject* overSource = nullptr;
    // Replaces the accept-all handler so the test can see which source each drag-over names.
    target.OnDragOver = [&](TBaseLazyTree*, QObject* from, TShiftState, TDragState, TPoint, TDropMode, int&,
                            bool& accept) {
        overSource = from;
        accept = true;
    };

    const QPoint from = source.RowPoint(source.Root(1));
    QTest::mousePress(source.viewport(), Qt::LeftButton, Qt::NoModifier, from);
    // One pixel stays within the threshold: the drag is only pending and OnStartDrag has not run.
    QTest::mouseMove(source.viewport(), from + QPoint(1, 0));
    EXPECT_EQ(starts, 0) << "within the threshold";
    EXPECT_TRUE(source.TreeStates().Contains(tsLibDragPending));
    QTest::mouseMove(source.viewport(), from + QPoint(30, 0));
    EXPECT_EQ(starts, 1);
    ASSERT_EQ(target.Drops, 1);
    EXPECT_EQ(target.DropSource, &source);
    EXPECT_EQ(overSource, &source);
    EXPECT_EQ(target.DropNode, target.Root(1));
    EXPECT_EQ(target.DropEffect, 1) << "copy from another control";
    // OnEndDrag ran once and named the target it was dropped on.
    EXPECT_EQ(ends, std::vector<QObject*>{&target});
    // After the drop neither tree may be left dragging, pending or holding a user drag object.
    for (TDragTree* tree : {&source, &target}) {
        EXPECT_FALSE(tree->TreeStates().Contains(tsLibDragging));
        EXPECT_FALSE(tree->TreeStates().Contains(tsLibDragPending));
        EXPECT_FALSE(tree->TreeStates().Contains(tsUserDragObject));
    }
    EXPECT_EQ(target.HoverDropNode(), nullptr);
    QTest::mouseRelease(source.viewport(), Qt::LeftButton, Qt::NoModifier, from + QPoint(30, 0));

    // The application's own drag object is the source the target hears of; an immediate start
    // needs no mouse move.
    supplied = &userObject;
    QTest::mousePress(source.viewport(), Qt::LeftButton, Qt::NoModifier, from);
    // StartDragging(true) starts at once on the press, without waiting for a mouse move.
    source.StartDragging(true);
    EXPECT_EQ(target.Drops, 2);
    EXPECT_EQ(target.DropSource, &userObject);
    EXPECT_EQ(overSource, &userObject);
    EXPECT_FALSE(source.TreeStates().Contains(tsUserDragObject));
    QTest::mouseRelease(source.viewport(), Qt::LeftButton, Qt::NoModifier, from);
}

TEST(ControlDrag, AnOleDragWaitsForTheThresholdItWasStartedWith)
{
    TDragTree source;
    TDragTree target;
    // In manual mode a press alone starts nothing; the drag waits for StartDragging.
    SetDragMode(source, TDragMode::dmManual);
    source.SetRootNodeCount(3);
    source.Number(1);
    source.Target = &target;
    source.DropAt = {100, 150};
    source.SetNodeSelected(source.Root(0), true);
    const QPoint from = source.RowPoint(source.Root(0));
    QTest::mousePress(source.viewport(), Qt::LeftButton, Qt::NoModifier, from);
    ASSERT_FALSE(source.DragInProgress()) << "a manual drag mode starts nothing by itself";
    // The threshold given here replaces the tree's own, as DragThreshold then shows.
    source.StartDragging(false, 50);
    EXPECT_EQ(source.DragThreshold(), 50);
    // A 30-pixel move, which starts an automatic drag, is still within 50, so nothing drops.
    QTest::mouseMove(source.viewport(), from + QPoint(30, 0));
    EXPECT_EQ(target.Drops, 0);
    // At 60 pixels the threshold is passed, and the drag starts and drops within this move.
    QTest::mouseMove(source.viewport(), from + QPoint(60, 0));
    EXPECT_EQ(target.Drops, 1);
    QTest::mouseRelease(source.viewport(), Qt::LeftButton, Qt::NoModifier, from + QPoint(60, 0));
}
