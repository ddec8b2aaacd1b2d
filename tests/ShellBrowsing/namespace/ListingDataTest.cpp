// Items made while their folder is being listed read their entries by name in the open folder;
// what they answer must be what an item made from the entry's path answers, for every kind of
// entry, and an item asked after its listing (or across a nested listing) still finds its own.

#include "ShellBrowsing/Source/namespace/ItemData.h"
#include "ShellBrowsing/Source/namespace/Namespace.h"

#include "ShellBrowsing/ShellTestSupport.h"

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t ListingAttributes = SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_LINK | SFGAO_HIDDEN
    | SFGAO_READONLY | SFGAO_CANRENAME | SFGAO_DROPTARGET | SFGAO_HASSUBFOLDER | SFGAO_VALIDATE;

class TListingData : public TShellTest {
protected:
    // Files, folders, links of each kind, special and unreadable entries, and names that are
    // long, not UTF-8 or look like options.
    void MakeEntries()
    {
        MakeFile("page.php", "<?php echo 1;");
        MakeFile(".hidden", "12");
        MakeFile("sub/inner/deep.txt", "deep");
        MakeDir(".hidden-sub");
        MakeDir("empty");
        MakeLink("to-page", PathOf("page.php"));
        MakeLink("relative", "page.php");
        MakeLink("to-sub", "sub");
        MakeLink("via-link", "to-page");
        MakeLink(".hidden-link", "sub/inner");
        MakeLink("broken", "nowhere");
        MakeLink("loop", "loop");
        MakeLink("outside", "../" + Dir().substr(Dir().find_last_of('/') + 1) + "/page.php");
        ASSERT_EQ(::mkfifo(PathOf("pipe").c_str(), 0644), 0);
        ASSERT_EQ(::chmod(MakeFile("locked.txt", "abcd").c_str(), 0444), 0);
        ASSERT_EQ(::chmod(MakeFile("no-access", "secret").c_str(), 0), 0);
        ASSERT_EQ(::chmod(MakeDir("closed").c_str(), 0), 0);
        MakeFile("-rf");
        MakeFile("caf\xE9.txt", "latin-1");
        MakeFile("a name with spaces and more than fifteen bytes.inc", "long");
        MakeFile(std::string(NAME_MAX - 4, 'n') + ".php", "longest");
        const struct timespec times[2] = {{1400000000, 0}, {1400001000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, PathOf("page.php").c_str(), times, 0), 0);
    }

    // Every answer of `listed` against an item of the same entry made outside any listing.
    void ExpectSameAnswers(TNamespace& listed)
    {
        const std::string name(ItemName(listed.RelativePIDL()));
        SCOPED_TRACE(name);
        TNamespace& direct = *Child(name);
        TItemData fromPath;
        const bool readable = ReadItemData(PathOf(name), fromPath);
        const TItemData* data = listed.FindData();
        ASSERT_EQ(data != nullptr, readable);
        if (data) {
            EXPECT_EQ(data->Name, fromPath.Name);
            EXPECT_EQ(data->Mode, fromPath.Mode);
            EXPECT_EQ(data->IsLink, fromPath.IsLink);
            EXPECT_EQ(data->LinkBroken, fromPath.LinkBroken);
            EXPECT_EQ(data->Size, fromPath.Size);
            EXPECT_EQ(data->Blocks, fromPath.Blocks);
            EXPECT_EQ(data->Device, fromPath.Device);
            EXPECT_EQ(data->Links, fromPath.Links);
            EXPECT_EQ(data->Owner, fromPath.Owner);
            EXPECT_EQ(data->Group, fromPath.Group);
            EXPECT_EQ(data->Created, fromPath.Created);
            EXPECT_EQ(data->Modified, fromPath.Modified);
            // why: following a link may set the link's own access time.
            if (!data->IsLink) {
                EXPECT_EQ(data->Accessed, fromPath.Accessed);
            }
            EXPECT_EQ(data->Attributes, fromPath.Attributes);
        }
        const PShellFolder folder = listed.ParentShellFolder();
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(folder->GetAttributesOf(listed.RelativePIDL(), ListingAttributes),
                  folder->GetAttributesOf(direct.RelativePIDL(), ListingAttributes));
        EXPECT_EQ(listed.DisplayNameInFolder(), direct.DisplayNameInFolder());
        EXPECT_EQ(listed.IsFolderItem(), direct.IsFolderItem());
        EXPECT_EQ(listed.IsHiddenItem(), direct.IsHiddenItem());
        EXPECT_EQ(listed.IsShellLinkItem(), direct.IsShellLinkItem());
        EXPECT_EQ(listed.IsFileSystemItem(), direct.IsFileSystemItem());
        EXPECT_EQ(listed.FileSizeBytes(), direct.FileSizeBytes());
        EXPECT_EQ(listed.ModifiedTime(), direct.ModifiedTime());
        EXPECT_EQ(listed.CreatedTime(), direct.CreatedTime());
        EXPECT_EQ(listed.SizeText(), direct.SizeText());
        EXPECT_EQ(listed.FileTypeText(), direct.FileTypeText());
        EXPECT_EQ(listed.AttributesText(), direct.AttributesText());
        EXPECT_EQ(listed.IconName(false), direct.IconName(false));
        // The answers an item makes only when asked (further columns, other name forms).
        EXPECT_EQ(listed.DisplayNameNormal(), direct.DisplayNameNormal());
        EXPECT_EQ(listed.ParsingPathForAddressBar(), direct.ParsingPathForAddressBar());
        EXPECT_EQ(listed.SizeKBText(), direct.SizeKBText());
        EXPECT_EQ(listed.ModifiedText(), direct.ModifiedText());
        EXPECT_EQ(listed.CreatedText(), direct.CreatedText());
        // why: asking whether a folder has subfolders reads it, which may set its access time.
        if (!listed.IsShellLinkItem() && !listed.IsFolderItem()) {
            EXPECT_EQ(listed.AccessedTime(), direct.AccessedTime());
            EXPECT_EQ(listed.AccessedText(), direct.AccessedText());
        }
        EXPECT_EQ(listed.InfoTipText(), direct.InfoTipText());
        EXPECT_EQ(listed.OverlayIndex(), direct.OverlayIndex());
        for (int column = 0; column < 5; ++column)
            EXPECT_EQ(listed.DetailsOf(column), direct.DetailsOf(column)) << "column " << column;
    }

    // Lists the test's folder, hidden entries included, asking every item while it is listed.
    int ListAndCompare(TNamespace& folder)
    {
        return folder.EnumerateFolder(TFileObjects{TFileObject::foFolders, TFileObject::foNonFolders, TFileObject::foHidden},
                                      [&](TNamespace& parent, PItemIDList child, bool&) {
                                          TNamespace item(child, &parent);
                                          ExpectSameAnswers(item);
                                          return true;
                                      });
    }
};

} // namespace

TEST_F(TListingData, ListedItemsAnswerWhatItemsMadeFromTheirPathsAnswer)
{
    MakeEntries();
    const auto folder = Item(Dir());
    EXPECT_EQ(ListAndCompare(*folder), static_cast<int>(Listing(Dir()).size()));
    // A few answers as they read, so that two equal wrong answers do not pass.
    EXPECT_EQ(Child("page.php")->FileSizeBytes(), 13);
    EXPECT_EQ(Child("page.php")->ModifiedTime(), FileTimeFromUnix(1400001000, 0));
    EXPECT_EQ(Child("relative")->ModifiedTime(), FileTimeFromUnix(1400001000, 0));
    EXPECT_TRUE(Child("to-sub")->IsFolderItem());
    EXPECT_EQ(Child("broken")->FileTypeText(), QStringLiteral("symbolic link"));
}

TEST_F(TListingData, EntriesThatCannotBeReadAsAnotherUserAnswerAlike)
{
    MakeEntries();
    const std::string listOnly = MakeDir("list-only");
    MakeFile("list-only/page.php", "<?php");
    ASSERT_EQ(::chmod(listOnly.c_str(), 0444), 0);
    const TFileSystemUser user;
    if (!user.Limited())
        GTEST_SKIP() << "root reads every entry and cannot act as another user here";
    const auto folder = Item(Dir());
    EXPECT_EQ(ListAndCompare(*folder), static_cast<int>(Listing(Dir()).size()));
    // The entries of a folder that may be read but not entered: named, with no data.
    const auto inner = Item(listOnly);
    std::vector<std::unique_ptr<TNamespace>> children;
    inner->EnumerateFolder({TFileObject::foNonFolders}, [&](TNamespace& parent, PItemIDList child, bool&) {
        children.push_back(std::make_unique<TNamespace>(child, &parent));
        EXPECT_EQ(children.back()->FindData(), nullptr);
        return true;
    });
    EXPECT_EQ(children.size(), 1u);
}

TEST_F(TListingData, ItemsAskedAfterTheirListingOrAcrossANestedOneReadTheirOwnEntries)
{
    MakeEntries();
    const auto folder = Item(Dir());
    const TFileObjects everything{TFileObject::foFolders, TFileObject::foNonFolders, TFileObject::foHidden};
    std::vector<std::unique_ptr<TNamespace>> kept;
    int nested = 0;
    folder->EnumerateFolder(everything, [&](TNamespace& parent, PItemIDList child, bool&) {
        kept.push_back(std::make_unique<TNamespace>(child, &parent));
        // The callback lists the same folder again; the items after it still read theirs.
        if (kept.size() == 3)
            nested = ListAndCompare(parent);
        if (kept.size() > 3)
            ExpectSameAnswers(*kept.back());
        return true;
    });
    EXPECT_GT(nested, 3);
    EXPECT_EQ(kept.size(), Listing(Dir()).size());
    for (const auto& item : kept)
        ExpectSameAnswers(*item);
    // A listing that ends early by the callback's word leaves no folder behind either.
    std::unique_ptr<TNamespace> first;
    folder->EnumerateFolder(everything, [&](TNamespace& parent, PItemIDList child, bool& stop) {
        first = std::make_unique<TNamespace>(child, &parent);
        stop = true;
        return true;
    });
    ASSERT_NE(first, nullptr);
    ExpectSameAnswers(*first);
}
