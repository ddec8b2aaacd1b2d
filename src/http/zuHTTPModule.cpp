// The HTTP server module: start, stop, port stepping and the request handler.

#include "http/zuHTTPModule.h"

#include "projects/zuCurrentProject.h"
#include "http/zuHttpPaths.h"
#include "http/zuHttpRequest.h"
#include "http/zuHttpResponse.h"
#include "run/zuPHPErrorLog.h"
#include "settings/zuSettings.h"

#include "Platform/files/FileNames.h"
#include "Platform/text/Format.h"
#include "Platform/text/TextUtils.h"
#include "SrcEdit/Source/highlighters/SrcEditHighlighterPhp.h"

#include <QDebug>

#include <algorithm>
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

THTTPModule* HTTPModule = nullptr;

namespace {

constexpr std::string_view CacheControlValue = "no-store, no-cache, must-revalidate";

// The type a file goes out with: text in UTF-8 says so, as PHP's own server says it.
std::string SentTypeOfFile(const std::string& path)
{
    std::string type = MimeTypeOfFile(path);
    if (StartsText("text/", type) && type.find(';') == std::string::npos)
        type += "; charset=UTF-8";
    return type;
}

bool IsRegularFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsLoopbackAddress(const sockaddr* address)
{
    if (address->sa_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr) >> 24) == 127;
    if (address->sa_family == AF_INET6) {
        const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
        return IN6_IS_ADDR_LOOPBACK(&a) || (IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127);
    }
    return false;
}

// Splits "name", "name:port", "[v6]" or "[v6]:port" into the name (brackets removed); false
// for anything else.
bool HostName(std::string_view host, std::string& name)
{
    std::string_view port;
    if (!host.empty() && host.front() == '[') {
        const size_t close = host.find(']');
        if (close == std::string_view::npos)
            return false;
        name = std::string(host.substr(1, close - 1));
        const std::string_view rest = host.substr(close + 1);
        if (!rest.empty() && rest.front() != ':')
            return false;
        port = rest.empty() ? rest : rest.substr(1);
    } else {
        const size_t colon = host.find(':');
        name = std::string(host.substr(0, colon));
        if (colon != std::string_view::npos)
            port = host.substr(colon + 1);
        if (port.find(':') != std::string_view::npos)
            return false;
    }
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    if (!name.empty() && name.back() == '.')
        name.pop_back();
    return !name.empty();
}

bool IsExecutableFile(const std::string& path)
{
    return !path.empty() && IsRegularFile(path) && ::access(path.c_str(), X_OK) == 0;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// why: the browser and the request may escape an address differently ("%20" or " ",
// "%7E" or "~"); decoded, both name the same page.
std::string PercentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const int high = text[i] == '%' && i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
        if (low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The Content-Type the answer went out with: the server's, else the script's own line.
std::string SentContentType(const TNetHTTPResponseInfo& response)
{
    if (!response.ContentType.empty())
        return response.ContentType;
    for (const std::string& line : response.CustomHeaders) {
        const size_t colon = line.find(':');
        if (colon != std::string::npos && SameText(Trim(line.substr(0, colon)), "Content-Type"))
            return Trim(line.substr(colon + 1));
    }
    return {};
}

} // namespace

bool IsRecordedPageType(std::string_view contentType)
{
    const std::string type = LowerCase(Trim(contentType.substr(0, contentType.find(';'))));
    return type == "text/html" || type == "application/xhtml+xml" || type == "text/plain" || type == "text/xml" ||
           type == "application/xml";
}

std::string SentPageKey(std::string_view host, std::string_view target)
{
    if (host.empty())
        return {};
    return LowerCase(host) + PercentDecoded(target.substr(0, target.find('#')));
}

std::string SentPageKeyOfURL(std::string_view url)
{
    constexpr std::string_view scheme = "http://";
    if (url.size() < scheme.size() || !SameText(url.substr(0, scheme.size()), scheme))
        return {};
    url.remove_prefix(scheme.size());
    url = url.substr(0, url.find('#'));
    const size_t end = url.find_first_of("/?");
    std::string_view authority = url.substr(0, end);
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string target(end == std::string_view::npos ? std::string_view() : url.substr(end));
    if (target.empty() || target.front() == '?')
        target.insert(0, "/");
    return SentPageKey(authority, target);
}

std::uint64_t TSentPages::Begin(const std::string& key, const std::string& contentType, bool recorded)
{
    const std::lock_guard lock(FLock);
    std::erase_if(FEntries, [&key](const TEntry& entry) { return entry.Key == key; });
    if (!recorded)
        return 0;
    if (FEntries.size() >= MaxPages)
        FEntries.pop_front();
    TEntry& entry = FEntries.emplace_back();
    entry.Key = key;
    entry.Answer = ++FLastAnswer;
    entry.Page.ContentType = contentType;
    return entry.Answer;
}

void TSentPages::Append(std::uint64_t answer, std::string_view bytes)
{
    const std::lock_guard lock(FLock);
    const auto entry = std::find_if(FEntries.begin(), FEntries.end(),
                                    [answer](const TEntry& each) { return each.Answer == answer; });
    if (entry == FEntries.end())
        return;
    TSentPage& page = entry->Page;
    page.SentSize += bytes.size();
    if (page.Body.size() < MaxPageSize)
        page.Body.append(bytes.substr(0, MaxPageSize - page.Body.size()));
}

std::optional<TSentPage> TSentPages::Find(const std::string& key) const
{
    if (key.empty())
        return std::nullopt;
    const std::lock_guard lock(FLock);
    for (const TEntry& entry : FEntries)
        if (entry.Key == key)
            return entry.Page;
    return std::nullopt;
}

void TSentPages::Clear()
{
    const std::lock_guard lock(FLock);
    FEntries.clear();
}

bool ResolvesToLoopback(const std::string& hostName)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (hostName.empty() || ::getaddrinfo(hostName.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    bool loopback = true;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next)
        loopback = loopback && entry->ai_addr && IsLoopbackAddress(entry->ai_addr);
    ::freeaddrinfo(found);
    return loopback;
}

bool HostHeaderAllowed(std::string_view host, std::string_view projectHost,
                       const std::function<bool(const std::string&)>& resolvesToLoopback)
{
    if (host.empty())
        return true;
    std::string name;
    if (!HostName(host, name))
        return false;
    in6_addr v6{};
    const bool isV6 = ::inet_pton(AF_INET6, name.c_str(), &v6) == 1;
    // A bracketed host is an IPv6 address or nothing.
    if (host.front() == '[' && !isV6)
        return false;
    if (SameText(name, "localhost"))
        return true;
    in_addr v4{};
    if (::inet_pton(AF_INET, name.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    if (isV6) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = v6;
        return IsLoopbackAddress(reinterpret_cast<const sockaddr*>(&address));
    }
    std::string project(projectHost);
    if (!project.empty() && project.back() == '.')
        project.pop_back();
    return !project.empty() && SameText(name, project) && resolvesToLoopback && resolvesToLoopback(name);
}

THTTPModule::THTTPModule()
{
    TServerValues values;
    values.PHPFilter = TSrcPHPSyn::BuiltInFilter;
    FValues = std::make_shared<const TServerValues>(std::move(values));
    // The runner's and the server's own defaults hold the module's messages, administrator and
    // server name.
    CGIRunner.SetServer(&HTTPServer);
    CGIRunner.SetTimeOut(30000);
    CGIRunner.OnErrorOutput = [this](const std::string& scriptPath, const std::string& text) {
        if (OnErrorOutput)
            OnErrorOutput(scriptPath, text);
        else if (const std::string log = Snapshot()->ErrorLog; log.empty() || !AppendPHPErrors(log, text))
            qWarning("PHP (%s): %s", scriptPath.c_str(), text.c_str());
    };
    // The server's own messages go where the Server Logs window shows the PHP errors.
    CGIRunner.OnServerMessage = [this](const std::string& text) {
        const std::string line = HTTPServer.ServerSoftware + ": " + text;
        if (const std::string log = Snapshot()->ErrorLog; log.empty() || !AppendPHPErrors(log, line))
            qWarning("%s", line.c_str());
    };
    HTTPServer.SetDefaultPort(Settings::HTTPServer::Port.Default);
    HTTPServer.SetTerminateWaitTime(30000);
    HTTPServer.SetOnCommandGet([this](THTTPConnectionThread& thread, TNetHTTPRequestInfo& request,
                                      TNetHTTPResponseInfo& response) {
        HTTPServerCommandGet(thread, request, response);
    });
}

THTTPModule::~THTTPModule()
{
    DataModuleDestroy();
    // invariant: no connection thread outlives what it reads here.
    HTTPServer.WaitForThreads();
}

void THTTPModule::DataModuleCreate(const TIniFileEx& settings, TCurrentProject& project, const std::string& interpreter,
                                   const std::string& dataFolder)
{
    // No keep-alive and a reusable address need no settings: TNetHTTPServer always closes
    // after an answer and always binds over lingering connections of an earlier run.
    HTTPServer.SetDefaultPort(Settings::HTTPServer::Port.Read(settings));
    CGIRunner.SetPHPIniPath(Settings::Environment::INI.Read(settings));
    const long long timeOut = static_cast<long long>(Settings::HTTPServer::TimeOut.Read(settings)) * 1000;
    CGIRunner.SetTimeOut(static_cast<int>(std::clamp<long long>(timeOut, 0, INT_MAX)));

    UpdateServerValues([&](TServerValues& values) {
        values.IndexFiles = Settings::HTTPServer::IndexFiles.Read(settings);
        values.PHPExecutable = CGIExecutableFor(interpreter);
        values.DataFolder = IncludeTrailingPathDelimiter(dataFolder);
        values.ErrorLog = PHPErrorLogFile(settings);
    });
    SetDocumentRootSource([&project] { return project.DocumentRoot(); });
    project.OnRestartServer = [this](bool start) {
        const std::string host = ProjectHostSource ? ProjectHostSource() : std::string();
        UpdateServerValues([&](TServerValues& values) { values.ProjectHost = host; });
        RestartServer(start);
    };
    FProject = &project;

    TGUID saved;
    if (!TryStringToGUID(Settings::Application::Project.Read(settings), saved))
        saved = NullGUID;
    project.OpenProject(saved);
}

void THTTPModule::DataModuleDestroy()
{
    HTTPServer.SetOnCommandGet(nullptr);
    CGIRunner.SetServer(nullptr);
    if (FProject) {
        FProject->OnRestartServer = nullptr;
        FProject = nullptr;
    }
    RestartServer(false);
}

void THTTPModule::RestartServer(bool start)
{
    // why: after a restart the port may belong to another server; its pages are not ours.
    FSentPages->Clear();
    if (HTTPServer.Active()) {
        // why: only the interpreters this server started are ended, each with its whole process
        // tree, so a script's own children go too and nobody else's processes are touched.
        CGIRunner.EndRuns();
        // Deactivating closes every connection under the lock of the thread list, then waits.
        try {
            HTTPServer.SetActive(false);
        } catch (...) {
        }
    }
    if (!start)
        return;
    CGIRunner.AllowRuns();
    for (;;) {
        try {
            HTTPServer.SetActive(true);
            return;
        } catch (const std::exception&) {
            const int port = HTTPServer.DefaultPort();
            if (port >= 65535)
                return;
            HTTPServer.SetDefaultPort(port + 1);
        }
    }
}

std::shared_ptr<const TServerValues> THTTPModule::Snapshot() const
{
    const std::lock_guard lock(FValuesLock);
    return FValues;
}

TServerValues THTTPModule::ServerValues() const
{
    return *Snapshot();
}

void THTTPModule::SetServerValues(const TServerValues& values)
{
    auto snapshot = std::make_shared<const TServerValues>(values);
    const std::lock_guard lock(FValuesLock);
    FValues = std::move(snapshot);
}

void THTTPModule::UpdateServerValues(const std::function<void(TServerValues&)>& change)
{
    TServerValues values = ServerValues();
    change(values);
    SetServerValues(values);
}

void THTTPModule::SetDocumentRootSource(std::function<std::string()> source)
{
    auto shared = source ? std::make_shared<const std::function<std::string()>>(std::move(source)) : nullptr;
    const std::lock_guard lock(FValuesLock);
    FDocumentRoot = std::move(shared);
}

std::optional<TSentPage> THTTPModule::SentPage(const std::string& url) const
{
    return FSentPages->Find(SentPageKeyOfURL(url));
}

void THTTPModule::RecordBody(const TNetHTTPRequestInfo& request, TNetHTTPResponseInfo& response) const
{
    std::string key = SentPageKey(request.Host(), request.URI);
    if (key.empty())
        return;
    response.OnBodySent = [pages = FSentPages, key = std::move(key), answer = std::uint64_t{0},
                           started = false](const TNetHTTPResponseInfo& sent, std::string_view bytes) mutable {
        if (!started) {
            started = true;
            const std::string type = SentContentType(sent);
            answer = pages->Begin(key, type, IsRecordedPageType(type));
        }
        if (answer != 0 && !bytes.empty())
            pages->Append(answer, bytes);
    };
}

void THTTPModule::RefuseRequest(THTTPConnectionThread& thread, TNetHTTPResponseInfo& response,
                                const TServerValues& values)
{
    response.SetResponseNo(403);
    response.ContentType = "text/html; charset=UTF-8";
    HTTPServer.ServeFile(thread, response, values.DataFolder + "AccessDenied.html");
}

void THTTPModule::AnswerNotFound(THTTPConnectionThread& thread, TNetHTTPResponseInfo& response,
                                 const TServerValues& values)
{
    response.SetResponseNo(404);
    response.ContentType = "text/html; charset=UTF-8";
    HTTPServer.ServeFile(thread, response, values.DataFolder + "NotFound.html");
}

void THTTPModule::HTTPServerCommandGet(THTTPConnectionThread& thread, TNetHTTPRequestInfo& request,
                                       TNetHTTPResponseInfo& response)
{
    response.CacheControl = std::string(CacheControlValue);
    RecordBody(request, response);
    std::shared_ptr<const TServerValues> values;
    std::shared_ptr<const std::function<std::string()>> rootSource;
    {
        const std::lock_guard lock(FValuesLock);
        values = FValues;
        rootSource = FDocumentRoot;
    }
    // invariant: no byte of a project reaches a page whose address names a foreign host.
    if (!HostHeaderAllowed(request.Host(), values->ProjectHost, HostResolvesToLoopback)) {
        RefuseRequest(thread, response, *values);
        return;
    }
    const std::string root = IncludeTrailingPathDelimiter(rootSource ? (*rootSource)() : std::string());

    // invariant: no dot segment is left to reach PATH_INFO, and nothing that climbs above the
    // root is answered.
    std::string document;
    if (!RemoveDotSegments(request.Document, document)) {
        RefuseRequest(thread, response, *values);
        return;
    }
    request.Document = std::move(document);
    std::string path;
    // why: containment is decided before existence, so that the answer never tells whether a
    // file outside the root exists.
    if (!MapDocumentToPath(root, request.Document, path) || !NearestExistingInsideRoot(root, path)) {
        RefuseRequest(thread, response, *values);
        return;
    }
    std::string pathInfo;
    TPathKind kind = KindOfPath(path);
    if (kind == TPathKind::Folder) {
        kind = TPathKind::Missing;
        for (const std::string& item : SplitIndexFiles(values->IndexFiles)) {
            const std::string candidate = IncludeTrailingPathDelimiter(path) + item;
            if (!item.empty() && IsRegularFile(candidate)) {
                path = candidate;
                kind = TPathKind::File;
                if (request.Document.empty() || request.Document.back() != '/')
                    request.Document += '/';
                request.Document += item;
                break;
            }
        }
    } else if (kind == TPathKind::Missing || (kind == TPathKind::File && EndsText("/", request.Document))) {
        // why: "/index.php/2026/post/" runs index.php with the rest as PATH_INFO, as routers
        // and permalinks expect; the containment checks below apply to the script alike.
        std::string scriptDocument, scriptPath;
        kind = TPathKind::Missing;
        if (SplitPathInfo(root, request.Document, scriptDocument, scriptPath, pathInfo) &&
            IsFileInFilter(scriptPath, values->PHPFilter)) {
            request.Document = std::move(scriptDocument);
            path = std::move(scriptPath);
            kind = TPathKind::File;
        }
    }
    // why: a 403 for what does not exist tells browsers and crawlers that the page is there and
    // forbidden; a missing page is a 404.
    if (kind == TPathKind::Missing) {
        AnswerNotFound(thread, response, *values);
        return;
    }
    std::string resolved;
    // invariant: nothing outside the root is ever answered, whichever links lead there.
    if (kind != TPathKind::File || !ResolveInsideRoot(root, path, resolved) || ::access(resolved.c_str(), R_OK) != 0) {
        RefuseRequest(thread, response, *values);
        return;
    }

    const bool isScript = IsFileInFilter(path, values->PHPFilter);
    // why: a script's answer is what it prints, so HEAD on a script runs it as GET would (php -S
    // does the same); the script's own source size and type would give the browser wrong headers
    if (!isScript && request.Command == "HEAD") {
        const int fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        const bool readable = fd >= 0 && ::fstat(fd, &info) == 0;
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        if (!readable)
            throw EFOpenError(Format("Cannot open file \"%s\". %s", {path, SysErrorMessage(error)}));
        response.SetResponseNo(200);
        response.ContentType = SentTypeOfFile(resolved);
        response.ContentLength = info.st_size;
        return;
    }

    if (!isScript) {
        if (request.Command != "GET" && request.Command != "POST") {
            response.SetResponseNo(501);
            response.ContentText = StatusPageText(501);
            return;
        }
        response.SetResponseNo(200);
        // why: browsers refuse style sheets and scripts sent under a wrong type.
        response.ContentType = SentTypeOfFile(resolved);
        HTTPServer.ServeFile(thread, response, resolved);
        return;
    }
    if (IsExecutableFile(values->PHPExecutable)) {
        CGIRunner.RunCGI(values->PHPExecutable, thread, request, response, root, pathInfo);
        return;
    }
    // why: a missing interpreter is a server failure, not a page that loaded.
    response.SetResponseNo(500);
    response.ContentType = "text/html";
    HTTPServer.ServeFile(thread, response, values->DataFolder + "NotFound.html");
}
