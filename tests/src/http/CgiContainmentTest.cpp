// How a CGI run holds its processes together, through the real server and php-cgi: a script
// that kills the keepers above it leaves nothing running once its request is answered, nor once
// the program has ended, nor does one that clears its parent-death signal once the program is
// killed; the system decides at run time (a PID namespace as root, a user and PID namespace for
// an unprivileged user, keepers where namespaces are refused), and the script's user, its
// files' owner and its environment stay as they are. Every run starts from the keeper program,
// types nothing into the terminal the program was started from, and in namespaces reads no
// other process through /proc.

#include "src/http/HttpTestSupport.h"

#include "http/zuCGIProcess.h"

#include "Platform/files/FileNames.h"
#include "Platform/text/TextUtils.h"
#include "support/PseudoTerminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <optional>
#include <sched.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Starts five children that try to get away (sessions, a process group, an orphan), each a
// sleeper with the argument SLEEP; then kills, in one command, every keeper above the
// interpreter (the processes named "zentu-keeper" up its line of parents, as /proc shows them),
// and writes how many it found to PIDS. AFTER runs last.
std::string KeeperKillingScript(const std::string& sleep, const std::string& pids, const std::string& after)
{
    const std::string body =
        "<?php\n"
        "foreach (['setsid -f sleep SLEEP > /dev/null 2>&1', 'setsid -f sleep SLEEP > /dev/null 2>&1',\n"
        "          'setsid sh -c \"sleep SLEEP > /dev/null 2>&1 &\" > /dev/null 2>&1',\n"
        "          'perl -e \"setpgrp(0, 0); exec qw(sleep SLEEP)\" > /dev/null 2>&1 &',\n"
        "          'sleep SLEEP > /dev/null 2>&1 &'] as $c)\n"
        "    exec($c);\n"
        "$self = (int) basename(readlink('/proc/self'));\n"
        "$keepers = [];\n"
        "for ($pid = $self; count($keepers) < 4; $pid = $parent) {\n"
        "    $stat = (string) @file_get_contents(\"/proc/$pid/stat\");\n"
        "    $parent = (int) explode(' ', substr($stat, strrpos($stat, ')') + 2))[1];\n"
        "    if ($parent <= 1 || trim((string) @file_get_contents(\"/proc/$parent/comm\")) !== 'zentu-keeper') break;\n"
        "    $keepers[] = $parent;\n"
        "}\n"
        "file_put_contents('PIDS', count($keepers) . \"\\n\");\n"
        "if ($keepers) exec('kill -KILL ' . implode(' ', array_reverse($keepers)) . ' > /dev/null 2>&1 &');\n"
        "usleep(300000);\n"
        "echo 'still here';\n" +
        after;
    return StringReplace(StringReplace(body, "SLEEP", sleep, TReplaceFlags{rfReplaceAll}), "PIDS", pids,
                         TReplaceFlags{rfReplaceAll});
}

struct TProbeRun {
    int Status = -1;
    std::string Output;
};

// Runs one test of this binary in a program of its own (`prefix` before it, e.g. to change its
// user), with `environment`, and collects what it prints.
TProbeRun RunProbe(const std::vector<std::string>& prefix, const std::string& filter,
                   const std::vector<std::string>& environment)
{
    TPipe output = CreatePipe();
    TSpawnRequest request;
    request.Arguments = prefix;
    request.Arguments.push_back(SelfExecutable());
    request.Arguments.push_back("--gtest_filter=" + filter);
    request.Program = request.Arguments.front();
    request.Environment = environment;
    request.StdOut = output.Write.Fd();
    request.StdErr = output.Write.Fd();
    const pid_t probe = SpawnProcess(request);
    output.Write.Close();
    TProbeRun run;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(output.Read.Fd(), chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
        run.Output.append(chunk, static_cast<size_t>(std::max<ssize_t>(n, 0)));
    int status = 0;
    ::waitpid(probe, &status, 0);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// What runs a probe as an unprivileged user: nothing when the tests run as one, else setpriv;
// nullopt without setpriv.
// why: the tests may run as root; the probe then runs as a user without a name or any
// privilege, as a user runs Zentu (not as "nobody", whose numbers a user namespace shows for
// every user it does not know).
std::optional<std::vector<std::string>> UnprivilegedPrefix()
{
    if (::geteuid() != 0)
        return std::vector<std::string>{};
    if (::access("/usr/bin/setpriv", X_OK) != 0)
        return std::nullopt;
    return std::vector<std::string>{"/usr/bin/setpriv", "--reuid=31337", "--regid=31337", "--clear-groups", "--"};
}

// The environment of such a probe: it makes a home folder of its own, which its user may write.
std::vector<std::string> UnprivilegedEnvironment(const std::vector<std::string>& extra)
{
    return EnvironmentWith(extra, {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"});
}

// Whether the probe's one test ran and passed.
bool ProbePassed(const TProbeRun& run)
{
    return run.Status == 0 && run.Output.find("[  PASSED  ] 1 test") != std::string::npos &&
           run.Output.find("[  SKIPPED ]") == std::string::npos;
}

// Refuses new PID and user namespaces to this process and everything it starts, as a kernel
// without them (or with them switched off for unprivileged users) does: EPERM.
bool RefuseNamespaces()
{
    constexpr unsigned Refused = CLONE_NEWPID | CLONE_NEWUSER;
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        // why: clone3 passes its flags in memory a filter cannot read; without it, the C
        // library falls back to clone.
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_unshare, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, Refused, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &filter) == 0;
}

class CGIContainmentTest : public ::testing::Test {
protected:
    // Serves the keeper-killing script and checks that its answer comes and nothing it started
    // is left once it has.
    void ExpectNothingLeftAfterTheAnswer()
    {
        const std::string pids = Env.Dir.File("pids");
        Env.WriteDoc("kill.php", KeeperKillingScript(SleeperDuration(), pids, ""));
        const THttpReply reply = HttpGet(Env.Port(), "/kill.php");
        EXPECT_EQ(reply.Body, "still here");
        EXPECT_TRUE(WaitFor([] { return Sleepers().empty(); }, std::chrono::seconds(3)))
            << Sleepers().size() << " of 5 children left after the answer (keepers found: " << ReadWholeFile(pids)
            << ")";
        for (const int pid : Sleepers())
            ::kill(pid, SIGKILL);
        EXPECT_EQ(Env.Module->CGIRunner.RunningCount(), 0u);
    }

    TServerTestEnvironment Env;
};

} // namespace

TEST_F(CGIContainmentTest, ChildrenOfAScriptThatKillsItsKeepersEndWithItsRun)
{
    ExpectNothingLeftAfterTheAnswer();
    EXPECT_NE(Env.Module->CGIRunner.Containment(), TCGIContainment::Keepers)
        << "the system here allows namespaces; the runs should use them";
}

TEST_F(CGIContainmentTest, AsRootTheRunIsAPidNamespaceOfItsOwnWithTheSameUserFilesAndEnvironment)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs as root only (an unprivileged user is covered by the next tests)";
    const std::string created = Env.Dir.File("made-by-script");
    Env.WriteDoc("who.php", "<?php\nfile_put_contents('" + created + "', 'x');\n"
                            "echo readlink('/proc/self/ns/pid'), ' ', posix_geteuid(), ' ', posix_getegid(), ' ', "
                            "$_SERVER['REQUEST_METHOD'], ' ', $_SERVER['QUERY_STRING'];");
    const THttpReply reply = HttpGet(Env.Port(), "/who.php?a=1");
    EXPECT_EQ(Env.Module->CGIRunner.Containment(), TCGIContainment::PidNamespace);
    char ours[64] = {};
    ASSERT_GT(::readlink("/proc/self/ns/pid", ours, sizeof ours - 1), 0);
    std::vector<std::string> words;
    std::istringstream in(reply.Body);
    for (std::string word; in >> word;)
        words.push_back(word);
    ASSERT_EQ(words.size(), 5u) << reply.Body;
    EXPECT_NE(words[0], ours) << "the run shares this program's PID namespace";
    EXPECT_EQ(words[1], std::to_string(::geteuid()));
    EXPECT_EQ(words[2], std::to_string(::getegid()));
    EXPECT_EQ(words[3], "GET");
    EXPECT_EQ(words[4], "a=1");
    struct stat info {};
    ASSERT_EQ(::stat(created.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_EQ(info.st_gid, ::getegid());
}

TEST_F(CGIContainmentTest, KeepersStillHoldWhatAScriptStartsWhenTheyAreAskedFor)
{
    Env.Module->CGIRunner.SetContainment(TCGIContainment::Keepers);
    Env.WriteDoc("start.php", "<?php exec('setsid -f sleep " + SleeperDuration() + " > /dev/null 2>&1'); echo 'ok';");
    EXPECT_EQ(HttpGet(Env.Port(), "/start.php").Body, "ok");
    EXPECT_TRUE(WaitFor([] { return Sleepers().empty(); }, std::chrono::seconds(3)));
    for (const int pid : Sleepers())
        ::kill(pid, SIGKILL);
}

TEST(CGIContainment, EachWayHoldsWhatTheProcessStartedAndOnlyTheAllowedOnesAreChosen)
{
    struct Case {
        TCGIContainment Containment;
        bool NeedsRoot;
    };
    const std::vector<Case> cases = {
        {TCGIContainment::PidNamespace, true},
        {TCGIContainment::UserPidNamespace, false},
        {TCGIContainment::Keepers, false},
    };
    TempDir dir;
    const std::string script = dir.Write("start.sh", "#!/bin/sh\nsetsid -f sleep " + SleeperDuration() +
                                                         " > /dev/null 2>&1\necho started\n");
    ::chmod(script.c_str(), 0755);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ContainmentName(c.Containment)));
        if (c.NeedsRoot && ::geteuid() != 0)
            continue;
        TCGIProcessGroups groups;
        groups.SetContainment(c.Containment);
        TCGIProcessRequest request;
        request.Executable = script;
        request.Environment = {"PATH=/usr/bin:/bin"};
        request.TimeOut = std::chrono::seconds(20);
        const TCGIProcessResult result = RunCGIProcess(request, groups);
        EXPECT_EQ(result.StartError, 0);
        EXPECT_EQ(result.Containment, c.Containment);
        EXPECT_EQ(result.Output, "started\n");
        EXPECT_EQ(result.ExitCode, 0);
        EXPECT_TRUE(WaitFor([] { return Sleepers().empty(); }, std::chrono::seconds(3)));
        for (const int pid : Sleepers())
            ::kill(pid, SIGKILL);
    }
}

// ---- the end of the program

// Run by the test below as a program of its own: serves the keeper-killing script, which then
// sleeps on, and waits to be killed. ZENTU_CONTAINMENT_PROBE names the file the script writes
// when it has done its work, ZENTU_CONTAINMENT_SLEEP its sleepers' argument.
TEST(CGIContainmentProbe, ServesAScriptThatKillsItsKeepersAndSleeps)
{
    const char* file = std::getenv("ZENTU_CONTAINMENT_PROBE");
    if (!file)
        GTEST_SKIP() << "only run by CGIContainment.ChildrenOfAScriptThatKillsItsKeepersEndWithTheProgram";
    auto* env = new TServerTestEnvironment; // never freed: the program is killed
    env->WriteDoc("kill.php", KeeperKillingScript(std::getenv("ZENTU_CONTAINMENT_SLEEP"), file, "sleep(300);\n"));
    std::thread([env] { HttpGet(env->Port(), "/kill.php"); }).detach();
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

TEST(CGIContainment, ChildrenOfAScriptThatKillsItsKeepersEndWithTheProgram)
{
    TempDir dir;
    const std::string file = dir.File("done");
    const std::string sleep = "301." + std::to_string(::getpid());
    TSpawnRequest request;
    request.Program = "/proc/self/exe";
    request.Arguments = {"probe", "--gtest_filter=CGIContainmentProbe.ServesAScriptThatKillsItsKeepersAndSleeps"};
    request.Environment = EnvironmentWith({"ZENTU_CONTAINMENT_PROBE=" + file, "ZENTU_CONTAINMENT_SLEEP=" + sleep});
    const pid_t probe = SpawnProcess(request);
    const bool served = WaitFor([&] { return !ReadWholeFile(file).empty(); }, std::chrono::seconds(60));
    // The script's kill runs in the background; its sleepers are there once it is done.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const size_t started = SleepersWith(sleep).size();
    ::kill(probe, SIGKILL);
    ::waitpid(probe, nullptr, 0);
    EXPECT_TRUE(served);
    EXPECT_EQ(started, 5u) << "the script's children ended before the program did";
    EXPECT_TRUE(WaitFor([&] { return SleepersWith(sleep).empty(); }, std::chrono::seconds(5)))
        << SleepersWith(sleep).size() << " of the script's children outlived the program";
    for (const int pid : SleepersWith(sleep))
        ::kill(pid, SIGKILL);
}

// ---- what the system allows

// Run by the test below in a program of its own, where new namespaces are refused.
TEST(CGIContainmentProbe, WithoutNamespacesRunsFallBackToKeepers)
{
    if (!std::getenv("ZENTU_REFUSE_NAMESPACES"))
        GTEST_SKIP() << "only run by CGIContainment.WhereNamespacesAreRefusedRunsUseKeepers";
    ASSERT_TRUE(RefuseNamespaces()) << std::strerror(errno);
    ASSERT_EQ(::unshare(CLONE_NEWPID), -1);
    TServerTestEnvironment env;
    env.WriteDoc("start.php", "<?php exec('setsid -f sleep " + SleeperDuration() + " > /dev/null 2>&1'); echo 'ok';");
    EXPECT_EQ(HttpGet(env.Port(), "/start.php").Body, "ok");
    EXPECT_EQ(env.Module->CGIRunner.Containment(), TCGIContainment::Keepers);
    EXPECT_TRUE(WaitFor([] { return Sleepers().empty(); }, std::chrono::seconds(3)));
    for (const int pid : Sleepers())
        ::kill(pid, SIGKILL);
}

TEST(CGIContainment, WhereNamespacesAreRefusedRunsUseKeepers)
{
    const TProbeRun run = RunProbe({}, "CGIContainmentProbe.WithoutNamespacesRunsFallBackToKeepers",
                                   EnvironmentWith({"ZENTU_REFUSE_NAMESPACES=1"}));
    EXPECT_TRUE(ProbePassed(run)) << run.Output;
}

// Run by the test below as an unprivileged user (or by itself when the tests run as one).
TEST(CGIContainmentProbe, AnUnprivilegedUsersRunsAreContained)
{
    if (!std::getenv("ZENTU_UNPRIVILEGED_PROBE"))
        GTEST_SKIP() << "only run by CGIContainment.AnUnprivilegedUserGetsAUserAndPidNamespace";
    ASSERT_NE(::geteuid(), 0u);
    TServerTestEnvironment env;
    // The keeper-killing script first, then who the script is.
    const std::string pids = env.Dir.File("pids");
    env.WriteDoc("kill.php", KeeperKillingScript(SleeperDuration(), pids, ""));
    EXPECT_EQ(HttpGet(env.Port(), "/kill.php").Body, "still here");
    EXPECT_EQ(env.Module->CGIRunner.Containment(), TCGIContainment::UserPidNamespace);
    EXPECT_TRUE(WaitFor([] { return Sleepers().empty(); }, std::chrono::seconds(3))) << Sleepers().size() << " left";
    for (const int pid : Sleepers())
        ::kill(pid, SIGKILL);

    const std::string created = env.Dir.File("made-by-script");
    env.WriteDoc("who.php", "<?php\nfile_put_contents('" + created + "', 'x');\n"
                            "echo posix_geteuid(), ' ', posix_getegid(), ' ', $_SERVER['DOCUMENT_ROOT'];");
    EXPECT_EQ(HttpGet(env.Port(), "/who.php").Body,
              std::to_string(::geteuid()) + " " + std::to_string(::getegid()) + " " + env.Root());
    struct stat info {};
    ASSERT_EQ(::stat(created.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_EQ(info.st_gid, ::getegid());
}

TEST(CGIContainment, AnUnprivilegedUserGetsAUserAndPidNamespace)
{
    const std::optional<std::vector<std::string>> prefix = UnprivilegedPrefix();
    if (!prefix)
        GTEST_SKIP() << "setpriv is needed to run the probe as an unprivileged user";
    const TProbeRun run = RunProbe(*prefix, "CGIContainmentProbe.AnUnprivilegedUsersRunsAreContained",
                                   UnprivilegedEnvironment({"ZENTU_UNPRIVILEGED_PROBE=1"}));
    EXPECT_TRUE(ProbePassed(run)) << run.Output;
}

// ---- what a run can reach

namespace {

TCGIContainment ContainmentNamed(const char* name)
{
    for (const TCGIContainment containment : {TCGIContainment::PidNamespace, TCGIContainment::UserPidNamespace,
                                              TCGIContainment::Keepers})
        if (name && ContainmentName(containment) == name)
            return containment;
    return TCGIContainment::Automatic;
}

// A folder that the probes' unprivileged user may write too.
struct TSharedDir {
    TSharedDir() { ::chmod(Dir.Path().c_str(), 0777); }
    std::string File(const std::string& name) const { return Dir.File(name); }
    TempDir Dir;
};

// How a probe was run: as the tests run (root or not), or as an unprivileged user.
struct TRunAs {
    TCGIContainment Containment;
    bool Unprivileged;
};

// The cases a test runs of `cases`, with the prefix each probe needs: as root only when the
// tests run as root, as an unprivileged user only with setpriv there.
std::vector<std::pair<TRunAs, std::vector<std::string>>> Runnable(const std::vector<TRunAs>& cases)
{
    std::vector<std::pair<TRunAs, std::vector<std::string>>> runnable;
    for (const TRunAs& c : cases) {
        if (!c.Unprivileged) {
            if (::geteuid() == 0 || c.Containment != TCGIContainment::PidNamespace)
                runnable.push_back({c, {}});
        } else if (const auto prefix = UnprivilegedPrefix()) {
            runnable.push_back({c, *prefix});
        }
    }
    return runnable;
}

std::string CaseName(const TRunAs& c)
{
    return std::string(ContainmentName(c.Containment)) + (c.Unprivileged ? ", unprivileged" : ", as the tests run");
}

// The program's children (not yet ended) and the files they run.
std::vector<std::pair<pid_t, std::string>> LivingChildren()
{
    std::vector<std::pair<pid_t, std::string>> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = std::stoi(name);
        std::string stat = ReadWholeFile("/proc/" + name + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 4 >= stat.size() || stat[close + 2] == 'Z')
            continue;
        if (std::atoi(stat.c_str() + stat.find(' ', close + 3) + 1) != ::getpid())
            continue;
        std::error_code error;
        const std::string exe = std::filesystem::read_symlink("/proc/" + name + "/exe", error).string();
        children.emplace_back(pid, exe.substr(exe.rfind('/') + 1));
    }
    return children;
}

} // namespace

// Run by the test below on a terminal of its own, as the program: serves the script that types
// into terminals with the containment ZENTU_CONTAINMENT, writes to ZENTU_TERMINAL_PROBE what the
// script typed and the containment used, then waits for ZENTU_TERMINAL_PROBE.done.
TEST(CGIContainmentProbe, ServesAScriptThatTypesIntoTerminals)
{
    const char* result = std::getenv("ZENTU_TERMINAL_PROBE");
    if (!result)
        GTEST_SKIP() << "only run by CGIContainment.ARunTypesNothingIntoTheTerminalTheProgramWasStartedFrom";
    TServerTestEnvironment env;
    env.Module->CGIRunner.SetContainment(ContainmentNamed(std::getenv("ZENTU_CONTAINMENT")));
    const std::string typed = env.Dir.File("typed");
    std::vector<std::string> paths;
    if (const char* terminal = std::getenv("ZENTU_TERMINAL"))
        paths.push_back(terminal);
    env.WriteDoc("type.php", TerminalTypingScript(typed, paths));
    const THttpReply reply = HttpGet(env.Port(), "/type.php");
    WriteAtOnce(result, ReadWholeFile(typed) + "\n" + std::string(ContainmentName(env.Module->CGIRunner.Containment())) +
                            "\n" + reply.Body + "\n");
    WaitFor([&] { return FileExists(std::string(result) + ".done"); }, std::chrono::seconds(60));
}

TEST(CGIContainment, ARunTypesNothingIntoTheTerminalTheProgramWasStartedFrom)
{
    // Namespaces also hide the terminal's own path, which root could open and type into.
    const std::vector<TRunAs> cases = {
        {TCGIContainment::PidNamespace, false},
        {TCGIContainment::Keepers, false},
        {TCGIContainment::UserPidNamespace, true},
        {TCGIContainment::Keepers, true},
    };
    for (const auto& [c, prefix] : Runnable(cases)) {
        SCOPED_TRACE(CaseName(c));
        TSharedDir dir;
        TPseudoTerminal terminal;
        ASSERT_TRUE(terminal.Valid());
        const std::string result = dir.File("result");
        std::vector<std::string> arguments = prefix;
        arguments.push_back(SelfExecutable());
        arguments.push_back("--gtest_filter=CGIContainmentProbe.ServesAScriptThatTypesIntoTerminals");
        std::vector<std::string> extra = {"ZENTU_TERMINAL_PROBE=" + result,
                                          "ZENTU_CONTAINMENT=" + std::string(ContainmentName(c.Containment))};
        if (c.Containment != TCGIContainment::Keepers)
            extra.push_back("ZENTU_TERMINAL=" + terminal.Name());
        const pid_t probe =
            terminal.Start(arguments, c.Unprivileged ? UnprivilegedEnvironment(extra) : EnvironmentWith(extra));
        const bool answered = WaitFor(
            [&] {
                terminal.TakeOutput();
                return FileExists(result);
            },
            std::chrono::seconds(60));
        const std::string pending = terminal.PendingInput();
        WriteAtOnce(result + ".done", "");
        if (!WaitFor([&] { return ::waitpid(probe, nullptr, WNOHANG) == probe; }, std::chrono::seconds(30))) {
            ::kill(probe, SIGKILL);
            ::waitpid(probe, nullptr, 0);
        }
        ASSERT_TRUE(answered) << terminal.TakeOutput();
        const std::vector<std::string> lines = ReadLines(result);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], "0") << "bytes the script typed into a terminal";
        EXPECT_EQ(lines[1], ContainmentName(c.Containment));
        EXPECT_EQ(pending, "") << "reached the terminal the program was started from";
    }
}

// Run by the test below as the program: serves, with the containment ZENTU_CONTAINMENT, a
// script that replaces its interpreter by a program that clears its parent-death signal and
// starts a sleeper in a session of its own before it sleeps itself (both with the argument
// ZENTU_CONTAINMENT_SLEEP); writes ZENTU_PDEATH_PROBE once they run, and waits to be killed.
TEST(CGIContainmentProbe, ServesAScriptThatClearsItsParentDeathSignal)
{
    const char* ready = std::getenv("ZENTU_PDEATH_PROBE");
    if (!ready)
        GTEST_SKIP() << "only run by CGIContainment.NothingOfARunOutlivesTheKilledProgram";
    auto* env = new TServerTestEnvironment; // never freed: the program is killed
    env->Module->CGIRunner.SetContainment(ContainmentNamed(std::getenv("ZENTU_CONTAINMENT")));
    const std::string sleep = std::getenv("ZENTU_CONTAINMENT_SLEEP");
    env->WriteDoc("stay.php", "<?php\npcntl_exec('/usr/bin/setpriv', ['--pdeathsig', 'clear', '--', '/bin/sh', '-c', "
                              "'setsid sleep " + sleep + " > /dev/null 2>&1 & echo " +
                                  std::string(ContainmentName(env->Module->CGIRunner.Containment())) + " > " +
                                  ready + "; exec sleep " + sleep + "']);\n");
    std::thread([env] { HttpGet(env->Port(), "/stay.php"); }).detach();
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

TEST(CGIContainment, NothingOfARunOutlivesTheKilledProgram)
{
    const std::vector<TRunAs> cases = {
        {TCGIContainment::PidNamespace, false},
        {TCGIContainment::UserPidNamespace, true},
        {TCGIContainment::Keepers, false},
    };
    for (const auto& [c, prefix] : Runnable(cases)) {
        SCOPED_TRACE(CaseName(c));
        TSharedDir dir;
        const std::string ready = dir.File("ready");
        const std::string sleep = "302." + std::to_string(::getpid());
        std::vector<std::string> arguments = prefix;
        arguments.push_back(SelfExecutable());
        arguments.push_back("--gtest_filter=CGIContainmentProbe.ServesAScriptThatClearsItsParentDeathSignal");
        const std::vector<std::string> extra = {"ZENTU_PDEATH_PROBE=" + ready, "ZENTU_CONTAINMENT_SLEEP=" + sleep,
                                                "ZENTU_CONTAINMENT=" + std::string(ContainmentName(c.Containment))};
        TSpawnRequest request;
        request.Arguments = arguments;
        request.Program = arguments.front();
        request.Environment = c.Unprivileged ? UnprivilegedEnvironment(extra) : EnvironmentWith(extra);
        const pid_t probe = SpawnProcess(request);
        const bool running = WaitFor([&] { return FileExists(ready) && SleepersWith(sleep).size() == 2; },
                                     std::chrono::seconds(60));
        ::kill(probe, SIGKILL);
        ::waitpid(probe, nullptr, 0);
        EXPECT_TRUE(running) << SleepersWith(sleep).size() << " sleepers";
        EXPECT_EQ(ReadLines(ready), std::vector<std::string>{std::string(ContainmentName(c.Containment))});
        EXPECT_TRUE(WaitFor([&] { return SleepersWith(sleep).empty(); }, std::chrono::seconds(1)))
            << SleepersWith(sleep).size() << " of the run's processes outlived the program by a second";
        for (const int pid : SleepersWith(sleep))
            ::kill(pid, SIGKILL);
    }
}

TEST_F(CGIContainmentTest, ARunAsRootReadsNoOtherProcessThroughProc)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs as root only";
    // A process of the system's with a secret in its environment.
    const std::string secret = "zentu-secret-" + std::to_string(::getpid());
    TSpawnRequest holder;
    holder.Arguments = {"sleep", SleeperDuration()};
    holder.Program = "sleep";
    holder.Environment = {"ZENTU_SECRET=" + secret + "-value"};
    const pid_t pid = SpawnProcess(holder);
    // why: a run as root may unmount what it was given, hoping to find the system's /proc below.
    Env.WriteDoc("look.php", "<?php\nif (isset($_GET['unmount'])) exec('/usr/bin/umount /proc 2>&1');\n"
                             "$found = [];\n$pids = [];\n"
                             "foreach (glob('/proc/[0-9]*') as $dir) {\n"
                             "    $pids[] = basename($dir);\n"
                             "    foreach (['environ', 'cmdline'] as $f)\n"
                             "        if (strpos((string) @file_get_contents(\"$dir/$f\"), '" + secret + "-value') !== false)\n"
                             "            $found[] = \"$dir/$f\";\n"
                             "}\n"
                             "$own = @file_get_contents('/proc/" + std::to_string(pid) + "/environ');\n"
                             "echo implode(' ', $found), '|', implode(' ', $pids), '|', $own === false ? 'unread' : 'read';\n");
    for (const TCGIContainment containment : {TCGIContainment::PidNamespace, TCGIContainment::UserPidNamespace})
        for (const bool unmount : {false, true}) {
            SCOPED_TRACE(std::string(ContainmentName(containment)) + (unmount ? ", /proc unmounted" : ""));
            Env.Module->CGIRunner.SetContainment(containment);
            const THttpReply reply = HttpGet(Env.Port(), unmount ? "/look.php?unmount=1" : "/look.php");
            EXPECT_EQ(Env.Module->CGIRunner.Containment(), containment);
            std::vector<std::string> parts;
            std::istringstream body(reply.Body);
            for (std::string part; std::getline(body, part, '|');)
                parts.push_back(part);
            ASSERT_EQ(parts.size(), 3u) << reply.Body;
            EXPECT_EQ(parts[0], "") << "the script read another process's environment";
            // An unmounted /proc of its own shows nothing at all.
            if (!unmount || !parts[1].empty()) {
                EXPECT_EQ(parts[1], "1 2") << "its /proc shows more than its own init and interpreter";
            }
            EXPECT_EQ(parts[2], "unread");
        }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

TEST(CGIContainment, EveryRunIsStartedByTheKeeperProgramNotByACopyOfThisOne)
{
    TempDir dir;
    const std::string go = dir.File("go");
    const std::string script = dir.Write("wait.sh", "#!/bin/sh\nwhile [ ! -e " + go + " ]; do sleep 0.02; done\necho done\n");
    ::chmod(script.c_str(), 0755);
    for (const TCGIContainment containment :
         {TCGIContainment::PidNamespace, TCGIContainment::UserPidNamespace, TCGIContainment::Keepers}) {
        SCOPED_TRACE(std::string(ContainmentName(containment)));
        if (containment == TCGIContainment::PidNamespace && ::geteuid() != 0)
            continue;
        TCGIProcessGroups groups;
        groups.SetContainment(containment);
        TCGIProcessRequest request;
        request.Executable = script;
        request.Environment = {"PATH=/usr/bin:/bin"};
        request.TimeOut = std::chrono::seconds(20);
        TCGIProcessResult result;
        std::thread run([&] { result = RunCGIProcess(request, groups); });
        std::vector<std::pair<pid_t, std::string>> children;
        WaitFor(
            [&] {
                children = LivingChildren();
                return !children.empty();
            },
            std::chrono::seconds(10));
        WriteAtOnce(go, "");
        run.join();
        ::unlink(go.c_str());
        EXPECT_EQ(result.Output, "done\n");
        EXPECT_EQ(result.Containment, containment);
        ASSERT_EQ(children.size(), 1u);
        EXPECT_EQ(children.front().second, "zentu-keeper");
    }
}
