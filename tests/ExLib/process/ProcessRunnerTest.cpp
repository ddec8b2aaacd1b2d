// The process runner with real child processes: output lines and read events, carriage
// returns, exit codes, the running error, output that outlives its process, back-pressure,
// failed waits and reads, and what destruction leaves running.

#include "ExLib/run/common/ExExceptions.h"
#include "ExLib/run/process/ExProcessRunner.h"
#include "ExLib/run/process/ExProcessThreads.h"

#include "Platform/core/Exceptions.h"
#include "Platform/files/FileNames.h"
#include "support/TempDir.h"
#include "utility/UclStrings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using V = std::vector<std::string>;

// Pumps the Qt event loop in 10 ms turns until done() holds or the default 10 s runs out. The
// final call lets a condition met in the last turn count.
template <class F>
bool SpinUntil(F done, int milliseconds = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// A runner with a script in a temporary folder, recording what it reports.
class Runner : public ::testing::Test {
protected:
    Runner()
    {
        // Also checks that every termination is reported with the fixture's own runner as sender.
        Process.OnTerminate = [this](TObject* sender, std::uint32_t code) {
            EXPECT_EQ(sender, &Process);
            ExitCodes.push_back(code);
        };
        Process.OnRead = [this](TObject*, const std::string& s, bool startsOnNewLine) {
            Reads.push_back((startsOnNewLine ? "+" : "=") + s);
        };
        Process.OnRawRead = [this](TObject*, const std::string& s) { Raw += s; };
    }

    // Runs `script` with /bin/sh and the given options until it has completed.
    void Run(const std::string& script, TExConsoleOptions options = {coRedirect})
    {
        Start(script, options);
        ASSERT_TRUE(SpinUntil([this] { return !ExitCodes.empty(); })) << "the run did not complete";
    }

    void Start(const std::string& script, TExConsoleOptions options = {coRedirect})
    {
        // A fresh numbered script file per call. Its quoted path keeps blanks in the temporary
        // folder inside one parameter.
        const std::string file = Dir.Write("script" + std::to_string(++Scripts) + ".sh", script);
        Process.SetConsoleOptions(options);
        Process.SetCommandLine("/bin/sh \"" + file + "\"");
        Process.Launch();
    }

    TempDir Dir;
    TExCreateProcess Process{nullptr};
    std::vector<std::uint32_t> ExitCodes;
    V Reads;
    std::string Raw;
    int Scripts = 0;
};

V Lines(TStrings& strings)
{
    V v;
    for (int i = 0; i < strings.Count(); ++i)
        v.push_back(strings[i]);
    return v;
}

} // namespace

TEST_F(Runner, AProgressCounterKeepsReplacingOneLine)
{
    // %% gives a literal percent sign. The two carriage returns rewrite the same line, so the
    // reads hold only its final text "done" and the empty line after the newline.
    Run("printf '10%%\\r20%%\\rdone\\n'; exit 3\n", {coRedirect});
    EXPECT_EQ(ExitCodes, (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(Reads, (V{"+done", "+"}));
    EXPECT_EQ(Lines(Process.OutputLines()), (V{"done", ""}));
    // Raw keeps the bytes unchanged, carriage returns included.
    EXPECT_EQ(Raw, "10%\r20%\rdone\n");
    EXPECT_EQ(Process.RunState(), TExProcessRunState::psReady);

    // With coOwnerData the owner keeps the lines; the events are the same.
    ExitCodes.clear();
    Reads.clear();
    // The fixture reuses one runner, so its collected lines are cleared by hand.
    Process.OutputLines().Clear();
    Run("printf '10%%\\r20%%\\rdone\\n'\n", {coRedirect, coOwnerData});
    EXPECT_EQ(Reads, (V{"+done", "+"}));
    // With coOwnerData the runner's own list stays empty.
    EXPECT_EQ(Process.OutputLines().Count(), 0);
}

TEST_F(Runner, OutputLinesCollectWhatTheLinesBecome)
{
    struct Case {
        const char* Output; // printf format
        V Lines;
    };
    // Example trace for the third case: the tab gives 8 blanks and x lands in column 8. The
    // carriage return goes back to column 0, and "ab" overwrites the first two blanks, leaving
    // "ab", 6 blanks, then "x".
    const std::vector<Case> cases = {
        {"100%%\\rok\\n", {"ok0%", ""}},          // overwriting keeps what lies beyond
        {"a\\tb\\n", {"a        b", ""}},          // a tab is 8 blanks
        {"\\tx\\rab\\n", {"ab      x", ""}},        // ... wherever the cursor stands
        {"abc\\bX\\n", {"abX", ""}},
        {"\\b\\bq\\n", {"q", ""}},                  // never left of the first column
        {"x\\000y\\007z\\n", {"x y z", ""}},        // NUL and BEL become blanks
        {"one\\ntwo", {"one", "two"}},             // an unfinished last line stays
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Output);
        ExitCodes.clear();
        Process.OutputLines().Clear();
        // The format is placed inside single quotes, so the shell passes its backslashes to printf
        // untouched.
        Run(std::string("printf '") + c.Output + "'\n", {coRedirect});
        EXPECT_EQ(Lines(Process.OutputLines()), c.Lines);
    }
}

TEST_F(Runner, LaterOutputReplacesTheUnfinishedLine)
{
    // The sleep separates the two writes, so "a" first arrives as an unfinished line.
    Run("printf 'a'; sleep 0.2; printf 'b\\nc\\n'\n", {coRedirect});
    EXPECT_EQ(Lines(Process.OutputLines()), (V{"ab", "c", ""}));
    EXPECT_EQ(Reads.front(), "+a");
    // The completed line arrives as a rewrite ("=") of the unfinished "a".
    EXPECT_EQ(Reads[1], "=ab");
}

TEST_F(Runner, ExitCodesComeFromTheProcess)
{
    struct Case {
        const char* Script;
        std::uint32_t Code;
    };
    const std::vector<Case> cases = {
        {"exit 0", 0},
        {"exit 7", 7},
        {"exit 255", 255},
        {"kill -TERM $$", 128 + SIGTERM}, // death by a signal
        {"kill -KILL $$", 128 + SIGKILL},
    };
    for (const Case& c : cases) {
        // Each script is run once with redirected output and once with no options; the trace
        // labels the latter "watched".
        for (const auto options : {TExConsoleOptions{coRedirect}, TExConsoleOptions{}}) {
            SCOPED_TRACE(std::string(c.Script) + (options.Empty() ? " (watched)" : " (redirected)"));
            ExitCodes.clear();
            Run(std::string(c.Script) + "\n", options);
            EXPECT_EQ(ExitCodes, (std::vector<std::uint32_t>{c.Code}));
            // The stored ExitCode() must match what the event reported.
            EXPECT_EQ(Process.ExitCode(), c.Code);
        }
    }
}

TEST_F(Runner, ASecondLaunchWhileRunningIsRefused)
{
    // With no options the sleep keeps the runner in psRunning long enough to probe it.
    Start("sleep 0.4\n", {});
    EXPECT_EQ(Process.RunState(), TExProcessRunState::psRunning);
    EXPECT_GT(Process.ProcessHandles().ProcessId, 0);
    try {
        Process.Launch();
        FAIL() << "a second launch started";
    } catch (const EExLibException& e) {
        EXPECT_STREQ(e.what(), "Cannot perform this operation when process is running");
    }
    // Settings are refused as well while a child runs.
    EXPECT_THROW(Process.SetWaitForTerminate(false), EExLibException);
    EXPECT_TRUE(ExitCodes.empty());
    // The refused launch must not disturb the first run, which still ends and reports.
    ASSERT_TRUE(SpinUntil([this] { return !ExitCodes.empty(); }));
    // Once the run is over the component starts again.
    ExitCodes.clear();
    Run("exit 4\n", {});
    EXPECT_EQ(ExitCodes, (std::vector<std::uint32_t>{4}));
}

TEST_F(Runner, AProgramThatCannotStartRaisesTheSystemError)
{
    // Nothing is written to this path, so the launch fails with ENOENT (2), and the message text
    // must carry that code.
    Process.SetCommandLine(Dir.File("no such program"));
    try {
        Process.Launch();
        FAIL() << "launched a missing program";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.ErrorCode(), ENOENT);
        EXPECT_NE(std::string(e.what()).find("System Error.  Code: 2."), std::string::npos);
    }
    EXPECT_EQ(Process.RunState(), TExProcessRunState::psReady);
    // A file without execute permission.
    Process.SetCommandLine(Dir.Write("plain.txt", "exit 0\n"));
    EXPECT_THROW(Process.Launch(), EOSError);
    EXPECT_EQ(Process.RunState(), TExProcessRunState::psReady);
}

TEST_F(Runner, OutputWrittenJustBeforeTheEndIsKept)
{
    // The process is gone long before the GUI thread looks, and its output far exceeds what
    // the reader may buffer: nothing may be dropped.
    Start("seq 1 200000\n", {coRedirect});
    // The sleep lets the child end before any event is handled, while its output, about 1.3 MB, is
    // still unread.
    QThread::msleep(400);
    ASSERT_TRUE(SpinUntil([this] { return !ExitCodes.empty(); }, 30000));
    EXPECT_EQ(ExitCodes, (std::vector<std::uint32_t>{0}));
    TStrings& lines = Process.OutputLines();
    // 200000 numbered lines plus the empty line after the final newline.
    ASSERT_EQ(lines.Count(), 200001); // and the empty unfinished line
    // Spot checks every 9999th line: index i holds the number i + 1.
    for (int i = 0; i < 200000; i += 9999)
        ASSERT_EQ(lines[i], std::to_string(i + 1));
    EXPECT_EQ(lines[199999], "200000");
    std::string expected;
    for (int i = 1; i <= 200000; ++i)
        expected += std::to_string(i) + "\n";
    EXPECT_EQ(Raw.size(), expected.size());
    // EXPECT_TRUE avoids printing both megabyte strings on a failure; the size check above already
    // shows how far they differ.
    EXPECT_TRUE(Raw == expected);
}

TEST_F(Runner, OutputOfAProcessThatEndsAtOnceArrives)
{
    // Repeated five times because output that lands just before a process ends may race with its
    // end.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ExitCodes.clear();
        Raw.clear();
        Run("printf 'last words\\n'\n");
        EXPECT_EQ(Raw, "last words\n");
    }
}

TEST_F(Runner, AFailedWaitIsNotReportedAsSuccess)
{
    // With SIGCHLD ignored the system collects children itself, so the wait cannot get the
    // exit status.
    struct sigaction ignore {}, saved {};
    // SIG_IGN on SIGCHLD must be restored below before anything else runs.
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &saved), 0);
    // Options are empty, so the wait path is what reports the end.
    Run("exit 0\n", {});
    ::sigaction(SIGCHLD, &saved, nullptr);
    // The special ExitCodeWaitFailed is reported, never 0, and WaitError keeps ECHILD.
    EXPECT_EQ(ExitCodes, (std::vector<std::uint32_t>{ExitCodeWaitFailed}));
    EXPECT_NE(ExitCodes.front(), 0u);
    EXPECT_EQ(Process.WaitError(), ECHILD);
}

TEST_F(Runner, DestroyingTheRunnerLeavesTheProcessRunningAndSilent)
{
    const std::string marker = Dir.File("marker");
    bool terminated = false;
    {
        TExCreateProcess process(nullptr);
        process.OnTerminate = [&](TObject*, std::uint32_t) { terminated = true; };
        process.SetConsoleOptions({coRedirect});
        // The child writes the marker after 0.3 s, by which time the runner has already been
        // destroyed.
        process.SetCommandLine("/bin/sh -c \"sleep 0.3; echo done > '" + marker + "'\"");
        process.Launch();
        ASSERT_EQ(process.RunState(), TExProcessRunState::psRunning);
    }
    // The marker proves the child kept running after its runner went away.
    EXPECT_TRUE(SpinUntil([&] { return !ReadWholeFile(marker).empty(); }, 5000));
    EXPECT_EQ(ReadWholeFile(marker), "done\n");
    QCoreApplication::processEvents();
    // No OnTerminate may reach the handler of a destroyed runner.
    EXPECT_FALSE(terminated);
}

namespace {

// The nice value of a thread of this process, from its /proc entry (-100 when unreadable).
int NiceOfThread(const std::string& taskFolder)
{
    std::ifstream in(taskFolder + "/stat");
    std::string stat;
    std::getline(in, stat);
    // The fields are read after the last ')' because the thread name may contain blanks or
    // parentheses.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -100;
    // Skipping ") " makes the first field the state, which is field 3 of the stat line.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    // After the name: state is field 3 and the nice value field 19.
    for (int i = 3; i <= 19 && fields >> field; ++i)
        if (i == 19)
            return std::stoi(field);
    return -100;
}

int ThreadsOfThisProcessAtNice(int nice)
{
    int count = 0;
    // Counts the current threads of this process whose nice value equals the one given.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        count += NiceOfThread(task.path().string()) == nice ? 1 : 0;
    return count;
}

} // namespace

TEST_F(Runner, ItsThreadsRunOneStepBelowTheProgram)
{
    // Reads the nice value of the test's own thread.
    const int own = NiceOfThread("/proc/self/task/" + std::to_string(::gettid()));
    // 19 is the lowest priority, so no thread could run one step below it.
    if (own >= 19)
        GTEST_SKIP() << "the program already runs at the lowest priority";
    struct Case {
        TExConsoleOptions Options;
        int Threads; // the wait thread; or the console and the read thread
    };
    int runs = 0;
    // No options gives one extra thread, the wait thread; coRedirect gives two, the console thread
    // and the read thread.
    for (const Case& c : {Case{{}, 1}, Case{{coRedirect}, 2}}) {
        const std::string go = Dir.File("go" + std::to_string(runs));
        Process.SetConsoleOptions(c.Options);
        // Each child loops until its go file exists, so the runner's threads stay alive while they
        // are counted.
        Process.SetCommandLine("/bin/sh -c \"while [ ! -e '" + go + "' ]; do sleep 0.05; done\"");
        Process.Launch();
        EXPECT_TRUE(SpinUntil([&] { return ThreadsOfThisProcessAtNice(own + 1) == c.Threads; }, 5000)) << c.Threads;
        // Creating the go file lets this child end.
        Dir.Write("go" + std::to_string(runs), "");
        // Waits until this run's exit code has arrived before the next launch.
        ASSERT_TRUE(SpinUntil([&] { return static_cast<int>(ExitCodes.size()) == runs + 1; }));
        ++runs;
    }
}

TEST_F(Runner, AnUnwatchedLaunchReturnsAtOnce)
{
    const std::string marker = Dir.File("unwatched");
    // Without waiting, the runner only launches and never reports an end.
    Process.SetWaitForTerminate(false);
    Process.SetCommandLine("/bin/sh -c \"sleep 0.2; echo x > '" + marker + "'\"");
    Process.Launch();
    EXPECT_EQ(Process.RunState(), TExProcessRunState::psLaunched);
    const std::string second = Dir.File("second");
    Process.SetCommandLine("/bin/sh -c \"echo y > '" + second + "'\"");
    Process.Launch(); // a launch from Launched is allowed
    EXPECT_TRUE(SpinUntil([&] { return !ReadWholeFile(marker).empty() && !ReadWholeFile(second).empty(); }, 5000));
    // Unwatched launches must never raise OnTerminate.
    EXPECT_TRUE(ExitCodes.empty());
}

TEST_F(Runner, TheEnvironmentIsExactlyTheGivenLines)
{
    // Given lines replace the whole environment; the script also checks that HOME is missing.
    Process.Environment().Add("ALPHA=1");
    Process.Environment().Add("BETA=two words");
    Run("printf '%s|%s|%s\\n' \"$ALPHA\" \"$BETA\" \"${HOME-unset}\"\n");
    EXPECT_EQ(Lines(Process.OutputLines()), (V{"1|two words|unset", ""}));

    // Without lines the child inherits this process's environment.
    ExitCodes.clear();
    Process.OutputLines().Clear();
    // With no lines the child inherits this process's environment; a nonempty PATH makes the
    // script exit 0.
    Process.Environment().Clear();
    Run("printf '%s\\n' \"${ALPHA-unset}\"; test -n \"$PATH\"\n");
    EXPECT_EQ(Lines(Process.OutputLines()), (V{"unset", ""}));
    EXPECT_EQ(ExitCodes, (std::vector<std::uint32_t>{0}));
}

TEST_F(Runner, AnEmptyEnvironmentLineFailsBeforeAnythingStarts)
{
    const std::string marker = Dir.File("started");
    Process.Environment().Add("A=1");
    // The empty line makes the conversion throw before any child starts.
    Process.Environment().Add("");
    Process.SetCommandLine("/bin/sh -c \"echo x > '" + marker + "'\"");
    try {
        Process.Launch();
        FAIL() << "launched with an empty environment line";
    } catch (const EUclError& e) {
        EXPECT_STREQ(e.what(), "String list passed to StringsToMultiSz cannot contain empty strings.");
    }
    EXPECT_EQ(Process.RunState(), TExProcessRunState::psReady);
    QThread::msleep(100);
    // No marker after 100 ms shows no child ran.
    EXPECT_FALSE(FileExists(marker));
}

TEST_F(Runner, TheCommandLineBecomesArgumentsWithoutAShell)
{
    // Quoted parameters keep their blanks; characters a shell would act on stay as they are.
    const std::string script = Dir.Write("args.sh", "for a in \"$@\"; do printf '[%s]' \"$a\"; done; echo\n");
    Process.SetConsoleOptions({coRedirect});
    // "a b" stays one parameter because of its double quotes. The semicolon, $HOME and the single
    // quotes around * pass through literally, since no shell reads them.
    Process.SetCommandLine("/bin/sh \"" + script + "\" \"a b\" c;d $HOME '*'");
    // The surrounding blanks are dropped; pwd in the next run prints the folder exactly.
    Process.SetCurrentDirectory("  " + Dir.Path() + "  ");
    Process.Launch();
    ASSERT_TRUE(SpinUntil([this] { return !ExitCodes.empty(); }));
    EXPECT_EQ(Lines(Process.OutputLines()), (V{"[a b][c;d][$HOME]['*']", ""}));

    ExitCodes.clear();
    Process.OutputLines().Clear();
    // The same current directory applies to this second run.
    Run("pwd\n");
    EXPECT_EQ(Process.OutputLines()[0], Dir.Path());
}

TEST_F(Runner, ArgumentsGivenOneByOneReachTheChildAsTheyAre)
{
    // What the command line cannot carry: double quotes, empty arguments, leading blanks.
    const std::string script = Dir.Write("args.sh", "for a in \"$@\"; do printf '[%s]' \"$a\"; done; echo\n");
    Process.SetConsoleOptions({coRedirect});
    // /bin/false would exit 1, so an exit code of 0 shows the arguments were used instead of this
    // command line.
    Process.SetCommandLine("/bin/false");
    // The first argument is the program to run; the rest reach the script as given, empty and
    // leading-blank ones included.
    Process.SetArguments({"/bin/sh", script, "it's a \"test\".php", "", " x", "$(id)"});
    Process.Launch();
    ASSERT_TRUE(SpinUntil([this] { return !ExitCodes.empty(); }));
    EXPECT_EQ(ExitCodes.front(), 0u) << "the arguments stand in place of the command line";
    EXPECT_EQ(Lines(Process.OutputLines()), (V{"[it's a \"test\".php][][ x][$(id)]", ""}));
}

TEST(ReadThread, StopsOnAReadErrorInsteadOfRetrying)
{
    // A folder polls as readable but cannot be read.
    TFileHandle folder(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.Valid());
    bool done = false;
    TMessageWindow window([&](TMessage& m) {
        if (m.Msg == WM_USER + 3)
            done = true;
    });
    TExReadThread reader(std::move(folder), window, WM_USER + 1, WM_USER + 3);
    reader.Start();
    EXPECT_TRUE(SpinUntil([&] { return done; }, 5000));
    // The reader ends with the read error kept and no data buffered.
    EXPECT_EQ(reader.ReadError(), EISDIR);
    EXPECT_FALSE(reader.HasData());
}

TEST(RunnerLifetime, AnOnTerminateHandlerMayFreeTheRunner)
{
    TempDir dir;
    auto* process = new TExCreateProcess(nullptr);
    bool done = false;
    process->OnTerminate = [&](TObject*, std::uint32_t code) {
        EXPECT_EQ(code, 5u);
        // Deletes the runner from inside its own OnTerminate.
        delete process;
        done = true;
    };
    process->SetCommandLine("/bin/sh -c \"exit 5\"");
    process->Launch();
    EXPECT_TRUE(SpinUntil([&] { return done; }));
    // Carries out any deferred deletions posted during the run while the test is still active.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
