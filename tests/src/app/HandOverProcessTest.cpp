// The second-start hand-over between real processes: the test program runs the program entry
// with a private channel and logs what the main window would be asked to do.

#include "app/zuSingleInstance.h"

#include "Platform/files/FileNames.h"
#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <thread>

using namespace std::chrono_literals;

namespace {

// One start of the program.
class Start {
public:
    Start(const std::string& channel, const std::string& log, const std::string& folder,
          const std::vector<std::string>& arguments, int patienceMs = 10000, int startDelayMs = 0,
          const std::string& settingsFolder = "", int openBusyMs = 0)
        : FLog(log)
    {
        QStringList args = {QString::fromStdString(channel), QString::fromStdString(log), QString::number(patienceMs)};
        for (const std::string& a : arguments)
            args << QString::fromStdString(a);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (startDelayMs > 0)
            environment.insert("ZENTU_PROBE_START_DELAY_MS", QString::number(startDelayMs));
        if (!settingsFolder.empty())
            environment.insert("ZENTU_PROBE_SETTINGS", QString::fromStdString(settingsFolder));
        if (openBusyMs > 0)
            environment.insert("ZENTU_PROBE_OPEN_BUSY_MS", QString::number(openBusyMs));
        FProcess.setProcessEnvironment(environment);
        FProcess.setWorkingDirectory(QString::fromStdString(folder));
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start(ZENTU_HANDOVER_PROBE, args);
        FProcess.waitForStarted(10000);
    }
    ~Start()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(10000);
        }
    }

    // Waits until the log holds `line`.
    bool WaitFor(const std::string& line, int timeoutMs = 15000) const
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            for (const std::string& l : ReadLines(FLog))
                if (l == line)
                    return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    // The exit code once the process has ended by itself; -1 when it still runs.
    int ExitCode(int timeoutMs = 15000)
    {
        if (!FProcess.waitForFinished(timeoutMs) || FProcess.exitStatus() != QProcess::NormalExit)
            return -1;
        return FProcess.exitCode();
    }
    void KillHard()
    {
        ::kill(static_cast<pid_t>(FProcess.processId()), SIGKILL);
        FProcess.waitForFinished(10000);
    }
    std::vector<std::string> Log() const { return ReadLines(FLog); }

private:
    std::string FLog;
    QProcess FProcess;
};

struct HandOverProcess : ::testing::Test {
    TempDir Dir;
    std::string Channel = Dir.File("channel");
    std::string FirstFolder = Dir.Path() + "/first";
    std::string WorkFolder = Dir.Path() + "/work";

    void SetUp() override
    {
        Dir.Write("first/.keep", "");
        Dir.Write("work/a.php", "a");
        Dir.Write("work/b.php", "b");
    }

    // Waits until a first instance holds the lock.
    void WaitForLockHolder()
    {
        TInstanceLock probe(InstanceLockFileName(Channel + "-settings/"));
        for (int i = 0; i < 500 && probe.TryClaim(); ++i) {
            probe.Release();
            std::this_thread::sleep_for(20ms);
        }
    }
};

} // namespace

TEST_F(HandOverProcess, ASecondStartHandsOverAbsoluteNamesAndEnds)
{
    Start first(Channel, Dir.File("first.log"), FirstFolder, {});
    ASSERT_TRUE(first.WaitFor("ready"));

    // Relative names: the running instance's current folder is another one.
    Start second(Channel, Dir.File("second.log"), WorkFolder, {"a.php", "missing.php", ".", "b.php"});
    EXPECT_EQ(second.ExitCode(), 0);
    EXPECT_FALSE(FileExists(Dir.File("second.log"))) << "the second start makes no window";

    ASSERT_TRUE(first.WaitFor("front"));
    // Every name goes to the opening, which refuses a missing file or a folder with a message.
    EXPECT_EQ(first.Log(), (std::vector<std::string>{"ready", "open " + WorkFolder + "/a.php",
                                                     "open " + WorkFolder + "/missing.php", "open " + WorkFolder,
                                                     "open " + WorkFolder + "/b.php", "front"}));
}

TEST_F(HandOverProcess, ASecondStartWithoutArgumentsOnlyBringsTheWindowToTheFront)
{
    Start first(Channel, Dir.File("first.log"), FirstFolder, {});
    ASSERT_TRUE(first.WaitFor("ready"));
    Start second(Channel, Dir.File("second.log"), WorkFolder, {});
    EXPECT_EQ(second.ExitCode(), 0);
    ASSERT_TRUE(first.WaitFor("front"));
    EXPECT_EQ(first.Log(), (std::vector<std::string>{"ready", "front"}));
}

TEST_F(HandOverProcess, TheFirstStartOpensItsOwnArgumentsAfterTheMainWindow)
{
    Start first(Channel, Dir.File("first.log"), WorkFolder, {"b.php", "nothing.php", ".."});
    ASSERT_TRUE(first.WaitFor("ready"));
    EXPECT_EQ(first.Log(), (std::vector<std::string>{"open b.php", "open nothing.php", "open ..", "ready"}));
}

TEST_F(HandOverProcess, ArgumentsWaitForAFirstInstanceThatIsStillStarting)
{
    Start first(Channel, Dir.File("first.log"), FirstFolder, {}, 10000, 1500);
    WaitForLockHolder();
    Start second(Channel, Dir.File("second.log"), WorkFolder, {"a.php"});
    EXPECT_EQ(second.ExitCode(), 0);
    ASSERT_TRUE(first.WaitFor("front"));
    ASSERT_TRUE(first.WaitFor("ready"));
    // Taken while the window was made or after, the names open once it is made, in the loop.
    std::vector<std::string> log = first.Log();
    log.erase(std::remove(log.begin(), log.end(), "ready"), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"open " + WorkFolder + "/a.php", "front"}));
}

// A large file loads without letting other events run. A second start that comes meanwhile is
// answered at once all the same: it ends without a word, and its file opens once the running
// instance is free; it never reports as not opened a file that then opens.
TEST_F(HandOverProcess, ABusyInstanceAnswersAtOnceAndOpensTheFileOnceFree)
{
    Start first(Channel, Dir.File("first.log"), FirstFolder, {}, 10000, 0, "", 15000);
    ASSERT_TRUE(first.WaitFor("ready"));
    Start second(Channel, Dir.File("second.log"), WorkFolder, {"a.php"});
    EXPECT_EQ(second.ExitCode(), 0);
    ASSERT_TRUE(first.WaitFor("open " + WorkFolder + "/a.php"));

    // The first instance is busy with a.php for a while longer than this start waits.
    Start third(Channel, Dir.File("third.log"), WorkFolder, {"b.php"}, 3000);
    EXPECT_EQ(third.ExitCode(), 0);
    EXPECT_FALSE(FileExists(Dir.File("third.log"))) << "the third start says nothing";
    ASSERT_TRUE(first.WaitFor("open " + WorkFolder + "/b.php", 40000));
    EXPECT_EQ(first.Log(), (std::vector<std::string>{"ready", "open " + WorkFolder + "/a.php", "front",
                                                     "open " + WorkFolder + "/b.php"}));
}

TEST_F(HandOverProcess, AnInstanceKilledWithoutCleaningUpDoesNotBlockTheNext)
{
    {
        Start crashed(Channel, Dir.File("crashed.log"), FirstFolder, {});
        ASSERT_TRUE(crashed.WaitFor("ready"));
        crashed.KillHard();
    }
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(Channel)))
        << "the socket file is left behind";

    Start first(Channel, Dir.File("first.log"), FirstFolder, {});
    ASSERT_TRUE(first.WaitFor("ready")) << "the next start is the first instance";
    Start second(Channel, Dir.File("second.log"), WorkFolder, {"b.php"});
    EXPECT_EQ(second.ExitCode(), 0);
    ASSERT_TRUE(first.WaitFor("front"));
    EXPECT_EQ(first.Log(), (std::vector<std::string>{"ready", "open " + WorkFolder + "/b.php", "front"}));
}

// A first instance that is alive but never answers: it holds the lock, and its channel takes
// connections (the system queues them) that nobody reads.
TEST_F(HandOverProcess, AnInstanceThatNeverAnswersIsReportedAndNoSecondInstanceRuns)
{
    TInstanceLock hung(InstanceLockFileName(Channel + "-settings/"));
    ASSERT_TRUE(hung.TryClaim());
    QLocalServer deaf;
    ASSERT_TRUE(deaf.listen(QString::fromStdString(Channel)));

    QElapsedTimer timer;
    timer.start();
    Start second(Channel, Dir.File("second.log"), WorkFolder, {"a.php"}, 800);
    EXPECT_EQ(second.ExitCode(), 1);
    EXPECT_GE(timer.elapsed(), 700) << "the second start waits its whole patience";
    const std::vector<std::string> log = second.Log();
    ASSERT_EQ(log.size(), 1u) << "no main window, no documents: only the message";
    EXPECT_EQ(log[0].rfind("message Zentu is already running but did not answer", 0), 0u) << log[0];
    EXPECT_NE(log[0].find("|Not opened:|a.php"), std::string::npos) << log[0];
}

TEST_F(HandOverProcess, AFirstInstanceStillMakingItsWindowTakesTheNamesAtOnce)
{
    // The first instance is busy making its main window for longer than the second start waits,
    // also on a machine busy with other tests.
    Start first(Channel, Dir.File("first.log"), FirstFolder, {}, 10000, 8000);
    WaitForLockHolder();
    Start second(Channel, Dir.File("second.log"), WorkFolder, {"a.php"}, 2000);
    EXPECT_EQ(second.ExitCode(), 0);
    EXPECT_FALSE(FileExists(Dir.File("second.log"))) << "the second start says nothing";

    // Once its window is made, the first instance opens the names and takes the next hand-over.
    ASSERT_TRUE(first.WaitFor("ready"));
    Start third(Channel, Dir.File("third.log"), WorkFolder, {"b.php"});
    EXPECT_EQ(third.ExitCode(), 0);
    ASSERT_TRUE(first.WaitFor("open " + WorkFolder + "/b.php"));
    ASSERT_TRUE(first.WaitFor("front"));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(first.Log(), (std::vector<std::string>{"open " + WorkFolder + "/a.php", "front", "ready",
                                                     "open " + WorkFolder + "/b.php", "front"}));
}

// Starts over one settings folder: the lock is in that folder, so a start whose channel is
// another (another runtime folder, say) still finds the running instance and never runs beside it.
TEST_F(HandOverProcess, TwoStartsOverOneSettingsFolderNeverRunSideBySide)
{
    const std::string settings = Dir.File("settings/");
    Start first(Channel, Dir.File("first.log"), FirstFolder, {}, 10000, 0, settings);
    ASSERT_TRUE(first.WaitFor("ready"));
    EXPECT_TRUE(FileExists(InstanceLockFileName(settings))) << "the lock lives in the settings folder";

    Start second(Dir.File("other-channel"), Dir.File("second.log"), WorkFolder, {"a.php"}, 600, 0, settings);
    EXPECT_EQ(second.ExitCode(), 1);
    const std::vector<std::string> log = second.Log();
    ASSERT_EQ(log.size(), 1u) << "no second main window";
    EXPECT_EQ(log[0].rfind("message Zentu is already running", 0), 0u) << log[0];

    // Another settings folder is another instance's.
    Start other(Dir.File("third-channel"), Dir.File("third.log"), WorkFolder, {}, 600, 0, Dir.File("elsewhere/"));
    EXPECT_TRUE(other.WaitFor("ready"));
}

TEST_F(HandOverProcess, AStartThatCannotTakeTheLockSaysSoAndDoesNotRun)
{
    // A file stands where the settings folder would be: no lock can be made there.
    Dir.Write("blocked", "");
    Start start(Channel, Dir.File("start.log"), WorkFolder, {"a.php"}, 600, 0, Dir.File("blocked/settings/"));
    EXPECT_EQ(start.ExitCode(), 1);
    const std::vector<std::string> log = start.Log();
    ASSERT_EQ(log.size(), 1u) << "no main window, no documents: only the message";
    EXPECT_EQ(log[0].rfind("message Zentu cannot make sure that no other Zentu uses its settings", 0), 0u) << log[0];
    EXPECT_NE(log[0].find(Dir.File("blocked/settings/instance.lock")), std::string::npos) << log[0];
}
