// What the FTP explorer makes of listing entries without a server: row texts, the order of the
// list, the file name field, the delete question, name checks, keep-alive commands, and the
// permissions dialog.

#include "ftp/explorer/zuFTPExplorerRows.h"
#include "ftp/explorer/zuFTPPermissionsForm.h"

#include "ExLib/run/graphics/ExWizardHeader.h"

#include "Platform/core/QtBridge.h"

#include <QCheckBox>
#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Tests, with no server involved, the helpers behind the FTP explorer: the comparison that orders
// listing rows, each column's text, the quoted file name field, the delete question, remote name
// checks, the keep-alive command choice and the permissions dialog. Entry, Folder and File build
// listing items with only a name, a kind and a size. Sorted runs CompareListingItems through
// std::stable_sort and returns just the names, so each expected order reads as a plain list. The
// permissions test reuses one form across all its cases, so every value set must fully replace the
// boxes left by the value before it.
TFTPListItem Entry(const std::string& name, TFTPItemType type, std::int64_t size = 0)
{
    TFTPListItem item;
    item.FileName = name;
    item.ItemType = type;
    item.Size = size;
    return item;
}

// The size 4096 is larger than any file size used here, so the size-column case shows that folders
// lead because of their kind, not because of their size.
TFTPListItem Folder(const std::string& name) { return Entry(name, TFTPItemType::ditDirectory, 4096); }
TFTPListItem File(const std::string& name, std::int64_t size = 0) { return Entry(name, TFTPItemType::ditFile, size); }

// The items are taken by value, so a caller can sort the same vector again with other arguments. A
// negative result from CompareListingItems means a goes before b. stable_sort keeps items that
// compare equal in their input order.
std::vector<std::string> Sorted(std::vector<TFTPListItem> items, int column, bool ascending)
{
    std::stable_sort(items.begin(), items.end(), [&](const TFTPListItem& a, const TFTPListItem& b) {
        return CompareListingItems(a, b, column, ascending) < 0;
    });
    std::vector<std::string> names;
    for (const TFTPListItem& item : items)
        names.push_back(item.FileName);
    return names;
}

TEST(FTPExplorerRows, FoldersComeFirstAndAReversedOrderPutsThemLast)
{
    const std::vector<TFTPListItem> items = {File("c.php"), Folder("src"), File("a.txt"), Folder("Images"),
                                             File("B.css")};
    // Ascending order ignores case: "a.txt" < "B.css" < "c.php", and "Images" < "src". Descending
    // order reverses the folder group as well, so the folders end up last.
    EXPECT_EQ(Sorted(items, 0, true), (std::vector<std::string>{"Images", "src", "a.txt", "B.css", "c.php"}));
    EXPECT_EQ(Sorted(items, 0, false), (std::vector<std::string>{"c.php", "B.css", "a.txt", "src", "Images"}));
}

TEST(FTPExplorerRows, EachColumnComparesItsOwnValue)
{
    // The link's size of 7 is below both file sizes (9 and 10). Its LinkedItemName is the text
    // that the type-column case compares.
    TFTPListItem link = Entry("zlink", TFTPItemType::ditSymbolicLink, 7);
    link.LinkedItemName = "a.php";
    TFTPListItem old = File("x.php", 9);
    old.ModifiedDate = EncodeDate(2020, 1, 2);
    TFTPListItem recent = File("y.php", 10);
    recent.ModifiedDate = EncodeDate(2024, 5, 6);
    struct Case {
        int Column;
        std::vector<TFTPListItem> Items;
        std::vector<std::string> Expected;
    };
    const Case cases[] = {
        // Sizes compare as numbers, not as text ("10" after "9").
        {1, {recent, old}, {"x.php", "y.php"}},
        // Links and files share a group after the folders.
        {1, {recent, link, Folder("dir")}, {"dir", "zlink", "y.php"}},
        // The type column holds "-> target" for a link and the type name for a file.
        {2, {File("b.txt"), link}, {"zlink", "b.txt"}},
        // Names compare upper-cased, by character code: "_" (95) after "Z" (90).
        {0, {File("_x"), File("zz"), File("Aa")}, {"Aa", "zz", "_x"}},
    };
    // The streamed column number shows which case failed, since every case goes through the same
    // check.
    for (const Case& c : cases)
        EXPECT_EQ(Sorted(c.Items, c.Column, true), c.Expected) << "column " << c.Column;
}

TEST(FTPExplorerRows, RowTextsFollowTheEntryKind)
{
    // The link's size of 12 must not appear in the size column: links, like folders, leave that
    // column empty.
    TFTPListItem link = Entry("current", TFTPItemType::ditSymbolicLink, 12);
    link.LinkedItemName = "releases/7";
    link.OwnerPermissions = "rwx";
    link.GroupPermissions = "r-x";
    link.UserPermissions = "r-x";
    EXPECT_EQ(ListingColumnText(link, fcFilename), "current");
    EXPECT_EQ(ListingColumnText(link, fcSize), "");
    EXPECT_EQ(ListingColumnText(link, fcType), "-> releases/7");
    // The permission column joins the owner, group and user strings in that order.
    EXPECT_EQ(ListingColumnText(link, fcPermission), "rwxr-xr-x");
    EXPECT_EQ(ListingColumnText(Folder("img"), fcSize), "");
    EXPECT_EQ(ListingColumnText(Folder("img"), fcType), "Folder");
    // 5000000000 is beyond the 32-bit range, so this checks that the size is printed from the full
    // 64-bit value.
    EXPECT_EQ(ListingColumnText(File("big.iso", 5000000000LL), fcSize), "5000000000");
    EXPECT_EQ(ListingColumnText(File("a"), fcDate), "") << "no date from the server, none shown";
}

TEST(FTPExplorerRows, SeveralFileNamesAreQuotedAndJoinedByBlanks)
{
    // Every name is quoted, including names with a blank in them. An empty list gives an empty
    // string with no stray blank.
    EXPECT_EQ(QuotedFileNames({"a.php", "b c.php", "d.css"}), "\"a.php\" \"b c.php\" \"d.css\"");
    EXPECT_EQ(QuotedFileNames({}), "");
}

TEST(FTPExplorerRows, DeleteQuestionNamesAtMostSixRows)
{
    // The count line and each name are separated by "\r\n". The names keep the order in which they
    // were given.
    EXPECT_EQ(DeleteQuestion({"a", "b"}), "Do you really want to delete the selected 2 files/directories ?\r\na\r\nb");
    // With 8 names, only the first six are listed and "..." stands for the rest, while the count
    // line still says 8.
    EXPECT_EQ(DeleteQuestion({"1", "2", "3", "4", "5", "6", "7", "8"}),
              "Do you really want to delete the selected 8 files/directories ?\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n...");
}

TEST(FTPExplorerRows, RemoteNamesMustNotHoldPathOrWildcardCharacters)
{
    for (const char* bad : {"", "a/b", "..\\x", "c:", "*.php", "a?", "say\"hi\"", "<x>", "a|b"})
        EXPECT_FALSE(IsValidRemoteName(bad)) << bad;
    // ".." passes because only its characters are checked, not its meaning as a path. A non-ASCII
    // name also passes.
    for (const char* good : {"index.php", "my page.html", "..", ".htaccess", "ünï.php"})
        EXPECT_TRUE(IsValidRemoteName(good)) << good;
}

TEST(FTPExplorerRows, KeepAliveChoosesAmongListPwdRestAndNoop)
{
    // The argument selects the command: 0 LIST, 1 PWD, 2 REST 0, 3 NOOP. The explorer test feeds
    // the same choices through its random draw.
    EXPECT_EQ(KeepAliveCommand(0), "LIST");
    EXPECT_EQ(KeepAliveCommand(1), "PWD");
    EXPECT_EQ(KeepAliveCommand(2), "REST 0");
    EXPECT_EQ(KeepAliveCommand(3), "NOOP");
}

// Writes one mark per box in the order of Boxes: 'x' for checked, '-' for clear. So 755 reads
// "xxxx-xx-x", with owner, group and others each as read, write, execute.
std::string Checked(const TFTPPermissionForm& form)
{
    std::string marks;
    for (QCheckBox* box : form.Boxes)
        marks += box->isChecked() ? 'x' : '-';
    return marks;
}

TEST(FTPPermissionsDialog, ValueSetsTheBoxesAndThePanelFollowsThem)
{
    TFTPPermissionForm form;
    EXPECT_EQ(StdStr(form.windowTitle()), "File Permissions");
    EXPECT_EQ(form.HeaderPanel->Captions()[0], "File Access Permissions");
    // A new form starts at value 0.
    EXPECT_EQ(StdStr(form.ValuePanel->text()), "0");
    struct Case {
        int Value;
        const char* Boxes;
    };
    // Set one after another: boxes already set by the value before must be cleared.
    for (const Case& c : {Case{755, "xxxx-xx-x"}, Case{600, "xx-------"}, Case{777, "xxxxxxxxx"}, Case{0, "---------"},
                          Case{644, "xx-x--x--"}}) {
        form.SetPermissionValue(c.Value);
        EXPECT_EQ(Checked(form), c.Boxes) << c.Value;
        // The value is read back as a decimal number whose digits are octal digits, so 755 stands
        // for rwxr-xr-x.
        EXPECT_EQ(form.GetPermissionValue(), c.Value);
        EXPECT_EQ(StdStr(form.ValuePanel->text()), std::to_string(c.Value));
    }
    // The user's clicks change the number.
    form.Boxes[2]->click();
    form.Boxes[4]->click();
    // Starting from 644 ("xx-x--x--"): box 2 adds owner execute (6 to 7) and box 4 adds group
    // write (4 to 6), giving 764.
    EXPECT_EQ(form.GetPermissionValue(), 764);
    form.Boxes[0]->click();
    // Box 0 clears owner read, so the owner digit falls from 7 to 3, giving 364.
    EXPECT_EQ(form.GetPermissionValue(), 364);
    EXPECT_EQ(StdStr(form.ValuePanel->text()), "364");
}

} // namespace
