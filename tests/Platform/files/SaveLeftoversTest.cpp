// What saves killed on their way leave: an in-place save of a hard-linked file killed in the middle
// of its write leaves old or new bytes, or a copy that restores the old ones, also in folders its
// user cannot list or add to and on file systems that keep no birth time, and only the user's own
// copy of that very file is ever offered; leftover temporary files of killed saves are removed by
// a sweep of their folder, once per folder, and only they.

#include "Platform/core/Exceptions.h"
#include "Platform/files/FileNames.h"
#include "Platform/files/LeftoverSweeper.h"
#include "Platform/files/SafeFileStream.h"
#include "Platform/files/SaveLeftovers.h"
#include "Platform/files/ScratchFileSystems.h"

#include "support/TempDir.h"
#include "support/TracedChild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The ids of nobody and nogroup on Debian: a user whom the folders' modes hold to them.
constexpr uid_t Nobody = 65534;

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

// Keeps a copy of `name`'s bytes as an in-place save does before it writes the file; its name.
std::string KeepCopyOf(const std::string& name)
{
    const std::string bytes = ReadWholeFile(name);
    struct stat st {};
    EXPECT_EQ(::stat(name.c_str(), &st), 0) << name;
    std::string copyName;
    const int copy = MakeInterruptedSaveCopy(SaveTarget(name), st, copyName);
    EXPECT_GE(copy, 0) << std::strerror(errno);
    EXPECT_EQ(::pwrite(copy, bytes.data(), bytes.size(), InterruptedSaveRecordSize), static_cast<ssize_t>(bytes.size()));
    ::close(copy);
    return copyName;
}

// Writes `bytes` into the file itself, as a save killed half-way leaves it: same inode, same links.
void WriteInto(const std::string& name, const std::string& bytes)
{
    const int fd = ::open(name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(fd, 0) << name;
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// The entries of the folder whose names a save of any file makes for its temporary files.
std::vector<std::string> SaveTemps(const std::string& folder)
{
    std::vector<std::string> names;
    for (const std::string& name : Entries(folder))
        if (IsSaveTempName(name))
            names.push_back(name);
    return names;
}

// Starts a save of `bytes` over `name` in a child process, which kills itself in the middle of
// writing them: what it leaves is what a save killed mid-write leaves.
void SaveKilledMidWrite(const std::string& name, const std::string& bytes)
{
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            TSafeFileStream stream(name);
            stream.WriteString(bytes.substr(0, bytes.size() / 2));
            ::raise(SIGKILL);
        } catch (...) {
        }
        ::_exit(2);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save ended by itself";
}

// Runs `work` in a child process as the user `uid` (tests run as root); its exit code, or -1 when
// it could not become that user.
int RunAs(uid_t uid, const std::function<int()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
            ::_exit(255);
        int code = 100;
        try {
            code = work();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

// The copies of old bytes that in-place saves keep in the folder.
std::vector<std::string> OldBytesCopies(const std::string& folder)
{
    std::vector<std::string> names;
    for (const std::string& name : Entries(folder))
        if (name.find(".zentu-old-") != std::string::npos)
            names.push_back(name);
    return names;
}

// Puts beside `name` a copy of `old` with the record an earlier build wrote (device, inode and
// size, in 64 bytes); its name.
std::string KeepEarlierBuildsCopy(const std::string& name, const std::string& old)
{
    struct stat st {};
    EXPECT_EQ(::stat(name.c_str(), &st), 0) << name;
    std::string record = "zentu-old 1 " + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " +
                         std::to_string(old.size());
    record.resize(63, ' ');
    const std::string copy = ExtractFilePath(name) + "." + ExtractFileName(name) + ".zentu-old-0123abcd";
    const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0) << copy;
    const std::string bytes = record + "\n" + old;
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    return copy;
}

// Deletes `name` and makes a new file of that name on the inode the old one had, born after the
// old one and after `copy` was written, as a file system that reuses a freed inode at once does;
// false when it gives the inode to no new file.
bool RecreateOnTheSameInode(const std::string& name, const std::string& copy, const std::string& bytes)
{
    struct statx old {};
    struct statx copied {};
    EXPECT_EQ(::statx(AT_FDCWD, name.c_str(), 0, STATX_INO | STATX_BTIME, &old), 0);
    EXPECT_EQ(::statx(AT_FDCWD, copy.c_str(), 0, STATX_MTIME, &copied), 0);
    const auto later = [](const statx_timestamp& a, const statx_timestamp& b) {
        return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
    };
    ::unlink(name.c_str());
    // why: the file system hands out the lowest free inode; files that take the free ones below
    // the old file's leave its own to the new file.
    std::vector<std::string> fillers;
    bool made = false;
    for (int attempt = 0; attempt < 20000 && !made; ++attempt) {
        const std::string next = name + ".new" + std::to_string(attempt);
        const int fd = ::open(next.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
        struct statx now {};
        if (::statx(AT_FDCWD, next.c_str(), 0, STATX_INO | STATX_BTIME, &now) != 0 || now.stx_ino != old.stx_ino) {
            fillers.push_back(next);
            continue;
        }
        // why: the file system's clock is coarse; a birth in the same tick tells nothing apart.
        made = (now.stx_mask & STATX_BTIME) == 0 || (later(now.stx_btime, old.stx_btime) && later(now.stx_btime, copied.stx_mtime));
        if (made)
            EXPECT_EQ(::rename(next.c_str(), name.c_str()), 0);
        else
            ::unlink(next.c_str());
    }
    for (const std::string& filler : fillers)
        ::unlink(filler.c_str());
    return made;
}

// PHP lines up to `bytes` bytes, each line telling where it stands.
std::string OldText(size_t bytes)
{
    std::string old;
    while (old.size() < bytes)
        old += "<?php echo 'old line " + std::to_string(old.size()) + "';\n";
    return old;
}

// Lets the traced save run until it enters a write into the file `inode` itself.
bool RunToTheWriteInto(TTracedChild& save, ino_t inode)
{
    const pid_t saver = save.Pid();
    return save.RunToEntry(SYS_pwrite64, [&](const std::uint64_t* args) {
        struct stat st {};
        const std::string handle = "/proc/" + std::to_string(saver) + "/fd/" + std::to_string(args[0]);
        return ::stat(handle.c_str(), &st) == 0 && st.st_ino == inode;
    });
}

// Turns this (child) process into nobody, whose data folder is `dataHome`; false when it cannot.
bool BecomeNobody(const std::string& dataHome)
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0 &&
           ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1) == 0;
}

// The entries of a folder that only root may list here, or none when it is not there.
std::vector<std::string> EntriesIfAny(const std::string& folder)
{
    std::error_code missing;
    return std::filesystem::is_directory(folder, missing) ? Entries(folder) : std::vector<std::string>();
}

} // namespace

TEST(InterruptedSave, AnotherProcessNeitherRemovesNorOffersTheCopyOfASaveUnderWay)
{
    TempDir dir;
    const std::string old = OldText(1 << 20);
    const std::string newBytes(old.size() / 2, 'n');
    const std::string name = dir.Write("big.php", old);
    const std::string second = dir.File("second-link.php");
    ASSERT_EQ(::link(name.c_str(), second.c_str()), 0);
    const ino_t inode = InodeOf(name);
    TTracedChild save([&] {
        SaveFileAtomically(name, newBytes);
        return 0;
    });

    // The save copies the old bytes: its copy holds the record and nothing more yet.
    ASSERT_TRUE(save.RunToEntry(SYS_copy_file_range)) << "the save never copied the old bytes";
    ASSERT_EQ(OldBytesCopies(dir.Path()).size(), 1u);
    EXPECT_FALSE(HasInterruptedSave(name)) << "a copy being written is offered";
    DiscardInterruptedSave(name);
    EXPECT_EQ(OldBytesCopies(dir.Path()).size(), 1u) << "a copy being written was removed";

    // The save writes into the file itself: its copy is whole, and the save still runs.
    ASSERT_TRUE(RunToTheWriteInto(save, inode)) << "the save never wrote into the file";
    EXPECT_FALSE(HasInterruptedSave(name)) << "the copy of a save under way is offered for restore";
    DiscardInterruptedSave(name);
    ASSERT_EQ(OldBytesCopies(dir.Path()).size(), 1u) << "the copy of a save under way was removed";

    // Killed in the middle of that write, the save leaves a mix that its copy puts right.
    ASSERT_TRUE(save.RunToExit());
    save.Kill();
    const std::string mixed = Bytes(name);
    EXPECT_TRUE(mixed != old && mixed != newBytes) << "the save was not caught in its write";
    ASSERT_TRUE(HasInterruptedSave(name));
    RestoreInterruptedSave(name);
    EXPECT_TRUE(Bytes(second) == old);
    EXPECT_TRUE(OldBytesCopies(dir.Path()).empty());
}

TEST(InterruptedSave, ACopyOfferedByOneProcessIsNeitherOfferedNorRemovedByAnother)
{
    TempDir dir;
    const std::string name = dir.Write("a.php", "<?php echo 'old';\n");
    KeepCopyOf(name);
    WriteInto(name, "<?php echo 'new';\n");
    TInterruptedSaveCopy offered(name);
    ASSERT_TRUE(offered.Found());
    const pid_t other = ::fork();
    if (other == 0) {
        const bool seen = HasInterruptedSave(name);
        DiscardInterruptedSave(name);
        ::_exit(seen ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process was offered the copy";
    ASSERT_EQ(OldBytesCopies(dir.Path()).size(), 1u) << "the other process removed the copy";
    RestoreInterruptedSave(name, offered);
    EXPECT_EQ(ReadWholeFile(name), "<?php echo 'old';\n");
    EXPECT_TRUE(OldBytesCopies(dir.Path()).empty());
}

TEST(InterruptedSave, ACopyIsOfferedForItsOwnFileOnlyNotForANewOneOnTheSameInode)
{
    const std::string old = "<?php echo 'the first doc.php';\n";
    const std::string mixed = "<?php echo 'half new';\n";
    for (const bool earlierBuild : {false, true}) {
        SCOPED_TRACE(earlierBuild ? "a copy an earlier build made" : "a copy of today's saves");
        TempDir dir;
        const std::string name = dir.Write("doc.php", old);
        const auto keep = [&] { return earlierBuild ? KeepEarlierBuildsCopy(name, old) : KeepCopyOf(name); };
        // Its own file, half written: offered, and the old text comes back.
        keep();
        WriteInto(name, mixed);
        ASSERT_TRUE(HasInterruptedSave(name));
        RestoreInterruptedSave(name);
        EXPECT_EQ(ReadWholeFile(name), old);
        // The file deleted and made anew on the same inode: the copy is not the new file's.
        const std::string copy = keep();
        if (!RecreateOnTheSameInode(name, copy, "<?php echo 'a new doc.php';\n"))
            GTEST_SKIP() << "the file system does not reuse the inode at once";
        EXPECT_FALSE(HasInterruptedSave(name)) << "the old file's text is offered for a new file";
        EXPECT_ANY_THROW(RestoreInterruptedSave(name));
        EXPECT_EQ(ReadWholeFile(name), "<?php echo 'a new doc.php';\n");
    }
}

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
        WriteInto(name, "old text\n");
        const std::string copy = KeepCopyOf(name);
        WriteInto(name, "new text, longer than the old\n");
        EXPECT_TRUE(ExtractFileName(copy).starts_with(".a.php.zentu-old-")) << copy;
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
    WriteInto(name, "old text\n");
    KeepCopyOf(name);
    WriteInto(name, "new text, longer than the old\n");
    EXPECT_TRUE(HasInterruptedSave(other.File("link.php")));
    RestoreInterruptedSave(other.File("link.php"));
    EXPECT_EQ(ReadWholeFile(name), "old text\n");
    EXPECT_FALSE(HasInterruptedSave(name));
}

TEST(InterruptedSave, OnlyTheUsersOwnWholeCopyOfTheVeryFileIsOffered)
{
    // A folder every user may write to, as /tmp or a shared upload folder.
    TempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 01777), 0);
    const std::string name = dir.Write("a.php", "<?php echo 'old';\n");
    const std::string mixed = "<?php echo 'new';\n";
    const std::string planted = "<?php system($_GET[\"c\"]);\n";
    struct Case {
        const char* Name;
        std::function<void(const std::string& copy)> Spoil; // turns a copy of ours into what is found
        bool Offered;
        bool Stays;
    };
    const Case cases[] = {
        {"a copy of ours", [](const std::string&) {}, true, true},
        {"another user's copy",
         [&](const std::string& copy) {
             const int fd = ::open(copy.c_str(), O_WRONLY | O_CLOEXEC);
             ASSERT_EQ(::pwrite(fd, planted.data(), planted.size(), InterruptedSaveRecordSize),
                       static_cast<ssize_t>(planted.size()));
             ::close(fd);
             ASSERT_EQ(::chown(copy.c_str(), 65534, 65534), 0);
         },
         false, true},
        {"readable by others", [](const std::string& copy) { ::chmod(copy.c_str(), 0644); }, false, true},
        {"with a second link", [&](const std::string& copy) { ::link(copy.c_str(), dir.File("elsewhere").c_str()); },
         false, true},
        {"the copy of another file",
         [&](const std::string& copy) {
             const std::string otherCopy = KeepCopyOf(dir.Write("b.php", "<?php echo 'old';\n"));
             ASSERT_EQ(::rename(otherCopy.c_str(), copy.c_str()), 0);
         },
         false, true},
        {"a link to a copy",
         [&](const std::string& copy) {
             ASSERT_EQ(::rename(copy.c_str(), dir.File("kept").c_str()), 0);
             ASSERT_EQ(::symlink(dir.File("kept").c_str(), copy.c_str()), 0);
         },
         false, true},
        {"without the record",
         [&](const std::string& copy) {
             ::unlink(copy.c_str());
             dir.Write(ExtractFileName(copy), "<?php echo 'old';\n");
             ::chmod(copy.c_str(), 0600);
         },
         false, true},
        // The save was killed while it copied: the file itself was never touched.
        {"an unfinished copy of ours", [](const std::string& copy) { ASSERT_EQ(::truncate(copy.c_str(), InterruptedSaveRecordSize + 6), 0); },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteInto(name, "<?php echo 'old';\n");
        const std::string copy = KeepCopyOf(name);
        WriteInto(name, mixed);
        c.Spoil(copy);
        EXPECT_EQ(HasInterruptedSave(name), c.Offered);
        if (!c.Offered) {
            EXPECT_ANY_THROW(RestoreInterruptedSave(name));
            DiscardInterruptedSave(name);
            EXPECT_EQ(ReadWholeFile(name), mixed) << "nothing is written into the file";
        }
        struct stat st {};
        EXPECT_EQ(::lstat(copy.c_str(), &st) == 0, c.Stays) << "only a copy of ours is removed";
        for (const std::string& entry : Entries(dir.Path()))
            if (entry != "a.php")
                (void)::unlink(dir.File(entry).c_str());
    }
    // A copy of the old fixed name, planted by anyone, is not offered either.
    dir.Write(".a.php.zentu-old", planted);
    ::chmod(dir.File(".a.php.zentu-old").c_str(), 0600);
    EXPECT_FALSE(HasInterruptedSave(name));
}

TEST(InterruptedSave, ACopyPlantedByAnotherUserNeitherReachesTheFileNorBlocksItsSave)
{
    // Users 4001 (the file's owner) and 4002 (the attacker) share a folder with the sticky bit.
    TempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 01777), 0);
    const std::string name = dir.Write("a.php", "<?php echo 'old';\n");
    ASSERT_EQ(::link(name.c_str(), dir.File("b.php").c_str()), 0);
    ASSERT_EQ(::chown(name.c_str(), 4001, 4001), 0);
    const std::string planted = "<?php system($_GET[\"c\"]);\n";
    // Every name a save of a.php might use, as far as they can be guessed, is taken by 4002.
    for (const std::string entry : {".a.php.zentu-old", ".a.php.zentu-old-00000000"}) {
        dir.Write(entry, planted);
        ASSERT_EQ(::chown(dir.File(entry).c_str(), 4002, 4002), 0);
        ASSERT_EQ(::chmod(dir.File(entry).c_str(), 0600), 0);
    }
    const int code = RunAs(4001, [&] {
        if (HasInterruptedSave(name))
            return 1;
        // a file with two links is written in place, its old bytes kept beside it first
        SaveFileAtomically(name, "<?php echo 'new';\n");
        return ReadWholeFile(dir.File("b.php")) == "<?php echo 'new';\n" ? 0 : 3;
    });
    ASSERT_NE(code, -1) << "could not run as user 4001";
    EXPECT_NE(code, 1) << "another user's copy is offered";
    EXPECT_NE(code, 100) << "the save failed";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadWholeFile(name), "<?php echo 'new';\n");
}

TEST(InterruptedSave, ACopyIsToldFromANewFileOnItsInodeByWhatItsFileSystemKeeps)
{
    const auto at = [](time_t seconds) { return timespec{seconds, 500}; };
    const timespec copyWritten = at(1000);
    struct Case {
        const char* What;
        TFileOrigin Recorded;
        TFileOrigin Now;
        timespec Changed; // the file's last change
        bool Offered;
    };
    const std::nullopt_t none = std::nullopt;
    const Case cases[] = {
        {"the birth time recorded", {at(900), none}, {at(900), none}, at(1001), true},
        {"another birth time", {at(900), none}, {at(950), none}, at(990), false},
        {"the birth time decides before the generation", {at(900), 7}, {at(950), 7}, at(990), false},
        {"an earlier build's copy, of a file born before it", {none, none}, {at(900), none}, at(1001), true},
        {"an earlier build's copy, and a file born after it", {none, none}, {at(1001), none}, at(1001), false},
        {"the generation recorded", {none, 7}, {none, 7}, at(1001), true},
        {"another generation", {none, 7}, {none, 8}, at(990), false},
        {"no generation told now: the change time decides", {none, 7}, {none, none}, at(1001), false},
        {"neither kept, changed before the copy's time", {none, none}, {none, none}, at(990), true},
        {"neither kept, changed at the copy's time", {none, none}, {none, none}, copyWritten, true},
        {"neither kept, changed after the copy's time", {none, none}, {none, none}, {1000, 501}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsCopyOfTheFile(c.Recorded, c.Now, c.Changed, copyWritten), c.Offered) << c.What;
}

struct TFileSystemCase {
    TScratchKind Kind;
    bool KeepsGeneration; // the inode generation reaches us through it
};

void PrintTo(const TFileSystemCase& c, std::ostream* out)
{
    *out << ScratchKindName(c.Kind);
}

class InterruptedSaveWithoutBirthTimes : public ::testing::TestWithParam<TFileSystemCase> {};

TEST_P(InterruptedSaveWithoutBirthTimes, AKilledSavesCopyIsOfferedForItsFileAndNotForANewOneOnItsInode)
{
    const TScratchFileSystem disk(GetParam().Kind);
    if (disk.Path().empty())
        GTEST_SKIP() << ScratchKindName(GetParam().Kind) << " cannot be mounted here: " << disk.Why();
    const std::string old = OldText(3 << 20);
    const std::string newBytes(old.size() / 2, 'n');
    const std::string name = disk.File("big.php");
    const std::string second = disk.File("second-link.php");
    {
        std::ofstream(name, std::ios::binary) << old;
    }
    ASSERT_EQ(::link(name.c_str(), second.c_str()), 0);
    struct statx sx {};
    ASSERT_EQ(::statx(AT_FDCWD, name.c_str(), 0, STATX_BTIME, &sx), 0);
    ASSERT_EQ(sx.stx_mask & STATX_BTIME, 0u) << "the file system keeps birth times: the test shows nothing";
    const ino_t inode = InodeOf(name);

    // A save killed in the middle of its write into the file, which a slow disk lets land in a
    // later second than the copy of the old bytes.
    TTracedChild save([&] {
        SaveFileAtomically(name, newBytes);
        return 0;
    });
    ASSERT_TRUE(RunToTheWriteInto(save, inode)) << "the save never wrote into the file";
    EXPECT_FALSE(HasInterruptedSave(name)) << "the copy of a save under way is offered";
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_TRUE(save.RunToExit());
    save.Kill();
    const std::string mixed = Bytes(name);
    ASSERT_TRUE(mixed != old && mixed != newBytes) << "the save was not caught in its write";
    ASSERT_TRUE(HasInterruptedSave(name)) << "a torn file without its copy offered";
    RestoreInterruptedSave(name);
    EXPECT_TRUE(Bytes(second) == old);
    EXPECT_TRUE(OldBytesCopies(disk.Path()).empty());

    // The file deleted and made anew on the same inode: the copy is not the new file's. Where
    // the file system tells no generation, only a copy older than the new file tells it apart.
    const std::string copy = KeepCopyOf(name);
    if (GetParam().KeepsGeneration) {
        const int fd = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
        KeepCopyAheadOfWrites(fd); // as a save killed a moment ago leaves it
        ::close(fd);
    } else {
        Age(copy);
    }
    ASSERT_EQ(::unlink(second.c_str()), 0);
    if (!RecreateOnTheSameInode(name, copy, "<?php echo 'a new big.php';\n"))
        GTEST_SKIP() << "the file system does not reuse the inode at once";
    EXPECT_FALSE(HasInterruptedSave(name)) << "the old file's text is offered for a new file";
    EXPECT_ANY_THROW(RestoreInterruptedSave(name));
    EXPECT_TRUE(ReadWholeFile(name) == "<?php echo 'a new big.php';\n") << "the new file was given the old one's text";
}

INSTANTIATE_TEST_SUITE_P(FileSystems, InterruptedSaveWithoutBirthTimes,
                         ::testing::Values(TFileSystemCase{TScratchKind::Ext4SmallInodes, true},
                                           TFileSystemCase{TScratchKind::OverlayOnExt4, false},
                                           TFileSystemCase{TScratchKind::FuseOnExt4, false}),
                         [](const ::testing::TestParamInfo<TFileSystemCase>& info) {
                             switch (info.param.Kind) {
                             case TScratchKind::Ext4SmallInodes: return std::string("Ext4SmallInodes");
                             case TScratchKind::OverlayOnExt4: return std::string("OverlayOnExt4");
                             case TScratchKind::FuseOnExt4: return std::string("FuseOnExt4");
                             }
                             return std::string();
                         });

// A folder that holds its user to its mode: as nobody, whom root's rights do not reach.
TEST(InterruptedSave, AKilledSaveInAFolderItsUserCannotListOrAddToLeavesACopyThatIsOffered)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as the unprivileged user nobody needs root";
    struct Case {
        const char* What;
        mode_t FolderMode;
        bool SecondLink; // what has the save write into the file
    };
    const Case cases[] = {
        {"a folder it may write to but not list (0333), a file with a second link", 0333, true},
        {"a folder that takes no new files (0555)", 0555, false},
        {"a folder it may only pass through (0111)", 0111, false},
    };
    const std::string old = OldText(3 << 20);
    const std::string newBytes(old.size() / 2, 'n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TempDir top;
        TempDir data;
        ASSERT_EQ(::chmod(top.Path().c_str(), 0755), 0);
        ASSERT_EQ(::chown(data.Path().c_str(), Nobody, Nobody), 0);
        const std::string name = top.Write("drop/big.php", old);
        const std::string second = top.File("second-link.php");
        ASSERT_EQ(::chown(name.c_str(), Nobody, Nobody), 0);
        if (c.SecondLink) {
            ASSERT_EQ(::link(name.c_str(), second.c_str()), 0);
        }
        ASSERT_EQ(::chmod(top.File("drop").c_str(), c.FolderMode), 0);
        const ino_t inode = InodeOf(name);

        TTracedChild save([&] {
            if (!BecomeNobody(data.Path()))
                return 255;
            SaveFileAtomically(name, newBytes);
            return 0;
        });
        ASSERT_TRUE(RunToTheWriteInto(save, inode)) << "the save never wrote into the file: " << save.Finish();
        ASSERT_TRUE(save.RunToExit());
        save.Kill();
        const std::string mixed = Bytes(name);
        ASSERT_TRUE(mixed != old && mixed != newBytes) << "the save was not caught in its write";

        // Opened again by its user, the file's old text is offered and comes back.
        const int code = RunAs(Nobody, [&] {
            if (::setenv("XDG_DATA_HOME", data.Path().c_str(), 1) != 0 || !HasInterruptedSave(name))
                return 1;
            RestoreInterruptedSave(name);
            return HasInterruptedSave(name) ? 2 : 0;
        });
        ASSERT_NE(code, -1) << "could not run as nobody";
        EXPECT_NE(code, 1) << "a torn file, and no copy that its user is offered";
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(Bytes(name) == old);
        EXPECT_EQ(InodeOf(name), inode);
        EXPECT_TRUE(EntriesIfAny(data.File("Zentu/interrupted-saves")).empty()) << "the restored copy stays";
    }
}

TEST(InterruptedSave, AFileIsNotWrittenInPlaceWhereItsCopyCouldNotBeFound)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as the unprivileged user nobody needs root";
    TempDir top;
    TempDir data;
    ASSERT_EQ(::chmod(top.Path().c_str(), 0755), 0);
    const std::string name = top.Write("drop/a.php", "<?php echo 'old';\n");
    const std::string second = top.File("second-link.php");
    ASSERT_EQ(::chown(name.c_str(), Nobody, Nobody), 0);
    ASSERT_EQ(::link(name.c_str(), second.c_str()), 0);
    ASSERT_EQ(::chmod(top.File("drop").c_str(), 0333), 0);
    const auto saveAsNobody = [&](const std::string& dataHome) {
        return RunAs(Nobody, [&] {
            if (::setenv("XDG_DATA_HOME", dataHome.c_str(), 1) != 0)
                return 1;
            try {
                SaveFileAtomically(name, "<?php echo 'new';\n");
            } catch (const EStreamError&) {
                return 2;
            }
            return 0;
        });
    };
    // Nobody may not write into this data folder: the copy could be kept nowhere it is found.
    EXPECT_EQ(saveAsNobody(data.Path()), 2) << "the save wrote into the file without a copy it could find";
    EXPECT_EQ(ReadWholeFile(second), "<?php echo 'old';\n");
    EXPECT_EQ(OldBytesCopies(top.File("drop")), std::vector<std::string>()) << "a copy is left";
    // With a data folder of its own the save goes through, and leaves no copy.
    ASSERT_EQ(::chown(data.Path().c_str(), Nobody, Nobody), 0);
    EXPECT_EQ(saveAsNobody(data.Path()), 0);
    EXPECT_EQ(ReadWholeFile(second), "<?php echo 'new';\n");
    EXPECT_EQ(InodeOf(name), InodeOf(second));
    EXPECT_TRUE(EntriesIfAny(data.File("Zentu/interrupted-saves")).empty());
    EXPECT_EQ(OldBytesCopies(top.File("drop")), std::vector<std::string>());
}

TEST(SaveLeftovers, ASweepRemovesOnlyTheStaleTemporaryFilesTheProgramMade)
{
    TempDir dir;
    const std::string name = dir.Write("a.php", "text");
    // What a save killed mid-write leaves, made an hour old.
    SaveKilledMidWrite(name, std::string(1 << 20, 'n'));
    const std::vector<std::string> killed = SaveTemps(dir.Path());
    ASSERT_EQ(killed.size(), 1u) << "a killed save leaves its temporary file";
    Age(dir.File(killed[0]));
    EXPECT_EQ(ReadWholeFile(name), "text");
    const std::string stale2 = WriteLeftover(dir, ".a.php.zentu-save-ffffffff");
    const std::string otherFile = WriteLeftover(dir, ".b.php.zentu-save-0123abcd");
    // Kept: the user's own look-alikes, a fresh one (a save of another process may be under way),
    // one held locked, other names, other modes, the copy of an interrupted save, links and
    // folders.
    WriteLeftover(dir, ".a.php.20261201");
    WriteLeftover(dir, ".a.php.deadbeef");
    WriteLeftover(dir, ".a.php.0123abcd");
    WriteLeftover(dir, ".a.php.zentu-save-0123abce", 0600, false);
    const std::string locked = WriteLeftover(dir, ".a.php.zentu-save-00000000");
    const int holder = ::open(locked.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    WriteLeftover(dir, ".a.php.zentu-save-0123ABCD");
    WriteLeftover(dir, ".a.php.zentu-save-0123abc");
    WriteLeftover(dir, ".a.php.zentu-save-0123abcde");
    WriteLeftover(dir, "a.php.zentu-save-0123abcd");
    WriteLeftover(dir, ".a.php.zentu-save-01234567", 0644);
    WriteLeftover(dir, ".a.php.zentu-old-01234567");
    ASSERT_EQ(::symlink(stale2.c_str(), dir.File(".a.php.zentu-save-11111111").c_str()), 0);
    Age(dir.File(".a.php.zentu-save-11111111"));
    ASSERT_EQ(::mkdir(dir.File(".a.php.zentu-save-22222222").c_str(), 0700), 0);
    Age(dir.File(".a.php.zentu-save-22222222"));
    const std::vector<std::string> before = Entries(dir.Path());

    // A save does not read its folder: the leftovers stay until the sweep.
    SaveFileAtomically(name, "saved");
    SaveOwnFile(dir.File("a.php~"), "backup");
    EXPECT_EQ(ReadWholeFile(name), "saved");
    std::vector<std::string> saved = before;
    saved.push_back("a.php~");
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(Entries(dir.Path()), saved);

    RemoveStaleSaveTempsIn(dir.Path() + "/");
    std::vector<std::string> expected;
    for (const std::string& entry : saved)
        if (entry != killed[0] && entry != ExtractFileName(stale2) && entry != ExtractFileName(otherFile))
            expected.push_back(entry);
    EXPECT_EQ(Entries(dir.Path()), expected);
    ::close(holder);
}

TEST(SaveLeftovers, TheSweeperSweepsEachFolderOnce)
{
    TempDir dir;
    TempDir other;
    const std::string first = WriteLeftover(dir, ".Zentupad.dat.zentu-save-0123abcd");
    const std::string inOther = WriteLeftover(other, ".x.php.zentu-save-89abcdef");
    TLeftoverSweeper sweeper;
    sweeper.SweepFolderOf(dir.File("a.php"));
    sweeper.Wait();
    EXPECT_FALSE(FileExists(first));
    // A leftover met again in a folder already swept waits for the next run of the program.
    const std::string second = WriteLeftover(dir, ".keymap.dat.zentu-save-89abcdef");
    sweeper.SweepFolderOf(dir.File("b.php"));
    sweeper.SweepFolderOf(other.File("x.php"));
    sweeper.Wait();
    EXPECT_TRUE(FileExists(second));
    EXPECT_FALSE(FileExists(inOther));
}

TEST(SaveLeftovers, AFolderSweepRemovesTheStaleTemporaryFilesOfEveryFile)
{
    TempDir dir;
    dir.Write("Zentupad.dat", "[General]\n");
    WriteLeftover(dir, ".Zentupad.dat.zentu-save-0123abcd");
    WriteLeftover(dir, ".keymap.dat.zentu-save-89abcdef");
    WriteLeftover(dir, ".projects.dat.zentu-save-00000001", 0600, false);
    WriteLeftover(dir, ".zentu-save-00000001");
    WriteLeftover(dir, ".ftp.dat.zentu-save-0000000g");
    RemoveStaleSaveTempsIn(dir.Path() + "/");
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{".ftp.dat.zentu-save-0000000g",
                                                             ".projects.dat.zentu-save-00000001",
                                                             ".zentu-save-00000001", "Zentupad.dat"}));
}
