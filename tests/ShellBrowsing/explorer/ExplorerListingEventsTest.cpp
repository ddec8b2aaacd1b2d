// What follows a folder listing: OnCustomNamespace after every listing of a folder (expanding,
// the list's background listing, a refresh), and the user's documents folder shown under the
// desktop with toForceShowMyDocuments.

#include "ShellBrowsing/explorer/ExplorerTestSupport.h"

#include "ShellBrowsing/Source/namespace/ShellLocations.h"

#include <filesystem>
#include <fstream>

namespace {

// Shares helpers that build desktop trees with or without the forced documents folder and count
// rows by name. TearDown removes the user-dirs file a test may have written, so no later test
// finds a documents folder already named.
class ExplorerListingEvents : public TExplorerTest {
protected:
    void TearDown() override
    {
        // The error_code overload of remove does not throw, so a test that never wrote the file
        // ends quietly here.
        std::error_code ignored;
        std::filesystem::remove(UserDirsFile(), ignored);
        TExplorerTest::TearDown();
    }

    // The tests expect DocumentsPath to follow what is written to this file under the fake home.
    static std::string UserDirsFile() { return FakeHome() + "/.config/user-dirs.dirs"; }

    // Names the documents folder as the desktop's user-dirs file does.
    static void SetDocumentsFolder(const std::string& valueInFile)
    {
        // create_directories does nothing when .config already exists, so a second call in one
        // test is harmless.
        std::filesystem::create_directories(FakeHome() + "/.config");
        // The temporary ofstream is flushed and closed at the end of the statement, so the file is
        // complete before the next line reads it; for "$HOME/Papers" the line written is
        // XDG_DOCUMENTS_DIR="$HOME/Papers".
        std::ofstream(UserDirsFile()) << "# written by the test\nXDG_DOCUMENTS_DIR=\"" << valueInFile << "\"\n";
    }

    // No custom root is set, so the tree's first node is the desktop, as the tests assert. The
    // folder option is set before SetActive, so the first listing is already made with it.
    static std::unique_ptr<TTestTreeview> DesktopTree(bool forceDocuments)
    {
        auto tree = std::make_unique<TTestTreeview>();
        WithoutThreads(*tree);
        TVETFolderOptions folders = tree->VETFolderOptions();
        if (forceDocuments)
            folders.Include(toForceShowMyDocuments);
        else
            folders.Exclude(toForceShowMyDocuments);
        tree->SetVETFolderOptions(folders);
        tree->resize(300, 400);
        tree->SetActive(true);
        return tree;
    }

    // Counts rather than checks presence, so an entry doubled by a refresh shows as 2 instead of
    // passing.
    static int CountNamed(TCustomShellExplorerTree& tree, PLazyNode parent, const std::string& name)
    {
        int count = 0;
        for (const std::string& shown : RowNames(tree, parent))
            count += shown == name;
        return count;
    }
};

} // namespace

TEST_F(ExplorerListingEvents, CustomNamespaceFollowsEveryListingOfAFolder)
{
    MakeDir("a/inner");
    MakeDir("b");
    auto tree = std::make_unique<TTestTreeview>();
    WithoutThreads(*tree);
    std::vector<PLazyNode> listed;
    std::vector<std::size_t> childrenThen;
    // Records each parent the event reports and its child count at that moment, so the test can
    // tell the event came after the items were added.
    tree->OnCustomNamespace = [&](TCustomShellExplorerTree* sender, PLazyNode parent) {
        EXPECT_EQ(sender, tree.get());
        listed.push_back(parent);
        childrenThen.push_back(parent->NumChildren);
    };
    tree->resize(300, 400);
    tree->SetActive(true);
    // Setting the root lists it once; the last event is for the root, which then holds a and b,
    // giving 2.
    tree->SetRootFolderCustomPath(QString::fromStdString(Dir()));
    PLazyNode root = tree->FirstNodeRaw();
    ASSERT_NE(root, nullptr);
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed.back(), root);
    EXPECT_EQ(childrenThen.back(), 2u) << "the folder's items are there when the event comes";

    // Cleared so that only the events of the expansion are compared; exactly one event for a is
    // expected, none for inner, which stays unexpanded.
    listed.clear();
    PLazyNode a = RowNamed(*tree, "a", root);
    tree->SetNodeExpanded(a, true);
    EXPECT_EQ(listed, std::vector<PLazyNode>{a});

    listed.clear();
    tree->RefreshNodeChildren(root, true);
    EXPECT_EQ(listed, std::vector<PLazyNode>{root}) << "a refresh lists the folder again";

    // The list reads its folder on the enumeration thread; the event comes after its end.
    auto list = std::make_unique<TTestListview>();
    WithoutThreads(*list);
    std::vector<std::size_t> listRows;
    list->OnCustomNamespace = [&](TCustomShellExplorerTree*, PLazyNode parent) {
        // A list reports its hidden root as the listed parent, not a visible node.
        EXPECT_EQ(parent, list->HiddenRoot());
        listRows.push_back(parent->NumChildren);
    };
    list->resize(700, 400);
    list->SetActive(true);
    list->SetRootFolderCustomPath(QString::fromStdString(Dir()));
    // Waits for both the end of enumeration and at least one event; a timeout makes the assertion
    // fail.
    ASSERT_TRUE(WaitUntil([&] { return !list->Enumerating() && !listRows.empty(); }));
    EXPECT_EQ(listRows.back(), 2u);
}

TEST_F(ExplorerListingEvents, ForcedDocumentsFolderShowsOnceUnderTheDesktop)
{
    std::filesystem::create_directories(FakeHome() + "/Papers");
    SetDocumentsFolder("$HOME/Papers");
    // Checks that $HOME was replaced by the fake home before any tree is built.
    ASSERT_EQ(DocumentsPath(), FakeHome() + "/Papers");

    auto plain = DesktopTree(false);
    PLazyNode desktop = plain->FirstNodeRaw();
    ASSERT_NE(desktop, nullptr);
    ASSERT_TRUE(plain->NodeNamespace(desktop)->IsDesktop());
    EXPECT_EQ(CountNamed(*plain, desktop, "Papers"), 0) << "the desktop does not list it by itself";

    auto forced = DesktopTree(true);
    desktop = forced->FirstNodeRaw();
    ASSERT_EQ(CountNamed(*forced, desktop, "Papers"), 1);
    PLazyNode papers = RowNamed(*forced, "Papers", desktop);
    // The added row is the real folder: its namespace path is the fake home's Papers.
    EXPECT_EQ(forced->NodeNamespace(papers)->PathBytes(), FakeHome() + "/Papers");

    int removed = 0;
    forced->OnNamespaceStructureChange = [&](TCustomShellExplorerTree*, PLazyNode, TNamespace*,
                                             TNamespaceStructureChange change) {
        // Only deletes are counted; a drop and re-add of the forced entry during the refresh would
        // raise this.
        removed += change == TNamespaceStructureChange::nscDelete;
    };
    forced->RefreshNodeChildren(desktop, true);
    EXPECT_EQ(CountNamed(*forced, desktop, "Papers"), 1) << "a refresh neither drops nor doubles it";
    EXPECT_EQ(removed, 0);

    // Inside a folder other than the desktop nothing is added.
    PLazyNode home = RowNamed(*forced, HomeDisplayName().toStdString(), desktop);
    ASSERT_NE(home, nullptr);
    forced->SetNodeExpanded(home, true);
    // Papers is a real child of home, so 1 here means the forced entry was not added a second time
    // inside home.
    EXPECT_EQ(CountNamed(*forced, home, "Papers"), 1) << "only the home folder's own entry";
}

TEST_F(ExplorerListingEvents, NoDocumentsFolderAddsNothing)
{
    // The user-dirs file names the home folder itself: there is no documents folder of its own.
    SetDocumentsFolder("$HOME/");
    // A documents entry naming home itself gives an empty DocumentsPath, which leaves the forced
    // option nothing to add.
    ASSERT_EQ(DocumentsPath(), "");
    auto plain = DesktopTree(false);
    auto forced = DesktopTree(true);
    // The desktop rows of both trees must match in names and order.
    EXPECT_EQ(RowNames(*forced, forced->FirstNodeRaw()), RowNames(*plain, plain->FirstNodeRaw()));
}

TEST_F(ExplorerListingEvents, FolderOptionsChangedOnALiveTreeRebuildIt)
{
    std::filesystem::create_directories(FakeHome() + "/Papers");
    SetDocumentsFolder("$HOME/Papers");
    auto tree = DesktopTree(false);
    ASSERT_EQ(CountNamed(*tree, tree->FirstNodeRaw(), "Papers"), 0);
    int rebuilds = 0;
    tree->OnRootRebuild = [&](TCustomShellExplorerTree*) { ++rebuilds; };

    TVETFolderOptions folders = tree->VETFolderOptions();
    folders.Include(toForceShowMyDocuments);
    tree->SetVETFolderOptions(folders);
    // Turning the option on rebuilds the root once instead of waiting for the next listing.
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(CountNamed(*tree, tree->FirstNodeRaw(), "Papers"), 1) << "shown at once, not at the next listing";
    folders.Exclude(toForceShowMyDocuments);
    tree->SetVETFolderOptions(folders);
    EXPECT_EQ(CountNamed(*tree, tree->FirstNodeRaw(), "Papers"), 0);

    // The root folder's own node comes and goes with toHideRootFolder.
    MakeDir("inside");
    // With a custom root the tree has one top row, the root folder's own node.
    tree->SetRootFolderCustomPath(QString::fromStdString(Dir()));
    ASSERT_EQ(RowNames(*tree).size(), 1u);
    folders.Include(toHideRootFolder);
    tree->SetVETFolderOptions(folders);
    // Hiding the root folder moves its children up to the top level.
    EXPECT_EQ(RowNames(*tree), std::vector<std::string>{"inside"});
    folders.Exclude(toHideRootFolder);
    tree->SetVETFolderOptions(folders);
    ASSERT_EQ(RowNames(*tree).size(), 1u);
    EXPECT_EQ(RowNames(*tree, tree->FirstNodeRaw()), std::vector<std::string>{"inside"});

    // Options that only change how nodes look rebuild nothing.
    rebuilds = 0;
    folders.Include(toShowOpenIconOnSelect);
    tree->SetVETFolderOptions(folders);
    // Set twice so that neither the change nor a repeat of the same set may rebuild.
    tree->SetVETFolderOptions(folders);
    EXPECT_EQ(rebuilds, 0);
}
