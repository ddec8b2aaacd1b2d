// The line searcher: hits with their line numbers, columns and line texts; case, whole words,
// line ends, long lines, binary and unreadable files, the limits of the search text, and the
// lines that grep finds in files of Debian packages.

#include "search/zuSearchEngine.h"

#include "support/TempDir.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sys/stat.h>
#include <tuple>

namespace {

// One reported occurrence: its 1-based line number, the line's text, and the 1-based first and
// last columns of the hit, both inclusive. For example, "foo" in "a foo" gives 3 and 5. Comparing
// all four fields through std::tie lets EXPECT_EQ compare whole vectors of hits.
struct Hit {
    int LineNo;
    std::string Line;
    int SPos;
    int EPos;
    bool operator==(const Hit& o) const
    {
        return std::tie(LineNo, Line, SPos, EPos) == std::tie(o.LineNo, o.Line, o.SPos, o.EPos);
    }
};

// googletest finds this overload by argument-dependent lookup and uses it to print a Hit in
// failure messages, in the same brace form the expected values are written in.
void PrintTo(const Hit& hit, std::ostream* os)
{
    *os << "{" << hit.LineNo << ", \"" << hit.Line << "\", " << hit.SPos << ", " << hit.EPos << "}";
}

class SearcherTest : public ::testing::Test {
protected:
    // A fresh searcher for each call, so that options and pattern never carry over from an earlier
    // case. bufSize is the block size the file is read in; it lets a test place a byte before or
    // after the end of the first block.
    std::vector<Hit> Search(const std::string& bytes, const std::string& pattern, TSearchOptions options = {},
                            int bufSize = 30000)
    {
        TSearcher searcher;
        searcher.SetBufSize(bufSize);
        searcher.SetOptions(options);
        searcher.SetPattern(pattern);
        return Run(searcher, Dir.Write("file.txt", bytes));
    }

    // Static so that a test holding its own searcher can reuse it. Hits are appended in the order
    // OnFound reports them, so comparisons also check that order.
    static std::vector<Hit> Run(TSearcher& searcher, const std::string& fileName)
    {
        std::vector<Hit> hits;
        searcher.OnFound = [&hits](TSearcher&, int lineNo, std::string_view line, int sPos, int ePos) {
            // The string_view is copied into a std::string so that each Hit owns its text once the
            // callback has returned.
            hits.push_back({lineNo, std::string(line), sPos, ePos});
        };
        searcher.SetFileName(fileName);
        searcher.Execute();
        return hits;
    }

    TempDir Dir;
};

// Every hit of a line-by-line search written the plain way, for comparison.
std::vector<Hit> ReferenceSearch(const std::string& text, const std::string& pattern, bool matchCase)
{
    // Splits the text the way the searcher is expected to: each CR, LF or CR LF ends one line. A
    // last line without a break still counts, but a final break adds no empty line, so "a\r\nb\n"
    // gives "a" and "b".
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            // A CR directly followed by LF is one break; the LF is skipped so that it does not
            // open an extra empty line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    // Folds with the engine's own FoldSearchChar, so the reference and the searcher agree on which
    // bytes are folded.
    const auto fold = [matchCase](std::string s) {
        if (!matchCase)
            for (char& c : s)
                c = FoldSearchChar(c);
        return s;
    };
    const std::string folded = fold(pattern);
    std::vector<Hit> hits;
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string searched = fold(lines[n]);
        // Each find restarts one byte after the previous start rather than after its end, so
        // overlapping hits are all listed: "aa" in "aaaa" starts at indexes 0, 1 and 2.
        for (size_t at = searched.find(folded); at != std::string::npos; at = searched.find(folded, at + 1))
            hits.push_back({int(n + 1), lines[n], int(at + 1), int(at + folded.size())});
    }
    return hits;
}

} // namespace

TEST_F(SearcherTest, ReportsLineNumbersColumnsAndLineTexts)
{
    struct Case {
        const char* Name;
        std::string Text;
        std::string Pattern;
        TSearchOptions Options;
        std::vector<Hit> Expected;
    };
    const std::vector<Case> cases = {
        {"one line without a break", "a foo", "foo", {soCaseSensitive}, {{1, "a foo", 3, 5}}},
        {"overlapping hits", "aaaa", "aa", {}, {{1, "aaaa", 1, 2}, {1, "aaaa", 2, 3}, {1, "aaaa", 3, 4}}},
        {"the line reported as the file holds it", "Some FOO here", "Foo", {}, {{1, "Some FOO here", 6, 8}}},
        {"$TEXT stays $TEXT when the case is ignored", "$TEXT = cleanText($INPUT);", "cleantext(", {},
         {{1, "$TEXT = cleanText($INPUT);", 9, 18}}},
        {"case kept when it matters", "Some FOO here\nfoo", "foo", {soCaseSensitive}, {{2, "foo", 1, 3}}},
        {"CR, LF and CR LF each end one line", "a\rb\nc\r\nfoo", "foo", {}, {{4, "foo", 1, 3}}},
        {"empty lines count", "\n\n\r\n\rfoo\n", "foo", {}, {{5, "foo", 1, 3}}},
        {"several lines with hits", "x foo\ny\nfoo foo", "foo", {},
         {{1, "x foo", 3, 5}, {3, "foo foo", 1, 3}, {3, "foo foo", 5, 7}}},
        {"UTF-8 stays whole", "\xc3\xa9t\xc3\xa9 foo \xe2\x82\xac", "foo", {},
         {{1, "\xc3\xa9t\xc3\xa9 foo \xe2\x82\xac", 7, 9}}},
        {"only A to Z fold", "\xc3\x89t\xc3\xa9", "\xc3\xa9t", {}, {}},
        // An 8-bit file is searched in its letters, and its hits show them.
        {"an 8-bit file's letters are found", "x\ncaf\xe9 \x93na\xefve\x94", "na\xc3\xafve", {},
         {{2, "caf\xc3\xa9 \xe2\x80\x9cna\xc3\xafve\xe2\x80\x9d", 10, 15}}},
        {"an 8-bit file's hit line shows its letters", "\xe9t\xe9 foo", "foo", {}, {{1, "\xc3\xa9t\xc3\xa9 foo", 7, 9}}},
        {"a file with a BOM stays as it is", "\xef\xbb\xbf\xe9 foo", "foo", {}, {{1, "\xef\xbb\xbf\xe9 foo", 6, 8}}},
        {"a line break in the text finds nothing", "a\nb", "a\nb", {}, {}},
        {"an empty text finds nothing", "abc", "", {}, {}},
        {"an empty file", "", "foo", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Search(c.Text, c.Pattern, c.Options), c.Expected) << c.Name;
}

TEST_F(SearcherTest, WholeWordsAreBoundedByLetters)
{
    struct Case {
        std::string Line;
        bool Found;
    };
    const std::vector<Case> cases = {
        {"foo", true},          {"xfoo", false},      {"food", false},         {"foo_bar", true},
        {"foo1", true},         {"(foo)", true},      {"a foo b", true},       {"\xc3\xa9" "foo", false},
        {"foo\xc3\xa9", false}, {"\xe2\x82\xac" "foo", true}, {"\xe9" "foo", false}, {"Xfoo", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Search(c.Line, "foo", {soWholeWord}).size(), c.Found ? 1u : 0u) << c.Line;
    // Overlapping occurrences are tested one by one.
    EXPECT_EQ(Search("aa aaa", "aa", {soWholeWord}), (std::vector<Hit>{{1, "aa aaa", 1, 2}}));
}

TEST_F(SearcherTest, HitsAfterLongLinesAreFound)
{
    const std::string minified(100000, 'x');
    const std::string text = "foo\n" + minified + " foo " + minified + "\nfoo\n";
    const std::vector<Hit> hits = Search(text, "foo");
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].LineNo, 1);
    EXPECT_EQ(hits[1].LineNo, 2);
    // The 100000 x's fill columns 1 to 100000 and the space is column 100001, so "foo" starts at
    // 100002.
    EXPECT_EQ(hits[1].SPos, 100002);
    // 2 × 100000 + 5 bytes for " foo ": the reported line is the whole line, not the part held in
    // one block.
    EXPECT_EQ(hits[1].Line.size(), 2 * minified.size() + 5);
    EXPECT_EQ(hits[2].LineNo, 3);
    // A file longer than a block with no line break at all is one line, not binary.
    EXPECT_EQ(Search(std::string(40000, 'y') + "foo", "foo").size(), 1u);
}

TEST_F(SearcherTest, MatchesALineByLineSearchOnRandomText)
{
    // A fixed seed, so a failing round repeats on every run.
    std::mt19937 random(7);
    // LF appears twice, which makes breaks more frequent. Patterns draw only from the first five
    // characters (a, A, b, B and space), so a pattern never holds a break.
    const std::string alphabet = "aAbB \r\n\n";
    for (int round = 0; round < 200; ++round) {
        // Lengths run from 0 to 299, so empty files are included.
        std::string text(random() % 300, ' ');
        for (char& c : text)
            c = alphabet[random() % alphabet.size()];
        std::string pattern(1 + random() % 3, ' ');
        for (char& c : pattern)
            c = alphabet[random() % 5];
        for (bool matchCase : {false, true}) {
            const TSearchOptions options = matchCase ? TSearchOptions{soCaseSensitive} : TSearchOptions{};
            // ASSERT stops at the first mismatch, and the round and pattern identify it.
            ASSERT_EQ(Search(text, pattern, options), ReferenceSearch(text, pattern, matchCase))
                << "round " << round << " pattern \"" << pattern << "\"";
        }
    }
}

TEST_F(SearcherTest, AZeroByteInTheFirstBlockMakesAFileBinary)
{
    // A zero byte inside the first block makes the whole file fail with ESearchBinaryFile instead
    // of being searched.
    EXPECT_THROW(Search(std::string("foo\0bar", 7), "foo"), ESearchBinaryFile);
    try {
        // A file of only a zero byte is caught as ESearchError, which checks the message text.
        Search(std::string("\0", 1), "foo");
        FAIL();
    } catch (const ESearchError& e) {
        EXPECT_STREQ(e.what(), "Unable to search in binary files");
    }
    // Past the first block a zero byte is just a byte.
    const std::string late = std::string(20, 'a') + std::string("\0", 1) + "\nfoo";
    EXPECT_EQ(Search(late, "foo", {}, 16), (std::vector<Hit>{{2, "foo", 1, 3}}));
    // The same bytes with 30000-byte blocks put the zero in the first block.
    EXPECT_THROW(Search(late, "foo", {}, 30000), ESearchBinaryFile);
}

TEST_F(SearcherTest, TheSearchTextHasLimits)
{
    TSearcher searcher;
    // 255 characters is the longest pattern that is accepted.
    EXPECT_NO_THROW(searcher.SetPattern(std::string(255, 'a')));
    // Returns the text of the ESearchError that SetPattern throws, or an empty string if the
    // pattern was accepted.
    const auto message = [&searcher](size_t length) {
        try {
            searcher.SetPattern(std::string(length, 'a'));
        } catch (const ESearchError& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    // Two thresholds with different errors: 256 to 500 characters give "Buffer overrun!", and more
    // than 500 give the "Pattern Too Long" message.
    EXPECT_EQ(message(256), "Buffer overrun!");
    EXPECT_EQ(message(500), "Buffer overrun!");
    EXPECT_EQ(message(501), "Pattern Too Long. (> 500 characters)");
    // A refused text leaves the one before it.
    EXPECT_EQ(searcher.Pattern(), std::string(255, 'a'));
}

TEST_F(SearcherTest, AFileThatCannotBeReadRaisesAndTheNextOneIsSearched)
{
    // One searcher takes every failure, which shows that a refused file leaves it usable.
    TSearcher searcher;
    searcher.SetPattern("foo");
    // The error comes from SetFileName, not Execute, both for a missing file and for a directory.
    EXPECT_THROW(searcher.SetFileName(Dir.File("missing.txt")), EFOpenError);
    EXPECT_THROW(searcher.SetFileName(Dir.Path()), EFOpenError);
    // A process with effective user id 0 can open the file despite mode 0, so the check runs only
    // for other users.
    if (geteuid() != 0) {
        const std::string locked = Dir.Write("locked.txt", "foo");
        chmod(locked.c_str(), 0);
        EXPECT_THROW(searcher.SetFileName(locked), EFOpenError);
    }
    // After three refused names, the next file is searched as usual.
    EXPECT_EQ(Run(searcher, Dir.Write("next.txt", "x\nfoo")), (std::vector<Hit>{{2, "foo", 1, 3}}));
    // Without a file name nothing is searched.
    int calls = 0;
    searcher.OnFound = [&calls](TSearcher&, int, std::string_view, int, int) { ++calls; };
    // An empty name neither throws nor reports a hit.
    searcher.SetFileName("");
    searcher.Execute();
    EXPECT_EQ(calls, 0);
}

// Only line numbers are compared against grep, since the searcher reports each hit and grep
// reports each line once. The test needs these system files to exist.
TEST(SearcherOnDebianFiles, FindsTheLinesGrepFinds)
{
    struct Case {
        const char* File;
        const char* Pattern;
        bool MatchCase;
    };
    const Case cases[] = {
        {"/usr/include/stdio.h", "FILE", true},
        {"/usr/include/stdio.h", "__restrict", true},
        {"/usr/share/common-licenses/GPL-3", "the", false},
        {"/usr/share/common-licenses/GPL-3", "Program", true},
    };
    for (const Case& c : cases) {
        QProcess grep;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The C locale makes grep work on bytes, and its -i folds only ASCII letters.
        environment.insert("LC_ALL", "C");
        grep.setProcessEnvironment(environment);
        // -n puts the line number before the first ':', and -F treats the pattern as a fixed
        // string, not a regular expression.
        QStringList arguments{"-n", "-F"};
        if (!c.MatchCase)
            arguments << "-i";
        arguments << c.Pattern << c.File;
        grep.start("grep", arguments);
        // A 10-second limit keeps a hanging grep from stalling the test.
        ASSERT_TRUE(grep.waitForFinished(10000));
        std::set<int> expected;
        // The set keeps each line number that grep printed; empty pieces come from the final
        // newline.
        for (const QByteArray& line : grep.readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                expected.insert(line.left(line.indexOf(':')).toInt());
        // An empty set means the file is absent or the pattern no longer occurs, and the
        // comparison would prove nothing.
        ASSERT_FALSE(expected.empty()) << c.File;

        TSearcher searcher;
        searcher.SetBufSize(30000);
        searcher.SetOptions(c.MatchCase ? TSearchOptions{soCaseSensitive} : TSearchOptions{});
        searcher.SetPattern(c.Pattern);
        std::set<int> found;
        searcher.OnFound = [&found](TSearcher&, int lineNo, std::string_view, int, int) { found.insert(lineNo); };
        searcher.SetFileName(c.File);
        searcher.Execute();
        EXPECT_EQ(found, expected) << c.File << " " << c.Pattern;
    }
}
