/*
 * Tests an auto-complete component that gathers the paths of a folder's entries, with optional
 * volumes, into a string list according to a set of content flags. The fixture fills the test
 * folder with a hidden file, two visible files and one folder holding a file. Each test sets the
 * contents, then the current folder, then refreshes before reading the strings, because the list
 * is gathered only on Refresh. Further tests cover a missing or unreadable folder, a per-item
 * handler that can refuse items or stop, and storing the current folder as a property.
 */
#include "ShellBrowsing/Source/combo/ShellAutoComplete.h"
#include "ShellBrowsing/Source/namespace/ShellLocations.h"

#include "ShellBrowsing/ShellTestSupport.h"

#include "Platform/files/PropertyStream.h"
#include "Platform/files/Streams.h"

#include <algorithm>

namespace {

using enum TAutoCompleteContent;

class TAutoCompleteTest : public TShellTest {
protected:
    void SetUp() override
    {
        TShellTest::SetUp();
        // The mixed case is deliberate: byte order gives "Beta", "Gamma.txt", "alpha.php", while a
        // case-blind sort gives "alpha.php", "Beta", "Gamma.txt", so the two orders can be told
        // apart.
        MakeFile("alpha.php");
        MakeFile("Gamma.txt");
        MakeFile(".hidden");
        // Besides the inner file, this gives the fixture its only folder, Beta, which the
        // recursive case walks into.
        MakeFile("Beta/inner.txt");
    }
    QString Path(const std::string& name) const { return QString::fromStdString(PathOf(name)); }
    // The gathered paths, each shortened to its part below the test's folder.
    std::vector<std::string> Offered(TShellKitAutoComplete& complete)
    {
        // Strings are read only after Refresh, since the component gathers nothing until it is
        // refreshed.
        complete.Refresh();
        std::vector<std::string> names;
        const TWideStringList& strings = complete.Strings();
        const std::string prefix = Dir() + "/";
        for (int i = 0; i < strings.Count(); ++i) {
            std::string path = strings[i].toStdString();
            // rfind with position 0 is a starts-with test, so "<Dir>/Beta/inner.txt" becomes
            // "Beta/inner.txt"; paths outside the folder, such as volume mount points, are kept
            // whole.
            names.push_back(path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : path);
        }
        return names;
    }
    // Takes the vector by value, so the caller's order is left as it was.
    static std::vector<std::string> Sorted(std::vector<std::string> names)
    {
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(TAutoCompleteTest, OffersTheFolderEntriesThatTheContentsAskFor)
{
    struct TCase {
        const char* what;
        TAutoCompleteContents contents;
        std::vector<std::string> expected; // sorted unless the list itself is sorted
        bool listSorted;
    };
    // Lists without accSortList are compared after a byte-order sort, which is why their expected
    // values put "Beta" before "alpha.php". Without accCurrentDir nothing is offered, even though
    // a folder is set.
    const TCase cases[] = {
        {"folders and files, hidden left out", {accCurrentDir, accFileSysDirs, accFileSysFiles},
         {"Beta", "Gamma.txt", "alpha.php"}, false},
        {"folders only", {accCurrentDir, accFileSysDirs}, {"Beta"}, false},
        {"files only", {accCurrentDir, accFileSysFiles}, {"Gamma.txt", "alpha.php"}, false},
        {"hidden too", {accCurrentDir, accFileSysFiles, accHidden}, {".hidden", "Gamma.txt", "alpha.php"}, false},
        {"recursive: a folder's entries come before the folder",
         {accCurrentDir, accFileSysDirs, accFileSysFiles, accRecursive, accSortList},
         {"alpha.php", "Beta", "Beta/inner.txt", "Gamma.txt"}, true},
        {"sorted without regard to case", {accCurrentDir, accFileSysDirs, accFileSysFiles, accSortList},
         {"alpha.php", "Beta", "Gamma.txt"}, true},
        {"without the current folder", {accFileSysDirs, accFileSysFiles}, {}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TShellKitAutoComplete complete;
        complete.SetContents(c.contents);
        complete.SetCurrentDir(QString::fromStdString(Dir()));
        const std::vector<std::string> offered = Offered(complete);
        EXPECT_EQ(c.listSorted ? offered : Sorted(offered), c.expected);
    }
    // Recursion offers the inner entries ahead of their folder.
    TShellKitAutoComplete recursive;
    // Without accSortList the gathering order is compared as it comes, and the inner file has to
    // precede its folder.
    recursive.SetContents({accCurrentDir, accFileSysDirs, accFileSysFiles, accRecursive});
    recursive.SetCurrentDir(QString::fromStdString(Dir()));
    const std::vector<std::string> offered = Offered(recursive);
    const auto inner = std::find(offered.begin(), offered.end(), "Beta/inner.txt");
    const auto beta = std::find(offered.begin(), offered.end(), "Beta");
    // The inner file must be found before the iterator positions are compared.
    ASSERT_NE(inner, offered.end());
    EXPECT_LT(inner, beta);
}

TEST_F(TAutoCompleteTest, TheDefaultOffersTheFolderThenTheVolumes)
{
    TShellKitAutoComplete complete;
    EXPECT_EQ(complete.Contents(), DefaultAutoCompleteContents);
    complete.SetCurrentDir(QString::fromStdString(Dir()));
    const std::vector<std::string> offered = Offered(complete);
    // The default contents give the folder's three visible entries first and the volumes after
    // them.
    ASSERT_GE(offered.size(), 3U);
    EXPECT_EQ(Sorted({offered.begin(), offered.begin() + 3}),
              (std::vector<std::string>{"Beta", "Gamma.txt", "alpha.php"}));
    const std::vector<TVolume> volumes = UserVolumes();
    ASSERT_FALSE(volumes.empty());
    // Exactly three plus the volume count, so the hidden file is not offered and nothing else is
    // added.
    EXPECT_EQ(offered.size(), 3 + volumes.size());
    EXPECT_EQ(offered[3], volumes.front().MountPoint);
}

TEST_F(TAutoCompleteTest, AFolderThatIsNotThereChangesNothing)
{
    TShellKitAutoComplete complete;
    complete.SetContents({accCurrentDir, accFileSysFiles});
    // Setting the contents alone does not mark the component dirty.
    EXPECT_FALSE(complete.Dirty());
    complete.Refresh();
    EXPECT_EQ(complete.Strings().Count(), 0) << "nothing is gathered before a folder is set";

    complete.SetCurrentDir(QString::fromStdString(Dir()));
    EXPECT_EQ(Sorted(Offered(complete)), (std::vector<std::string>{"Gamma.txt", "alpha.php"}));
    // "alpha.php" exists but is a file, so it is refused just as the missing paths are, and the
    // earlier folder and list stay.
    for (const char* missing : {"nowhere", "alpha.php", "Beta/nowhere/deeper"}) {
        SCOPED_TRACE(missing);
        complete.SetCurrentDir(Path(missing));
        EXPECT_EQ(complete.CurrentDir().toStdString(), Dir());
        EXPECT_EQ(Sorted(Offered(complete)), (std::vector<std::string>{"Gamma.txt", "alpha.php"}));
    }
    // The list is gathered afresh at every refresh, so it follows the disk.
    MakeFile("delta.txt");
    EXPECT_EQ(Sorted(Offered(complete)), (std::vector<std::string>{"Gamma.txt", "alpha.php", "delta.txt"}));
}

TEST_F(TAutoCompleteTest, TheHandlerMayRefuseItemsOrStop)
{
    TShellKitAutoComplete complete;
    complete.SetContents({accCurrentDir, accFileSysDirs, accFileSysFiles});
    complete.SetCurrentDir(QString::fromStdString(Dir()));
    int asked = 0;
    // Each gathered item is passed to the handler, and setting allow to false drops it. The hidden
    // file is not gathered, so the handler is asked three times.
    complete.OnAutoCompleteAddItem = [&](TObject*, TNamespace* item, bool& allow, bool&) {
        ++asked;
        allow = item->IsFolderItem();
    };
    EXPECT_EQ(Offered(complete), std::vector<std::string>{"Beta"});
    EXPECT_EQ(asked, 3);

    complete.OnAutoCompleteAddItem = [](TObject*, TNamespace*, bool& allow, bool&) { allow = false; };
    EXPECT_TRUE(Offered(complete).empty());

    // Setting terminate on the first item ends gathering after it, and that item is still kept, so
    // one string remains.
    complete.OnAutoCompleteAddItem = [](TObject*, TNamespace*, bool&, bool& terminate) { terminate = true; };
    EXPECT_EQ(Offered(complete).size(), 1U) << "the item that stops the enumeration is still offered";
}

TEST_F(TAutoCompleteTest, AFolderThatCannotBeReadOffersNothing)
{
    MakeFile("locked/secret.txt");
    ::chmod(PathOf("locked").c_str(), 0700);
    const TFileSystemUser user;
    // The test runs only when the file-system user object reports Limited; otherwise it is
    // skipped.
    if (!user.Limited())
        GTEST_SKIP() << "the file-system identity cannot be changed here";
    TShellKitAutoComplete complete;
    complete.SetContents({accCurrentDir, accFileSysDirs, accFileSysFiles});
    complete.SetCurrentDir(Path("locked"));
    EXPECT_TRUE(Offered(complete).empty());
    complete.SetCurrentDir(QString::fromStdString(Dir()));
    // Once the folder is readable again, the locked folder shows up as an ordinary entry of the
    // test folder.
    EXPECT_EQ(Sorted(Offered(complete)), (std::vector<std::string>{"Beta", "Gamma.txt", "alpha.php", "locked"}));
}

TEST_F(TAutoCompleteTest, TheCurrentFolderIsStoredAndLoadedWithTheComponent)
{
    // The non-ASCII folder name checks that the stored value keeps every character.
    MakeFile("Ünïcode dir/x.txt");
    TShellKitAutoComplete stored;
    stored.SetCurrentDir(Path("Ünïcode dir"));
    TMemoryStream stream;
    TWriter writer(stream);
    stored.WriteProperties(writer);

    stream.SetPosition(0);
    TReader reader(stream);
    TShellKitAutoComplete loaded;
    // Only the loaded component gets contents, because it is the only one that gathers entries.
    loaded.SetContents({accCurrentDir, accFileSysDirs, accFileSysFiles});
    // The property name is read off first, which leaves the reader at the value that ReadProperty
    // consumes.
    ASSERT_EQ(reader.ReadStr(), "CurrentDir");
    EXPECT_EQ(reader.NextValue(), TValueType::vaWString) << "the folder is stored as a wide string";
    EXPECT_TRUE(loaded.ReadProperty("CurrentDir", reader));
    EXPECT_EQ(loaded.CurrentDir(), Path("Ünïcode dir"));
    EXPECT_EQ(Offered(loaded), (std::vector<std::string>{"Ünïcode dir/x.txt"}));

    // An 8-bit value is read as well.
    MakeFile("plain/y.txt");
    TMemoryStream eightBit;
    // WriteString writes an 8-bit string, the other encoding that ReadProperty accepts for the
    // folder.
    TWriter(eightBit).WriteString(Path("plain").toStdString());
    eightBit.SetPosition(0);
    TReader eightBitReader(eightBit);
    EXPECT_TRUE(loaded.ReadProperty("CurrentDir", eightBitReader));
    EXPECT_EQ(loaded.CurrentDir(), Path("plain"));

    // Another property is not the component's; a value of another type is refused.
    TMemoryStream integer;
    TWriter(integer).WriteInteger(3);
    integer.SetPosition(0);
    TReader wrongType(integer);
    EXPECT_FALSE(loaded.ReadProperty("Contents", wrongType));
    // An integer value for CurrentDir raises EReadError and leaves the folder that was loaded
    // before.
    EXPECT_THROW(loaded.ReadProperty("CurrentDir", wrongType), EReadError);
    EXPECT_EQ(loaded.CurrentDir(), Path("plain"));
}

} // namespace
