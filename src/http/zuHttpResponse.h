#pragma once
// TNetHTTPResponseInfo: the answer that the internal HTTP server's handler fills, and how it
// goes on the wire: status line, standard header lines, the script's own header lines, body.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TNetHTTPResponseInfo {
public:
    // Sends bytes to the client; false once the client has gone.
    using TWriter = std::function<bool(std::string_view bytes)>;

    explicit TNetHTTPResponseInfo(TWriter writer = {});

    // Setting the status code also sets the standard reason text.
    int ResponseNo() const { return FResponseNo; }
    void SetResponseNo(int code);
    const std::string& ResponseText() const { return FResponseText; }

    // A fresh answer is "text/html"; an empty type sends no Content-Type line.
    std::string ContentType = "text/html";
    // -1: no Content-Length line (the body ends when the connection closes).
    std::int64_t ContentLength = -1;
    std::string ContentText;
    std::string CacheControl;
    std::string ServerSoftware;
    // The script's header lines, as it wrote them.
    std::vector<std::string> RawHeaders;
    // Lines sent after the standard ones.
    std::vector<std::string> CustomHeaders;
    // An answer to HEAD: the header goes out, no body byte does.
    bool NoBody = false;
    // Sees the body as it goes out, each part before it is sent: first when the header goes
    // (with the body's first bytes, perhaps none), then each later part. Never called for an
    // answer without a body.
    std::function<void(const TNetHTTPResponseInfo& answer, std::string_view bytes)> OnBodySent;

    // The header block that WriteHeader sends. A body text without a set length gets its
    // length.
    std::string HeaderText();
    // Sends the header once, with the first bytes of the body when given (one write for
    // both); later calls do nothing.
    void WriteHeader(std::string_view bodyStart = {});
    bool HeaderHasBeenWritten() const { return FHeaderWritten; }
    // Bytes after the header; false once the client has gone.
    bool WriteBody(std::string_view bytes);
    // The header unless it was written, then the body text; once (later calls do nothing).
    void WriteContent();
    // Whether the answer went out as its header announced it: false once a write failed, or
    // when fewer body bytes went out than its Content-Length line said. The connection of an
    // answer that did not is ended with a reset.
    bool Whole() const;

private:
    TWriter FWriter;
    int FResponseNo = 200;
    std::string FResponseText = "OK";
    bool FHeaderWritten = false;
    bool FContentWritten = false;
    // The Content-Length the header announced (-1 for none), and the body bytes sent.
    std::int64_t FAnnouncedLength = -1;
    std::int64_t FBodySent = 0;
    bool FWriteFailed = false;
};

// A moment as HTTP dates it: "Sun, 06 Nov 1994 08:49:37 GMT".
std::string HttpDate(std::chrono::system_clock::time_point when);
// The standard reason text of a status code ("Unknown" for codes without one).
std::string_view ReasonText(int code);
// The small page the server answers with when it refuses a request itself: code and reason.
std::string StatusPageText(int code);
// The same with a sentence that says why.
std::string StatusPageText(int code, std::string_view explanation);
// `text` with the characters that HTML gives a meaning (& < > " ') written as references.
std::string HTMLEscaped(std::string_view text);
