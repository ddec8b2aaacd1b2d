// The CGI runner of the internal HTTP server.

#include "http/zuCGIRunner.h"

#include "http/zuHttpConnection.h"
#include "http/zuHttpPaths.h"
#include "http/zuHttpRequest.h"
#include "http/zuHttpResponse.h"
#include "http/zuHttpServer.h"

#include "ExLib/run/process/ExSpawn.h"

#include "Platform/core/Exceptions.h"
#include "Platform/core/QtBridge.h"
#include "Platform/files/FileNames.h"
#include "Platform/text/Format.h"
#include "Platform/text/TextUtils.h"

#include <QStandardPaths>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <netdb.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

std::string StripHTTPPrefix(std::string_view name)
{
    return std::string(name.substr(0, 5) == "HTTP_" ? name.substr(5) : name);
}

std::string FindRequestHeader(std::string_view name, const TNetHTTPRequestInfo& request)
{
    // why: a header sent as "Cache_Control" must not pose as Cache-Control; a name with "_"
    // is looked up in its dash spelling only.
    if (name.find('_') != std::string_view::npos)
        return FindRequestHeaderAlt(name, request);
    std::string value = request.Header(name);
    return value.empty() ? FindRequestHeaderAlt(name, request) : value;
}

std::string FindRequestHeaderAlt(std::string_view name, const TNetHTTPRequestInfo& request)
{
    std::string dashed = StripHTTPPrefix(name);
    for (char& c : dashed)
        if (c == '_')
            c = '-';
    return request.Header(dashed);
}

std::string ReadParentEnvVar(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    return value ? std::string(value) : std::string();
}

namespace {

bool IsExecutable(const std::string& path)
{
    return FileExists(path) && ::access(path.c_str(), X_OK) == 0;
}

std::string FindOnPath(const std::string& name)
{
    return StdStr(QStandardPaths::findExecutable(QStr(name)));
}

// "php", "php8", "php8.2": the command-line interpreter's names; the rest after "php".
bool IsCommandLineName(const std::string& name, std::string& version)
{
    if (name.size() < 3 || name.compare(0, 3, "php") != 0)
        return false;
    version = name.substr(3);
    for (const char c : version)
        if (!(c >= '0' && c <= '9') && c != '.')
            return false;
    return true;
}

std::string RemoteHostName(const std::string& address)
{
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    if (::inet_pton(AF_INET, address.c_str(), &peer.sin_addr) != 1)
        return address;
    char host[NI_MAXHOST] = {};
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&peer), sizeof peer, host, sizeof host, nullptr, 0,
                      NI_NAMEREQD) != 0)
        return address;
    return host;
}

std::string UrlOf(const std::string& document)
{
    const size_t exe = LowerCase(document).find(".exe");
    return exe == std::string::npos ? document : document.substr(0, exe + 4);
}

// The Host header without its port ("[::1]" keeps its brackets); the local address without one.
std::string ServerNameOf(const std::string& host, const std::string& localIP)
{
    if (host.empty())
        return localIP;
    const size_t close = host.front() == '[' ? host.find(']') : 0;
    if (close == std::string::npos)
        return host;
    return host.substr(0, host.find(':', close));
}

// The variable a request header becomes: "X-WP-Nonce" gives "HTTP_X_WP_NONCE"; "" for a
// header that is not handed over.
std::string VariableOfHeader(std::string_view header)
{
    // why: a client's "Proxy" header would become HTTP_PROXY, which HTTP libraries in the
    // script take for their proxy setting (httpoxy).
    if (SameText(header, "Proxy"))
        return {};
    std::string name = "HTTP_";
    for (const char c : header) {
        // why: "X-A_B" and "X-A-B" would meet in one variable; a header with "_" (or anything
        // but letters, digits and "-") could pose as another, so it is not passed.
        if (c == '-')
            name += '_';
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            name += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        else
            return {};
    }
    return name;
}

// The script's header lines: split at CR, LF or CR LF, empty lines dropped.
std::vector<std::string> HeaderLines(std::string_view head)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i <= head.size(); ++i) {
        if (i == head.size() || head[i] == '\r' || head[i] == '\n') {
            if (i > start)
                lines.emplace_back(head.substr(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

// The value of the header line `name`: the text after the first ": "; "" when the line is
// missing or has no blank after its colon.
std::string HeaderValue(const std::vector<std::string>& lines, std::string_view name)
{
    for (const std::string& line : lines) {
        const size_t separator = line.find(": ");
        if (separator != std::string::npos && SameText(std::string_view(line).substr(0, separator), name))
            return line.substr(separator + 2);
    }
    return {};
}

// Whether the script wrote a header line of that name, with or without a blank after the
// colon.
bool HasHeaderLine(const std::vector<std::string>& lines, std::string_view name)
{
    for (const std::string& line : lines) {
        const size_t colon = line.find(':');
        if (colon != std::string::npos && SameText(Trim(line.substr(0, colon)), name))
            return true;
    }
    return false;
}

// "Name: value" with a name of token characters (blanks may follow it) and a value without
// control characters (tabs aside).
bool IsWellFormedHeaderLine(std::string_view line)
{
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return false;
    // why: blanks before the colon are taken as the script's spacing, as CGI servers take them.
    std::string_view name = line.substr(0, colon);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.remove_suffix(1);
    if (name.empty())
        return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 32 || u >= 127 || std::string_view("()<>@,;:\\\"/[]?={}").find(c) != std::string_view::npos)
            return false;
    }
    for (const char c : line.substr(colon + 1)) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 32 && c != '\t') || u == 127)
            return false;
    }
    return true;
}

} // namespace

std::string CGIExecutableFor(const std::string& interpreter)
{
    if (interpreter.empty()) {
        const std::string found = FindOnPath("php-cgi");
        return found.empty() ? std::string("php-cgi") : found;
    }
    std::string version;
    if (IsCommandLineName(ExtractFileName(interpreter), version)) {
        const std::string folder = ExtractFilePath(interpreter);
        for (const std::string& name : {"php-cgi" + version, std::string("php-cgi")}) {
            const std::string sibling = folder.empty() ? FindOnPath(name) : folder + name;
            if (!sibling.empty() && IsExecutable(sibling))
                return sibling;
        }
    }
    return interpreter;
}

std::vector<std::string> BuildCGIEnvironment(const TNetHTTPRequestInfo& request, const TCGIRunContext& context)
{
    std::vector<std::string> env;
    env.reserve(48);
    auto add = [&env](std::string_view name, const std::string& value) {
        std::string entry(name);
        entry += '=';
        entry += value;
        env.push_back(std::move(entry));
    };
    const std::string url = UrlOf(request.Document);
    if (context.HasServer)
        add("SERVER_SOFTWARE", context.ServerSoftware);
    add("HTTP_CONTENT_TYPE", request.Header("Content-Type"));
    add("CONTENT_TYPE", request.Header("Content-Type"));
    add("URL", url);
    // why: beside REDIRECT_URL, php-cgi takes PATH_TRANSLATED for the script and drops
    // PATH_INFO, as for a redirect to the interpreter; a run with a path info has none.
    const bool redirected = context.PHPSupport && context.PathInfo.empty();
    if (context.PHPSupport) {
        add("PHPRC", context.PHPIniPath);
        add("REDIRECT_STATUS", "200");
        add("HTTP_REDIRECT_STATUS", "200");
        if (redirected)
            add("REDIRECT_URL", request.Document);
    }
    add("CONTENT_LENGTH", request.Header("Content-Length"));
    add("HTTP_CONTENT_LENGTH", request.Header("Content-Length"));
    // why: CGI/1.1 names the host alone here; with the Host header's port in it, scripts that
    // add SERVER_PORT build "host:port:port". Without a Host header, the server's address.
    add("SERVER_NAME", ServerNameOf(request.Host(), context.LocalIP));
    add("SERVER_PROTOCOL", request.Version);
    add("SERVER_PORT", std::to_string(context.LocalPort));
    add("GATEWAY_INTERFACE", "CGI/1.1");
    add("REQUEST_METHOD", request.Command);
    add("SCRIPT_NAME", url);
    // why: the URL's query belongs to every method; a POST script reads it as $_GET.
    add("QUERY_STRING", request.QueryParams);
    add("REMOTE_ADDR", request.RemoteIP);
    add("REMOTE_HOST", context.RemoteHost);
    add("SystemRoot", ReadParentEnvVar("SystemRoot"));
    add("COMSPEC", ReadParentEnvVar("COMSPEC"));
    add("WINDIR", ReadParentEnvVar("WINDIR"));
    add("PATH", ReadParentEnvVar("PATH"));
    // why: without REDIRECT_URL php-cgi appends PATH_INFO to SCRIPT_NAME for PHP_SELF; the
    // document there would make it "/a.php/a.php".
    add("PATH_INFO", !context.PathInfo.empty() ? context.PathInfo : redirected ? request.Document : std::string());
    // why: scripts rebuild the address they were called by from REQUEST_URI; without the
    // query or with the index file added, a redirect to "the same page" never ends.
    add("REQUEST_URI", request.URI);
    // why: with a path info, PATH_TRANSLATED is that path under the root, as CGI/1.1 has it;
    // the script is then the one SCRIPT_FILENAME names.
    add("PATH_TRANSLATED", context.PathInfo.empty() ? context.ScriptPath
                                                    : ExcludeTrailingPathDelimiter(context.DocumentRoot) + context.PathInfo);
    // why: without REDIRECT_URL php-cgi runs the file SCRIPT_FILENAME names; the interpreter's
    // own path there would make it parse itself.
    add("SCRIPT_FILENAME", redirected ? context.Executable : context.ScriptPath);
    // Every request header the client sent, as HTTP_*, repeated ones joined as HTTP allows;
    // those of the hand-over's table in their places (empty when not sent), the rest after it.
    std::vector<std::pair<std::string, std::string>> sent;
    for (const auto& [header, value] : request.RawHeaders) {
        const std::string variable = VariableOfHeader(header);
        if (variable.empty())
            continue;
        const auto same = std::find_if(sent.begin(), sent.end(), [&variable](const auto& each) { return each.first == variable; });
        if (same == sent.end())
            sent.emplace_back(variable, value);
        else
            // why: cookies are separated by ";" (a "," would run into the value before it).
            same->second += (variable == "HTTP_COOKIE" ? "; " : ", ") + value;
    }
    const auto takeSent = [&](std::string_view variable) {
        const auto found = std::find_if(sent.begin(), sent.end(), [variable](const auto& each) { return each.first == variable; });
        if (found == sent.end())
            return std::string();
        found->first.clear();
        return found->second;
    };
    // The header of each variable is its name after "HTTP_" with "-" for "_".
    static constexpr std::string_view tableHeaders[] = {
        "HTTP_DATE", "HTTP_CACHE_CONTROL", "HTTP_ACCEPT", "HTTP_FROM", "HTTP_HOST", "HTTP_IF_MODIFIED_SINCE",
        "HTTP_REFERER", "HTTP_CONTENT_ENCODING", "HTTP_CONTENT_VERSION", "HTTP_DERIVED_FROM", "HTTP_EXPIRES",
        "HTTP_TITLE", "HTTP_CONNECTION", "HTTP_AUTHORIZATION", "HTTP_ACCEPT_LANGUAGE", "HTTP_ACCEPT_ENCODING",
        "HTTP_USER_AGENT", "HTTP_COOKIE",
    };
    for (const std::string_view variable : tableHeaders)
        add(variable, takeSent(variable));
    add("SERVER_ADDR", context.LocalIP);
    add("DOCUMENT_ROOT", context.DocumentRoot);
    add("SERVER_ADMIN", context.ServerAdmin);
    const auto passed = [&env](const std::string& variable) {
        return std::any_of(env.begin(), env.end(), [&variable](const std::string& entry) {
            return entry.size() > variable.size() && entry[variable.size()] == '=' && entry.compare(0, variable.size(), variable) == 0;
        });
    };
    // why: the other headers the client sent reach the script too, as CGI/1.1 lets a server pass
    // them: scripts read X-Requested-With, X-WP-Nonce or their own key headers, and without them
    // answer as if nobody had asked (a WordPress REST call is refused).
    for (const auto& [variable, value] : sent)
        // invariant: a variable is passed once; the block's own value (HTTP_CONTENT_TYPE,
        // HTTP_REDIRECT_STATUS ...) stands before a header of the same name.
        if (!variable.empty() && !passed(variable))
            add(variable, value);
    return env;
}

void AnswerInterpreterFailure(const std::string& text, TNetHTTPResponseInfo& response, std::uint64_t wholeSize)
{
    const std::uint64_t whole = std::max<std::uint64_t>(wholeSize, text.size());
    response.SetResponseNo(500);
    response.ContentType = "text/html; charset=utf-8";
    response.RawHeaders.clear();
    response.CustomHeaders.clear();
    // why: escaping can make a text six times longer; the page must stay within what a run
    // may send back, so only the start of a long text is shown (never half a character).
    size_t shown = std::min(text.size(), MaxShownFailureText);
    for (int back = 0; back < 3 && shown < text.size() && shown > 0 && (text[shown] & 0xC0) == 0x80; ++back)
        --shown;
    std::string page = "<html><head><title>500 Internal Server Error</title></head><body>"
                       // why: interpreter messages name long paths; wrapped, they stay readable.
                       "<pre style=\"white-space: pre-wrap\">" +
                       HTMLEscaped(std::string_view(text).substr(0, shown)) + "</pre>";
    if (shown < whole)
        page += "<p>" + std::to_string(whole - shown) + " more bytes not shown.</p>";
    response.ContentText = page + "</body></html>";
    response.ContentLength = static_cast<std::int64_t>(response.ContentText.size());
}

bool SendCGIOutput(std::string output, const std::string& errorText, bool failed, TNetHTTPResponseInfo& response,
                   std::uint64_t wholeSize)
{
    // A script that removed every header line starts its output with the blank line.
    const bool noLines = output.compare(0, 2, "\r\n") == 0;
    const size_t end = noLines ? 0 : output.find("\r\n\r\n");
    if (end == std::string::npos) {
        // why: output without a header block is what the interpreter says when it cannot run
        // the script at all; an empty 200 page would hide that.
        AnswerInterpreterFailure(!output.empty()      ? output
                                 : !errorText.empty() ? errorText
                                                      : std::string("The PHP interpreter ended without any output."),
                                 response, output.empty() ? 0 : wholeSize);
        return false;
    }
    std::vector<std::string> lines = HeaderLines(std::string_view(output).substr(0, end));
    // why: a line that is no "Name: value" would reach the client as a broken header; the
    // answer is the script's failure, as other servers answer it.
    for (const std::string& line : lines)
        if (!IsWellFormedHeaderLine(line)) {
            AnswerInterpreterFailure("The script sent a malformed header line: " + line, response);
            return false;
        }
    const std::string status = HeaderValue(lines, "status").substr(0, 3);
    int code = 0;
    const bool numeric = status.size() == 3 && TryStrToInt(status, code) && code >= 100 && code <= 599;
    // why: a parse or fatal error answers an empty 500 page (or the part of the page made
    // before it) and tells why only on the interpreter's standard error.
    if (failed && numeric && code == 500 && !errorText.empty()) {
        AnswerInterpreterFailure(errorText, response);
        return false;
    }
    // why: a redirect keeps the status the script chose (301, 303, 201 for a created item);
    // only a Location without one, or with 200, becomes 302, as CGI servers do.
    int answer = numeric ? code : 200;
    if (answer == 200 && !HeaderValue(lines, "Location").empty())
        answer = 302;
    response.SetResponseNo(answer);
    // HTTP gives these answers no body, whatever the script printed.
    const bool bodiless = (answer >= 100 && answer < 200) || answer == 204 || answer == 304;
    // invariant: one Content-Type goes out; the script's own line, when it wrote one, is it.
    // why: a 304 stands for a page the client has already, with the type that came with it.
    response.ContentType =
        HasHeaderLine(lines, "content-type") || answer == 304 ? std::string() : std::string("text/html");
    // invariant: one Cache-Control goes out; the script's own, when it wrote one, is it.
    if (HasHeaderLine(lines, "cache-control"))
        response.CacheControl.clear();
    // why: "Status" tells this server the status; it is no header of the answer. A 304 carries
    // no type of its own, also where the interpreter added its default one beside a script's
    // "Status: 304" line.
    std::erase_if(lines, [answer](const std::string& line) {
        const std::string name = Trim(std::string_view(line).substr(0, line.find(':')));
        return SameText(name, "Status") || (answer == 304 && SameText(name, "Content-Type"));
    });
    response.RawHeaders = lines;
    response.CustomHeaders = response.RawHeaders;
    const size_t headEnd = noLines ? 2 : end + 4;
    const std::uint64_t bodySize = std::max<std::uint64_t>(wholeSize, output.size()) - headEnd;
    // why: the whole output is there before the answer starts; its length lets a client tell a
    // whole answer from one cut short. A script's own length (or transfer coding) stands; an
    // answer to HEAD has no body to count.
    const bool ownLength = HasHeaderLine(lines, "content-length") || HasHeaderLine(lines, "transfer-encoding");
    response.ContentLength =
        bodiless || ownLength || response.NoBody ? std::int64_t{-1} : static_cast<std::int64_t>(bodySize);
    response.WriteHeader();
    if (bodiless)
        return false;
    output.erase(0, headEnd);
    response.ContentText = std::move(output);
    return true;
}

TNetCGIRunner::TNetCGIRunner() : TComponent(nullptr)
{
    const size_t cores = std::thread::hardware_concurrency();
    FSlots.SetLimits(std::clamp<size_t>(cores, 4, 8), 64);
}

void TNetCGIRunner::SetServer(TNetHTTPServer* server)
{
    TNetHTTPServer* const old = FServer.exchange(server);
    if (old && old != server)
        old->RemoveFreeNotification(this);
    if (server)
        server->FreeNotification(this);
}

void TNetCGIRunner::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component && component == FServer.load())
        FServer.store(nullptr);
}

void TNetCGIRunner::EndRuns()
{
    FSlots.Close();
    FGroups.EndAll();
}

void TNetCGIRunner::AllowRuns()
{
    FGroups.AllowRuns();
    FSlots.Open();
}

std::string TNetCGIRunner::PHPIniPath() const
{
    const std::lock_guard lock(FLock);
    return FPHPIniPath;
}

void TNetCGIRunner::SetPHPIniPath(const std::string& path)
{
    const std::lock_guard lock(FLock);
    FPHPIniPath = path;
}

void TNetCGIRunner::NoteSpool(const TCGIProcessResult& result, const std::string& spoolFolder)
{
    if (result.SpoolError == 0) {
        // Told again when the folder fails after it has worked.
        if (result.OutputSpool.Valid())
            FSpoolFailureTold.store(false);
        return;
    }
    if (FSpoolFailureTold.exchange(true) || !OnServerMessage)
        return;
    OnServerMessage(Format("The temporary folder \"%s\" cannot take the output of PHP scripts (%s); until it can, "
                           "output beyond its first megabyte waits in memory, which is given back when its answer "
                           "has gone out.",
                           {SpoolFolderPath(spoolFolder), SysErrorMessage(result.SpoolError)}));
}

void TNetCGIRunner::Answer(int code, const std::string& body, TNetHTTPResponseInfo& response)
{
    response.SetResponseNo(code);
    response.ContentType = "text/html";
    response.ContentText = body;
    response.ContentLength = static_cast<std::int64_t>(body.size());
}

namespace {

// The request's parameters as the interpreter's standard input: the body, then, when the URL
// had a query too, CR LF and the query; the query alone without a body.
class TBodyInput : public TCGIInputSource {
public:
    TBodyInput(THTTPConnection& connection, const std::string& query) : FConnection(connection)
    {
        if (!query.empty())
            FTail = connection.BodyLeft() > 0 ? "\r\n" + query : query;
    }
    std::int64_t InputLeft() const override
    {
        return FConnection.BodyLeft() + static_cast<std::int64_t>(FTail.size() - FTailAt);
    }
    int InputFd() const override { return FConnection.Fd(); }
    bool TakeInput(std::string& into, size_t limit) override
    {
        if (FConnection.BodyLeft() > 0)
            return FConnection.ReadBody(into, limit);
        const size_t n = std::min(limit, FTail.size() - FTailAt);
        into.append(FTail, FTailAt, n);
        FTailAt += n;
        return true;
    }

private:
    THTTPConnection& FConnection;
    std::string FTail;
    size_t FTailAt = 0;
};

// Appends the rest of file `from` (from its offset on, which stays as it was) to file `to`.
bool AppendFile(int to, int from)
{
    off_t at = ::lseek(from, 0, SEEK_CUR);
    if (at < 0)
        return false;
    for (;;) {
        const ssize_t n = ::copy_file_range(from, &at, to, nullptr, size_t(1) << 30, 0);
        if (n == 0)
            return true;
        if (n > 0 || errno == EINTR)
            continue;
        // why: some file systems, and files on two of them, copy only through memory.
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return false;
        break;
    }
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::pread(from, chunk, sizeof chunk, at);
        if (n == 0)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || !WriteWhole(to, chunk, static_cast<size_t>(n)))
            return false;
        at += n;
    }
}

// Puts `text`, then (when `spoolFollows`) the rest of `spool`, in a new file of the spool
// folder read from its start, which becomes `spool`; false (nothing changed) when the folder
// cannot take them.
bool MoveAnswerToFile(std::string& text, TFileHandle& spool, bool spoolFollows, const std::string& folder)
{
    TFileHandle file(OpenSpoolFile(folder));
    if (!file.Valid() || !WriteWhole(file.Fd(), text.data(), text.size()) ||
        (spoolFollows && spool.Valid() && !AppendFile(file.Fd(), spool.Fd())) || ::lseek(file.Fd(), 0, SEEK_SET) != 0)
        return false;
    spool = std::move(file);
    std::string().swap(text);
    return true;
}

// Takes room in memory for what of an answer waits there while it goes out: its text, and
// its spool where the folder could not take it. Beyond the bound of such room, the text moves
// to the spool folder ahead of the rest of the body (`spoolFollows` then holds); an answer
// that can wait nowhere else takes its room beyond the bound, which holds back new runs until
// answers have gone out. Returns the room taken for the text.
std::int64_t HoldAnswerRoom(TCGIHeldAnswer& held, TNetHTTPResponseInfo& response, TCGIProcessResult& result,
                            bool& spoolFollows, const std::string& folder)
{
    // why: the text was cut from a longer buffer; what it does not use is given back first.
    response.ContentText.shrink_to_fit();
    const auto text = static_cast<std::int64_t>(response.ContentText.empty() ? 0 : response.ContentText.capacity());
    struct stat info {};
    const std::int64_t spool = spoolFollows && result.OutputSpoolInMemory && result.OutputSpool.Valid() &&
                                       ::fstat(result.OutputSpool.Fd(), &info) == 0
                                   ? static_cast<std::int64_t>(info.st_size)
                                   : 0;
    if (text + spool == 0 || held.Reserve(text + spool))
        return text;
    if (!result.OutputSpoolInMemory &&
        MoveAnswerToFile(response.ContentText, result.OutputSpool, spoolFollows, folder)) {
        spoolFollows = true;
        return 0;
    }
    held.Reserve(text + spool, true);
    return text;
}

} // namespace

std::int64_t TNetCGIRunner::RunCGI(const std::string& executable, THTTPConnectionThread& thread,
                                  TNetHTTPRequestInfo& request, TNetHTTPResponseInfo& response,
                                  const std::string& documentRoot, const std::string& pathInfo)
{
    if (BeforeExecute)
        BeforeExecute(this);
    THTTPConnection& connection = thread.Connection();
    TCGIRunContext context;
    context.Executable = executable;
    context.DocumentRoot = documentRoot;
    if (!MapDocumentToPath(documentRoot, request.Document, context.ScriptPath))
        throw Exception("The document lies outside the document root");
    context.PathInfo = pathInfo;
    context.LocalIP = connection.LocalIP();
    context.LocalPort = connection.LocalPort();
    context.RemoteHost = RemoteHostName(request.RemoteIP);
    if (const TNetHTTPServer* server = Server()) {
        context.HasServer = true;
        context.ServerSoftware = server->ServerSoftware;
    }
    context.PHPSupport = PHPSupport;
    context.PHPIniPath = PHPIniPath();
    context.ServerAdmin = ServerAdmin;

    using Clock = std::chrono::steady_clock;
    const auto timeOut = std::chrono::milliseconds(std::max(0, TimeOut()));
    // why: a client that sends a head and holds back its body must not hold an interpreter
    // slot. The bodies held meanwhile are bounded together by the bytes that came.
    TCGIBodyRoom bodyRoom(FSlots);
    if (!connection.ReceiveBody([&bodyRoom](std::int64_t bytes) { return bodyRoom.Add(bytes); })) {
        const THTTPConnection::TBodyFailure failure = connection.BodyFailure();
        if (THTTPConnection::StatusOfBodyFailure(failure) == 0) {
            connection.Close();
            return -1;
        }
        Answer(THTTPConnection::StatusOfBodyFailure(failure), THTTPConnection::PageOfBodyFailure(failure), response);
        return response.ContentLength;
    }
    switch (FSlots.Acquire(Clock::now() + timeOut, [&connection] { return connection.PeerGone(); })) {
    case TCGIRunSlots::TTurn::Granted:
        break;
    case TCGIRunSlots::TTurn::Cancelled:
        connection.Close();
        return -1;
    case TCGIRunSlots::TTurn::Refused:
        Answer(500, TimeOutMsg, response);
        return response.ContentLength;
    case TCGIRunSlots::TTurn::QueueFull:
    case TCGIRunSlots::TTurn::TimedOut:
        Answer(503, StatusPageText(503), response);
        return response.ContentLength;
    }
    TCGIRunSlot slot(FSlots);

    TCGIProcessRequest run;
    run.Executable = executable;
    run.Environment = BuildCGIEnvironment(request, context);
    // why: with cgi.fix_pathinfo=0 (a common hardened php.ini) php-cgi runs the file that
    // PATH_TRANSLATED names, which with a path info nobody checked; whatever the ini says, only
    // the checked script may run.
    if (PHPSupport)
        run.Arguments = {"-d", "cgi.fix_pathinfo=1"};
    TBodyInput body(connection, request.QueryParams);
    run.InputSource = &body;
    run.ClientFd = connection.Fd();
    run.ClientStillThere = [&connection] { return !connection.PeerGone(); };
    run.TimeOut = timeOut;
    if (const TNetHTTPServer* server = Server())
        run.SpoolFolder = server->SpoolFolder;
    TCGIProcessResult result = RunCGIProcess(run, FGroups);
    // why: the run is over and its output whole (or it failed), so the answer holds no
    // interpreter while it goes out: clients that read slowly, or not at all, hold none. What
    // it holds instead (memory, a file) is bounded below.
    slot.Release();
    connection.DropReceivedBody();
    // why: pipes fail for a reason of the system's (mostly no descriptors left); its message
    // goes in the 500 answer, so the page says what ran out.
    if (result.PipeFailed)
        RaiseLastOSError(result.StartError);
    if (!result.ErrorOutput.empty() && OnErrorOutput)
        OnErrorOutput(context.ScriptPath, result.ErrorOutput);
    NoteSpool(result, run.SpoolFolder);
    bool bodyGoesOn = false;
    if (result.ClientGone)
        connection.Close();
    else if (result.OutputLost)
        Answer(507, StatusPageText(507, "The temporary folder could not take the script's output, nor could memory."),
               response);
    else if (result.StartError != 0 || result.TimedOut || (result.Killed && !result.OutputEnded) ||
             result.OutputTooLarge)
        Answer(500, TimeOutMsg, response);
    else
        bodyGoesOn = SendCGIOutput(std::move(result.Output), result.ErrorOutput, result.ExitCode != 0, response,
                                   result.OutputSize);
    // The standard error has been told and shown; it does not wait with the answer.
    std::string().swap(result.ErrorOutput);
    // The script's own answer (its header has gone out) goes on with what waited in the spool.
    bool spoolFollows = bodyGoesOn && response.HeaderHasBeenWritten() && !result.ClientGone && !response.NoBody;
    if (response.NoBody)
        std::string().swap(response.ContentText);
    TCGIHeldAnswer held(FSlots);
    const std::int64_t textBytes = HoldAnswerRoom(held, response, result, spoolFollows, run.SpoolFolder);
    if (AfterExecute && result.PipesMade)
        AfterExecute(this);
    // why: a slow but steady reader gets the whole answer; one that takes nothing for the
    // time-out, or takes it slower than the server's minimum rate, is cut off (with a reset,
    // so that it cannot take the cut answer for a whole one).
    connection.SetWriteTimeOut(static_cast<int>(timeOut.count()));
    response.WriteContent();
    std::string().swap(response.ContentText);
    held.Release(textBytes);
    if (spoolFollows && result.OutputSpool.Valid()) {
        char chunk[65536];
        ssize_t n;
        while ((n = ::read(result.OutputSpool.Fd(), chunk, sizeof chunk)) > 0 &&
               response.WriteBody(std::string_view(chunk, static_cast<size_t>(n)))) {
        }
        if (n < 0)
            connection.Abort();
    }
    return result.ClientGone ? -1 : response.ContentLength;
}
