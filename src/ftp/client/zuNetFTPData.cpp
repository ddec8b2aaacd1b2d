// The FTP client's data connections: passive and active set-up, listings and the transfers of
// files in both directions.

#include "ftp/client/zuNetFTP.h"

#include "ftp/client/zuFTPAscii.h"
#include "ftp/client/zuFTPErrors.h"

#include "Platform/core/QtBridge.h"
#include "Platform/files/Streams.h"
#include "Platform/text/Format.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <exception>
#include <vector>

namespace {

// Bytes handed to the socket at a time, and how many may wait in its buffer before more go.
constexpr std::int64_t SendPiece = 256 * 1024;
constexpr qint64 SendBacklog = 1024 * 1024;
// How long the server may take to say why a transfer's data connection ended early.
constexpr std::chrono::milliseconds BrokenTransferReplyWait{5000};

bool SameHost(const QHostAddress& a, const QHostAddress& b)
{
    return a.isEqual(b, QHostAddress::TolerantConversion);
}

bool IsIPv6(const QHostAddress& address)
{
    bool mapped = false;
    address.toIPv4Address(&mapped);
    return address.protocol() == QAbstractSocket::IPv6Protocol && !mapped;
}

// Begin and end of a transfer for the work events; the end also when the transfer fails.
class TWorkScope {
public:
    TWorkScope(TNetFTP& client, TWorkMode mode, std::int64_t expected) : FClient(client), FMode(mode)
    {
        if (client.OnWorkBegin)
            client.OnWorkBegin(mode, expected);
    }
    ~TWorkScope()
    {
        if (!FClient.OnWorkEnd)
            return;
        try {
            FClient.OnWorkEnd(FMode);
        } catch (...) {
            // An end handler cannot stop what has already ended.
        }
    }
    TWorkScope(const TWorkScope&) = delete;
    TWorkScope& operator=(const TWorkScope&) = delete;

private:
    TNetFTP& FClient;
    TWorkMode FMode;
};

} // namespace

std::int64_t TFTPDownloadLimits::For(std::int64_t announced) const
{
    if (announced < 0 || announced > MaxBytes - Margin)
        return MaxBytes;
    return announced + Margin;
}

void TNetFTP::CloseData()
{
    if (FData) {
        FData->disconnect(this);
        FData->abort();
        FData.reset();
    }
    if (FListener) {
        FListener->disconnect(this);
        FListener->close();
        FListener.reset();
    }
}

void TNetFTP::OpenData()
{
    CloseData();
    if (!FControl)
        throw ENetFTPError("Not connected to an FTP server");
    const QHostAddress server = FControl->peerAddress();
    if (Passive) {
        int port = 0;
        if (IsIPv6(server)) {
            Command("EPSV", {229});
            port = ParseExtendedPassiveReply(FLastReply.Text()).value_or(0);
        } else {
            Command("PASV", {227});
            port = ParsePassiveReply(FLastReply.Text()).value_or(0);
        }
        if (port <= 0 || port > 65535)
            throw ENetFTPError(Format("Invalid passive mode reply: %s", {FLastReply.Text()}));
        // why: the address in the reply is ignored: behind NAT it is wrong, and it must not send
        // the connection to any other host than the server's.
        FData = std::make_unique<QTcpSocket>();
        WatchSocket(*FData);
        FData->connectToHost(server, static_cast<quint16>(port));
        WaitConnected(*FData, "Unable to open the data connection");
        return;
    }
    FListener = std::make_unique<QTcpServer>();
    connect(FListener.get(), &QTcpServer::newConnection, this, [this] { Wake(); });
    const QHostAddress local = FControl->localAddress();
    if (!FListener->listen(local, 0)) {
        const std::string text = StdStr(FListener->errorString());
        CloseData();
        throw ENetFTPError(text);
    }
    const int port = FListener->serverPort();
    if (IsIPv6(local))
        Command(Format("EPRT |2|%s|%d|", {StdStr(local.toString()), port}), {200});
    else
        Command("PORT " + PortArgument(StdStr(QHostAddress(local.toIPv4Address()).toString()), port), {200});
}

void TNetFTP::AcceptData()
{
    if (!FListener)
        return;
    const QHostAddress server = FControl ? FControl->peerAddress() : QHostAddress();
    for (;;) {
        QTcpServer& listener = *FListener;
        WaitUntil([&] { return listener.hasPendingConnections(); }, ReadTimeout);
        std::unique_ptr<QTcpSocket> socket(listener.nextPendingConnection());
        socket->setParent(nullptr);
        // why: only the server may deliver the data; anyone else who connects is turned away.
        // A connection that is gone already (the server sent an empty file and reset it) tells
        // no address; it carries nothing either.
        const bool gone = socket->state() != QAbstractSocket::ConnectedState && socket->peerAddress().isNull();
        if (!gone && !SameHost(socket->peerAddress(), server)) {
            socket->abort();
            continue;
        }
        FData = std::move(socket);
        WatchSocket(*FData);
        break;
    }
    FListener->disconnect(this);
    FListener->close();
    FListener.reset();
}

int TNetFTP::StartTransfer(const std::string& command)
{
    try {
        const int code = Command(command, {125, 150});
        AcceptData();
        return code;
    } catch (...) {
        CloseData();
        throw;
    }
}

void TNetFTP::FinishTransfer()
{
    CloseData();
    FLastReply = ReadReply();
    if (FLastReply.Code != 226 && FLastReply.Code != 250)
        throw ENetFTPReplyError(FLastReply.Message(), FLastReply.Code);
}

void TNetFTP::ReceiveData(TWorkMode mode, const std::function<bool(std::string_view)>& sink)
{
    std::int64_t count = 0;
    for (;;) {
        QTcpSocket& data = *FData;
        WaitUntil([&] { return data.bytesAvailable() > 0 || data.state() != QAbstractSocket::ConnectedState; },
                  ReadTimeout);
        const QByteArray piece = data.readAll();
        if (piece.isEmpty()) {
            if (data.state() == QAbstractSocket::ConnectedState)
                continue;
            // The server ends a transfer by closing the data connection; anything else failed.
            if (data.error() != QAbstractSocket::RemoteHostClosedError &&
                data.error() != QAbstractSocket::UnknownSocketError)
                RaiseSocketError(data, "The data connection failed");
            return;
        }
        if (!sink(std::string_view(piece.constData(), static_cast<size_t>(piece.size()))))
            return;
        count += piece.size();
        if (OnWork)
            OnWork(mode, count);
    }
}

void TNetFTP::List(const std::string& mask)
{
    TCall call(*this);
    // why: a listing is text; a server left in TYPE I by an earlier transfer or login sends it
    // as bytes, and some refuse it.
    EnsureType(TFTPTransferType::ftASCII);
    OpenData();
    StartTransfer(mask.empty() ? std::string("LIST") : "LIST " + mask);
    TFTPListingReader listing(Now(), ListingLimits);
    {
        TWorkScope work(*this, TWorkMode::wmRead, 0);
        try {
            ReceiveData(TWorkMode::wmRead, [&](std::string_view piece) {
                listing.Add(piece);
                return true;
            });
            listing.Finish();
        } catch (...) {
            // why: a listing refused half-way leaves the rest of it and its reply on the way.
            CloseAll();
            throw;
        }
        FinishTransfer();
    }
    FListResult = std::move(listing.Lines);
    FListing = std::move(listing.Items);
}

void TNetFTP::Get(const std::string& name, TStream& dest, bool resume, std::int64_t announced)
{
    TCall call(*this);
    // why: a file already announced above the bound is refused before any of it travels.
    if (announced > DownloadLimits.MaxBytes)
        throw ENetFTPTooLarge(Format("%s is larger than %d MB, the most a download may hold",
                                     {name, DownloadLimits.MaxBytes / (1024 * 1024)}));
    EnsureType(FTransferType);
    std::int64_t offset = 0;
    if (resume) {
        offset = dest.Size();
        if (offset > 0) {
            try {
                Command("REST " + std::to_string(offset), {350});
            } catch (const ENetFTPReplyError& e) {
                throw ENetFTPRestRefused(e.Message(), e.Code());
            }
        }
        dest.Seek(0, TSeekOrigin::soEnd);
    }
    OpenData();
    StartTransfer("RETR " + name);
    TWorkScope work(*this, TWorkMode::wmRead, 0);
    const bool ascii = FTransferType == TFTPTransferType::ftASCII;
    TAsciiReceiver lineEnds;
    const auto write = [&](std::string_view bytes) {
        dest.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    };
    const std::int64_t bound = DownloadLimits.For(announced);
    std::int64_t size = offset;
    bool tooLarge = false;
    try {
        ReceiveData(TWorkMode::wmRead, [&](std::string_view piece) {
            size += static_cast<std::int64_t>(piece.size());
            // invariant: nothing beyond the bound reaches the stream.
            tooLarge = size > bound;
            if (tooLarge)
                return false;
            if (ascii)
                write(lineEnds.Convert(piece));
            else
                write(piece);
            return true;
        });
        if (!tooLarge)
            write(lineEnds.Finish());
    } catch (...) {
        // why: after a broken transfer the control connection may still carry its replies.
        CloseAll();
        throw;
    }
    if (!tooLarge) {
        FinishTransfer();
        return;
    }
    try {
        SkipTransferReply();
    } catch (const ENetFTPAborted&) {
        throw;
    } catch (const ENetFTPError&) {
        // The connection is closed then; the bound is what failed.
    }
    if (bound < DownloadLimits.MaxBytes)
        throw ENetFTPTooLarge(Format("The FTP server sent more than the %d bytes it announced for %s", {announced, name}));
    throw ENetFTPTooLarge(Format("%s is larger than %d MB, the most a download may hold", {name, bound / (1024 * 1024)}));
}

void TNetFTP::SkipTransferReply()
{
    CloseData();
    // Any answer ends the transfer: 426 or 451 for the cut, 226 when the file had just ended.
    FLastReply = ReadReply(std::chrono::steady_clock::now() + std::min(ReadTimeout, BrokenTransferReplyWait));
}

void TNetFTP::RaiseBrokenUpload()
{
    const std::exception_ptr broken = std::current_exception();
    TFTPReply reply;
    try {
        CloseData();
        reply = ReadReply(std::chrono::steady_clock::now() + std::min(ReadTimeout, BrokenTransferReplyWait));
    } catch (const ENetFTPAborted&) {
        throw;
    } catch (const ENetFTPError&) {
        // No reply in time: the connection is closed, and the data connection's error stands.
        std::rethrow_exception(broken);
    }
    // The reply kept the control connection in step; it stays open.
    FLastReply = reply;
    if (!reply.Positive())
        throw ENetFTPReplyError(reply.Text(), reply.Code);
    std::rethrow_exception(broken);
}

void TNetFTP::Put(TStream& source, const std::string& name, bool append)
{
    TCall call(*this);
    try {
        Store(source, name, append);
    } catch (const ENetFTPReplyError& e) {
        // why: the server may refuse the file before, during or after its bytes, and which of
        // them it is depends on timing; the user sees its reply one way, as it was received.
        if (e.Code() != FLastReply.Code || FLastReply.Text().empty())
            throw;
        if (dynamic_cast<const ENetFTPStoreRefused*>(&e))
            throw ENetFTPStoreRefused(FLastReply.Text(), e.Code());
        throw ENetFTPReplyError(FLastReply.Text(), e.Code());
    }
}

void TNetFTP::Store(TStream& source, const std::string& name, bool append)
{
    EnsureType(FTransferType);
    OpenData();
    try {
        StartTransfer((append ? "APPE " : "STOR ") + name);
    } catch (const ENetFTPReplyError& e) {
        if (e.Code() != FLastReply.Code || FLastReply.Positive())
            throw;
        throw ENetFTPStoreRefused(e.Message(), e.Code());
    }
    const std::int64_t total = source.Size() - source.Position();
    TWorkScope work(*this, TWorkMode::wmWrite, total);
    const bool ascii = FTransferType == TFTPTransferType::ftASCII;
    TAsciiSender lineEnds;
    try {
        std::vector<char> buffer(static_cast<size_t>(SendPiece));
        std::int64_t count = 0;
        QTcpSocket& data = *FData;
        const auto sendable = [&](qint64 backlog) {
            return [&data, backlog, this] {
                if (data.state() != QAbstractSocket::ConnectedState)
                    RaiseSocketError(data, "The FTP server closed the data connection");
                return data.bytesToWrite() <= backlog;
            };
        };
        for (;;) {
            const std::int64_t read = source.Read(buffer.data(), SendPiece);
            if (read <= 0)
                break;
            if (ascii) {
                const std::string converted = lineEnds.Convert(std::string_view(buffer.data(), static_cast<size_t>(read)));
                data.write(converted.data(), static_cast<qint64>(converted.size()));
            } else {
                data.write(buffer.data(), read);
            }
            WaitUntil(sendable(SendBacklog), ReadTimeout);
            count += read;
            if (OnWork)
                OnWork(TWorkMode::wmWrite, count);
        }
        WaitUntil(sendable(0), ReadTimeout);
        // The end of the data connection is the end of the file.
        data.disconnectFromHost();
        WaitUntil([&data] { return data.state() == QAbstractSocket::UnconnectedState; }, ReadTimeout);
    } catch (const ENetFTPError&) {
        // why: a server that refuses the rest of a file (its disk is full) ends the data
        // connection and says why on the control connection, which is still open then.
        if (Connected() && !FAborted)
            RaiseBrokenUpload();
        CloseAll();
        throw;
    } catch (...) {
        CloseAll();
        throw;
    }
    FinishTransfer();
}
