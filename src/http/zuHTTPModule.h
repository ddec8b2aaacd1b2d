#pragma once
// THTTPModule: the program's own web server. It owns the HTTP server and the CGI runner,
// configures them from the settings, starts and stops the server (stepping to the next port
// when one is taken), and answers each request from the current project's document root:
// index files for folders, PHP files through the CGI runner for every method (also with a
// path after the script's name, PATH_INFO), other files as they are; 404 for what is not
// there, 403 for what lies outside the root or may not be read.
//
// The request handler runs on the server's connection threads. The values it needs that the
// GUI thread owns reach it as an immutable snapshot (TServerValues) that the GUI thread
// replaces; each request takes one snapshot at its start. The document root comes from the
// current project, which serves it safely to any thread.
//
// Requests whose Host header names a foreign host are refused like a missing file, so that a
// web page whose name was rebound to 127.0.0.1 cannot read the project's pages.

#include "http/zuCGIRunner.h"
#include "app/zuConstants.h"
#include "http/zuHttpServer.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

class TIniFileEx;
class TCurrentProject;

struct TServerValues {
    // [HTTPServer] IndexFiles.
    std::string IndexFiles{sDefaultIndexFiles};
    // The PHP highlighter's DefaultFilter: which files run through the interpreter.
    std::string PHPFilter;
    // The interpreter started for PHP files (see CGIExecutableFor).
    std::string PHPExecutable;
    // The data folder with its "/": "AccessDenied.html" and "NotFound.html".
    std::string DataFolder;
    // The host named by the current project's local URL ("" for none): requests may name it
    // in their Host header when it resolves to the loopback address.
    std::string ProjectHost;
    // The log the interpreter's standard error goes to when OnErrorOutput is unset, and the
    // server's own messages ("": the program's log).
    std::string ErrorLog;
};

// Whether a request's Host header lets it reach the server. A web page that a DNS name
// rebound to 127.0.0.1 still names its own host there, so only these pass: no Host header,
// "localhost", an IPv4 address of the loopback range and "[::1]", each with or without a
// port; and `projectHost` when `resolvesToLoopback` says its every address is a loopback one.
bool HostHeaderAllowed(std::string_view host, std::string_view projectHost,
                       const std::function<bool(const std::string&)>& resolvesToLoopback);
// True when the name resolves, and only to loopback addresses.
bool ResolvesToLoopback(const std::string& hostName);

// A page's body as the server sent it.
struct TSentPage {
    // The answer's Content-Type ("" when it had none).
    std::string ContentType;
    // The body's first bytes, at most TSentPages::MaxPageSize of them.
    std::string Body;
    // The bytes the body had in all.
    std::uint64_t SentSize = 0;
    bool Cut() const { return SentSize > Body.size(); }
};

// The bodies of the last pages the server sent, the last answer for each address, so the
// browser panel can show a page's source as it was sent without asking for it again (which
// would run its script again). Only documents are kept (IsRecordedPageType); each is cut at
// MaxPageSize and the oldest go beyond MaxPages. Connection threads write, the GUI thread reads.
class TSentPages {
public:
    static constexpr size_t MaxPages = 8;
    static constexpr size_t MaxPageSize = size_t(4) << 20;

    // An answer for `key` starts: with `recorded` its body replaces the one kept for the key
    // and the answer's number (never 0) is returned; else the key's record goes and 0 is.
    std::uint64_t Begin(const std::string& key, const std::string& contentType, bool recorded);
    // More of answer `answer`'s body; nothing once a later answer for its key began.
    void Append(std::uint64_t answer, std::string_view bytes);
    std::optional<TSentPage> Find(const std::string& key) const;
    void Clear();

private:
    struct TEntry {
        std::string Key;
        std::uint64_t Answer = 0;
        TSentPage Page;
    };
    mutable std::mutex FLock;
    std::deque<TEntry> FEntries; // oldest first
    std::uint64_t FLastAnswer = 0;
};

// Whether answers of this type are kept: the documents a page shows (HTML, XHTML, plain text,
// XML), not style sheets, scripts or pictures.
bool IsRecordedPageType(std::string_view contentType);
// The key of a request by its Host header and request target: host in lower case, target
// percent-decoded without its fragment; "" without a host.
std::string SentPageKey(std::string_view host, std::string_view target);
// The key of the requests for an address ("http://host:port/target"); "" for any other.
std::string SentPageKeyOfURL(std::string_view url);

class THTTPModule {
public:
    THTTPModule();
    // DataModuleDestroy: the server stops before the module goes.
    ~THTTPModule();
    THTTPModule(const THTTPModule&) = delete;
    THTTPModule& operator=(const THTTPModule&) = delete;

    TNetHTTPServer HTTPServer;
    TNetCGIRunner CGIRunner;

    // Start-up: port, php.ini path and time-out from `settings`, the server values from the
    // settings, the interpreter setting and the data folder; then opens the project saved in
    // [Application] Project, which starts or stops the server. The PHP filter is the PHP
    // highlighter's built-in one until the editor module sets its own (UpdateServerValues).
    void DataModuleCreate(const TIniFileEx& settings, TCurrentProject& project, const std::string& interpreter,
                          const std::string& dataFolder);
    // Unhooks the handler and the runner and stops the server.
    void DataModuleDestroy();

    // Stops the server when it runs (ending the CGI runs it started and closing every
    // connection); then, with `start`, binds 127.0.0.1 at DefaultPort, stepping up one port
    // at a time while the bind fails (the server stays stopped after 65535). GUI thread.
    void RestartServer(bool start);

    bool Active() const { return HTTPServer.Active(); }
    // The port the run URLs use: DefaultPort, which is the bound port while the server runs.
    int BoundPort() const { return HTTPServer.DefaultPort(); }

    // The snapshot the next requests take; GUI thread.
    TServerValues ServerValues() const;
    void SetServerValues(const TServerValues& values);
    void UpdateServerValues(const std::function<void(TServerValues&)>& change);

    // Where requests take the document root (with its trailing "/"); must be safe to call
    // from any thread. DataModuleCreate points it at the current project.
    void SetDocumentRootSource(std::function<std::string()> source);

    // The interpreter's standard error of each run, with the script's path; called on a
    // connection thread, so it must be set before the server starts. Unset: appended to the
    // ErrorLog of the server values, or without one written to the program's log.
    std::function<void(const std::string& scriptPath, const std::string& text)> OnErrorOutput;

    // The host of the current project's local URL; asked each time a project opens (before the
    // server starts or stops). Unset: no project host is allowed.
    std::function<std::string()> ProjectHostSource;
    // How the project host is checked; called on connection threads, so set it before the
    // server starts.
    std::function<bool(const std::string& hostName)> HostResolvesToLoopback = ResolvesToLoopback;

    // The body this server last sent for the page at `url`; none when it sent none that it
    // keeps, or the server stopped since. GUI thread.
    std::optional<TSentPage> SentPage(const std::string& url) const;

    // OnCommandGet: one request, on a connection thread.
    void HTTPServerCommandGet(THTTPConnectionThread& thread, TNetHTTPRequestInfo& request,
                              TNetHTTPResponseInfo& response);

private:
    std::shared_ptr<const TServerValues> Snapshot() const;
    void RefuseRequest(THTTPConnectionThread& thread, TNetHTTPResponseInfo& response, const TServerValues& values);
    void AnswerNotFound(THTTPConnectionThread& thread, TNetHTTPResponseInfo& response, const TServerValues& values);
    // Has the body of the answer recorded as it goes out.
    void RecordBody(const TNetHTTPRequestInfo& request, TNetHTTPResponseInfo& response) const;

    TCurrentProject* FProject = nullptr;
    mutable std::mutex FValuesLock;
    std::shared_ptr<const TServerValues> FValues;
    std::shared_ptr<const std::function<std::string()>> FDocumentRoot;
    // why: shared with the answers' recorders, which may outlive a handler call.
    const std::shared_ptr<TSentPages> FSentPages = std::make_shared<TSentPages>();
};

// The program's one module, set by whoever creates it (null before and after).
extern THTTPModule* HTTPModule;
