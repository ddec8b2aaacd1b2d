#pragma once
// THTTPConnection: one accepted TCP connection of the internal HTTP server: receiving a
// request head from it, streaming the request body on demand, writing the answer, and closing
// it, also from another thread while its own thread is blocked on it.

#include "http/zuHttpRequest.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <string_view>
#include <sys/types.h>

class THTTPConnection {
public:
    using TClock = std::chrono::steady_clock;

    // Takes over the non-blocking socket `fd` with its local and peer addresses. `timeOutMs`
    // bounds the request head from now on, the body from when it is first asked for, and
    // every stall of a write.
    THTTPConnection(int fd, int timeOutMs, const sockaddr_in& local, const sockaddr_in& peer);
    ~THTTPConnection();
    THTTPConnection(const THTTPConnection&) = delete;
    THTTPConnection& operator=(const THTTPConnection&) = delete;

    // The connection's local and peer addresses (dotted IPv4 text) and ports.
    const std::string& LocalIP() const { return FLocalIP; }
    int LocalPort() const { return FLocalPort; }
    const std::string& PeerIP() const { return FPeerIP; }
    int PeerPort() const { return FPeerPort; }
    // For waiting on the socket together with other descriptors.
    int Fd() const { return FFd; }

    enum class THeadState { Complete, Waiting, Failed };
    // Takes what has arrived without waiting: Complete once the head's blank line is there (or
    // the head has passed its size limit), Failed when the peer went away.
    THeadState ReceiveHead();
    // When the head must be complete.
    TClock::time_point HeadDeadline() const { return FHeadDeadline; }

    // Reads and parses the request head, waiting for it until the head deadline. The result's
    // Status is 0 for a complete request, the status to answer with for a refused one, and -1
    // when the peer went away or did not send the whole head in time (a peer that trickles
    // bytes gains no time). The body is not read: it waits in the connection.
    TRequestParseResult ReadRequest(TNetHTTPRequestInfo& request);

    // Bytes of the body that nobody has taken yet.
    std::int64_t BodyLeft() const { return FBodyLeft; }
    // Appends at most `limit` bytes of the body that have arrived, without waiting (a client
    // that waits for "100 Continue" is sent it first). False when the rest will not come: the
    // peer went away or the body's time-out passed.
    bool ReadBody(std::string& into, size_t limit);
    // Reads the rest of the body and drops it, waiting at most until the body's time-out.
    // False when it did not arrive. A client still waiting for "100 Continue" is not asked.
    bool DiscardBody();
    // Takes the whole body off the connection, waiting at most until the body's time-out, so
    // that ReadBody then hands it on without waiting for the client: the first
    // MaxBodyHeldInMemory bytes in memory, the rest in an unnamed temporary file. `reserve`
    // (when set) is asked for room for each piece as it arrives. False when it did not arrive
    // in time, the peer went away, `reserve` refused or the file could not be written
    // (BodyFailure tells which).
    bool ReceiveBody(const std::function<bool(std::int64_t bytes)>& reserve = {});
    static constexpr size_t MaxBodyHeldInMemory = 64 * 1024;

    // Why the last body read failed.
    enum class TBodyFailure { None, TimedOut, TooSlow, Incomplete, Gone, NoRoom, SpoolFull, SpoolFailed };
    TBodyFailure BodyFailure() const { return FBodyFailure; }
    // The status a failed body is answered with: 408 for one that did not come in time or
    // came too slowly, 400 for one the client ended early, 503 when there was no room for it,
    // 507 when the temporary folder is full; 0 (no answer) when the client has gone.
    static int StatusOfBodyFailure(TBodyFailure failure);
    // The page of such an answer, which says why.
    static std::string PageOfBodyFailure(TBodyFailure failure);

    // A body whose bytes, after this many milliseconds, arrive slower than MinBodyRate on
    // average is cut (as a client that holds a request open by trickling it).
    static constexpr int BodyRateGraceMs = 10000;
    static constexpr std::int64_t MinBodyRate = 500; // bytes a second
    // The folder the bodies' temporary files go to ("" : TMPDIR, else /tmp); before the first
    // request.
    void SetSpoolFolder(std::string folder) { FSpoolFolder = std::move(folder); }

    // Lets go of what is left of a body taken whole by ReceiveBody (its memory and its
    // temporary file), once nothing will read it.
    void DropReceivedBody();

    // Sends every byte; false once the peer has gone, the connection was closed, the peer took
    // nothing for the write time-out, the write deadline passed, or the peer takes the answer
    // slower than the minimum rate.
    bool Write(std::string_view data);
    // The answer starts going out: from now on, once `graceMs` have passed, the peer must have
    // taken its bytes at `bytesPerSecond` on average, else a write fails (a reader that holds
    // an answer open by trickling it). 0 bytes a second: no minimum.
    void BeginAnswer();
    void SetMinWriteRate(std::int64_t bytesPerSecond, int graceMs);
    // The minimum of answers by default: that of request bodies.
    static constexpr std::int64_t MinWriteRate = MinBodyRate;
    static constexpr int WriteRateGraceMs = BodyRateGraceMs;
    // The latest moment a write may still go on (none by default).
    void SetWriteDeadline(TClock::time_point deadline) { FWriteDeadline = deadline; }
    // How long a write may wait for the peer to take bytes, counted from the last bytes it
    // took (the connection's time-out by default).
    void SetWriteTimeOut(int milliseconds) { FWriteTimeOutMs = std::max(0, milliseconds); }

    // True when the connection was reset or failed, or closed here; does not wait. A peer
    // that has only finished sending may still take the answer: when the request allows an
    // interim answer, it is sent one ("100 Continue") once, to which a peer that has closed
    // altogether answers with a reset that a later call sees.
    bool PeerGone();

    // Ends both directions at once; safe from any thread. The owner's blocked reads and
    // writes return.
    void Close();
    bool Closed() const { return FClosed.load(); }

    // The owner's orderly end after an answer: no more writes; when request bytes are still on
    // their way and `linger` is set, they are drained for a moment (so the peer sees the whole
    // answer, not a reset); then the socket is closed.
    void Finish(bool linger = true);
    // The owner's end of an answer that was cut: the socket is closed with a reset, so that
    // the peer sees an error rather than the end of a shorter answer.
    void Abort();

    static constexpr int DefaultTimeOutMs = 30000;

private:
    // Appends what arrives to FBuffer, waiting until `deadline`; false at the end of the
    // stream, at the deadline or close.
    bool ReadMore(TClock::time_point deadline);
    bool BeginBody();
    // Waits for body bytes until the body's deadline and takes at most `limit` of them: their
    // count, or 0 when the rest will not come (closed, gone, or the deadline passed).
    ssize_t ReceiveBodyChunk(char* chunk, size_t limit);
    // Where the head ends in FBuffer (npos while incomplete) and the length of its blank line.
    size_t HeadEnd(size_t& separator);

    // invariant: only the owner's thread reads, writes and closes FFd; Close() from another
    // thread shuts it down under FCloseLock, which the owner also holds while closing it.
    int FFd;
    int FTimeOutMs;
    std::mutex FCloseLock;
    std::atomic<bool> FClosed{false};
    std::string FBuffer;
    size_t FSearchFrom = 0;
    TClock::time_point FHeadDeadline;
    TClock::time_point FBodyDeadline{};
    TClock::time_point FBodyStart{};
    std::int64_t FBodyArrived = 0;
    TBodyFailure FBodyFailure = TBodyFailure::None;
    std::string FSpoolFolder;
    TClock::time_point FWriteDeadline = TClock::time_point::max();
    int FWriteTimeOutMs;
    std::int64_t FMinWriteRate = MinWriteRate;
    int FWriteRateGraceMs = WriteRateGraceMs;
    // When the answer began (none yet: the epoch), the bytes the socket took for sending in
    // all, and how many of them the peer had taken when the answer began.
    TClock::time_point FAnswerStart{};
    std::int64_t FSent = 0;
    std::int64_t FTakenBeforeAnswer = 0;
    std::int64_t FBodyLeft = 0;
    bool FBodyStarted = false;
    bool FExpectContinue = false;
    // The whole body is off the socket: in FBuffer, then in FSpoolFd from its position on.
    bool FBodyReceived = false;
    int FSpoolFd = -1;
    bool FInterimAllowed = false;
    bool FPeerAsked = false;
    std::string FLocalIP;
    int FLocalPort = 0;
    std::string FPeerIP;
    int FPeerPort = 0;
};

// Writes every byte to `fd`; false (errno set, ENOSPC for a write that took nothing) when it
// could not.
bool WriteWhole(int fd, const char* data, size_t size);
// The folder that spool files go to: `folder`, else TMPDIR, else /tmp.
std::string SpoolFolderPath(const std::string& folder);
// An unnamed file in SpoolFolderPath(folder) for bytes that wait, gone with its descriptor; -1
// (errno set) when none can be made.
int OpenSpoolFile(const std::string& folder);
