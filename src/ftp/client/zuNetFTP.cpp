// The FTP client: waiting with the event loop running, the control connection, the login and
// the commands without data (the transfers are in zuNetFTPData.cpp).

#include "ftp/client/zuNetFTP.h"

#include "ftp/client/zuFTPErrors.h"

#include "Platform/core/QtBridge.h"
#include "Platform/text/Format.h"

#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// Used wherever a reply as a whole took too long, as opposed to the server staying silent: in
// WaitUntil when the deadline, not the time-out, cut the wait short, and in ReadReply when lines
// keep coming past the deadline.
const char* const sReplyTooSlow = "The FTP server did not finish its reply in time";

} // namespace

// Allows one command at a time on the connection. A second call while FBusy is set raises instead
// of interleaving its lines with the running one. FAborted is cleared so that a cancel meant for
// an earlier call cannot end this one.
TNetFTP::TCall::TCall(TNetFTP& client) : FClient(client)
{
    if (client.FBusy)
        throw ENetFTPBusy("The FTP connection is busy with another command");
    client.FBusy = true;
    client.FAborted = false;
}

// Runs on a throw as well, so a failed command never leaves the client marked busy.
TNetFTP::TCall::~TCall()
{
    FClient.FBusy = false;
}

// The single timer serves every wait. When it fires, it marks the time-out and ends the running
// loop so that WaitUntil can raise.
TNetFTP::TNetFTP() : FTimer(std::make_unique<QTimer>())
{
    FTimer->setSingleShot(true);
    connect(FTimer.get(), &QTimer::timeout, this, [this] {
        FTimedOut = true;
        Wake();
    });
}

TNetFTP::~TNetFTP()
{
    // why: the owner is going away; nobody may hear of the connection any more.
    OnDisconnected = nullptr;
    CloseAll();
}

// ---- waiting

void TNetFTP::Wake()
{
    // FWoken tells WaitUntil that its loop ended because of this client, not from outside. It is
    // set even with no loop running, so a wake never goes missing.
    FWoken = true;
    if (FLoop)
        FLoop->quit();
}

// Every change on the socket ends the wait. Whether the wait is over is left to the caller's ready
// test, which then looks at the socket again.
void TNetFTP::WatchSocket(QTcpSocket& socket)
{
    const auto wake = [this] { Wake(); };
    connect(&socket, &QTcpSocket::readyRead, this, wake);
    connect(&socket, &QTcpSocket::bytesWritten, this, wake);
    connect(&socket, &QTcpSocket::connected, this, wake);
    connect(&socket, &QTcpSocket::disconnected, this, wake);
    connect(&socket, &QTcpSocket::errorOccurred, this, wake);
    connect(&socket, &QTcpSocket::stateChanged, this, wake);
}

// Runs a nested event loop until ready() holds. The timer is restarted after each wake, so timeout
// limits the silence between events, not the whole wait. The optional deadline caps each interval:
// with timeout 30 s and 10 s left, the interval is 10 s and untilDeadline picks the "too slow"
// message. A deadline already past clamps to 0, so the wait times out at once.
void TNetFTP::WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds timeout, TDeadline deadline)
{
    if (FAborted) {
        CloseAll();
        throw ENetFTPAborted("The FTP command was cancelled");
    }
    if (ready())
        return;
    QEventLoop loop;
    // FLoop is swapped, not overwritten, because waits can nest. TRestore puts the outer loop back
    // and stops the timer on every way out, throws included.
    QEventLoop* const outer = std::exchange(FLoop, &loop);
    struct TRestore {
        TNetFTP& Client;
        QEventLoop* Outer;
        ~TRestore()
        {
            Client.FLoop = Outer;
            Client.FTimer->stop();
        }
    } restore{*this, outer};
    // The silence allowed now: the time-out, or less when the deadline comes first.
    bool untilDeadline = false;
    const auto interval = [&] {
        if (!deadline)
            return timeout;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
        untilDeadline = left < timeout;
        return std::clamp(left, std::chrono::milliseconds(0), timeout);
    };
    FTimedOut = false;
    FTimer->start(interval());
    while (!ready()) {
        if (FAborted) {
            CloseAll();
            throw ENetFTPAborted("The FTP command was cancelled");
        }
        if (FTimedOut) {
            CloseAll();
            if (untilDeadline)
                throw ENetFTPError(sReplyTooSlow);
            throw ENetFTPError("The FTP server did not answer in time");
        }
        FWoken = false;
        loop.exec();
        // why: a loop that ends without being woken was ended from outside (the program is
        // closing); waiting on would spin, as every new loop would end at once.
        if (!FWoken)
            FAborted = true;
        // Goes back to the top of the loop, where the abort or the time-out closes the connection
        // and raises.
        if (FTimedOut || FAborted)
            continue;
        FTimer->start(interval());
    }
}

// Outside a call there is nothing to cancel, and setting the flag would do nothing anyway, since
// TCall clears it. Inside a call the waiting loop wakes, closes everything and raises
// ENetFTPAborted.
void TNetFTP::Abort()
{
    if (!FBusy)
        return;
    FAborted = true;
    Wake();
}

// wasOpen is taken before anything is reset, so "Disconnected." and OnDisconnected fire only for a
// connection that had been greeted, and only once. The cached transfer type and resume probe are
// reset so that a new connection sends TYPE and probes REST again. The socket's signals are cut
// before abort() so tearing it down does not wake a waiter.
void TNetFTP::CloseAll()
{
    const bool wasOpen = FControl != nullptr && FOpen;
    CloseData();
    if (FControl) {
        FControl->disconnect(this);
        FControl->abort();
        FControl.reset();
    }
    FInput.Clear();
    FServerType = -1;
    FResumeSupported = -1;
    FOpen = false;
    if (wasOpen) {
        Status("Disconnected.");
        if (OnDisconnected)
            OnDisconnected();
    }
}

// A socket that falls back to the unconnected state has failed to connect; that raises at once
// instead of waiting out ConnectTimeout.
void TNetFTP::WaitConnected(QTcpSocket& socket, const char* failure)
{
    WaitUntil(
        [&] {
            if (socket.state() == QAbstractSocket::ConnectedState)
                return true;
            if (socket.state() == QAbstractSocket::UnconnectedState)
                RaiseSocketError(socket, failure);
            return false;
        },
        ConnectTimeout);
}

// A remote close or an unknown error gives the caller's own text instead of the socket's. Only the
// connection the socket belongs to is closed: losing a data socket keeps the control connection.
void TNetFTP::RaiseSocketError(const QTcpSocket& socket, const char* fallback)
{
    const bool control = &socket == FControl.get();
    std::string text = socket.error() == QAbstractSocket::UnknownSocketError ? std::string(fallback)
                                                                              : StdStr(socket.errorString());
    if (socket.error() == QAbstractSocket::RemoteHostClosedError)
        text = fallback;
    if (control)
        CloseAll();
    else
        CloseData();
    throw ENetFTPError(text);
}

void TNetFTP::Status(const std::string& text)
{
    if (Intercept.OnStatus)
        Intercept.OnStatus(text);
}

// ---- the control connection

bool TNetFTP::Connected() const
{
    return FControl && FOpen && FControl->state() == QAbstractSocket::ConnectedState;
}

void TNetFTP::Connect()
{
    TCall call(*this);
    DoConnect();
}

void TNetFTP::DoConnect()
{
    CloseAll();
    const TFTPLoginPlan plan = PlanLogin(Host, Port, Username, Password, ProxySettings);
    if (plan.Host.empty())
        throw ENetFTPError("No FTP host is given");
    Status(Format("Connecting to %s:%d.", {plan.Host, plan.Port}));
    FControl = std::make_unique<QTcpSocket>();
    WatchSocket(*FControl);
    // The clamp keeps the cast from wrapping: a port of 70000 becomes 65535, not 4464.
    FControl->connectToHost(QStr(plan.Host), static_cast<quint16>(std::clamp(plan.Port, 0, 65535)));
    WaitConnected(*FControl, "Unable to connect");
    TFTPReply greeting = ReadReply();
    // "120": the server will be ready later; a server that only ever says so is not waited for.
    for (int delays = 1; greeting.Code == 120; ++delays) {
        if (delays > MaxPreliminaryReplies) {
            CloseAll();
            throw ENetFTPError(Format("The FTP server sent more than %d preliminary replies", {MaxPreliminaryReplies}));
        }
        greeting = ReadReply();
    }
    FLastReply = greeting;
    if (greeting.Code != 220) {
        CloseAll();
        throw ENetFTPReplyError(greeting.Message(), greeting.Code);
    }
    Status("Connected.");
    // FOpen is set only after the 220 greeting, so a connection that fails before that does not
    // report a disconnect.
    FOpen = true;
    if (OnConnected)
        OnConnected();
    try {
        DoLogin(plan);
    } catch (const ENetFTPReplyError&) {
        // why: a refused login leaves a connection nobody can use.
        CloseAll();
        throw;
    }
    if (OnAfterClientLogin) {
        // why: the handler may send commands of its own (the explorer changes to the account's
        // folder and lists it), each a call of its own within this one.
        FBusy = false;
        // FBusy is set back even when the handler throws, so the enclosing TCall still owns the
        // connection until it ends.
        struct TBusyAgain {
            TNetFTP& Client;
            ~TBusyAgain() { Client.FBusy = true; }
        } busyAgain{*this};
        OnAfterClientLogin();
    }
    // CloseAll reset the cached type at the start of DoConnect, so this always sends TYPE on a
    // fresh connection.
    EnsureType(FTransferType);
    try {
        Command("SYST", {});
    } catch (const ENetFTPReplyError&) {
        // The system type is only announced; a server that does not tell is still usable.
    }
}

// A 230 to USER means no password is needed, so the PASS step is skipped. loggedIn is reset after
// each PASS step so that a later USER in the plan is judged on its own. 202 is accepted for a PASS
// the server did not need.
void TNetFTP::DoLogin(const TFTPLoginPlan& plan)
{
    bool loggedIn = false;
    for (const TFTPLoginStep& step : plan.Steps) {
        switch (step.Kind) {
        case TFTPLoginStepKind::lsUser:
            loggedIn = Command(step.Command, {230, 331}) == 230;
            break;
        case TFTPLoginStepKind::lsPass:
            if (!loggedIn)
                Command(step.Command, {230, 202});
            loggedIn = false;
            break;
        case TFTPLoginStepKind::lsCommand:
            Command(step.Command, {});
            break;
        }
    }
}

void TNetFTP::Send(const std::string& line)
{
    if (!FControl || FControl->state() != QAbstractSocket::ConnectedState) {
        CloseAll();
        throw ENetFTPError("Not connected to an FTP server");
    }
    if (Intercept.OnSent)
        Intercept.OnSent(line);
    const std::string bytes = line + "\r\n";
    // The write is only queued; it goes out while the following ReadReply waits in the event loop.
    FControl->write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Each wake moves whatever the socket holds into FInput; only one line is taken per call, and the
// rest stays buffered for the next read. A line past MaxLineLength either closes the connection
// and raises, or yields its first MaxLineLength bytes as the line, with the remainder read as what
// follows.
std::string TNetFTP::ReadLine(TDeadline deadline)
{
    QTcpSocket& control = *FControl;
    std::string line;
    TFTPLineBuffer::TResult result = TFTPLineBuffer::TResult::lrIncomplete;
    WaitUntil(
        [&] {
            if (control.bytesAvailable() > 0) {
                const QByteArray bytes = control.readAll();
                FInput.Append(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
            }
            result = FInput.TakeLine(MaxLineLength, line);
            if (result != TFTPLineBuffer::TResult::lrIncomplete)
                return true;
            if (control.state() != QAbstractSocket::ConnectedState)
                RaiseSocketError(control, "The FTP server closed the connection");
            return false;
        },
        ReadTimeout, deadline);
    if (result == TFTPLineBuffer::TResult::lrTooLong) {
        if (MaxLineAction == TMaxLineAction::maException) {
            CloseAll();
            throw ENetFTPError("The FTP server sent a line longer than the maximum line length");
        }
        line = FInput.TakeBytes(MaxLineLength);
    }
    return line;
}

TFTPReply TNetFTP::ReadReply(TDeadline deadline)
{
    // why: each line restarts the silence time-out, so a reply that trickles on for ever is
    // bounded by a deadline for the whole of it, counted from its first line.
    TFTPReplyParser parser(ReplyLimits);
    try {
        // The deadline starts once the first line is in. With ReadTimeout at 30 s and the first
        // line at t, every later line must arrive before t + 30 s.
        while (!parser.Add(ReadLine(deadline))) {
            if (!deadline)
                deadline = std::chrono::steady_clock::now() + ReadTimeout;
            else if (std::chrono::steady_clock::now() >= *deadline)
                throw ENetFTPError(sReplyTooSlow);
        }
    } catch (const ENetFTPError&) {
        // why: what follows a reply that was refused cannot be told from the next reply.
        CloseAll();
        throw;
    }
    TFTPReply reply = parser.Take();
    if (Intercept.OnReceived)
        Intercept.OnReceived(reply.Text());
    return reply;
}

// An empty accepted list means any positive reply will do. The reply is kept in FLastReply so that
// callers can parse its text.
int TNetFTP::Command(const std::string& command, const std::vector<int>& accepted)
{
    Send(command);
    FLastReply = ReadReply();
    const int code = FLastReply.Code;
    const bool ok = accepted.empty() ? FLastReply.Positive()
                                     : std::find(accepted.begin(), accepted.end(), code) != accepted.end();
    if (ok)
        return code;
    const std::string message = FLastReply.Message();
    // 421: the server closes the connection.
    if (code == 421)
        CloseAll();
    throw ENetFTPReplyError(message, code);
}

// FServerType holds the type last set on the server, with -1 for unknown, so TYPE is sent only
// when the type changes.
void TNetFTP::EnsureType(TFTPTransferType type)
{
    const int wanted = static_cast<int>(type);
    if (FServerType == wanted)
        return;
    Command(type == TFTPTransferType::ftASCII ? "TYPE A" : "TYPE I", {200});
    FServerType = wanted;
}

// ---- commands

int TNetFTP::SendCmd(const std::string& command, std::vector<int> accepted)
{
    TCall call(*this);
    return Command(command, accepted);
}

// While a call is running, only the cancel is requested; that call's wait closes the connection
// itself. Otherwise a failed QUIT does not matter, since CloseAll follows.
void TNetFTP::Disconnect()
{
    if (FBusy) {
        Abort();
        return;
    }
    TCall call(*this);
    if (Connected()) {
        try {
            Command("QUIT", {});
        } catch (const ENetFTPError&) {
            // The connection closes all the same.
        }
    }
    CloseAll();
}

void TNetFTP::ChangeDir(const std::string& folder)
{
    TCall call(*this);
    Command("CWD " + folder, {250, 200});
}

void TNetFTP::ChangeDirUp()
{
    TCall call(*this);
    Command("CDUP", {250, 200});
}

std::string TNetFTP::RetrieveCurrentDir()
{
    TCall call(*this);
    Command("PWD", {257});
    const std::optional<std::string> folder = ParseQuotedPath(FLastReply.Message());
    // A reply without a quoted path yields its whole message.
    return folder ? *folder : FLastReply.Message();
}

void TNetFTP::MakeDir(const std::string& name)
{
    TCall call(*this);
    Command("MKD " + name, {257, 250});
}

void TNetFTP::RemoveDir(const std::string& name)
{
    TCall call(*this);
    Command("RMD " + name, {250});
}

void TNetFTP::Delete(const std::string& name)
{
    TCall call(*this);
    Command("DELE " + name, {250});
}

void TNetFTP::Rename(const std::string& from, const std::string& to)
{
    TCall call(*this);
    // If RNFR is refused, Command raises before RNTO is sent.
    Command("RNFR " + from, {350});
    Command("RNTO " + to, {250});
}

void TNetFTP::Site(const std::string& command)
{
    TCall call(*this);
    Command("SITE " + command, {200, 250});
}

void TNetFTP::Noop()
{
    TCall call(*this);
    Command("NOOP", {200});
}

std::int64_t TNetFTP::Size(const std::string& name)
{
    TCall call(*this);
    try {
        // SIZE is asked in binary because the byte count is the one wanted. This also leaves the
        // server in binary, which EnsureType records.
        EnsureType(TFTPTransferType::ftBinary);
        Command("SIZE " + name, {213});
    } catch (const ENetFTPReplyError&) {
        // A refusal or a reply that cannot be parsed gives -1, not an error.
        return -1;
    }
    return ParseSizeReply(FLastReply.Message()).value_or(-1);
}

// On failure, date is left untouched.
bool TNetFTP::FileDate(const std::string& name, TDateTime& date)
{
    TCall call(*this);
    try {
        Command("MDTM " + name, {213});
    } catch (const ENetFTPReplyError&) {
        return false;
    }
    const std::optional<TDateTime> parsed = ParseModifiedTime(FLastReply.Message());
    if (parsed)
        date = *parsed;
    return parsed.has_value();
}

bool TNetFTP::ResumeSupported()
{
    TCall call(*this);
    // The probe runs once per connection; CloseAll resets it to -1.
    if (FResumeSupported < 0) {
        // why: servers allow REST only in some transfer types (most not in ASCII); the answer
        // must be the one for the transfers to come.
        EnsureType(FTransferType);
        try {
            Command("REST 1", {350});
            FResumeSupported = 1;
        } catch (const ENetFTPReplyError&) {
            FResumeSupported = 0;
        }
        try {
            // REST 0 clears the marker set by the probe, so the next transfer starts at byte 0.
            Command("REST 0", {350});
        } catch (const ENetFTPReplyError&) {
            // Nothing was restarted when the probe was refused.
        }
    }
    return FResumeSupported == 1;
}
