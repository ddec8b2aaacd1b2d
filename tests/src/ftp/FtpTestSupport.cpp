// FTP peers of the tests.

#include "src/ftp/FtpTestSupport.h"

#include "support/ConsumerTools.h"

#include "app/mainform/zuMainForm.h"
#include "ftp/zuFTPModule.h"

#include "Platform/files/Streams.h"

#include <QApplication>
#include <QDir>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

// The constructor launches the peer script with this interpreter. If nothing runs at this path,
// waitForStarted fails and the test records a failure instead of a port.
const char* const Python = "/usr/bin/python3";

QString Script()
{
    // ZENTU_TEST_SOURCE_DIR is pasted in front of the literal at compile time, so the script is
    // found under the test sources wherever the tests run.
    return QStringLiteral(ZENTU_TEST_SOURCE_DIR "/ftp/ftp_peer.py");
}

} // namespace

// Starts the peer and takes its port from the first line it prints. The peer's arguments are the
// script path followed by the mode and its options. A peer that exits before printing leaves FPort
// at 0.
TFtpPeer::TFtpPeer(const QStringList& arguments)
{
    // Standard error goes to the null device, so the only output read is standard output, where
    // the port line arrives.
    FProcess.setStandardErrorFile(QProcess::nullDevice());
    FProcess.start(QString::fromLatin1(Python), QStringList{Script()} + arguments);
    if (!FProcess.waitForStarted(10000)) {
        ADD_FAILURE() << "the FTP peer did not start: " << FProcess.errorString().toStdString();
        return;
    }
    // Polls in 100 ms steps until a whole line is buffered. The loop also stops if the process
    // ends, so a peer that dies silently cannot hang the test.
    while (!FProcess.canReadLine() && FProcess.state() == QProcess::Running)
        FProcess.waitForReadyRead(100);
    // For example, "2121\n" becomes 2121. An empty or non-numeric line gives 0, which the check
    // below treats as no port.
    FPort = FProcess.readLine().trimmed().toInt();
    // why: a peer that cannot start names the package it misses rather than only failing.
    if (FPort <= 0 && RequirePythonModule("pyftpdlib"))
        ADD_FAILURE() << "the FTP peer gave no port";
}

TFtpPeer::~TFtpPeer()
{
    // Killing here means a peer never outlives the test that made it, even when the test never
    // calls Kill.
    Kill();
}

std::unique_ptr<TFtpPeer> TFtpPeer::Server(const std::string& home, bool anonymous)
{
    // The script reads positional arguments: "server", then the home folder, then any flags such
    // as "anonymous".
    QStringList arguments{QStringLiteral("server"), QString::fromStdString(home)};
    if (anonymous)
        arguments << QStringLiteral("anonymous");
    return std::unique_ptr<TFtpPeer>(new TFtpPeer(arguments));
}

std::unique_ptr<TFtpPeer> TFtpPeer::Server(const std::string& home, const std::vector<std::string>& options)
{
    QStringList arguments{QStringLiteral("server"), QString::fromStdString(home)};
    for (const std::string& option : options)
        arguments << QString::fromStdString(option);
    return std::unique_ptr<TFtpPeer>(new TFtpPeer(arguments));
}

std::unique_ptr<TFtpPeer> TFtpPeer::FullDiskServer(const std::string& home, std::size_t room)
{
    // The room goes as one argument, for example "full=524288" when the room is 512 * 1024.
    return std::unique_ptr<TFtpPeer>(
        new TFtpPeer({QStringLiteral("server"), QString::fromStdString(home), QStringLiteral("full=%1").arg(room)}));
}

std::unique_ptr<TFtpPeer> TFtpPeer::Proxy(const std::string& mode, int upstreamPort, const std::string& user,
                                          const std::string& password, const std::string& log)
{
    // The order is positional: mode, upstream port, user, password, and the log file path.
    return std::unique_ptr<TFtpPeer>(new TFtpPeer({QStringLiteral("proxy"), QString::fromStdString(mode),
                                                   QString::number(upstreamPort), QString::fromStdString(user),
                                                   QString::fromStdString(password), QString::fromStdString(log)}));
}

void TFtpPeer::Kill()
{
    // Returning early makes Kill repeatable, so a test's Kill followed by the destructor's Kill
    // does nothing the second time.
    if (FProcess.state() == QProcess::NotRunning)
        return;
    FProcess.kill();
    // Blocks up to 10 s so the process has ended, and its connections have dropped, before the
    // test goes on.
    FProcess.waitForFinished(10000);
}

int UnusedPort()
{
    QTcpServer server;
    // Port 0 lets the system choose a free port. The server closes when it goes out of scope, so
    // nothing listens on the returned port.
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

TFtpServerFixture::TFtpServerFixture()
{
    // The folder must exist before the server starts over it. Dir is declared before Peer, so it
    // is already constructed when this body runs.
    QDir().mkpath(QString::fromStdString(Home()));
    Peer = TFtpPeer::Server(Home());
}

std::string TFtpServerFixture::WriteHome(const std::string& name, const std::string& bytes) const
{
    // Paths are relative to Dir, so "home/" + name lands inside Home(); "www/a.php", for example,
    // becomes Home() + "/www/a.php".
    return Dir.Write("home/" + name, bytes);
}

std::string TFtpServerFixture::ReadHome(const std::string& name) const
{
    return Dir.Read("home/" + name);
}

void TFtpServerFixture::SetUp(TNetFTP& client) const
{
    // These credentials and the address match the server that TFtpPeer::Server starts. Only fields
    // are set; no connection is made.
    client.Host = "127.0.0.1";
    client.Port = Peer->Port();
    client.Username = "user";
    client.Password = "secret";
    client.Passive = true;
}

void WhenSent(TNetFTP& client, const std::string& prefix, std::function<void()> step)
{
    // The flag is shared between copies of the handler, so step runs at most once even if the
    // client copies OnSent.
    auto done = std::make_shared<bool>(false);
    // The previous handler is captured by value and called first, which lets several WhenSent
    // hooks and the log stack up on one client.
    client.Intercept.OnSent = [previous = client.Intercept.OnSent, prefix, step, done](const std::string& line) {
        if (previous)
            previous(line);
        // rfind with a position of 0 matches only at the start, so "RETR" matches "RETR big.php"
        // but not "xRETR".
        if (!*done && line.rfind(prefix, 0) == 0) {
            *done = true;
            // A zero timer defers step to the event loop, so it runs after the send returns
            // instead of inside the client's own send.
            QTimer::singleShot(0, step);
        }
    };
}

std::string BinaryBytes(size_t size)
{
    std::string bytes(size, '\0');
    std::mt19937 random(12345);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i < 512 ? i % 256 : random() % 256);
    return bytes;
}

TCodeEditorForm* OpenRemoteDocument(TFTPModule& module, TMainForm& form, const TGUID& account,
                                    const std::string& remotePath)
{
    TMemoryStream bytes;
    // The download fills a memory stream, and SaveCopy then writes those bytes as the local copy
    // the form opens.
    module.DownloadToStream(account, remotePath, bytes);
    const std::string copy = module.LocalCopies().SaveCopy(remotePath, bytes.View());
    TCodeEditorForm* document = form.OpenRemoteFile(copy, remotePath, account);
    // Release comes only after OpenRemoteFile has read the copy.
    module.LocalCopies().Release(copy);
    // Lets queued UI work from opening the document run before the caller inspects it.
    QApplication::processEvents();
    return document;
}
