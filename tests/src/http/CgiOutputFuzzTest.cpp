// Mutated output of a CGI script through the parser that turns it into the answer: header
// lines, status, Location, Content-Type, Cache-Control, the body, and the error page of output
// without a header block. No input may crash, hang or trip a sanitizer, and every answer is a
// well-formed one: a valid status, one Content-Type (none for a 304 the script gave none) and
// one Cache-Control line, the body the script wrote (none where HTTP allows none) with its
// length, and nothing larger than the script's output allows.

#include "http/zuCGIRunner.h"

#include "src/http/HttpTestSupport.h"

#include "http/zuHttpResponse.h"

#include "Platform/text/TextUtils.h"

#include "support/MutationFuzzer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const std::string ServerCacheControl = "no-store, no-cache, must-revalidate";

const std::vector<std::string> OutputSeeds = {
    "X-Powered-By: PHP/8.2\r\nContent-type: text/html; charset=UTF-8\r\n\r\n<html><body>page</body></html>",
    "Status: 301 Moved Permanently\r\nLocation: http://127.0.0.1:7905/new/\r\nContent-type: text/html\r\n\r\n",
    "Status: 201 Created\r\nLocation: /wp-json/wp/v2/posts/7\r\nContent-Type: application/json\r\n\r\n{\"id\":7}",
    "Set-Cookie: a=b; path=/\r\nSet-Cookie: c=d\r\nCache-Control: max-age=60\r\nExpires: Thu, 19 Nov 1981\r\n\r\nx",
    "Status: 500 Internal Server Error\r\nContent-type: text/html; charset=UTF-8\r\n\r\n<p>partial",
    "Content-Type:text/plain\nX-A: 1\n\r\n\r\nbody\r\n\r\nmore",
    "\r\nno header lines",
    "No input file specified.\n",
    "Status: 304\r\n\r\n",
};

const std::vector<std::string> OutputTokens = {
    "\r\n", "\n", "\r", "\r\n\r\n", ": ", ":", "Status: ", "Location: ", "Content-Type: ", "Cache-Control: ",
    "content-type:", "200", "302", "999", "abc", "\"", "<", "&", std::string(1, '\0'), "\xE2\x82\xAC",
};

const std::vector<std::string> OutputErrorTexts = {"", "PHP Parse error:  syntax error, unexpected \"<\" in /a.php"};

void ParseOutput(const std::string& output)
{
    for (int variant = 0; variant < 4; ++variant) {
        const std::string& errorText = OutputErrorTexts[variant % 2];
        const bool failed = variant >= 2;
        std::string wire;
        TNetHTTPResponseInfo response([&wire](std::string_view bytes) {
            wire += bytes;
            return true;
        });
        response.CacheControl = ServerCacheControl;
        SendCGIOutput(output, errorText, failed, response);
        response.WriteContent();

        const THttpReply reply = ParseReply(wire);
        EXPECT_GE(reply.Status, 100);
        EXPECT_LE(reply.Status, 599);
        EXPECT_EQ(reply.Status, response.ResponseNo());
        // invariant: the answer never grows past what a run may send back.
        EXPECT_LE(wire.size(), std::max(output.size(), 6 * MaxShownFailureText) + 64 * 1024);
        // One Content-Type and one Cache-Control: the script's own lines, else the server's.
        const auto scriptLines = [&response](std::string_view name) {
            return std::count_if(response.RawHeaders.begin(), response.RawHeaders.end(), [name](const std::string& line) {
                const size_t colon = line.find(':');
                return colon != std::string::npos && SameText(Trim(line.substr(0, colon)), name);
            });
        };
        const auto answerLines = [&reply](std::string_view name) {
            return std::count_if(reply.Headers.begin(), reply.Headers.end(),
                                 [name](const auto& header) { return SameText(Trim(header.first), name); });
        };
        const int status = response.ResponseNo();
        const bool bodiless = (status >= 100 && status < 200) || status == 204 || status == 304;
        EXPECT_EQ(answerLines("Content-Type"), std::max<std::ptrdiff_t>(scriptLines("Content-Type"), status == 304 ? 0 : 1))
            << wire.substr(0, 2000);
        EXPECT_EQ(answerLines("Cache-Control"), std::max<std::ptrdiff_t>(scriptLines("Cache-Control"), 1))
            << wire.substr(0, 2000);

        const size_t headEnd = output.compare(0, 2, "\r\n") == 0 ? 0 : output.find("\r\n\r\n");
        // A header line that is no "Name: value" makes the answer the script's failure.
        const bool malformed =
            response.ResponseNo() == 500 &&
            reply.Body.find("<pre style=\"white-space: pre-wrap\">The script sent a malformed header line: ") !=
                std::string::npos;
        const bool errorPage = headEnd == std::string::npos ||
                               (failed && !errorText.empty() && response.ResponseNo() == 500) || malformed;
        if (errorPage) {
            EXPECT_EQ(reply.Body.compare(0, 34, "<html><head><title>500 Internal Se"), 0) << reply.Body.substr(0, 200);
        } else {
            EXPECT_EQ(reply.Body, bodiless ? std::string() : output.substr(headEnd == 0 ? 2 : headEnd + 4));
        }
        // The answer says its body's length, unless the script said one (or a transfer coding)
        // itself or there is no body.
        const bool ownLength = scriptLines("Content-Length") > 0 || scriptLines("Transfer-Encoding") > 0;
        EXPECT_EQ(answerLines("Content-Length"), ownLength ? scriptLines("Content-Length") : bodiless ? 0 : 1)
            << wire.substr(0, 2000);
        if (!ownLength && !bodiless) {
            EXPECT_EQ(reply.Header("Content-Length"), std::to_string(reply.Body.size()));
        }
    }
}

} // namespace

TEST(CgiOutputFuzz, MutatedScriptOutputBecomesAWellFormedAnswer)
{
    fuzz::TFuzzOptions options;
    options.Cases = 20000;
    options.MaxInputSize = 256 * 1024;
    options.CaseTimeoutMs = 5000;
    options.Dictionary = OutputTokens;
    const int run = fuzz::FuzzReader("cgi-output", OutputSeeds, ParseOutput, options);
    EXPECT_GE(run, static_cast<int>(OutputSeeds.size()));
}
