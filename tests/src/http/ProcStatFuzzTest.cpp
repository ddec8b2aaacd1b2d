// The /proc texts through which the server finds what a run left behind: a process's stat
// line (whose name in parentheses may hold anything) and a task's list of children. Known
// lines give their fields; mutated ones give fields or nothing, never a crash or a hang.

#include "http/zuCGIStrays.h"

#include "support/MutationFuzzer.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// A stat line with the given name; the fields after it as the kernel writes them.
std::string StatLine(const std::string& name, char state = 'S', int parent = 41, int group = 40,
                     const std::string& start = "123456")
{
    return "4242 (" + name + ") " + state + " " + std::to_string(parent) + " " + std::to_string(group) +
           " 40 34817 4242 4194560 1203 0 0 0 12 3 0 0 20 0 1 0 " + start +
           " 10444800 521 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0\n";
}

} // namespace

TEST(ProcStat, FieldsAfterAnyNameAreRead)
{
    struct Case {
        const char* Name;
        std::string Line;
        bool Valid;
        char State;
        int Parent;
        int Group;
        unsigned long long Start;
    };
    const std::vector<Case> cases = {
        {"plain", StatLine("php-cgi"), true, 'S', 41, 40, 123456},
        {"blanks and parentheses in the name", StatLine("a) Z 1 1 (b"), true, 'S', 41, 40, 123456},
        {"zombie", StatLine("sleep", 'Z', 1, 7), true, 'Z', 1, 7, 123456},
        {"largest start time", StatLine("x", 'R', 2, 2, "18446744073709551615"), true, 'R', 2, 2,
         18446744073709551615ULL},
        {"start time past 64 bits", StatLine("x", 'R', 2, 2, "18446744073709551616"), false, '?', 0, 0, 0},
        {"no parentheses", "4242 sleep S 41 40", false, '?', 0, 0, 0},
        {"cut short", "4242 (sleep) S 41 40 40 34817", false, '?', 0, 0, 0},
        {"a parent that is no number", StatLine("x", 'S', -1), false, '?', 0, 0, 0},
        {"empty", "", false, '?', 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto stat = ParseProcessStat(c.Line);
        ASSERT_EQ(stat.has_value(), c.Valid);
        if (!stat)
            continue;
        EXPECT_EQ(stat->State, c.State);
        EXPECT_EQ(stat->Parent, c.Parent);
        EXPECT_EQ(stat->Group, c.Group);
        EXPECT_EQ(stat->StartTime, c.Start);
    }
    // This process's own line, as the system writes it.
    const auto self = ReadProcessStat(::getpid());
    ASSERT_TRUE(self.has_value());
    EXPECT_EQ(self->Parent, ::getppid());
    EXPECT_EQ(self->Group, ::getpgrp());
}

TEST(ProcStat, ChildListsGivePositivePidsOnly)
{
    EXPECT_EQ(ParseChildList("12 345 6789 "), (std::vector<pid_t>{12, 345, 6789}));
    EXPECT_EQ(ParseChildList(""), std::vector<pid_t>{});
    EXPECT_EQ(ParseChildList("0 -5 12x 99999999999 7\n"), std::vector<pid_t>{7});
}

TEST(ProcStatFuzz, MutatedLinesAreReadOrRefusedCleanly)
{
    fuzz::TFuzzOptions options;
    options.Cases = 20000;
    options.MaxInputSize = 8192;
    options.Dictionary = {"(", ")", " ", "\n", "Z", "18446744073709551615", "99999999999999999999", "-1", "0"};
    const std::vector<std::string> statSeeds = {StatLine("php-cgi"), StatLine("a) (b c"), StatLine("")};
    fuzz::FuzzReader("proc-stat", statSeeds, [](const std::string& line) {
        if (const auto stat = ParseProcessStat(line)) {
            EXPECT_GE(stat->Parent, 0);
            EXPECT_GE(stat->Group, 0);
        }
    }, options);
    const std::vector<std::string> listSeeds = {"12 345 6789 ", "", "1\n"};
    fuzz::FuzzReader("proc-children", listSeeds, [](const std::string& text) {
        for (const pid_t pid : ParseChildList(text))
            EXPECT_GT(pid, 0);
    }, options);
}
