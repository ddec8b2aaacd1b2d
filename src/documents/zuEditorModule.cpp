// The editor data module: highlighters, their settings, the choice by extension, file filters
// and editor colours.

#include "documents/zuEditorModule.h"

#include "code/zuCodeExplorerForm.h"
#include "code/zuCodeInsight.h"
#include "documents/zuCodeEditorForm.h"
#include "http/zuHTTPModule.h"
#include "http/zuHttpPaths.h"
#include "app/zuFolders.h"
#include "app/mainform/zuMainForm.h"
#include "settings/zuSettings.h"

#include "SrcEdit/Source/autocorrect/SrcEditAutoCorrect.h"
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
#include "SrcEdit/Source/search/SrcEditRegexSearch.h"
#include "SrcEdit/Source/search/SrcEditSearch.h"
#include "ShellBrowsing/Source/icons/ShellSysImages.h"

#include "Platform/text/Format.h"
#include "Platform/text/TextUtils.h"

#include <optional>

// Set by the constructor; the destructor clears it only while it still points at the module being
// destroyed, so a later module's pointer is never wiped.
TEditorModule* EditorModule = nullptr;

namespace {

// The colours and styles the highlighters start with, before the user's settings apply; a value
// left out (Keep) leaves the highlighter's own.
constexpr std::nullopt_t Keep = std::nullopt;
// An empty style set: where an entry gives it, bold, italic, underline and strike-out are all
// removed from the attribute.
const TFontStyles Plain{};

// One attribute's starting look, matched by the attribute's name. An entry with only three values
// keeps the highlighter's background, as "Escape Ampersand" and "Table Name" do.
struct TBuiltInStyle {
    const char* Attribute;
    std::optional<TColor> Foreground;
    std::optional<TFontStyles> Style;
    std::optional<TColor> Background = Keep;
};

const std::vector<TBuiltInStyle> PHPStyles = {
    {"Comment", TColor(0x000099FF), Plain, clWhite},   {"Identifier", TColor(0x0000CC99), Keep, clWhite},
    {"Reserved Word", clNavy, Keep, clWhite},          {"Number", TColor(0x00669933), Keep, clWhite},
    {"Space", clWhite, Keep, clWhite},                 {"String", clBlue, Keep, clWhite},
    {"Symbol", clBlack, Keep, clWhite},                {"Variable", clBlack, Keep, clWhite},
};
const std::vector<TBuiltInStyle> HTMLStyles = {
    {"Comment", clSilver, TFontStyles{fsItalic}, clWhite},
    {"Identifier", clMaroon, Plain, clWhite},
    {"Reserved Word", clNavy, Keep, clWhite},
    {"Space", clWhite, Keep, clWhite},
    {"Symbol", clBlack, Plain, clWhite},
    {"Text", clBlack, Keep, clWhite},
    {"Unknown Word", Keep, TFontStyles{fsStrikeOut}, clWhite},
    {"Value", clBlue, Keep, clWhite},
    {"Escape Ampersand", clGreen, Keep},
};
const std::vector<TBuiltInStyle> JavaScriptStyles = {
    {"Comment", clSilver, Plain, clWhite}, {"Identifier", clBlack, Keep, clWhite}, {"Reserved Word", clNavy, Keep, clWhite},
    {"Event", Keep, Keep, clWhite},        {"Number", clPurple, Keep, clWhite},    {"Space", clWhite, Keep, clWhite},
    {"String", clBlue, Keep, clWhite},     {"Symbol", clBlack, Keep, clWhite},
};
const std::vector<TBuiltInStyle> CSSStyles = {
    {"Comment", clSilver, Keep, clWhite}, {"Number", clPurple, Keep, clWhite}, {"Reserved Word", clNavy, Keep, clWhite},
    {"Space", clWhite, Keep, clWhite},    {"String", clBlue, Keep, clWhite},   {"Symbol", clBlack, Keep, clWhite},
};
const std::vector<TBuiltInStyle> XMLStyles = {
    {"Element Name", Keep, Keep, clWhite},    {"Attribute Name", Keep, Keep, clWhite},
    {"Attribute Value", Keep, Keep, clWhite}, {"CDATA Section", Keep, Keep, clWhite},
    {"Comment", clSilver, Plain, clWhite},    {"DOCTYPE Section", Keep, Keep, clWhite},
    {"Whitespace", clWhite, Keep, clWhite},   {"Symbol", clBlack, Keep, clWhite},
};

const std::vector<TBuiltInStyle> SQLStyles = {
    {"Comment", clSilver, Plain, clWhite},
    {"Data Type", clBlack, TFontStyles{fsBold}, clWhite},
    {"Default Packages", clBlack, TFontStyles{fsBold}, clWhite},
    {"Exception", clNone, TFontStyles{fsItalic}, clWhite},
    {"Function", clBlack, TFontStyles{fsBold}, clWhite},
    {"Identifier", clBlack, Plain, clWhite},
    {"Reserved Word", clNavy, TFontStyles{fsBold}, clWhite},
    {"Number", clPurple, Plain, clWhite},
    {"PL/SQL Reserved Word", clBlack, TFontStyles{fsBold}, clWhite},
    {"Space", clWhite, Plain, clWhite},
    {"SQL*Plus Command", clBlack, TFontStyles{fsBold}, clWhite},
    {"String", clBlue, Plain, clWhite},
    {"Symbol", clBlack, Plain, clWhite},
    {"Table Name", clBlack, Plain},
    {"Variable", clBlack, Plain, clWhite},
};
// Perl and Java look alike.
const std::vector<TBuiltInStyle> PerlJavaStyles = {
    {"Comment", clSilver, Plain},         {"Reserved Word", clNavy, TFontStyles{fsBold}},
    {"Number", clPurple, Plain, clWhite}, {"Space", clWhite, Plain, clWhite},
    {"String", clBlue, Plain, clWhite},   {"Symbol", clBlack, Plain, clWhite},
};
const std::vector<TBuiltInStyle> PythonStyles = {
    {"Comment", clSilver, TFontStyles{fsItalic}},
    {"Reserved Word", clNavy, TFontStyles{fsBold}},
    {"String", clMaroon, Plain},
    {"Symbol", clBlack, Plain},
};

// For each attribute of the highlighter, the whole table is scanned for an entry with an equal
// name, and only the values that entry holds are set. An entry naming no attribute of this
// highlighter does nothing.
void ApplyBuiltInStyles(TSrcCustomHighlighter& highlighter, const std::vector<TBuiltInStyle>& styles)
{
    for (int i = 0; i < highlighter.AttriCount(); ++i) {
        TSrcHighlighterAttributes* attribute = highlighter.AttriByIndex(i);
        for (const TBuiltInStyle& style : styles)
            if (attribute->Name() == style.Attribute) {
                if (style.Foreground)
                    attribute->SetForeground(*style.Foreground);
                if (style.Style)
                    attribute->SetStyle(*style.Style);
                if (style.Background)
                    attribute->SetBackground(*style.Background);
            }
    }
}

// The starting marker of one scheme of the multi highlighter. StartExpr and EndExpr are the
// patterns that open and close the scheme. KeepsBold false clears the marker's style.
struct TSchemeSetting {
    const char* Name;
    const char* StartExpr;
    const char* EndExpr;
    TColor MarkerBackground;
    TColor MarkerForeground;
    bool KeepsBold = true;
};

// Builds the value four bits per hex digit: "000000FF" gives 0xFF. Any other character returns
// false and leaves `color` as it was. An empty text gives 0 and true.
bool ParseHexColor(std::string_view text, TColor& color)
{
    std::uint32_t value = 0;
    for (char c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            return false;
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    color = static_cast<TColor>(value);
    return true;
}

} // namespace

// A 20-character text: 8 hex digits of background, 8 of foreground, then one "1" or "0" each for
// bold, italic, underline and strike-out. A white background with a black, bold foreground gives
// "00FFFFFF000000001000". ApplyAttributeText reads the same layout.
std::string AttributeText(const TSrcHighlighterAttributes& attribute)
{
    const TFontStyles style = attribute.Style();
    return IntToHex(static_cast<std::uint32_t>(attribute.Background()), 8) +
           IntToHex(static_cast<std::uint32_t>(attribute.Foreground()), 8) + (style.Contains(fsBold) ? "1" : "0") +
           (style.Contains(fsItalic) ? "1" : "0") + (style.Contains(fsUnderline) ? "1" : "0") +
           (style.Contains(fsStrikeOut) ? "1" : "0");
}

// Writes each "=" as "%3D", so that a scheme name can stand as a settings key without its "="
// ending the key. "CSS within style=\"...\"" becomes "CSS within style%3D\"...\""; every other
// character stays as it is.
std::string SchemeSettingKey(std::string_view schemeName)
{
    std::string key;
    for (char c : schemeName)
        key += c == '=' ? std::string("%3D") : std::string(1, c);
    return key;
}

// Any length other than 20 leaves the attribute untouched, which includes the "" read for a
// missing key.
void ApplyAttributeText(std::string_view text, TSrcHighlighterAttributes& attribute)
{
    if (text.size() != 20)
        return;
    // A half that does not parse falls back to the window colours. The four flags then replace the
    // whole style: only a '1' sets a flag.
    TColor background = clWindow;
    TColor foreground = clWindowText;
    if (!ParseHexColor(text.substr(0, 8), background))
        background = clWindow;
    if (!ParseHexColor(text.substr(8, 8), foreground))
        foreground = clWindowText;
    TFontStyles style;
    const TFontStyle flags[4] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
    for (int i = 0; i < 4; ++i)
        if (text[16 + static_cast<size_t>(i)] == '1')
            style.Include(flags[i]);
    attribute.SetBackground(background);
    attribute.SetForeground(foreground);
    attribute.SetStyle(style);
}

// The order matters. Each helper object is made before the loader that fills it. The highlighters
// exist before their settings are read. The file filters are built from the filters those settings
// may have changed.
TEditorModule::TEditorModule(TComponent* AOwner) : TComponent(AOwner)
{
    SetName("EditorModule");
    EditorModule = this;
    AutoCorrection = new TSrcAutoCorrect(this);
    AutoCorrection->SetName("AutoCorrection");
    // Two built-in entries, each an entry and its replacement separated by a tab.
    AutoCorrection->Items().Add("(c)\t\xC2\xA9");
    AutoCorrection->Items().Add("(r)\t\xC2\xAE");
    CreateHighlighters();
    CodeInsight = new TCodeInsight(this);
    BasicSearch = new TSrcEditSearch(this);
    BasicSearch->SetName("BasicSearch");
    RegExpSearch = new TSrcEditRegexSearch(this);
    RegExpSearch->SetName("RegExpSearch");
    // A one-second interval. CodeTimerTimer stops the timer when it fires, so each start gives at
    // most one scan.
    CodeTimer.setInterval(1000);
    QObject::connect(&CodeTimer, &QTimer::timeout, [this] { CodeTimerTimer(); });

    LoadSystemIconLists();
    LoadAutoCorrect();
    LoadHighlighterSettings();
    BuildFileFilters();
    LoadEditorColors();
    LoadCompletionData();
}

TEditorModule::~TEditorModule()
{
    // The timer is stopped so that no timeout reaches a module being destroyed.
    CodeTimer.stop();
    // The system image lists are handed back, never destroyed.
    LargeIconList = nullptr;
    SmallIconList = nullptr;
    if (EditorModule == this)
        EditorModule = nullptr;
}

void TEditorModule::LoadSystemIconLists()
{
    SmallIconList = SmallSysImages();
    LargeIconList = LargeSysImages();
}

// The SQL dialect set here is the same one LoadHighlighterSettings falls back to for a stored
// number outside the dialects. The default filters are what HighlighterForExtension matches until
// the settings replace them.
void TEditorModule::CreateHighlighters()
{
    PHP_HTML_XML_CSS_JS = new TSrcMultiSyn(this);
    PHP_HTML_XML_CSS_JS->SetName("PHP_HTML_XML_CSS_JS");
    PHP = new TSrcPHPSyn(this);
    PHP->SetName("PHP");
    HTML = new TSrcHTMLSyn(this);
    HTML->SetName("HTML");
    SQL = new TSrcSQLSyn(this);
    SQL->SetName("SQL");
    SQL->SetSQLDialect(sqlMySQL);
    JavaScript = new TSrcJScriptSyn(this);
    JavaScript->SetName("JavaScript");
    CSS = new TSrcCssSyn(this);
    CSS->SetName("CSS");
    XML = new TSrcXMLSyn(this);
    XML->SetName("XML");
    XML->SetWantBracesParsed(false);
    Perl = new TSrcPerlSyn(this);
    Perl->SetName("Perl");
    Java = new TSrcJavaSyn(this);
    Java->SetName("Java");
    Python = new TSrcPythonSyn(this);
    Python->SetName("Python");

    PHP_HTML_XML_CSS_JS->SetDefaultFilter("*.php;*.php3;*.phtml;*.inc");
    PHP->SetDefaultFilter("*.php;*.php3;*.phtml;*.inc");
    HTML->SetDefaultFilter("*.htm;*.html;*.shtml");
    SQL->SetDefaultFilter("*.sql");
    JavaScript->SetDefaultFilter("*.js");
    CSS->SetDefaultFilter("*.css");
    XML->SetDefaultFilter("*.xml;*.xsd;*.xsl;*.xslt");
    Perl->SetDefaultFilter("*.pl;*.pm");
    Java->SetDefaultFilter("*.java");
    Python->SetDefaultFilter("*.py");

    // These run before LoadHighlighterSettings, so stored attribute texts overwrite them. The
    // multi highlighter gets no table; only its scheme markers are set below.
    ApplyBuiltInStyles(*PHP, PHPStyles);
    ApplyBuiltInStyles(*JavaScript, JavaScriptStyles);
    ApplyBuiltInStyles(*CSS, CSSStyles);
    ApplyBuiltInStyles(*HTML, HTMLStyles);
    ApplyBuiltInStyles(*XML, XMLStyles);
    ApplyBuiltInStyles(*SQL, SQLStyles);
    ApplyBuiltInStyles(*Perl, PerlJavaStyles);
    ApplyBuiltInStyles(*Java, PerlJavaStyles);
    ApplyBuiltInStyles(*Python, PythonStyles);

    TSrcMultiSyn& multi = *PHP_HTML_XML_CSS_JS;
    // Text outside every scheme is coloured by the HTML highlighter.
    multi.SetDefaultHighlighter(HTML);
    multi.SetDefaultLanguageName("Default");
    // Start and end patterns are regular expressions. "<\\?(php){0,1}" opens on "<?" with or
    // without "php". Each row pairs by index with schemeHighlighters below, and both CSS rows
    // share the one CSS highlighter.
    const TSchemeSetting schemes[] = {
        {"XML Marker", "<\\?(xml)", "\\?>", clAqua, clWhite},
        {"PHP Marker", "<\\?(php){0,1}", "\\?>", 0x008080FF, clWhite},
        {"JavaScript Marker", "<(script)[^>]*>", "</script>", clMoneyGreen, clWhite},
        {"CSS within <style>...</style> ", "<(style)[^>]*>", "</style>", clFuchsia, clWhite},
        {"CSS within style=\"...\"", "style=\"", "\"", 0x00C080FF, clBlack, false},
    };
    // Must keep the same length and order as `schemes`, because index i is read from both.
    TSrcCustomHighlighter* schemeHighlighters[] = {XML, PHP, JavaScript, CSS, CSS};
    for (size_t i = 0; i < std::size(schemes); ++i) {
        TScheme* scheme = multi.Schemes().Add();
        scheme->SetSchemeName(schemes[i].Name);
        // Case-insensitive, so "<SCRIPT>" opens the JavaScript scheme as "<script>" does.
        scheme->SetCaseSensitive(false);
        scheme->SetStartExpr(schemes[i].StartExpr);
        scheme->SetEndExpr(schemes[i].EndExpr);
        scheme->SetHighlighter(schemeHighlighters[i]);
        // why: PHP runs before the page is sent, so a PHP block counts inside a script or style
        // element as anywhere else in the page.
        scheme->SetOpensInsideSchemes(schemeHighlighters[i] == PHP);
        // why: the scheme's own marker attribute, named "Marker" and bold, only recoloured; the
        // stored colours are found by the scheme's name.
        TSrcHighlighterAttributes& marker = *scheme->MarkerAttri();
        // These colours are only the defaults; LoadHighlighterSettings replaces them with the text
        // stored under SchemeSettingKey of the scheme's name.
        marker.SetBackground(schemes[i].MarkerBackground);
        marker.SetForeground(schemes[i].MarkerForeground);
        if (!schemes[i].KeepsBold)
            marker.SetStyle({});
    }
}

// A fixed order with the multi highlighter first. BuildFileFilters lists the others in this order.
// HighlighterForExtension returns the first match, so with the default filters ".php" gives the
// multi highlighter, not PHP.
std::vector<TSrcCustomHighlighter*> TEditorModule::Highlighters() const
{
    return {PHP_HTML_XML_CSS_JS, PHP, HTML, SQL, JavaScript, CSS, XML, Perl, Java, Python};
}

// The extension is compared with its dot: the mask "*.css" is cut to ".css" and tested with
// SameText against the whole extension. So ".css" finds CSS, while ".c" matches nothing. A mask
// without a leading "*" is compared as it stands. An empty extension gives null at once.
TSrcCustomHighlighter* TEditorModule::HighlighterForExtension(std::string_view extension) const
{
    if (extension.empty())
        return nullptr;
    for (TSrcCustomHighlighter* highlighter : Highlighters())
        for (const std::string& mask : FilterMasks(highlighter->DefaultFilter())) {
            // why: a whole-mask match; a substring test would open .c files as CSS and .h as HTML.
            const std::string_view masked = mask.front() == '*' ? std::string_view(mask).substr(1) : mask;
            if (SameText(masked, extension))
                return highlighter;
        }
    return nullptr;
}

// Without a settings file the built-in looks stay. Each highlighter reads the section named after
// it. For the multi highlighter, only the scheme markers are read, not its filter. Every other
// highlighter reads its filter, with the current one as the fallback, then each attribute by name.
void TEditorModule::LoadHighlighterSettings()
{
    if (!SettingsFile)
        return;
    const TIniFileEx& ini = *SettingsFile;
    // why: a number outside the eight dialects is no dialect; the default one stands for it
    const int dialect = Settings::General::SQLDialect.Read(ini);
    // Casts only a number from 0 below SQLDialectCount; anything else gives MySQL.
    SQL->SetSQLDialect(dialect >= 0 && dialect < SQLDialectCount ? static_cast<TSQLDialect>(dialect) : sqlMySQL);
    for (TSrcCustomHighlighter* highlighter : Highlighters()) {
        const std::string& section = highlighter->Name();
        if (highlighter == PHP_HTML_XML_CSS_JS) {
            TSchemes& schemes = PHP_HTML_XML_CSS_JS->Schemes();
            for (int i = 0; i < schemes.Count(); ++i) {
                TScheme* scheme = schemes.SchemeAt(i);
                ApplyAttributeText(ini.ReadString(section, SchemeSettingKey(scheme->SchemeName()), ""),
                                   *scheme->MarkerAttri());
            }
            continue;
        }
        highlighter->SetDefaultFilter(
            ini.ReadString(section, std::string(Settings::HighlighterFilterKey), highlighter->DefaultFilter()));
        for (int i = 0; i < highlighter->AttriCount(); ++i) {
            TSrcHighlighterAttributes* attribute = highlighter->AttriByIndex(i);
            ApplyAttributeText(ini.ReadString(section, attribute->Name(), ""), *attribute);
        }
    }
}

// Builds "description|masks" pairs. An example: "All Supported
// Formats|*.php;*.php3;*.phtml;*.inc;*.htm;...;*.py;|PHP Formats|*.php;...|...All Formats|*.*".
// The multi highlighter is left out, as its masks repeat PHP's. This has to run after
// LoadHighlighterSettings so that stored filters appear.
void TEditorModule::BuildFileFilters()
{
    std::string all;
    std::string filters;
    for (TSrcCustomHighlighter* highlighter : Highlighters()) {
        if (highlighter == PHP_HTML_XML_CSS_JS)
            continue;
        all += highlighter->DefaultFilter() + ";";
        filters += Format("%s Formats|%s|", {highlighter->Name(), highlighter->DefaultFilter()});
    }
    FFileFilter = Format("All Supported Formats|%s|%sAll Formats|*.*", {all, filters});
    // The dialogs and the explorer get the filter only when the main form exists; FFileFilter is
    // kept either way.
    if (MainForm) {
        MainForm->OpenDialog.Filter = FFileFilter;
        MainForm->SaveDialog.Filter = FFileFilter;
        MainForm->SetExplorerFileFilter(FFileFilter);
    }
    // The server runs as PHP exactly the files the PHP highlighter colours.
    if (HTTPModule)
        HTTPModule->UpdateServerValues([this](TServerValues& values) { values.PHPFilter = PHP->DefaultFilter(); });
}

// Without a settings file the seven colour fields keep whatever they held before.
void TEditorModule::LoadEditorColors()
{
    if (!SettingsFile)
        return;
    const TIniFileEx& ini = *SettingsFile;
    SelectionBG = Settings::Editor::SelectionBG.Read(ini);
    SelectionFG = Settings::Editor::SelectionFG.Read(ini);
    BookmarkBG = Settings::Editor::BookmarkBG.Read(ini);
    BookmarkFG = Settings::Editor::BookmarkFG.Read(ini);
    MatchedLineBG = Settings::Editor::MatchedLineBG.Read(ini);
    MatchedLineFG = Settings::Editor::MatchedLineFG.Read(ini);
    ActiveLineBG = Settings::Editor::ActiveLineBG.Read(ini);
}

// The options are replaced as a whole by the three stored flags. The user's item file is read
// whenever there is a user folder, even without a settings file.
void TEditorModule::LoadAutoCorrect()
{
    if (SettingsFile) {
        const TIniFileEx& ini = *SettingsFile;
        AutoCorrection->Enabled = Settings::AutoCorrection::Enabled.Read(ini);
        TAsSrcAutoCorrectOptions options;
        if (Settings::AutoCorrection::IgnoreCase.Read(ini))
            options.Include(ascoIgnoreCase);
        if (Settings::AutoCorrection::MaintainCase.Read(ini))
            options.Include(ascoMaintainCase);
        if (Settings::AutoCorrection::MouseDown.Read(ini))
            options.Include(ascoCorrectOnMouseDown);
        AutoCorrection->Options = options;
    }
    if (!UserFolder.empty())
        AutoCorrection->LoadItemsFromFile(UserFolder + "autocorrect.dat");
}

void TEditorModule::LoadCompletionData()
{
    CodeInsight->LoadCompletionData(DataFolder);
}

// Hands the same editor to both the auto-correction and the code insight.
void TEditorModule::AttachEditor(TCustomSrcEdit* editor)
{
    AutoCorrection->SetEditor(editor);
    CodeInsight->AttachEditor(editor);
}

// Stops first, making the timer one-shot. With no active document, the explorer's tree is emptied.
// Otherwise TypedSinceParse is cleared and one parse of the active document is requested.
void TEditorModule::CodeTimerTimer()
{
    CodeTimer.stop();
    if (!MainForm)
        return;
    TCodeExplorerForm* explorer = MainForm->CodeExplorerForm();
    TCodeEditorForm* document = MainForm->ActiveEditorForm();
    if (!document) {
        if (explorer)
            explorer->ClearTree();
        return;
    }
    document->TypedSinceParse = false;
    if (explorer)
        explorer->RequestParse(document, TCodeExplorerForm::prkParse);
}
