// Opening several files at once (a drop, a multi-file Open): every file that can be opened
// opens, in order, and the ones that cannot are named once, each with its reason.

#include "src/run/ShellTestSupport.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

struct OpenSeveralFiles : ShellTest {
    // A file-system entry that exists, is no folder, and cannot be read, even by root.
    void MakeUnreadable(const std::string& path)
    {
        SocketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof(address.sun_path) - 1);
        ASSERT_EQ(::bind(SocketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    }
    void TearDown() override
    {
        if (SocketFd >= 0)
            ::close(SocketFd);
        ShellTest::TearDown();
    }
    int SocketFd = -1;
};

} // namespace

TEST_F(OpenSeveralFiles, ARefusedFileDoesNotStopTheOthersAndAllRefusalsAreNamedOnce)
{
    Start();
    MakeUnreadable(Work("socket.php"));
    Dir.Write("work/folder/.keep", "");
    const std::vector<std::string> dropped = {WriteWork("a.php", "a"), Work("socket.php"), Work("folder"),
                                              WriteWork("b.php", "b"), Work("missing.php"), WriteWork("c.php", "c")};
    Answers = {IDOK};
    Form->DropFiles(dropped);
    Flush();
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"a.php", "b.php", "c.php"}));
    ASSERT_EQ(Questions.size(), 1u) << "one message for all refused files";
    const std::string& text = Questions[0].Text;
    EXPECT_EQ(Questions[0].Flags, unsigned(MB_OK | MB_ICONWARNING));
    EXPECT_NE(text.find(Work("socket.php")), std::string::npos) << text;
    EXPECT_NE(text.find(Work("folder") + " is a folder"), std::string::npos) << text;
    EXPECT_NE(text.find("Document " + Work("missing.php") + " not found"), std::string::npos) << text;
    EXPECT_EQ(text.find("a.php"), std::string::npos) << "opened files are not named: " << text;
}

TEST_F(OpenSeveralFiles, TheOpenCommandOpensEveryChosenFileItCan)
{
    Start();
    MakeUnreadable(Work("socket.php"));
    const std::vector<std::string> chosen = {Work("socket.php"), WriteWork("x.php", "x"), WriteWork("y.css", "y")};
    Form->OpenDialog.ExecuteHook = [&](TFileDialog& dialog) {
        dialog.FileName = chosen.front();
        dialog.Files = chosen;
        return true;
    };
    Answers = {IDOK};
    Form->acOpenFile->Execute();
    Flush();
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"x.php", "y.css"}));
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_NE(Questions[0].Text.find(Work("socket.php")), std::string::npos) << Questions[0].Text;
}

TEST_F(OpenSeveralFiles, AFolderGivenToOpenIsCalledAFolder)
{
    Start();
    Dir.Write("work/site/.keep", "");
    Answers = {IDOK};
    EXPECT_EQ(Form->OpenFile(Work("site"), false, 0), nullptr);
    EXPECT_EQ(QuestionTexts(), std::vector<std::string>{Work("site") + " is a folder, not a document"});
    EXPECT_TRUE(Form->Documents().empty());
}
