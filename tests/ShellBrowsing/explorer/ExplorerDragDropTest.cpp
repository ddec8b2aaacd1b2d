// Dragging items out of an explorer (what the drag carries, and drags started with the right
// button) and drops made with the right button, which ask what to do.

#include "ShellBrowsing/explorer/MenuTestSupport.h"
#include "ShellBrowsing/operations/OperationsTestSupport.h"

#include "ShellBrowsing/Source/explorer/ExplorerDataObject.h"
#include "ShellBrowsing/Source/explorer/IconThread.h"
#include "ShellBrowsing/Source/namespace/KnownNamespaces.h"
#include "ShellBrowsing/Source/operations/ShellClipboard.h"

#include "TreeView/Source/core/LTOptions.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QMouseEvent>
#include <QUrl>
#include <algorithm>

namespace {

constexpr int AllEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;

class ExplorerDragDrop : public TExplorerTest {
protected:
    // The tree over the test's folder and its node of a folder at the top of it.
    std::unique_ptr<TTestTreeview> TreeOverDir()
    {
        auto tree = std::make_unique<TTestTreeview>();
        // why: shown and wide enough for the long names of the tests' folders, so that the
        // tree does not scroll sideways to show its root.
        tree->resize(1000, 400);
        tree->show();
        // EXPECT rather than ASSERT because gtest's fatal assertions can only be used in functions
        // returning void, and this helper returns the tree.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
        tree->SetActive(true);
        tree->SetRootFolderCustomPath(QString::fromStdString(Dir()));
        return tree;
    }
    // Centre of the node's display rectangle in the tree's own coordinates, by integer halving;
    // for example, Left 10 and Right 101 give an x of 55.
    static TPoint Middle(TCustomShellExplorerTree& tree, PLazyNode node)
    {
        const TRect r = tree.NodeDisplayRect(node, NoColumn, true);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    // What a drag of the list's selection carries.
    static std::unique_ptr<QMimeData> DragData(TTestListview& list)
    {
        // Stays null if the list makes no data object; callers either dynamic_cast it or hand it
        // straight to a drop.
        std::unique_ptr<QMimeData> data;
        list.FireCreateDataObject(data);
        return data;
    }
};

// A list whose drags are recorded instead of run.
class TDragRecorder : public TTestListview {
public:
    using TTestListview::TTestListview;
    // Number of times the override below ran; a press and move should make exactly one when
    // toDragDrop is on, and none otherwise.
    int Drags = 0;
    // The actions the list offered the drag, checked against copy, move and link together.
    Qt::DropActions Allowed;
    QStringList Formats;
    // Paths decoded from the drag's data by the same reader drops use, so the test sees what a
    // receiver would get.
    std::vector<std::string> Files;

protected:
    // Replaces the real drag loop, which would block until the mouse is released; returning
    // IgnoreAction means nothing is dropped and the source file stays put.
    Qt::DropAction ExecuteDrag(QDrag& drag, Qt::DropActions allowed) override
    {
        ++Drags;
        Allowed = allowed;
        Formats = drag.mimeData()->formats();
        bool cut = false;
        // The cut flag is read only because the reader needs it; only the paths are kept.
        ShellClipboard::ReadFileMimeData(drag.mimeData(), Files, cut);
        return Qt::IgnoreAction;
    }
};

// A list that, in the middle of its drag, receives the icon thread's answer for a row and
// counts the paints of its rows that happen before the answer's handling returns.
class TIconDuringDrag : public TTestListview {
public:
    using TTestListview::TTestListview;
    // Starts at -1 so the test can tell a drag that never reached ExecuteDrag (asserted to be 0 or
    // more) from one during which nothing was painted.
    int PaintsDuringAnswer = -1;
    bool IconTaken = false;

protected:
    Qt::DropAction ExecuteDrag(QDrag&, Qt::DropActions) override
    {
        // Builds the message the icon thread would post for the first selected row, with the
        // default system image index as its icon.
        PLazyNode node = FirstSelectedNode();
        auto request = std::make_unique<TImageThreadRequest>();
        request->Node = node;
        request->ImageIndex = DefaultSystemImageIndex(0);
        // Counts paint events reaching the viewport while the answer is handled; it returns false
        // so every event still goes on to the view and painting is not suppressed.
        struct TPaintCounter : QObject {
            int Paints = 0;
            bool eventFilter(QObject*, QEvent* event) override
            {
                Paints += event->type() == QEvent::Paint ? 1 : 0;
                return false;
            }
        } counter;
        // Installed only around the Perform call and removed before the local counter leaves
        // scope, so only paints made while the answer is handled are counted.
        viewport()->installEventFilter(&counter);
        // The request's ownership passes through the WPARAM, hence release(); the counts are read
        // right after Perform returns, so any paint must happen inside its handling.
        Perform(VM_ICONREADY, reinterpret_cast<WPARAM>(request.release()), 0);
        viewport()->removeEventFilter(&counter);
        PaintsDuringAnswer = counter.Paints;
        // True once the row's namespace has taken the thread's icon, showing the answer was
        // applied and not dropped during the drag.
        IconTaken = NodeNamespace(node)->ThreadIconLoaded();
        return Qt::IgnoreAction;
    }
};

} // namespace

TEST_F(ExplorerDragDrop, DragsCarryTheFilesBesideTheTreesOwnFormatsWhateverTheNames)
{
    // Names with a space, non-ASCII letters, '#', a literal "%20", a bare '%', ';' and '?', each
    // of which must be escaped or kept as is when written as a URL.
    const std::vector<std::string> names = {"with space.txt", "ünïcödé €.php", "hash#1.txt", "per%20cent.txt",
                                            "100%.txt", "semi;colon?.txt"};
    std::vector<std::string> paths;
    for (const std::string& name : names)
        paths.push_back(MakeFile("src/" + name, name));
    // Sorted because the order of the files in the drag's data is not checked; both lists read
    // back are sorted the same way before comparison.
    std::sort(paths.begin(), paths.end());
    auto list = MakeList(PathOf("src"));
    list->SelectAllNodes(false);
    std::unique_ptr<QMimeData> data = DragData(*list);
    // The data must be the explorer's own data-object type, not a plain QMimeData, for the
    // tree-specific formats to be present.
    ASSERT_NE(dynamic_cast<TVETDataObject*>(data.get()), nullptr);

    const QStringList formats = data->formats();
    for (const char* type : {"text/uri-list", "x-special/gnome-copied-files", "application/x-zentu-lazy-tree-data",
                             "application/x-zentu-lazy-tree-reference"})
        EXPECT_TRUE(formats.contains(QString::fromLatin1(type))) << type;
    EXPECT_FALSE(data->data(QStringLiteral("application/x-zentu-lazy-tree-data")).isEmpty());
    // Maps the data back to the list that made it; a drop inside the program relies on this to
    // find the source tree.
    EXPECT_EQ(list->SourceTreeOfDataObject(data.get()), list.get()) << "drops in the program know the tree";

    std::vector<std::string> read;
    // Starts true so the check below proves the reader sets it false for a dragged (not cut)
    // selection.
    bool cut = true;
    ASSERT_TRUE(ShellClipboard::ReadFileMimeData(data.get(), read, cut));
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, paths);
    EXPECT_FALSE(cut);
    // Qt's own reading of the URLs, as other programs read them.
    std::vector<std::string> byQt;
    // Reads text/uri-list through Qt's own parser; "per%20cent.txt" must come back with a literal
    // "%20" and not a space, which only holds if the '%' was escaped as "%25".
    for (const QUrl& url : data->urls())
        byQt.push_back(url.toLocalFile().toStdString());
    std::sort(byQt.begin(), byQt.end());
    EXPECT_EQ(byQt, paths);

    MakeDir("dst");
    auto tree = TreeOverDir();
    PLazyNode dst = RowNamed(*tree, "dst", tree->FirstNodeRaw());
    ASSERT_NE(dst, nullptr);
    // The drop may choose among copy, move and link; on return it holds the effect actually used.
    int effect = AllEffects;
    // Dropped with Ctrl held onto the middle of dst; the contents checked below show every file
    // arrived there under its unchanged name.
    tree->OleDropped(data.get(), {ssCtrl}, Middle(*tree, dst), effect);
    for (const std::string& name : names)
        EXPECT_EQ(FileText(PathOf("dst/" + name)), name);
}

// A drop made with the right button: the menu's entries and what each choice does.
struct TRightDropCase {
    std::uint32_t Choice;
    // Whether src/dragged.txt still exists after the drop.
    bool SourceRemains;
    bool Arrives;
    // Whether dst/dragged.txt is a link entry rather than a regular file.
    bool ArrivesAsLink;
};

class ExplorerRightDrop : public ExplorerDragDrop, public ::testing::WithParamInterface<TRightDropCase> {};

TEST_P(ExplorerRightDrop, AsksWhatToDoAndDoesIt)
{
    MakeFile("src/dragged.txt", "payload");
    MakeDir("dst");
    auto list = MakeList(PathOf("src"));
    SelectRows(*list, {"dragged.txt"});
    std::unique_ptr<QMimeData> data = DragData(*list);
    auto tree = TreeOverDir();
    PLazyNode dst = RowNamed(*tree, "dst", tree->FirstNodeRaw());
    ASSERT_NE(dst, nullptr);
    const TPoint at = Middle(*tree, dst);
    int effect = AllEffects;
    // The right button is in the key state only at entering; the drop below passes none, as when
    // the button has just been released.
    tree->OleDragEntered({ssRight}, at, effect);
    // Answers the drop-effect menu with the case's choice and records how often it was shown and
    // which entries it had.
    TPopupPicker picker("zentuDropEffect", GetParam().Choice);
    // The release of the button is no key state of the drop; the entering was made with it.
    effect = AllEffects;
    tree->OleDropped(data.get(), {}, at, effect);
    EXPECT_EQ(picker.Shown, 1);
    // The leading '*' marks the default entry, Move Here, which is what the drop onto a folder of
    // the same volume does without keys; "-" is the separator.
    const std::vector<QString> entries = {"Copy Here", "*Move Here", "Link Here", "-", "Cancel"};
    EXPECT_EQ(picker.Entries, entries) << "the default is what the drop would do without keys";
    // The chosen effect comes back through effect; for Cancel it is DROPEFFECT_NONE and nothing is
    // copied, moved or linked.
    EXPECT_EQ(static_cast<std::uint32_t>(effect), GetParam().Choice);
    EXPECT_EQ(Exists(PathOf("src/dragged.txt")), GetParam().SourceRemains);
    EXPECT_EQ(Exists(PathOf("dst/dragged.txt")), GetParam().Arrives);
    EXPECT_EQ(IsLinkEntry(PathOf("dst/dragged.txt")), GetParam().ArrivesAsLink);
    if (GetParam().Arrives) {
        EXPECT_EQ(FileText(PathOf("dst/dragged.txt")), "payload");
    }
}

// Copy keeps the source and adds a regular file, move removes the source, link keeps the source
// and adds a link entry, and Cancel changes nothing.
INSTANTIATE_TEST_SUITE_P(Choices, ExplorerRightDrop,
                         ::testing::Values(TRightDropCase{DROPEFFECT_COPY, true, true, false},
                                           TRightDropCase{DROPEFFECT_MOVE, false, true, false},
                                           TRightDropCase{DROPEFFECT_LINK, true, true, true},
                                           TRightDropCase{DROPEFFECT_NONE, true, false, false}));

TEST_F(ExplorerDragDrop, ALeftButtonDropAsksNothing)
{
    MakeFile("src/dragged.txt", "payload");
    MakeDir("dst");
    auto list = MakeList(PathOf("src"));
    SelectRows(*list, {"dragged.txt"});
    std::unique_ptr<QMimeData> data = DragData(*list);
    auto tree = TreeOverDir();
    PLazyNode dst = RowNamed(*tree, "dst", tree->FirstNodeRaw());
    const TPoint at = Middle(*tree, dst);
    int effect = AllEffects;
    // Entered with the left button, so the drop has no right-button drag to ask about.
    tree->OleDragEntered({ssLeft}, at, effect);
    // Given an empty answer: if the menu did appear, no choice would be made, and Shown would also
    // catch it.
    TPopupPicker picker("zentuDropEffect", QVariant());
    effect = AllEffects;
    tree->OleDropped(data.get(), {ssCtrl}, at, effect);
    EXPECT_EQ(picker.Shown, 0);
    // With Ctrl held, the drop copies without asking.
    EXPECT_EQ(effect, int(DROPEFFECT_COPY));
    EXPECT_EQ(FileText(PathOf("dst/dragged.txt")), "payload");
}

// A press on an item and a move with the button held start a drag of it, with either button,
// where the explorer lets items be dragged.
struct TDragStartCase {
    Qt::MouseButton Button;
    // Whether toDragDrop is included in the list's shell options.
    bool DragDrop;
};

class ExplorerDragStart : public ExplorerDragDrop, public ::testing::WithParamInterface<TDragStartCase> {};

TEST_P(ExplorerDragStart, PressAndMoveStartADragOnlyWhereItemsMayBeDragged)
{
    MakeFile("a.txt");
    const Qt::MouseButton button = GetParam().Button;
    TDragRecorder list;
    TVETMiscOptions misc = list.VETMiscOptions();
    // Excluded so no change notifier thread runs alongside the synthetic mouse events.
    misc.Exclude(toChangeNotifierThread);
    list.SetVETMiscOptions(misc);
    if (GetParam().DragDrop) {
        TVETShellOptions shell = list.VETShellOptions();
        shell.Include(toDragDrop);
        list.SetVETShellOptions(shell);
    }
    list.resize(600, 300);
    list.SetActive(true);
    list.SetRootFolderCustomPath(QString::fromStdString(Dir()));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const QPoint start = NamePoint(list, RowNamed(list, "a.txt"));
    int changes = 0;
    // Counts change notifications; a drag that starts must announce the dragged item as the
    // selection.
    list.OnChange = [&](TBaseLazyTree*, PLazyNode) { ++changes; };
    QTest::mousePress(list.viewport(), button, {}, start);
    // Forty pixels down, well beyond the usual start-drag distance, so the move counts as a drag
    // gesture.
    const QPoint end = start + QPoint(0, 40);
    // A move event carries NoButton as its cause and the held button in its buttons; the event is
    // sent directly, so it is handled before the checks below.
    QMouseEvent move(QEvent::MouseMove, end, list.viewport()->mapToGlobal(end), Qt::NoButton, button, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &move);
    if (GetParam().DragDrop) {
        EXPECT_EQ(list.Drags, 1);
        EXPECT_EQ(list.Allowed, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
        EXPECT_GT(changes, 0) << "the dragged item is announced as the selection";
        EXPECT_TRUE(list.Formats.contains(QStringLiteral("text/uri-list")));
        EXPECT_EQ(list.Files, std::vector<std::string>{PathOf("a.txt")});
        // The selection's data object is handed to the drag and is not kept by the list
        // afterwards.
        EXPECT_EQ(list.SelectionDataObject(), nullptr) << "the items' data goes with the drag";
    } else {
        EXPECT_EQ(list.Drags, 0);
        // Without a drag the release is still sent; the picker answers, with no choice, any verb
        // menu that release might open.
        TPopupPicker picker("zentuVerb", QVariant());
        QTest::mouseRelease(list.viewport(), button, {}, end);
    }
    // In every case, the right-click state must not remain active after the press, move and
    // release.
    EXPECT_FALSE(list.ContextMenuManager().RightClickActive());
}

INSTANTIATE_TEST_SUITE_P(Buttons, ExplorerDragStart,
                         ::testing::Values(TDragStartCase{Qt::RightButton, true}, TDragStartCase{Qt::RightButton, false},
                                           TDragStartCase{Qt::LeftButton, true}, TDragStartCase{Qt::LeftButton, false}));

TEST_F(ExplorerDragDrop, AnIconArrivingDuringADragIsPaintedAtOnce)
{
    MakeFile("a.txt");
    TIconDuringDrag list;
    WithoutThreads(list);
    TVETShellOptions shell = list.VETShellOptions();
    shell.Include(toDragDrop);
    list.SetVETShellOptions(shell);
    list.resize(600, 300);
    list.SetActive(true);
    list.SetRootFolderCustomPath(QString::fromStdString(Dir()));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Lets events queued by showing the list run before the press, so the drag begins on a settled
    // view.
    QTest::qWait(20);
    const QPoint start = NamePoint(list, RowNamed(list, "a.txt"));
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, start);
    const QPoint end = start + QPoint(0, 40);
    QMouseEvent move(QEvent::MouseMove, end, list.viewport()->mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &move);
    // Fatal here, because the remaining checks mean nothing if ExecuteDrag was never reached.
    ASSERT_GE(list.PaintsDuringAnswer, 0) << "the drag ran";
    EXPECT_TRUE(list.IconTaken);
    EXPECT_GT(list.PaintsDuringAnswer, 0) << "painted before the drag goes on";
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, end);
}

// A drag that enters an explorer is told at once what the item under the mouse would do with
// it, as the item answers; a read-only explorer takes nothing.
struct TEnterCase {
    const char* Row;
    Qt::KeyboardModifiers Keys;
    bool ReadOnly;
    // What the tree's row is expected to set as the enter event's drop action.
    Qt::DropAction Expected;
    const char* Why;
};

TEST_F(ExplorerDragDrop, EnteringADragAnswersWhatTheItemUnderTheMouseWouldDo)
{
    MakeFile("src/dragged.txt", "payload");
    MakeDir("dst");
    MakeFile("plain.txt");
    auto list = MakeList(PathOf("src"));
    SelectRows(*list, {"dragged.txt"});
    std::unique_ptr<QMimeData> data = DragData(*list);
    const TEnterCase cases[] = {
        {"dst", Qt::NoModifier, false, Qt::MoveAction, "a folder of the same volume takes a move"},
        {"dst", Qt::ControlModifier, false, Qt::CopyAction, "Ctrl asks the folder for a copy"},
        {"plain.txt", Qt::NoModifier, false, Qt::IgnoreAction, "a file takes no drops"},
        {"dst", Qt::ControlModifier, true, Qt::IgnoreAction, "a read-only explorer takes nothing"},
    };
    for (const TEnterCase& c : cases) {
        SCOPED_TRACE(c.Why);
        // A fresh tree for each case, so the read-only option of one case does not carry over to
        // the next.
        auto tree = TreeOverDir();
        // Non-folders are listed too, so plain.txt is a row the drag can enter.
        tree->SetFileObjects({TFileObject::foFolders, TFileObject::foNonFolders});
        TCustomLazyTreeOptions& options = tree->TreeOptions();
        // Without toAcceptOLEDrop the viewport would refuse the drag for every row, including dst.
        options.SetMiscOptions(options.MiscOptions() + toAcceptOLEDrop);
        if (c.ReadOnly) {
            TVETMiscOptions misc = tree->VETMiscOptions();
            misc.Include(toVETReadOnly);
            tree->SetVETMiscOptions(misc);
        }
        PLazyNode row = RowNamed(*tree, c.Row, tree->FirstNodeRaw());
        ASSERT_NE(row, nullptr);
        // Every action is offered; which one is set depends only on the row, the keys and the
        // read-only option.
        QDragEnterEvent enter(Middle(*tree, row).ToQt(), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
                              data.get(), Qt::LeftButton, c.Keys);
        QApplication::sendEvent(tree->viewport(), &enter);
        EXPECT_EQ(enter.dropAction(), c.Expected);
        // Ends the drag, so the tree is not left mid-drag when it is destroyed at the end of the
        // iteration.
        QDragLeaveEvent leave;
        QApplication::sendEvent(tree->viewport(), &leave);
    }
}

// The application's drag handler is offered every effect the drag allows, whatever keys are
// held: which one happens is the item's to decide, not the tree's.
TEST_F(ExplorerDragDrop, TheDragHandlerIsOfferedCopyMoveAndLink)
{
    MakeFile("src/dragged.txt");
    MakeDir("dst");
    auto list = MakeList(PathOf("src"));
    SelectRows(*list, {"dragged.txt"});
    std::unique_ptr<QMimeData> data = DragData(*list);
    auto tree = TreeOverDir();
    TCustomLazyTreeOptions& options = tree->TreeOptions();
    options.SetMiscOptions(options.MiscOptions() + toAcceptOLEDrop);
    std::vector<int> offered;
    // Records the offered effect on enter and move but not on leave, and accepts each time so the
    // drag goes on.
    tree->OnDragOver = [&](TBaseLazyTree*, QObject*, TShiftState, TDragState state, TPoint, TDropMode, int& effect,
                           bool& accept) {
        if (state != TDragState::dsDragLeave)
            offered.push_back(effect);
        accept = true;
    };
    PLazyNode dst = RowNamed(*tree, "dst", tree->FirstNodeRaw());
    ASSERT_NE(dst, nullptr);
    const QPoint at = Middle(*tree, dst).ToQt();
    const Qt::DropActions all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, all, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &enter);
    // Shift is held on the move, yet the offer must still be all three effects.
    QDragMoveEvent move(at, all, data.get(), Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(tree->viewport(), &move);
    QDragLeaveEvent leave;
    QApplication::sendEvent(tree->viewport(), &leave);
    // Exactly two offers: one for the enter and one for the move.
    ASSERT_EQ(offered.size(), 2u);
    for (int effect : offered)
        EXPECT_EQ(effect, AllEffects);
}
