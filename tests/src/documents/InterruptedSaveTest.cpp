// Opening a file whose last save, written into the file itself, was killed on its way: the
// question, and both answers; and nothing asked while another process's save is under way.

#include "src/run/ShellTestSupport.h"

#include "Platform/files/FileNames.h"
#include "Platform/files/LeftoverSweeper.h"
#include "Platform/files/SafeFileStream.h"
#include "Platform/files/SaveLeftovers.h"

#include "documents/zuSaveRecovery.h"

#include "support/TracedChild.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

struct InterruptedSaveOpen : ShellTest {
    void SetUp() override
    {
        ShellTest::SetUp();
        Start();
    }
};

ino_t InodeOf(const std::string& name)
{
    struct stat st {};
    EXPECT_EQ(::stat(name.c_str(), &st), 0) << name;
    return st.st_ino;
}

// Leaves beside `path` the copy of `old` an in-place save keeps of the file's bytes before it
// writes them, as a save killed on its way leaves it.
void KeepCopy(const std::string& path, const std::string& old)
{
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    std::string copyName;
    const int copy = MakeInterruptedSaveCopy(path, st, copyName);
    ASSERT_GE(copy, 0);
    EXPECT_EQ(::pwrite(copy, old.data(), old.size(), InterruptedSaveRecordSize), static_cast<ssize_t>(old.size()));
    ::close(copy);
}

} // namespace

TEST_F(InterruptedSaveOpen, OpeningOffersTheOldTextAndEitherAnswerEndsTheCopy)
{
    struct Case {
        int Answer;
        std::string Shown;
    };
    const std::string mixed = "<?php echo 'new';\n// old half of the file\n";
    const std::string old = "<?php echo 'old';\n// old half of the file\n";
    int n = 0;
    for (const Case& c : {Case{IDYES, old}, Case{IDNO, mixed}}) {
        SCOPED_TRACE(c.Answer == IDYES ? "Yes" : "No");
        const std::string path = WriteWork("page" + std::to_string(n) + ".php", mixed);
        const std::string link = Work("link" + std::to_string(n++) + ".php");
        ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
        KeepCopy(path, old);
        ASSERT_TRUE(HasInterruptedSave(path));
        Questions.clear();
        Answers.push_back(c.Answer);
        TCodeEditorForm* document = Open(path);
        ASSERT_NE(document, nullptr);
        ASSERT_EQ(Questions.size(), 1u);
        EXPECT_NE(Questions[0].Text.find(path), std::string::npos) << Questions[0].Text;
        EXPECT_EQ(Questions[0].Flags & MB_YESNO, unsigned(MB_YESNO));
        EXPECT_EQ(document->FileText(), c.Shown);
        EXPECT_EQ(ReadWholeFile(link), c.Shown) << "the file itself, as its other link sees it";
        EXPECT_EQ(InodeOf(path), InodeOf(link));
        EXPECT_FALSE(HasInterruptedSave(path)) << "the copy is gone";
        Close(document);
        // Opened again, nothing is asked.
        document = Open(path);
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(Questions.size(), 1u);
        Close(document);
    }
}

TEST_F(InterruptedSaveOpen, OpeningAFileRemovesWhatKilledSavesLeftInItsFolderAndOnlyThat)
{
    const std::string path = WriteWork("page.php", "<?php echo 'old';\n");
    // A save killed in the middle of writing its temporary file, in an earlier run.
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            TSafeFileStream stream(path);
            stream.WriteString(std::string(1 << 20, 'n'));
            ::raise(SIGKILL);
        } catch (...) {
        }
        ::_exit(2);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::vector<std::string> leftovers;
    for (const auto& entry : std::filesystem::directory_iterator(ExtractFilePath(path)))
        if (IsSaveTempName(entry.path().filename().string()))
            leftovers.push_back(entry.path().string());
    ASSERT_EQ(leftovers.size(), 1u);
    // The user's own files that look like temporary ones.
    const std::string usersOwn = WriteWork(".page.php.20261201", "kept");
    const std::string usersOwn2 = WriteWork(".page.php.deadbeef", "kept");
    for (const std::string& name : {leftovers[0], usersOwn, usersOwn2}) {
        ::chmod(name.c_str(), 0600);
        const timespec times[2] = {{::time(nullptr) - 86400, 0}, {::time(nullptr) - 86400, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
    }
    TCodeEditorForm* document = Open(path);
    ASSERT_NE(document, nullptr);
    ASSERT_NE(ProgramLeftoverSweeper(), nullptr);
    ProgramLeftoverSweeper()->Wait();
    EXPECT_FALSE(FileExists(leftovers[0])) << "the killed save's file is removed";
    EXPECT_TRUE(FileExists(usersOwn));
    EXPECT_TRUE(FileExists(usersOwn2));
    EXPECT_EQ(ReadWholeFile(path), "<?php echo 'old';\n");
    Close(document);
}

TEST_F(InterruptedSaveOpen, OpeningAFileWhileAnotherProcessSavesItAsksNothingAndKeepsTheSavesCopy)
{
    std::string old;
    while (old.size() < (1 << 20))
        old += "<?php echo 'old line " + std::to_string(old.size()) + "';\n";
    const std::string path = WriteWork("page.php", old);
    ASSERT_EQ(::link(path.c_str(), Work("link.php").c_str()), 0);
    const ino_t inode = InodeOf(path);
    TTracedChild save([&] {
        SaveFileAtomically(path, std::string(old.size() / 2, 'n'));
        return 0;
    });
    // The other process's save has its copy of the old text whole and is about to write the file.
    const pid_t saver = save.Pid();
    ASSERT_TRUE(save.RunToEntry(SYS_pwrite64, [&](const std::uint64_t* args) {
        struct stat st {};
        const std::string handle = "/proc/" + std::to_string(saver) + "/fd/" + std::to_string(args[0]);
        return ::stat(handle.c_str(), &st) == 0 && st.st_ino == inode;
    }));
    Questions.clear();
    TCodeEditorForm* document = Open(path);
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(Questions.empty()) << "asked to restore the text of a save under way";
    Close(document);
    // Killed in the middle of its write, the save leaves a copy that the next open offers.
    ASSERT_TRUE(save.RunToExit());
    save.Kill();
    Answers.push_back(IDYES);
    document = Open(path);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(Questions.size(), 1u) << "the copy of the killed save is not offered";
    EXPECT_TRUE(document->FileText() == old);
    EXPECT_TRUE(ReadWholeFile(Work("link.php")) == old);
    Close(document);
}
