// The HTML, RTF and TeX exporters: their escapes, names, colours and frames byte for byte, titles
// escaped for each format, and whole PHP pages read back by real consumers (html5lib, unrtf,
// pdflatex) with their text and colours.

#include "SrcEdit/export/ExportTestSupport.h"
#include "SrcEdit/highlighters/TestHighlighter.h"

#include "SrcEdit/Source/export/SrcEditExportHTML.h"
#include "SrcEdit/Source/export/SrcEditExportRTF.h"
#include "SrcEdit/Source/export/SrcEditExportTeX.h"

#include "support/ConsumerTools.h"
#include "support/TempDir.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

// The separator goes only between items, so an empty vector gives "" and one item gives that item.
std::string Joined(const std::vector<std::string>& lines, const std::string& separator)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i ? separator : "") + lines[i];
    return text;
}

std::string WithoutBlanks(std::string text)
{
    // Every byte up to and including the blank is removed, tabs and newlines included. The
    // unsigned cast keeps UTF-8 bytes of 0x80 and above. The consumers reflow and re-space text,
    // so comparisons are made without blanks.
    text.erase(std::remove_if(text.begin(), text.end(), [](unsigned char c) { return c <= ' '; }), text.end());
    return text;
}

// The script is run with "python3 -c" and reads the exported page from stdin. It parses the page
// as html5lib does, without namespaces so that bare tag names work in find. It prints JSON with
// the title, the joined text of the first pre, the first style sheet, and a [class, text] pair for
// every classed span inside the pre.
const char* const Html5libReader = R"(
import sys, json, html5lib
doc = html5lib.parse(sys.stdin.buffer.read(), treebuilder="etree", namespaceHTMLElements=False)
pre = doc.find('.//pre')
print(json.dumps({
    'title': doc.find('.//title').text,
    'text': ''.join(pre.itertext()),
    'style': doc.find('.//style').text,
    'spans': [[s.get('class'), ''.join(s.itertext())] for s in pre.iter('span') if s.get('class')],
}))
)";

} // namespace

TEST(HtmlExporter, EscapesClassNamesAndRules)
{
    TSrcExporterHTML html;
    // Markup characters become entities. The lone bytes 0xE9 and 0xF7 become named entities, 0xB6
    // passes through, and multi-byte UTF-8 letters pass unchanged.
    const std::pair<const char*, const char*> escapes[] = {
        {"a<b&c", "a&lt;b&amp;c"}, {"\"q\">", "&quot;q&quot;&gt;"}, {"\xE9", "&eacute;"}, {"\xF7", "&divide;"},
        {"\xB6", "\xB6"},          {"é", "é"},                      {"世", "世"}};
    for (const auto& [text, escaped] : escapes)
        EXPECT_EQ(html.EscapeText(text), escaped) << text;
    // Class names are lower-cased. The dot and underscore become hyphens, and blanks, parentheses
    // and non-ASCII letters are dropped: "My_Syn2.Öl (x)" gives "my-syn2-lx".
    EXPECT_EQ(TSrcExporterHTML::AttributeClassName("PHP1.Reserved Word"), "php1-reservedword");
    EXPECT_EQ(TSrcExporterHTML::AttributeClassName("My_Syn2.Öl (x)"), "my-syn2-lx");
    EXPECT_EQ(TSrcExporterHTML::HTMLColor(clNavy), "#000080");
    TSrcHighlighterAttributes reserved("Reserved Word");
    reserved.SetForeground(clNavy);
    reserved.SetBackground(clYellow);
    reserved.SetStyle({fsBold});
    EXPECT_EQ(html.AttributeStyleRule(reserved, "PHP1.Reserved Word"),
              ".php1-reservedword { color: #000080; font-weight: bold; }");
    // The background is written only with UseBackground on, and then it comes first in the rule.
    html.SetUseBackground(true);
    EXPECT_EQ(html.AttributeStyleRule(reserved, "PHP1.Reserved Word"),
              ".php1-reservedword { background-color: #FFFF00; color: #000080; font-weight: bold; }");
}

TEST(HtmlExporter, TheClipboardFragmentDescribesItsOwnOffsets)
{
    TTestSyn syn;
    TSrcExporterHTML html;
    TStringList lines;
    FillLines(lines, {"if x < 1", "while"});
    html.SetHighlighter(&syn);
    // Fragment mode writes a clipboard header of "Key:" lines, each with a ten-digit decimal byte
    // offset into the whole output.
    html.SetDocumentMode(false);
    html.ExportLines(lines);
    const std::string& out = html.Output();
    ASSERT_EQ(out.rfind("Version:0.9\r\nStartHTML:0000000105\r\n", 0), 0u) << out;
    const auto offset = [&](const char* key) {
        // The lambda reads the ten digits after `key`.
        const size_t at = out.find(key) + std::string(key).size();
        return static_cast<size_t>(std::stoll(out.substr(at, 10)));
    };
    // The header is 105 bytes, so StartHTML points at the page's "<?xml" and EndHTML at the end of
    // the output. StartFragment follows the 20-byte start marker. EndFragment points at the end
    // marker, just after the 13 bytes of "</code></pre>".
    EXPECT_EQ(out.substr(offset("StartHTML:"), 5), "<?xml");
    EXPECT_EQ(offset("EndHTML:"), out.size());
    EXPECT_EQ(out.substr(offset("StartFragment:") - 20, 20), "<!--StartFragment-->");
    EXPECT_EQ(out.substr(offset("EndFragment:") - 13, 31), "</code></pre><!--EndFragment-->");

    // On the clipboard the fragment is offered as it is and, for other programs, as the page.
    html.PutOnClipboard();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data("application/x-zentu-html-format").toStdString(), out);
    // The custom type carries the header; text/html gets the page from byte 105 without it.
    EXPECT_EQ(data->data("text/html").toStdString(), out.substr(105));
}

TEST(HtmlExporter, ADocumentParsesWithItsTextTitleAndColours)
{
    IdePage page;
    TSrcExporterHTML html;
    // The title contains markup. The parsed title must read back literally, which holds only if
    // the exporter escaped it.
    html.SetTitle("a</title><script>alert(1)</script>.php");
    const std::string& out = Exported(html, page.Multi, SamplePage());
    EXPECT_NE(out.find("charset=utf-8"), std::string::npos);
    const TToolResult parsed = RunTool("/usr/bin/python3", {"-c", Html5libReader}, out);
    ASSERT_EQ(parsed.ExitCode, 0) << parsed.Errors;
    const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(parsed.Output)).object();
    EXPECT_EQ(doc["title"].toString().toStdString(), "a</title><script>alert(1)</script>.php");
    std::string text = doc["text"].toString().toStdString();
    // The pre text may end in newlines that the sample lines do not have.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    EXPECT_EQ(text, Joined(SamplePage(), "\n"));
    const std::string style = doc["style"].toString().toStdString();
    int coloured = 0;
    for (const QJsonValue span : doc["spans"].toArray()) {
        const std::string cls = span.toArray()[0].toString().toStdString();
        const size_t rule = style.find("." + cls + " {");
        ASSERT_NE(rule, std::string::npos) << "no rule for " << cls;
        // The leading blank in " color: #" keeps "background-color" from counting. More than 5
        // coloured rules are expected.
        coloured += style.substr(rule, style.find('}', rule) - rule).find(" color: #") != std::string::npos;
    }
    EXPECT_GT(coloured, 5);
}

// The declarations of the rule for `cls` in a style sheet as a browser takes them: the last
// declaration of a property wins.
std::map<std::string, std::string> RuleDeclarations(const std::string& style, const std::string& cls)
{
    // Only the first "}" after the selector ends the rule. The body is split at ';', and each part
    // with a ':' is stored under its trimmed property, so a later duplicate overwrites an earlier
    // one. Parts without a colon, such as the blank after the last ';', are skipped. An unknown
    // class gives an empty map. Example: " color: #000080; font-weight: bold; " gives {color:
    // #000080, font-weight: bold}.
    std::map<std::string, std::string> declared;
    const size_t open = style.find("." + cls + " {");
    if (open == std::string::npos)
        return declared;
    const size_t body = style.find('{', open) + 1;
    std::string rule = style.substr(body, style.find('}', body) - body);
    const auto trim = [](std::string text) {
        text.erase(0, text.find_first_not_of(' '));
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    };
    for (size_t start = 0; start < rule.size();) {
        size_t end = rule.find(';', start);
        if (end == std::string::npos)
            end = rule.size();
        const std::string declaration = rule.substr(start, end - start);
        const size_t colon = declaration.find(':');
        if (colon != std::string::npos)
            declared[trim(declaration.substr(0, colon))] = trim(declaration.substr(colon + 1));
        start = end + 1;
    }
    return declared;
}

TEST(HtmlExporter, UnderlineAndStrikeOutDecorateTogether)
{
    // Underline and strike-out must share one text-decoration value, since a second declaration
    // would replace the first. Italic alone yields no decoration.
    const struct {
        TFontStyles Style;
        const char* Decoration;
    } cases[] = {
        {{fsUnderline, fsStrikeOut}, "underline line-through"},
        {{fsBold, fsUnderline, fsStrikeOut}, "underline line-through"},
        {{fsUnderline}, "underline"},
        {{fsStrikeOut}, "line-through"},
        {{fsItalic}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Decoration);
        TTestSyn syn;
        syn.KeyAttri->SetStyle(c.Style);
        TSrcExporterHTML html;
        const std::string& out = Exported(html, syn, {"while x"});
        const TToolResult parsed = RunTool("/usr/bin/python3", {"-c", Html5libReader}, out);
        ASSERT_EQ(parsed.ExitCode, 0) << parsed.Errors;
        const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(parsed.Output)).object();
        const QJsonArray first = doc["spans"].toArray()[0].toArray();
        // The first classed span must be the keyword "while", whose attribute got the style of
        // this case.
        ASSERT_EQ(first[1].toString().toStdString(), "while");
        const std::map<std::string, std::string> declared =
            RuleDeclarations(doc["style"].toString().toStdString(), first[0].toString().toStdString());
        ASSERT_FALSE(declared.empty());
        const auto decoration = declared.find("text-decoration");
        EXPECT_EQ(decoration == declared.end() ? "" : decoration->second, c.Decoration);
        // font-weight is declared exactly when the style has bold.
        EXPECT_EQ(declared.count("font-weight"), c.Style.Contains(fsBold) ? 1u : 0u);
    }
}

TEST(RtfExporter, EscapesWordsAndTheColourTable)
{
    TSrcExporterRTF rtf;
    EXPECT_EQ(rtf.EscapeText("a{b}\\c"), "a\\{b\\}\\\\c");
    EXPECT_EQ(rtf.EscapeText("é世😀"), "\\u233\\'3f\\u19990\\'3f\\u-10179\\'3f\\u-8704\\'3f");
    EXPECT_EQ(rtf.EscapeText("\xE9"), "\\'e9");

    TTestSyn syn;
    syn.KeyAttri->SetForeground(clRed);
    syn.KeyAttri->SetStyle({fsBold});
    syn.CommentAttri->SetStyle({fsItalic});
    const std::string& out = Exported(rtf, syn, {"x if/**/"});
    // \fs is RTF's font size in half-points, so 20 means 10 pt.
    EXPECT_NE(out.find("\\fs20 "), std::string::npos);
    EXPECT_NE(out.find("{\\colortbl\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}"),
              std::string::npos)
        << out;
    // "x" uses table entry 0, red bold "if" uses entry 1 and the comment uses entry 2. Bold is
    // closed with \b0 before the comment's colour and italic start.
    EXPECT_NE(out.find("\\cf0 x"), std::string::npos) << out;
    EXPECT_NE(out.find("\\cf1\\b if"), std::string::npos) << out;
    EXPECT_NE(out.find("if\\b0\\cf2\\i /**/"), std::string::npos) << out;

    const std::string& empty = Exported(rtf, syn, {""});
    // Even an empty line ends the document with a paragraph mark and the closing brace.
    EXPECT_EQ(empty.substr(empty.size() - 8), "\r\n\\par }");
}

TEST(RtfExporter, AFontNameWithBracesKeepsTheFontTableWhole)
{
    TTestSyn syn;
    TSrcExporterRTF rtf;
    TFont font;
    font.SetName("Odd{Mono}\\");
    font.SetSize(10);
    rtf.SetFont(&font);
    const std::string& out = Exported(rtf, syn, {"x"});
    // The braces and backslash in the name are escaped, so the font table group closes at its own
    // brace.
    EXPECT_NE(out.find("{\\fonttbl{\\f0\\fmodern Odd\\{Mono\\}\\\\;}}\r\n"), std::string::npos) << out;
}

TEST(RtfExporter, OnTheClipboardAFragmentIsRichTextForOtherProgramsAndADocumentPlainText)
{
    TTestSyn syn;
    TSrcExporterRTF rtf;
    TStringList lines;
    FillLines(lines, {"if x"});
    rtf.SetHighlighter(&syn);
    rtf.SetDocumentMode(false);
    rtf.ExportLines(lines);
    // This is a copy, so the string stays as it is after later exports.
    const std::string out = rtf.Output();
    ASSERT_FALSE(out.empty());
    rtf.PutOnClipboard();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data("application/x-zentu-rich-text-format").toStdString(), out);
    EXPECT_EQ(data->data("text/rtf").toStdString(), out);

    rtf.SetDocumentMode(true);
    // In document mode the RTF goes on the clipboard only as plain text, with no text/rtf entry.
    const std::string document = Exported(rtf, syn, {"if x"});
    rtf.PutOnClipboard();
    data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(data->hasFormat("text/rtf"));
    EXPECT_EQ(data->text().toStdString(), document);
}

TEST(RtfExporter, ADocumentReadsBackWithItsTextTitleAndColours)
{
    IdePage page;
    TSrcExporterRTF rtf;
    rtf.SetTitle("odd}{\\title");
    const std::string& out = Exported(rtf, page.Multi, SamplePage());
    // The title's braces and backslash are escaped inside the \title group.
    EXPECT_NE(out.find("{\\title odd\\}\\{\\\\title}"), std::string::npos);
    TempDir dir;
    rtf.WriteToFile(dir.File("page.rtf"));
    const TToolResult text = RunTool("unrtf", {"--text", dir.File("page.rtf")});
    ASSERT_EQ(text.ExitCode, 0) << text.Errors;
    // The text output shows letters beyond ASCII as "?"; the HTML output names them.
    for (const std::string& line : SamplePage()) {
        // Only pure-ASCII lines are compared, because the text output turns other letters into
        // "?".
        if (std::all_of(line.begin(), line.end(), [](unsigned char c) { return c < 0x80; })) {
            EXPECT_NE(WithoutBlanks(text.Output).find(WithoutBlanks(line)), std::string::npos) << line << "\n"
                                                                                             << text.Output;
        }
    }
    const TToolResult html = RunTool("unrtf", {"--html", dir.File("page.rtf")});
    ASSERT_EQ(html.ExitCode, 0) << html.Errors;
    EXPECT_NE(html.Output.find("Pr&uuml;fung"), std::string::npos) << html.Output;
    EXPECT_NE(html.Output.find("Gr&uuml;&szlig;e, &#19990;&#30028;"), std::string::npos);
    EXPECT_NE(html.Output.find("color=\"#"), std::string::npos);
}

TEST(TeXExporter, NamesColoursAndCommands)
{
    // TeX control words allow only letters, so digits become letters (1 to A, 0 to Z), and dots,
    // blanks and underscores are dropped.
    EXPECT_EQ(TSrcExporterTeX::AttributeCommandName("PHP1.Reserved Word"), "PHPAReservedWord");
    EXPECT_EQ(TSrcExporterTeX::AttributeCommandName("X10.a_b"), "XAZab");
    // Each channel is divided by 255 and written short: 255 gives 1 and 128 gives 0.5.
    EXPECT_EQ(TSrcExporterTeX::TeXColor(clRed), "1,0,0");
    EXPECT_EQ(TSrcExporterTeX::TeXColor(RGBColor(128, 128, 128)), "0.5,0.5,0.5");

    TTestSyn syn;
    syn.KeyAttri->SetForeground(clRed);
    TSrcExporterTeX tex;
    const std::string& out = Exported(tex, syn, {"a_b if"});
    // Each attribute gets a one-argument command. A bold red keyword wraps \textbf around
    // \textcolor, and an unstyled attribute just passes #1 through.
    EXPECT_NE(out.find("\\newcommand{\\TestAReservedWord}[1]{\\textbf{\\textcolor[rgb]{1,0,0}{#1}}}"),
              std::string::npos);
    EXPECT_NE(out.find("\\newcommand{\\TestAIdentifier}[1]{#1}"), std::string::npos);
    // The underscore is escaped, a blank becomes \SPC and each line ends in "\\" plus CRLF.
    EXPECT_NE(out.find("\\TestAIdentifier{a\\_b}\\TestASpace{\\SPC }\\TestAReservedWord{if}\\\\\r\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\\newcommand\\TAB{\\hspace*{1em}}"), std::string::npos);
    // A fragment has no preamble: it is only the ttfamily environment.
    tex.CreateTeXFragment = true;
    const std::string& fragment = Exported(tex, syn, {"x"});
    EXPECT_EQ(fragment.rfind("\\begin{ttfamily}", 0), 0u);
    EXPECT_EQ(fragment.substr(fragment.size() - 14), "\\end{ttfamily}");
}

TEST(TeXExporter, ADocumentCompilesWithPdfLaTeXAndShowsItsText)
{
    IdePage page;
    const std::vector<std::string> lines = SamplePage();
    TSrcExporterTeX tex;
    tex.SetTitle("100% {odd} title");
    const std::string& out = Exported(tex, page.Multi, lines);
    // %, braces and blanks are escaped in the title as in the code.
    EXPECT_NE(out.find("\\title{100\\%\\SPC \\{odd\\}\\SPC title}"), std::string::npos);
    TempDir dir;
    tex.WriteToFile(dir.File("page.tex"));
    const TToolResult latex =
        RunTool("pdflatex", {"-interaction=nonstopmode", "-halt-on-error", "page.tex"}, {}, dir.Path(), 120000);
    ASSERT_EQ(latex.ExitCode, 0) << latex.Output;
    const std::string text = WithoutBlanks(PdfText(dir.File("page.pdf")));
    // Characters the fonts lack, as the Chinese ones here, show as "?".
    for (const char* part : {"echostrlen($name)", "Grüße,??", "{braces}", "$money&<tags>#hash@at_under"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

TEST(TeXExporter, QuotesAndBackquotesPrintAsTyped)
{
    // T1 fonts put curly quotes where the straight ones were typed; code must come out of the
    // PDF as it went in, in plain, bold and italic attributes alike.
    const std::vector<std::string> lines = {
        "$_GET['name']",
        "echo \"a 'b' c\";",
        "$out = `ls -l`;",
        "$s = 'it\\'s' . \"\\\"q\\\"\";",
        "'' `` \"\" ,, << >> --",
    };
    IdePage page;
    TSrcExporterTeX tex;
    // Each quote character becomes a command followed by a blank, so T1 ligatures and curly quotes
    // cannot form.
    EXPECT_EQ(tex.EscapeText("'`\""), "\\APO \\GRV \\QOT ");
    std::vector<std::string> php;
    // Wrapping each line in PHP tags makes the PHP highlighter give its parts plain, bold and
    // italic attributes.
    for (const std::string& line : lines)
        php.push_back("<?php " + line + " ?>");
    Exported(tex, page.Multi, php);
    TempDir dir;
    tex.WriteToFile(dir.File("quotes.tex"));
    const TToolResult latex =
        RunTool("pdflatex", {"-interaction=nonstopmode", "-halt-on-error", "quotes.tex"}, {}, dir.Path(), 120000);
    ASSERT_EQ(latex.ExitCode, 0) << latex.Output;
    const std::string text = WithoutBlanks(PdfText(dir.File("quotes.pdf")));
    for (const std::string& line : lines)
        EXPECT_NE(text.find(WithoutBlanks(line)), std::string::npos) << line << "\n" << text;
    // No typographic quote or prime code point may appear in the PDF text.
    for (const char* curly : {"\u2018", "\u2019", "\u201C", "\u201D", "\u201A", "\u201E", "\u2032"})
        EXPECT_EQ(text.find(curly), std::string::npos) << curly << "\n" << text;
}

namespace {

// The "#RRGGBB" value of `property` in a CSS rule text, or "".
std::string CssColour(const std::string& rule, const std::string& property)
{
    // The leading blank keeps "color" from matching inside "background-color". The value starts
    // after the blank, the name, ':' and a blank. For " color: #000080", at + 5 + 3 lands on '#'
    // and 7 characters are taken.
    const size_t at = rule.find(" " + property + ": #");
    return at == std::string::npos ? std::string() : rule.substr(at + property.size() + 3, 7);
}

// This is the sRGB relative luminance of WCAG. Each two-digit hex channel is linearised and
// weighted, so #FFFFFF gives 1 and #000000 gives 0.
double CssLuminance(const std::string& colour)
{
    double result = 0;
    const double weights[] = {0.2126, 0.7152, 0.0722};
    for (int i = 0; i < 3; ++i) {
        const double c = std::stoi(colour.substr(1 + 2 * static_cast<size_t>(i), 2), nullptr, 16) / 255.0;
        result += weights[i] * (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return result;
}

double CssContrast(const std::string& a, const std::string& b)
{
    const double la = CssLuminance(a);
    const double lb = CssLuminance(b);
    // The contrast ratio is symmetric in its arguments and runs from 1 to 21; white on black gives
    // 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

TEST(HtmlExporter, EveryRunStandsOutFromTheBackgroundItIsDrawnOn)
{
    // The scheme markers are white on a coloured bar: without their bar they vanish on a white
    // page. Every span's text colour is read against the background it ends up on.
    IdePage page;
    TSrcExporterHTML html;
    std::vector<std::string> lines = SamplePage();
    // This XML line with an inline style adds the xml marker and HTML attributes to the page.
    lines.push_back("<?xml version=\"1.0\"?><p style=\"color: red\">x</p>");
    const std::string& out = Exported(html, page.Multi, lines);
    const TToolResult parsed = RunTool("/usr/bin/python3", {"-c", Html5libReader}, out);
    ASSERT_EQ(parsed.ExitCode, 0) << parsed.Errors;
    const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(parsed.Output)).object();
    const std::string style = doc["style"].toString().toStdString();
    // The body rule supplies the colour and background of spans whose own rule leaves either out.
    const std::string body = style.substr(style.find("body {"), style.find('}', style.find("body {")) - style.find("body {"));
    std::set<std::string> markers;
    for (const QJsonValue span : doc["spans"].toArray()) {
        const std::string cls = span.toArray()[0].toString().toStdString();
        const std::string text = span.toArray()[1].toString().toStdString();
        const size_t at = style.find("." + cls + " {");
        ASSERT_NE(at, std::string::npos) << cls;
        const std::string rule = style.substr(at, style.find('}', at) - at);
        std::string foreground = CssColour(rule, "color");
        std::string background = CssColour(rule, "background-color");
        if (foreground.empty())
            foreground = CssColour(body, "color");
        if (background.empty())
            background = CssColour(body, "background-color");
        // why: the editor's own marker colours are pale (white on aqua is 1.25), but never
        // the same as their background.
        EXPECT_GE(CssContrast(foreground, background), 1.2)
            << "'" << text << "' of " << cls << ": " << foreground << " on " << background;
        // Marker spans are collected without blanks. A white marker must carry its own background
        // in its rule, not rely on the body's.
        if (cls.find("marker") != std::string::npos) {
            markers.insert(WithoutBlanks(text));
            if (foreground == "#FFFFFF") {
                EXPECT_FALSE(CssColour(rule, "background-color").empty()) << "the marker's own bar: " << rule;
            }
        }
    }
    for (const char* marker : {"<?php", "?>", "<?xml", "<script>", "</script>", "<style>"})
        EXPECT_TRUE(markers.count(marker)) << marker << " is drawn as a marker";
    // The exact text of this rule fixes the order of the declarations, background first.
    EXPECT_NE(style.find("-marker2 { background-color: #FF8080; color: #FFFFFF; font-weight: bold; }"),
              std::string::npos)
        << style;
}

TEST(Exporters, MarkersKeepTheirBarWithoutUseBackground)
{
    // Only what would vanish takes its own background; the other attributes keep the page's.
    IdePage page;
    TSrcExporterRTF rtf;
    // Without UseBackground, RTF writes \cb only when markers are present, as on the PHP line but
    // not on plain HTML.
    EXPECT_NE(Exported(rtf, page.Multi, {"<?php echo 1; ?>"}).find("\\cb"), std::string::npos);
    EXPECT_EQ(Exported(rtf, page.Multi, {"<p>x</p>"}).find("\\cb"), std::string::npos);
    TSrcExporterTeX tex;
    const std::string& out = Exported(tex, page.Multi, {"<?php echo 1; ?>"});
    int white = 0;
    // Each \newcommand line is checked. Any command with white text must also draw a \colorbox,
    // and at least 4 do.
    for (size_t at = out.find("\\newcommand{"); at != std::string::npos; at = out.find("\\newcommand{", at + 1)) {
        const std::string command = out.substr(at, out.find('\n', at) - at);
        if (command.find("\\textcolor[rgb]{1,1,1}") == std::string::npos)
            continue;
        ++white;
        EXPECT_NE(command.find("\\colorbox[rgb]{"), std::string::npos) << command;
    }
    EXPECT_GE(white, 4) << "the markers are white";
}

TEST(TeXExporter, LongLinesBreakAtTheMarginAndLoseNoCharacter)
{
    // Lines without a blank, with blanks and tabs, in plain text and in attributes, at the
    // page's own sizes and beyond them.
    std::string word;
    // The word "w0w1w2…" grows to 400 characters with no blank, so it can only break inside the
    // word. The spaced line gives break points at blanks instead.
    for (int i = 0; word.size() < 400; ++i)
        word += "w" + std::to_string(i);
    std::string spaced;
    for (int i = 0; spaced.size() < 300; ++i)
        spaced += "$v" + std::to_string(i) + " = " + std::to_string(i * 7) + "; ";
    const std::vector<std::string> lines = {
        "<?php",
        "$s = '" + word + "';",
        spaced,
        "\t\t// " + word.substr(0, 250),
        "echo 1;",
        "?>",
        "<p>" + word.substr(0, 300) + "</p>",
    };
    // Underlined comments and strings, and every token in a coloured box, break as well.
    const struct {
        int Size;
        bool Decorated;
    } cases[] = {{10, false}, {12, false}, {14, false}, {8, false}, {10, true}};
    // Each case uses a fresh page and exporter. Font sizes change how much fits on a line, and the
    // decorated case boxes and underlines tokens.
    for (const auto [size, decorated] : cases) {
        IdePage page;
        TSrcExporterTeX tex;
        TFont font;
        font.SetName("Courier New");
        font.SetSize(size);
        tex.SetFont(&font);
        if (decorated) {
            page.Php.CommentAttri()->SetStyle({fsUnderline});
            page.Php.StringAttri()->SetStyle({fsUnderline, fsItalic});
            page.Php.StringAttri()->SetBackground(clYellow);
            tex.SetUseBackground(true);
        }
        Exported(tex, page.Multi, lines);
        TempDir dir;
        tex.WriteToFile(dir.File("long.tex"));
        const TToolResult latex =
            RunTool("pdflatex", {"-interaction=nonstopmode", "-halt-on-error", "long.tex"}, {}, dir.Path(), 120000);
        ASSERT_EQ(latex.ExitCode, 0) << latex.Output;
        // pdflatex writes "Overfull \hbox" when a line runs into the margin.
        EXPECT_EQ(latex.Output.find("Overfull \\hbox"), std::string::npos) << size << " pt\n" << latex.Output;
        const std::string pdf = PdfText(dir.File("long.pdf"));
        // Fewer than 60 lines means the text breaks only where the margin forces it, not token by
        // token.
        EXPECT_LT(std::count(pdf.begin(), pdf.end(), '\n'), 60) << "lines break at the margin only\n" << pdf;
        const std::string text = WithoutBlanks(PdfText(dir.File("long.pdf")));
        // With blanks removed, every line must still be found whole, so no character is lost at a
        // break.
        for (const std::string& line : lines)
            EXPECT_NE(text.find(WithoutBlanks(line)), std::string::npos) << size << " pt: " << line << "\n" << text;
    }
}
