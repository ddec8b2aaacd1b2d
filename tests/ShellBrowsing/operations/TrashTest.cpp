/*
 * Exercises moving items into the home trash and back out. Deleting through the namespace, or
 * trashing a path directly, places the data under files/ and a matching .trashinfo record under
 * info/, and the trash folder item lists what is there. Outside command-line trash tools are run
 * when present, to check that each side reads what the other wrote. Restore and permanent delete
 * are driven through the verb runner and the report type, with canned dialog answers deciding
 * whether an existing item is overwritten or a trashed item is erased.
 */
#include "ShellBrowsing/Source/namespace/ShellLocations.h"
#include "ShellBrowsing/Source/namespace/TrashInfo.h"
#include "ShellBrowsing/Source/operations/ShellVerbs.h"
#include "ShellBrowsing/Source/operations/Trash.h"

#include "ShellBrowsing/ShellTestSupport.h"
#include "ShellBrowsing/operations/OperationsTestSupport.h"
#include "support/ConsumerTools.h"

#include <QStandardPaths>

#include <filesystem>

namespace {

class TTrash : public TShellTest {
protected:
    // Every test starts and ends with an empty trash.
    void SetUp() override
    {
        // The error code keeps remove_all from throwing when the trash directory is absent or
        // cannot be removed; the outcome is not checked.
        std::error_code ignored;
        std::filesystem::remove_all(HomeTrashPath(), ignored);
        TShellTest::SetUp();
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(HomeTrashPath(), ignored);
        TShellTest::TearDown();
    }
    // True when the named program is on the executable search path, so tests that need an outside
    // tool can skip instead of fail.
    static bool Have(const char* tool) { return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(); }
    // Collects the display name of every item in the given trash folder, folders and hidden
    // entries included, by wrapping each child in a TNamespace under the trash folder. The names
    // are sorted so a test can compare them against a fixed vector whatever order the enumeration
    // gave.
    std::vector<std::string> TrashedNames(TNamespace& trash)
    {
        std::vector<std::string> names;
        trash.EnumerateFolder({TFileObject::foFolders, TFileObject::foNonFolders, TFileObject::foHidden},
                              [&](TNamespace& parent, PItemIDList child, bool&) {
                                  TNamespace item(child, &parent);
                                  names.push_back(item.DisplayNameNormal().toStdString());
                                  return true;
                              });
        std::sort(names.begin(), names.end());
        return names;
    }
};

} // namespace

TEST_F(TTrash, DeletingMovesItemsToTheFreedesktopTrash)
{
    const std::string file = MakeFile("notes.txt", "n");
    MakeFile("site/index.php");
    auto folder = Item(Dir());
    TNamespace a(MakeItem(TItemKind::Entry, "notes.txt"), folder.get());
    TNamespace b(MakeItem(TItemKind::Entry, "site"), folder.get());
    // Delete receives both items in one call, so a plain file and a folder with contents are
    // trashed in the same operation.
    ASSERT_TRUE(a.Delete({&a, &b}));
    EXPECT_FALSE(Exists(file));
    const std::string trash = HomeTrashPath();
    EXPECT_EQ(FileText(trash + "/files/notes.txt"), "n");
    EXPECT_TRUE(Exists(trash + "/files/site/index.php"));
    const std::string info = FileText(trash + "/info/notes.txt.trashinfo");
    // Only the text before DeletionDate= is compared, because the date varies; the Path line must
    // hold the percent-encoded absolute original path.
    EXPECT_EQ(info.substr(0, info.find("DeletionDate=")), "[Trash Info]\nPath=" + PercentEncodePath(file) + "\n");
    struct stat st {};
    // The info directory must be accessible only to its owner, mode 0700.
    ASSERT_EQ(::stat((trash + "/info").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A second item of the same name gets a name of its own in the trash.
    MakeFile("notes.txt", "second");
    std::string error;
    // With notes.txt already taken under files/, the new copy gets the numbered name notes.txt.2.
    EXPECT_EQ(ShellTrash::TrashItem(file, error), trash + "/files/notes.txt.2");
    TTrashInfo second;
    // ReadTrashInfo is given the path under files/ and finds its record, whose original path is
    // the same as the first copy's.
    ASSERT_TRUE(ReadTrashInfo(trash + "/files/notes.txt.2", second));
    EXPECT_EQ(second.OriginalPath, file);

    TNamespace bin(MakeItem(TItemKind::Trash), nullptr);
    // Names shown come from the original names, so both copies read notes.txt even though one is
    // stored as notes.txt.2.
    EXPECT_EQ(TrashedNames(bin), (std::vector<std::string>{"notes.txt", "notes.txt", "site"}));
}

TEST_F(TTrash, AnotherToolSeesAndRestoresWhatWeTrashed)
{
    if (!Have("trash-list") || !Have("trash-restore"))
        GTEST_SKIP() << "trash-cli is not installed";
    const std::string file = MakeFile("report.txt", "r");
    std::string error;
    ASSERT_FALSE(ShellTrash::TrashItem(file, error).empty()) << error;
    const TToolResult list = RunTool("trash-list", {});
    EXPECT_NE(list.Output.find(file), std::string::npos) << list.Output << list.Errors;
    // trash-restore runs in the test folder with 0 fed to its prompt; once restored, the record
    // under info/ must be gone.
    const TToolResult restore = RunTool("trash-restore", {Dir()}, "0\n", Dir());
    EXPECT_EQ(FileText(file), "r") << restore.Output << restore.Errors;
    EXPECT_FALSE(Exists(HomeTrashPath() + "/info/report.txt.trashinfo"));
}

TEST_F(TTrash, WeRestoreWhatAnotherToolTrashed)
{
    const std::string file = MakeFile("from-gio.txt", "g");
    // gio may be absent or unable to trash on this filesystem, and any nonzero exit skips the
    // test.
    const TToolResult trashed = RunTool("gio", {"trash", file});
    if (trashed.ExitCode != 0)
        GTEST_SKIP() << "gio cannot trash here: " << trashed.Errors;
    ASSERT_FALSE(Exists(file));
    TNamespace bin(MakeItem(TItemKind::Trash), nullptr);
    EXPECT_EQ(TrashedNames(bin), std::vector<std::string>{"from-gio.txt"});
    TNamespace trashedItem(MakeItem(TItemKind::TrashEntry, HomeTrashPath() + "/files/from-gio.txt"), &bin);
    // Column 1 of a trash entry gives the folder the item was trashed from; column 2 only has to
    // be non-empty.
    EXPECT_EQ(trashedItem.DetailsOf(1), QString::fromStdString(Dir()));
    EXPECT_FALSE(trashedItem.DetailsOf(2).isEmpty());
    // The restore verb takes the entry's relative item ID as its selection.
    const TPIDLArray lists = {trashedItem.RelativePIDL()};
    ASSERT_TRUE(trashedItem.InvokeVerb(QStringLiteral("restore"), &lists));
    EXPECT_EQ(FileText(file), "g");
    EXPECT_EQ(TrashedNames(bin), std::vector<std::string>{});
}

TEST_F(TTrash, RestoringOverAnExistingItemAsksAndMakesMissingFolders)
{
    const std::string file = MakeFile("sub/a.txt", "trashed");
    std::string error;
    const std::string inTrash = ShellTrash::TrashItem(file, error);
    ASSERT_FALSE(inTrash.empty()) << error;
    MakeFile("sub/a.txt", "newer");
    {
        // IDNO declines the overwrite question, so nothing is restored, the newer file keeps its
        // text and the trashed copy stays; the canned answers end with the scope.
        TAnswers answers({IDNO});
        TOperationReport report;
        ShellTrash::RestoreItems({inTrash}, report);
        EXPECT_EQ(report.Done, 0);
        EXPECT_EQ(FileText(file), "newer");
        EXPECT_TRUE(Exists(inTrash));
    }
    // With sub/ gone there is no conflict, and the restore must recreate the missing parent
    // folder.
    std::filesystem::remove_all(PathOf("sub"));
    TOperationReport report;
    ShellTrash::RestoreItems({inTrash}, report);
    EXPECT_TRUE(report.Ok());
    EXPECT_EQ(FileText(file), "trashed");
}

TEST_F(TTrash, ItemsInTheTrashAreDeletedForGoodOnlyAfterAQuestion)
{
    const std::string file = MakeFile("old.log", "o");
    std::string error;
    const std::string inTrash = ShellTrash::TrashItem(file, error);
    ASSERT_FALSE(inTrash.empty());
    // Trashing a path already inside the trash returns an empty string and fills the error with
    // the quoted path.
    EXPECT_EQ(ShellTrash::TrashItem(inTrash, error), "");
    EXPECT_EQ(error, "\"" + inTrash + "\" is in the trash already.");
    {
        TAnswers answers({IDNO});
        // The delete verb on a trashed item asks exactly once; answering no leaves the item and
        // makes Run return false.
        EXPECT_FALSE(ShellVerbs::Run(QStringLiteral("delete"), {inTrash}));
        EXPECT_EQ(answers.Asked.size(), 1u);
        EXPECT_TRUE(Exists(inTrash));
    }
    TAnswers answers({IDYES});
    EXPECT_TRUE(ShellVerbs::Run(QStringLiteral("delete"), {inTrash}));
    EXPECT_FALSE(Exists(inTrash));
    // A permanent delete also removes the matching info record.
    EXPECT_FALSE(Exists(HomeTrashPath() + "/info/old.log.trashinfo"));
}

TEST_F(TTrash, DeletingPermanentlySkipsTheTrash)
{
    const std::string file = MakeFile("tmp.bin");
    TAnswers answers({IDYES});
    // deletepermanently erases the file without placing a copy under files/.
    EXPECT_TRUE(ShellVerbs::Run(QStringLiteral("deletepermanently"), {file}));
    EXPECT_FALSE(Exists(file));
    EXPECT_FALSE(Exists(HomeTrashPath() + "/files/tmp.bin"));
}
