// The PHP source scanner: which classes, functions, "var" members and includes it finds in
// PHP 4 to PHP 8 code, where it places them, what breaks a declaration off, and the view state
// that a new page takes over from the page it replaces.

#include "code/zuPHPParser.h"
#include "code/zuCodeOutline.h"

#include "support/MutationFuzzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

namespace {

// Lines splits at '\n' only, so a CR stays at the end of its line. Text ending in '\n' gives a
// last empty line, and "" gives one empty line.
std::vector<std::string> Lines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        lines.emplace_back(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
        if (end == std::string_view::npos)
            return lines;
        start = end + 1;
    }
}

// Declared ahead because DumpItem calls Dump for a class's members, and Dump calls DumpItem for
// each item.
std::string Dump(const TPHPList& list, bool places);

// DumpItem writes classes with their parent, and functions with "name=default" parameters, "_"
// standing for an empty name. Vars and includes, the latter with their Kind number, show only
// their Name. With places set, " @line:column" follows, and a class ends with its members in
// braces.
std::string DumpItem(const TPHP& item, bool places)
{
    std::string text;
    if (const auto* c = dynamic_cast<const TPHPClass*>(&item))
        text = "class " + c->Name + (c->ParentName.empty() ? "" : " extends " + c->ParentName);
    else if (const auto* f = dynamic_cast<const TPHPFunction*>(&item)) {
        text = "function " + f->Name + "(";
        for (int i = 0; i < f->Params.Count(); ++i) {
            const TPHPParameter* p = f->Params.Items(i);
            text += (i > 0 ? ", " : "") + (p->Name.empty() ? "_" : p->Name) + (p->DefaultValue.empty() ? "" : "=" + p->DefaultValue);
        }
        text += ")";
    } else if (const auto* v = dynamic_cast<const TPHPVar*>(&item))
        text = "var " + v->Name;
    else if (const auto* n = dynamic_cast<const TPHPInclude*>(&item))
        text = "include" + std::to_string(n->Kind) + " " + n->Name;
    // Every scanned item must be a TPHPCaret, or this reference cast throws std::bad_cast.
    const auto& caret = dynamic_cast<const TPHPCaret&>(item);
    if (places)
        text += " @" + std::to_string(caret.Line) + ":" + std::to_string(caret.Column);
    if (const auto* c = dynamic_cast<const TPHPClass*>(&item))
        text += " {" + Dump(c->Members, places) + "}";
    return text;
}

std::string Dump(const TPHPList& list, bool places)
{
    std::string text;
    for (int i = 0; i < list.Count(); ++i)
        text += (i > 0 ? ", " : "") + DumpItem(*list.Items(i), places);
    return text;
}

std::string Scan(std::string_view text, bool places = false)
{
    // Scan has no previous page, so nothing carries over, and leaves out places unless asked.
    return Dump(*ScanPHPPage(Lines(text), nullptr), places);
}

using TCase = std::pair<const char*, const char*>;

void Check(std::initializer_list<TCase> cases)
{
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Scan(text), expected) << text;
}

} // namespace

TEST(PHPScanner, OnlyThePHPPartsOfADocumentAreScanned)
{
    // Scanning begins only at "<?php", in any case, or at a bare "<?". It stops at "?>" unless
    // that sits in a string or block comment. A "//" or "#" comment is no shelter, and an unclosed
    // string or block comment swallows the rest of the document.
    Check({
        {"no php here\n<b>function f() {}</b>", ""},
        {"text <\n?php function f() {}", ""},
        {"?php function f() {}", ""},
        {"<?PHP function f() {}", "function f()"},
        {"<?function f() {}", "function f()"},
        {"<p><?php function a() {} ?><b>function x() {}</b><?= 1 ?><?php function b() {}", "function a(), function b()"},
        {"<?php // x ?> function f() {}", ""},
        {"<?php # x ?> function f() {}", ""},
        {"<?php /* ?> */ function f() {}", "function f()"},
        {"<?php $s = '?>'; function f() {}", "function f()"},
        {"<?php $s = \"it's ?>\"; function f() {}", "function f()"},
        {"<?php $s = 'it\\'s'; function f() {}", "function f()"},
        {"<?php $s = \"a\\\\\"; function f() {}", "function f()"},
        {"<?php $s = 'abc;\nfunction f() {}", ""},
        {"<?php /* open\nfunction f() {}", ""},
        {"<?php // function f() {}\nfunction g() {}", "function g()"},
        {"<?php # function f() {}\nfunction g() {}", "function g()"},
    });
}

TEST(PHPScanner, KeywordsAreCaseSensitiveWholeWords)
{
    // Keywords must be lowercase and stand alone. The keyword, the name and "(" may sit on
    // different lines.
    Check({
        {"<?php Class A {} FUNCTION f() {}", ""},
        {"<?php $class = 1; $function = 2; classes(); functional();", ""},
        {"<?php\nfunction\nf() {}", "function f()"},
    });
}

TEST(PHPScanner, FunctionDeclarations)
{
    // "function f ( )" gives one parameter with an empty name, shown as "_". A ";" or "{" before
    // the parameter list closes breaks the declaration off. Functions nested in function bodies
    // still appear at the top level. Parameter types stay in the name, and return types are
    // dropped.
    Check({
        {"<?php function f($a, $b = 'x,y') {}", "function f($a, $b='x,y')"},
        {"<?php function &f($x) {}", "function &f($x)"},
        {"<?php function f(\n$a,\n$b) {}", "function f($a, $b)"},
        {"<?php function f ( ) {}", "function f(_)"},
        {"<?php function f($a; function g() {}", "function g()"},
        {"<?php function f { function g() {}", "function g()"},
        {"<?php function f($a) { function g() {} }", "function f($a), function g()"},
        {"<?php function f(int|string $a, ?Foo $b = null): ?array {}", "function f(int|string $a, ?Foo $b=null)"},
        // Defaults made of calls and brackets keep the declaration.
        {"<?php function f($a = array()) {}", "function f($a=array())"},
        {"<?php function f($a = array('x' => 1, 'y' => 2), $b = [1, 2]) {}", "function f($a=array('x' => 1, 'y' => 2), $b=[1, 2])"},
        {"<?php function f(Logger $l = new NullLogger()) {}", "function f(Logger $l=new NullLogger())"},
    });
}

TEST(PHPScanner, ClosuresAndArrowFunctionsDeclareNothing)
{
    // "function" followed by "(", whether after spaces, a newline or "&", is a closure and
    // declares nothing. So are "fn" arrows. The methods and functions after a closure must still
    // be found, inside classes and out.
    Check({
        {"<?php function ($x) {}", ""},
        {"<?php function($x) {}", ""},
        {"<?php function\n($x) {}", ""},
        {"<?php $c = function ($a) use ($b) { return $a; };", ""},
        {"<?php $f = function() {};", ""},
        {"<?php $f = function &($x) { return $x; };", ""},
        {"<?php $f = function & ($x) { return $x; };", ""},
        {"<?php add_filter('x', static function( $c ) { return $c; });", ""},
        {"<?php $f = fn($x) => $x * 2; $g = static fn &(array &$a) => $a;", ""},
        // a closure passed by reference inside a method, as in WordPress's WP_Query
        {"<?php class Q {\n function get_posts() {\n  array_walk($a,\n   function ( &$value ) use ( $wpdb, $p ) {\n"
         "    $value = $wpdb->prepare($p, $value);\n   }\n  );\n }\n function after() {}\n}",
         "class Q {function get_posts(), function after()}"},
        {"<?php function outer() { $f = function ($x) { return $x; }; } function next_one($y) {}",
         "function outer(), function next_one($y)"},
        {"<?php class A { private $cb; function __construct() { $this->cb = static function () {}; } }",
         "class A {function __construct()}"},
        // named functions keep their declarations, also by reference
        {"<?php function &f($x) {} function g() {}", "function &f($x), function g()"},
    });
}

TEST(PHPScanner, ClassDeclarationsAndTheirBodies)
{
    // Only the first parent after "extends" is kept, and "implements" is dropped. The parent is
    // lost when its line starts at column one. A class inside a class body, and a "class A;" with
    // no body, give nothing. Methods ending in ";" and includes are members, and an unclosed body
    // takes everything after it.
    Check({
        {"<?php class A extends B implements C {}", "class A extends B {}"},
        {"<?php class A extends\n B {}", "class A extends B {}"},
        {"<?php class A extends\nB {}", "class A {}"},
        {"<?php class A\nextends B {}", "class Aextends {}"},
        {"<?php class A extends \\Base\\Model {}", "class A extends \\Base\\Model {}"},
        {"<?php abstract class A { abstract function m(); }", "class A {function m()}"},
        {"<?php class A { class B {} function f() {} }", "class A {function f()}"},
        {"<?php class A { function m() { if (1) { } } } function g() {}", "class A {function m()}, function g()"},
        {"<?php class A {\nfunction f() {}", "class A {function f()}"},
        {"<?php class A; function f() {}", "function f()"},
        {"<?php class A { include 'x.php'; } include 'y.php';", "class A {include0 x.php}, include0 y.php"},
    });
}

TEST(PHPScanner, VarMembers)
{
    // A var's Name holds the text up to its end, default included, as in "$a =  1". Commas outside
    // quotes and brackets start a new var, and a var outside a class is not kept.
    Check({
        {"<?php class A { var $a = 1, $b; }", "class A {var $a =  1, var $b}"},
        {"<?php class A { var $a = 'x;y'; var $c=\"q\"; }", "class A {var $a =  'x;y', var $c = \"q\"}"},
        {"<?php class A { var $a = array(1, 2), $b; }", "class A {var $a =  array(1, 2), var $b}"},
        {"<?php class A { var $a = [1, 2], $b; }", "class A {var $a =  [1, 2], var $b}"},
        {"<?php var $x; class A {} var $y;", "class A {}"},
    });
}

TEST(PHPScanner, IncludeStatements)
{
    // The include text runs up to ";" or "?>". It is unwrapped as in TPHPInclude, and its Kind
    // follows the keyword. A "{" after the keyword, or an empty statement, gives no include.
    Check({
        {"<?php include 'a.php'; require_once('b.php'); include $dir . '/c.php';",
         "include0 a.php, include3 b.php, include0 $dir . '/c.php'"},
        {"<?php include_once \"d.php\"; require 'e.php';", "include1 d.php, include2 e.php"},
        {"<?php include 'a.php' ?>", "include0 a.php"},
        {"<?php include {'a.php'};", ""},
        {"<?php include ;", ""},
        {"<?php require_once __DIR__ . '/wp-load.php';", "include3 __DIR__ . '/wp-load.php'"},
        {"<?php if ($x) include 'a.php';", "include0 a.php"},
    });
}

TEST(PHPScanner, PHP8SyntaxNeitherDerailsTheScanNorPassesForOtherItems)
{
    // Interfaces, traits, enums and "new class" come out as classes, the last with an empty name.
    // An interface keeps only its first parent. Heredoc and nowdoc bodies are skipped up to their
    // closing label, while "<<< 2" is no heredoc. "include", "function" and "class" after "->" or
    // "?->" are not keywords.
    Check({
        {"<?php\nnamespace App\\Models;\nuse Foo\\Bar;\nuse function Foo\\baz;\nuse const Foo\\X;\nfunction f() {}", "function f()"},
        {"<?php namespace App { function f() {} }", "function f()"},
        {"<?php interface I extends J, K { public function m(int $x): void; }", "class I extends J {function m(int $x)}"},
        {"<?php trait T { public function t() {} } class C { use T; }", "class T {function t()}, class C {}"},
        {"<?php enum Suit: string { case H = 'h'; public function label(): string { return 'x'; } }",
         "class Suit {function label()}"},
        {"<?php $x = enum($y); if ($x) { function f() {} }", "function f()"},
        {"<?php $a = [Foo::class, 'x']; switch ($c) { case Bar::class: { function f() {} } }", "function f()"},
        {"<?php $this->include('x'); $o->function; $o?->class; function g() {}", "function g()"},
        {"<?php class P { public int $a = 1; private ?Foo $b; public readonly array $c;"
         " public function __construct(private int $x = 0, protected array $y = []) {} }",
         "class P {function __construct(private int $x=0, protected array $y=[])}"},
        {"<?php #[Attr('a', b: 2)]\nclass A {\n#[Route('/x', methods: ['GET'])] public function f(#[Sensitive] $p) {}\n}",
         "class A {function f(#[Sensitive] $p)}"},
        {"<?php $f = fn($x) => $x * 2; $g = static fn() => 1; function h() {}", "function h()"},
        {"<?php $s = <<<EOT\nDon't /* stop ?> here {\nEOT;\nfunction f() {}", "function f()"},
        {"<?php $s = <<<'EOT'\n it's\n  EOT;\nfunction f() {}", "function f()"},
        {"<?php $s = <<<\"EOT\"\nEOTX isn't the end\nEOT\n;function f() {}", "function f()"},
        {"<?php $a = $b <<< 2; function f() {}", "function f()"},
        {"<?php $o = new class { public function m() {} };", "class  {function m()}"},
        {"<?php $r = match($x) { 1 => 'a', default => 'b' }; function f() {}", "function f()"},
        {"<?php readonly final class R { public function __construct(public int $x) {} }", "class R {function __construct(public int $x)}"},
    });
}

TEST(PHPScanner, ItemsArePlacedAtTheirLineAndTheColumnAfterTheirKeyword)
{
    const char* text = "<?php\n"
                       "class A extends B {\n"
                       "  var $a = 1, $b;\n"
                       "  function &m($x, $y = 'p,q') {}\n"
                       "}\n"
                       "function f()\n"
                       "{}\n"
                       "include 'z.php';\n"
                       "function\n"
                       "g() {}\n"
                       "class C {\n"
                       "var $c\n"
                       "= 5\n"
                       ";}";
    EXPECT_EQ(Scan(text, true), "class A extends B @2:7 {var $a =  1 @3:8, var $b @3:16, function &m($x, $y='p,q') @4:12}, "
                                "function f() @6:10, include0 z.php @8:9, function g() @10:2, "
                                "class C @11:7 {var $c =  5 @14:6}");
}

TEST(PHPScanner, ANewPageTakesOverExpandedStateByNameAndTheScrollOffset)
{
    // The previous page holds two classes named A: the first is folded, with an expanded member,
    // and the second is expanded. B is expanded too.
    TPHPPage previous;
    auto first = std::make_unique<TPHPClass>("A", "");
    first->Members.Add(std::make_unique<TPHPFunction>("m", ""));
    auto second = std::make_unique<TPHPClass>("A", "");
    second->Expanded = true;
    auto other = std::make_unique<TPHPClass>("B", "");
    other->Expanded = true;
    dynamic_cast<TPHPCaret&>(*first->Members.Items(0)).Expanded = true;
    previous.Add(std::move(first));
    previous.Add(std::move(second));
    previous.Add(std::move(other));
    previous.ScrollOffset = {-3, -40};

    // The new page has "class b", which does not match B, and "class B", which does.
    const TPHPPageRef page = ScanPHPPage(Lines("<?php class A { function m() {} } class b {} class B {}"), &previous);
    ASSERT_EQ(page->Count(), 3);
    const auto* a = dynamic_cast<TPHPClass*>(page->Items(0));
    EXPECT_FALSE(a->Expanded) << "the first previous item of the name counts";
    EXPECT_FALSE(dynamic_cast<TPHPCaret*>(a->Members.Items(0))->Expanded) << "members carry no state over";
    EXPECT_FALSE(dynamic_cast<TPHPCaret*>(page->Items(1))->Expanded) << "names differ in case";
    EXPECT_TRUE(dynamic_cast<TPHPCaret*>(page->Items(2))->Expanded);
    EXPECT_EQ(page->ScrollOffset, (TPoint{-3, -40}));
    // Without a previous page, the scroll offset stays {0, 0}.
    EXPECT_EQ(ScanPHPPage({}, nullptr)->ScrollOffset, (TPoint{0, 0}));
}

TEST(PHPScanner, TheFirstPreviousItemOfEachNameDecidesItsFold)
{
    // Each case: the previous page's classes as name and fold ('+' expanded), and the names of
    // the new page's classes that come out expanded.
    const struct {
        std::vector<std::pair<std::string, bool>> previous;
        std::string expanded;
    } cases[] = {
        {{{"A", false}, {"B", false}}, ""},
        {{{"A", true}, {"B", false}, {"C", true}}, "AC"},
        {{{"A", false}, {"A", true}, {"B", false}, {"B", true}}, ""},
        {{{"B", true}, {"A", false}, {"A", true}, {"B", false}, {"C", true}}, "BC"},
    };
    // In the fourth case, B's first entry is expanded and A's is folded. C is expanded and D is
    // absent, so the result is "BC".
    for (const auto& c : cases) {
        TPHPPage previous;
        for (const auto& [name, open] : c.previous) {
            auto item = std::make_unique<TPHPClass>(name, "");
            item->Expanded = open;
            previous.Add(std::move(item));
        }
        const TPHPPageRef page = ScanPHPPage(Lines("<?php class A {} class B {} class C {} class D {}"), &previous);
        std::string expanded;
        for (int i = 0; i < page->Count(); ++i)
            if (dynamic_cast<TPHPCaret*>(page->Items(i))->Expanded)
                expanded += page->Items(i)->Name;
        EXPECT_EQ(expanded, c.expanded) << c.previous.size() << " previous items";
    }
}

TEST(PHPScanner, AStopRequestEndsTheScanBetweenLines)
{
    // The stop flag is already set, so the scan ends before its first line and gives an empty
    // page.
    std::atomic<bool> stop{true};
    EXPECT_EQ(ScanPHPPage(Lines("<?php function f() {}"), nullptr, &stop)->Count(), 0);
}

TEST(PHPScanner, AJoinedTextScansAsItsLinesDoWhateverItsBreaks)
{
    // Joined by the editor (CR LF) or as the file stored them: the lines are the same.
    const char* const texts[] = {
        "",
        "<?php function f() {}",
        "<?php\n\nclass A extends B\n{\n    var $x;\n    function m($a,\n        $b = 2) {}\n}\n",
        "<?php /* a comment\nthat closes */ function g() {}\n\n\ninclude 'x.php';\n",
        "<html>\n<?php\nfunction h() { return \"\n}\"; }\n?>\n</html>",
    };
    // Each cycle gives the break before line i as breakCycle[i % size]. The last cycle mixes LF,
    // CR and CR LF.
    const std::vector<std::string> breaks[] = {{"\r\n"}, {"\n"}, {"\r"}, {"\n", "\r", "\r\n"}};
    for (const char* text : texts) {
        const std::vector<std::string> lines = Lines(text);
        for (const std::vector<std::string>& breakCycle : breaks) {
            std::string joined;
            for (size_t i = 0; i < lines.size(); ++i)
                joined += (i > 0 ? breakCycle[i % breakCycle.size()] : "") + lines[i];
            // The joined text scanned as one string must give the same items and places as its
            // lines. So CR, LF and CR LF each end exactly one line.
            EXPECT_EQ(Dump(*ScanPHPText(joined, nullptr), true), Dump(*ScanPHPPage(lines, nullptr), true))
                << text << " joined by " << (breakCycle.size() > 1 ? "mixed breaks" : breakCycle[0] == "\n" ? "LF" : breakCycle[0] == "\r" ? "CR" : "CR LF");
        }
    }
    std::atomic<bool> stop{true};
    // A set stop flag also ends ScanPHPText before any line.
    EXPECT_EQ(ScanPHPText("<?php function f() {}", nullptr, &stop)->Count(), 0);
}

TEST(PHPScanner, PartsScanAsTheLinesTheyHoldEachSplitOnItsOwn)
{
    // Cut after every line, every second or third line, with the breaks of a file: the lines
    // and their numbers are those of the whole.
    const char* const texts[] = {
        "<?php function f() {}",
        "<?php\n\nclass A extends B\n{\n    var $x;\n    function m($a,\n        $b = 2) {}\n}\n",
        "<html>\n<?php\nfunction h() { return \"\n}\"; }\n?>\n</html>\n\n<?php function last() {}",
    };
    const char* const breaks[] = {"\n", "\r", "\r\n"};
    for (const char* text : texts)
        for (size_t every = 1; every <= 3; ++every) {
            const std::vector<std::string> lines = Lines(text);
            std::vector<std::string> parts(1);
            for (size_t i = 0; i < lines.size(); ++i) {
                parts.back() += lines[i];
                if (i + 1 == lines.size())
                    break;
                parts.back() += breaks[i % 3];
                if ((i + 1) % every == 0)
                    parts.emplace_back();
            }
            // The views point into parts, which lives until the scan below returns.
            const std::vector<std::string_view> views(parts.begin(), parts.end());
            EXPECT_EQ(Dump(*ScanPHPParts(views, nullptr), true), Dump(*ScanPHPPage(lines, nullptr), true))
                << text << " cut every " << every;
        }
    // A CR that ends a part and an LF that starts the next are two breaks.
    using namespace std::string_view_literals;
    const std::string_view crThenLf[] = {"<?php function a() {}\r"sv, "\nfunction b() {}"sv};
    const TPHPPageRef page = ScanPHPParts(crThenLf, nullptr);
    ASSERT_EQ(page->Count(), 2);
    EXPECT_EQ(dynamic_cast<const TPHPCaret*>(page->Items(1))->Line, 3);
    std::atomic<bool> stop{true};
    EXPECT_EQ(ScanPHPParts(crThenLf, nullptr, &stop)->Count(), 0);
}

TEST(PHPScannerFuzz, AnyFileScansAsTheEditorsJoinedLinesDo)
{
    // The file's bytes as loaded, with whatever breaks and bytes they hold, give the page that
    // the same lines joined by the editor give.
    fuzz::TFuzzOptions options;
    options.Cases = 400;
    // Mutations can insert these tokens: line breaks, PHP tags, comments, quotes, heredoc markers
    // and declaration keywords.
    options.Dictionary = {"\r", "\n", "\r\n", "<?php", "?>", "function ", "class ", " extends ", "/*", "*/",
                          "//", "#", "\"", "'", "<<<EOT\n", "\nEOT;\n", "{", "}", "(", ")", "$a = 1,", "include "};
    const std::vector<std::string> seeds = fuzz::ReadCorpus(ZENTU_TEST_SOURCE_DIR "/code/wordpress", {"php"});
    // The seeds are the PHP files in the wordpress corpus, and the test needs at least one.
    ASSERT_FALSE(seeds.empty());
    fuzz::FuzzReader("PHP scanner", seeds, [](const std::string& bytes) {
        // Each CR, LF or CR LF in bytes becomes one CR LF in joined, with CR LF treated as a
        // single break. For example, "a\rb\n\nc" becomes "a\r\nb\r\n\r\nc", and the pass at i ==
        // bytes.size() appends the tail.
        std::string joined;
        size_t start = 0;
        for (size_t i = 0; i <= bytes.size(); ++i) {
            if (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n')
                continue;
            joined.append(bytes, start, i - start);
            if (i == bytes.size())
                break;
            joined += "\r\n";
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
        // The raw bytes and their normalized copy must give the same page, places included.
        ASSERT_EQ(Dump(*ScanPHPText(bytes, nullptr), true), Dump(*ScanPHPText(joined, nullptr), true));
    }, options);
}

TEST(PHPScanner, AScanOfLentTextGivesThePageACopyWouldAndOutlivesTheLender)
{
    // Declarations written verbatim as their display texts and not, multibyte names, a line
    // across the 64 kB steps of the page's arena, and a declaration cut by the end of a part.
    std::string first = "<?php\nfunction größe($ä, $b = 'x, y') {}\nfunction spaced( $a ,$b=1 ) {}\n"
                        "class K { function 関数($x = [1, 2]) {} }\nfunction lit($s = \"a'b\") {}\n";
    // Each added line carries size % 700 filler characters, so line lengths vary as the text
    // passes 3 * 65536 bytes.
    while (first.size() < 3 * 65536)
        first += "function f" + std::to_string(first.size()) + "($a, $b = 1) { return $a; } // " +
                 std::string(first.size() % 700, 'x') + "\n";
    // "cut($a," ends the first part, so its declaration finishes in the second part.
    first += "function cut($a,";
    const std::string second = "\n  $b) {}\nfunction tail($z) {}\n";
    // Both parts sit one after the other in a single shared buffer, and the views point into it.
    auto owner = std::make_shared<char[]>(first.size() + second.size());
    first.copy(owner.get(), first.size());
    second.copy(owner.get() + first.size(), second.size());
    const std::string_view parts[] = {{owner.get(), first.size()}, {owner.get() + first.size(), second.size()}};
    TPHPPageRef page;
    {
        // The owners array is passed to ScanPHPParts and then goes out of scope. The page's own
        // share is what keeps the buffer alive after this.
        const std::shared_ptr<const char[]> owners[] = {owner};
        page = ScanPHPParts(parts, nullptr, nullptr, owners);
    }
    // This second scan gets no owners, and its dump is the reference that the lent-text page must
    // match.
    const std::string expected = Dump(*ScanPHPParts(parts, nullptr), true);
    // The lender lets go: the page holds what it was lent.
    std::weak_ptr<char[]> watch = owner;
    owner.reset();
    // The local owner is gone, yet the buffer lives on, so the page holds it.
    EXPECT_FALSE(watch.expired());
    // The outline's top-level texts are display texts rebuilt from the parameters. "spaced( $a
    // ,$b=1 )" reads "spaced($a, $b = 1)", and "cut" is joined across the two parts.
    const TCodeOutline outline(*page);
    std::vector<std::string> texts;
    for (const TCodeOutline::TEntry& entry : outline.TopLevel())
        texts.emplace_back(entry.Text());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "größe($ä, $b = 'x, y')"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "spaced($a, $b = 1)"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "cut($a, $b)"), texts.end());
    EXPECT_EQ(Dump(*page, true), expected);
    // Releasing the page drops the last share of the buffer.
    page.reset();
    EXPECT_TRUE(watch.expired());
}
