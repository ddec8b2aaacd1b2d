// The items' context menu of the explorers: which items a right click or the menu key shows it
// for, what becomes of the selection afterwards, the entries it offers and the commands it runs.

#include "ShellBrowsing/explorer/MenuTestSupport.h"
#include "ShellBrowsing/operations/OperationsTestSupport.h"

#include "ShellBrowsing/Source/operations/ShellClipboard.h"

#include "TreeView/Source/strings/LTStringEditLink.h"

#include "Platform/controls/Menus.h"
#include "Platform/graphics/ImgList.h"

#include <algorithm>

namespace {

// Fixture whose ShownList makes a visible list of Dir(). Its hooks record the selection each time
// the menu shows (ShownFor) and the verb and result of each command run (Ran).
class ExplorerContextMenu : public TExplorerTest {
protected:
    std::unique_ptr<TTestListview> ShownList()
    {
        auto list = MakeList(Dir());
        list->show();
        // Waits until the window is exposed, so clicks at row positions land on a laid-out,
        // visible list.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(list.get()));
        list->OnContextMenuShow = [this](TCustomShellExplorerTree* tree, TNamespace*, QMenu*, bool&) {
            // Cleared on each show, so ShownFor holds the selection of the latest menu only.
            ShownFor.clear();
            for (TNamespace* item : tree->SelectedNamespaces())
                ShownFor.push_back(item->DisplayNameInFolder().toStdString());
            // Sorted so that the expectations do not depend on selection order.
            std::sort(ShownFor.begin(), ShownFor.end());
        };
        list->OnContextMenuAfterCmd = [this](TCustomShellExplorerTree*, TNamespace*, const QString& verb, int,
                                             bool succeeded) { Ran.push_back({verb.toStdString(), succeeded}); };
        return list;
    }
    static std::vector<std::string> SelectedNames(TCustomShellExplorerTree& tree)
    {
        std::vector<std::string> names;
        for (TNamespace* item : tree.SelectedNamespaces())
            names.push_back(item->DisplayNameInFolder().toStdString());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Returns an empty string when the focus node has no namespace.
    static std::string FocusName(TCustomShellExplorerTree& tree)
    {
        TNamespace* ns = tree.NodeNamespace(tree.FocusNode());
        return ns ? ns->DisplayNameInFolder().toStdString() : std::string();
    }

    std::vector<std::string> ShownFor;
    std::vector<std::pair<std::string, bool>> Ran;
};

} // namespace

// With b and c selected, a right click on a shows the menu for a alone. Copy then puts only a's
// path on the clipboard, after which b and c are selected again with focus on b.
TEST_F(ExplorerContextMenu, RightClickOnAnUnselectedFileShowsItsMenuAloneAndGivesTheSelectionBack)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        MakeFile(name);
    auto list = ShownList();
    SelectRows(*list, {"b.txt", "c.txt"});
    TPopupPicker picker("zentuVerb", QStringLiteral("copy"));
    RightClick(*list, NamePoint(*list, RowNamed(*list, "a.txt")));
    EXPECT_EQ(picker.Shown, 1);
    EXPECT_EQ(ShownFor, std::vector<std::string>{"a.txt"});
    EXPECT_EQ(Ran, (std::vector<std::pair<std::string, bool>>{{"copy", true}}));
    std::vector<std::string> copied;
    // Starts true, so the expectation that ClipboardFiles reports a copy rather than a cut is
    // meaningful.
    bool cut = true;
    ASSERT_TRUE(ShellClipboard::ClipboardFiles(copied, cut));
    EXPECT_EQ(copied, std::vector<std::string>{PathOf("a.txt")});
    EXPECT_FALSE(cut);
    EXPECT_EQ(SelectedNames(*list), (std::vector<std::string>{"b.txt", "c.txt"}));
    EXPECT_EQ(FocusName(*list), "b.txt");
    // No right-click state may be left active once the menu is done.
    EXPECT_FALSE(list->ContextMenuManager().RightClickActive());
}

// A right click on b inside a three-item selection shows the menu for all three. Link makes a
// "(link)" entry beside each one, and the selection stays as it was.
TEST_F(ExplorerContextMenu, RightClickInsideASelectionShowsTheMenuOfAllAndRunsItOnAll)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        MakeFile(name);
    auto list = ShownList();
    SelectRows(*list, {"a.txt", "b.txt", "c.txt"});
    TPopupPicker picker("zentuVerb", QStringLiteral("link"));
    RightClick(*list, NamePoint(*list, RowNamed(*list, "b.txt")));
    EXPECT_EQ(ShownFor, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    for (const char* name : {"a (link).txt", "b (link).txt", "c (link).txt"})
        EXPECT_TRUE(IsLinkEntry(PathOf(name))) << name;
    EXPECT_EQ(SelectedNames(*list), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
}

// What stays selected after the menu of a right click on an unselected file closed unused.
struct TRightSelectCase {
    // Whether toRightButtonSelect is included in the misc options.
    bool RightButtonSelect;
    // Sorted names expected to be selected after the menu closes unused.
    std::vector<std::string> SelectedAfter;
};

class ExplorerRightButtonSelect : public ExplorerContextMenu, public ::testing::WithParamInterface<TRightSelectCase> {};

// No entry is chosen, so only the option decides the outcome. Without it b.txt stays selected, and
// with it a.txt does, per the instantiated cases.
TEST_P(ExplorerRightButtonSelect, DecidesWhetherTheClickedFileStaysSelected)
{
    MakeFile("a.txt");
    MakeFile("b.txt");
    auto list = ShownList();
    TVETMiscOptions misc = list->VETMiscOptions();
    if (GetParam().RightButtonSelect)
        misc.Include(toRightButtonSelect);
    list->SetVETMiscOptions(misc);
    SelectRows(*list, {"b.txt"});
    TPopupPicker picker("zentuVerb", QVariant());
    RightClick(*list, NamePoint(*list, RowNamed(*list, "a.txt")));
    EXPECT_EQ(picker.Shown, 1);
    EXPECT_EQ(SelectedNames(*list), GetParam().SelectedAfter);
}

INSTANTIATE_TEST_SUITE_P(Options, ExplorerRightButtonSelect,
                         ::testing::Values(TRightSelectCase{false, {"b.txt"}}, TRightSelectCase{true, {"a.txt"}}));

// Runs once with the link entry kept and once with it removed by toRemoveContextMenuShortCut.
TEST_F(ExplorerContextMenu, TheLinkEntryGoesWithItsSeparatorWhenTheExplorerHidesIt)
{
    MakeFile("a.txt");
    auto list = ShownList();
    for (const bool hide : {false, true}) {
        SCOPED_TRACE(hide);
        TVETMiscOptions misc = list->VETMiscOptions();
        if (hide)
            misc.Include(toRemoveContextMenuShortCut);
        else
            misc.Exclude(toRemoveContextMenuShortCut);
        list->SetVETMiscOptions(misc);
        TPopupPicker picker("zentuVerb", QVariant());
        RightClick(*list, NamePoint(*list, RowNamed(*list, "a.txt")));
        ASSERT_EQ(picker.Shown, 1);
        const bool hasLink = std::count(picker.Verbs.begin(), picker.Verbs.end(), QStringLiteral("link")) == 1;
        EXPECT_EQ(hasLink, !hide);
        // Starting at 1, each entry is compared with the one before it. Two "-" entries in a row
        // would mean a separator was left behind with nothing between.
        for (std::size_t i = 1; i < picker.Entries.size(); ++i)
            EXPECT_FALSE(picker.Entries[i] == "-" && picker.Entries[i - 1] == "-") << "two separators at " << i;
        // The standard verbs must each appear exactly once in both runs.
        for (const char* verb : {"open", "cut", "copy", "delete", "rename", "properties"})
            EXPECT_EQ(std::count(picker.Verbs.begin(), picker.Verbs.end(), QString::fromLatin1(verb)), 1) << verb;
    }
}

// Rename from the menu of the unselected a.txt must keep the editor open on a.txt. The commit then
// renames a.txt and leaves the earlier selection b.txt untouched.
TEST_F(ExplorerContextMenu, RenameFromTheMenuOfAnUnselectedFileEditsThatFile)
{
    MakeFile("a.txt");
    MakeFile("b.txt");
    auto list = ShownList();
    SelectRows(*list, {"b.txt"});
    TPopupPicker picker("zentuVerb", QStringLiteral("rename"));
    RightClick(*list, NamePoint(*list, RowNamed(*list, "a.txt")));
    ASSERT_TRUE(list->EditorActive()) << "the earlier selection must not come back and end the edit";
    EXPECT_EQ(FocusName(*list), "a.txt");
    TLTEdit* edit = list->findChild<TLTEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->SetEditText("renamed.txt");
    edit->document()->setModified(true);
    list->FinishNodeEdit();
    EXPECT_TRUE(Exists(PathOf("renamed.txt")));
    EXPECT_FALSE(Exists(PathOf("a.txt")));
    EXPECT_TRUE(Exists(PathOf("b.txt")));
}

// The menu key shows the menu for the selection b and c, placed beside b, its first item.
TEST_F(ExplorerContextMenu, MenuKeyShowsTheMenuOfTheSelectionBesideItsFirstItem)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        MakeFile(name);
    auto list = ShownList();
    SelectRows(*list, {"b.txt", "c.txt"});
    list->setFocus();
    TPopupPicker picker("zentuVerb", QVariant());
    QTest::keyClick(list.get(), Qt::Key_Menu);
    ASSERT_EQ(picker.Shown, 1);
    EXPECT_EQ(ShownFor, (std::vector<std::string>{"b.txt", "c.txt"}));
    PLazyNode first = RowNamed(*list, "b.txt");
    const TRect row = list->NodeDisplayRect(first, NoColumn, false);
    // The point is half an image width into the row and halfway down it, mapped to the screen. For
    // example, Left 4, Top 20, Bottom 38 and width 16 give client point (12, 29).
    const TPoint expected = list->ClientToScreen({row.Left + list->Images()->Width() / 2, (row.Top + row.Bottom) / 2});
    EXPECT_EQ(list->ContextMenuManager().MenuPointForNode(first).ToQt(), expected.ToQt());
    EXPECT_EQ(picker.ShownAt, expected.ToQt());
    EXPECT_EQ(SelectedNames(*list), (std::vector<std::string>{"b.txt", "c.txt"}));
}

// A right click must report the highlighted entry for the clicked item, while the menu key's menu
// must report nothing.
TEST_F(ExplorerContextMenu, TheHighlightedEntryIsReportedForTheMenuOfARightClickOnly)
{
    MakeFile("a.txt");
    MakeFile("b.txt");
    auto list = ShownList();
    std::vector<std::string> reported;
    list->OnContextMenuItemChange = [&](TCustomShellExplorerTree*, TNamespace* item, int, QMenu*, bool) {
        reported.push_back(item->DisplayNameInFolder().toStdString());
    };
    {
        // Each picker is scoped to a single menu.
        TPopupPicker picker("zentuVerb", QStringLiteral("copy"));
        RightClick(*list, NamePoint(*list, RowNamed(*list, "a.txt")));
        ASSERT_EQ(picker.Shown, 1);
    }
    ASSERT_FALSE(reported.empty()) << "the chosen entry was highlighted first";
    EXPECT_EQ(reported.front(), "a.txt");
    reported.clear();
    SelectRows(*list, {"b.txt"});
    list->setFocus();
    {
        TPopupPicker picker("zentuVerb", QStringLiteral("copy"));
        QTest::keyClick(list.get(), Qt::Key_Menu);
        ASSERT_EQ(picker.Shown, 1);
    }
    EXPECT_TRUE(reported.empty()) << "the keyboard's menu names no item";
}

// In a read-only explorer, neither the right click nor the menu key may show a menu. qWait(100)
// gives a late menu time to appear.
TEST_F(ExplorerContextMenu, AReadOnlyExplorerShowsNoMenu)
{
    MakeFile("a.txt");
    auto list = ShownList();
    TVETMiscOptions misc = list->VETMiscOptions();
    misc.Include(toVETReadOnly);
    list->SetVETMiscOptions(misc);
    SelectRows(*list, {"a.txt"});
    TPopupPicker picker("zentuVerb", QVariant());
    RightClick(*list, NamePoint(*list, RowNamed(*list, "a.txt")));
    QTest::keyClick(list.get(), Qt::Key_Menu);
    QTest::qWait(100);
    EXPECT_EQ(picker.Shown, 0);
    EXPECT_TRUE(ShownFor.empty());
}

TEST_F(ExplorerContextMenu, RightClickingAnotherFolderOfTheTreeLeavesTheListWhereItWas)
{
    MakeFile("one/in-one.txt");
    MakeFile("two/in-two.txt");
    TTestTreeview tree;
    tree.resize(300, 400);
    tree.SetActive(true);
    tree.SetRootFolderCustomPath(QString::fromStdString(Dir()));
    TTestListview list;
    list.SetActive(true);
    // Tree and list are linked both ways, so selecting a tree folder makes the list show it.
    tree.SetShellExplorerListview(&list);
    list.SetShellExplorerTreeview(&tree);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    PLazyNode root = tree.FirstNodeRaw();
    tree.SetNodeExpanded(root, true);
    PLazyNode one = RowNamed(tree, "one", root);
    ASSERT_NE(one, nullptr);
    tree.SetNodeSelected(one, true);
    tree.AssignFocusedNode(one);
    ASSERT_TRUE(WaitUntil([&] { return ShownFolder(list) == PathOf("one"); }));
    int rebuilds = 0;
    // The counter is set only after the list shows one, so it counts only rebuilds that follow the
    // right click.
    list.OnRootRebuild = [&](TCustomShellExplorerTree*) { ++rebuilds; };
    TPopupPicker picker("zentuVerb", QVariant());
    RightClick(tree, NamePoint(tree, RowNamed(tree, "two", root)));
    EXPECT_EQ(picker.Shown, 1);
    // Gives any delayed switch of the list time to happen before the count is checked.
    QTest::qWait(200);
    EXPECT_EQ(rebuilds, 0) << "the list never went to the right-clicked folder and back";
    EXPECT_EQ(ShownFolder(list), PathOf("one"));
    EXPECT_TRUE(tree.GetNodeSelected(one));
}

// The application's own commands join the items' menu in a submenu under the caption the
// explorer is given.
TEST_F(ExplorerContextMenu, TheApplicationsCommandsComeInASubmenuUnderItsCaption)
{
    MakeFile("a.txt");
    auto list = ShownList();
    TPopupMenu popup(nullptr);
    auto* item = new TMenuItem(&popup);
    item->SetCaption("Upload");
    popup.Items()->Add(item);
    // The submenu is expected as the last entry, with a separator just before it.
    list->SetShellContextSubMenu(&popup);
    list->SetShellContextSubMenuCaption(QStringLiteral("Project"));
    EXPECT_EQ(list->ShellContextSubMenuCaption(), QStringLiteral("Project"));
    TPopupPicker picker("zentuVerb", QVariant());
    RightClick(*list, NamePoint(*list, RowNamed(*list, "a.txt")));
    ASSERT_EQ(picker.Shown, 1);
    ASSERT_GE(picker.Entries.size(), 2u);
    EXPECT_EQ(picker.Entries.back(), QStringLiteral("Project"));
    EXPECT_EQ(picker.Entries[picker.Entries.size() - 2], QStringLiteral("-"));
    // The popup is a local declared after the list and is destroyed first, so the list is cleared
    // of it beforehand.
    list->SetShellContextSubMenu(nullptr);
}

// The items have the shell's menu; beside an item's name the row keeps the application's own.
TEST_F(ExplorerContextMenu, RightClickingBesideAnItemsNameShowsTheApplicationsMenu)
{
    // The application's menu answers right clicks in the empty part of the row, and the name keeps
    // the shell's menu.
    MakeFile("a.txt");
    auto list = ShownList();
    QMenu mine;
    mine.addAction(QStringLiteral("Mine"));
    list->OnGetPopupMenu = [&](TBaseLazyTree*, PLazyNode, TColumnIndex, TPoint, bool&, QMenu*& menu) { menu = &mine; };
    PLazyNode a = RowNamed(*list, "a.txt");
    ASSERT_NE(a, nullptr);
    const TRect label = list->NodeDisplayRect(a, 0, true);
    const TRect cell = list->NodeDisplayRect(a, 0, false);
    // At least 20 px between the label's right edge and the cell's, so a point 10 px inside the
    // cell edge misses the name.
    ASSERT_GT(cell.Right - label.Right, 20) << "room beside the name";
    {
        TPopupPicker picker("zentuVerb", QVariant());
        RightClick(*list, QPoint(cell.Right - 10, (cell.Top + cell.Bottom) / 2));
        // The result is not asserted; the entries check that follows reports a missing menu.
        WaitUntil([&] { return picker.Shown > 0; }, 2000);
        EXPECT_EQ(picker.Entries, std::vector<QString>{QStringLiteral("Mine")});
    }
    {
        TPopupPicker picker("zentuVerb", QVariant());
        RightClick(*list, NamePoint(*list, a));
        EXPECT_EQ(picker.Shown, 1);
        EXPECT_NE(picker.Entries, std::vector<QString>{QStringLiteral("Mine")}) << "the name has the item's menu";
    }
}
