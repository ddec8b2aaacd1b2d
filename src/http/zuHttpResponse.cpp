// The answer of the internal HTTP server.

#include "http/zuHttpResponse.h"

#include <cstdio>
#include <ctime>
#include <utility>

// Maps a status code to its standard reason text; any code not listed, such as 418, gives
// "Unknown", and SetResponseNo copies that text into the status line.
std::string_view ReasonText(int code)
{
    switch (code) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 507: return "Insufficient Storage";
    default: return "Unknown";
    }
}

std::string HttpDate(std::chrono::system_clock::time_point when)
{
    static constexpr const char* Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The English day and month names come from the two tables, so the date text does not depend
    // on the locale.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[40];
    // The modulo keeps both table indexes in range; a normal date fills 29 of the 40 bytes.
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", Days[utc.tm_wday % 7], utc.tm_mday,
                  Months[utc.tm_mon % 12], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

TNetHTTPResponseInfo::TNetHTTPResponseInfo(TWriter writer) : FWriter(std::move(writer)) {}

void TNetHTTPResponseInfo::SetResponseNo(int code)
{
    FResponseNo = code;
    FResponseText = std::string(ReasonText(code));
}

// Besides building the text, this fills in ContentLength from ContentText when no length was set:
// with ContentLength -1 and a 120-byte ContentText, the line reads "Content-Length: 120".
std::string TNetHTTPResponseInfo::HeaderText()
{
    if (ContentLength < 0 && !ContentText.empty())
        ContentLength = static_cast<std::int64_t>(ContentText.size());
    // Every answer says HTTP/1.1 and closes the connection, so a body without a length ends when
    // the socket closes.
    std::string text = "HTTP/1.1 " + std::to_string(FResponseNo) + " " + FResponseText + "\r\n";
    text += "Connection: close\r\n";
    if (!ContentType.empty())
        text += "Content-Type: " + ContentType + "\r\n";
    if (ContentLength >= 0)
        text += "Content-Length: " + std::to_string(ContentLength) + "\r\n";
    if (!CacheControl.empty())
        text += "Cache-control: " + CacheControl + "\r\n";
    if (!ServerSoftware.empty())
        text += "Server: " + ServerSoftware + "\r\n";
    // why: HTTP asks an origin server with a clock to date its answers; caches and clients
    // reckon ages from it.
    text += "Date: " + HttpDate(std::chrono::system_clock::now()) + "\r\n";
    // CustomHeaders go out verbatim after the standard lines; RawHeaders are not written here.
    for (const std::string& line : CustomHeaders)
        text += line + "\r\n";
    text += "\r\n";
    return text;
}

void TNetHTTPResponseInfo::WriteHeader(std::string_view bodyStart)
{
    if (FHeaderWritten)
        return;
    FHeaderWritten = true;
    std::string text = HeaderText();
    // This must come after HeaderText, which may have just set ContentLength. A NoBody answer
    // announces -1, so Whole never compares body bytes for it.
    FAnnouncedLength = NoBody ? -1 : ContentLength;
    if (!NoBody) {
        if (OnBodySent)
            OnBodySent(*this, bodyStart);
        text += bodyStart;
    }
    // With no writer, the write counts as successful; body bytes are counted only after a write
    // succeeded.
    if (FWriter && !FWriter(text))
        FWriteFailed = true;
    else if (!NoBody)
        FBodySent += static_cast<std::int64_t>(bodyStart.size());
}

bool TNetHTTPResponseInfo::WriteBody(std::string_view bytes)
{
    // A NoBody answer drops the bytes but reports success, so a caller's write loop keeps running
    // without sending anything.
    if (NoBody)
        return true;
    if (OnBodySent && !bytes.empty())
        OnBodySent(*this, bytes);
    if (FWriter && !FWriter(bytes)) {
        // FWriteFailed is never reset, so Whole stays false for the rest of the answer.
        FWriteFailed = true;
        return false;
    }
    FBodySent += static_cast<std::int64_t>(bytes.size());
    return true;
}

bool TNetHTTPResponseInfo::Whole() const
{
    // For example, an answer announced as 1000 bytes that sent 600 is not whole; one announced as
    // -1 is whole unless a write failed.
    return !FWriteFailed && (FAnnouncedLength < 0 || FBodySent >= FAnnouncedLength);
}

void TNetHTTPResponseInfo::WriteContent()
{
    if (FContentWritten)
        return;
    FContentWritten = true;
    // If the handler already sent the header, this call does nothing and only ContentText follows.
    WriteHeader();
    if (!ContentText.empty())
        WriteBody(ContentText);
}

std::string StatusPageText(int code)
{
    return "<html><body><h1>" + std::to_string(code) + " " + std::string(ReasonText(code)) + "</h1></body></html>";
}

std::string StatusPageText(int code, std::string_view explanation)
{
    // Only the explanation is escaped; the code and the reason text come from the fixed table.
    return "<html><body><h1>" + std::to_string(code) + " " + std::string(ReasonText(code)) + "</h1><p>" +
           HTMLEscaped(explanation) + "</p></body></html>";
}

// Escapes one character at a time, so "a<b" becomes "a&lt;b"; the reserve assumes most characters
// stay as they are.
std::string HTMLEscaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}
