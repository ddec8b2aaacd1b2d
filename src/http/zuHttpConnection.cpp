// One connection of the internal HTTP server.

#include "http/zuHttpConnection.h"

#include "http/zuHttpResponse.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void AddressOf(const sockaddr_in& address, std::string& ip, int& port)
{
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    ip = text;
    port = ntohs(address.sin_port);
}

// Milliseconds from now until `deadline` for poll, at most `cap` (negative: no cap).
int PollWait(THTTPConnection::TClock::time_point deadline, int cap = -1)
{
    using namespace std::chrono;
    if (deadline == THTTPConnection::TClock::time_point::max())
        return cap;
    const long long left =
        std::max<long long>(0, duration_cast<milliseconds>(deadline - THTTPConnection::TClock::now()).count() + 1);
    return static_cast<int>(cap >= 0 ? std::min<long long>(left, cap) : std::min<long long>(left, INT_MAX));
}

bool WouldBlock()
{
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

} // namespace

THTTPConnection::THTTPConnection(int fd, int timeOutMs, const sockaddr_in& local, const sockaddr_in& peer)
    : FFd(fd), FTimeOutMs(std::max(0, timeOutMs)),
      FHeadDeadline(TClock::now() + std::chrono::milliseconds(FTimeOutMs)), FWriteTimeOutMs(FTimeOutMs)
{
    // why: an answer may go out in several writes; waiting for the peer's acknowledgement of
    // one before sending the next costs a delayed-ACK period.
    const int one = 1;
    ::setsockopt(FFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    AddressOf(local, FLocalIP, FLocalPort);
    AddressOf(peer, FPeerIP, FPeerPort);
}

THTTPConnection::~THTTPConnection()
{
    if (FFd >= 0)
        ::close(FFd);
    if (FSpoolFd >= 0)
        ::close(FSpoolFd);
}

size_t THTTPConnection::HeadEnd(size_t& separator)
{
    // A lone LF pair ends the head too, as lenient clients send it.
    const size_t crlf = FBuffer.find("\r\n\r\n", FSearchFrom);
    const size_t lf = FBuffer.find("\n\n", FSearchFrom);
    if (crlf != std::string::npos && (lf == std::string::npos || crlf < lf)) {
        separator = 4;
        return crlf;
    }
    if (lf != std::string::npos) {
        separator = 2;
        return lf;
    }
    FSearchFrom = FBuffer.size() > 3 ? FBuffer.size() - 3 : 0;
    return std::string::npos;
}

THTTPConnection::THeadState THTTPConnection::ReceiveHead()
{
    char chunk[16384];
    for (;;) {
        size_t separator = 0;
        if (HeadEnd(separator) != std::string::npos || FBuffer.size() > MaxRequestHeadSize)
            return THeadState::Complete;
        if (FClosed.load())
            return THeadState::Failed;
        const ssize_t n = ::recv(FFd, chunk, sizeof chunk, 0);
        if (n > 0)
            FBuffer.append(chunk, static_cast<size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return n < 0 && WouldBlock() ? THeadState::Waiting : THeadState::Failed;
    }
}

bool THTTPConnection::ReadMore(TClock::time_point deadline)
{
    for (;;) {
        if (FClosed.load() || TClock::now() >= deadline)
            return false;
        pollfd p{FFd, POLLIN, 0};
        const int ready = ::poll(&p, 1, PollWait(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char chunk[65536];
        const ssize_t n = ::recv(FFd, chunk, sizeof chunk, 0);
        if (n < 0 && WouldBlock())
            continue;
        if (n <= 0 || FClosed.load())
            return false;
        FBuffer.append(chunk, static_cast<size_t>(n));
        return true;
    }
}

TRequestParseResult THTTPConnection::ReadRequest(TNetHTTPRequestInfo& request)
{
    TRequestParseResult result;
    for (;;) {
        const THeadState state = ReceiveHead();
        if (state == THeadState::Complete)
            break;
        if (state == THeadState::Failed || !ReadMore(FHeadDeadline)) {
            result.Status = -1;
            return result;
        }
    }
    size_t separator = 0;
    const size_t headEnd = HeadEnd(separator);
    if (headEnd == std::string::npos || headEnd > MaxRequestHeadSize) {
        result.Status = 431;
        return result;
    }
    // why: some clients send blank lines between requests; they are not part of the head.
    size_t headStart = 0;
    while (headStart < headEnd && (FBuffer[headStart] == '\r' || FBuffer[headStart] == '\n'))
        ++headStart;
    result = ParseRequestHead(std::string_view(FBuffer).substr(headStart, headEnd - headStart), request);
    request.RemoteIP = FPeerIP;
    FBuffer.erase(0, headEnd + separator);
    // invariant: a refused request's body still counts, so that closing waits for it.
    FBodyLeft = result.ContentLength;
    FExpectContinue = result.ExpectContinue;
    FInterimAllowed = result.Status == 0 && request.Version == "HTTP/1.1";
    return result;
}

bool THTTPConnection::BeginBody()
{
    if (FBodyStarted)
        return true;
    FBodyStarted = true;
    // why: a request may wait long for its turn; the time its body may take starts when the
    // server asks for it.
    FBodyStart = TClock::now();
    FBodyDeadline = FBodyStart + std::chrono::milliseconds(FTimeOutMs);
    return !FExpectContinue || FBuffer.size() >= static_cast<size_t>(FBodyLeft) ||
           Write("HTTP/1.1 100 Continue\r\n\r\n");
}

bool THTTPConnection::ReadBody(std::string& into, size_t limit)
{
    if (FBodyLeft <= 0 || limit == 0)
        return true;
    if (!BeginBody())
        return false;
    const size_t want = std::min(limit, static_cast<size_t>(FBodyLeft));
    if (!FBuffer.empty()) {
        const size_t n = std::min(want, FBuffer.size());
        into.append(FBuffer, 0, n);
        FBuffer.erase(0, n);
        FBodyLeft -= static_cast<std::int64_t>(n);
        return true;
    }
    if (FSpoolFd >= 0) {
        const size_t old = into.size();
        into.resize(old + want);
        ssize_t n;
        while ((n = ::read(FSpoolFd, into.data() + old, want)) < 0 && errno == EINTR) {
        }
        into.resize(old + static_cast<size_t>(std::max<ssize_t>(n, 0)));
        FBodyLeft -= std::max<ssize_t>(n, 0);
        return n > 0;
    }
    if (FBodyReceived || FClosed.load() || TClock::now() >= FBodyDeadline)
        return false;
    const size_t old = into.size();
    into.resize(old + want);
    const ssize_t n = ::recv(FFd, into.data() + old, want, 0);
    into.resize(old + static_cast<size_t>(std::max<ssize_t>(n, 0)));
    if (n > 0) {
        FBodyLeft -= n;
        return true;
    }
    return n < 0 && WouldBlock();
}

bool THTTPConnection::DiscardBody()
{
    // why: a body given up on already is not waited for again; its answer goes out now.
    if (FBodyLeft <= 0 || FBodyFailure != TBodyFailure::None)
        return true;
    // why: a client waiting for "100 Continue" has not sent its body; it gets the answer
    // instead and the connection closes after it.
    if (FExpectContinue && !FBodyStarted && FBuffer.size() < static_cast<size_t>(FBodyLeft))
        return true;
    if (FBodyReceived) {
        FBodyLeft = 0;
        return true;
    }
    BeginBody();
    const size_t buffered = std::min(FBuffer.size(), static_cast<size_t>(FBodyLeft));
    FBuffer.erase(0, buffered);
    FBodyLeft -= static_cast<std::int64_t>(buffered);
    char chunk[65536];
    while (FBodyLeft > 0) {
        const ssize_t n = ReceiveBodyChunk(chunk, std::min(sizeof chunk, static_cast<size_t>(FBodyLeft)));
        if (n == 0)
            return false;
        FBodyLeft -= n;
    }
    return true;
}

int THTTPConnection::StatusOfBodyFailure(TBodyFailure failure)
{
    switch (failure) {
    case TBodyFailure::TimedOut:
    case TBodyFailure::TooSlow:
        return 408;
    case TBodyFailure::Incomplete:
        return 400;
    case TBodyFailure::NoRoom:
    case TBodyFailure::SpoolFailed:
        return 503;
    case TBodyFailure::SpoolFull:
        return 507;
    case TBodyFailure::None:
    case TBodyFailure::Gone:
        break;
    }
    return 0;
}

std::string THTTPConnection::PageOfBodyFailure(TBodyFailure failure)
{
    const int status = StatusOfBodyFailure(failure);
    switch (failure) {
    case TBodyFailure::TimedOut: return StatusPageText(status, "The request body did not arrive in time.");
    case TBodyFailure::TooSlow: return StatusPageText(status, "The request body arrived too slowly.");
    case TBodyFailure::Incomplete: return StatusPageText(status, "The request ended before its body was complete.");
    case TBodyFailure::NoRoom:
        return StatusPageText(status, "The server holds too many request bodies at once; try again in a moment.");
    case TBodyFailure::SpoolFull:
        return StatusPageText(status, "The temporary folder is full: the request body could not be stored.");
    case TBodyFailure::SpoolFailed:
        return StatusPageText(status, "The request body could not be stored in the temporary folder.");
    case TBodyFailure::None:
    case TBodyFailure::Gone:
        break;
    }
    return {};
}

ssize_t THTTPConnection::ReceiveBodyChunk(char* chunk, size_t limit)
{
    for (;;) {
        if (FClosed.load()) {
            FBodyFailure = TBodyFailure::Gone;
            return 0;
        }
        // why: each MinBodyRate bytes buy a second more after the grace, so a body that
        // trickles in cannot hold its connection (and its room) for the whole time-out.
        const auto slowAt = FBodyStart + std::chrono::milliseconds(BodyRateGraceMs) +
                            std::chrono::milliseconds(FBodyArrived * 1000 / MinBodyRate);
        const auto now = TClock::now();
        if (now >= FBodyDeadline || now >= slowAt) {
            FBodyFailure = now >= FBodyDeadline ? TBodyFailure::TimedOut : TBodyFailure::TooSlow;
            return 0;
        }
        pollfd p{FFd, POLLIN, 0};
        const int ready = ::poll(&p, 1, PollWait(std::min(FBodyDeadline, slowAt)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            FBodyFailure = TBodyFailure::Gone;
            return 0;
        }
        if (ready == 0)
            continue;
        const ssize_t n = ::recv(FFd, chunk, limit, 0);
        if (n > 0) {
            FBodyArrived += n;
            return n;
        }
        if (n < 0 && WouldBlock())
            continue;
        // why: a client that ends its side before its body is complete sent a malformed request;
        // one that reset the connection takes no answer.
        FBodyFailure = n == 0 && !FClosed.load() ? TBodyFailure::Incomplete : TBodyFailure::Gone;
        return 0;
    }
}

bool WriteWhole(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::string SpoolFolderPath(const std::string& spoolFolder)
{
    const char* folder = std::getenv("TMPDIR");
    return !spoolFolder.empty() ? spoolFolder : folder && *folder == '/' ? folder : "/tmp";
}

int OpenSpoolFile(const std::string& spoolFolder)
{
    const std::string path = SpoolFolderPath(spoolFolder);
    const int fd = ::open(path.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    // why: some file systems know no unnamed files; a named one is unlinked at once.
    std::string name = path + "/zentu-body-XXXXXX";
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0)
        ::unlink(name.c_str());
    return named;
}

bool THTTPConnection::ReceiveBody(const std::function<bool(std::int64_t bytes)>& reserve)
{
    if (FBodyReceived || FBodyLeft <= 0)
        return true;
    if (!BeginBody()) {
        FBodyFailure = TBodyFailure::Gone;
        return false;
    }
    // invariant: without keep-alive nothing after the body is ever read.
    if (FBuffer.size() > static_cast<size_t>(FBodyLeft))
        FBuffer.resize(static_cast<size_t>(FBodyLeft));
    if (reserve && !reserve(static_cast<std::int64_t>(FBuffer.size()))) {
        FBodyFailure = TBodyFailure::NoRoom;
        return false;
    }
    std::int64_t missing = FBodyLeft - static_cast<std::int64_t>(FBuffer.size());
    char chunk[65536];
    const auto spoolFailed = [this] {
        FBodyFailure = errno == ENOSPC || errno == EDQUOT ? TBodyFailure::SpoolFull : TBodyFailure::SpoolFailed;
        return false;
    };
    while (missing > 0) {
        const ssize_t n = ReceiveBodyChunk(chunk, static_cast<size_t>(std::min<std::int64_t>(missing, sizeof chunk)));
        if (n == 0)
            return false;
        // why: room is taken by the bytes that came, not by the length a client announced.
        if (reserve && !reserve(n)) {
            FBodyFailure = TBodyFailure::NoRoom;
            return false;
        }
        missing -= n;
        if (FSpoolFd < 0 && FBuffer.size() + static_cast<size_t>(n) <= MaxBodyHeldInMemory) {
            FBuffer.append(chunk, static_cast<size_t>(n));
            continue;
        }
        if (FSpoolFd < 0 && (FSpoolFd = OpenSpoolFile(FSpoolFolder)) < 0)
            return spoolFailed();
        if (!WriteWhole(FSpoolFd, chunk, static_cast<size_t>(n)))
            return spoolFailed();
    }
    if (FSpoolFd >= 0 && ::lseek(FSpoolFd, 0, SEEK_SET) != 0)
        return false;
    FBodyReceived = true;
    return true;
}

bool THTTPConnection::Write(std::string_view data)
{
    // why: the socket reports room only once much of what it holds has gone, which can take a
    // slow reader longer than the time-out; the bytes still waiting in it tell of the reader's
    // progress meanwhile.
    constexpr int ProgressCheckMs = 200;
    auto lastProgress = TClock::now();
    int waiting = -1;
    while (!data.empty()) {
        if (FClosed.load())
            return false;
        const ssize_t n = ::send(FFd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n >= 0) {
            data.remove_prefix(static_cast<size_t>(n));
            FSent += n;
            lastProgress = TClock::now();
            continue;
        }
        if (errno == EINTR)
            continue;
        const auto now = TClock::now();
        const auto stalledUntil = lastProgress + std::chrono::milliseconds(FWriteTimeOutMs);
        if (!WouldBlock() || now >= FWriteDeadline || now >= stalledUntil)
            return false;
        auto waitUntil = std::min(FWriteDeadline, stalledUntil);
        int queued = 0;
        if (FMinWriteRate > 0 && FAnswerStart != TClock::time_point{} && ::ioctl(FFd, SIOCOUTQ, &queued) == 0) {
            // why: a reader that takes a few bytes now and then never stalls for the time-out,
            // yet holds its connection, its thread and its answer for as long as it likes; as
            // for request bodies, each MinWriteRate bytes taken buy a second more after the
            // grace. Taken are the bytes the peer acknowledged, not those still queued here.
            const std::int64_t taken = std::max<std::int64_t>(0, FSent - queued - FTakenBeforeAnswer);
            const auto slowAt = FAnswerStart + std::chrono::milliseconds(FWriteRateGraceMs) +
                                std::chrono::milliseconds(taken * 1000 / FMinWriteRate);
            if (now >= slowAt)
                return false;
            waitUntil = std::min(waitUntil, slowAt);
        }
        pollfd p{FFd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, PollWait(waitUntil, ProgressCheckMs));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return false;
        int unsent = 0;
        if (ready == 0 && ::ioctl(FFd, SIOCOUTQ, &unsent) == 0) {
            if (waiting >= 0 && unsent < waiting)
                lastProgress = TClock::now();
            waiting = unsent;
        }
    }
    return true;
}

void THTTPConnection::BeginAnswer()
{
    int queued = 0;
    FTakenBeforeAnswer = FSent - (FFd >= 0 && ::ioctl(FFd, SIOCOUTQ, &queued) == 0 ? queued : 0);
    FAnswerStart = TClock::now();
}

void THTTPConnection::SetMinWriteRate(std::int64_t bytesPerSecond, int graceMs)
{
    FMinWriteRate = std::max<std::int64_t>(0, bytesPerSecond);
    FWriteRateGraceMs = std::max(0, graceMs);
}

void THTTPConnection::DropReceivedBody()
{
    if (!FBodyReceived)
        return;
    FBodyLeft = 0;
    std::string().swap(FBuffer);
    if (FSpoolFd >= 0)
        ::close(FSpoolFd);
    FSpoolFd = -1;
}

bool THTTPConnection::PeerGone()
{
    if (FClosed.load())
        return true;
    pollfd p{FFd, POLLRDHUP, 0};
    if (::poll(&p, 1, 0) <= 0)
        return false;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
        return true;
    if (!(p.revents & POLLRDHUP) || FPeerAsked || !FInterimAllowed)
        return false;
    // why: a peer that has closed altogether and one that has only shut its sending side
    // (as some clients do after their request) look the same until something is written:
    // only the first answers with a reset. An interim answer is all that may go out early.
    FPeerAsked = true;
    return !Write("HTTP/1.1 100 Continue\r\n\r\n");
}

void THTTPConnection::Close()
{
    const std::lock_guard lock(FCloseLock);
    if (!FClosed.exchange(true) && FFd >= 0)
        ::shutdown(FFd, SHUT_RDWR);
}

void THTTPConnection::Finish(bool linger)
{
    if (FFd < 0)
        return;
    char peek = 0;
    // why: closing with request bytes unread resets the connection, which can take the answer
    // with it; without such bytes the close itself ends the answer in order.
    const bool bodyOnTheWay = FBodyLeft > 0 && !FBodyReceived;
    if (!FClosed.load() && linger && (bodyOnTheWay || ::recv(FFd, &peek, 1, MSG_PEEK | MSG_DONTWAIT) > 0)) {
        ::shutdown(FFd, SHUT_WR);
        const auto deadline = TClock::now() + std::chrono::milliseconds(1000);
        char chunk[16384];
        while (!FClosed.load() && TClock::now() < deadline) {
            pollfd p{FFd, POLLIN, 0};
            const int ready = ::poll(&p, 1, PollWait(deadline));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                break;
            const ssize_t n = ::recv(FFd, chunk, sizeof chunk, 0);
            if (n == 0 || (n < 0 && !WouldBlock()))
                break;
        }
    }
    const std::lock_guard lock(FCloseLock);
    FClosed.store(true);
    ::close(FFd);
    FFd = -1;
}

void THTTPConnection::Abort()
{
    if (FFd < 0)
        return;
    // why: closed with unsent bytes and no linger, the socket sends a reset instead of its end.
    const linger reset{1, 0};
    ::setsockopt(FFd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    const std::lock_guard lock(FCloseLock);
    FClosed.store(true);
    ::close(FFd);
    FFd = -1;
}
