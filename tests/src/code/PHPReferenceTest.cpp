// The code model: a function's parameter text split into parameters, an include's path unwrapped
// and classified, list access and look-up by name, and pages that are freed once nobody shows
// them.

#include "code/zuPHPReference.h"

#include "Platform/core/Exceptions.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// "name|default" per parameter, joined by "; ". NUL in the input marks a string literal.
std::string Split(std::string_view text)
{
    // Split makes a fresh function for each call, so every read of Params starts from unsplit
    // text. Each parameter shows as "name|default". For example, "$a,$b=1" gives "$a|; $b|1".
    const TPHPFunction function("f", text);
    std::string result;
    for (int i = 0; i < function.Params.Count(); ++i) {
        if (i > 0)
            result += "; ";
        result += function.Params.Items(i)->Name + "|" + function.Params.Items(i)->DefaultValue;
    }
    return result;
}

} // namespace

TEST(PHPReference, ParameterTextSplitsAtCommasOutsideLiteralsAndBrackets)
{
    using namespace std::string_literals;
    // Each pair is parameter text and Split's result. "" gives no parameters, but "   " gives one
    // with an empty name and default. In "$a = x, y" the bare "y" is a name. In "$x = $y == 1" the
    // expected default has lost its "==". NUL bytes wrap literals, and the result drops them.
    const std::pair<std::string, std::string> cases[] = {
        {"$a, $b = \0'x,y'\0"s, "$a|; $b|'x,y'"},
        {"$a = x, y", "$a|x; y|"},
        {"$x = $y == 1", "$x|$y  1"},
        {"", ""},
        {"   ", "|"},
        {"&$x", "&$x|"},
        {"$a = \0'a=b'\0"s, "$a|'a=b'"},
        {" $a ,\t$b\t", "$a|; $b|"},
        // A default made of brackets keeps its commas and "=" (array(), [], new X(...)).
        {"$a = array(1, 2), $b", "$a|array(1, 2); $b|"},
        {"$o = ['k' => 1, 'l' => [2, 3]]", "$o|['k' => 1, 'l' => [2, 3]]"},
        {"Logger $l = new Null(\0'a,b'\0, 2)"s, "Logger $l|new Null('a,b', 2)"},
        {"$a = \0')'\0, $b"s, "$a|')'; $b|"},
    };
    // For every case, the list's Text() must equal its items joined by ", ", with " = default"
    // added only where a default is not empty.
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(Split(text), expected) << text;
        // The list's text, made before its parameters are, joins the same parameters.
        const TPHPFunction function("f", text);
        // Text() is read first on a new function, before Count or Items have touched its
        // parameters.
        const std::string joined = function.Params.Text();
        std::string fromItems;
        for (int i = 0; i < function.Params.Count(); ++i) {
            const TPHPParameter* parameter = function.Params.Items(i);
            fromItems += (i > 0 ? ", " : "") + parameter->Name +
                         (parameter->DefaultValue.empty() ? "" : " = " + parameter->DefaultValue);
        }
        EXPECT_EQ(joined, fromItems) << text;
    }
}

TEST(PHPReference, AnAddedParameterFollowsTheSplitOnesWheneverTheListWasFirstRead)
{
    using namespace std::string_literals;
    // With readFirst false, Add is the list's first access. With true, Count has already split the
    // text. Add must return index 2 in both runs, so the added parameter always comes after the
    // two split ones.
    for (const bool readFirst : {false, true}) {
        TPHPFunction function("f", "$a, $b = \0'x,y'\0"s);
        if (readFirst) {
            EXPECT_EQ(function.Params.Count(), 2);
        }
        // Add returns the index the new item takes in the list.
        EXPECT_EQ(function.Params.Add(std::make_unique<TPHPParameter>("$c", "3")), 2) << readFirst;
        EXPECT_EQ(function.Params.Count(), 3) << readFirst;
        EXPECT_EQ(function.Params.Items(0)->Name, "$a") << readFirst;
        EXPECT_EQ(function.Params.Items(2)->DefaultValue, "3") << readFirst;
        EXPECT_EQ(function.Params.Text(), "$a, $b = 'x,y', $c = 3") << readFirst;
        // A TPHP built from a name alone is the key for FindByName, called here through the base
        // TPHPList. "$b" must give the same pointer as Items(1).
        const TPHPList& asList = function.Params;
        EXPECT_EQ(asList.FindByName(TPHP("$b")), function.Params.Items(1)) << readFirst;
    }
}

TEST(PHPReference, ThreadsReadingAFunctionsParametersAtOnceGetTheSameOnes)
{
    // The parameters of this const function have not been read yet. Eight threads then read Count
    // and Items(2) at once.
    const TPHPFunction function("f", "$first, $second = 2, $third");
    std::vector<const TPHP*> seen(8);
    std::vector<int> counts(8);
    {
        // The jthreads join as this block ends, so counts and seen are complete before they are
        // checked.
        std::vector<std::jthread> readers;
        for (size_t i = 0; i < seen.size(); ++i)
            readers.emplace_back([&, i] {
                counts[i] = function.Params.Count();
                seen[i] = function.Params.Items(2);
            });
    }
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(counts[i], 3);
        // All threads must get the same pointer, so the split makes one set of parameters however
        // the reads race.
        EXPECT_EQ(seen[i], seen[0]);
    }
    EXPECT_EQ(seen[0]->Name, "$third");
}

TEST(PHPReference, ParameterListTextJoinsNamesAndDefaults)
{
    using namespace std::string_literals;
    // Text() rebuilds the spacing: "$a,$b=1" becomes "$a, $b = 1", and an empty parameter text
    // gives "".
    EXPECT_EQ(TPHPFunction("f", "$a,$b=1").Params.Text(), "$a, $b = 1");
    EXPECT_EQ(TPHPFunction("f", "$host, $port = 80").Params.Text(), "$host, $port = 80");
    EXPECT_EQ(TPHPFunction("f", "").Params.Text(), "");
}

TEST(PHPReference, IncludeTextIsUnwrappedOncePerStepAndKindFollowsTheKeyword)
{
    // Each tuple holds the text, keyword, expected Name and expected Kind. include, include_once,
    // require and require_once give 0 to 3, and any other keyword, "INCLUDE" included, gives 0.
    // Outer whitespace is trimmed once, then one matching pair of parentheses or quotes comes off
    // per step. So "(\"'x'\")" ends as "x", but " ( 'a.php' ) " keeps " 'a.php' ", because its
    // quotes no longer sit at the edges.
    const std::tuple<const char*, const char*, const char*, int> cases[] = {
        {"'a.php'", "include", "a.php", 0},
        {"('b.php')", "require_once", "b.php", 3},
        {" ( 'a.php' ) ", "include_once", " 'a.php' ", 1},
        {"\t\"c.php\"\n", "require", "c.php", 2},
        {"$dir . '/c.php'", "include", "$dir . '/c.php'", 0},
        {"()", "include", "", 0},
        {"\"\"", "include", "", 0},
        {"('')", "include", "", 0},
        {"(\"'x'\")", "include", "x", 0},
        {"'a.php\"", "include", "'a.php\"", 0},
        {"x", "INCLUDE", "x", 0},
        {"x", "eval", "x", 0},
    };
    // Name and Kind both come from the constructor alone. No scan is involved.
    for (const auto& [text, keyword, name, kind] : cases) {
        const TPHPInclude include(text, keyword);
        EXPECT_EQ(include.Name, name) << text;
        EXPECT_EQ(include.Kind, kind) << text << " " << keyword;
    }
}

TEST(PHPReference, ListsKeepOrderFindTheFirstExactNameAndRefuseBadIndexes)
{
    TPHPPage page;
    // Add returns each new item's index, 0, 1 and 2, in insertion order, whatever the item's type.
    EXPECT_EQ(page.Add(std::make_unique<TPHPClass>("A", "")), 0);
    EXPECT_EQ(page.Add(std::make_unique<TPHPFunction>("f", "")), 1);
    EXPECT_EQ(page.Add(std::make_unique<TPHPFunction>("f", "$x")), 2);
    EXPECT_EQ(page.Count(), 3);
    // Two items are named "f", and the first one wins. The search is exact and case-sensitive, so
    // "a" and "F" miss, and an empty name matches nothing.
    EXPECT_EQ(page.FindByName(TPHP("f")), page.Items(1));
    EXPECT_EQ(page.FindByName(TPHP("a")), nullptr);
    EXPECT_EQ(page.FindByName(TPHP("F")), nullptr);
    EXPECT_EQ(page.FindByName(TPHP("")), nullptr);
    // Index 3 on a three-item list throws EListError, as does any negative index. The message
    // carries the index asked for, as in "(7)".
    EXPECT_THROW(page.Items(3), EListError);
    EXPECT_THROW(page.Items(-1), EListError);
    try {
        page.Items(7);
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (7)");
    }
    const TPHPCaret fresh("x");
    EXPECT_EQ(fresh.Column, 0);
    EXPECT_EQ(fresh.Line, 0);
    EXPECT_FALSE(fresh.Expanded);
    EXPECT_EQ(page.ScrollOffset, (TPoint{0, 0}));
}

TEST(PHPReference, AReplacedPageIsFreedWhenTheLastHolderLetsGo)
{
    // The weak_ptr watches the first page without keeping it alive. The two TPHPPageRef holders
    // share ownership of it.
    std::weak_ptr<TPHPPage> watch;
    TPHPPageRef shownByTree;
    {
        TPHPPageRef document = std::make_shared<TPHPPage>();
        document->Add(std::make_unique<TPHPFunction>("f", ""));
        watch = document;
        shownByTree = document;
        document = std::make_shared<TPHPPage>(); // the document takes a new page
        EXPECT_FALSE(watch.expired()) << "the tree still points into the old page";
    }
    // Once the last holder lets go, the old page is freed. The document's replacement page does
    // not keep it alive.
    shownByTree.reset();
    EXPECT_TRUE(watch.expired());
}

namespace {

// "name(parameters) @line:column |name|default; ..." of an item, made of a record or an object.
std::string Described(const TPHP& item)
{
    // The reference cast throws std::bad_cast when the item is not a TPHPFunction. Every item
    // passed here must therefore come out as a function, whether it was made from a record or held
    // as an object.
    const auto& function = dynamic_cast<const TPHPFunction&>(item);
    std::string text = function.Name + "(" + function.Params.Text() + ") @" + std::to_string(function.Line) + ":" +
                       std::to_string(function.Column) + " ";
    for (int i = 0; i < function.Params.Count(); ++i)
        text += "|" + function.Params.Items(i)->Name + "|" + function.Params.Items(i)->DefaultValue + ";";
    return text;
}

} // namespace

TEST(PHPReference, AFunctionKeptAsARecordIsTheFunctionTheScannerFound)
{
    using namespace std::string_literals;
    // Names and parameter texts, the literals among them wrapped in NULs as the scanner wraps
    // them: multibyte text, literals holding commas, "=" and quotes, texts the display text
    // alone would split otherwise, and texts too long for a record or for one block.
    const std::pair<std::string, std::string> cases[] = {
        {"f", "$a, $b = 1"},
        {"función_größe", "$ñ = \0'ü, ß'\0, $日本 = \0\"語=x\"\0"s},
        {"関数", "$a = \0'It\\'s, \"x\"'\0"s},
        {"f", "$a = \0'a=b'\0, $b = [\0'k'\0 => 1, 2]"s},
        {"f", "   "},
        {"f", "$a,,$b, "},
        {"f", "$a = 'open, $b"},
        {"f", "$x = $y == 1"},
        {"", "$x"},
        {"long", std::string(70000, 'p')},
        {"literal", "$a = \0'"s + std::string(40000, ',') + "'\0, $b"s},
    };
    TPHPPage page;
    for (const auto& [name, parameterText] : cases)
        page.AddFunction(page.Texts(), name, parameterText, 7, 3);
    page.AddFunction(page.Texts(), "far", "$a", 70000, 4);
    ASSERT_EQ(page.Count(), static_cast<int>(std::size(cases)) + 1);
    for (int i = 0; i < page.Count() - 1; ++i) {
        const auto& [name, parameterText] = cases[i];
        TPHPFunction expected(name, parameterText);
        expected.Line = 3;
        expected.Column = 7;
        // NameAt and ExpandedAt are read before Items(i) makes the function. Every record starts
        // folded.
        EXPECT_EQ(page.NameAt(i), name) << i;
        EXPECT_FALSE(page.ExpandedAt(i)) << i;
        const std::string nameSeen = std::string(page.NameAt(i));
        // The record's text is the function's display text, read before the function is made.
        if (!page.RecordText(i).empty()) {
            EXPECT_EQ(page.RecordText(i), name + "(" + expected.Params.Text() + ")") << i;
        }
        // The function made from the page must match one built straight from the same name and
        // text, parameters and place included.
        EXPECT_EQ(Described(*page.Items(i)), Described(expected)) << i;
        // Two calls to Items(i) must give one pointer, so a record is turned into a function only
        // once.
        EXPECT_EQ(page.Items(i), page.Items(i)) << "made once: " << i;
        EXPECT_EQ(nameSeen, page.Items(i)->Name) << i;
    }
    // Case 9, with its 70000-character parameter text, is kept as an object. Case 10, with 40000
    // commas inside a literal, still gets a record.
    EXPECT_EQ(page.RecordText(9), "") << "too long for a record, kept as an object";
    EXPECT_NE(page.RecordText(10), "") << "longer than a block, kept in blocks of its own";
    EXPECT_EQ(Described(*page.Items(page.Count() - 1)), "far($a) @4:70000 |$a|;");
    // Look-up by a multibyte name finds case 2 among record-backed items.
    EXPECT_EQ(page.FindByName(TPHP("関数")), page.Items(2));
}

TEST(PHPReference, ThreadsMakingTheSameRecordIntoAFunctionGetOneFunction)
{
    // More records than the first of a list's record blocks holds.
    TPHPPage page;
    // This makes 4200 records, each with line i + 1, so every item's Line tells its index.
    for (int i = 0; i < 4200; ++i)
        page.AddFunction(page.Texts(), "f" + std::to_string(i), "$a, $b = 2", 1, i + 1);
    std::vector<std::vector<const TPHP*>> seen(8);
    {
        std::vector<std::jthread> readers;
        for (size_t t = 0; t < seen.size(); ++t)
            readers.emplace_back([&, t] {
                // Each thread walks the page from its last item backward, so all eight race to
                // make the same records into functions.
                for (int i = 0; i < page.Count(); ++i)
                    seen[t].push_back(page.Items(page.Count() - 1 - i));
            });
    }
    // Every thread must have seen the same pointer at each index.
    for (size_t t = 1; t < seen.size(); ++t)
        EXPECT_EQ(seen[t], seen[0]);
    // The checked indexes include both ends of the list and the neighbours 4095 and 4096.
    for (const int at : {0, 4095, 4096, 4199})
        EXPECT_EQ(dynamic_cast<const TPHPCaret&>(*page.Items(at)).Line, at + 1) << at;
    EXPECT_EQ(page.NameAt(4150), "f4150");
}
