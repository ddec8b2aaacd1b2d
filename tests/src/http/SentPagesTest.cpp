// The server keeps the body of the pages it sent, as sent, for the browser panel's source page:
// the last answer per address, bounded in count and size, documents only, found again by the
// page's address however the browser escaped it.

#include "src/http/HttpTestSupport.h"

#include "http/zuHTTPModule.h"

#include "support/MutationFuzzer.h"

#include <gtest/gtest.h>

namespace {

// Builds the address as a browser would show it. The host is part of the key, so the same path
// under "localhost" is a different page (see the check after fetching static.html).
std::string PageURL(int port, const std::string& target)
{
    return "http://127.0.0.1:" + std::to_string(port) + target;
}

} // namespace

TEST(SentPagesTest, TheServerKeepsTheBytesItSentForAPageAndForgetsThemWhenItStops)
{
    TServerTestEnvironment env;
    const std::string php = "<?php echo \"<p>a<p>b\\r\\n<!-- c -->\\r\\n\", $_SERVER['REQUEST_METHOD'];";
    env.WriteDoc("page.php", php);
    env.WriteDoc("static.html", "<td>cell\r\n<b>bold");
    env.WriteDoc("style.css", "p { color: red }");
    const int port = env.Port();

    // The request escapes "~" as %7E, and the lookup below uses a literal "~" plus a fragment.
    // Both give one key, because the key decodes that escape and drops the fragment.
    ASSERT_EQ(HttpGet(port, "/page.php?x=%7E1").Status, 200);
    std::optional<TSentPage> page = env.Module->SentPage(PageURL(port, "/page.php?x=~1#top"));
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->Body, "<p>a<p>b\r\n<!-- c -->\r\nGET");
    EXPECT_EQ(page->ContentType.substr(0, 9), "text/html");
    // Cut is false because the whole body fit in the record.
    EXPECT_FALSE(page->Cut());
    EXPECT_FALSE(env.Module->SentPage(PageURL(port, "/page.php")).has_value()) << "another query is another page";

    // A POST to the same address replaces the body the GET left, as the next check shows.
    ASSERT_EQ(HttpPost(port, "/page.php?x=%7E1", "a=1").Status, 200);
    page = env.Module->SentPage(PageURL(port, "/page.php?x=~1"));
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->Body, "<p>a<p>b\r\n<!-- c -->\r\nPOST") << "the last answer for the address";

    ASSERT_EQ(HttpHead(port, "/page.php?x=%7E1").Status, 200);
    // A HEAD reply sends no body, so the record keeps the POST's body.
    EXPECT_EQ(env.Module->SentPage(PageURL(port, "/page.php?x=~1"))->Body, page->Body) << "an answer without a body";

    ASSERT_EQ(HttpGet(port, "/static.html").Status, 200);
    EXPECT_EQ(env.Module->SentPage(PageURL(port, "/static.html"))->Body, "<td>cell\r\n<b>bold");
    ASSERT_EQ(HttpGet(port, "/style.css").Status, 200);
    EXPECT_FALSE(env.Module->SentPage(PageURL(port, "/style.css")).has_value()) << "style sheets are not kept";
    ASSERT_EQ(HttpGet(port, "/missing.php").Status, 404);
    // The server's not-found page is recorded like any other document reply.
    EXPECT_EQ(env.Module->SentPage(PageURL(port, "/missing.php"))->Body, NotFoundPage);
    EXPECT_FALSE(env.Module->SentPage("http://localhost:" + std::to_string(port) + "/static.html").has_value())
        << "the request named another host";

    // Restarting the server empties the record.
    env.Module->RestartServer(true);
    EXPECT_FALSE(env.Module->SentPage(PageURL(port, "/static.html")).has_value());
}

TEST(SentPagesTest, TheRecordIsBoundedInPagesAndBytesAndAPageOfAnotherTypeReplacesTheOldOne)
{
    TSentPages pages;
    // The loop runs MaxPages + 1 times, one page over the bound, so the first page added ("h/0")
    // is the one dropped.
    for (size_t i = 0; i <= TSentPages::MaxPages; ++i) {
        const std::uint64_t answer = pages.Begin("h/" + std::to_string(i), "text/html", true);
        // Begin returns a nonzero handle when the reply is recorded; Append adds bytes to the page
        // that handle names.
        ASSERT_NE(answer, 0u);
        pages.Append(answer, "page " + std::to_string(i));
    }
    EXPECT_FALSE(pages.Find("h/0").has_value()) << "the oldest page goes";
    EXPECT_EQ(pages.Find("h/1")->Body, "page 1");

    // Six appends of 1 MiB send 6 MiB. The body keeps only MaxPageSize bytes, SentSize still
    // counts all 6 << 20, and Cut reports the loss.
    const std::uint64_t big = pages.Begin("h/big", "text/plain", true);
    const std::string chunk(1 << 20, 'x');
    for (int i = 0; i < 6; ++i)
        pages.Append(big, chunk);
    const TSentPage cut = *pages.Find("h/big");
    EXPECT_EQ(cut.Body.size(), TSentPages::MaxPageSize);
    EXPECT_EQ(cut.SentSize, 6u << 20);
    EXPECT_TRUE(cut.Cut());

    // Two replies for one address overlap. Only the handle from the latest Begin still writes, so
    // the older reply's late part is dropped.
    const std::uint64_t first = pages.Begin("h/1", "text/html", true);
    const std::uint64_t second = pages.Begin("h/1", "text/html", true);
    pages.Append(second, "new");
    pages.Append(first, "late part of the older answer");
    EXPECT_EQ(pages.Find("h/1")->Body, "new");

    // Beginning an image/png reply there returns 0 and removes the older HTML page, so the record
    // never shows a stale document for an address that now serves a picture.
    EXPECT_EQ(pages.Begin("h/1", "image/png", false), 0u);
    EXPECT_FALSE(pages.Find("h/1").has_value()) << "a picture now answers there";
    EXPECT_FALSE(pages.Find("").has_value());
}

TEST(SentPagesTest, AnAddressAndTheRequestForItGiveOneKey)
{
    struct Case {
        const char* Url;
        const char* Host;
        const char* Target;
    };
    // Each row is one address and the request that asks for it. The scheme and host are
    // lowercased. A space becomes %20 and %41 becomes A. The fragment and user info are dropped,
    // an empty path becomes "/" (also before a query), IPv6 brackets stay, and %7e becomes "~".
    const Case same[] = {
        {"http://127.0.0.1:8080/a.php", "127.0.0.1:8080", "/a.php"},
        {"HTTP://LocalHost:8080/a b.php?q=%41#frag", "localhost:8080", "/a%20b.php?q=A"},
        {"http://user:pw@127.0.0.1:81", "127.0.0.1:81", "/"},
        {"http://127.0.0.1:81?x=1", "127.0.0.1:81", "/?x=1"},
        {"http://[::1]:81/%7euser/", "[::1]:81", "/~user/"},
    };
    for (const Case& c : same)
        EXPECT_EQ(SentPageKeyOfURL(c.Url), SentPageKey(c.Host, c.Target)) << c.Url;
    EXPECT_NE(SentPageKeyOfURL("http://127.0.0.1:8080/a.php"), SentPageKey("127.0.0.1:8081", "/a.php"));
    // Other schemes, "about:", an empty string and an address without a host all give the empty
    // key, meaning nothing is looked up.
    for (const char* other : {"https://127.0.0.1/a.php", "file:///a.php", "about:blank", "", "http:/"})
        EXPECT_EQ(SentPageKeyOfURL(other), "") << other;
    EXPECT_EQ(SentPageKey("", "/a.php"), "");

    // The type check ignores letter case and parameters after ";". HTML, XHTML and plain text are
    // recorded; style sheets, scripts, pictures, JSON and an empty type are not.
    for (const char* type : {"text/html", "TEXT/HTML; charset=utf-8", "text/plain", "application/xhtml+xml"})
        EXPECT_TRUE(IsRecordedPageType(type)) << type;
    for (const char* type : {"text/css", "text/javascript", "image/png", "application/json", ""})
        EXPECT_FALSE(IsRecordedPageType(type)) << type;
}

// Mutated inputs must not make the key functions fail. A key that is not empty must not be longer
// than the text it came from.
TEST(SentPagesTest, MutatedAddressesAndTypesNeverFailTheKeys)
{
    const std::vector<std::string> seeds = {"http://127.0.0.1:8080/a%20b.php?q=%4#x", "http://[::1]:1/%", "HTTP://u@h",
                                            "text/html; charset=utf-8"};
    fuzz::TFuzzOptions options;
    options.Dictionary = {"http://", "%", "#", "?", "@", "/", ";", "text/html"};
    fuzz::FuzzReader("sent page keys", seeds, [](const std::string& input) {
        const std::string key = SentPageKeyOfURL(input);
        SentPageKey(input, input);
        IsRecordedPageType(input);
        if (!key.empty()) {
            EXPECT_LE(key.size(), input.size());
        }
    }, options);
}
