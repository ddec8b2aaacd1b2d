// How a CGI run holds its processes together, through the real server and php-cgi: a script
// that kills the keepers above it leaves nothing running once its request is answered, nor once
// the program has ended; the system decides at run time (a PID namespace as root, a user and PID
// namespace for an unprivileged user, keepers where namespaces are refused), and the script's
// user, its files' owner and its environment stay as they are.

#include "src/http/HttpTestSupport.h"

#include "http/zuCGIProcess.h"

#include "Platform/text/TextUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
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

// This program's own environment with `extra` added and the variables named in `dropped` left
// out.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra, const std::vector<std::string>& dropped = {})
{
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (std::find(dropped.begin(), dropped.end(), name) == dropped.end())
            environment.push_back(entry);
    }
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
}

std::string SelfExecutable()
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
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
    // why: the tests may run as root; the probe then runs as a user without a name or any
    // privilege, as a user runs Zentu (not as "nobody", whose numbers a user namespace shows
    // for every user it does not know).
    std::vector<std::string> prefix;
    if (::geteuid() == 0) {
        if (::access("/usr/bin/setpriv", X_OK) != 0)
            GTEST_SKIP() << "setpriv is needed to run the probe as an unprivileged user";
        prefix = {"/usr/bin/setpriv", "--reuid=31337", "--regid=31337", "--clear-groups", "--"};
    }
    // The probe makes a home folder of its own, which its user may write.
    const TProbeRun run =
        RunProbe(prefix, "CGIContainmentProbe.AnUnprivilegedUsersRunsAreContained",
                 EnvironmentWith({"ZENTU_UNPRIVILEGED_PROBE=1"},
                                 {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}));
    EXPECT_TRUE(ProbePassed(run)) << run.Output;
}
