#pragma once
// What the server tests share: a raw HTTP client on 127.0.0.1 that sends bytes exactly as
// given, and a running server module over a temporary document root and data folder.

#include "http/zuHTTPModule.h"

#include "support/ProcessState.h"
#include "support/TempDir.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct THttpReply {
    int Status = 0; // 0: no answer
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body;
    std::string Raw;

    std::string Header(std::string_view name) const;
    int HeaderCount(std::string_view name) const;
};

// A connected socket to 127.0.0.1:`port`, or -1.
int ConnectLoopback(int port);
// Sends every byte; false when the peer stops taking them.
bool SendAll(int fd, std::string_view bytes);
// Reads until the peer closes or sends nothing for `waitMs`; `onData` sees all received so far
// after each piece.
std::string ReceiveUntilClosed(int fd, int waitMs, const std::function<void(const std::string&)>& onData = {});
// Status, headers and body of an answer as received.
THttpReply ParseReply(std::string raw);

// Sends `bytes` to 127.0.0.1:`port` and reads the answer until the server closes.
THttpReply SendRaw(int port, std::string_view bytes);
THttpReply HttpGet(int port, const std::string& target);
THttpReply HttpHead(int port, const std::string& target);
THttpReply HttpPost(int port, const std::string& target, const std::string& body,
                    const std::string& contentType = "application/x-www-form-urlencoded");

// The page contents the data folder holds.
inline constexpr std::string_view AccessDeniedPage = "<html>ACCESS DENIED PAGE</html>";
inline constexpr std::string_view NotFoundPage = "<html>NOT FOUND PAGE</html>";

// A started server: document root "www/" and data folder "data/" in a temporary folder,
// php-cgi from PATH, a free port.
class TServerTestEnvironment {
public:
    TServerTestEnvironment();
    ~TServerTestEnvironment();

    // Writes a file below the document root and returns its full name.
    std::string WriteDoc(std::string_view name, std::string_view bytes) const;
    std::string Root() const { return Dir.Path() + "/www/"; }
    int Port() const { return Module->BoundPort(); }

    TempDir Dir;
    std::unique_ptr<THTTPModule> Module;
};

// The text of the first "<pre>" element of a page (as it stands, references not decoded);
// "(no pre)" without one.
std::string PreformattedText(const std::string& page);
// The process the first word of a file names, as HostPid finds it (0 when there is no word yet).
int ReadPid(const std::string& file);
// The words of a file.
std::vector<std::string> ReadWords(const std::string& file);
// Asks `condition` every 20 ms until it holds or `limit` has passed; its last answer.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// A run in namespaces of its own numbers its processes apart and sees only them in its /proc,
// so a script names a process to this program by a word "PID@NAMESPACE@START": its number in
// the run, the run's PID namespace and the time it started. HostPid gives the number this
// program knows that process by, or a plain number as it is; 0 once the process has ended.
int HostPid(const std::string& word);
// PHP that defines host_pid($pid = 0): that word for a process of the script's run, given the
// number the script knows it by (its own without one).
extern const std::string PHPHostPid;
// A shell function `host_pids` that sets $self to that word for the shell and $child for its one
// child (it starts one short process of its own, once the child is found).
extern const std::string ShellHostPids;

// The argument of the test's sleepers ("300.<pid>"), which no other program on the machine uses.
const std::string& SleeperDuration();
// The sleepers with that argument still running.
std::vector<int> Sleepers();
// The processes whose command line is "sleep `argument`".
std::vector<int> SleepersWith(const std::string& argument);

// ---- this test binary run as a program of its own (a probe)

// This program's own environment with `extra` added and the variables named in `dropped` left
// out.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra,
                                         const std::vector<std::string>& dropped = {});
// The file this program runs.
std::string SelfExecutable();
// Writes `text` to `file` whole, so that a reader in another process never sees a part of it.
void WriteAtOnce(const std::string& file, const std::string& text);
