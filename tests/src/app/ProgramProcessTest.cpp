// The whole program started twice as real processes: the second start hands its files to the
// running one and ends, and they open there as further tabs; SIGTERM ends it as a close does;
// losing its display ends it without a crash.

#include "Platform/files/FileNames.h"
#include "Platform/text/TextUtils.h"
#include "support/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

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
