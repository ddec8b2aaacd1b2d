// The whole program started twice as real processes: the second start hands its files to the
// running one and ends, and they open there as further tabs; SIGTERM ends it as a close does;
// losing its display ends it without a crash; a tool window floating at the end floats above the
// main window after a restart, as the X server and its window manager see it.

#include "app/zuToolWindows.h"

#include "Platform/files/FileNames.h"
#include "Platform/text/TextUtils.h"
#include "support/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

using namespace std::chrono_literals;

namespace {

struct ProgramProcess : ::testing::Test {
    TempDir Dir;
    std::string Channel = Dir.File("channel");
    std::string Log = Dir.File("first.log");
    std::vector<std::unique_ptr<QProcess>> Processes;

    void SetUp() override
    {
        Dir.Write("program/data/AccessDenied.html", "403");
        Dir.Write("program/template/PHP Page.php", "<?php ?>");
        Dir.Write("program/project/index.php", "<?php ?>");
        Dir.Write("config/.keep", "");
        Dir.Write("runtime/.keep", "");
        Dir.Write("tmp/.keep", "");
        QFile::setPermissions(QString::fromStdString(Dir.File("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        Dir.Write("work/a.php", "<?php echo 'a'; ?>");
        Dir.Write("work/b.php", "<?php echo 'b'; ?>");
    }
    void TearDown() override
    {
        for (auto& process : Processes)
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
    }

    // The program's folders all lie in the test's own folder.
    QProcessEnvironment PrivateEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(Dir.File("config")));
        environment.insert("XDG_DATA_HOME", QString::fromStdString(Dir.File("share")));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(Dir.File("runtime")));
        environment.insert("HOME", QString::fromStdString(Dir.File("work")));
        environment.insert("TMPDIR", QString::fromStdString(Dir.File("tmp")));
        return environment;
    }

    QProcess& Launch(const std::string& log, const std::vector<std::string>& arguments)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(PrivateEnvironment());
        process->setWorkingDirectory(QString::fromStdString(Dir.File("work")));
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args = {QString::fromStdString(Channel), QString::fromStdString(log),
                            QString::fromStdString(Dir.File("program"))};
        for (const std::string& a : arguments)
            args << QString::fromStdString(a);
        process->start(ZENTU_PROGRAM_PROBE, args);
        EXPECT_TRUE(process->waitForStarted(10000));
        Processes.push_back(std::move(process));
        return *Processes.back();
    }

    bool WaitForLine(const std::string& line, int timeoutMs = 20000) const
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            for (const std::string& l : ReadLines(Log))
                if (l == line)
                    return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    static int ExitCode(QProcess& process)
    {
        if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        return process.exitCode();
    }
};

// An X server on a free display with the openbox window manager, for the test's life, and
// what the tools of the X server read from it.
class TManagedDisplay {
public:
    static bool Available()
    {
        for (const char* tool : {"Xvfb", "openbox", "xprop", "xdotool"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                return false;
        return true;
    }

    TManagedDisplay()
    {
        // -displayfd 1: the server picks a free display and writes its number to its output.
        FServer.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                               QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                               QStringLiteral("-screen"), QStringLiteral("0"),
                                               QStringLiteral("1024x768x24")});
        if (!FServer.waitForStarted(10000))
            return;
        QByteArray number;
        while (!number.contains('\n') && FServer.waitForReadyRead(20000))
            number += FServer.readAllStandardOutput();
        if (!number.contains('\n'))
            return;
        FDisplay = ":" + QString::fromLatin1(number.trimmed());
        FManager.setProcessEnvironment(Environment());
        FManager.start(QStringLiteral("openbox"), {});
        if (!FManager.waitForStarted(10000))
            FDisplay.clear();
        // The manager has taken the screen once it names itself on the root window.
        for (int i = 0; i < 200 && !FDisplay.isEmpty() && Root("_NET_SUPPORTING_WM_CHECK").empty(); ++i)
            std::this_thread::sleep_for(50ms);
    }
    ~TManagedDisplay()
    {
        for (QProcess* process : {&FManager, &FServer})
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(10000)) {
                    process->kill();
                    process->waitForFinished(10000);
                }
            }
    }

    const QString& Display() const { return FDisplay; }
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", FDisplay);
        return environment;
    }

    // The output of an X tool run on this display.
    std::string Run(const QString& tool, const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(Environment());
        process.start(tool, arguments);
        if (!process.waitForFinished(10000))
            return {};
        return process.readAllStandardOutput().toStdString();
    }
    // The value of a property of the root window, as xprop gives it after "= " or "# ".
    std::string Root(const char* property) const { return Value(Run("xprop", {"-root", "-notype", property})); }
    std::string Property(const std::string& window, const char* property) const
    {
        return Value(Run("xprop", {"-id", QString::fromStdString(window), "-notype", property}));
    }
    // The window ids of a root window list, as "0x..." texts, in the list's order.
    std::vector<std::string> Windows(const char* property) const
    {
        std::vector<std::string> ids;
        std::string list = Root(property);
        for (size_t at = list.find("0x"); at != std::string::npos; at = list.find("0x", at + 1))
            ids.push_back(list.substr(at, list.find_first_of(", \n", at) - at));
        return ids;
    }
    // The managed window whose title is `title`, or "".
    std::string ClientNamed(const std::string& title) const
    {
        for (const std::string& id : Windows("_NET_CLIENT_LIST"))
            if (Property(id, "_NET_WM_NAME") == "\"" + title + "\"")
                return id;
        return {};
    }

private:
    static std::string Value(const std::string& line)
    {
        const size_t at = line.find_first_of("=#");
        if (at == std::string::npos || line.find("not found") != std::string::npos)
            return {};
        std::string value = line.substr(at + 1);
        value.erase(0, value.find_first_not_of(' '));
        value.erase(value.find_last_not_of(" \n") + 1);
        return value;
    }

    QProcess FServer;
    QProcess FManager;
    QString FDisplay;
};

// Two window ids are one window: xprop and the window manager write them in different widths.
bool SameWindow(const std::string& a, const std::string& b)
{
    return !a.empty() && !b.empty() && std::stoul(a, nullptr, 16) == std::stoul(b, nullptr, 16);
}

} // namespace

TEST_F(ProgramProcess, ASecondStartOpensItsFileAsAnotherTabOfTheFirst)
{
    Launch(Log, {"a.php"});
    ASSERT_TRUE(WaitForLine("tabs a.php")) << "the first start opens its own argument";

    QProcess& second = Launch(Dir.File("second.log"), {"b.php"});
    EXPECT_EQ(ExitCode(second), 0);
    EXPECT_FALSE(FileExists(Dir.File("second.log"))) << "the second start shows nothing";
    ASSERT_TRUE(WaitForLine("tabs a.php|b.php"));

    // Handing over a file that is open already shows it again, and a missing one is named in a
    // message; a start without files only brings the window to the front.
    QProcess& third = Launch(Dir.File("third.log"), {"a.php", "missing.php"});
    EXPECT_EQ(ExitCode(third), 0);
    QProcess& fourth = Launch(Dir.File("fourth.log"), {});
    EXPECT_EQ(ExitCode(fourth), 0);
    std::this_thread::sleep_for(300ms);
    const std::vector<std::string> log = ReadLines(Log);
    EXPECT_EQ(log, (std::vector<std::string>{"ready", "tabs a.php", "tabs a.php|b.php",
                                             "box Document " + Dir.File("work/missing.php") + " not found"}));

    // Closing the window ends the program in order and writes the settings.
    Dir.Write("first.log.quit", "");
    EXPECT_EQ(ExitCode(*Processes.front()), 0);
    // The current project is recorded too: the one the first start made for the default root.
    const std::string projects = ReadWholeFile(Dir.File("config/Zentu Systems/Zentu/projects.dat"));
    ASSERT_EQ(projects.substr(0, 1), "[");
    const std::string project = projects.substr(1, 38);
    EXPECT_NE(projects.find("LocalPath=" + Dir.File("share/Zentu/project/") + "\r\n"), std::string::npos)
        << "the default project is the user's copy, outside the program's folder";
    EXPECT_EQ(ReadWholeFile(Dir.File("share/Zentu/project/index.php")), "<?php ?>");
    // The files still open at the end are the recent files of the next start.
    EXPECT_EQ(ReadWholeFile(Dir.File("config/Zentu Systems/Zentu/Zentupad.dat")),
              "[Editor]\r\nWordWrap=0\r\n\r\n[RecentFiles]\r\n0=" + Dir.File("work/a.php") + "\r\n1=" +
                  Dir.File("work/b.php") + "\r\n\r\n[Application]\r\nLastPath=" + Dir.File("work") +
                  "\r\nProject=" + project + "\r\n")
        << "the file explorer's folder is kept too";
}

TEST_F(ProgramProcess, SigtermEndsTheProgramAsACloseAndLeavesNoTemporaryFolder)
{
    QProcess& program = Launch(Log, {"a.php"});
    ASSERT_TRUE(WaitForLine("tabs a.php"));
    ASSERT_GT(QDir(QString::fromStdString(Dir.File("tmp"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 0)
        << "the program keeps temporary folders while it runs";
    program.terminate(); // SIGTERM
    EXPECT_EQ(ExitCode(program), 0) << "the program ends by itself, not by the signal";
    EXPECT_EQ(QDir(QString::fromStdString(Dir.File("tmp"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral(".keep")})
        << "the temporary folders go with it";
    // It ended as a close does: the open file is a recent file of the next start.
    EXPECT_NE(ReadWholeFile(Dir.File("config/Zentu Systems/Zentu/Zentupad.dat")).find("0=" + Dir.File("work/a.php")),
              std::string::npos);
}

TEST_F(ProgramProcess, TheShellBrowsingLibraryIsStartedForTheRunAndStoppedAtItsEnd)
{
    Launch(Log, {"a.php"});
    ASSERT_TRUE(WaitForLine("tabs a.php"));
    Dir.Write("first.log.quit", "");
    EXPECT_EQ(ExitCode(*Processes.front()), 0);
    EXPECT_EQ(ReadLines(Log + ".shell"), (std::vector<std::string>{"running 1", "after 0"}))
        << "the program starts the library itself rather than leaving it to the first window that asks, and stops it after the windows";
}

// The display goes away under a program whose options dialogs were used (a remote session that
// drops, an X server that dies): the program ends, with a failure status, without a crash, and
// without anything of it running in the middle of its end (no message, no second notice of the
// broken connection).
TEST_F(ProgramProcess, LosingTheDisplayEndsTheProgramWithoutACrash)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    QProcess server;
    // -displayfd 1: the server picks a free display and writes its number to its output.
    server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                          QStringLiteral("1024x768x24")});
    ASSERT_TRUE(server.waitForStarted(10000));
    QByteArray number;
    while (!number.contains('\n') && server.waitForReadyRead(20000))
        number += server.readAllStandardOutput();
    ASSERT_TRUE(number.contains('\n')) << "Xvfb named no display";

    QProcess program;
    QProcessEnvironment environment = PrivateEnvironment();
    environment.insert("ZENTU_PROBE_PLATFORM", "xcb");
    environment.insert("DISPLAY", ":" + QString::fromLatin1(number.trimmed()));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(QString::fromStdString(Dir.File("work")));
    program.start(ZENTU_PROGRAM_PROBE, {QString::fromStdString(Channel), QString::fromStdString(Log),
                                        QString::fromStdString(Dir.File("program")), QStringLiteral("a.php")});
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(WaitForLine("tabs a.php", 60000));
    Dir.Write("first.log.options", "");
    ASSERT_TRUE(WaitForLine("options used", 60000));

    server.terminate();
    ASSERT_TRUE(server.waitForFinished(10000));
    ASSERT_TRUE(program.waitForFinished(30000)) << "the program goes on without its display";
    const std::string errors = program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors;
    EXPECT_EQ(program.exitCode(), 1) << errors;
    size_t notices = 0;
    for (size_t at = errors.find("X11 connection broke"); at != std::string::npos;
         at = errors.find("X11 connection broke", at + 1))
        ++notices;
    EXPECT_EQ(notices, 1u) << "nothing ran the event loop again while the program ended:\n" << errors;
    for (const std::string& line : ReadLines(Log))
        EXPECT_NE(line.substr(0, 4), "box ") << "nothing may be shown without a display: " << line;
}

// Search Results floated and left floating when the program ends floats again at the next start,
// and the X server's window manager keeps it above the maximised main window: it is a transient
// window of the main window as the manager lists it, and stays above it after a click into it.
TEST_F(ProgramProcess, AFloatingToolWindowStaysAboveTheMainWindowAfterARestart)
{
    if (!TManagedDisplay::Available())
        GTEST_SKIP() << "needs Xvfb, openbox, xprop and xdotool";
    TManagedDisplay display;
    ASSERT_FALSE(display.Display().isEmpty()) << "no X server with a window manager";
    // The installed layout: Search Results shares the bottom panel with its neighbours.
    WriteDefaultDockLayout(Dir.File("program/data/docking.dat"));
    const auto start = [&](const std::string& log) {
        auto program = std::make_unique<QProcess>();
        QProcessEnvironment environment = PrivateEnvironment();
        environment.insert("ZENTU_PROBE_PLATFORM", "xcb");
        environment.insert("DISPLAY", display.Display());
        program->setProcessEnvironment(environment);
        program->setWorkingDirectory(QString::fromStdString(Dir.File("work")));
        program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program->start(ZENTU_PROGRAM_PROBE, {QString::fromStdString(Channel), QString::fromStdString(log),
                                             QString::fromStdString(Dir.File("program"))});
        EXPECT_TRUE(program->waitForStarted(10000));
        Processes.push_back(std::move(program));
        return Processes.back().get();
    };
    const auto waitFor = [](const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 60000)
            std::this_thread::sleep_for(100ms);
        return done();
    };

    QProcess* first = start(Log);
    ASSERT_TRUE(WaitForLine("ready", 60000));
    Dir.Write("first.log.float", "");
    ASSERT_TRUE(WaitForLine("floated", 60000));
    ASSERT_TRUE(waitFor([&] { return !display.ClientNamed("Search Results").empty(); }));
    Dir.Write("first.log.quit", "");
    ASSERT_EQ(ExitCode(*first), 0);

    const std::string log = Dir.File("second.log");
    start(log);
    ASSERT_TRUE(waitFor([&] {
        return !display.ClientNamed("Zentu").empty() && !display.ClientNamed("Search Results").empty();
    })) << "the main window and the floating window are mapped again";
    const std::string main = display.ClientNamed("Zentu");
    const std::string floating = display.ClientNamed("Search Results");
    EXPECT_TRUE(SameWindow(display.Property(floating, "WM_TRANSIENT_FOR"), main))
        << "WM_TRANSIENT_FOR " << display.Property(floating, "WM_TRANSIENT_FOR") << ", main window " << main;

    // A click into the main window, away from the floating window, raises the main window only.
    const auto above = [&] {
        const std::vector<std::string> stacking = display.Windows("_NET_CLIENT_LIST_STACKING");
        const auto at = [&](const std::string& id) {
            const auto same = [&](const std::string& w) { return SameWindow(w, id); };
            return std::find_if(stacking.begin(), stacking.end(), same) - stacking.begin();
        };
        return at(floating) > at(main);
    };
    display.Run("xdotool", {"mousemove", "100", "400", "click", "1"});
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(above()) << "stacking " << display.Root("_NET_CLIENT_LIST_STACKING");
    Dir.Write("second.log.quit", "");
    EXPECT_EQ(ExitCode(*Processes.back()), 0);
}
