// Commands on items: copy, cut and paste through the clipboard, delete to the trash, rename in
// place from the context menu, new folders, and drops from the list onto a folder of the tree.

#include "ShellBrowsing/explorer/ExplorerTestSupport.h"
#include "ShellBrowsing/operations/OperationsTestSupport.h"

#include "ShellBrowsing/Source/namespace/ShellLocations.h"
#include "ShellBrowsing/Source/notify/ShellEvents.h"
#include "ShellBrowsing/Source/notify/ShellNotifyManager.h"

#include "TreeView/Source/core/LTOptions.h"

#include "TreeView/Source/strings/LTStringEditLink.h"

#include "Platform/controls/Keys.h"
#include "Platform/core/PostedMessage.h"

#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>

namespace {

// Fixture over TExplorerTest with helpers that drive selection, the context menu and the name
// editor, so each test can run a command as a user would and then check the files on disk.
class ExplorerCommands : public TExplorerTest {
protected:
    // The tests pass tree.FirstNodeRaw() as the parent when the names sit under the tree's first
    // node, and leave it null for a list.
    void Select(TCustomShellExplorerTree& tree, std::initializer_list<std::string> names, PLazyNode parent = nullptr)
    {
        SelectRows(tree, names, parent);
    }

    // Chooses the menu entry of `verb` as soon as the context menu shows.
    void ChooseFromMenu(TCustomShellExplorerTree& tree, const QString& verb)
    {
        // The handler only arms a zero-delay timer, so the entry is picked once the menu's own
        // event loop runs. Because the timer's context object is the menu, the functor is dropped
        // if the menu is destroyed first.
        tree.OnContextMenuShow = [verb](TCustomShellExplorerTree*, TNamespace*, QMenu* menu, bool&) {
            QTimer::singleShot(0, menu, [menu, verb] {
                // Entries are matched on their "zentuVerb" property rather than their caption, so
                // the match does not depend on the text shown.
                for (QAction* action : menu->actions())
                    if (action->property("zentuVerb").toString() == verb) {
                        // Making the action active and pressing Return triggers it the way a
                        // keyboard choice would.
                        menu->setActiveAction(action);
                        QTest::keyClick(menu, Qt::Key_Return);
                        return;
                    }
                // With no entry for the verb, the menu is closed unused, so the call that showed
                // it can return.
                menu->close();
            });
        };
    }

    // Types a name into the open editor and ends the edit.
    void TypeName(TCustomShellExplorerTree& tree, const QString& name)
    {
        // The editor is looked up as a child widget of the tree. The assertion stops the test if
        // no editor is found.
        TLTEdit* edit = tree.findChild<TLTEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->SetEditText(name);
        // The document is flagged as modified, as a typed edit would leave it, before
        // FinishNodeEdit commits the name.
        edit->document()->setModified(true);
        tree.FinishNodeEdit();
    }
};

} // namespace

// The copy marks the list with tsCopyPending. The tree is rooted at Dir() and has dst selected
// under its first node, so its Ctrl+V pastes both files into dst and leaves them in src.
TEST_F(ExplorerCommands, CopyAndPasteCopiesIntoTheSelectedFolder)
{
    MakeFile("src/a.txt", "alpha");
    MakeFile("src/b.txt", "beta");
    MakeDir("dst");
    auto list = MakeList(PathOf("src"));
    Select(*list, {"a.txt", "b.txt"});
    list->CopySelectionToClipboard();
    EXPECT_TRUE(list->TreeStates().Contains(tsCopyPending)) << "copied items are marked";

    WORD key = 'V';
    TShiftState ctrl{ssCtrl};
    // The tree pastes into the selected folder; the list into the folder it shows.
    TTestTreeview tree;
    tree.SetActive(true);
    tree.SetRootFolderCustomPath(QString::fromStdString(Dir()));
    Select(tree, {"dst"}, tree.FirstNodeRaw());
    tree.FireKeyAction(key, ctrl);
    EXPECT_TRUE(Exists(PathOf("dst/a.txt")));
    EXPECT_TRUE(Exists(PathOf("dst/b.txt")));
    EXPECT_TRUE(Exists(PathOf("src/a.txt"))) << "a copy leaves the original";
    // The check fails only if the pasted dst/a.txt exists and is a symbolic link.
    EXPECT_FALSE(Exists(PathOf("dst/a.txt")) && std::filesystem::is_symlink(PathOf("dst/a.txt")))
        << "pasting makes copies, not links";
}

// The target list shows dst and has its sub-folder selected, yet Ctrl+V there is expected to put
// the file into dst itself. Because the source was cut, the file must also be gone from src.
TEST_F(ExplorerCommands, CutAndPasteInTheListMovesIntoTheShownFolder)
{
    MakeFile("src/moved.txt", "m");
    MakeDir("dst/sub");
    auto source = MakeList(PathOf("src"));
    Select(*source, {"moved.txt"});
    source->CutSelectionToClipboard();
    EXPECT_TRUE(source->TreeStates().Contains(tsCutPending));
    auto target = MakeList(PathOf("dst"));
    Select(*target, {"sub"});
    WORD key = 'V';
    TShiftState ctrl{ssCtrl};
    target->FireKeyAction(key, ctrl);
    EXPECT_TRUE(Exists(PathOf("dst/moved.txt"))) << "into the folder shown, not the selected sub-folder";
    EXPECT_FALSE(Exists(PathOf("src/moved.txt")));
}

// The second argument of MakeList is true, and the watches are awaited before the delete. This is
// because the row is expected to vanish only once the removal is reported back, and WaitUntil
// covers that delay.
TEST_F(ExplorerCommands, DeleteMovesTheSelectionToTheTrash)
{
    MakeFile("doomed.txt", "d");
    MakeFile("kept.txt", "k");
    auto list = MakeList(Dir(), true);
    ASSERT_TRUE(WaitForWatches());
    Select(*list, {"doomed.txt"});
    WORD key = VK_DELETE;
    TShiftState none;
    list->FireKeyAction(key, none);
    EXPECT_FALSE(Exists(PathOf("doomed.txt")));
    // The deleted file is expected under the files folder of the home trash, with its name
    // unchanged.
    EXPECT_TRUE(Exists(HomeTrashPath() + "/files/doomed.txt"));
    EXPECT_TRUE(WaitUntil([&] { return RowNamed(*list, "doomed.txt") == nullptr; }));
    EXPECT_EQ(RowNames(*list), (std::vector<std::string>{"kept.txt"}));
    // The other tests expect no trash.
    std::error_code ignored;
    // remove_all with an error_code does not throw, so a missing trash or a failed removal is
    // silently ignored.
    std::filesystem::remove_all(HomeTrashPath(), ignored);
}

// With toVETReadOnly included in the misc options, Delete, cut and paste are all refused. The file
// stays, no cut mark is set, and PasteFromClipboard returns false.
TEST_F(ExplorerCommands, ReadOnlyExplorerNeitherCutsNorPastesNorDeletes)
{
    MakeFile("file.txt");
    auto list = MakeList(Dir());
    TVETMiscOptions misc = list->VETMiscOptions();
    misc.Include(toVETReadOnly);
    list->SetVETMiscOptions(misc);
    Select(*list, {"file.txt"});
    WORD key = VK_DELETE;
    TShiftState none;
    list->FireKeyAction(key, none);
    list->CutSelectionToClipboard();
    EXPECT_TRUE(Exists(PathOf("file.txt")));
    EXPECT_FALSE(list->TreeStates().Contains(tsCutPending));
    EXPECT_FALSE(list->PasteFromClipboard());
}

// The menu choice is armed before the menu is shown. Rename only opens the editor, and committing
// the typed name must change the file, the node's namespace name and the text of column 0
// together.
TEST_F(ExplorerCommands, RenameFromTheContextMenuEditsInPlace)
{
    MakeFile("old-name.txt", "x");
    auto list = MakeList(Dir());
    list->show();
    ChooseFromMenu(*list, "rename");
    PLazyNode node = RowNamed(*list, "old-name.txt");
    list->ShowContextMenuAt(node, list->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(list->EditorActive()) << "the menu's Rename opens the editor instead of renaming";
    TypeName(*list, "new-name.txt");
    EXPECT_FALSE(Exists(PathOf("old-name.txt")));
    EXPECT_TRUE(Exists(PathOf("new-name.txt")));
    EXPECT_EQ(list->NodeNamespace(node)->DisplayNameInFolder(), "new-name.txt");
    EXPECT_EQ(list->GetCellText(node, 0), "new-name.txt");
}

// Because two.txt already exists, the rename is refused and two.txt keeps its content "2". The
// editor comes back within 3000 ms and is then cancelled, so the test ends with no edit open.
TEST_F(ExplorerCommands, RenameOntoATakenNameBeepsAndReopensTheEditor)
{
    MakeFile("one.txt", "1");
    MakeFile("two.txt", "2");
    auto list = MakeList(Dir());
    list->show();
    Select(*list, {"one.txt"});
    ASSERT_TRUE(list->EditSelectedName());
    TypeName(*list, "two.txt");
    EXPECT_EQ(FileText(PathOf("two.txt")), "2") << "nothing is overwritten";
    ASSERT_TRUE(WaitUntil([&] { return list->EditorActive(); }, 3000)) << "the editor comes back";
    list->CancelNodeEdit();
}

namespace {

// A list that counts the beeps it would sound.
class TBeepingList : public TTestListview {
public:
    using TTestListview::TTestListview;
    // Counts calls to SoundBeep, which this subclass overrides so that it only increments.
    int Beeps = 0;

protected:
    void SoundBeep() override { ++Beeps; }
};

// One rename case: Typed is the name entered, and EditPending sets tsEditPending before typing.
// Beeps is the expected beep count, and Renamed says whether one.txt is expected to have become
// Typed.
struct TRenameCase {
    const char* Typed;
    bool EditPending;
    int Beeps;
    bool Renamed;
};

class ExplorerRename : public ExplorerCommands, public ::testing::WithParamInterface<TRenameCase> {};

} // namespace

// A name typed while another edit was pending beeps once; a refused name beeps and reopens the
// editor.
TEST_P(ExplorerRename, BeepsWhileAnEditIsPendingAndWhenTheNameIsRefused)
{
    MakeFile("one.txt", "1");
    MakeFile("two.txt", "2");
    TBeepingList list;
    // The list is built by hand rather than through MakeList, so its SoundBeep override is the one
    // called.
    WithoutThreads(list);
    list.resize(700, 400);
    list.SetActive(true);
    list.SetRootFolderCustomPath(QString::fromStdString(Dir()));
    list.show();
    Select(list, {"one.txt"});
    ASSERT_TRUE(list.EditSelectedName());
    // The pending-edit state is set by hand between opening the editor and typing, so the commit
    // sees an edit already pending.
    if (GetParam().EditPending)
        list.ShiftTreeStates(tsEditPending, {});
    TypeName(list, QString::fromLatin1(GetParam().Typed));
    // Only a refused name brings the editor back. It is waited for and cancelled before the beeps
    // are counted, so the refusal's beep is included.
    if (!GetParam().Renamed) {
        ASSERT_TRUE(WaitUntil([&] { return list.EditorActive(); }, 3000)) << "the editor comes back";
        list.CancelNodeEdit();
    }
    EXPECT_EQ(list.Beeps, GetParam().Beeps);
    EXPECT_EQ(Exists(PathOf("one.txt")), !GetParam().Renamed);
    // The typed file reads "1" when one.txt was renamed onto it, and "2" when the name was two.txt
    // and nothing was overwritten.
    EXPECT_EQ(FileText(PathOf(GetParam().Typed)), GetParam().Renamed ? "1" : "2");
}

// For example, {"two.txt", true, 2, false} gives one beep for the pending edit and one for the
// taken name, for 2 in all, and one.txt stays.
INSTANTIATE_TEST_SUITE_P(Cases, ExplorerRename,
                         ::testing::Values(TRenameCase{"fresh.txt", false, 0, true},
                                           TRenameCase{"fresh.txt", true, 1, true},
                                           TRenameCase{"two.txt", false, 1, false},
                                           TRenameCase{"two.txt", true, 2, false}));

// The check mark must follow the renamed item rather than its old name. A fresh old.txt is made
// after the rename, and after a refresh it must come up unchecked while new.txt keeps the mark.
TEST_F(ExplorerCommands, ACheckMarkStaysWithAnItemRenamedInPlace)
{
    MakeFile("old.txt");
    MakeFile("other.txt");
    TTestListview list;
    WithoutThreads(list);
    // Check marks are turned on through toCheckSupport in the misc options before any mark is set.
    list.TreeOptions().SetMiscOptions(list.TreeOptions().MiscOptions() + toCheckSupport);
    list.resize(700, 400);
    list.SetActive(true);
    list.SetRootFolderCustomPath(QString::fromStdString(Dir()));
    list.show();
    list.SetNodeCheckMark(RowNamed(list, "old.txt"), csCheckedNormal);
    Select(list, {"old.txt"});
    ASSERT_TRUE(list.EditSelectedName());
    TypeName(list, QStringLiteral("new.txt"));
    ASSERT_TRUE(Exists(PathOf("new.txt")));

    MakeFile("old.txt"); // another item of the old name
    // Rereads the folder while keeping node states, which is what has to carry the mark over to
    // new.txt.
    ASSERT_TRUE(list.RefreshKeepingState(false));
    ASSERT_NE(RowNamed(list, "new.txt"), nullptr);
    EXPECT_EQ(list.GetNodeCheckMark(RowNamed(list, "new.txt")), csCheckedNormal);
    EXPECT_EQ(list.GetNodeCheckMark(RowNamed(list, "old.txt")), csUncheckedNormal);
    EXPECT_EQ(list.GetNodeCheckMark(RowNamed(list, "other.txt")), csUncheckedNormal);
}

// A change batch posted before a rename is committed waits in the shell notify manager and is
// applied once the edit has ended.
TEST_F(ExplorerCommands, ChangesPostedBeforeARenameAreAppliedAfterTheEdit)
{
    MakeFile("edit-me.txt");
    auto list = MakeList(Dir());
    list->show();
    Select(*list, {"edit-me.txt"});
    ASSERT_TRUE(list->EditSelectedName());
    MakeFile("meanwhile.txt");
    // The batch holds one UPDATEDIR event for Dir(). Its list is locked while the event is added
    // and unlocked after.
    auto batch = std::make_unique<TShellKitEventList>();
    TPIDLHolder folder(PathToPIDL(QString::fromStdString(Dir())));
    // The event is built in a unique_ptr and released into the list, which from then on holds it
    // as a raw pointer.
    batch->LockList().push_back(
        std::make_unique<TShellKitEvent>(TShellKitEventKind::UPDATEDIR, folder.Get(), nullptr).release());
    batch->UnlockList();
    batch->AddRef();
    // why: the reference goes with the message; whoever takes the message releases it.
    PostMessageTo(list.get(), TMessage{VM_SHELLEVENTS, reinterpret_cast<WPARAM>(batch.release()), 0, 0});
    // The queue length is read after posting but before the edit ends, so the later check expects
    // exactly one more batch in the manager.
    const int queuedBefore = ShellNotifyManager().QueuedCount();

    // Committing the rename ends the edit. The posted batch is then expected to have left the
    // tree's message queue for the shell notify manager.
    TypeName(*list, QStringLiteral("renamed.txt"));
    EXPECT_EQ(ShellNotifyManager().QueuedCount(), queuedBefore + 1) << "the batch waits in the manager";
    const std::vector<TMessage> stillPosted = TakePostedMessages(list.get(), VM_SHELLEVENTS);
    EXPECT_TRUE(stillPosted.empty()) << "nothing is left in the tree's queue";
    // Each message still posted carries a reference to its batch. Releasing it here keeps the
    // count balanced even when the expectation above fails.
    for (const TMessage& message : stillPosted)
        reinterpret_cast<TShellKitEventList*>(message.WParam)->Release();
    EXPECT_TRUE(Exists(PathOf("renamed.txt")));
    // meanwhile.txt was made during the edit and shows up only once the batch is applied.
    ASSERT_TRUE(WaitUntil([&] { return RowNamed(*list, "meanwhile.txt") != nullptr; }));
    EXPECT_NE(RowNamed(*list, "renamed.txt"), nullptr);
}

// Copy is chosen from the menu of an unselected row. The list is then marked tsCopyPending, and
// the row is not left selected after the menu closes.
TEST_F(ExplorerCommands, CopyFromTheContextMenuMarksTheItems)
{
    MakeFile("copied.txt");
    auto list = MakeList(Dir());
    list->show();
    ChooseFromMenu(*list, "copy");
    PLazyNode node = RowNamed(*list, "copied.txt");
    EXPECT_TRUE(list->ShowContextMenuAt(node, list->mapToGlobal(QPoint(20, 20))));
    EXPECT_TRUE(list->TreeStates().Contains(tsCopyPending));
    EXPECT_FALSE(list->GetNodeSelected(node)) << "a right click on an unselected item restores the selection after";
}

// Because "New Folder" already exists, CreateNewFolder returns "New Folder (1)". The directory is
// made, its name editor opens, and after cancelling the edit it is the only selected node.
TEST_F(ExplorerCommands, NewFolderIsCreatedSelectedAndEdited)
{
    MakeDir("New Folder");
    auto list = MakeList(Dir());
    list->show();
    // The folder is made in the list's root, passed by its absolute PIDL.
    const QString name = list->CreateNewFolder(list->RootNamespace()->AbsolutePIDL());
    EXPECT_EQ(name, "New Folder (1)");
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("New Folder (1)")));
    EXPECT_TRUE(list->EditorActive());
    list->CancelNodeEdit();
    const std::vector<PLazyNode> selected = list->CollectSelectedNodes(false);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(list->NodeNamespace(selected.front())->PathBytes(), PathOf("New Folder (1)"));
}

// A folder the explorer makes is announced to the change notifier, so every explorer hears of it,
// also one that watches no folder the change happened in.
TEST_F(ExplorerCommands, ANewFolderIsAnnouncedToTheOtherExplorers)
{
    // The live list watches only "watched", while the second list makes its new folder in
    // "target".
    MakeDir("watched");
    MakeDir("target");
    auto live = MakeList(PathOf("watched"), true);
    ASSERT_TRUE(live->ChangeNotifierOn());
    ASSERT_TRUE(WaitForWatches());
    std::vector<std::string> updated;
    // Records the file-system path of each UPDATEDIR event with a first PIDL that the live list
    // receives.
    live->OnShellNotify = [&](TCustomShellExplorerTree*, TShellKitEvent* event) {
        if (event->Kind == TShellKitEventKind::UPDATEDIR && event->PIDL1)
            updated.push_back(PIDLToFileSystemPath(event->PIDL1));
    };
    auto list = MakeList(PathOf("target"));
    list->show();
    EXPECT_EQ(list->CreateNewFolder(list->RootNamespace()->AbsolutePIDL()), "New Folder");
    list->CancelNodeEdit();
    // Waits up to 3000 ms for the path of target, a folder the live list does not watch.
    EXPECT_TRUE(WaitUntil(
        [&] { return std::find(updated.begin(), updated.end(), PathOf("target")) != updated.end(); }, 3000));
}

// Dropping the list's file onto a folder of the tree: Ctrl copies, Shift moves.
struct TDropCase {
    // Modifier state handed to OleDropped with the drop.
    TShiftState Keys;
    // Whether src/dragged.txt is expected to still exist after the drop.
    bool SourceRemains;
};

class ExplorerDrop : public ExplorerCommands, public ::testing::WithParamInterface<TDropCase> {};

TEST_P(ExplorerDrop, ListItemOntoTreeFolder)
{
    MakeFile("src/dragged.txt", "payload");
    MakeDir("dst");
    auto list = MakeList(PathOf("src"));
    TTestTreeview tree;
    tree.resize(400, 400);
    tree.SetActive(true);
    tree.SetRootFolderCustomPath(QString::fromStdString(Dir()));
    PLazyNode dst = RowNamed(tree, "dst", tree.FirstNodeRaw());
    ASSERT_NE(dst, nullptr);
    Select(*list, {"dragged.txt"});
    TNamespaceArray items = list->SelectedNamespaces();
    // DataObjectMulti is called on the first item with the whole array and builds one drag object
    // for all of them.
    std::unique_ptr<QMimeData> data = items.front()->DataObjectMulti(items);
    ASSERT_TRUE(data->hasUrls()) << "drags carry text/uri-list";
    // The drop point is the centre of dst's display rect. For example, Left 20, Right 80, Top 40,
    // Bottom 58 gives (50, 49).
    const TRect r = tree.NodeDisplayRect(dst, NoColumn, true);
    // Copy, move and link are all offered, so the modifier keys are what separate the copy case
    // from the move case.
    int effect = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    tree.OleDropped(data.get(), GetParam().Keys, {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}, effect);
    EXPECT_EQ(FileText(PathOf("dst/dragged.txt")), "payload");
    EXPECT_EQ(Exists(PathOf("src/dragged.txt")), GetParam().SourceRemains);
}

INSTANTIATE_TEST_SUITE_P(Modifiers, ExplorerDrop,
                         ::testing::Values(TDropCase{{ssCtrl}, true}, TDropCase{{ssShift}, false}));

TEST_F(ExplorerCommands, DropOnAFileOrTheEmptyAreaOfTheListGoesIntoTheShownFolder)
{
    MakeFile("outside/one.txt", "1");
    MakeFile("outside/two.txt", "2");
    MakeFile("shown/resident.txt", "r");
    auto source = MakeList(PathOf("outside"));
    auto list = MakeList(PathOf("shown"));
    // Selects the named file in the source list and drops its drag data on the shown list at `at`,
    // with Ctrl held.
    auto dropFile = [&](const std::string& name, TPoint at) {
        Select(*source, {name});
        TNamespaceArray items = source->SelectedNamespaces();
        std::unique_ptr<QMimeData> data = items.front()->DataObjectMulti(items);
        int effect = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        list->OleDropped(data.get(), {ssCtrl}, at, effect);
    };
    // The rect of resident.txt in column 0 gives a point that lies on a file row.
    const TRect row = list->NodeDisplayRect(RowNamed(*list, "resident.txt"), 0, true);
    dropFile("one.txt", {(row.Left + row.Right) / 2, (row.Top + row.Bottom) / 2});
    EXPECT_EQ(FileText(PathOf("shown/one.txt")), "1") << "a file takes no drops; its folder does";
    // (50, 300) lies well below the rows of the list, in its empty area.
    dropFile("two.txt", {50, 300});
    EXPECT_EQ(FileText(PathOf("shown/two.txt")), "2");
}

// Ctrl+Up and Ctrl+Down move only the focus, and Escape clears tsCopyPending. Ctrl+Shift+A turns
// the selection {a.txt} into {b.txt, c.txt}, and F2 opens the editor on the selection.
TEST_F(ExplorerCommands, KeysMoveTheFocusWithoutTheSelectionAndDropMarks)
{
    MakeFile("a.txt");
    MakeFile("b.txt");
    MakeFile("c.txt");
    auto list = MakeList(Dir());
    list->show();
    Select(*list, {"a.txt"});
    auto press = [&](WORD key, TShiftState shift) { list->FireKeyAction(key, shift); };
    press(VK_DOWN, {ssCtrl});
    EXPECT_EQ(list->FocusNode(), RowNamed(*list, "b.txt"));
    EXPECT_TRUE(list->GetNodeSelected(RowNamed(*list, "a.txt")));
    EXPECT_FALSE(list->GetNodeSelected(RowNamed(*list, "b.txt"))) << "Ctrl+Down moves only the focus";
    press(VK_UP, {ssCtrl});
    EXPECT_EQ(list->FocusNode(), RowNamed(*list, "a.txt"));

    press('C', {ssCtrl});
    EXPECT_TRUE(list->TreeStates().Contains(tsCopyPending));
    press(VK_ESCAPE, {});
    EXPECT_FALSE(list->TreeStates().Contains(tsCopyPending)) << "Escape drops the copy marks";

    press('A', {ssCtrl, ssShift});
    EXPECT_FALSE(list->GetNodeSelected(RowNamed(*list, "a.txt")));
    EXPECT_TRUE(list->GetNodeSelected(RowNamed(*list, "b.txt")));
    EXPECT_TRUE(list->GetNodeSelected(RowNamed(*list, "c.txt"))) << "Shift+Ctrl+A inverts the selection";

    Select(*list, {"c.txt"});
    press(VK_F2, {});
    EXPECT_TRUE(list->EditorActive());
    list->CancelNodeEdit();
}

// top/added is made after the tree has read top, so only the F3 reread can show it. open was
// expanded beforehand and must keep nsOpen.
TEST_F(ExplorerCommands, F3RereadsTheSelectedFolderAndKeepsWhatIsOpenInIt)
{
    MakeDir("top/open/inner");
    MakeDir("top/closed");
    TTestTreeview tree;
    tree.SetActive(true);
    tree.SetRootFolderCustomPath(QString::fromStdString(Dir()));
    ASSERT_TRUE(tree.BrowseToPath(QString::fromStdString(PathOf("top"))));
    tree.SetNodeExpanded(RowNamed(tree, "open", RowNamed(tree, "top", tree.FirstNodeRaw())), true);
    MakeDir("top/added");
    WORD key = VK_F3;
    TShiftState none;
    tree.FireKeyAction(key, none);
    PLazyNode top = RowNamed(tree, "top", tree.FirstNodeRaw());
    // The children are expected in name order: added, closed, open.
    EXPECT_EQ(RowNames(tree, top), (std::vector<std::string>{"added", "closed", "open"}));
    EXPECT_TRUE(RowNamed(tree, "open", top)->Has(nsOpen)) << "the folders open in it stay open";
}
