// The raw HTTP client and the server environment of the server tests.

#include "src/http/HttpTestSupport.h"

#include "Platform/text/TextUtils.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// Names are matched case-insensitively through SameText and the first matching header wins. An
// absent header and a header with an empty value both give an empty string.
std::string THttpReply::Header(std::string_view name) const
{
    for (const auto& [key, value] : Headers)
        if (SameText(key, name))
            return value;
    return {};
}

// Counts every header whose name matches case-insensitively, so a header that was sent twice can
// be told apart from one sent once.
int THttpReply::HeaderCount(std::string_view name) const
{
    int count = 0;
    for (const auto& header : Headers)
        count += SameText(header.first, name) ? 1 : 0;
    return count;
}

int ConnectLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        // A send may write only part of the buffer, so the loop drops what was sent and retries
        // with the rest. MSG_NOSIGNAL makes a closed peer return an error instead of raising
        // SIGPIPE.
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Reads until the peer closes, recv fails, or no data arrives for waitMs. The limit applies to
// each wait, not to the whole call. After each chunk onData sees the full text gathered so far, so
// a caller can inspect a partial reply while it is still arriving.
std::string ReceiveUntilClosed(int fd, int waitMs, const std::function<void(const std::string&)>& onData)
{
    std::string received;
    char chunk[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0)
            break;
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        // A recv interrupted by a signal is retried rather than treated as the end of the stream.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        received.append(chunk, static_cast<size_t>(n));
        if (onData)
            onData(received);
    }
    return received;
}

// Raw is always kept. Status, Body and Headers stay at their defaults unless the text starts with
// "HTTP/1.1 " and contains a blank line. For "HTTP/1.1 404 Not Found" the three characters after
// the prefix give 404. Body is everything after the blank line, without chunk decoding or any use
// of Content-Length.
THttpReply ParseReply(std::string raw)
{
    THttpReply reply;
    reply.Raw = std::move(raw);
    const size_t headEnd = reply.Raw.find("\r\n\r\n");
    if (headEnd == std::string::npos || reply.Raw.compare(0, 9, "HTTP/1.1 ") != 0)
        return reply;
    reply.Status = std::stoi(reply.Raw.substr(9, 3));
    reply.Body = reply.Raw.substr(headEnd + 4);
    std::istringstream lines(reply.Raw.substr(0, headEnd));
    std::string line;
    // Skips the status line.
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        // getline splits only on '\n', so the '\r' of each CRLF is stripped here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Lines without a colon are ignored. Values are trimmed, names are kept as sent, and
        // repeated headers stay in order.
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
            reply.Headers.emplace_back(line.substr(0, colon), Trim(line.substr(colon + 1)));
    }
    return reply;
}

THttpReply SendRaw(int port, std::string_view bytes)
{
    const int fd = ConnectLoopback(port);
    if (fd < 0)
        return {};
    // The send result is ignored. The reply ends only when the server closes the connection or
    // stays silent for 90 seconds, because no Connection header is sent.
    SendAll(fd, bytes);
    std::string received = ReceiveUntilClosed(fd, 90000);
    ::close(fd);
    return ParseReply(std::move(received));
}

THttpReply HttpGet(int port, const std::string& target)
{
    return SendRaw(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
}

THttpReply HttpHead(int port, const std::string& target)
{
    return SendRaw(port, "HEAD " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
}

THttpReply HttpPost(int port, const std::string& target, const std::string& body, const std::string& contentType)
{
    // Content-Length is the body's byte count.
    return SendRaw(port, "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                             "\r\nContent-Type: " + contentType + "\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\n\r\n" + body);
}

// Writes the two error pages and www/.keep into the temporary directory before the module's values
// are set. DataFolder ends with a slash, and the lambda captures the root path by value.
TServerTestEnvironment::TServerTestEnvironment() : Module(std::make_unique<THTTPModule>())
{
    Dir.Write("data/AccessDenied.html", AccessDeniedPage);
    Dir.Write("data/NotFound.html", NotFoundPage);
    Dir.Write("www/.keep", "");
    TServerValues values = Module->ServerValues();
    values.PHPExecutable = CGIExecutableFor("");
    values.DataFolder = Dir.Path() + "/data/";
    Module->SetServerValues(values);
    const std::string root = Root();
    Module->SetDocumentRootSource([root] { return root; });
    Module->CGIRunner.SetTimeOut(30000);
    Module->HTTPServer.SetDefaultPort(0);
    Module->RestartServer(true);
}

TServerTestEnvironment::~TServerTestEnvironment()
{
    // Destroys the module inside the destructor body, which runs before any member, Dir included,
    // is destroyed.
    Module.reset();
}

std::string TServerTestEnvironment::WriteDoc(std::string_view name, std::string_view bytes) const
{
    return Dir.Write("www/" + std::string(name), bytes);
}

// Returns the text between the '>' that closes the first "<pre" tag and the next "</pre>". For
// example, "<pre class=x>ab</pre>" gives "ab". A missing piece carries npos forward and yields
// "(no pre)".
std::string PreformattedText(const std::string& page)
{
    const size_t tag = page.find("<pre");
    const size_t start = tag == std::string::npos ? tag : page.find('>', tag);
    const size_t end = start == std::string::npos ? start : page.find("</pre>", start);
    return end == std::string::npos ? std::string("(no pre)") : page.substr(start + 1, end - start - 1);
}

std::vector<std::string> ReadWords(const std::string& file)
{
    std::ifstream in(file);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Uses only the first whitespace-separated word of the file, and returns 0 for a missing or empty
// file.
int ReadPid(const std::string& file)
{
    const std::vector<std::string> words = ReadWords(file);
    return words.empty() ? 0 : HostPid(words.front());
}

// A word without '@' is read as a plain number. A "pid@ns@start" word, as written by host_pid or
// host_pids, is resolved by scanning /proc for a live process whose pid namespace link is
// "pid:[ns]", whose innermost NSpid is pid and whose start time is start. A word with a single
// '@', or one with no match, gives 0.
int HostPid(const std::string& word)
{
    const size_t first = word.find('@');
    if (first == std::string::npos)
        return std::atoi(word.c_str());
    const size_t second = word.find('@', first + 1);
    if (second == std::string::npos)
        return 0;
    const std::string pid = word.substr(0, first);
    const std::string ns = "pid:[" + word.substr(first + 1, second - first - 1) + "]";
    const std::string start = word.substr(second + 1);
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code error;
        // The error_code overload turns an unreadable link into an empty path, which fails the
        // comparison instead of throwing.
        if (std::filesystem::read_symlink(entry.path() / "ns" / "pid", error).string() != ns)
            continue;
        // The last number of "NSpid:" is the number inside the process's own namespace.
        std::ifstream status(entry.path() / "status");
        std::string line, inside;
        while (std::getline(status, line))
            if (line.rfind("NSpid:", 0) == 0)
                inside = line.substr(line.find_last_of(" \t") + 1);
        const std::string stat = ReadWholeFile((entry.path() / "stat").string());
        // Fields are taken after the last ')' so spaces in the command name cannot shift them.
        // std::min keeps the start inside the text. The loop stops after 20 fields, from field 3
        // (state) to field 22 (start time).
        std::istringstream fields(stat.substr(std::min(stat.size(), stat.rfind(')') + 2)));
        std::string field;
        for (int i = 0; i < 20 && fields >> field; ++i) {
        }
        if (inside == pid && field == start && ProcessAlive(std::stoi(name)))
            return std::stoi(name);
    }
    return 0;
}

// Polls every 20 ms until the limit, then checks once more, so the condition is evaluated at least
// once even with a zero limit.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

// Builds pid@ns@start for a process, /proc/self by default. substr(…, 5, -1) strips "pid:[" and
// "]", and $fields[19] is stat field 22, counted after the ')'.
const std::string PHPHostPid = R"PHP(
function host_pid($pid = 0) {
    if ($pid == 0) $pid = (int) basename(readlink('/proc/self'));
    $stat = (string) @file_get_contents("/proc/$pid/stat");
    $fields = explode(' ', substr($stat, (int) strrpos($stat, ')') + 2));
    return $pid . '@' . substr((string) readlink('/proc/self/ns/pid'), 5, -1) . '@' . ($fields[19] ?? 0);
}
)PHP";

// Sets self and child to pid@ns@start for the shell and for the first child listed in its children
// file. start is reset to 0 so that a failed read of the child's stat leaves 0.
const std::string ShellHostPids = R"SH(
host_pids() {
    read -r self _ < /proc/self/stat
    read -r child _ < "/proc/$self/task/$self/children"
    ns=$(readlink /proc/self/ns/pid)
    ns=${ns#pid:?}
    ns=${ns%?}
    read -r _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ start _ < /proc/$self/stat
    self=$self@$ns@$start
    start=0
    read -r _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ start _ < /proc/$child/stat
    child=$child@$ns@$start
}
)SH";

const std::string& SleeperDuration()
{
    // Computed once. The sleep duration carries this process's pid, so sleepers from different
    // test processes have different arguments.
    static const std::string duration = "300." + std::to_string(::getpid());
    return duration;
}

std::vector<int> SleepersWith(const std::string& argument)
{
    std::vector<int> pids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in(entry.path() / "cmdline");
        std::string program, first;
        // cmdline is NUL-separated. argv[0] must be exactly "sleep" and argv[1] must equal the
        // argument.
        std::getline(in, program, '\0');
        std::getline(in, first, '\0');
        if (program == "sleep" && first == argument && ProcessAlive(std::stoi(name)))
            pids.push_back(std::stoi(name));
    }
    return pids;
}

std::vector<int> Sleepers()
{
    return SleepersWith(SleeperDuration());
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra, const std::vector<std::string>& dropped)
{
    std::vector<std::string> environment;
    // Copies the environment, minus entries whose name is in dropped, then appends extra at the
    // end. An entry without '=' is compared whole.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (std::find(dropped.begin(), dropped.end(), name) == dropped.end())
            environment.push_back(entry);
    }
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
}

std::string SelfExecutable()
{
    char path[4096];
    // readlink does not add a terminator, so the returned length bounds the string. Failure gives
    // an empty string.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

void WriteAtOnce(const std::string& file, const std::string& text)
{
    // Writes to a ".part" file first, then renames it over the target. Readers see either the old
    // file or the finished text, never a half-written one.
    std::ofstream(file + ".part") << text;
    std::rename((file + ".part").c_str(), file.c_str());
}
