// The scripted FTP server of the tests.

#include "src/ftp/ScriptedFtpPeer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <utility>

namespace {

// Bytes that may wait in a socket before the next piece goes.
constexpr qint64 Backlog = 256 * 1024;

// Wraps one reply text as a single-piece stream ending in CRLF; `close` becomes the reply's
// CloseAtEnd, so the control connection is closed once that text has been written.
TPeerReply Line(const std::string& text, bool close = false)
{
    return {PeerText(text + "\r\n"), close};
}

} // namespace

// The stream gives `text` for index 0 and an empty string for every later index. An empty string
// marks the end, so an empty `text` gives no pieces at all.
TPeerStream PeerText(std::string text)
{
    return [text = std::move(text)](std::size_t index) { return index == 0 ? text : std::string(); };
}

// Gives `piece` for indices below `times`, then the end. For example, times 3 gives pieces 0, 1
// and 2, and index 3 ends the stream. Zero times or an empty piece ends at once.
TPeerStream PeerRepeat(std::string piece, std::size_t times)
{
    return [piece = std::move(piece), times](std::size_t index) { return index < times ? piece : std::string(); };
}

TPeerStream PeerThen(TPeerStream first, TPeerStream second)
{
    // The index where `first` ended, once known.
    auto split = std::make_shared<std::size_t>(SIZE_MAX);
    // Copies of this lambda share `split` through the shared pointer. The split relies on indices
    // being asked in rising order, which Pump keeps. Example: `first` has two pieces, so index 2
    // gets an empty piece, which sets split to 2 and returns second(0); index 3 then gives
    // second(1).
    return [first = std::move(first), second = std::move(second), split](std::size_t index) {
        if (index < *split) {
            std::string piece = first(index);
            if (!piece.empty())
                return piece;
            *split = index;
        }
        return second(index - *split);
    };
}

// Port 0 lets the system pick a free localhost port. The pacer drives both outputs only when Pace
// is positive.
TScriptedFtpPeer::TScriptedFtpPeer() : Greeting(Line("220 Scripted peer ready."))
{
    connect(&FServer, &QTcpServer::newConnection, this, [this] { AcceptControl(); });
    connect(&FDataServer, &QTcpServer::newConnection, this, [this] { AcceptData(); });
    connect(&FPacer, &QTimer::timeout, this, [this] {
        Pump(FControlOut);
        Pump(FDataOut);
    });
    if (!FServer.listen(QHostAddress::LocalHost, 0))
        ADD_FAILURE() << "the scripted peer cannot listen";
}

// The signals are detached before abort so that the disconnected handlers cannot start replies
// while the peer is being destroyed.
TScriptedFtpPeer::~TScriptedFtpPeer()
{
    for (std::unique_ptr<QTcpSocket>* socket : {&FControl, &FData}) {
        if (*socket) {
            (*socket)->disconnect(this);
            (*socket)->abort();
        }
    }
}

bool TScriptedFtpPeer::ClientConnected() const
{
    return FControl && FControl->state() == QAbstractSocket::ConnectedState;
}

void TScriptedFtpPeer::AcceptControl()
{
    // A new control connection replaces the old one and resets the line buffer and the control
    // output, so each client starts from the greeting. The socket is reparented to null because
    // the unique_ptr owns it instead of the server.
    while (QTcpSocket* next = FServer.nextPendingConnection()) {
        if (FControl) {
            FControl->disconnect(this);
            FControl->abort();
        }
        FControl.reset(next);
        FControl->setParent(nullptr);
        FInput.clear();
        FControlOut = TOutput();
        connect(FControl.get(), &QTcpSocket::readyRead, this, [this] { ReadCommands(); });
        // Without pacing, each drained write lets Pump send more until the stream ends.
        connect(FControl.get(), &QTcpSocket::bytesWritten, this, [this] {
            if (Pace.count() == 0)
                Pump(FControlOut);
        });
        StartReply(Greeting);
    }
}

void TScriptedFtpPeer::AcceptData()
{
    while (QTcpSocket* next = FDataServer.nextPendingConnection()) {
        FData.reset(next);
        FData->setParent(nullptr);
        connect(FData.get(), &QTcpSocket::bytesWritten, this, [this] {
            if (Pace.count() == 0)
                Pump(FDataOut);
        });
    }
    // A transfer needs both a data socket and a pending LIST, RETR or STOR. It is tried here and
    // after the command, and whichever comes second starts it.
    StartDataTransfer();
}

void TScriptedFtpPeer::ReadCommands()
{
    if (!FControl)
        return;
    // Partial lines stay in FInput across reads. A line ends at LF, and a trailing CR is dropped.
    // Every line is recorded in Commands, but it is answered only while Answering is set.
    FInput += FControl->readAll().toStdString();
    for (std::size_t end = FInput.find('\n'); end != std::string::npos; end = FInput.find('\n')) {
        std::string line = FInput.substr(0, end);
        FInput.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        Commands.push_back(line);
        if (Answering)
            Answer(line);
    }
}

void TScriptedFtpPeer::Answer(const std::string& line)
{
    // The verb is uppercased, so Replies is looked up by its uppercase key. Respond is asked
    // first, and a nullopt falls through to Replies and then to the built-in answers.
    std::string verb = line.substr(0, line.find(' '));
    for (char& c : verb)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (Respond) {
        if (std::optional<TPeerReply> reply = Respond(line)) {
            StartReply(*reply);
            return;
        }
    }
    if (const auto own = Replies.find(verb); own != Replies.end()) {
        StartReply(own->second);
        return;
    }
    if (verb == "PASV") {
        if (!FDataServer.isListening())
            FDataServer.listen(QHostAddress::LocalHost, 0);
        const int port = FDataServer.serverPort();
        // The port is sent as its high and low bytes. For example, 50000 is sent as 195,80, since
        // 195*256+80 is 50000.
        StartReply(Line("227 Entering passive mode (127,0,0,1," + std::to_string(port / 256) + "," +
                        std::to_string(port % 256) + ")."));
    } else if (verb == "LIST" || verb == "RETR" || verb == "STOR") {
        StartReply(Line("150 Here comes the data."));
        FDataWanted = verb == "LIST" ? TDataWanted::dwListing : verb == "RETR" ? TDataWanted::dwRetrieve : TDataWanted::dwStore;
        StartDataTransfer();
    } else {
        static const std::map<std::string, std::string> defaults = {
            {"USER", "331 Username ok, send password."}, {"PASS", "230 Login successful."},
            {"TYPE", "200 Type set."},                   {"SYST", "215 UNIX Type: L8"},
            {"PWD", "257 \"/\" is the current directory."}, {"QUIT", "221 Goodbye."},
        };
        const auto known = defaults.find(verb);
        // Any verb not handled above gets "200 OK.". QUIT alone closes the connection after its
        // reply.
        StartReply(Line(known == defaults.end() ? std::string("200 OK.") : known->second, verb == "QUIT"));
    }
}

void TScriptedFtpPeer::StartReply(const TPeerReply& reply)
{
    const bool close = reply.CloseAtEnd;
    // Start replaces FControlOut, so a reply that is still being written is dropped in favour of
    // this one.
    Start(FControlOut, FControl.get(), reply.Pieces, &ControlBytesSent, [this, close] {
        if (close && FControl)
            FControl->disconnectFromHost();
    });
}

void TScriptedFtpPeer::StartDataTransfer()
{
    if (!FData || FDataWanted == TDataWanted::dwNone)
        return;
    // Clearing the wanted kind makes each command start at most one transfer.
    const TDataWanted wanted = std::exchange(FDataWanted, TDataWanted::dwNone);
    if (wanted == TDataWanted::dwStore) {
        Stored.clear();
        connect(FData.get(), &QTcpSocket::readyRead, this, [this] { ReadStored(); });
        connect(FData.get(), &QTcpSocket::disconnected, this, [this] {
            ReadStored();
            if (FData)
                StartReply(Line("226 Transfer complete."));
        });
        // Reads bytes that arrived before the handlers were connected. After a refusal FData is
        // null, so no 226 follows.
        ReadStored();
        return;
    }
    connect(FData.get(), &QTcpSocket::disconnected, this, [this] {
        // Only a send that is still running counts as aborted; once it ends, Running is false and
        // no 426 is sent.
        if (!FDataOut.Running)
            return;
        FDataOut.Running = false;
        StartReply(Line("426 Connection closed; transfer aborted."));
    });
    TPeerStream pieces = wanted == TDataWanted::dwListing ? ListingData : RetrieveData;
    // With no stream set, the empty text ends at once, giving 226 with no data.
    Start(FDataOut, FData.get(), pieces ? pieces : PeerText({}), &DataBytesSent, [this] {
        if (FData)
            FData->disconnectFromHost();
        StartReply(Line("226 Transfer complete."));
    });
}

void TScriptedFtpPeer::ReadStored()
{
    if (!FData)
        return;
    Stored += FData->readAll().toStdString();
    // A refusal comes only once StoreRefusal is set and at least StoreRefusedAfter bytes have
    // arrived.
    if (StoreRefusal.empty() || Stored.size() < StoreRefusedAfter)
        return;
    // why: as a server with a full disk does: the data connection ends first, then the reply says why.
    // The socket goes later: this may run inside its own signal.
    QTcpSocket* data = FData.release();
    data->disconnect(this);
    data->abort();
    data->deleteLater();
    StartReply(Line(StoreRefusal));
}

void TScriptedFtpPeer::Start(TOutput& output, QTcpSocket* socket, TPeerStream pieces, std::size_t* counter,
                             std::function<void()> atEnd)
{
    // The new output starts again at piece 0. When paced, FPacer is started once and is not
    // stopped here.
    output = TOutput{socket, std::move(pieces), 0, counter, std::move(atEnd), true};
    if (Pace.count() > 0) {
        if (!FPacer.isActive())
            FPacer.start(Pace);
        return;
    }
    Pump(output);
}

void TScriptedFtpPeer::Pump(TOutput& output)
{
    // Writing stops while 256 KiB are waiting in the socket or once the socket is no longer
    // connected; bytesWritten or the pacer resumes it.
    while (output.Running && output.Socket && output.Socket->state() == QAbstractSocket::ConnectedState &&
           output.Socket->bytesToWrite() < Backlog) {
        const std::string piece = output.Pieces(output.Index++);
        if (piece.empty()) {
            output.Running = false;
            // The end may start the next output in the same place.
            std::function<void()> atEnd = std::move(output.AtEnd);
            if (atEnd)
                atEnd();
            return;
        }
        output.Socket->write(piece.data(), static_cast<qint64>(piece.size()));
        *output.Counter += piece.size();
        // When paced, only one piece goes per tick.
        if (Pace.count() > 0)
            return;
    }
}
