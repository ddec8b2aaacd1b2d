// The editor data module: the highlighter chosen for a file, the stored masks and colours, the
// SQL dialect, the file filter text, the editor colours, and pages of every language that
// actually show in colour.

#include "src/run/ShellTestSupport.h"

#include "SrcEdit/Source/highlighters/SrcEditHighlighterCss.h"
#include "SrcEdit/Source/highlighters/SrcEditHighlighterHtml.h"
#include "SrcEdit/Source/highlighters/SrcEditHighlighterJava.h"
#include "SrcEdit/Source/highlighters/SrcEditHighlighterJScript.h"
#include "SrcEdit/Source/highlighters/SrcEditHighlighterMulti.h"
#include "SrcEdit/Source/highlighters/SrcEditHighlighterPerl.h"
#include "SrcEdit/Source/highlighters/SrcEditHighlighterPhp.h"
#include "SrcEdit/Source/highlighters/SrcEditHighlighterPython.h"
#include "SrcEdit/Source/highlighters/SrcEditHighlighterSql.h"
#include "SrcEdit/Source/highlighters/SrcEditHighlighterXml.h"

#include <QImage>

#include <set>

namespace {

// One row of expected colours: the highlighter, the attribute name that Attribute looks up, and
// the foreground, background and style that ExpectColours compares one by one.
struct TExpectedColours {
    TSrcCustomHighlighter* Highlighter;
    const char* Attribute;
    TColor Foreground;
    TColor Background;
    TFontStyles Style;
};

struct EditorModuleTest : ShellTest {
    // Finds an attribute by a linear search over AttriByIndex and compares names exactly, letter
    // case included. On a miss it records a non-fatal failure and returns a placeholder, so the
    // caller can still dereference the result and the test goes on to report its other rows.
    TSrcHighlighterAttributes* Attribute(TSrcCustomHighlighter& highlighter, const std::string& name)
    {
        for (int i = 0; i < highlighter.AttriCount(); ++i)
            if (highlighter.AttriByIndex(i)->Name() == name)
                return highlighter.AttriByIndex(i);
        ADD_FAILURE() << "no attribute " << name;
        // The placeholder is static, so every miss in the whole run returns the same object.
        // Anything written to it stays for later misses.
        static TSrcHighlighterAttributes none("none");
        return &none;
    }

    // Checks every row, even after one fails, because EXPECT_EQ does not stop the loop. Each
    // mismatch is reported on its own.
    void ExpectColours(const std::vector<TExpectedColours>& cases)
    {
        for (const TExpectedColours& c : cases) {
            // The trace names the highlighter and the attribute, so a failing row can be told
            // apart from the others in the same table.
            SCOPED_TRACE(c.Highlighter->Name() + " " + c.Attribute);
            const TSrcHighlighterAttributes* attribute = Attribute(*c.Highlighter, c.Attribute);
            EXPECT_EQ(attribute->Foreground(), c.Foreground);
            EXPECT_EQ(attribute->Background(), c.Background);
            EXPECT_EQ(attribute->Style(), c.Style);
        }
    }
};

} // namespace

// Extensions are passed with their leading dot, and letter case does not matter (".PHP", ".PM"). A
// mask must match the whole extension: ".ph", ".jav" and ".sq" are only prefixes of known masks,
// and they give nullptr, as does the empty extension. ".inc" and ".phtml" go to the combined page
// highlighter, not to PHP alone.
TEST_F(EditorModuleTest, TheHighlighterIsChosenByAWholeFileMask)
{
    // Start comes before any use of Module. Settings written before it, as in the tests that
    // follow, are the ones the module reads.
    Start();
    const std::vector<std::pair<const char*, TSrcCustomHighlighter*>> cases = {
        {".php", Module->PHP_HTML_XML_CSS_JS}, {".PHP", Module->PHP_HTML_XML_CSS_JS},
        {".inc", Module->PHP_HTML_XML_CSS_JS}, {".phtml", Module->PHP_HTML_XML_CSS_JS},
        {".htm", Module->HTML},                {".shtml", Module->HTML},
        {".js", Module->JavaScript},           {".css", Module->CSS},
        {".xslt", Module->XML},                {".sql", Module->SQL},
        {".pl", Module->Perl},                 {".PM", Module->Perl},
        {".py", Module->Python},               {".java", Module->Java},
        {".cgi", nullptr},                     {".txt", nullptr},
        {"", nullptr},
        // Parts of a mask name no language.
        {".c", nullptr}, {".h", nullptr}, {".in", nullptr}, {".ph", nullptr}, {".x", nullptr}, {".j", nullptr},
        {".p", nullptr}, {".jav", nullptr}, {".sq", nullptr},
    };
    for (const auto& [extension, highlighter] : cases) {
        SCOPED_TRACE(extension);
        // The test compares pointers, with nullptr meaning that no highlighter is chosen for the
        // extension.
        EXPECT_EQ(Module->HighlighterForExtension(extension), highlighter);
    }
}

TEST_F(EditorModuleTest, StoredMasksWidenAHighlighter)
{
    // The PHP section's stored Filter replaces its masks. Here it adds "*.tpl" to the masks the
    // file filter lists for PHP.
    Setting("PHP", "Filter", "*.php;*.php3;*.phtml;*.inc;*.tpl");
    Start();
    // ".tpl" only matches the widened PHP mask, so it goes to Module->PHP. ".php" matches that
    // mask and the combined highlighter's mask, and the combined one still wins.
    EXPECT_EQ(Module->HighlighterForExtension(".tpl"), Module->PHP);
    EXPECT_EQ(Module->HighlighterForExtension(".php"), Module->PHP_HTML_XML_CSS_JS);
    // Opening a file assigns the highlighter through the same extension lookup, so a ".tpl" page
    // gets Module->PHP.
    TCodeEditorForm* document = Open(WriteWork("page.tpl", "<?php ?>"));
    EXPECT_EQ(document->Editor()->Highlighter(), reinterpret_cast<TSrcCustomHighlighter*>(Module->PHP));
}

TEST_F(EditorModuleTest, TheFileFilterListsEveryLanguageInComponentOrder)
{
    Start();
    // The filter begins with "All Supported Formats", which joins every language's masks with ';'
    // and leaves a trailing ';' before the '|'. Then comes one "<Name> Formats|masks" pair per
    // language, in the order of Highlighters() without the combined highlighter, and it ends with
    // "All Formats|*.*".
    EXPECT_EQ(Module->FileFilter(),
              "All Supported Formats|*.php;*.php3;*.phtml;*.inc;*.htm;*.html;*.shtml;*.sql;*.js;*.css;"
              "*.xml;*.xsd;*.xsl;*.xslt;*.pl;*.pm;*.java;*.py;|"
              "PHP Formats|*.php;*.php3;*.phtml;*.inc|HTML Formats|*.htm;*.html;*.shtml|SQL Formats|*.sql|"
              "JavaScript Formats|*.js|CSS Formats|*.css|XML Formats|*.xml;*.xsd;*.xsl;*.xslt|"
              "Perl Formats|*.pl;*.pm|Java Formats|*.java|Python Formats|*.py|All Formats|*.*");
    // Both dialogs take the module's string unchanged, so a stored Filter reaches Open and Save
    // alike.
    EXPECT_EQ(Form->OpenDialog.Filter, Module->FileFilter());
    EXPECT_EQ(Form->SaveDialog.Filter, Module->FileFilter());
    // QtFileFilter turns each "Name|a;b" pair into "Name (a b)" and joins the pairs with ";;".
    // "*.*" becomes "*", as this example shows.
    EXPECT_EQ(QtFileFilter("PHP Formats|*.php;*.inc|All Formats|*.*"),
              QStringLiteral("PHP Formats (*.php *.inc);;All Formats (*)"));
}

// An attribute text has exactly 20 characters: 8 hex digits for the background, 8 for the
// foreground, then 4 style flags in the order bold, italic, underline, strikeout.
TEST_F(EditorModuleTest, AttributeTextsSetColoursAndStyle)
{
    TSrcHighlighterAttributes attribute("Test");
    // Trace: "00FFFFFF" gives a clWhite background, "000000FF" gives a clRed foreground, and
    // "1010" sets the first and third flags, bold and underline.
    ApplyAttributeText("00FFFFFF000000FF1010", attribute);
    EXPECT_EQ(attribute.Background(), clWhite);
    EXPECT_EQ(attribute.Foreground(), clRed);
    EXPECT_EQ(attribute.Style(), (TFontStyles{fsBold, fsUnderline}));
    // AttributeText writes the same 20-character form back, so applying a text and reading it back
    // round-trips.
    EXPECT_EQ(AttributeText(attribute), "00FFFFFF000000FF1010");

    // Lengths of 19 and 21 leave the attribute as it was. The clRed foreground that follows shows
    // that neither text changed it.
    ApplyAttributeText("00FFFFFF000000FF101", attribute); // too short: ignored
    ApplyAttributeText("00FFFFFF000000FF10100", attribute); // too long: ignored
    EXPECT_EQ(attribute.Foreground(), clRed);

    // Each field falls back on its own. An unreadable background becomes clWindow, and the
    // foreground "1FFFFFFF" gives clNone. Only '1' sets a style flag: 'x', '0' and 'y' do not, so
    // only strikeout is set.
    ApplyAttributeText("ZZZZZZZZ1FFFFFFFx0y1", attribute);
    EXPECT_EQ(attribute.Background(), clWindow);
    EXPECT_EQ(attribute.Foreground(), clNone);
    EXPECT_EQ(attribute.Style(), (TFontStyles{fsStrikeOut}));
    // An unreadable foreground falls back to clWindowText, not to clWindow as the background does.
    ApplyAttributeText("1FFFFFFFnothex!!0000", attribute);
    EXPECT_EQ(attribute.Foreground(), clWindowText);
}

TEST_F(EditorModuleTest, StoredColoursApplyToAttributesAndSchemeMarkers)
{
    // Stored colours sit in a section named after the highlighter, under the attribute's name.
    // "0100" sets only the second flag, italic.
    Setting("PHP", "Reserved Word", "00FFFFFF000000FF0100");
    // "bad" is not 20 characters long, so it is ignored and the built-in colour stays.
    Setting("PHP", "Comment", "bad");
    // Scheme markers are stored under the combined highlighter's section, keyed by the scheme
    // name, not by an attribute name.
    Setting("PHP_HTML_XML_CSS_JS", "PHP Marker", "0000FF0000FFFFFF0000");
    Start();
    TSrcHighlighterAttributes* reserved = Attribute(*Module->PHP, "Reserved Word");
    EXPECT_EQ(reserved->Foreground(), clRed);
    EXPECT_EQ(reserved->Style(), TFontStyles{fsItalic});
    EXPECT_EQ(Attribute(*Module->PHP, "Comment")->Foreground(), TColor(0x000099FF)) << "built-in kept";
    // Index 1 is the PHP scheme. The scheme order is XML, PHP, JavaScript, CSS in <style>, then
    // CSS in style="".
    TScheme* php = Module->PHP_HTML_XML_CSS_JS->Schemes().SchemeAt(1);
    EXPECT_EQ(php->SchemeName(), "PHP Marker");
    // The stored text's first eight digits set the marker's background.
    EXPECT_EQ(php->MarkerAttri()->Background(), TColor(0x0000FF00));
    // Index 3 has no stored setting, so it keeps the start-up table's clFuchsia.
    TScheme* style = Module->PHP_HTML_XML_CSS_JS->Schemes().SchemeAt(3);
    // The scheme name ends with a space, and the comparison needs it.
    EXPECT_EQ(style->SchemeName(), "CSS within <style>...</style> ");
    EXPECT_EQ(style->MarkerAttri()->Background(), clFuchsia);
}

TEST_F(EditorModuleTest, EditorColoursComeFromTheEditorSection)
{
    // The Editor section accepts a colour name such as "clRed".
    Setting("Editor", "BookmarkBG", "clRed");
    // The Editor section also accepts a "$"-prefixed hex value such as "$00EEEEEE".
    Setting("Editor", "ActiveLineBG", "$00EEEEEE");
    Start();
    EXPECT_EQ(Module->BookmarkBG, clRed);
    // Keys with no stored value take defaults: MatchedLineBG and SelectionBG were never set here.
    EXPECT_EQ(Module->MatchedLineBG, TColor(0x00F0CAA6));
    EXPECT_EQ(Module->SelectionBG, clHighlight);
    EXPECT_EQ(Module->ActiveLineBG, TColor(0x00EEEEEE));
    TCodeEditorForm* document = Open(WriteWork("a.php", ""));
    // The stored ActiveLineBG reaches each editor opened afterwards.
    EXPECT_EQ(document->Editor()->ActiveLineColor(), TColor(0x00EEEEEE));
}

TEST_F(EditorModuleTest, APHPPageIsPaintedInSeveralColours)
{
    Start();
    TCodeEditorForm* document = Open(WriteWork("page.php", "<html>\r\n<?php\r\n// comment\r\n$name = \"World\";\r\n"
                                                           "function greet($who) { return 42; }\r\n?>\r\n</html>"));
    document->Editor()->SetCaretCoord(MakeBufferCoord(1, 7));
    const QImage image = document->Editor()->viewport()->grab().toImage();
    std::set<QRgb> colours;
    // The scan leaves out the columns left of x = 60. The alpha byte is masked off, so only RGB
    // values are compared.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 60; x < image.width(); ++x)
            colours.insert(image.pixel(x, y) & 0xFFFFFF);
    // Text, comment, keyword, variable, string, number, marker... well beyond black on white.
    for (TColor wanted : {TColor(0x000099FF), clNavy, TColor(0x00669933), clBlue}) {
        const QColor c = ToQColor(wanted);
        // ToQColor converts the TColor, and its low 24 bits are compared with the masked pixels.
        EXPECT_TRUE(colours.count(c.rgb() & 0xFFFFFF)) << std::hex << wanted;
    }
}

TEST_F(EditorModuleTest, TheModuleHoldsTenHighlightersInComponentOrder)
{
    Start();
    std::vector<std::string> names;
    for (TSrcCustomHighlighter* highlighter : Module->Highlighters())
        names.push_back(highlighter->Name());
    // This is the component order. The file filter follows the same order, without the first
    // entry.
    EXPECT_EQ(names, (std::vector<std::string>{"PHP_HTML_XML_CSS_JS", "PHP", "HTML", "SQL", "JavaScript", "CSS", "XML",
                                               "Perl", "Java", "Python"}));
    // With no General/SQLDialect setting, the SQL highlighter uses sqlMySQL.
    EXPECT_EQ(Module->SQL->SQLDialect(), sqlMySQL) << "the dialect of a missing setting";
    EXPECT_EQ(Module->SQL->DefaultFilter(), "*.sql");
    // The SQL highlighter's filter is stored, as for the other languages, so a stored Filter can
    // replace "*.sql".
    EXPECT_TRUE(Module->SQL->IsFilterStored());
}

TEST_F(EditorModuleTest, TheSqlDialectComesFromTheGeneralSection)
{
    // The setting's text picks a dialect: "0", "4", "7" and "8" map to the dialects shown. A
    // negative or non-numeric text falls back to sqlMySQL, the same as a missing setting.
    const std::vector<std::pair<const char*, TSQLDialect>> cases = {
        {"0", sqlStandard}, {"4", sqlOracle}, {"7", sqlMSSQL2K}, {"8", sqlMySQL}, {"-1", sqlMySQL}, {"x", sqlMySQL},
    };
    for (const auto& [text, dialect] : cases) {
        SCOPED_TRACE(text);
        // Each case writes the setting, starts a fresh module that reads it, and stops again, so
        // one case cannot carry over into the next.
        Setting("General", "SQLDialect", text);
        Start();
        EXPECT_EQ(Module->SQL->SQLDialect(), dialect);
        Stop();
    }
}

TEST_F(EditorModuleTest, TheNewLanguagesStartWithTheIdesColours)
{
    Start();
    // These are the starting colours for SQL, Perl, Java and Python. Some rows keep clNone for one
    // or both colours.
    const std::vector<TExpectedColours> cases = {
        {Module->SQL, "Comment", clSilver, clWhite, {}},
        {Module->SQL, "Reserved Word", clNavy, clWhite, {fsBold}},
        {Module->SQL, "Exception", clNone, clWhite, {fsItalic}},
        {Module->SQL, "Table Name", clBlack, clNone, {}},
        {Module->SQL, "Delimited Identifier", clNone, clNone, {}},
        {Module->SQL, "Conditional Comment", clNone, clNone, {fsItalic}},
        {Module->SQL, "Space", clWhite, clWhite, {}},
        {Module->Perl, "Comment", clSilver, clNone, {}},
        {Module->Perl, "Number", clPurple, clWhite, {}},
        {Module->Perl, "Variable", clNone, clNone, {fsBold}},
        {Module->Java, "Comment", clSilver, clNone, {}},
        {Module->Java, "String", clBlue, clWhite, {}},
        {Module->Java, "Documentation", clNone, clNone, {fsItalic}},
        {Module->Python, "Comment", clSilver, clNone, {fsItalic}},
        {Module->Python, "String", clMaroon, clNone, {}},
        {Module->Python, "Documentation", clTeal, clNone, {}},
    };
    ExpectColours(cases);
}

// The page languages start with the IDE's table; what no row names keeps the highlighter's own.
TEST_F(EditorModuleTest, ThePageLanguagesStartWithTheIdesColours)
{
    Start();
    const std::vector<TExpectedColours> cases = {
        {Module->PHP, "Comment", 0x000099FF, clWhite, {}},
        {Module->PHP, "Identifier", 0x0000CC99, clWhite, {}},
        {Module->PHP, "Reserved Word", clNavy, clWhite, {fsBold}},
        {Module->PHP, "Number", 0x00669933, clWhite, {}},
        {Module->PHP, "Space", clWhite, clWhite, {}},
        {Module->PHP, "String", clBlue, clWhite, {}},
        {Module->PHP, "Variable", clBlack, clWhite, {}},
        {Module->HTML, "Comment", clSilver, clWhite, {fsItalic}},
        {Module->HTML, "Identifier", clMaroon, clWhite, {}},
        {Module->HTML, "Reserved Word", clNavy, clWhite, {fsBold}},
        {Module->HTML, "Symbol", clBlack, clWhite, {}},
        {Module->HTML, "Text", clBlack, clWhite, {}},
        {Module->HTML, "Unknown Word", clRed, clWhite, {fsStrikeOut}},
        {Module->HTML, "Value", clBlue, clWhite, {}},
        {Module->HTML, "Escape Ampersand", clGreen, clNone, {fsBold}},
        {Module->JavaScript, "Comment", clSilver, clWhite, {}},
        {Module->JavaScript, "Reserved Word", clNavy, clWhite, {fsBold}},
        {Module->JavaScript, "Event", clNone, clWhite, {}},
        {Module->JavaScript, "Non-reserved Keyword", clNone, clNone, {}},
        {Module->JavaScript, "String", clBlue, clWhite, {}},
        {Module->JavaScript, "Number", clPurple, clWhite, {}},
        {Module->CSS, "Comment", clSilver, clWhite, {}},
        {Module->CSS, "Reserved Word", clNavy, clWhite, {fsBold}},
        {Module->CSS, "Property", clNone, clNone, {fsBold}},
        {Module->CSS, "String", clBlue, clWhite, {}},
        {Module->CSS, "Symbol", clBlack, clWhite, {}},
        {Module->XML, "Element Name", clMaroon, clWhite, {fsBold}},
        {Module->XML, "Comment", clSilver, clWhite, {}},
        {Module->XML, "Whitespace", clWhite, clWhite, {}},
        {Module->XML, "Symbol", clBlack, clWhite, {}},
        {Module->XML, "Text", clBlack, clNone, {fsBold}},
    };
    ExpectColours(cases);
}

// The page markers keep the scheme's own bold "Marker" attribute, recoloured; stored colours
// still win, and the tokens of an opened page carry that attribute.
TEST_F(EditorModuleTest, PageMarkersKeepTheirBoldMarkerAttribute)
{
    // Trace: "0000FF00" becomes the background and "00FFFFFF" the foreground (clWhite). "0000"
    // sets no flag, so the stored text removes the marker's bold.
    Setting("PHP_HTML_XML_CSS_JS", "JavaScript Marker", "0000FF0000FFFFFF0000");
    Start();
    struct TExpected {
        const char* Scheme;
        TColor Background;
        TColor Foreground;
        TFontStyles Style;
    };
    // The rows follow the index order of Schemes(), and the loop below pairs row i with
    // SchemeAt(i).
    const std::vector<TExpected> cases = {
        {"XML Marker", clAqua, clWhite, {fsBold}},
        {"PHP Marker", 0x008080FF, clWhite, {fsBold}},
        {"JavaScript Marker", 0x0000FF00, clWhite, {}},
        {"CSS within <style>...</style> ", clFuchsia, clWhite, {fsBold}},
        {"CSS within style=\"...\"", 0x00C080FF, clBlack, {}},
    };
    TSchemes& schemes = Module->PHP_HTML_XML_CSS_JS->Schemes();
    // ASSERT stops the test if the count differs, so cases[i] below stays in range.
    ASSERT_EQ(schemes.Count(), 5);
    for (int i = 0; i < schemes.Count(); ++i) {
        const TExpected& c = cases[static_cast<size_t>(i)];
        SCOPED_TRACE(c.Scheme);
        const TScheme* scheme = schemes.SchemeAt(i);
        EXPECT_EQ(scheme->SchemeName(), c.Scheme);
        // Every scheme keeps an attribute named "Marker". Only its colours and style differ.
        EXPECT_EQ(scheme->MarkerAttri()->Name(), "Marker");
        EXPECT_EQ(scheme->MarkerAttri()->Background(), c.Background);
        EXPECT_EQ(scheme->MarkerAttri()->Foreground(), c.Foreground);
        EXPECT_EQ(scheme->MarkerAttri()->Style(), c.Style);
    }

    // One line that opens and closes an XML declaration, a PHP block and a style element, so three
    // schemes are entered and left.
    const std::string line = "<?xml version=\"1.0\"?><?php $a ?><style>p{}</style>";
    TCodeEditorForm* document = Open(WriteWork("page.php", line));
    TSrcCustomHighlighter* highlighter = document->Editor()->Highlighter();
    ASSERT_EQ(highlighter, Module->PHP_HTML_XML_CSS_JS);
    // Marker tokens are recognised by the identity of their attribute pointer, not by name,
    // because all five attributes share the name "Marker".
    std::set<const TSrcHighlighterAttributes*> markerAttributes;
    for (int i = 0; i < schemes.Count(); ++i)
        markerAttributes.insert(schemes.SchemeAt(i)->MarkerAttri());
    std::vector<std::string> markers;
    // ClearRange resets the range state before the line is scanned from its start.
    highlighter->ClearRange();
    for (highlighter->StartLine(line, 0); !highlighter->AtLineEnd(); highlighter->AdvanceToken()) {
        const TSrcHighlighterAttributes* attribute = highlighter->TokenAttri();
        // Only tokens whose attribute is one of the scheme markers are recorded.
        if (markerAttributes.count(attribute))
            markers.push_back(highlighter->TokenText() + " " + attribute->Name() +
                              (attribute->Style().Contains(fsBold) ? " bold" : ""));
    }
    // Each scheme gives two marker tokens, its opening and its closing text, and all six are bold.
    // The line has no JavaScript, so the stored JavaScript marker never appears here.
    EXPECT_EQ(markers, (std::vector<std::string>{"<?xml Marker bold", "?> Marker bold", "<?php Marker bold",
                                                 "?> Marker bold", "<style> Marker bold", "</style> Marker bold"}));
}

TEST_F(EditorModuleTest, StoredColoursApplyToTheNewLanguages)
{
    // The style flags "0010" set only the third flag, underline.
    Setting("SQL", "String", "00FFFFFF000000FF0010");
    // A stored Filter widens Python, so ".pyw" now maps to it.
    Setting("Python", "Filter", "*.py;*.pyw");
    Start();
    EXPECT_EQ(Attribute(*Module->SQL, "String")->Foreground(), clRed);
    EXPECT_EQ(Attribute(*Module->SQL, "String")->Style(), TFontStyles{fsUnderline});
    EXPECT_EQ(Module->HighlighterForExtension(".pyw"), reinterpret_cast<TSrcCustomHighlighter*>(Module->Python));
}

// Each language's file opens with its highlighter and shows the IDE's colours for it.
TEST_F(EditorModuleTest, FilesOfEveryNewLanguageArePaintedInTheirColours)
{
    Start();
    struct TPage {
        const char* Name;
        const char* Text;
        std::vector<TColor> Colours;
    };
    // Each page lists the colours its text must show somewhere in the painted view.
    const std::vector<TPage> pages = {
        {"query.sql", "-- orders\r\nSELECT name, 424242 FROM t WHERE a = 'Hello World';",
         {clSilver, clNavy, clPurple, clBlue}},
        {"tool.pl", "# tool\r\nmy $n = 424242; print \"Hello World\";", {clSilver, clNavy, clPurple, clBlue}},
        {"Lib.pm", "package Lib; # module\r\nreturn 424242;", {clSilver, clNavy, clPurple}},
        {"tool.py", "# tool\r\ndef f():\r\n    return 'Hello World' + 0x1F1F1F", {clSilver, clNavy, clMaroon, clBlue}},
        {"Main.java", "// main\r\npublic class Main { int n = 424242; String s = \"Hello World\"; }",
         {clSilver, clNavy, clPurple, clBlue}},
    };
    for (const TPage& page : pages) {
        SCOPED_TRACE(page.Name);
        TCodeEditorForm* document = Open(WriteWork(page.Name, page.Text));
        ASSERT_NE(document->Editor()->Highlighter(), nullptr);
        // The editor's highlighter must be the one the extension lookup returns for the file name.
        EXPECT_EQ(document->Editor()->Highlighter(),
                  Module->HighlighterForExtension(ExtractFileExt(page.Name)));
        const QImage image = document->Editor()->viewport()->grab().toImage();
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 60; x < image.width(); ++x)
                colours.insert(image.pixel(x, y) & 0xFFFFFF);
        for (TColor wanted : page.Colours) {
            const QColor c = ToQColor(wanted);
            EXPECT_TRUE(colours.count(c.rgb() & 0xFFFFFF)) << std::hex << wanted;
        }
    }
}
