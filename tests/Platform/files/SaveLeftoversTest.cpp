// What saves killed on their way leave: an in-place save of a hard-linked file killed in the middle
// of its write leaves old or new bytes, or a copy that restores the old ones; leftover temporary
// files are removed at the next save beside them, and only they.

#include "Platform/core/Exceptions.h"
#include "Platform/files/FileNames.h"
#include "Platform/files/SafeFileStream.h"
#include "Platform/files/SaveLeftovers.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Every entry of the folder, links that lead nowhere too, in name order.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The file's bytes, read in one go (a large file too).
std::string Bytes(const std::string& name)
{
    std::ifstream file(name, std::ios::binary);
    file.seekg(0, std::ios::end);
    std::string bytes(static_cast<size_t>(std::max<std::streamoff>(file.tellg(), 0)), '\0');
    file.seekg(0);
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

ino_t InodeOf(const std::string& name)
{
    struct stat st {};
    EXPECT_EQ(::stat(name.c_str(), &st), 0) << name;
    return st.st_ino;
}

enum class TSaveEnd { KilledMidWrite, EndedByItself, Hung };

// Saves `bytes` over `name` in a child process, which is killed with SIGKILL as soon as the file's
// first bytes are no longer `oldHead`: in the middle of a write into the file itself.
TSaveEnd SaveKilledWhenTheFileChanges(const std::string& name, const std::string& bytes, const std::string& oldHead)
{
    const int watched = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(watched, 0);
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            SaveFileAtomically(name, bytes);
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    EXPECT_GT(child, 0);
    TSaveEnd end = TSaveEnd::Hung;
    std::string head(oldHead.size(), '\0');
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (Clock::now() < deadline) {
        if (::pread(watched, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) && head != oldHead) {
            ::kill(child, SIGKILL);
            end = TSaveEnd::KilledMidWrite;
            break;
        }
        if (::waitpid(child, &status, WNOHANG) == child) {
            ::close(watched);
            return TSaveEnd::EndedByItself;
        }
    }
    if (end == TSaveEnd::Hung)
        ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    ::close(watched);
    return end;
}

// Makes a file look left by a process that is gone: written an hour ago.
void Age(const std::string& name)
{
    const timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << name;
}

std::string WriteLeftover(const TempDir& dir, const std::string& name, mode_t mode = 0600, bool old = true)
{
    const std::string path = dir.Write(name, "leftover");
    ::chmod(path.c_str(), mode);
    if (old)
        Age(path);
    return path;
}

} // namespace

TEST(InterruptedSave, AHardLinkedFileKilledMidWriteIsOldOrNewOrRestorable)
{
    TempDir dir;
    const std::string name = dir.File("big.php");
    const std::string second = dir.File("second-link.php");
    const std::string oldBytes(32 << 20, 'o');
    const std::string newBytes(32 << 20, 'n');
    int killed = 0;
    int restored = 0;
    for (int trial = 0; trial < 2; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        (void)::unlink(second.c_str());
        SaveFileAtomically(name, oldBytes);
        ASSERT_EQ(::link(name.c_str(), second.c_str()), 0);
        const ino_t inode = InodeOf(name);
        const TSaveEnd end = SaveKilledWhenTheFileChanges(name, newBytes, oldBytes.substr(0, 4096));
        ASSERT_NE(end, TSaveEnd::Hung) << "the save never began to write the file";
        const std::string now = Bytes(name);
        EXPECT_EQ(InodeOf(name), inode) << "the file keeps its identity";
        if (end == TSaveEnd::EndedByItself) {
            EXPECT_TRUE(now == newBytes);
            EXPECT_FALSE(HasInterruptedSave(name)) << "a finished save leaves no copy";
            continue;
        }
        ++killed;
        if (now == oldBytes || now == newBytes)
            continue;
        // A mix: the old bytes are kept beside it and come back into the same file.
        ASSERT_TRUE(HasInterruptedSave(name)) << "a mix of old and new bytes without a copy of the old";
        RestoreInterruptedSave(name);
        ++restored;
        EXPECT_TRUE(Bytes(name) == oldBytes);
        EXPECT_TRUE(Bytes(second) == oldBytes) << "the second link sees the restored bytes";
        EXPECT_EQ(InodeOf(name), inode);
        EXPECT_FALSE(HasInterruptedSave(name));
    }
    RecordProperty("KilledMidWrite", killed);
    RecordProperty("Restored", restored);
    EXPECT_GT(killed, 0) << "no save was caught in the middle of its write";
}

TEST(InterruptedSave, ACopyIsRestoredOrDiscardedAndAFinishedSaveLeavesNone)
{
    TempDir dir;
    const std::string name = dir.Write("a.php", "old text\n");
    const std::string second = dir.File("b.php");
    ASSERT_EQ(::link(name.c_str(), second.c_str()), 0);
    SaveFileAtomically(name, "new text, longer than the old\n");
    EXPECT_EQ(ReadWholeFile(second), "new text, longer than the old\n");
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"a.php", "b.php"})) << "no copy and no temporary file";
    EXPECT_FALSE(HasInterruptedSave(name));

    for (const bool restore : {true, false}) {
        SCOPED_TRACE(restore ? "restored" : "discarded");
        dir.Write(".a.php.zentu-old", "old text\n");
        ASSERT_EQ(InterruptedSaveCopyName(name), dir.File(".a.php.zentu-old"));
        EXPECT_TRUE(HasInterruptedSave(name));
        if (restore)
            RestoreInterruptedSave(name);
        else
            DiscardInterruptedSave(name);
        EXPECT_EQ(ReadWholeFile(second), restore ? "old text\n" : "new text, longer than the old\n");
        EXPECT_EQ(InodeOf(name), InodeOf(second)) << "the links stay one file";
        EXPECT_FALSE(HasInterruptedSave(name));
        EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"a.php", "b.php"}));
        SaveFileAtomically(name, "new text, longer than the old\n");
    }

    // A symbolic link's file has its copy beside the file it leads to.
    TempDir other;
    ASSERT_EQ(::symlink(name.c_str(), other.File("link.php").c_str()), 0);
    dir.Write(".a.php.zentu-old", "old text\n");
    EXPECT_TRUE(HasInterruptedSave(other.File("link.php")));
    RestoreInterruptedSave(other.File("link.php"));
    EXPECT_EQ(ReadWholeFile(name), "old text\n");
    EXPECT_FALSE(HasInterruptedSave(name));
}

TEST(SaveLeftovers, OnlyStaleTemporaryFilesOfTheSavedFileAreRemovedAtItsNextSave)
{
    TempDir dir;
    const std::string name = dir.Write("a.php", "text");
    const std::string stale = WriteLeftover(dir, ".a.php.0123abcd");
    const std::string stale2 = WriteLeftover(dir, ".a.php.ffffffff");
    // Kept: a fresh one (a save of another process may be under way), one held locked, other
    // names, other modes, another file's, the copy of an interrupted save, links and folders.
    WriteLeftover(dir, ".a.php.0123abce", 0600, false);
    const std::string locked = WriteLeftover(dir, ".a.php.00000000");
    const int holder = ::open(locked.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    WriteLeftover(dir, ".a.php.0123ABCD");
    WriteLeftover(dir, ".a.php.0123abc");
    WriteLeftover(dir, ".a.php.0123abcde");
    WriteLeftover(dir, "a.php.0123abcd");
    WriteLeftover(dir, ".a.php.01234567", 0644);
    WriteLeftover(dir, ".b.php.0123abcd");
    WriteLeftover(dir, ".a.php.zentu-old");
    ASSERT_EQ(::symlink(stale.c_str(), dir.File(".a.php.11111111").c_str()), 0);
    Age(dir.File(".a.php.11111111"));
    ASSERT_EQ(::mkdir(dir.File(".a.php.22222222").c_str(), 0700), 0);
    Age(dir.File(".a.php.22222222"));
    std::vector<std::string> before = Entries(dir.Path());

    SaveFileAtomically(name, "saved");
    EXPECT_EQ(ReadWholeFile(name), "saved");
    std::vector<std::string> expected;
    for (const std::string& entry : before)
        if (entry != ".a.php.0123abcd" && entry != ".a.php.ffffffff")
            expected.push_back(entry);
    EXPECT_EQ(Entries(dir.Path()), expected);
    ::close(holder);

    // The program's own files (backups, run copies) clear their leftovers too.
    const std::string own = dir.File("a.php~");
    const std::string ownStale = WriteLeftover(dir, ".a.php~.abcdef01");
    SaveOwnFile(own, "backup");
    EXPECT_FALSE(FileExists(ownStale));
    EXPECT_TRUE(FileExists(dir.File(".b.php.0123abcd")));
}

TEST(SaveLeftovers, AFolderSweepRemovesTheStaleTemporaryFilesOfEveryFile)
{
    TempDir dir;
    dir.Write("Zentupad.dat", "[General]\n");
    WriteLeftover(dir, ".Zentupad.dat.0123abcd");
    WriteLeftover(dir, ".keymap.dat.89abcdef");
    WriteLeftover(dir, ".projects.dat.00000001", 0600, false);
    WriteLeftover(dir, "..00000001");
    WriteLeftover(dir, ".ftp.dat.0000000g");
    RemoveStaleSaveTempsIn(dir.Path() + "/");
    EXPECT_EQ(Entries(dir.Path()),
              (std::vector<std::string>{"..00000001", ".ftp.dat.0000000g", ".projects.dat.00000001", "Zentupad.dat"}));
}
