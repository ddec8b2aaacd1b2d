// The recently-used list and the bookmarks as root folders: the local items each list names and
// that are there, named as the list names them, that the folder neither renames nor deletes;
// the lists read from their files, also when damaged; and a folder that follows its list's file.

#include "ShellBrowsing/explorer/ExplorerTestSupport.h"

#include "ShellBrowsing/Source/namespace/ListedItems.h"
#include "ShellBrowsing/Source/namespace/ShellLocations.h"

#include "support/MutationFuzzer.h"

#include <QGuiApplication>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class ExplorerListedFolders : public TExplorerTest {
protected:
    // Both list files are removed even when the test wrote only one, so no later test reads a
    // leftover list; removing a missing file is not an error.
    void TearDown() override
    {
        std::filesystem::remove(RecentListPath());
        std::filesystem::remove(BookmarksListPath());
        TExplorerTest::TearDown();
    }

    static void WriteList(const std::string& path, const std::string& text)
    {
        // Creates the list's folder if it is missing, as on a fresh home directory.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // As the desktop writes it: a new file put in place of the old one.
        const std::string next = path + ".new";
        std::ofstream(next, std::ios::binary) << text;
        // Written to a ".new" file and renamed over the list, so a watcher sees the file replaced
        // and never reads it half written.
        ASSERT_EQ(std::rename(next.c_str(), path.c_str()), 0);
    }

    // The path is not percent-escaped; a test that needs an escaped name builds the URI by hand,
    // as with "a%20b.php".
    std::string Uri(const std::string& name) const { return "file://" + PathOf(name); }
};

// Builds a recently-used document with one bookmark element per href, each with the same fixed
// metadata; hrefs are inserted as given, so callers pass them already escaped.
std::string Xbel(const std::vector<std::string>& hrefs)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"\n"
                       "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\">\n";
    for (const std::string& href : hrefs)
        text += "  <bookmark href=\"" + href + "\" added=\"2026-01-02T10:00:00Z\" modified=\"2026-01-02T10:00:00Z\" "
                "visited=\"2026-01-02T10:00:00Z\">\n    <info><metadata owner=\"http://freedesktop.org\">"
                "<bookmark:applications><bookmark:application name=\"gedit\" exec=\"gedit %u\" "
                "modified=\"2026-01-02T10:00:00Z\" count=\"1\"/></bookmark:applications></metadata></info>\n"
                "  </bookmark>\n";
    return text + "</xbel>\n";
}

} // namespace

TEST_F(ExplorerListedFolders, RecentShowsTheLocalFilesOfTheListThatAreThere)
{
    MakeFile("notes.txt");
    MakeFile("a b.php");
    MakeFile("site/index.php");
    // A present file, a missing one, a web page, an escaped name, a folder, a repeat of the first
    // file, and a URI naming another host.
    WriteList(RecentListPath(), Xbel({Uri("notes.txt"), Uri("gone.txt"), "https://example.invalid/page.html",
                                      "file://" + PathOf("a%20b.php"), Uri("site"), Uri("notes.txt"),
                                      "file://elsewhere.invalid" + PathOf("notes.txt")}));
    TTestListview list;
    WithoutThreads(list);
    list.SetActive(true);
    list.SetRootFolder(TRootFolder::rfRecent);
    ASSERT_NE(list.RootNamespace(), nullptr);
    EXPECT_EQ(list.RootNamespace()->DisplayNameNormal().toStdString(), "Recent");
    EXPECT_EQ(list.RootNamespace()->ParsingPath().toStdString(), "recent:///");
    // Only three rows remain: the missing file, the web page and the foreign host are dropped, and
    // the repeated notes.txt shows once; "a%20b.php" appears unescaped.
    EXPECT_EQ(RowNames(list), (std::vector<std::string>{"site", "a b.php", "notes.txt"}));

    // The rows are the files themselves, but the list's: nothing there renames or deletes them.
    TNamespace* notes = list.NodeNamespace(RowNamed(list, "notes.txt"));
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->PathBytes(), PathOf("notes.txt"));
    EXPECT_TRUE(notes->IsFileSystemItem());
    EXPECT_FALSE(notes->CanDeleteItem());
    EXPECT_FALSE(notes->CanRenameItem());
    EXPECT_FALSE(notes->CanMoveItem());
    // Copying is still allowed, so the file can be dragged or copied out of the list.
    EXPECT_TRUE(notes->CanCopyItem());
}

TEST_F(ExplorerListedFolders, FavoritesShowTheBookmarkedFoldersByTheirLabelsAndOpenThem)
{
    MakeFile("site/index.php");
    MakeFile("site/lib/util.php");
    MakeDir("plain");
    // The first line has a label after the space, the second ends in CRLF, the sftp line is not
    // local, the empty line is blank, and the last names a missing folder.
    WriteList(BookmarksListPath(), Uri("site") + " My web site\n" + Uri("plain") + "\r\nsftp://host.invalid/x Remote\n\n"
                                       + Uri("missing") + " Gone\n");
    TTestTreeview tree;
    WithoutThreads(tree);
    tree.SetFileObjects({TFileObject::foFolders, TFileObject::foNonFolders});
    tree.SetVETFolderOptions({toFoldersExpandable, toHideRootFolder});
    tree.SetActive(true);
    tree.SetRootFolder(TRootFolder::rfFavorites);
    ASSERT_NE(tree.RootNamespace(), nullptr);
    EXPECT_EQ(tree.RootNamespace()->DisplayNameNormal().toStdString(), "Bookmarks");
    // The label replaces the folder name where one is given; "plain" has none and keeps its own
    // name.
    EXPECT_EQ(RowNames(tree), (std::vector<std::string>{"My web site", "plain"}));

    // A bookmarked folder opens as the folder it names.
    PLazyNode site = RowNamed(tree, "My web site");
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(tree.NodeNamespace(site)->PathBytes(), PathOf("site"));
    tree.SetNodeExpanded(site, true);
    // Expanded, the bookmark lists the real folder's contents: the subfolder lib, then index.php.
    EXPECT_EQ(RowNames(tree, site), (std::vector<std::string>{"lib", "index.php"}));
    TNamespace* index = tree.NodeNamespace(RowNamed(tree, "index.php", site));
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->PathBytes(), PathOf("site/index.php"));
    // Unlike the listed rows themselves, files inside a bookmarked folder may be deleted.
    EXPECT_TRUE(index->CanDeleteItem()) << "inside a bookmarked folder the files are the folder's";
}

TEST_F(ExplorerListedFolders, AFolderFollowsItsListsFile)
{
    MakeDir("first");
    MakeDir("second");
    WriteList(BookmarksListPath(), Uri("first") + "\n");
    auto list = std::make_unique<TTestListview>();
    list->resize(700, 400);
    list->SetActive(true);
    list->SetRootFolder(TRootFolder::rfFavorites);
    // The notifier must be on and its watches in place before the file is rewritten, or the change
    // could be missed.
    ASSERT_TRUE(list->ChangeNotifierOn());
    ASSERT_TRUE(WaitForWatches());
    EXPECT_EQ(RowNames(*list), std::vector<std::string>{"first"});

    WriteList(BookmarksListPath(), Uri("first") + "\n" + Uri("second") + " Second one\n");
    // The new row shows by its label, "Second one", once the notifier reacts to the replaced file.
    ASSERT_TRUE(WaitUntil([&] { return RowNamed(*list, "Second one") != nullptr; }));
    // Other files beside the list change nothing.
    MakeFile("unrelated.txt");
    // Another file is written beside the list; only changes to the list file itself should matter.
    std::ofstream(std::filesystem::path(BookmarksListPath()).parent_path() / "other", std::ios::binary) << "x";
    WriteList(BookmarksListPath(), Uri("second") + " Second one\n");
    // Waits for first to leave the view after the list is rewritten without it.
    ASSERT_TRUE(WaitUntil([&] { return RowNamed(*list, "first") == nullptr; }));
    EXPECT_EQ(RowNames(*list), std::vector<std::string>{"Second one"});
}

TEST(ListedItems, URIsListsAndDamage)
{
    struct TCase {
        const char* Uri;
        // An empty string here means the URI gives no local path.
        const char* Path; // "" for no local path
    };
    // Cases: localhost is taken as local, the scheme is case-insensitive, escapes decode to raw
    // bytes even when they are not valid UTF-8, dot segments are resolved and the query and
    // fragment dropped, while another host, no slashes, an encoded NUL, another scheme and the
    // empty string give no path.
    const TCase uris[] = {
        {"file:///home/u/a.txt", "/home/u/a.txt"},
        {"file://localhost/home/u/a%20b.txt", "/home/u/a b.txt"},
        {"FILE:///x/%C3%A4", "/x/\xC3\xA4"},
        {"file:///x/%FF", "/x/\xFF"},
        {"file:///x/../y/./z?query#part", "/y/z"},
        {"file://host.invalid/x", ""},
        {"file:x", ""},
        {"file:///x%00y", ""},
        {"https://example.invalid/x", ""},
        {"", ""},
    };
    for (const TCase& c : uris)
        EXPECT_EQ(LocalPathOfURI(c.Uri), c.Path) << c.Uri;

    // A list cut off in the middle keeps what came before the damage.
    const std::string xbel = "<xbel><bookmark href=\"file:///a\"/><folder><bookmark href=\"file:///b\"/></folder>"
                             "<bookmark href=\"file:///a\"/><bookmark href=\"file:///c\"";
    std::vector<std::string> paths;
    for (const TListedItem& item : ParseRecentList(xbel))
        paths.push_back(item.Path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/a", "/b"}));

    // A label is whatever follows the URI's first space; blank and non-URI lines are skipped, CRLF
    // is accepted, and a repeat of /a is dropped even with another label.
    const std::vector<TListedItem> marks = ParseBookmarks("file:///a A label with blanks\nfile:///b\n\nnot a uri\r\nfile:///a again");
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].Path, "/a");
    EXPECT_EQ(marks[0].Label, "A label with blanks");
    EXPECT_EQ(marks[1].Path, "/b");
    EXPECT_EQ(marks[1].Label, "");
}

TEST(ListedItems, MutatedListsAreReadSafely)
{
    // The second seed declares an entity whose value is a file URI, so mutations exercise entity
    // handling as well.
    const std::vector<std::string> xbelSeeds = {
        Xbel({"file:///home/u/a.txt", "file:///home/u/%C3%A4.php", "https://example.invalid/"}),
        "<?xml version=\"1.0\"?><!DOCTYPE xbel [<!ENTITY e \"file:///x\">]><xbel><bookmark href=\"&e;\"/></xbel>",
    };
    fuzz::TFuzzOptions xbelOptions;
    xbelOptions.Dictionary = {"<bookmark", "href=\"", "file://", "</xbel>", "%", "<!ENTITY", "&e;", "<![CDATA["};
    fuzz::FuzzReader("recently-used list", xbelSeeds,
                     [](const std::string& input) {
                         for (const TListedItem& item : ParseRecentList(input))
                             ASSERT_TRUE(!item.Path.empty() && item.Path.front() == '/');
                     },
                     xbelOptions);

    const std::vector<std::string> bookmarkSeeds = {"file:///home/u/site My site\nfile:///home/u/%41\nsftp://h/x\n"};
    fuzz::TFuzzOptions bookmarkOptions;
    bookmarkOptions.Dictionary = {"file://", "localhost", "%2F", "%00", "\n", " ", "/../"};
    fuzz::FuzzReader("bookmarks", bookmarkSeeds,
                     [](const std::string& input) {
                         for (const TListedItem& item : ParseBookmarks(input))
                             ASSERT_TRUE(!item.Path.empty() && item.Path.front() == '/'
                                         && item.Path.find('\0') == std::string::npos);
                     },
                     bookmarkOptions);
}
