// Saving files: the target replaced only on commit and kept as the same file (mode, owner,
// group, hard and symbolic links), in-place writes that never lose the old bytes, no room or
// inodes, set-ID bits, and files the program makes for itself under predictable names.

#include "Platform/core/Exceptions.h"
#include "Platform/files/FileNames.h"
#include "Platform/files/FileTestSupport.h"
#include "Platform/files/SafeFileStream.h"
#include "Platform/files/SaveLeftovers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <functional>

namespace {

// Uses lstat rather than stat, so a symbolic link is described as itself and not as the file it
// leads to; that is what lets the tests check S_ISLNK on a link. A failed call is recorded as a
// non-fatal failure and the zeroed struct is returned, so the checks after it still run, against
// zeros.
struct stat StatOf(const std::string& name)
{
    struct stat st {};
    EXPECT_EQ(::lstat(name.c_str(), &st), 0) << name;
    return st;
}

// Hidden names are counted too, so a leftover whose name starts with a dot still raises the count;
// only "." and ".." are left out.
int EntryCount(const std::string& folder)
{
    return static_cast<int>(QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size());
}

// A temporary folder that other users may enter (a fresh one is for its owner alone).
struct OpenDir : TempDir {
    // Mode 0755 lets a second user enter and list the folder, which the tests that act as another
    // user need in order to reach the files inside.
    OpenDir() { ::chmod(Path().c_str(), 0755); }
};

// Passes only when the save throws EStreamError with a non-empty message; a save that returns is
// reported as a failure, and an exception of any other type leaves this helper and fails the test
// as unexpected.
void ExpectSaveFails(const std::string& name, std::string_view bytes)
{
    try {
        SaveFileAtomically(name, bytes);
        ADD_FAILURE() << "the save of " << name << " did not fail";
    } catch (const EStreamError& e) {
        EXPECT_NE(std::string(e.what()), "") << "the error says what failed";
    }
}

} // namespace

TEST(SafeFileStream, ReplacesTheTargetOnlyOnCommit)
{
    TempDir dir;
    const std::string name = dir.Write("doc.php", "original");
    {
        // The stream is destroyed at the closing brace without Commit, which stands in for an
        // error or crash part way through writing.
        TSafeFileStream s(name);
        s.WriteString("half-written");
        // No commit: an error or a crash before this point leaves the original.
    }
    EXPECT_EQ(ReadWholeFile(name), "original");
    {
        TSafeFileStream s(name);
        s.WriteString("new content");
        s.Commit();
    }
    EXPECT_EQ(ReadWholeFile(name), "new content");
    // No temporary file is left behind.
    EXPECT_EQ(QDir(QString::fromStdString(dir.Path())).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(SafeFileStream, AReaderOfTheOldFileKeepsSeeingItWhole)
{
    TempDir dir;
    const std::string name = dir.Write("page.php", "old bytes");
    // The descriptor is opened before the save; if the save wrote into the same file in place,
    // this reader would see the new bytes instead of the old ones.
    const int reader = ::open(name.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    SaveFileAtomically(name, "new and longer bytes");
    char buffer[64] = {};
    const ssize_t n = ::pread(reader, buffer, sizeof buffer, 0);
    ::close(reader);
    // A failed pread returns -1, which is clamped to 0 so the string is empty instead of being
    // built from a huge size_t length.
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(std::max<ssize_t>(n, 0))), "old bytes");
    EXPECT_EQ(ReadWholeFile(name), "new and longer bytes");
}

TEST(SafeFileStream, KeepsThePermissionsOfTheTarget)
{
    TempDir dir;
    const std::string name = dir.Write("script.sh", "#!/bin/sh\n");
    ASSERT_EQ(::chmod(name.c_str(), 0750), 0);
    SaveFileAtomically(name, "#!/bin/sh\necho hi\n");
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    // The 07777 mask keeps the permission, set-ID and sticky bits and drops the file-type bits, so
    // a lost set-ID bit or an added one would both show.
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    EXPECT_EQ(ReadWholeFile(name), "#!/bin/sh\necho hi\n");
}

TEST(SafeFileStream, ANewFileGetsThePermissionsOfAPlainCreate)
{
    TempDir dir;
    // Fixing the umask makes the expected mode certain: a plain create asks for 0666, and 0666
    // with 022 masked off is 0644. The old mask is put back so later tests see the same process
    // state.
    const mode_t mask = ::umask(022);
    SaveFileAtomically(dir.File("new.php"), "x");
    ::umask(mask);
    EXPECT_EQ(StatOf(dir.File("new.php")).st_mode & 07777, 0644u);
}

TEST(SafeFileStream, SymbolicLinksStayLinksAndTheFileTheyLeadToIsSaved)
{
    struct Case {
        const char* What;
        std::vector<std::pair<const char*, const char*>> Links; // name, where it points
        const char* Saved;                                      // the name the save is given
        const char* Written;                                    // the file that gets the bytes
    };
    const std::vector<Case> cases = {
        {"a link", {{"link.php", "real/doc.php"}}, "link.php", "real/doc.php"},
        {"a link to a link", {{"one.php", "two.php"}, {"two.php", "real/doc.php"}}, "one.php", "real/doc.php"},
        {"a link given by its full path", {{"abs.php", "@real/doc.php"}}, "abs.php", "real/doc.php"},
        {"a link to a file not made yet", {{"ahead.php", "real/later.php"}}, "ahead.php", "real/later.php"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TempDir dir;
        dir.Write("real/doc.php", "old");
        for (const auto& [name, target] : c.Links) {
            // A target that starts with '@' is turned into a full path under the folder, e.g.
            // "@real/doc.php" becomes dir.File("real/doc.php"); other targets stay relative and
            // are resolved from the folder the link sits in.
            const std::string to = target[0] == '@' ? dir.File(target + 1) : target;
            ASSERT_EQ(::symlink(to.c_str(), dir.File(name).c_str()), 0);
        }
        SaveFileAtomically(dir.File(c.Saved), "new");
        EXPECT_EQ(ReadWholeFile(dir.File(c.Written)), "new");
        for (const auto& link : c.Links)
            EXPECT_TRUE(S_ISLNK(StatOf(dir.File(link.first)).st_mode)) << link.first << " is still a link";
        // The real folder holds doc.php, plus later.php in the case where the link led to a file
        // not yet made, so any third entry there would be a leftover temporary file.
        EXPECT_EQ(EntryCount(dir.File("real")), FileExists(dir.File("real/later.php")) ? 2 : 1) << "no temporary file left";
    }
}

TEST(SafeFileStream, FailsCleanlyWhenNothingCanBeWritten)
{
    TempDir dir;
    // Two different refusals: the folders leading to the name do not exist, and the name is itself
    // a folder; the folder's contents must survive the failed save.
    EXPECT_THROW(SaveFileAtomically(dir.File("no/such/dir/file.txt"), "x"), EFCreateError);
    dir.Write("folder/inside.txt", "x");
    EXPECT_THROW(SaveFileAtomically(dir.File("folder"), "x"), EFCreateError);
    EXPECT_EQ(ReadWholeFile(dir.File("folder/inside.txt")), "x");
}

TEST(SafeFileStream, KeepsOwnerGroupModeAndHardLinksOfTheFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving files to another user needs root";
    struct Case {
        const char* What;
        uid_t Owner;
        gid_t Group;
        mode_t Mode;
        bool HardLink;
    };
    const std::vector<Case> cases = {
        {"a web server's file", 33, 33, 0640, false},
        {"a file of another user with a group of its own", OtherUser, 33, 0664, false},
        {"a set-user-ID file whose owner is kept", OtherUser, OtherGroup, 04755, false},
        {"a set-group-ID file whose group is kept", OtherUser, OtherGroup, 02755, false},
        {"a file with a second hard link", 0, 0, 0644, true},
        {"another user's file with a second hard link", 33, 33, 0600, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TempDir dir;
        const std::string name = dir.Write("site/index.php", "old");
        const std::string second = dir.File("site/index-link.php");
        ASSERT_EQ(::chown(name.c_str(), c.Owner, c.Group), 0);
        ASSERT_EQ(::chmod(name.c_str(), c.Mode), 0);
        // A second hard link means replacing the file by a new one would split the two names
        // apart, so this case expects the bytes to be written into the same inode.
        if (c.HardLink) {
            ASSERT_EQ(::link(name.c_str(), second.c_str()), 0);
        }
        const struct stat before = StatOf(name);

        SaveFileAtomically(name, "new text");
        const struct stat after = StatOf(name);
        EXPECT_EQ(ReadWholeFile(name), "new text");
        EXPECT_EQ(after.st_uid, c.Owner);
        EXPECT_EQ(after.st_gid, c.Group);
        EXPECT_EQ(after.st_mode & 07777, c.Mode);
        if (c.HardLink) {
            EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, written in place";
            EXPECT_EQ(after.st_nlink, 2u);
            EXPECT_EQ(ReadWholeFile(second), "new text");
        }
        // The second hard link is itself an entry in the folder, hence 2 rather than 1.
        EXPECT_EQ(EntryCount(dir.File("site")), c.HardLink ? 2 : 1) << "no temporary file left";
    }
}

// What another user's save leaves: the file itself when it may write it but not hand it over,
// else a file of its own, without set-ID bits that were meant for the old owner.
TEST(SafeFileStream, ASaveByAnotherUserKeepsTheFileOrDropsItsSetIdBits)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as a second user needs root";
    struct Case {
        const char* What;
        mode_t Mode; // of root's file in a folder anybody may write
        bool SameFile;
        uid_t Owner;
        mode_t ModeAfter;
    };
    const std::vector<Case> cases = {
        {"root's file the other user may write: written in place", 0666, true, 0, 0666},
        {"root's set-user-ID file the other user may not write: replaced", 04755, false, OtherUser, 0755},
        {"root's set-group-ID file the other user may not write: replaced", 02755, false, OtherUser, 0755},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        OpenDir dir;
        const std::string name = dir.Write("shared/tool.php", "old");
        // Mode 0777 on the folder lets the second user make a new file beside root's, which is
        // what allows the replace in the cases where that user may not write the file itself.
        ASSERT_EQ(::chmod(dir.File("shared").c_str(), 0777), 0);
        ASSERT_EQ(::chmod(name.c_str(), c.Mode), 0);
        const struct stat before = StatOf(name);
        {
            // The save runs inside this scope; the checks below it run after the scope has closed.
            const TActAsOtherUser other;
            if (!other.Active())
                GTEST_SKIP() << "the user id cannot be changed here";
            SaveFileAtomically(name, "new text");
        }
        const struct stat after = StatOf(name);
        EXPECT_EQ(ReadWholeFile(name), "new text");
        // The 0666 file is written in place and stays root's (owner 0); the set-ID files are
        // replaced by the other user's own file, so the owner changes and 04755 or 02755 becomes
        // 0755.
        EXPECT_EQ(after.st_ino == before.st_ino, c.SameFile);
        EXPECT_EQ(after.st_uid, c.Owner);
        EXPECT_EQ(after.st_mode & 07777, c.ModeAfter);
    }
}

TEST(SafeFileStream, WritesInPlaceWhenTheFolderRefusesNewFiles)
{
    OpenDir dir;
    const std::string name = dir.Write("locked/file.txt", "old text");
    const std::string folder = dir.File("locked");
    // Two ways to make the folder refuse: as root, the file is given to the second user, who may
    // write it but not create files in root's folder; without root, the folder is made read-only
    // with 0555.
    const bool root = ::geteuid() == 0;
    if (root) {
        // why: root may make files in any folder; another user may not.
        ASSERT_EQ(::chown(name.c_str(), OtherUser, OtherGroup), 0);
    } else {
        ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    }
    const ino_t before = StatOf(name).st_ino;
    {
        const TActAsOtherUser other;
        // The switch is only required under root; without root the save runs as the current user
        // and the 0555 folder is what refuses new files.
        if (root && !other.Active())
            GTEST_SKIP() << "the user id cannot be changed here";
        SaveFileAtomically(name, "new");
    }
    ::chmod(folder.c_str(), 0755);
    // "old text" is 8 bytes and "new" is 3; without truncating, an in-place write would leave "new
    // text", so reading exactly "new" shows the file was cut to the new length.
    EXPECT_EQ(ReadWholeFile(name), "new") << "cut to the new length";
    EXPECT_EQ(StatOf(name).st_ino, before);
}

// The old bytes survive every save that runs out of room or inodes.
TEST(SafeFileStream, NoRoomOrNoInodesLeavesTheFileAsItWas)
{
    const std::string oldBytes(100000, 'o');
    // At 120000 bytes the new content is larger than the old 100000, so an in-place write would
    // also have to grow the file.
    const std::string newBytes(120000, 'n');
    struct Case {
        const char* What;
        bool NoInodes;
        bool HardLink;
        bool FolderRefuses; // the save is made by another user in a folder that is not theirs
    };
    const std::vector<Case> cases = {
        {"no inodes left and no room", true, false, false},
        {"no room for the temporary file", false, false, false},
        {"no room for a file with a second hard link", false, true, false},
        {"a folder that refuses new files and no room to grow", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // A fresh file system is made for each case, so the space and inodes used up by one case
        // do not carry into the next.
        const TSmallFileSystem disk(1 << 20, 64);
        if (disk.Path().empty())
            GTEST_SKIP() << "a small file system cannot be mounted here (needs root)";
        const std::string folder = disk.File("site");
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        const std::string name = disk.File("site/big.php");
        SaveFileAtomically(name, oldBytes);
        if (c.HardLink) {
            ASSERT_EQ(::link(name.c_str(), disk.File("site/big-link.php").c_str()), 0);
        }
        if (c.FolderRefuses) {
            ASSERT_EQ(::chown(name.c_str(), OtherUser, OtherGroup), 0);
        }
        disk.FillBut(0);
        if (c.NoInodes)
            disk.UseAllInodes();

        // Both branches make the same check; the first only wraps it in the second user's
        // identity, so that save cannot make a file in the folder and must work on the file
        // itself.
        if (c.FolderRefuses) {
            const TActAsOtherUser other;
            if (!other.Active())
                GTEST_SKIP() << "the user id cannot be changed here";
            ExpectSaveFails(name, newBytes);
        } else {
            ExpectSaveFails(name, newBytes);
        }
        // Comparing with == inside EXPECT_TRUE keeps a failure from printing two strings of about
        // 100000 bytes each.
        EXPECT_TRUE(ReadWholeFile(name) == oldBytes) << "the old bytes are kept exactly";
        EXPECT_EQ(EntryCount(folder), c.HardLink ? 2 : 1) << "no temporary file left";
    }
}

TEST(SafeFileStream, AHardLinkedFileIsWrittenInPlaceWhenTheNewBytesFit)
{
    const TSmallFileSystem disk(1 << 20, 64);
    if (disk.Path().empty())
        GTEST_SKIP() << "a small file system cannot be mounted here (needs root)";
    const std::string name = disk.File("a.php");
    const std::string second = disk.File("b.php");
    SaveFileAtomically(name, std::string(100000, 'o'));
    ASSERT_EQ(::link(name.c_str(), second.c_str()), 0);
    // Room for the temporary copy, which is given back before the file grows into it.
    disk.FillBut(40 * 4096);
    const std::string newBytes(130000, 'n');
    SaveFileAtomically(name, newBytes);
    EXPECT_TRUE(ReadWholeFile(second) == newBytes);
    // Both names still lead to one file, so the save wrote in place rather than replacing the
    // file.
    EXPECT_EQ(StatOf(name).st_nlink, 2u);
}

TEST(SafeFileStream, AnInPlaceSaveThatFindsNoRoomToGrowLeavesNoCopyToOffer)
{
    const TSmallFileSystem disk(1 << 20, 64);
    if (disk.Path().empty())
        GTEST_SKIP() << "a small file system cannot be mounted here (needs root)";
    const std::string name = disk.File("a.php");
    // 24 * 4096 is 98304 old bytes; the new content and the free space given below are both 30 *
    // 4096, i.e. 122880 bytes.
    const std::string oldBytes(24 * 4096, 'o');
    SaveFileAtomically(name, oldBytes);
    ASSERT_EQ(::link(name.c_str(), disk.File("b.php").c_str()), 0);
    // Room for the new bytes' temporary file and then the copy of the old bytes with its record,
    // but not for both the copy and the file grown to the new size.
    disk.FillBut(30 * 4096);
    ExpectSaveFails(name, std::string(30 * 4096, 'n'));
    EXPECT_TRUE(ReadWholeFile(name) == oldBytes);
    // The save failed before changing the file, so no copy of the old bytes may be left for a
    // later restore to offer.
    EXPECT_FALSE(HasInterruptedSave(name)) << "the file was never touched: nothing to restore";
    EXPECT_EQ(EntryCount(disk.Path()), 3) << "a.php, b.php and the filler: no copy left";
}

// ---- files the program makes for itself

TEST(SaveOwnFile, ReplacesWhateverIsFoundUnderTheNameWithoutWritingThroughIt)
{
    struct Case {
        const char* What;
        std::function<void(const TempDir& dir, const std::string& name)> Plant;
    };
    const std::vector<Case> cases = {
        {"a link to another file",
         [](const TempDir& dir, const std::string& name) { ASSERT_EQ(::symlink(dir.File("victim.txt").c_str(), name.c_str()), 0); }},
        {"a link to a file not made yet",
         [](const TempDir& dir, const std::string& name) { ASSERT_EQ(::symlink(dir.File("planted.txt").c_str(), name.c_str()), 0); }},
        {"a hard link to another file",
         [](const TempDir& dir, const std::string& name) { ASSERT_EQ(::link(dir.File("victim.txt").c_str(), name.c_str()), 0); }},
        {"another user's file open to everybody",
         [](const TempDir& dir, const std::string& name) {
             // Write makes a plain regular file under the name; it is opened to everybody and,
             // only when running as root, handed to the second user.
             dir.Write("backups/index.~php", "theirs");
             ::chmod(name.c_str(), 0666);
             if (::geteuid() == 0) {
                 ASSERT_EQ(::chown(name.c_str(), OtherUser, OtherGroup), 0);
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TempDir dir;
        dir.Write("victim.txt", "victim");
        dir.Write("backups/.keep", "");
        const std::string name = dir.File("backups/index.~php");
        c.Plant(dir, name);

        // The file the program makes for itself asks for 0600, which the checks below expect to
        // find.
        SaveOwnFile(name, "the backup", 0600);
        EXPECT_EQ(ReadWholeFile(dir.File("victim.txt")), "victim");
        // planted.txt existing afterwards would mean the dangling link had been followed and the
        // file created through it.
        EXPECT_FALSE(FileExists(dir.File("planted.txt")));
        const struct stat st = StatOf(name);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // A link count of 1 shows the hard link to victim.txt was replaced by a new file rather
        // than written through.
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(ReadWholeFile(name), "the backup");
        // The folder holds .keep and the new file; any third entry would be a leftover temporary
        // file.
        EXPECT_EQ(EntryCount(dir.File("backups")), 2) << "no temporary file left";
    }
}

TEST(SaveOwnFile, InASharedFolderALinkOfAnotherUserIsRefusedNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as a second user needs root";
    OpenDir dir;
    const std::string victim = dir.Write("victim.txt", "victim");
    ASSERT_EQ(::chmod(victim.c_str(), 0666), 0) << "writing through the link would succeed";
    dir.Write("shared/.keep", "");
    // 01777 is a shared folder with the sticky bit, where a user may not remove or rename over an
    // entry owned by someone else, so the second user cannot replace root's link.
    ASSERT_EQ(::chmod(dir.File("shared").c_str(), 01777), 0);
    const std::string name = dir.File("shared/index.~php");
    ASSERT_EQ(::symlink(victim.c_str(), name.c_str()), 0);
    {
        const TActAsOtherUser other;
        if (!other.Active())
            GTEST_SKIP() << "the user id cannot be changed here";
        EXPECT_THROW(SaveOwnFile(name, "the backup"), EWriteError);
    }
    EXPECT_EQ(ReadWholeFile(victim), "victim");
    // The link is left as it was, neither followed nor replaced.
    EXPECT_TRUE(S_ISLNK(StatOf(name).st_mode));
    EXPECT_EQ(EntryCount(dir.File("shared")), 2) << "no temporary file left";
}

TEST(SaveOwnFile, FailsOnAFolderOfThatNameAndGivesAPlainFileThePlainMode)
{
    TempDir dir;
    dir.Write("copy~znt~.php/inside", "x");
    EXPECT_THROW(SaveOwnFile(dir.File("copy~znt~.php"), "text"), EWriteError);
    // Only the folder itself remains: the failed save left no temporary file beside it.
    EXPECT_EQ(EntryCount(dir.Path()), 1);

    // With umask 027 a plain create's 0666 becomes 0640, which both the stat check and
    // FilePermissions must report.
    const mode_t mask = ::umask(027);
    SaveOwnFile(dir.File("run~znt~.php"), "text");
    ::umask(mask);
    EXPECT_EQ(StatOf(dir.File("run~znt~.php")).st_mode & 07777, 0640u);
    EXPECT_EQ(FilePermissions(dir.File("run~znt~.php")), 0640u);
    // A name that does not exist gives no permissions at all rather than an error or a zero mode.
    EXPECT_EQ(FilePermissions(dir.File("none.php")), std::nullopt);
}
