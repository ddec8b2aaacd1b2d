// The browser panel's Source page shows a page that the internal server sent as the bytes it
// sent (not the document the engine rebuilt from them), without asking for it again; other
// pages as the engine holds them. The engine is a stand-in that fetches from the real server
// and, as a web engine does, hands back a rebuilt document.

#include "src/http/HttpTestSupport.h"

#include "run/zuBrowserFrame.h"

#include "SrcEdit/Source/view/SrcEdit.h"

#include "ExLib/run/panels/ExPageControl.h"
#include "ExLib/run/panels/ExTabBar.h"

#include "support/MutationFuzzer.h"

#include <QByteArray>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

#include <fstream>

namespace {

// The document RequestHtml always hands back; a Source page equal to it means the frame took the
// text from the engine rather than from the bytes the server sent.
constexpr const char* RebuiltDocument = "<html><head></head><body>rebuilt by the engine</body></html>";

// Navigate sends the request to the server over a raw socket and keeps the reply, calling
// OnBeforeNavigate first and OnDocumentComplete(true) last; a URL that is not http sends nothing
// but still reports completion. RequestHtml counts its calls, so HtmlRequests tells a test whether
// the frame asked the engine for the page.
class TRebuildingBrowserView : public TBrowserView {
public:
    explicit TRebuildingBrowserView(QWidget* parent) : FWidget(new QWidget(parent)) {}
    // FWidget is a QPointer, so if the parent has already deleted the widget it reads null here
    // and the delete does nothing.
    ~TRebuildingBrowserView() override { delete FWidget.data(); }

    QWidget* Widget() override { return FWidget; }
    void Navigate(const TBrowserRequest& request) override
    {
        if (OnBeforeNavigate)
            OnBeforeNavigate(request.URL);
        const QUrl url(QString::fromStdString(request.URL));
        if (url.scheme() == QLatin1String("http")) {
            const std::string target =
                url.toString(QUrl::FullyEncoded | QUrl::RemoveScheme | QUrl::RemoveAuthority).toStdString();
            std::string head = (request.Post ? "POST " : "GET ") + target + " HTTP/1.1\r\nHost: " +
                               url.host().toStdString() + ":" + std::to_string(url.port()) + "\r\n";
            if (request.Post)
                head += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                        std::to_string(request.Body.size()) + "\r\n";
            // The empty line ends the header block; the body, empty for a GET, follows it.
            Reply = SendRaw(url.port(), head + "\r\n" + request.Body);
        }
        // Completion is reported as success whatever the reply was, also after a 404 or for a data
        // URL.
        if (OnDocumentComplete)
            OnDocumentComplete(true);
    }
    void GoBack() override {}
    void GoForward() override {}
    void Stop() override {}
    void Refresh() override {}
    bool CanGoBack() const override { return false; }
    bool CanGoForward() const override { return false; }
    bool Busy() const override { return false; }
    void RequestHtml(std::function<void(const std::string&)> done) override
    {
        ++HtmlRequests;
        done(RebuiltDocument);
    }

    QPointer<QWidget> FWidget;
    THttpReply Reply;
    int HtmlRequests = 0;
};

struct BrowserSourceTest : ::testing::Test {
    void SetUp() override
    {
        // Points the shared HTTPModule at this environment's server module while the test runs;
        // TearDown resets it to null before the environment is destroyed.
        HTTPModule = Env.Module.get();
        // The frame owns the view it gets; View keeps only a raw pointer to it, which stays null
        // until the first Navigate makes the view.
        Frame.CreateView = [this](QWidget* parent) {
            auto view = std::make_unique<TRebuildingBrowserView>(parent);
            View = view.get();
            return view;
        };
    }
    void TearDown() override { HTTPModule = nullptr; }

    // An empty body means GET and any other body POST, so a POST with no body cannot be made
    // through here.
    void Open(const std::string& target, const std::string& postBody = {})
    {
        TBrowserRequest request;
        request.URL = "http://127.0.0.1:" + std::to_string(Env.Port()) + target;
        request.Post = !postBody.empty();
        request.Body = postBody;
        Frame.Navigate(request);
    }
    std::string Source() const { return Frame.Editor->Lines().FileText(); }

    TServerTestEnvironment Env;
    TBrowserFrame Frame;
    TRebuildingBrowserView* View = nullptr;
};

// A missing file, or one that does not start with a number, gives 0.
int ReadCount(const std::string& file)
{
    std::ifstream in(file);
    int count = 0;
    in >> count;
    return count;
}

} // namespace

TEST_F(BrowserSourceTest, APageFromTheServerShowsTheBytesTheScriptSent)
{
    // The bytes hold what an engine would rebuild: unclosed tags, a script that writes markup,
    // mixed CRLF and LF, and a control byte.
    const std::string sent = "<p>a<p>b\r\n<!-- a comment -->\r\n<script>document.write('<b>written')</script>\r\n"
                             "<table><td>cell\n<div>unclosed\r\n\x01\r\n";
    // The script prints the bytes through base64_decode so that no PHP quoting or escaping can
    // change them on the way.
    Env.WriteDoc("page.php", "<?php echo base64_decode('" + QByteArray::fromStdString(sent).toBase64().toStdString() +
                                 "');");
    Open("/page.php?q=a%20b");
    ASSERT_EQ(View->Reply.Status, 200);
    ASSERT_EQ(View->Reply.Body, sent);
    EXPECT_EQ(Source(), sent);
    // No call to RequestHtml: the source came from what the server sent.
    EXPECT_EQ(View->HtmlRequests, 0);
    EXPECT_TRUE(Frame.Editor->ReadOnly());

    // A page the server did not send shows what the engine holds.
    Open("/none.css");
    EXPECT_EQ(View->Reply.Status, 404);
    TBrowserRequest data;
    // A data URL never reaches the server, so the frame falls back to the engine's document and
    // HtmlRequests goes to 1.
    data.URL = "data:text/html,<p>x";
    Frame.Navigate(data);
    EXPECT_EQ(Source(), RebuiltDocument);
    EXPECT_EQ(View->HtmlRequests, 1);
}

TEST_F(BrowserSourceTest, APostedPageShowsItsAnswerWithoutRunningTheScriptAgain)
{
    const std::string counter = Env.Dir.Path() + "/runs.txt";
    // Each run of the script adds one to the number in runs.txt, so the file counts how often the
    // server ran it.
    Env.WriteDoc("form.php", "<?php $f = '" + counter +
                                 "'; file_put_contents($f, (int)@file_get_contents($f) + 1);"
                                 " echo \"<ul><li>posted \", htmlspecialchars($_POST['q']), \"\\r\\n<li>run \", "
                                 "file_get_contents($f);");
    Open("/form.php", "q=%3Cx%3E");
    EXPECT_EQ(Source(), "<ul><li>posted &lt;x&gt;\r\n<li>run 1");
    // Selecting the Source tab must not fetch the page again: the count stays 1 and the engine is
    // not asked either.
    Frame.TabBar->Tabs().Items(1)->SetSelected(true);
    EXPECT_EQ(Frame.PageControl->ActivePage(), Frame.TabSheet2);
    EXPECT_EQ(Source(), "<ul><li>posted &lt;x&gt;\r\n<li>run 1");
    EXPECT_EQ(ReadCount(counter), 1);
    EXPECT_EQ(View->HtmlRequests, 0);
}

TEST(BrowserSourceTextTest, TheBytesAreDecodedAsThePageSaysAndACutIsNoted)
{
    struct Case {
        const char* Name;
        std::string ContentType;
        std::string Body;
        std::string Shown;
    };
    // Traced: Latin-1 é is the byte E9 and comes out as UTF-8 C3 A9, whether the header or a meta
    // tag names the charset; the invalid byte FF becomes U+FFFD (EF BF BD); an unknown charset
    // passes these valid UTF-8 bytes through unchanged.
    const Case cases[] = {
        {"utf-8 by default", "text/html", "caf\xc3\xa9\r\n", "caf\xc3\xa9\r\n"},
        {"latin-1 by header", "text/html; charset=ISO-8859-1", "caf\xe9", "caf\xc3\xa9"},
        {"latin-1 by meta", "text/html", "<meta charset=\"iso-8859-1\">\xe9", "<meta charset=\"iso-8859-1\">\xc3\xa9"},
        {"invalid utf-8", "text/html; charset=utf-8", "a\xff" "b", "a\xef\xbf\xbd" "b"},
        {"unknown charset", "text/html; charset=no-such-set", "a\xc3\xa9", "a\xc3\xa9"},
    };
    for (const Case& c : cases) {
        TSentPage page;
        page.ContentType = c.ContentType;
        page.Body = c.Body;
        page.SentSize = c.Body.size();
        EXPECT_EQ(SentPageSourceText(page), c.Shown) << c.Name;
    }
    // A SentSize larger than the body marks the page as cut: the 3 kept bytes are followed by a
    // note naming 3 of 10.
    TSentPage cut;
    cut.Body = "<p>";
    cut.SentSize = 10;
    EXPECT_EQ(SentPageSourceText(cut), "<p>\n\n[Only the first 3 of the 10 bytes the page sent are shown.]");
}

TEST(BrowserSourceTextTest, MutatedPagesAlwaysGiveValidText)
{
    const std::vector<std::string> seeds = {"text/html; charset=iso-8859-1\n<p>caf\xe9",
                                            "\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\xff",
                                            "text/plain; charset = 'windows-1252'\n\x80\x81\r\n\0"};
    fuzz::TFuzzOptions options;
    options.Cases = 500;
    options.Dictionary = {"charset=", "utf-8", "utf-16", "shift_jis", "\"", "'", "\xc3", "\xff"};
    fuzz::FuzzReader("sent page source", seeds, [](const std::string& input) {
        // The first line of each input is the content type and the rest the body; an input without
        // a line break has an empty body.
        const size_t split = input.find('\n');
        TSentPage page;
        page.ContentType = input.substr(0, split);
        page.Body = split == std::string::npos ? std::string() : input.substr(split + 1);
        // Adding input.size() % 2 makes SentSize exceed the body for odd-length inputs, so about
        // half the cases also take the cut-note path.
        page.SentSize = page.Body.size() + input.size() % 2;
        const std::string shown = SentPageSourceText(page);
        // Decoding as UTF-8 and encoding back gives the same bytes only when the text is valid
        // UTF-8.
        EXPECT_EQ(QString::fromUtf8(shown).toUtf8().toStdString(), shown);
    }, options);
}
