// The recent files across an exit: the documents still open when the program ends are in the
// list at the next start, as if each had been closed.

#include "src/run/ShellTestSupport.h"

namespace {

struct RecentFilesAtExit : ShellTest {
    std::vector<std::string> Recent() const
    {
        std::vector<std::string> recent;
        for (int i = 0; i < Form->RecentFileList.Count(); ++i)
            recent.push_back(Form->RecentFileList[i]);
        return recent;
    }
};

} // namespace

TEST_F(RecentFilesAtExit, TheFilesOpenAtExitAreRecentAtTheNextStart)
{
    Setting("RecentFiles", "0", "/earlier.php");
    Start();
    const std::string a = WriteWork("a.php", "a");
    const std::string b = WriteWork("b.php", "b");
    const std::string closed = WriteWork("closed.php", "c");
    Close(Open(closed));
    Open(a);
    Open(b);
    ASSERT_TRUE(Form->close()) << "nothing unsaved keeps the window open";
    Stop();

    Start();
    EXPECT_EQ(Recent(), (std::vector<std::string>{a, b, closed, "/earlier.php"}));
}
