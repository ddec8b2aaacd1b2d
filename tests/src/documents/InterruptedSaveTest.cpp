// Opening a file whose last save, written into the file itself, was killed on its way: the
// question, and both answers.

#include "src/run/ShellTestSupport.h"

#include "Platform/files/FileNames.h"
#include "Platform/files/SaveLeftovers.h"

#include <sys/stat.h>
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
        Dir.Write("work/" + ExtractFileName(InterruptedSaveCopyName(path)), old);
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
