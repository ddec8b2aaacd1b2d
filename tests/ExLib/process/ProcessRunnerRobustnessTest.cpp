// The process runner under stress with real child processes: arguments that survive the
// command line exactly, large and oddly ended output, children that close or read their
// standard streams, children that die or cannot start, and runners that go while a child runs.

#include "ExLib/run/process/ExCommandLine.h"
#include "ExLib/run/process/ExProcessRunner.h"
#include "ExLib/run/process/ExProcessThreads.h"

#include "Platform/core/Exceptions.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

// Pumps the Qt event loop in turns of at most 10 ms until done() holds or the time runs out. It
// then checks done() once more, so a condition that became true during the last turn still counts.
// Runner events reach the handlers only while this loop pumps.
template <class F>
bool SpinUntil(F done, int milliseconds = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Children of this process that have ended but were never collected.
int ZombieChildren()
{
    // Walks every /proc entry. Entries that are not processes have no stat file, so the failed
    // getline skips them. Each hit is a child of this process in state Z.
    int count = 0;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return 0;
    const std::string self = std::to_string(::getpid());
    while (const dirent* e = ::readdir(proc)) {
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // pid (comm) state ppid ...
        const size_t close = line.rfind(')');
        // The state and parent pid are read after the last ')' because the command name may itself
        // hold blanks or parentheses. For example, "123 (a b) Z 77 ..." gives state "Z" and ppid
        // "77".
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state, ppid;
        rest >> state >> ppid;
        if (state == "Z" && ppid == self)
            ++count;
    }
    ::closedir(proc);
    return count;
}

// Signal 0 only tests whether the pid exists. A zombie still exists, so false means the child has
// also been collected.
bool ProcessExists(pid_t pid)
{
    return ::kill(pid, 0) == 0;
}

// Records what a runner reports. Each exit code is kept. Each line read is kept with "+" when it
// starts a new line and "=" when it rewrites the current one. All raw bytes are appended to Raw.
struct TRun {
    std::vector<std::uint32_t> ExitCodes;
    std::vector<std::string> Reads;
    std::string Raw;
    // Set to false for huge or endless output so Reads does not grow with every line; Raw still
    // collects every byte.
    bool KeepReads = true;

    // The handlers capture this, so the TRun must outlive every event the runner may still
    // deliver.
    void Attach(TExCreateProcess& p)
    {
        p.OnTerminate = [this](TObject*, std::uint32_t code) { ExitCodes.push_back(code); };
        p.OnRead = [this](TObject*, const std::string& s, bool startsOnNewLine) {
            if (KeepReads)
                Reads.push_back((startsOnNewLine ? "+" : "=") + s);
        };
        p.OnRawRead = [this](TObject*, const std::string& s) { Raw += s; };
    }
};

class Robust : public ::testing::Test {
protected:
    // Hooks the shared recorder to the shared runner, so Start and Completes see its events.
    Robust() { Result.Attach(Process); }

    std::string Script(const std::string& text)
    {
        // Numbers each file s1.sh, s2.sh and so on, so every call in one test writes a fresh
        // script, and returns its path.
        return Dir.Write("s" + std::to_string(++Scripts) + ".sh", text);
    }

    void Start(const std::string& script, const std::string& args = {})
    {
        // The script path is wrapped in double quotes so blanks in the temporary folder keep it
        // one parameter. Extra args are appended after one blank and are split by the runner's own
        // command-line rules.
        Process.SetConsoleOptions({coRedirect});
        Process.SetCommandLine("/bin/sh \"" + Script(script) + "\"" + (args.empty() ? "" : " " + args));
        Process.Launch();
    }

    bool Completes(int milliseconds = 5000)
    {
        // True once the first exit code has arrived, that is, once OnTerminate has fired.
        return SpinUntil([this] { return !Result.ExitCodes.empty(); }, milliseconds);
    }

    TempDir Dir;
    TExCreateProcess Process{nullptr};
    TRun Result;
    int Scripts = 0;
};

// ---- arguments

// Quotes an argument the documented way: one that holds a separator is wrapped in double quotes.
std::string Quoted(const std::string& arg)
{
    // Any byte from 1 to 32, meaning control characters and the blank, counts as a separator. So
    // "a b" becomes "\"a b\"" while "a;b" stays bare.
    for (const unsigned char c : arg)
        if (c >= 1 && c <= 32)
            return '"' + arg + '"';
    return arg;
}

TEST_F(Robust, RandomArgumentsReachTheChildUnchanged)
{
    // Double quotes and empty arguments cannot be expressed by the splitting rules (a quote
    // always opens or closes a quoted run, an empty parameter ends the command line), and NUL
    // ends it; every other byte can.
    const std::vector<std::string> pieces = {" ", "\t", "'", "\\", "\\\\", "$", "`", ";", "|", "&", "*", "?",
                                             "a", "Z", "0", "-", "=", "ä", "€", "日本", "😀", "$(id)", "~",
                                             "#", "(", ")", "<", ">", "\n", "\r", "%s", "\x01", "\x7f"};
    // A fixed seed makes every run build the same arguments, so a failure can be repeated.
    std::mt19937 random(20261210);
    // The script prints each argument followed by a NUL byte. This lets Raw be compared byte for
    // byte with the arguments, newlines and blanks included.
    const std::string echo = Script("printf '%s\\0' \"$@\"\n");
    for (int round = 0; round < 12; ++round) {
        std::vector<std::string> args;
        // One to six arguments per round, each made of one to six random pieces.
        const int count = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < count; ++i) {
            std::string arg;
            const int length = 1 + static_cast<int>(random() % 6);
            for (int j = 0; j < length; ++j)
                arg += pieces[random() % pieces.size()];
            args.push_back(arg);
        }
        if (round == 0)
            args.push_back(std::string(300, 'L') + " " + std::string(300, 'M')); // beyond 256 bytes
        std::string commandLine = "/bin/sh \"" + echo + "\"";
        std::string expected;
        for (const std::string& a : args) {
            commandLine += ' ' + Quoted(a);
            // Mirrors the script: each argument followed by its NUL terminator.
            expected += a + '\0';
        }
        SCOPED_TRACE(commandLine);
        TExCreateProcess p{nullptr};
        TRun run;
        run.Attach(p);
        p.SetConsoleOptions({coRedirect});
        p.SetCommandLine(commandLine);
        p.Launch();
        // The child must end within the default 5 s.
        ASSERT_TRUE(SpinUntil([&] { return !run.ExitCodes.empty(); }));
        EXPECT_EQ(run.ExitCodes.front(), 0u);
        EXPECT_EQ(run.Raw, expected);
        // The parser alone agrees with what the child got.
        std::vector<std::string> parsed = CommandLineParams(commandLine);
        ASSERT_FALSE(parsed.empty());
        // The first two parameters are /bin/sh and the script path. Dropping them leaves exactly
        // the arguments.
        parsed.erase(parsed.begin(), parsed.begin() + 2);
        EXPECT_EQ(parsed, args);
    }
}

// ---- output

TEST_F(Robust, LargeInterleavedOutputArrivesWhole)
{
    struct Case {
        size_t each;
        const char* out;
        const char* err;
        TExConsoleOptions options;
    };
    // Each stream gets `each` bytes. The first case uses long lines and coOwnerData, the second
    // one-character lines without it.
    const std::vector<Case> cases = {
        {2 * 1024 * 1024, "oooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooo", "e", {coRedirect, coOwnerData}},
        {256 * 1024, "o", "e", {coRedirect}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.each);
        TExCreateProcess p{nullptr};
        TRun run;
        run.KeepReads = false;
        run.Attach(p);
        p.SetConsoleOptions(c.options);
        const std::string n = std::to_string(c.each);
        // Both yes pipelines run at once, one into stdout and one into stderr, so the two streams
        // interleave. head -c cuts each to exactly `each` bytes, and wait keeps the shell alive
        // until both are done.
        p.SetCommandLine("/bin/sh \"" + Script(std::string("(yes ") + c.out + " | head -c " + n + ") & (yes " + c.err +
                                                 " | head -c " + n + " >&2); wait\n") + "\"");
        p.Launch();
        ASSERT_TRUE(SpinUntil([&] { return !run.ExitCodes.empty(); }, 60000));
        EXPECT_EQ(run.ExitCodes.front(), 0u);
        // Raw holds both streams, so it must hold exactly twice `each` bytes.
        ASSERT_EQ(run.Raw.size(), 2 * c.each);
        // yes e writes "e\n", so half of the stderr bytes are 'e'; 256 KiB gives 131072. Neither
        // stdout pattern contains an 'e'.
        EXPECT_EQ(std::count(run.Raw.begin(), run.Raw.end(), 'e'), static_cast<long>(c.each / 2));
    }
}

TEST_F(Robust, LineEndingsSplitAsDocumented)
{
    struct Case {
        const char* printf;
        std::vector<std::string> reads;
    };
    // A carriage return moves back to the first column and later text overwrites it. For example,
    // "abc\rx" ends as "xbc". A final newline leaves one more empty line, shown as "+".
    const std::vector<Case> cases = {
        {"a\\r\\nb\\n", {"+a", "+b", "+"}},
        {"abc", {"+abc"}},
        {"abc\\rx", {"+xbc"}},
        {"a\\nb", {"+a", "+b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printf);
        TRun run;
        TExCreateProcess p{nullptr};
        run.Attach(p);
        p.SetConsoleOptions({coRedirect});
        p.SetCommandLine(std::string("/bin/sh \"") + Script(std::string("printf '") + c.printf + "'\n") + "\"");
        p.Launch();
        ASSERT_TRUE(SpinUntil([&] { return !run.ExitCodes.empty(); }));
        // Only the last state of each line matters here.
        std::vector<std::string> finals;
        // An "=" read replaces the text of the previous entry but keeps its "+". For example, "+a"
        // followed by "=ab" folds to "+ab". r[0] always exists because every recorded read carries
        // a prefix.
        for (const std::string& r : run.Reads)
            if (r[0] == '+' || finals.empty())
                finals.push_back(r);
            else
                finals.back() = "+" + r.substr(1);
        EXPECT_EQ(finals, c.reads);
    }
}

TEST_F(Robust, AChildThatClosesItsOutputStillReportsItsEnd)
{
    // Closing both streams ends the output long before the process ends. The exit code 3 must
    // still be reported, and the output written before the close must be kept.
    Start("printf 'before\\n'; exec >&- 2>&-; sleep 0.3; exit 3\n");
    ASSERT_TRUE(Completes());
    EXPECT_EQ(Result.ExitCodes, std::vector<std::uint32_t>{3});
    EXPECT_EQ(Result.Raw, "before\n");
}

TEST_F(Robust, AChildThatReadsItsInputToTheEndDoesNotHang)
{
    Start("cat; echo done\n");
    // cat only returns once its input reaches its end, so this passes only if the child sees end
    // of input at once.
    ASSERT_TRUE(Completes(1500)) << "the child waits for input that never comes";
    EXPECT_EQ(Result.Raw, "done\n");
}

TEST_F(Robust, ChildrenKilledBySignalsDoNotReportSuccess)
{
    const std::vector<std::pair<const char*, std::uint32_t>> cases = {
        {"kill -INT $$", 128 + SIGINT}, {"kill -SEGV $$", 128 + SIGSEGV}, {"kill -PIPE $$", 128 + SIGPIPE},
        {"exec sleep 5 & kill -KILL $$", 128 + SIGKILL}};
    for (const auto& [script, code] : cases) {
        SCOPED_TRACE(script);
        // Cleared per case so front() is this case's code.
        Result.ExitCodes.clear();
        Start(std::string(script) + "\n");
        ASSERT_TRUE(Completes(3000));
        EXPECT_EQ(Result.ExitCodes.front(), code);
    }
}

TEST_F(Robust, ProgramsThatCannotStartFailWithoutLeavingAnything)
{
    const std::string plain = Dir.Write("plain.txt", "not a program\n");
    const std::string noExec = Dir.Write("noexec.sh", "#!/bin/sh\necho hi\n");
    const std::string badInterp = Dir.Write("badinterp.sh", "#!/no/such/interpreter\n");
    ::chmod(badInterp.c_str(), 0755);
    // Each line names something that cannot be executed: a missing absolute path, a name not found
    // on the search path, a file without a program, a script whose interpreter is missing, and a
    // folder.
    const std::vector<std::string> lines = {"/no/such/program", "no-such-program-anywhere", "\"" + plain + "\"",
                                            "\"" + noExec + "\"", "\"" + badInterp + "\"", "\"" + Dir.Path() + "\""};
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        // Every line is tried both with coRedirect and with no console options.
        for (const TExConsoleOptions options : {TExConsoleOptions{coRedirect}, TExConsoleOptions{}}) {
            TExCreateProcess p{nullptr};
            p.SetConsoleOptions(options);
            p.SetCommandLine(line);
            EXPECT_THROW(p.Launch(), EOSError);
            // A failed start must leave the runner in psReady. The /bin/true launch on the same
            // runner then proves it can start again.
            EXPECT_EQ(p.RunState(), TExProcessRunState::psReady);
            p.SetCommandLine("/bin/true");
            EXPECT_NO_THROW(p.Launch());
        }
    }
    // Neither the failed starts nor the /bin/true runs may leave uncollected children behind.
    EXPECT_TRUE(SpinUntil([] { return ZombieChildren() == 0; }, 2000));
}

TEST_F(Robust, ManyChildrenStartedQuicklyAllReport)
{
    // Runners live behind unique_ptr so their addresses stay fixed. runs is sized to 40 up front
    // so it never reallocates while handlers hold pointers into it.
    std::vector<std::unique_ptr<TExCreateProcess>> runners;
    std::vector<TRun> runs(40);
    for (int i = 0; i < 40; ++i) {
        runners.push_back(std::make_unique<TExCreateProcess>(nullptr));
        runs[i].Attach(*runners.back());
        runners.back()->SetConsoleOptions({coRedirect});
        // Each child echoes its index and exits with it, so events delivered to the wrong recorder
        // would show.
        runners.back()->SetCommandLine("/bin/sh -c \"echo " + std::to_string(i) + "; exit " + std::to_string(i) + "\"");
        runners.back()->Launch();
    }
    ASSERT_TRUE(SpinUntil([&] {
        for (const TRun& r : runs)
            if (r.ExitCodes.empty())
                return false;
        return true;
    }));
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(runs[i].ExitCodes.front(), static_cast<std::uint32_t>(i));
        EXPECT_EQ(runs[i].Raw, std::to_string(i) + "\n");
    }
    EXPECT_TRUE(SpinUntil([] { return ZombieChildren() == 0; }, 2000));
}

TEST_F(Robust, AChildThatNeverStopsWritingLeavesTheEventLoopFree)
{
    for (const TExConsoleOptions options : {TExConsoleOptions{coRedirect, coOwnerData}, TExConsoleOptions{coRedirect}}) {
        TExCreateProcess p{nullptr};
        TRun run;
        run.KeepReads = false;
        run.Attach(p);
        p.SetConsoleOptions(options);
        // yes writes forever; only SIGKILL from the watchdog, or the runner, ends it.
        p.SetCommandLine("/bin/sh -c \"exec yes\"");
        p.Launch();
        // The pid is taken right after the launch so the watchdog can kill the child.
        const pid_t pid = p.ProcessHandles().ProcessId;
        // why: should draining never return, the child's end is what frees the test.
        std::atomic<bool> done{false};
        // After about 15 s (1500 sleeps of 10 ms) without done, the watchdog kills the child.
        std::thread watchdog([&] {
            for (int i = 0; i < 1500 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!done)
                ::kill(pid, SIGKILL);
        });
        // why: on a busy machine the child may take a while to write its first bytes; what
        // matters is that no single turn of the event loop is held by the endless output.
        QElapsedTimer t;
        t.start();
        qint64 longestTurn = 0;
        // Runs for at least 200 ms, and for up to 10 s while no output has arrived yet. It records
        // the longest single processEvents call.
        while (t.elapsed() < 200 || (run.Raw.empty() && t.elapsed() < 10000)) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            longestTurn = std::max(longestTurn, turn.elapsed());
        }
        done = true;
        watchdog.join();
        EXPECT_LT(longestTurn, 1000) << "the GUI thread stayed in the output handler";
        EXPECT_FALSE(run.Raw.empty());
    }
}

TEST(ReadThreadNotices, OneNoticeStandsForAllDataNotYetTaken)
{
    struct Case {
        size_t bytes;
        int notices;
    };
    // Nothing is taken in between, so every append after the first finds a notice on its way.
    const std::vector<Case> cases = {{1, 1}, {1024, 1}, {64 * 1024, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        TPipe pipe = CreatePipe();
        int notices = 0;
        bool ended = false;
        TMessageWindow window([&](TMessage& m) {
            if (m.Msg == WM_USER + 1)
                ++notices;
            if (m.Msg == WM_USER + 3)
                ended = true;
        });
        // Takes the pipe's read end, the target window, the data message and the end message.
        TExReadThread reader(std::move(pipe.Read), window, WM_USER + 1, WM_USER + 3);
        const std::string data(c.bytes, 'x');
        std::thread writer([&] {
            // Writes in pieces of at most 512 bytes and stops on any error. Closing the write end
            // afterwards gives the reader end of file, which is announced with WM_USER + 3.
            for (size_t at = 0; at < data.size();) {
                const ssize_t n = ::write(pipe.Write.Fd(), data.data() + at, std::min<size_t>(512, data.size() - at));
                if (n <= 0)
                    break;
                at += static_cast<size_t>(n);
            }
            pipe.Write.Close();
        });
        reader.Start();
        writer.join();
        ASSERT_TRUE(SpinUntil([&] { return ended; }));
        EXPECT_EQ(notices, c.notices);
        // Nothing was taken, so every written byte is still pending.
        EXPECT_EQ(reader.Pending(), c.bytes);
    }
}

TEST(ReadThreadNotices, DataAfterAnAnsweredNoticeIsAnnouncedAgain)
{
    TPipe pipe = CreatePipe();
    int notices = 0;
    bool ended = false;
    TMessageWindow window([&](TMessage& m) {
        if (m.Msg == WM_USER + 1)
            ++notices;
        if (m.Msg == WM_USER + 3)
            ended = true;
    });
    TExReadThread reader(std::move(pipe.Read), window, WM_USER + 1, WM_USER + 3);
    reader.Start();
    std::string taken;
    // Each part is written, its notice awaited, and everything pending taken. The next write
    // therefore finds no notice outstanding and must post a new one, giving three notices for
    // three parts.
    for (const std::string part : {"first", "second", "third"}) {
        SCOPED_TRACE(part);
        const int before = notices;
        ASSERT_EQ(::write(pipe.Write.Fd(), part.data(), part.size()), static_cast<ssize_t>(part.size()));
        ASSERT_TRUE(SpinUntil([&] { return notices > before; }, 2000)) << "output without a notice";
        const size_t pending = reader.Pending();
        taken += reader.Take(pending);
    }
    pipe.Write.Close();
    ASSERT_TRUE(SpinUntil([&] { return ended; }));
    EXPECT_EQ(taken, "firstsecondthird");
    EXPECT_EQ(notices, 3);
}

// ---- ending

TEST_F(Robust, DestroyingTheRunnerWhileAChildRunsReturnsPromptly)
{
    // Each script keeps the child alive in its own way: endless output, a long sleep, waiting for
    // input, ignoring SIGTERM, or waiting on a background job.
    const std::vector<std::string> scripts = {"exec yes", "exec sleep 5", "cat", "trap '' TERM; yes",
                                              "sleep 5 & wait"};
    for (const std::string& s : scripts) {
        SCOPED_TRACE(s);
        QElapsedTimer t;
        pid_t pid = 0;
        {
            TExCreateProcess p{nullptr};
            TRun run;
            run.KeepReads = false;
            run.Attach(p);
            // With coOwnerData and no consumer, nothing takes the buffered output.
            p.SetConsoleOptions({coRedirect, coOwnerData});
            p.SetCommandLine("/bin/sh \"" + Script(s + "\n") + "\"");
            p.Launch();
            pid = p.ProcessHandles().ProcessId;
            // why: the reader fills its buffer and waits for room while nobody takes from it.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // Started just before the closing brace, so only the runner's destruction is timed.
            t.start();
        }
        // Destruction must return within one second whatever the child does.
        EXPECT_LT(t.elapsed(), 1000);
        QCoreApplication::processEvents();
        ::kill(pid, SIGKILL);
        EXPECT_TRUE(SpinUntil([pid] { return !ProcessExists(pid); }, 2000)) << "left a zombie";
    }
}

TEST_F(Robust, AnOutputHandlerMayFreeTheRunner)
{
    // Several lines arrive in one chunk; the handler frees the runner on the first of them.
    enum class TFreeIn { Read, RawRead };
    // The runner is freed either from OnRead on the first line or from OnRawRead on the chunk.
    for (const TFreeIn where : {TFreeIn::Read, TFreeIn::RawRead}) {
        SCOPED_TRACE(where == TFreeIn::Read ? "OnRead" : "OnRawRead");
        auto p = std::make_unique<TExCreateProcess>(nullptr);
        std::vector<std::string> seen;
        p->OnRead = [&](TObject*, const std::string& line, bool) {
            seen.push_back(line);
            if (where == TFreeIn::Read && line == "one")
                p.reset();
        };
        p->OnRawRead = [&](TObject*, const std::string&) {
            if (where == TFreeIn::RawRead)
                p.reset();
        };
        p->SetConsoleOptions({coRedirect});
        p->SetCommandLine("/bin/sh \"" + Script("printf 'one\\ntwo\\nthree\\n'\n") + "\"");
        p->Launch();
        const pid_t pid = p->ProcessHandles().ProcessId;
        ASSERT_TRUE(SpinUntil([&] { return p == nullptr; }, 3000));
        QCoreApplication::processEvents();
        // Freeing in OnRawRead must stop every OnRead for that chunk. Freeing on "one" must stop
        // "two" and "three".
        EXPECT_TRUE(where == TFreeIn::RawRead ? seen.empty() : seen == std::vector<std::string>{"one"});
        // The child must still be collected after its runner is gone.
        EXPECT_TRUE(SpinUntil([pid] { return !ProcessExists(pid); }, 2000)) << "left a zombie";
    }
}

} // namespace
