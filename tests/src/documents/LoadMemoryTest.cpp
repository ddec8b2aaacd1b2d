// A file larger than the memory the program may take: refused before its load with a message
// that names it and the sizes; what the system's memory files say, also when they are damaged.

#include "documents/zuLoadMemory.h"

#include "Platform/files/Streams.h"

#include "src/run/ShellTestSupport.h"
#include "support/MutationFuzzer.h"

#include <QElapsedTimer>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Fixture for the test that opens a file through the running shell: the base setup comes first,
// then Start, so that Form is there for the test body.
struct LoadMemory : ShellTest {
    void SetUp() override
    {
        ShellTest::SetUp();
        Start();
    }
};

// Makes a file exactly `size` bytes long with only its last 6 bytes written. ftruncate to size - 6
// leaves a hole, and pwrite puts "<?php\n" at the end. For size 10, the hole is bytes 0 to 3 and
// the text is bytes 4 to 9. `size` must be at least 6. The name is returned so that the call can
// be used as a path.
std::string SparseFile(const std::string& name, std::int64_t size)
{
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, size - 6), 0);
    EXPECT_EQ(::pwrite(fd, "<?php\n", 6, size - 6), 6);
    ::close(fd);
    return name;
}

// The refusal must speak in the program's own words: no C++ library exception name or namespace
// may show through in the message.
void ExpectOnlyOurWords(const std::string& message)
{
    for (const char* library : {"std::", "bad_alloc", "length_error"})
        EXPECT_EQ(message.find(library), std::string::npos) << message;
}

} // namespace

// Checks against the size alone. The expected need is 1.5 times the size: 40 GB needs 60 GB, and
// 200 MB needs 300 MB. Room equal to the need passes, so 300 MB free lets 200 MB through, while 12
// GB free refuses 12 GB. A zero size passes with zero room, and an unknown room (-1) never
// refuses.
TEST(LoadRoom, ATextNeedingMoreThanTheFreeMemoryIsRefusedWithTheFileAndTheSizes)
{
    constexpr std::int64_t GB = std::int64_t{1} << 30;
    constexpr std::int64_t MB = std::int64_t{1} << 20;
    struct Case {
        std::int64_t Size;
        std::int64_t Available;
        std::string Message; // "" when the load may go on
    };
    // In the decimal cases, 2.29 GB needs 3.439 GB and 3.390 GB is free. At one decimal both would
    // read 3.4, so two decimals are used. With 3221225472 against 3221225471, no decimals can tell
    // them apart, so bytes are shown.
    const std::vector<Case> cases = {
        {40 * GB, 8 * GB, "Cannot open file \"/srv/big.log\". Its text of 40.0 GB needs about 60.0 GB of memory, and only 8.0 GB is free."},
        {12 * GB, 12 * GB, "Cannot open file \"/srv/big.log\". Its text of 12.0 GB needs about 18.0 GB of memory, and only 12.0 GB is free."},
        {200 * MB, 299 * MB, "Cannot open file \"/srv/big.log\". Its text of 200.0 MB needs about 300.0 MB of memory, and only 299.0 MB is free."},
        {200 * MB, 300 * MB, ""},
        // Sizes that look the same at one decimal get as many more as tell them apart.
        {2 * GB + 300 * MB, 3 * GB + 400 * MB, "Cannot open file \"/srv/big.log\". Its text of 2.3 GB needs about 3.44 GB of memory, and only 3.39 GB is free."},
        {2 * GB, 3 * GB - 1, "Cannot open file \"/srv/big.log\". Its text of 2.0 GB needs about 3221225472 bytes of memory, and only 3221225471 bytes is free."},
        {0, 0, ""},
        {40 * GB, -1, ""}, // nothing known: the load goes on and may still fail cleanly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Size) + " bytes, " + std::to_string(c.Available) + " free");
        // The message stays empty when the check lets the load go on.
        std::string message;
        try {
            CheckRoomToLoad("/srv/big.log", c.Size, c.Available);
        } catch (const EFOpenError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.Message);
    }
    // This message is for when no free amount is to be named: it reports only the need, 3 GB times
    // 1.5.
    try {
        RaiseNoRoomToLoad("/srv/big.log", 3 * GB);
    } catch (const EFOpenError& e) {
        EXPECT_STREQ(e.what(), "Cannot open file \"/srv/big.log\". Its text of 3.0 GB needs about 4.5 GB of memory, more than is free.");
    }
}

// Checks against the counted lines. The expected numbers fit a need of the size plus 20 bytes a
// line. 1 MB of newlines is 1048577 lines, so 1048576 + 20 × 1048577 bytes is about 21.0 MB. The
// CR LF case is 1048575 bytes in 349526 lines, which needs about 7.7 MB and passes with 8 MB. It
// would need about 14.7 MB and be refused if CR and LF each ended a line.
TEST(LoadRoom, TheNeedIsCountedFromTheLinesSoShortLinesAreNotLetThrough)
{
    constexpr std::int64_t MB = std::int64_t{1} << 20;
    struct Case {
        const char* What;
        std::string Text;
        std::int64_t Available;
        std::string Message; // "" when the load may go on
    };
    const std::string emptyLines(static_cast<size_t>(MB), '\n');
    const std::vector<Case> cases = {
        {"1 MB of empty lines, 10 MB free", emptyLines, 10 * MB,
         "Cannot open file \"/srv/a.log\". Its text of 1.0 MB needs about 21.0 MB of memory, and only 10.0 MB is free."},
        {"1 MB of empty lines, 22 MB free", emptyLines, 22 * MB, ""},
        {"CR LF ends one line", [] { std::string t; for (int i = 0; i < 349525; ++i) t += "a\r\n"; return t; }(),
         8 * MB, ""},
        {"lone CRs end lines too", std::string(static_cast<size_t>(MB), '\r'), 10 * MB,
         "Cannot open file \"/srv/a.log\". Its text of 1.0 MB needs about 21.0 MB of memory, and only 10.0 MB is free."},
        {"one long line", std::string(static_cast<size_t>(MB), 'x'), 2 * MB, ""},
        // The count stops once the need passes the room: the need is then a lower bound.
        {"4 MB of empty lines, 10 MB free", std::string(static_cast<size_t>(4 * MB), '\n'), 10 * MB,
         "Cannot open file \"/srv/a.log\". Its text of 4.0 MB needs more than 24.0 MB of memory, and only 10.0 MB is free."},
        {"4 MB of empty lines, 24 MB free", std::string(static_cast<size_t>(4 * MB), '\n'), 24 * MB,
         "Cannot open file \"/srv/a.log\". Its text of 4.0 MB needs more than 25165844 bytes of memory, and only 25165824 bytes is free."},
        {"a text larger than the room", std::string(static_cast<size_t>(2 * MB), 'x'), MB,
         "Cannot open file \"/srv/a.log\". Its text of 2.0 MB needs more than 2.0 MB of memory, and only 1.0 MB is free."},
        {"nothing known", emptyLines, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TMemoryStream bytes(c.Text);
        // The stream starts away from its beginning so the test can show that the check rewinds it
        // to 0 before the load.
        bytes.SetPosition(100);
        std::string message;
        std::int64_t need = 0;
        try {
            need = CheckRoomToLoad("/srv/a.log", bytes, c.Available);
        } catch (const EFOpenError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.Message);
        EXPECT_EQ(bytes.Position(), 0) << "the load reads from the start";
        // A passing check with known room returns a need that fits the room and is still above the
        // bare size, since every line costs something.
        if (message.empty() && c.Available >= 0) {
            EXPECT_LE(need, c.Available);
            EXPECT_GT(need, bytes.Size());
        }
    }
    // A load that ran out of memory all the same never says that less was needed than was free.
    try {
        // 2400 MB is shown as 2.3 GB, the memory the failed load had taken. The message then says
        // no free amount.
        RaiseLoadRanOutOfMemory("/srv/a.log", 286 * MB, 2400 * MB);
    } catch (const EFOpenError& e) {
        EXPECT_STREQ(e.what(), "Cannot open file \"/srv/a.log\". Its text of 286.0 MB needs about 2.3 GB of memory, more "
                               "than could be taken while it loaded.");
    }
}

// Lines are one more than the line ends, so a text ending in CR still counts a last, empty line.
// The `at` helper puts a line end at a chosen offset: at(MB - 1, "\r\n") puts the CR last in the
// first 1 MB read and the LF first in the second.
TEST(LoadRoom, EveryKindOfLineEndIsCountedOnceWhereverTheReadsSplitTheText)
{
    constexpr size_t MB = size_t{1} << 20;
    // The count reads 1 MB at a time; the cases put line ends on and around that seam.
    const auto at = [](size_t offset, std::string end) {
        std::string text(offset, 'x');
        return text + end + "tail";
    };
    struct Case {
        const char* What;
        std::string Text;
        std::int64_t Lines;
    };
    const std::vector<Case> cases = {
        {"no line end", "abc", 1},
        {"LF, CR LF and a lone CR", "a\nb\r\nc\rd", 4},
        {"a CR LF split by the seam", at(MB - 1, "\r\n"), 2},
        {"a lone CR last in the first read", at(MB - 1, "\rx"), 2},
        {"a CR LF just after the seam", at(MB, "\r\n"), 2},
        {"an LF first in the second read", at(MB, "\n"), 2},
        {"a CR last in the file", "a\r", 2},
        {"lines of every kind across reads",
         [] { std::string t; for (int i = 0; i < 300000; ++i) t += i % 3 == 0 ? "ab\n" : i % 3 == 1 ? "c\r\n" : "d\r"; return t; }(),
         300001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TMemoryStream bytes(c.Text);
        bool whole = false;
        // With the room unknown (-1), the count never stops early, so `whole` must come back true.
        // The streamed count must then equal the need computed from the size and the known line
        // count.
        EXPECT_EQ(MemoryToLoad(bytes, -1, whole), MemoryToLoad(bytes.Size(), c.Lines));
        EXPECT_TRUE(whole);
    }
}

// MemAvailable is in kB, so it is multiplied by 1024. The cases that give -1 are a missing field,
// a non-number, a value too large for 64 bits, and INT64_MAX kB, which overflows once it is
// multiplied.
TEST(LoadRoom, TheSystemsMemoryFilesAreReadAndDamagedOnesTellNothing)
{
    struct Case {
        const char* Meminfo;
        std::int64_t Available;
    };
    const std::vector<Case> meminfo = {
        {"MemTotal:       24000000 kB\nMemFree:        10000000 kB\nMemAvailable:   20000000 kB\n", 20000000LL * 1024},
        {"MemAvailable: 1 kB", 1024},
        {"MemTotal: 5 kB\n", -1},
        {"MemAvailable: lots kB\n", -1},
        {"MemAvailable: 99999999999999999999 kB\n", -1},
        {"MemAvailable: 9223372036854775807 kB\n", -1},
        {"", -1},
    };
    for (const Case& c : meminfo)
        EXPECT_EQ(MemAvailableOf(c.Meminfo), c.Available) << c.Meminfo;
    // The first argument is the limit and the second the use: "max" means no limit. The room is
    // 4096 - 1000 = 3096, use above the limit gives 0, and an empty use leaves the whole limit.
    EXPECT_EQ(CgroupRoomOf("max\n", "1000\n"), -1);
    EXPECT_EQ(CgroupRoomOf("4096\n", "1000\n"), 3096);
    EXPECT_EQ(CgroupRoomOf("4096\n", "9000\n"), 0);
    EXPECT_EQ(CgroupRoomOf("4096\n", ""), 4096);
    // On this system, the real files must give a positive amount.
    EXPECT_GT(AvailableMemory(), 0) << "this system tells its available memory";

    // The dictionary holds the tokens the parsers look for. The results are thrown away, so these
    // runs check no values.
    fuzz::TFuzzOptions options;
    options.Dictionary = {"MemAvailable:", " kB", "\n", "max", "-", "9223372036854775807"};
    fuzz::FuzzReader("meminfo", {meminfo[0].Meminfo}, [](const std::string& text) { (void)MemAvailableOf(text); }, options);
    // One fuzzed text carries both cgroup files, split at the first blank line. Without one, the
    // use is empty, which counts as none used.
    fuzz::FuzzReader("cgroup memory", {"4096\n\n1000\n", "max\n\n0\n"}, [](const std::string& text) {
        const size_t split = text.find("\n\n");
        (void)CgroupRoomOf(text.substr(0, split), split == std::string::npos ? std::string() : text.substr(split + 2));
    }, options);
}

// The file is twice the free memory plus 4 GB. Its size alone passes the room, so it must be
// refused without being read: within 5 s, by its path, with a need given as a lower bound, and
// leaving no document.
TEST_F(LoadMemory, AFileLargerThanTheMemoryIsRefusedAtOnceByName)
{
    const std::int64_t available = AvailableMemory();
    ASSERT_GT(available, 0);
    // Sparse: larger than the memory and swap together, it takes no room on the disk.
    const std::string path = SparseFile(Work("huge.log"), 2 * available + (std::int64_t{4} << 30));
    QElapsedTimer clock;
    clock.start();
    std::string message;
    try {
        Form->OpenFile(path, false, 0);
    } catch (const std::exception& e) {
        message = e.what();
    }
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(message.starts_with("Cannot open file \"" + path + "\". Its ")) << message;
    // Larger than the room by its text alone: refused without reading it, its need a lower bound.
    EXPECT_NE(message.find(" GB needs more than "), std::string::npos) << message;
    ExpectOnlyOurWords(message);
    EXPECT_TRUE(Form->Documents().empty());
}
