// What a node of the explorer holds and how it comes to be: every listed node and the root
// folder's node has a column manager of its own and the hidden root none; a tree that overrides
// FireEnumFolder decides which items become nodes on every way a folder is listed; and a node
// added later (a refresh, a new folder) gets an unchecked plain check box under toCheckSupport.

#include "ShellBrowsing/explorer/ExplorerTestSupport.h"

#include "TreeView/Source/core/LTOptions.h"

#include <filesystem>
#include <set>

namespace {

class ExplorerNodeArea : public TExplorerTest {};

// Leaves every ".txt" item out through the virtual operation alone (no OnEnumFolder handler).
class TTextlessList : public TTestListview {
public:
    using TTestListview::TTestListview;
    int Asked = 0;

protected:
    void FireEnumFolder(TNamespace* ns, bool& allowAsChild) override
    {
        ++Asked;
        TTestListview::FireEnumFolder(ns, allowAsChild);
        if (ns->DisplayNameInFolder().endsWith(QLatin1String(".txt")))
            allowAsChild = false;
    }
};

} // namespace

TEST_F(ExplorerNodeArea, ListedNodesAndTheRootFoldersNodeHaveTheirOwnColumnManagers)
{
    MakeDir("sub/inner");
    MakeDir("other");
    MakeFile("a.txt");

    auto list = MakeList(Dir());
    TColumnManager* manager = nullptr;
    EXPECT_FALSE(list->ColumnManagerOfNode(nullptr, manager));
    EXPECT_EQ(manager, nullptr);
    EXPECT_FALSE(list->ColumnManagerOfNode(list->HiddenRoot(), manager)) << "the hidden root holds a namespace only";
    std::set<TColumnManager*> managers;
    for (PLazyNode row = list->HiddenRoot()->ChildHead; row; row = row->NextLink) {
        ASSERT_TRUE(list->ColumnManagerOfNode(row, manager));
        managers.insert(manager);
    }
    EXPECT_EQ(managers.size(), 3u) << "one each";

    auto tree = MakeTree(Dir());
    PLazyNode rootFolder = tree->HiddenRoot()->ChildHead;
    ASSERT_NE(rootFolder, nullptr);
    ASSERT_TRUE(tree->ColumnManagerOfNode(rootFolder, manager)) << "the root folder's node";
    PLazyNode sub = RowNamed(*tree, "sub", rootFolder);
    ASSERT_NE(sub, nullptr);
    ASSERT_TRUE(tree->ColumnManagerOfNode(sub, manager));
    tree->SetNodeExpanded(sub, true);
    PLazyNode inner = RowNamed(*tree, "inner", sub);
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(tree->ColumnManagerOfNode(inner, manager)) << "a folder listed when expanded";
}

TEST_F(ExplorerNodeArea, AnOverriddenFireEnumFolderDecidesOnEveryWayAFolderIsListed)
{
    for (const bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "listed on the enumeration thread" : "listed at once");
        const std::string name = threaded ? "threaded" : "direct";
        const std::string folder = MakeDir(name);
        MakeFile(name + "/a.php");
        MakeFile(name + "/b.txt");
        TTextlessList list;
        WithoutThreads(list);
        list.SetThreadedEnum(threaded);
        bool handlerAsked = false;
        list.OnEnumFolder = [&](TCustomShellExplorerTree*, TNamespace*, bool&) { handlerAsked = true; };
        list.resize(700, 400);
        list.SetActive(true);
        list.SetRootFolderCustomPath(QString::fromStdString(folder));
        ASSERT_TRUE(WaitUntil([&] { return !list.Enumerating(); }));
        EXPECT_EQ(RowNames(list), (std::vector<std::string>{"a.php"}));
        EXPECT_TRUE(handlerAsked) << "the operation fires OnEnumFolder";

        // Items found by a refresh of the folder are asked too.
        MakeFile(name + "/c.txt");
        MakeFile(name + "/d.php");
        const int before = list.Asked;
        list.RefreshNodeChildren(list.HiddenRoot(), true);
        EXPECT_GT(list.Asked, before);
        EXPECT_EQ(RowNames(list), (std::vector<std::string>{"a.php", "d.php"}));
    }
}

TEST_F(ExplorerNodeArea, NodesAddedLaterGetAnUncheckedPlainCheckBoxUnderCheckSupport)
{
    MakeFile("listed.txt");
    for (const bool checks : {true, false}) {
        SCOPED_TRACE(checks ? "with check support" : "without");
        auto list = MakeList(Dir());
        list->show();
        TCustomLazyTreeOptions& options = list->TreeOptions();
        if (checks)
            options.SetMiscOptions(options.MiscOptions() + toCheckSupport);
        options.SetAutoOptions(options.AutoOptions() + toAutoTristateTracking);
        list->RebuildTree();
        PLazyNode listed = RowNamed(*list, "listed.txt");
        ASSERT_NE(listed, nullptr);
        list->EnsureNodeReady(listed, false);

        MakeFile(checks ? "added1.txt" : "added2.txt");
        list->RefreshNodeChildren(list->HiddenRoot(), true);
        PLazyNode added = RowNamed(*list, checks ? "added1.txt" : "added2.txt");
        ASSERT_NE(added, nullptr);
        list->EnsureNodeReady(added, false);
        EXPECT_EQ(list->GetNodeCheckKind(added), checks ? chkBox : chkNone);
        EXPECT_EQ(list->GetNodeCheckMark(added), csUncheckedNormal);
        // A listed one gets only a kind stored for its item: none here.
        EXPECT_EQ(list->GetNodeCheckKind(listed), chkNone);

        const QString made = list->CreateNewFolder(list->RootNamespace()->AbsolutePIDL(), QStringLiteral("fresh"));
        ASSERT_FALSE(made.isEmpty());
        list->CancelNodeEdit();
        PLazyNode folder = RowNamed(*list, made.toStdString());
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(list->GetNodeCheckKind(folder), checks ? chkBox : chkNone);
        std::filesystem::remove_all(PathOf(made.toStdString()));
    }
}
