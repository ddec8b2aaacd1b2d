/*
 * Implements the HTML exporter. The constructor fills Replacements with entities. StartExport then
 * pairs each highlighter attribute with an opening span tag, and every style run opens such a span
 * and closes it with "</span>". Once the body is written, PreambleText builds either the XHTML
 * page head, whose style sheet comes from the same attribute walk so class names match, or the
 * clipboard description with byte offsets. In the clipboard case it also closes the fragment
 * inside the body. MakeClipboardData adds a "text/html" copy without the description.
 */
#include "SrcEdit/Source/export/SrcEditExportHTML.h"

#include "SrcEdit/Source/highlighters/SrcEditHighlighter.h"
#include "SrcEdit/Source/text/SrcEditTextRoutines.h"

#include <QMimeData>

#include <cstdio>

namespace {

// The HTML 4 entities of ISO 8859-1 from 0xA1 to 0xFF, for single bytes that are not UTF-8.
const char* const Latin1Entities[] = {
    "iexcl", "cent", "pound", "curren", "yen", "brvbar", "sect", "uml", "copy", "ordf", "laquo", "not", "shy",
    "reg", "macr", "deg", "plusmn", "sup2", "sup3", "acute", "micro", nullptr, "middot", "cedil", "sup1", "ordm",
    "raquo", "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc", "Atilde", "Auml", "Aring",
    "AElig", "Ccedil", "Egrave", "Eacute", "Ecirc", "Euml", "Igrave", "Iacute", "Icirc", "Iuml", "ETH", "Ntilde",
    "Ograve", "Oacute", "Ocirc", "Otilde", "Ouml", "times", "Oslash", "Ugrave", "Uacute", "Ucirc", "Uuml",
    "Yacute", "THORN", "szlig", "agrave", "aacute", "acirc", "atilde", "auml", "aring", "aelig", "ccedil",
    "egrave", "eacute", "ecirc", "euml", "igrave", "iacute", "icirc", "iuml", "eth", "ntilde", "ograve", "oacute",
    "ocirc", "otilde", "ouml", "divide", "oslash", "ugrave", "uacute", "ucirc", "uuml", "yacute", "thorn", "yuml"};

constexpr const char* CRLF = "\r\n";

} // namespace

TSrcExporterHTML::TSrcExporterHTML(TComponent* AOwner) : TSrcCustomExporter(AOwner)
{
    Replacements['&'] = "&amp;";
    Replacements['<'] = "&lt;";
    Replacements['>'] = "&gt;";
    Replacements['"'] = "&quot;";
    Replacements[0x80] = "&euro;";
    Replacements[0x99] = "&trade;";
    // Index b - 0xA1 maps 0xA1 to entry 0 and 0xFF to entry 94. A null entry leaves that byte's
    // replacement empty, so the byte is written unchanged.
    for (int b = 0xA1; b <= 0xFF; ++b)
        if (const char* entity = Latin1Entities[b - 0xA1])
            Replacements[static_cast<size_t>(b)] = std::string("&") + entity + ";";
}

// Lowercases ASCII letters, turns "." and "_" into "-", and drops every other character. For
// example, "C++_Comment" becomes "c-comment", because both "+" are dropped. Names that differ only
// in dropped characters therefore share one class.
std::string TSrcExporterHTML::AttributeClassName(std::string_view uniqueName)
{
    std::string result;
    for (char c : uniqueName) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c == '.' || c == '_')
            c = '-';
        if (c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))
            result += c;
    }
    return result;
}

std::string TSrcExporterHTML::HTMLColor(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    // "#RRGGBB" plus its terminating zero fills the 8 bytes exactly.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
    return text;
}

std::string TSrcExporterHTML::AttributeStyleRule(const TSrcHighlighterAttributes& attribute,
                                                 const std::string& uniqueName) const
{
    // A bold attribute with a red foreground and no written background gives ".c-comment { color:
    // #FF0000; font-weight: bold; }".
    std::string rule = "." + AttributeClassName(uniqueName) + " { ";
    if (WritesBackground(attribute))
        rule += "background-color: " + HTMLColor(attribute.Background()) + "; ";
    // With clNone no color is declared, so the body's colour shows through.
    if (attribute.Foreground() != clNone)
        rule += "color: " + HTMLColor(attribute.Foreground()) + "; ";
    const TFontStyles style = attribute.Style();
    if (style.Contains(fsBold))
        rule += "font-weight: bold; ";
    if (style.Contains(fsItalic))
        rule += "font-style: italic; ";
    // why: a second text-decoration declaration would replace the first, so underline and
    // strike-out share one.
    const bool underline = style.Contains(fsUnderline);
    const bool strikeOut = style.Contains(fsStrikeOut);
    if (underline || strikeOut)
        rule += std::string("text-decoration:") + (underline ? " underline" : "") + (strikeOut ? " line-through" : "") +
                "; ";
    return rule + "}";
}

void TSrcExporterHTML::StartExport()
{
    // Cleared so that attributes of an earlier highlighter leave no tags behind; emplace keeps the
    // first tag if an attribute is visited twice.
    FClassNames.clear();
    ForEachHighlighterAttribute(Highlighter(), true,
                                [this](TSrcCustomHighlighter*, TSrcHighlighterAttributes* attribute,
                                       const std::string& uniqueName) {
                                    FClassNames.emplace(attribute,
                                                        "<span class=\"" + AttributeClassName(uniqueName) + "\">");
                                    return true;
                                });
}

void TSrcExporterHTML::OpenSpan()
{
    // A null current attribute, or one the walk did not list, gets a bare "<span>", so each
    // "</span>" still closes a span.
    const auto found = FClassNames.find(CurrentAttribute());
    Body() += found == FClassNames.end() ? std::string_view("<span>") : std::string_view(found->second);
}

void TSrcExporterHTML::CloseStyleRun(bool, bool, TFontStyles)
{
    Body() += "</span>";
}

void TSrcExporterHTML::OpenStyleRun(bool, bool, TFontStyles)
{
    OpenSpan();
}

void TSrcExporterHTML::CloseLastStyleRun()
{
    Body() += "</span>";
}

void TSrcExporterHTML::OpenFirstStyleRun(bool, bool, TFontStyles)
{
    OpenSpan();
}

void TSrcExporterHTML::EmitLineBreak()
{
    Body() += CRLF;
}

std::string TSrcExporterHTML::PageHead() const
{
    std::string sheet;
    ForEachHighlighterAttribute(Highlighter(), true,
                                [&](TSrcCustomHighlighter*, TSrcHighlighterAttributes* attribute,
                                    const std::string& uniqueName) {
                                    sheet += AttributeStyleRule(*attribute, uniqueName) + CRLF;
                                    return true;
                                });
    // why: the text is UTF-8 bytes, so the page says so in both places where it names its
    // character set; a page declared ISO 8859-1 would show every non-ASCII character garbled.
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n") +
           "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
           "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\r\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n"
           "<head>\r\n<title>" +
           // why: a title with "<" or "&" would otherwise break the page.
           EscapeText(Title()) +
           "</title>\r\n"
           "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\r\n"
           "<meta name=\"generator\" content=\"SrcEdit HTML exporter\" />\r\n"
           "<style type=\"text/css\">\r\n<!--\r\nbody { color: " +
           HTMLColor(Font().Color()) + "; background-color: " + HTMLColor(Color) + "; }\r\n" + sheet +
           "-->\r\n</style>\r\n</head>\r\n<body>\r\n";
}

std::string TSrcExporterHTML::PreambleText()
{
    // The font span opened here is closed by the "</span>" that TrailerText writes first; a
    // fragment omits only the page head.
    if (DocumentMode()) {
        std::string preamble = CreateHTMLFragment ? std::string() : PageHead();
        return preamble + "<pre>\r\n<code><span style=\"font: " + std::to_string(Font().Size()) + "pt " +
               EscapeText(Font().Name()) + ";\">";
    }
    const std::string head = PageHead();
    // Body() must be measured before the closing tags are appended below. Counting the fixed lines
    // gives a description of 105 bytes, and %.10lld keeps each number at ten digits so that length
    // never changes. The head runs from 105, "<!--StartFragment-->" adds 20 (125+l), "<pre><code>"
    // 11, the body b, "</code></pre>" 13 (149+l+b), and "<!--EndFragment-->" 18 (167+l+b). With
    // l=300 and b=50, the offsets are 425, 499 and 517.
    const long long l = static_cast<long long>(head.size());
    const long long b = static_cast<long long>(Body().size());
    char description[128];
    std::snprintf(description, sizeof description,
                  "Version:0.9\r\nStartHTML:%.10lld\r\nEndHTML:%.10lld\r\nStartFragment:%.10lld\r\nEndFragment:%.10lld\r\n",
                  105LL, 167 + l + b, 125 + l, 149 + l + b);
    Body() += "</code></pre><!--EndFragment-->";
    return description + head + "<!--StartFragment--><pre><code>";
}

std::string TSrcExporterHTML::TrailerText()
{
    // Off document mode, PreambleText has already closed the fragment inside the body, so nothing
    // follows it.
    if (!DocumentMode())
        return {};
    return std::string("</span>\r\n</code></pre>\r\n") + (CreateHTMLFragment ? "" : "</body>\r\n</html>");
}

std::unique_ptr<QMimeData> TSrcExporterHTML::MakeClipboardData(const std::string& bytes,
                                                               const std::string& mimeType) const
{
    std::unique_ptr<QMimeData> data = TSrcCustomExporter::MakeClipboardData(bytes, mimeType);
    // Data of any other MIME type, such as plain text in document mode, is returned as the base
    // made it.
    if (mimeType != NativeClipboardFormat())
        return data;
    // why: the description's StartHTML offset is fixed; what follows it is the page itself.
    constexpr size_t DescriptionLength = 105;
    // The description is cut off only when the bytes begin with "Version:" and are at least that
    // long; otherwise all the bytes are offered as HTML.
    const std::string_view page =
        bytes.size() >= DescriptionLength && bytes.compare(0, 8, "Version:") == 0
            ? std::string_view(bytes).substr(DescriptionLength)
            : std::string_view(bytes);
    data->setData(QStringLiteral("text/html"), QByteArray(page.data(), static_cast<qsizetype>(page.size())));
    return data;
}
