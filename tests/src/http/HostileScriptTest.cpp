// PHP scripts that turn on the process that holds them, through the real server and php-cgi,
// with runs held by keepers (as where the system allows no PID namespace): one that stops its
// keeper, one that kills it after starting a child in a session of its own,
// and one that closes its output and runs on. Each is answered within a bounded time, gives its
// interpreter slot back, and leaves no process behind; nor does the server's stop or the
// program's end wait on them.

#include "src/http/HttpTestSupport.h"

#include "ExLib/run/process/ExSpawn.h"
#include "run/zuProgramLauncher.h"

#include "Platform/text/TextUtils.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// "<interpreter pid> <keeper pid>" written to PIDS before the script turns on its keeper.
const std::string WritePids = "<?php file_put_contents('PIDS', getmypid() . ' ' . posix_getppid());\n";

struct TRunPids {
    int Php = 0;
    int Keeper = 0;
};

TRunPids ReadRunPids(const std::string& file)
{
    TRunPids pids;
    std::ifstream(file) >> pids.Php >> pids.Keeper;
    return pids;
}

// Frees a run that the server cannot end by itself, so that a failing test still ends.
void Unwedge(const TRunPids& pids)
{
    for (const int pid : {pids.Php, pids.Keeper})
        if (pid > 0)
            ::kill(pid, SIGKILL);
}

// The state letter of /proc/<pid>/stat ('T' for stopped); '?' when the process is gone.
char ProcessStateOf(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

bool Gone(const TRunPids& pids)
{
    return pids.Php > 0 && pids.Keeper > 0 && !ProcessAlive(pids.Php) && !ProcessAlive(pids.Keeper);
}

class HostileScriptTest : public ::testing::Test {
protected:
    // why: these scripts turn on the keepers above them; runs in a PID namespace have none.
    HostileScriptTest() { Env.Module->CGIRunner.SetContainment(TCGIContainment::Keepers); }

    // The script with PIDS replaced by a file of its own.
    std::string Write(const std::string& name, const std::string& script)
    {
        PidFile = Env.Dir.File(name + ".pids");
        Env.WriteDoc(name, StringReplace(script, "PIDS", PidFile, TReplaceFlags{rfReplaceAll}));
        return "/" + name;
    }

    // GETs `target`, waiting at most `limit` for the answer; a run the server cannot end is
    // freed from here and counts as no answer.
    THttpReply GetWithin(const std::string& target, std::chrono::seconds limit, Clock::duration& took)
    {
        const auto start = Clock::now();
        auto reply = std::async(std::launch::async, [this, target] { return HttpGet(Env.Port(), target); });
        if (reply.wait_for(limit) != std::future_status::ready) {
            Unwedge(ReadRunPids(PidFile));
            reply.wait();
            took = Clock::now() - start;
            return {};
        }
        took = Clock::now() - start;
        return reply.get();
    }

    TServerTestEnvironment Env;
    std::string PidFile;
};

} // namespace

TEST_F(HostileScriptTest, AScriptThatStopsItsKeeperIsAnsweredAndGivesItsSlotBack)
{
    struct Case {
        const char* Name;
        std::string Script;
        int Status;
        std::string Body;
    };
    const std::vector<Case> cases = {
        {"then ends", WritePids + "posix_kill(posix_getppid(), SIGSTOP);\necho 'after the stop';", 200,
         "after the stop"},
        {"then runs on", WritePids + "posix_kill(posix_getppid(), SIGSTOP);\nsleep(60);", 500, ""},
    };
    // One slot: a slot that is not given back makes the next PHP page wait and answer 503.
    Env.Module->CGIRunner.SetRunLimits(1, 4);
    Env.Module->CGIRunner.SetTimeOut(1500);
    Env.WriteDoc("quick.php", "<?php echo 'quick';");
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        const std::string target = Write("stop" + std::to_string(i) + ".php", cases[i].Script);
        Clock::duration took{};
        const THttpReply reply = GetWithin(target, std::chrono::seconds(20), took);
        RecordProperty(std::string("AnswerMs") + std::to_string(i),
                       static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
        EXPECT_EQ(reply.Status, cases[i].Status);
        if (cases[i].Status == 200) {
            EXPECT_EQ(reply.Body, cases[i].Body);
        }
        // The time-out (1.5 s), the keeper's grace (1 s) and its forced end.
        EXPECT_LT(took, std::chrono::seconds(8));
        const TRunPids pids = ReadRunPids(PidFile);
        EXPECT_TRUE(WaitFor([&] { return Gone(pids); }, std::chrono::seconds(3))) << pids.Php << " " << pids.Keeper;
        Unwedge(pids);
        EXPECT_EQ(Env.Module->CGIRunner.RunningCount(), 0u);
        const THttpReply quick = GetWithin("/quick.php", std::chrono::seconds(10), took);
        EXPECT_EQ(quick.Body, "quick") << "the slot was not given back";
    }
}

TEST_F(HostileScriptTest, TheServerStopsAtOnceWhileAKeeperIsStopped)
{
    const std::string target = Write("stop.php", WritePids + "posix_kill(posix_getppid(), SIGSTOP);\nsleep(60);");
    auto client = std::async(std::launch::async, [&] { return HttpGet(Env.Port(), target); });
    ASSERT_TRUE(WaitFor([&] { return ReadRunPids(PidFile).Keeper > 0; }, std::chrono::seconds(10)));
    const TRunPids pids = ReadRunPids(PidFile);
    ASSERT_TRUE(WaitFor([&] { return ProcessStateOf(pids.Keeper) == 'T'; }, std::chrono::seconds(5)));

    const auto start = Clock::now();
    auto stop = std::async(std::launch::async, [&] { Env.Module->RestartServer(false); });
    const bool stopped = stop.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    const auto took = Clock::now() - start;
    if (!stopped)
        Unwedge(pids);
    stop.wait();
    client.wait();
    EXPECT_TRUE(stopped) << "the server's stop waited on the stopped keeper";
    RecordProperty("StopMs", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_TRUE(WaitFor([&] { return Gone(pids); }, std::chrono::seconds(3)));
    Unwedge(pids);
}

TEST_F(HostileScriptTest, AScriptThatClosesItsOutputIsAnsweredWhenItsOutputEnds)
{
    // The script's page goes out, then the same process closes its output and sleeps on.
    const std::string target =
        Write("close.php", "<?php file_put_contents('PIDS', getmypid() . ' ' . posix_getppid());\n"
                           "if (!function_exists('pcntl_exec')) { echo 'no pcntl'; exit; }\n"
                           "echo 'the page';\nwhile (ob_get_level()) ob_end_flush();\nflush();\n"
                           "pcntl_exec('/bin/sh', ['-c', 'exec >&-; exec sleep 60']);");
    Env.Module->CGIRunner.SetTimeOut(10000);
    Clock::duration took{};
    const THttpReply reply = GetWithin(target, std::chrono::seconds(30), took);
    if (reply.Body == "no pcntl")
        GTEST_SKIP() << "php-cgi has no pcntl_exec";
    RecordProperty("AnswerMs", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    EXPECT_EQ(reply.Status, 200);
    EXPECT_EQ(reply.Body, "the page");
    EXPECT_LT(took, std::chrono::seconds(3)) << "the answer waited for the time-out";
    const TRunPids pids = ReadRunPids(PidFile);
    EXPECT_TRUE(WaitFor([&] { return Gone(pids); }, std::chrono::seconds(3)));
    Unwedge(pids);
}

namespace {

// Adopts orphaned descendants while it lives, as the program does from its start.
class TSubreaperScope {
public:
    TSubreaperScope() { FSet = ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0; }
    ~TSubreaperScope()
    {
        if (FSet)
            ::prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0);
    }
    TSubreaperScope(const TSubreaperScope&) = delete;
    TSubreaperScope& operator=(const TSubreaperScope&) = delete;
    bool Set() const { return FSet; }

private:
    bool FSet = false;
};

} // namespace

TEST_F(HostileScriptTest, WhatAScriptStartedEndsWhenTheScriptKillsItsKeeper)
{
    const TSubreaperScope subreaper;
    ASSERT_TRUE(subreaper.Set());
    // Children of the program's own, in its process group and in a session of their own
    // started before the run: neither belongs to the run.
    TSpawnRequest own;
    own.Program = "sleep";
    own.Arguments = {"sleep", "300"};
    const pid_t inGroup = SpawnProcess(own);
    own.NewSession = true;
    const pid_t inSession = SpawnProcess(own);
    // why: start times count in clock ticks; the run's keeper must start in a later one.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    const std::string target =
        Write("kill.php", "<?php exec('setsid -f sleep " + SleeperDuration() + " > /dev/null 2>&1');\n" +
                              "file_put_contents('PIDS', getmypid() . ' ' . posix_getppid());\n"
                              "posix_kill(posix_getppid(), SIGKILL);\nusleep(300000);\necho 'after the kill';");
    Clock::duration took{};
    const THttpReply reply = GetWithin(target, std::chrono::seconds(20), took);
    RecordProperty("AnswerMs", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    EXPECT_NE(reply.Status, 0);
    EXPECT_LT(took, std::chrono::seconds(5));
    const TRunPids pids = ReadRunPids(PidFile);
    EXPECT_TRUE(WaitFor([&] { return Gone(pids) && Sleepers().empty(); }, std::chrono::seconds(3)))
        << "left: " << Sleepers().size() << " sleepers";
    EXPECT_EQ(Env.Module->CGIRunner.RunningCount(), 0u);
    EXPECT_TRUE(ProcessAlive(inGroup));
    EXPECT_TRUE(ProcessAlive(inSession));

    for (const int pid : Sleepers())
        ::kill(pid, SIGKILL);
    for (const pid_t pid : {inGroup, inSession}) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    // Whatever was adopted here and not collected yet.
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

// ---- the program's end

// Run by the test below as a program of its own (ZENTU_STOPPED_KEEPER_PROBE names the pid
// file): serves a script that stops its keeper and sleeps on, then waits to be killed.
TEST(HostileScriptProbe, ServesAScriptThatStopsItsKeeper)
{
    const char* file = std::getenv("ZENTU_STOPPED_KEEPER_PROBE");
    if (!file)
        GTEST_SKIP() << "only run by HostileScript.AStoppedKeeperEndsWhenTheProgramIsKilled";
    auto* env = new TServerTestEnvironment; // never freed: the program is killed
    env->Module->CGIRunner.SetContainment(TCGIContainment::Keepers);
    env->WriteDoc("stop.php", StringReplace(WritePids, "PIDS", file, TReplaceFlags{rfReplaceAll}) +
                                  "posix_kill(posix_getppid(), SIGSTOP);\nsleep(300);");
    std::thread([env] { HttpGet(env->Port(), "/stop.php"); }).detach();
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

TEST(HostileScript, AStoppedKeeperEndsWhenTheProgramIsKilled)
{
    TempDir dir;
    const std::string file = dir.Path() + "/pids";
    TSpawnRequest request;
    request.Program = "/proc/self/exe";
    request.Arguments = {"probe", "--gtest_filter=HostileScriptProbe.ServesAScriptThatStopsItsKeeper"};
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        environment.emplace_back(*e);
    environment.push_back("ZENTU_STOPPED_KEEPER_PROBE=" + file);
    request.Environment = environment;
    const pid_t probe = SpawnProcess(request);
    const bool started = WaitFor([&] { return ReadRunPids(file).Keeper > 0; }, std::chrono::seconds(60));
    const TRunPids pids = ReadRunPids(file);
    const bool stopped = started && WaitFor([&] { return ProcessStateOf(pids.Keeper) == 'T'; }, std::chrono::seconds(5));
    ::kill(probe, SIGKILL);
    ::waitpid(probe, nullptr, 0);
    ASSERT_TRUE(started);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(WaitFor([&] { return Gone(pids); }, std::chrono::seconds(5)))
        << "left after the program's end: " << pids.Php << " " << pids.Keeper;
    Unwedge(pids);
}

// ---- what a run started, told from what the program started

namespace {

// The children of this process that have ended and wait to be collected.
int ZombieChildren()
{
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "children");
        int pid = 0;
        while (in >> pid)
            count += ProcessStateOf(pid) == 'Z' ? 1 : 0;
    }
    return count;
}

} // namespace

TEST_F(HostileScriptTest, AChildThatTriesToJoinTheProgramsGroupEndsWhenTheScriptKillsItsKeeper)
{
    const std::string groupFile = Env.Dir.File("group");
    const std::string joiner =
        Env.Dir.Write("join.pl", "my $joined = setpgrp(0, " + std::to_string(::getpgrp()) + ");\n" +
                                     "open(my $f, '>', '" + groupFile + "'); print $f ($joined ? getpgrp(0) : 'refused');"
                                     " close $f;\n" +
                                     "exec('sleep', '" + SleeperDuration() + "');\n");
    const std::string target =
        Write("join.php", WritePids + "exec('/usr/bin/perl " + joiner + " > /dev/null 2>&1 &');\n" +
                              "for ($i = 0; $i < 500 && !file_exists('" + groupFile + "'); ++$i) usleep(10000);\n" +
                              "posix_kill(posix_getppid(), SIGKILL);\nusleep(300000);\necho 'after the kill';");
    Clock::duration took{};
    const THttpReply reply = GetWithin(target, std::chrono::seconds(20), took);
    EXPECT_NE(reply.Status, 0);
    // why: the run is in a session of its own, and a process group belongs to one session.
    EXPECT_EQ(ReadWholeFile(groupFile), "refused") << "the script's child joined the program's process group";
    EXPECT_TRUE(WaitFor([] { return Sleepers().empty(); }, std::chrono::seconds(3)))
        << "left: " << Sleepers().size() << " sleepers";
    EXPECT_EQ(Env.Module->CGIRunner.RunningCount(), 0u);
    for (const int pid : Sleepers())
        ::kill(pid, SIGKILL);
}

TEST_F(HostileScriptTest, BrowserOpenersStartedDuringARunWhoseScriptKillsItsKeeperLiveOn)
{
    const std::string go = Env.Dir.File("go");
    const std::string target =
        Write("kill.php", WritePids + "for ($i = 0; $i < 1000 && !file_exists('" + go + "'); ++$i) usleep(10000);\n" +
                              "posix_kill(posix_getppid(), SIGKILL);\nusleep(300000);\necho 'after the kill';");
    auto reply = std::async(std::launch::async, [this, target] { return HttpGet(Env.Port(), target); });
    ASSERT_TRUE(WaitFor([this] { return ReadRunPids(PidFile).Keeper > 0; }, std::chrono::seconds(20)));

    // Openers like xdg-open: each starts a browser that detaches, then ends by itself a little
    // later, while the run's keeper is killed.
    const std::string browser = "301." + std::to_string(::getpid());
    constexpr int Launches = 30;
    TProgramLauncher launcher;
    std::vector<std::uint32_t> codes;
    launcher.OnTerminate = [&codes](pid_t, std::uint32_t code) { codes.push_back(code); };
    for (int i = 0; i < Launches; ++i)
        launcher.Launch({"/bin/sh", "-c", "setsid -f sleep " + browser + " > /dev/null 2>&1; sleep 1; exit 0"}, "");
    std::ofstream(go) << "go";
    reply.wait();
    EXPECT_NE(reply.get().Status, 0);
    EXPECT_TRUE(WaitFor(
        [&] {
            QCoreApplication::processEvents();
            return codes.size() == Launches;
        },
        std::chrono::seconds(20)));
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0u), Launches) << "an opener was ended from outside";
    EXPECT_EQ(SleepersWith(browser).size(), static_cast<size_t>(Launches)) << "a detached browser was ended";
    EXPECT_EQ(ZombieChildren(), 0);
    for (const int pid : SleepersWith(browser))
        ::kill(pid, SIGKILL);
    EXPECT_TRUE(WaitFor([&] { return SleepersWith(browser).empty(); }, std::chrono::seconds(3)));
    EXPECT_EQ(ZombieChildren(), 0) << "the detached browsers are nobody's here to collect";
}
