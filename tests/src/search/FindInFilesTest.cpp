// A run of Find in Files over files and folder trees: masks, the order of the walk, files that
// cannot be searched, symbolic links and aborting.

#include "search/zuFindInFiles.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs a search for "needle" over the fixture's temporary folder and lists each file with hits
// once, so the tests compare walks by the order of files alone.
class FindInFilesTest : public ::testing::Test {
protected:
    // The files with hits, in the order of their first hit, relative to the temporary folder.
    std::vector<std::string> Walk(const std::string& masks, bool recurse, const std::string& folder = "")
    {
        TFindInFiles run("needle", {});
        std::vector<std::string> files;
        // Hits of one file arrive one after another, so only a change of file adds an entry; a
        // file with three hits is listed once.
        run.OnHit = [&files, this](const std::string& fileName, TSearchResult&&) {
            // The reported name is full; dropping the folder and its slash turns
            // "<folder>/sub/b.php" into "sub/b.php", also when the walk starts in a subfolder.
            const std::string relative = fileName.substr(Dir.Path().size() + 1);
            if (files.empty() || files.back() != relative)
                files.push_back(relative);
        };
        // An empty folder starts at the temporary folder itself; "sub" starts below it, while
        // names stay relative to the top, as in "sub/deep/c.txt".
        run.SearchFolder(Dir.Path() + "/" + folder, SplitMasks(masks), recurse);
        Skipped = run.FilesSkipped();
        return files;
    }

    TempDir Dir;
    int Skipped = 0;
};

} // namespace

// Commas and semicolons both separate masks, empty pieces are dropped and spaces trimmed, so an
// all-blank text yields no mask.
TEST(FileMasks, SplitAtCommasAndSemicolonsAndTrimmed)
{
    EXPECT_EQ(SplitMasks("*.php; *.inc"), (std::vector<std::string>{"*.php", "*.inc"}));
    EXPECT_EQ(SplitMasks(" *.php ,, ;*.css;"), (std::vector<std::string>{"*.php", "*.css"}));
    EXPECT_TRUE(SplitMasks("  ").empty());
}

TEST(FileMasks, MatchWithoutRegardToCase)
{
    struct Case {
        const char* Name;
        const char* Mask;
        bool Matches;
    };
    // "*.*" matches "Makefile" though it has no dot, yet "*." refuses it; "?" stands for exactly
    // one character, so "page10.htm" fails "page?.htm".
    const Case cases[] = {
        {"index.php", "*.php", true},     {"INDEX.PHP", "*.php", true},   {"index.php", "*.PHP", true},
        {"index.phpx", "*.php", false},   {"a.b.php", "*.php", true},     {"Makefile", "*.*", true},
        {"Makefile", "*", true},          {"Makefile", "*.", false},      {"index.php", "index.*", true},
        {"a", "?", true},                 {"ab", "?", false},
        {"page1.htm", "page?.htm", true}, {"page10.htm", "page?.htm", false}, {"x.inc.php", "*.inc*", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesFileMask(c.Name, c.Mask), c.Matches) << c.Name << " " << c.Mask;
}

TEST_F(FindInFilesTest, SubfoldersComeBeforeTheFolderOwnFiles)
{
    Dir.Write("a.php", "needle");
    Dir.Write("sub/b.php", "needle");
    Dir.Write("sub/deep/c.php", "needle");
    Dir.Write("sub/deep/c.txt", "needle");
    // A recursive walk reports the deepest folder first: sub/deep, then sub, then the top's own
    // a.php; without recursion only a.php is left.
    EXPECT_EQ(Walk("*.php", true), (std::vector<std::string>{"sub/deep/c.php", "sub/b.php", "a.php"}));
    EXPECT_EQ(Walk("*.php", false), (std::vector<std::string>{"a.php"}));
    EXPECT_EQ(Walk("*.txt", true, "sub"), (std::vector<std::string>{"sub/deep/c.txt"}));
}

TEST_F(FindInFilesTest, EachFileIsSearchedOnceInTheOrderOfTheMasks)
{
    Dir.Write("a.php", "needle");
    Dir.Write("b.inc", "needle");
    Dir.Write("c.css", "needle");
    // The masks, not the names, set the order: b.inc comes before a.php. Overlapping masks, with
    // "*.*" matching all three files, still search each file once.
    EXPECT_EQ(Walk("*.inc; *.php", false), (std::vector<std::string>{"b.inc", "a.php"}));
    EXPECT_EQ(Walk("*.php;*.PHP;*.*", false).size(), 3u);
    EXPECT_EQ(Walk("*.php;*.PHP", false), (std::vector<std::string>{"a.php"}));
}

TEST_F(FindInFilesTest, FilesThatCannotBeSearchedAreSkippedAndCounted)
{
    Dir.Write("1.php", "needle");
    Dir.Write("2.php", std::string("needle\0", 7));
    // 3.php links to a file that does not exist and 4.php is a named pipe; 5.php has its hit on
    // its second line, so only 1.php and 5.php report hits.
    symlink((Dir.Path() + "/missing.php").c_str(), (Dir.Path() + "/3.php").c_str());
    mkfifo((Dir.Path() + "/4.php").c_str(), 0600);
    Dir.Write("5.php", "x\nneedle");
    const std::vector<std::string> files = Walk("*.php", false);
    EXPECT_EQ(files.size(), 2u);
    EXPECT_NE(std::find(files.begin(), files.end(), "5.php"), files.end());
    // The binary file and the broken link; a named pipe is no file to search.
    EXPECT_EQ(Skipped, 2);

    // SearchFile and SkipFile work outside a walk: each skipped entry pairs a name with a reason,
    // SkipFile records a name that is never opened, and only 1.php counts as searched.
    TFindInFiles run("needle", {});
    run.SearchFile(Dir.File("2.php"));
    run.SkipFile("Untitled1.php");
    run.SearchFile(Dir.File("1.php"));
    ASSERT_EQ(run.Skipped().size(), 2u);
    EXPECT_EQ(run.Skipped()[0].second, "Unable to search in binary files");
    EXPECT_EQ(run.Skipped()[1].first, "Untitled1.php");
    EXPECT_EQ(run.FilesSearched(), 1);
}

TEST_F(FindInFilesTest, SymbolicLinksAreFollowedButNotIntoCycles)
{
    Dir.Write("top/a.php", "needle");
    Dir.Write("other/b.php", "needle");
    // From the top, up and self lead back into folders on the way down and are not entered, while
    // top/other is walked although other/ is walked too.
    ASSERT_EQ(symlink("..", (Dir.Path() + "/top/up").c_str()), 0);
    ASSERT_EQ(symlink(".", (Dir.Path() + "/top/self").c_str()), 0);
    ASSERT_EQ(symlink("../other", (Dir.Path() + "/top/other").c_str()), 0);
    ASSERT_EQ(symlink("a.php", (Dir.Path() + "/top/link.php").c_str()), 0);
    std::vector<std::string> files = Walk("*.php", true);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"other/b.php", "top/a.php", "top/link.php", "top/other/b.php"}));
    // Started below it, the walk goes up through the link once and stops where it began.
    files = Walk("*.php", true, "top");
    std::sort(files.begin(), files.end());
    // Started in top, up reaches the parent, which is not on the way down, so its other/ gives
    // top/up/other/b.php, while its entry top is the start folder and is not entered.
    EXPECT_EQ(files, (std::vector<std::string>{"top/a.php", "top/link.php", "top/other/b.php", "top/up/other/b.php"}));
}

TEST_F(FindInFilesTest, AbortStopsAfterTheFileBeingSearched)
{
    Dir.Write("a.php", "needle\nneedle\nneedle");
    Dir.Write("b.php", "needle");
    Dir.Write("c.php", "needle");
    // The first hit aborts; whichever file comes first, no further hit arrives and no other file
    // is searched, even if that file is a.php with three hits.
    TFindInFiles run("needle", {});
    int hits = 0;
    run.OnHit = [&](const std::string&, TSearchResult&&) {
        ++hits;
        run.Abort();
    };
    run.SearchFolder(Dir.Path(), {"*.php"}, false);
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(run.FilesSearched(), 1);
}

TEST_F(FindInFilesTest, TheRunYieldsAndAnAbortThereEndsTheWalk)
{
    for (int i = 0; i < 300; ++i)
        Dir.Write("tree/" + std::to_string(i % 10) + "/f" + std::to_string(i) + ".txt", "nothing");
    TFindInFiles run("needle", {});
    run.YieldInterval = std::chrono::milliseconds(0);
    int yields = 0;
    int searchedAtAbort = -1;
    // An abort at the 50th yield must end the walk: no further yield comes and the count of
    // searched files stays where it was, below the 300 files.
    run.OnYield = [&] {
        if (++yields == 50) {
            searchedAtAbort = run.FilesSearched();
            run.Abort();
        }
    };
    run.SearchFolder(Dir.File("tree"), {"*.*"}, true);
    EXPECT_EQ(yields, 50);
    EXPECT_EQ(run.FilesSearched(), searchedAtAbort);
    EXPECT_LT(searchedAtAbort, 300);
}

TEST_F(FindInFilesTest, AFolderThatCannotBeListedIsCounted)
{
    TFindInFiles run("needle", {});
    // A folder that cannot be listed counts as one skipped file, and nothing is searched.
    run.SearchFolder(Dir.File("missing"), {"*.*"}, true);
    EXPECT_EQ(run.FilesSkipped(), 1);
    EXPECT_EQ(run.FilesSearched(), 0);
}

TEST_F(FindInFilesTest, HitsComeInTheOrderOfTheWalkWhateverTheNumberOfThreads)
{
    for (int i = 0; i < 200; ++i) {
        std::string text;
        // File i has i % 7 lines and each odd line holds two hits, so k lines give 2 * (k / 2)
        // hits: 0, 0, 2, 2, 4, 4, 6 over a cycle of seven, 18 in all.
        for (int line = 0; line < i % 7; ++line)
            text += line % 2 ? "needle needle\n" : "hay\n";
        Dir.Write("tree/" + std::to_string(i % 9) + "/" + std::to_string(i % 4) + "/f" + std::to_string(i) + ".txt",
                  text);
    }
    const auto hits = [this](unsigned threads) {
        TFindInFiles run("needle", {}, threads);
        std::vector<std::string> seen;
        run.OnHit = [&seen](const std::string& fileName, TSearchResult&& hit) {
            seen.push_back(fileName + ":" + std::to_string(hit.LineNo) + ":" + std::to_string(hit.SPos));
        };
        run.SearchFolder(Dir.File("tree"), {"*.txt"}, true);
        EXPECT_EQ(run.FilesSearched(), 200);
        return seen;
    };
    const std::vector<std::string> one = hits(1);
    // 200 files are 28 full cycles, 504 hits, plus four files with 0 to 3 lines and 4 hits: 508.
    EXPECT_EQ(one.size(), 508u);
    // Every entry carries line and position, so each thread count, 0 included, must give the same
    // hits in the same order as one thread.
    EXPECT_EQ(hits(4), one);
    EXPECT_EQ(hits(16), one);
    EXPECT_EQ(hits(0), one);
}

TEST(FindInFilesThreads, AsManyAsTheCoresTheProcessMayRunOnLessTheSearchingThreadsOwn)
{
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    const int cores = CPU_COUNT(&all);
    struct Case {
        int Cores;
        unsigned Threads;
    };
    // Expected threads for 1, 2, 3 and 4 usable cores; counts beyond what the process may use are
    // skipped.
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{4, 3}}) {
        if (c.Cores > cores)
            continue;
        // A run pinned to some of the cores.
        cpu_set_t some;
        CPU_ZERO(&some);
        int taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < c.Cores; ++cpu)
            if (CPU_ISSET(cpu, &all)) {
                CPU_SET(cpu, &some);
                ++taken;
            }
        // Pid 0 sets the mask of the calling thread; it is restored right after DefaultThreads is
        // read, so the rest of the test runs on all allowed cores.
        ASSERT_EQ(::sched_setaffinity(0, sizeof some, &some), 0);
        const unsigned threads = TFindInFiles::DefaultThreads();
        ::sched_setaffinity(0, sizeof all, &all);
        EXPECT_EQ(threads, c.Threads) << c.Cores << " cores";
    }
}
