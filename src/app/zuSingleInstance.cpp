// The single-instance lock and the hand-over of a second start's arguments.

#include "app/zuSingleInstance.h"

#include "Platform/core/Exceptions.h"
#include "Platform/files/FileNames.h"
#include "Platform/core/QtBridge.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr char ReadyByte = 'R';
constexpr char CommitByte = 'C';
// 16u << 20 is 16,777,216 bytes; a frame announcing more than this makes the listener abort the
// connection before buffering any of the text.
constexpr std::uint32_t MaxTextSize = 16u << 20;
// The pause between Start's rounds while nobody listens; with the default 60000 ms patience that
// is at most about 600 rounds.
constexpr auto RetryInterval = std::chrono::milliseconds(100);

// Clamped at zero because a negative timeout means "wait forever" to Qt's waitFor calls; a
// deadline 250 ms in the past gives 0.
int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// why: in a shared temporary folder another user could put a socket there to collect names.
bool OwnSocketFile(const std::string& path)
{
    // lstat does not follow a symbolic link, so a link placed at the path fails S_ISSOCK instead
    // of being judged by its target.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid();
}

// One connection of the server: collects the text, answers "R", acts on "C".
struct Exchange {
    // Bytes read but not yet used: first the 4-byte length and the text, then whatever follows
    // them, where the commit byte is looked for.
    QByteArray Buffer;
    std::string Text;
    // TextComplete is set once Text holds the whole framed text and "R" has gone out; Committed
    // keeps the text from being handed on twice; Ended lets the end handler run once although both
    // the disconnect and the abort path call it.
    bool TextComplete = false;
    bool Committed = false;
    bool Ended = false;
};

} // namespace

std::string InstanceChannelPath(const std::string& settingsFolder)
{
    std::string folder;
    // The runtime folder is used only when the variable is set, non-empty and names an existing
    // folder; otherwise Qt's temporary folder.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime && DirectoryExists(runtime))
        folder = runtime;
    else
        folder = StdStr(QDir::tempPath());
    // why: a socket's name is short (108 bytes); a digest names the folder in a few of them.
    const QByteArray settings = QDir::cleanPath(QDir(QStr(settingsFolder)).absolutePath()).toUtf8();
    // SHA-1 of the cleaned absolute path, first 16 hex digits; "/a/b/../b" and "/a/b" clean to the
    // same path and so share one channel.
    const std::string digest = QCryptographicHash::hash(settings, QCryptographicHash::Sha1).toHex().left(16).toStdString();
    // The user id in the name keeps users who share the temporary folder on separate sockets.
    return IncludeTrailingPathDelimiter(folder) + "zentu-" + std::to_string(::getuid()) + "-" +
           std::string(InstanceGUID) + "-" + digest;
}

std::string InstanceLockFileName(const std::string& settingsFolder)
{
    return IncludeTrailingPathDelimiter(settingsFolder) + "instance.lock";
}

std::string BuildHandOverText(const std::vector<std::string>& arguments)
{
    // {"/a", "/b"} gives "/a\r\n/b\r\n"; no arguments give an empty text.
    std::string text;
    for (const std::string& argument : arguments)
        text += argument + "\r\n";
    return text;
}

std::vector<std::string> SplitHandOverText(std::string_view text)
{
    // With no zero byte find returns npos and substr keeps the whole text.
    text = text.substr(0, text.find('\0'));
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        // A CR directly followed by LF consumes both, so "a\r\nb" is two lines, not three;
        // "a\n\nb" still yields an empty middle line. A terminator at the very end adds no empty
        // last line, since the loop stops when start reaches the size.
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

std::vector<std::string> AbsoluteFileArguments(const std::vector<std::string>& arguments,
                                               const std::string& currentFolder)
{
    std::vector<std::string> result;
    result.reserve(arguments.size());
    // The result keeps one entry per argument; a relative one such as "a.txt" with folder
    // "/home/u" is expanded as "/home/u/a.txt".
    for (const std::string& argument : arguments) {
        if (argument.empty())
            result.push_back(argument);
        else if (argument.front() == PathDelim)
            result.push_back(ExpandFileName(argument));
        else
            result.push_back(ExpandFileName(IncludeTrailingPathDelimiter(currentFolder) + argument));
    }
    return result;
}

TInstanceLock::TInstanceLock(std::string lockFileName) : FFileName(std::move(lockFileName)) {}

TInstanceLock::~TInstanceLock()
{
    Release();
}

bool TInstanceLock::TryClaim()
{
    FError.clear();
    // Already held: this process keeps its descriptor and is not reopened.
    if (FHandle >= 0)
        return true;
    const auto fail = [this](const std::string& why) {
        FError = FFileName + ": " + why;
        return false;
    };
    // Makes the settings folder when it is missing; if that fails, the open below reports the
    // error.
    ForceDirectories(ExtractFilePath(FFileName));
    // O_CLOEXEC: a child process (an interpreter, a console run) must not keep the lock alive.
    const int fd = ::open(FFileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return fail(SysErrorMessage(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid()) {
        ::close(fd);
        return fail("the file belongs to another user");
    }
    // flock's lock belongs to the open descriptor, so Release's close or the end of the process
    // drops it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        // EWOULDBLOCK means another process holds the lock: false with FError left empty, which
        // Start takes as the cue to try a hand-over; any other error sets FError.
        return error == EWOULDBLOCK ? false : fail(SysErrorMessage(error));
    }
    FHandle = fd;
    return true;
}

void TInstanceLock::Release()
{
    if (FHandle >= 0) {
        ::close(FHandle);
        FHandle = -1;
    }
}

// The listening side on its own thread: collects each connection's text, answers "R", and on
// "C" hands the text on.
class TInstanceListener : public QObject {
public:
    TInstanceListener(std::string channelPath, std::function<void(std::string text)> onCommitted,
                      std::function<void()> onEnded)
        : FChannelPath(std::move(channelPath)), FOnCommitted(std::move(onCommitted)), FOnEnded(std::move(onEnded))
    {
    }

    bool Listen()
    {
        FServer = std::make_unique<QLocalServer>();
        // Only this user may connect to the socket.
        FServer->setSocketOptions(QLocalServer::UserAccessOption);
        // invariant: the caller holds the instance lock, so a socket file here is a stale one.
        QLocalServer::removeServer(QStr(FChannelPath));
        if (!FServer->listen(QStr(FChannelPath))) {
            FServer.reset();
            return false;
        }
        // The handler's context is this listener, so connections are taken on the listener's
        // thread.
        connect(FServer.get(), &QLocalServer::newConnection, this, [this] { AcceptConnections(); });
        return true;
    }

private:
    void AcceptConnections()
    {
        // One newConnection signal can stand for several pending connections, so all are drained.
        while (QLocalSocket* socket = FServer ? FServer->nextPendingConnection() : nullptr) {
            // The socket is a child of the server; it goes with the connection or with the server.
            auto exchange = std::make_shared<Exchange>();
            const auto end = [this, socket, exchange] {
                // exchange returns the old flag, so every call after the first returns here.
                if (std::exchange(exchange->Ended, true))
                    return;
                socket->deleteLater();
                // why: a write to a peer that is gone ends the connection in the middle of its
                // read handler, which may still hand the text on; the end is told after it.
                QMetaObject::invokeMethod(this, [this] { FOnEnded(); }, Qt::QueuedConnection);
            };
            connect(socket, &QLocalSocket::disconnected, socket, end);
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket, exchange, end] {
                exchange->Buffer += socket->readAll();
                if (!exchange->TextComplete && exchange->Buffer.size() >= 4) {
                    const auto* b = reinterpret_cast<const unsigned char*>(exchange->Buffer.constData());
                    // Little-endian: bytes 05 00 00 00 give 5. b[3] is widened to unsigned first
                    // so a high byte of 128 or more does not shift into an int's sign.
                    const std::uint32_t size = b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
                    if (size > MaxTextSize) {
                        socket->abort();
                        end();
                        return;
                    }
                    // Waits for more bytes until the buffer holds 4 + size; with size 5 and 7
                    // bytes buffered, 3 < 5 and the handler returns.
                    if (static_cast<std::uint32_t>(exchange->Buffer.size()) - 4 < size)
                        return;
                    exchange->Text.assign(exchange->Buffer.constData() + 4, size);
                    // Drops the length and the text so that only bytes sent after them remain for
                    // the commit check.
                    exchange->Buffer.remove(0, static_cast<qsizetype>(size) + 4);
                    exchange->TextComplete = true;
                    socket->write(&ReadyByte, 1);
                    socket->flush();
                }
                // Searching only what follows the text means a 'C' inside a file name is never
                // taken as the commit.
                if (exchange->TextComplete && !exchange->Committed && exchange->Buffer.contains(CommitByte)) {
                    exchange->Committed = true;
                    FOnCommitted(std::move(exchange->Text));
                    socket->disconnectFromServer();
                }
            });
            // Bytes that arrived before the handlers were connected are handled now instead of
            // waiting for more to come.
            if (socket->bytesAvailable() > 0)
                emit socket->readyRead();
            // A peer already gone emitted its disconnect before the handler existed, so the end is
            // run directly.
            if (socket->state() == QLocalSocket::UnconnectedState)
                end();
        }
    }

    std::string FChannelPath;
    std::function<void(std::string text)> FOnCommitted;
    std::function<void()> FOnEnded;
    std::unique_ptr<QLocalServer> FServer;
};

TInstanceServer::TInstanceServer(std::string channelPath, QObject* parent)
    : QObject(parent), FChannelPath(std::move(channelPath))
{
}

TInstanceServer::~TInstanceServer()
{
    Close();
}

bool TInstanceServer::Listen()
{
    // A second Listen stops the earlier thread first.
    Close();
    FThread = std::make_unique<QThread>();
    FThread->setObjectName(QStringLiteral("Zentu hand-over"));
    // Both run on the listener's thread and only post to this object's thread.
    auto* listener = new TInstanceListener(
        FChannelPath,
        [this](std::string text) {
            // Queued to this object's thread in the order commits happen; the text is moved into
            // the posted call.
            QMetaObject::invokeMethod(
                this,
                [this, text = std::move(text)] {
                    if (OnHandOver)
                        OnHandOver(text);
                },
                Qt::QueuedConnection);
        },
        [this] { QMetaObject::invokeMethod(this, [this] { ++FConnectionsEnded; }, Qt::QueuedConnection); });
    // Moved before start so that the listener's slots run on the new thread.
    listener->moveToThread(FThread.get());
    connect(FThread.get(), &QThread::finished, listener, &QObject::deleteLater);
    FThread->start();
    FListener = listener;
    bool listening = false;
    // Blocks until Listen has run on the listener's thread, so listening is set before it is read.
    QMetaObject::invokeMethod(listener, [&listening, listener] { listening = listener->Listen(); },
                              Qt::BlockingQueuedConnection);
    if (!listening)
        Close();
    return listening;
}

void TInstanceServer::Close()
{
    if (!FThread)
        return;
    // quit ends the thread's loop; wait returns only when the thread has finished, and the
    // finished signal then frees the listener.
    FThread->quit();
    FThread->wait();
    FThread.reset();
    FListener = nullptr;
}

THandOverResult SendHandOver(const std::string& channelPath, const std::string& text, Clock::time_point deadline)
{
    // A missing or foreign socket file counts as no listener, so Start retries or claims the lock
    // rather than talk to it.
    if (!OwnSocketFile(channelPath))
        return THandOverResult::hrNoListener;
    QLocalSocket socket;
    socket.connectToServer(QStr(channelPath));
    // At least 1 ms, so a round begun at the deadline still makes one connection attempt.
    if (!socket.waitForConnected(std::max(MillisecondsLeft(deadline), 1)))
        return THandOverResult::hrNoListener;

    QByteArray frame;
    // 300 bytes of text give the length bytes 2C 01 00 00 before the text.
    const auto size = static_cast<std::uint32_t>(text.size());
    for (int shift = 0; shift < 32; shift += 8)
        frame += static_cast<char>((size >> shift) & 0xFF);
    frame += QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    socket.write(frame);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(MillisecondsLeft(deadline)))
            return THandOverResult::hrFailed;

    QByteArray answer;
    // Bytes are gathered until "R" appears; a wait that times out before then is a failure.
    while (!answer.contains(ReadyByte)) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(MillisecondsLeft(deadline)))
            return THandOverResult::hrFailed;
        answer += socket.readAll();
    }
    socket.write(&CommitByte, 1);
    // The commit is one byte into an open local socket: once written the first instance has it.
    if (!socket.waitForBytesWritten(std::max(MillisecondsLeft(deadline), 1000)) && socket.bytesToWrite() > 0)
        return THandOverResult::hrFailed;
    socket.disconnectFromServer();
    return THandOverResult::hrDelivered;
}

TSingleInstance::TSingleInstance(std::string channelPath, std::string lockFileName)
    : FChannelPath(std::move(channelPath)), FLock(std::move(lockFileName))
{
}

TSingleInstance::~TSingleInstance()
{
    Release();
}

TInstanceRole TSingleInstance::Start(const std::string& handOverText, std::chrono::milliseconds patience)
{
    // One deadline for all rounds, so patience bounds the whole start, not each attempt.
    const auto deadline = Clock::now() + patience;
    for (;;) {
        // Also taken when the running instance ended during the wait, however it ended.
        if (FLock.TryClaim())
            return TInstanceRole::irFirst;
        if (!FLock.Error().empty())
            return TInstanceRole::irLockFailed;
        switch (SendHandOver(FChannelPath, handOverText, deadline)) {
        case THandOverResult::hrDelivered:
            return TInstanceRole::irHandedOver;
        case THandOverResult::hrFailed:
            return TInstanceRole::irUnreachable;
        case THandOverResult::hrNoListener:
            break;
        }
        // The running instance has not started listening yet, or is ending.
        if (Clock::now() >= deadline)
            return TInstanceRole::irUnreachable;
        std::this_thread::sleep_for(RetryInterval);
    }
}

bool TSingleInstance::Listen(std::function<void(const std::string& text)> onHandOver)
{
    // Each call makes a new server, replacing an earlier one.
    FServer = std::make_unique<TInstanceServer>(FChannelPath);
    FServer->OnHandOver = std::move(onHandOver);
    if (!FServer->Listen()) {
        FServer.reset();
        return false;
    }
    return true;
}

void TSingleInstance::Release()
{
    // The server goes before the lock, so no next start can claim the lock and remove the socket
    // file while this one still listens.
    FServer.reset();
    FLock.Release();
}
