// Loading a document's text: the stream that reports how far a read got, the progress window
// with Cancel that a large text shows while it loads (and a small one never does), and what may
// happen while that window lets other events run: closing the tab or the program, opening
// another file, the backup timer and the check for files changed on disk.

#include "code/zuCodeExplorerForm.h"
#include "common/zuProgressStream.h"
#include "documents/zuLoadProgress.h"
#include "ftp/zuProgressForm.h"

#include "src/run/ShellTestSupport.h"
#include "support/WaitFor.h"

#include "SrcEdit/Source/text/SrcEditStringList.h"

#include "Platform/core/Exceptions.h"
#include "Platform/files/Streams.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Runs `action` once, from the event loop, at the first moment a load's progress window shows.
class TWhenProgressShows {
public:
    // The 0 ms timer fires on every pass of the event loop. A load lets such passes run only while
    // its window shows, so the first tick that finds ProgressForm visible runs the action, once.
    explicit TWhenProgressShows(std::function<void()> action) : FAction(std::move(action))
    {
        FTimer.setInterval(0);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            if (FRan || !ProgressForm || !ProgressForm->isVisible())
                return;
            FRan = true;
            // The label and modality are taken before the action, which may cancel or close the
            // window they are read from.
            FText = ProgressForm->TextLabel->text().toStdString();
            FModal = ProgressForm->isModal();
            FAction();
        });
        FTimer.start();
    }
    bool Ran() const { return FRan; }
    const std::string& Text() const { return FText; }
    bool Modal() const { return FModal; }

private:
    std::function<void()> FAction;
    QTimer FTimer;
    bool FRan = false;
    std::string FText;
    bool FModal = false;
};

// `count` lines of `width` bytes each, every line naming its number.
std::string Lines(int count, int width)
{
    std::string text;
    text.reserve(static_cast<size_t>(count) * static_cast<size_t>(width + 1));
    for (int i = 0; i < count; ++i) {
        std::string line = "line " + std::to_string(i) + " ";
        line.resize(static_cast<size_t>(width), 'x');
        text += line + "\n";
    }
    return text;
}

// A text just over the size from which a load shows its progress.
std::string LargeText()
{
    // Each line with its newline is 1024 bytes. The count is rounded down from the threshold and
    // then raised by 8 lines, so the text is always above the threshold, by more than 7 KB and at
    // most 8 KB.
    constexpr int Width = 1023;
    return Lines(static_cast<int>(TLoadProgress::DefaultThreshold / (Width + 1)) + 8, Width);
}

} // namespace

// ---- the stream

TEST(ProgressStream, ReadsPassThroughAndEachReadReportsItsPosition)
{
    const std::string bytes = Lines(5000, 80);
    TMemoryStream inner(bytes);
    std::vector<std::int64_t> reported;
    TProgressStream stream(inner, [&](std::int64_t position) { reported.push_back(position); });
    EXPECT_EQ(stream.Size(), static_cast<std::int64_t>(bytes.size()));
    EXPECT_TRUE(stream.ExactSize());

    std::string read(bytes.size(), '\0');
    std::int64_t at = 0;
    // Read sizes grow as 1, 4, 13, 40 and so on, cut to what is left, so the reports come from
    // many reads of different lengths.
    for (std::int64_t n = 1; at < static_cast<std::int64_t>(read.size()); n = n * 3 + 1)
        at += stream.Read(read.data() + at, std::min<std::int64_t>(n, static_cast<std::int64_t>(read.size()) - at));
    EXPECT_EQ(read, bytes);
    ASSERT_FALSE(reported.empty());
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_EQ(reported.back(), static_cast<std::int64_t>(bytes.size()));

    // At the end nothing moves and nothing is reported; a seek starts the count again.
    char byte = 0;
    // A read at the end returns 0 and leaves the last report as it was. After the seek to 10,
    // reading one byte reports 11.
    EXPECT_EQ(stream.Read(&byte, 1), 0);
    EXPECT_EQ(reported.back(), static_cast<std::int64_t>(bytes.size()));
    stream.SetPosition(10);
    EXPECT_EQ(stream.Read(&byte, 1), 1);
    EXPECT_EQ(byte, bytes[10]);
    EXPECT_EQ(reported.back(), 11);
}

// The listener raises on the second report, in the middle of the load. The list must keep its two
// old lines, so the load replaces them only at its end.
TEST(ProgressStream, AListenerThatRaisesEndsTheLoadAndTheOldLinesStay)
{
    TSrcEditStringList lines;
    lines.SetText("old 1\nold 2");
    TMemoryStream inner(Lines(20000, 60));
    int reports = 0;
    TProgressStream stream(inner, [&](std::int64_t) {
        if (++reports == 2)
            Abort();
    });
    EXPECT_THROW(lines.LoadFromStream(stream), EAbort);
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines.Get(1), "old 2");
    // The same stream, read again without the listener raising, loads every line.
    reports = 10;
    lines.LoadFromStream(stream);
    EXPECT_EQ(lines.Count(), 20001);
    EXPECT_EQ(lines.Get(19999).substr(0, 11), "line 19999 ");
}

// ---- the window

TEST(LoadProgress, ASmallTextShowsNothingAndLetsNoEventRun)
{
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    {
        TLoadProgress progress(nullptr, "small.php", 999, 1000);
        EXPECT_FALSE(progress.Shown());
        EXPECT_EQ(ProgressForm, nullptr);
        for (int i = 0; i <= 999; i += 100)
            progress.Report(i);
    }
    EXPECT_FALSE(ran) << "events ran in the middle of a load";
    QApplication::processEvents();
    EXPECT_TRUE(ran);
}

// A size of 4000 is over 1000, so the window shows at construction. Events first run at a report,
// and a report of 1000 out of 4000 sets the bar to a quarter of its maximum. Leaving the scope
// removes the window and any modal state.
TEST(LoadProgress, ALargeTextShowsTheWindowWhileItLoadsAndLetsEventsRun)
{
    QWidget owner;
    owner.show();
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    {
        TLoadProgress progress(&owner, "/work/big.php", 4000, 1000);
        EXPECT_TRUE(progress.Shown());
        ASSERT_NE(ProgressForm, nullptr);
        EXPECT_TRUE(ProgressForm->isVisible());
        EXPECT_TRUE(ProgressForm->isModal()) << "the other windows take no input meanwhile";
        EXPECT_EQ(ProgressForm->TextLabel->text().toStdString(), "Loading /work/big.php");
        EXPECT_FALSE(ran) << "no event runs before the first report";
        progress.Report(1000);
        EXPECT_TRUE(ran) << "the first report lets events run";
        EXPECT_EQ(ProgressForm->ProgressBar->value(), ProgressForm->ProgressBar->maximum() / 4);
        progress.Report(4000);
        EXPECT_EQ(ProgressForm->ProgressBar->value(), ProgressForm->ProgressBar->maximum());
    }
    EXPECT_EQ(ProgressForm, nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Both ways only mark the load as cancelled. The window stays until the load ends, and the load
// ends at the next Report, which raises EAbort. Each pass destroys its TLoadProgress, so no window
// is left after the loop.
TEST(LoadProgress, CancelOrClosingTheWindowEndsTheLoadAtTheNextReport)
{
    QWidget owner;
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"Cancel", [] { ProgressForm->CancelButton->click(); }},
        {"close", [] { ProgressForm->close(); }},
    };
    for (const auto& [name, cancel] : ways) {
        SCOPED_TRACE(name);
        TLoadProgress progress(&owner, "big.php", 5000, 1000);
        progress.Report(1000);
        cancel();
        EXPECT_TRUE(progress.Cancelled());
        EXPECT_TRUE(ProgressForm && ProgressForm->isVisible()) << "the window stays until the load ends";
        EXPECT_THROW(progress.Report(2000), EAbort);
    }
    EXPECT_EQ(ProgressForm, nullptr);
}

// During the load, the global ProgressForm points to the load's window. Afterwards it must point
// back to the transfer window that was there before.
TEST(LoadProgress, ATransfersWindowBeneathIsTheCurrentOneAgainAfterTheLoad)
{
    QWidget owner;
    auto* transfer = new TProgressForm(&owner); // owned by `owner`
    {
        TLoadProgress progress(&owner, "big.php", 5000, 1000);
        EXPECT_NE(ProgressForm, transfer);
    }
    EXPECT_EQ(ProgressForm, transfer);
}

// ---- loads in the running shell

namespace {

// Explorer gives the scan count that tests compare against. Each test gets a file just over the
// threshold, so opening it always shows the window.
struct LoadProgressShell : ShellTest {
    void SetUp() override
    {
        ShellTest::SetUp();
        Start();
        Explorer = Form->CodeExplorerForm();
        ASSERT_NE(Explorer, nullptr);
        Large = LargeText();
        LargePath = WriteWork("large.txt", Large);
    }
    // Returns the first open document still loading, or null when none is.
    TCodeEditorForm* Loading() const
    {
        for (TCodeEditorForm* document : Form->Documents())
            if (document->Loading())
                return document;
        return nullptr;
    }

    TCodeExplorerForm* Explorer = nullptr;
    std::string Large;
    std::string LargePath;
};

} // namespace

// Activating a document in the middle of its load must not queue a scan of text it does not have
// yet: after Flush there is exactly one new scan. The small file never shows the window, so `none`
// stays unrun even after processEvents.
TEST_F(LoadProgressShell, ALargeFileOpensBehindTheProgressWindowASmallOneWithout)
{
    const std::uint64_t scans = Explorer->ScansQueued();
    bool loadingSeen = false;
    TWhenProgressShows during([&] {
        loadingSeen = Loading() != nullptr;
        // activating the document mid-load must not scan the text it does not have yet
        Loading()->Activated();
    });
    TCodeEditorForm* document = Form->OpenFile(LargePath, false, 0);
    ASSERT_NE(document, nullptr);
    Flush();
    EXPECT_EQ(Explorer->ScansQueued(), scans + 1) << "one scan, of the loaded text";
    EXPECT_TRUE(during.Ran());
    EXPECT_TRUE(loadingSeen);
    EXPECT_EQ(during.Text(), "Loading " + LargePath);
    EXPECT_TRUE(during.Modal());
    EXPECT_EQ(ProgressForm, nullptr);
    EXPECT_FALSE(document->Loading());
    EXPECT_EQ(document->FileText(), Large);
    EXPECT_FALSE(document->Editor()->ContentModified());

    TWhenProgressShows none([] {});
    ASSERT_NE(Form->OpenFile(WriteWork("small.txt", Lines(1000, 100)), false, 0), nullptr);
    QApplication::processEvents();
    EXPECT_FALSE(none.Ran());
}

// A cancelled new open leaves no document, tab, count, scan or modal window. IDYES answers the
// reload's question, and after the cancel the modified document keeps "typed disk", its modified
// flag and its undo.
TEST_F(LoadProgressShell, CancelLeavesNoNewDocumentAndAReloadedOneAsItWas)
{
    const std::uint64_t scans = Explorer->ScansQueued();
    TWhenProgressShows cancel([] { ProgressForm->CancelButton->click(); });
    EXPECT_THROW(Form->OpenFile(LargePath, false, 0), EAbort);
    Flush();
    EXPECT_TRUE(cancel.Ran());
    EXPECT_TRUE(Form->Documents().empty());
    EXPECT_TRUE(TabTexts().empty());
    EXPECT_EQ(Form->DocumentCount, 0);
    EXPECT_EQ(Explorer->ScansQueued(), scans) << "nothing is scanned for a load that never ended";
    EXPECT_EQ(ProgressForm, nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // A modified document whose reload is cancelled keeps its text, its changes and its undo.
    const std::string path = WriteWork("a.txt", "disk");
    TCodeEditorForm* document = Open(path);
    Type("typed ");
    WriteWork("a.txt", Large);
    TWhenProgressShows cancelReload([] { ProgressForm->CancelButton->click(); });
    Answers = {IDYES};
    EXPECT_THROW(Form->ReloadExecute(), EAbort);
    EXPECT_TRUE(cancelReload.Ran());
    EXPECT_EQ(document->Editor()->GetAllText(), "typed disk");
    EXPECT_TRUE(document->Editor()->ContentModified());
    EXPECT_TRUE(document->Editor()->UndoAvailable());
    EXPECT_FALSE(document->Loading());
}

// Closing the tab of a new document cancels the open and removes it. Closing a document that is
// being reloaded cancels only the reload: the document stays open and is not left closing.
TEST_F(LoadProgressShell, ClosingTheLoadingTabCancelsTheLoad)
{
    // A new document goes with its load.
    TWhenProgressShows closeNew([this] { ASSERT_NE(Loading(), nullptr); Loading()->close(); });
    EXPECT_THROW(Form->OpenFile(LargePath, false, 0), EAbort);
    Flush();
    EXPECT_TRUE(closeNew.Ran());
    EXPECT_TRUE(Form->Documents().empty());
    EXPECT_EQ(Form->DocumentCount, 0);

    // A reloaded one keeps its text and stays open until it is closed again.
    const std::string path = WriteWork("a.txt", "disk");
    TCodeEditorForm* document = Open(path);
    Type("typed ");
    WriteWork("a.txt", Large);
    TWhenProgressShows closeReloaded([document] { document->close(); });
    Answers = {IDYES};
    EXPECT_THROW(Form->ReloadExecute(), EAbort);
    Flush();
    EXPECT_TRUE(closeReloaded.Ran());
    ASSERT_EQ(Form->Documents().size(), 1u);
    EXPECT_EQ(document->Editor()->GetAllText(), "typed disk");
    EXPECT_FALSE(document->Closing());
}

// An open asked for during a load returns nullptr and is queued. It opens after the large file, as
// the second document.
TEST_F(LoadProgressShell, AFileOpenedDuringALoadOpensAfterIt)
{
    const std::string small = WriteWork("small.php", "<?php function s() {}");
    std::optional<TCodeEditorForm*> during;
    TWhenProgressShows open([&] { during = Form->OpenFile(small, false, 0); });
    TCodeEditorForm* large = Form->OpenFile(LargePath, false, 0);
    ASSERT_NE(large, nullptr);
    ASSERT_TRUE(during.has_value());
    EXPECT_EQ(*during, nullptr) << "not opened in the middle of the load";
    EXPECT_EQ(Form->Documents().size(), 1u);
    ASSERT_TRUE(WaitFor([&] { return Form->Documents().size() == 2; }));
    EXPECT_EQ(Form->Documents()[1]->FileName(), small);
    EXPECT_EQ(Form->Documents()[1]->Editor()->GetAllText(), "<?php function s() {}");
    EXPECT_EQ(large->FileText(), Large);
}

// Closing the main window during a load first ends the load with EAbort. The window hides only
// afterwards, so the test waits for it.
TEST_F(LoadProgressShell, ClosingTheProgramDuringALoadCancelsItThenCloses)
{
    TWhenProgressShows quit([this] { Form->close(); });
    EXPECT_THROW(Form->OpenFile(LargePath, false, 0), EAbort);
    EXPECT_TRUE(quit.Ran());
    ASSERT_TRUE(WaitFor([&] { return !Form->isVisible(); }));
    EXPECT_TRUE(Form->Documents().empty());
}

// The settings enable automatic backups and reloads of files changed on disk. Both are fired
// directly while the reload shows its window. Neither may act then: the old text must not be
// written over the file being read, no "a.~txt" backup may appear, and other.txt keeps its text
// until the next ApplicationActivate after the load.
TEST_F(LoadProgressShell, NeitherTheBackupTimerNorTheCheckForChangedFilesRunsInTheMiddleOfALoad)
{
    Setting("Backup", "AutomaticSave", "1");
    Setting("General", "Reload", "1");
    const std::string other = WriteWork("other.txt", "other");
    TCodeEditorForm* otherDocument = Open(other);
    const std::string path = WriteWork("a.txt", "disk");
    TCodeEditorForm* document = Open(path);
    Type("typed ");
    Touch(other, "changed on disk", 10);
    Touch(path, Large, 10);

    // A reload of the modified document: its old text must not go over the file being read,
    // and the changed file waits for the next check.
    TWhenProgressShows timers([this] {
        Form->BackupTimerTimer();
        Form->ApplicationActivate();
    });
    Answers = {IDYES};
    Form->ReloadExecute();
    EXPECT_TRUE(timers.Ran());
    EXPECT_EQ(document->FileText(), Large);
    EXPECT_EQ(ReadWholeFile(path), Large);
    EXPECT_FALSE(FileExists(Work("a.~txt"))) << "no backup was made in the middle of the load";
    EXPECT_EQ(otherDocument->Editor()->GetAllText(), "other");

    Form->ApplicationActivate();
    EXPECT_EQ(otherDocument->Editor()->GetAllText(), "changed on disk");
}
