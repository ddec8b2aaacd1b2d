// Listing lines of Unix and DOS servers: names (with blanks, links with their targets), kinds,
// sizes, times and permissions; lines that are no entries are left out; a listing read piece
// by piece within its bounds.

#include "ftp/client/zuFTPErrors.h"
#include "ftp/client/zuFTPListing.h"
#include "ftp/client/zuFTPListingReader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Gives "none" for a zero date, which is what an entry without a parsed time carries; otherwise it
// gives the date to the minute, so the cases compare times as text and seconds play no part.
std::string Stamp(TDateTime date)
{
    return date == 0 ? std::string("none") : FormatDateTime("yyyy-mm-dd hh:nn", date);
}

// A listing line and what parsing it must give. Permissions is written with decimal digits in the
// form PermissionValue returns (644 for rw-r--r--), and Target is "" for anything but a link.
struct TLineCase {
    const char* Line;
    const char* Name;
    TFTPItemType Type;
    std::int64_t Size;
    const char* Time;
    int Permissions;
    const char* Target;
};

// "Now" of these cases: 15 March 2024, noon.
TDateTime ListingNow()
{
    // A fixed now makes dates without a year resolve the same on every run: "Mar 01 10:30" falls
    // in 2024, while "Dec 11 01:41" would lie ahead of the now and so falls in 2023.
    return EncodeDate(2024, 3, 15) + EncodeTime(12, 0, 0, 0);
}

TEST(FTPListing, UnixLines)
{
    using enum TFTPItemType;
    // Each line tries one variant. A year in place of a time ("Dec 11  2019") gives midnight, an
    // ISO date is read as it stands, a device's "1, 3" gives size 0, a trailing "+" on the mode is
    // passed over, and a lower-case month is still a month. In "-rwsr-xr-T", s counts as x and T
    // does not, so the value is 754.
    const TLineCase cases[] = {
        {"-rw-r--r--   1 owner    group        1234 Mar 01 10:30 index.php", "index.php", ditFile, 1234,
         "2024-03-01 10:30", 644, ""},
        {"drwxr-xr-x   2 root     root         4096 Dec 11 01:41 sub", "sub", ditDirectory, 4096, "2023-12-11 01:41",
         755, ""},
        {"lrwxrwxrwx   1 root     root            6 Dec 11  2019 link.txt -> lf.txt", "link.txt", ditSymbolicLink, 6,
         "2019-12-11 00:00", 777, "lf.txt"},
        // no group column
        {"-rw-------   1 alice        99 Jan  2 09:05 notes.txt", "notes.txt", ditFile, 99, "2024-01-02 09:05", 600, ""},
        // blanks inside and at the end of the name are kept
        {"-rw-r--r-- 1 a b 5 Feb 29 23:59 my  file .txt ", "my  file .txt ", ditFile, 5, "2024-02-29 23:59", 644, ""},
        {"-rwsr-xr-T 1 a b 7 2022-06-30 18:00 tool", "tool", ditFile, 7, "2022-06-30 18:00", 754, ""},
        {"crw-rw-rw- 1 root root 1, 3 Jan  1  2020 null", "null", ditFile, 0, "2020-01-01 00:00", 666, ""},
        {"-rw-r--r--+ 1 a b 12 May  5 2021 acl.txt", "acl.txt", ditFile, 12, "2021-05-05 00:00", 644, ""},
        {"-rw-r--r-- 1 a b 3 mar 15 12:30 lower-month", "lower-month", ditFile, 3, "2024-03-15 12:30", 644, ""},
    };
    for (const TLineCase& c : cases) {
        TFTPListItem item;
        // ASSERT stops at the first line that does not parse, since its fields would be
        // meaningless; streaming the line names the failing case.
        ASSERT_TRUE(ParseUnixListLine(c.Line, ListingNow(), item)) << c.Line;
        EXPECT_EQ(item.FileName, c.Name) << c.Line;
        EXPECT_EQ(item.ItemType, c.Type) << c.Line;
        EXPECT_EQ(item.Size, c.Size) << c.Line;
        EXPECT_EQ(Stamp(item.ModifiedDate), c.Time) << c.Line;
        EXPECT_EQ(PermissionValue(item), c.Permissions) << c.Line;
        EXPECT_EQ(item.LinkedItemName, c.Target) << c.Line;
        // Text holds the raw line unchanged, trailing blanks included.
        EXPECT_EQ(item.Text, c.Line);
    }
}

TEST(FTPListing, UnixLinesShowLinksOwnersAndTheWholeMode)
{
    // ModeText is the first column as it stands. Mode adds the set-id and sticky bits as a
    // thousands digit, and is nullopt where the column holds a mode that cannot be given that way.
    struct Case {
        const char* Line;
        int Links;
        const char* Owner;
        const char* Group;
        const char* ModeText;
        std::optional<int> Mode;
    };
    // Worked values: "-rwsr-xr-T" is set-uid 4 plus sticky 1, so 5, and T leaves the others' x
    // clear, which gives 5754. "-rw-r-Sr--" is set-gid without group x, which gives 2644. A line
    // with no link-count column gives LinkCount 0.
    const Case cases[] = {
        {"-rw-r--r--   1 owner    group        1234 Mar 01 10:30 index.php", 1, "owner", "group", "-rw-r--r--", 644},
        {"-rw-r--r--   3 www-data www             5 Mar 01 10:30 linked.php", 3, "www-data", "www", "-rw-r--r--", 644},
        {"-rw-------   1 alice        99 Jan  2 09:05 notes.txt", 1, "alice", "", "-rw-------", 600},
        {"-rwsr-xr-x 1 0 0 7 2022-06-30 18:00 tool", 1, "0", "0", "-rwsr-xr-x", 4755},
        {"-rwxr-sr-x 1 a b 7 Mar 01 10:30 group.cgi", 1, "a", "b", "-rwxr-sr-x", 2755},
        {"-rw-r-Sr-- 1 a b 7 Mar 01 10:30 nox", 1, "a", "b", "-rw-r-Sr--", 2644},
        {"-rwsr-xr-T 1 a b 7 2022-06-30 18:00 tool", 1, "a", "b", "-rwsr-xr-T", 5754},
        {"drwxrwxrwt  10 root root 4096 Mar 01 10:30 tmp", 10, "root", "root", "drwxrwxrwt", 1777},
        {"-rw-r--r--+ 1 a b 12 May  5 2021 acl.txt", 1, "a", "b", "-rw-r--r--+", 644},
        // mandatory locking is no mode a client can set
        {"-rw-r-lr-- 1 a b 7 Mar 01 10:30 locked", 1, "a", "b", "-rw-r-lr--", std::nullopt},
        // without a link count
        {"-rw-r--r-- owner group 5 Mar 01 10:30 nolinks", 0, "owner", "group", "-rw-r--r--", 644},
    };
    for (const Case& c : cases) {
        TFTPListItem item;
        ASSERT_TRUE(ParseUnixListLine(c.Line, ListingNow(), item)) << c.Line;
        EXPECT_EQ(item.LinkCount, c.Links) << c.Line;
        EXPECT_EQ(item.OwnerName, c.Owner) << c.Line;
        EXPECT_EQ(item.GroupName, c.Group) << c.Line;
        EXPECT_EQ(item.ModeText, c.ModeText) << c.Line;
        EXPECT_EQ(FullPermissionValue(item), c.Mode) << c.Line;
    }
    // A DOS line carries no link count, owner or mode, so there is no full mode value to give.
    TFTPListItem dos;
    ASSERT_TRUE(ParseDosListLine("12-31-99  12:00AM                 1234 old.htm", dos));
    EXPECT_EQ(dos.LinkCount, 0);
    EXPECT_EQ(dos.OwnerName, "");
    EXPECT_EQ(FullPermissionValue(dos), std::nullopt);
}

TEST(FTPListing, DosLines)
{
    using enum TFTPItemType;
    // "<DIR>" gives a directory of size 0. Two-digit years 99 and 20 become 1999 and 2020, and
    // 12:00AM becomes 00:00. Comma separators are dropped, so "1,048,576" is 1048576. A time
    // without AM/PM is read as a 24-hour clock.
    const TLineCase cases[] = {
        {"01-15-20  03:04PM       <DIR>          web root", "web root", ditDirectory, 0, "2020-01-15 15:04", 0, ""},
        {"12-31-99  12:00AM                 1234 old.htm", "old.htm", ditFile, 1234, "1999-12-31 00:00", 0, ""},
        {"07-04-2023  11:59AM            1,048,576 big.bin", "big.bin", ditFile, 1048576, "2023-07-04 11:59", 0, ""},
        {"02-03-21  17:45                     42 clock24.txt", "clock24.txt", ditFile, 42, "2021-02-03 17:45", 0, ""},
    };
    for (const TLineCase& c : cases) {
        TFTPListItem item;
        ASSERT_TRUE(ParseDosListLine(c.Line, item)) << c.Line;
        EXPECT_EQ(item.FileName, c.Name) << c.Line;
        EXPECT_EQ(item.ItemType, c.Type) << c.Line;
        EXPECT_EQ(item.Size, c.Size) << c.Line;
        EXPECT_EQ(Stamp(item.ModifiedDate), c.Time) << c.Line;
        EXPECT_EQ(PermissionText(item), "") << c.Line;
    }
}

TEST(FTPListing, LinesThatAreNoEntriesAreLeftOut)
{
    // Eight pieces go in and seven lines come back: the empty line is dropped (as the reader's
    // "1\n2\n\n\n3\n" case shows), and the last line counts without a break.
    const std::vector<std::string> lines = SplitListingLines(
        "total 12\r\n"
        "-rw-r--r-- 1 a b 3 Mar 01 10:30 a.php\r\n"
        "\r\n"
        "garbage line here\n"
        "drwxr-xr-x 2 a b 4096 Mar 01 10:30 .\n"
        "-rw-r--r-- 1 a b notanumber Mar 01 10:30 bad.php\n"
        "03-01-24  10:30AM       <DIR>          dosdir\n"
        "-rw-r--r-- 1 a b 3 Mar 01 10:30");
    ASSERT_EQ(lines.size(), 7u);
    // Only lines that parse as a Unix or DOS entry become items. "total 12", the garbage line, the
    // non-numeric size and the line cut off before its name all drop out, while "." is kept.
    const std::vector<TFTPListItem> items = ParseFTPListing(lines, ListingNow());
    std::vector<std::string> names;
    for (const TFTPListItem& item : items)
        names.push_back(item.FileName);
    EXPECT_EQ(names, (std::vector<std::string>{"a.php", ".", "dosdir"}));
}

// Pieces go to Add in order, then Finish is called. Lines is the count of stored lines and Names
// the file names of Items; Error is the exception text, or "" when none is thrown.
struct TReaderCase {
    std::vector<std::string> Pieces;
    TFTPListingLimits Limits;
    std::size_t Lines;
    std::vector<std::string> Names;
    std::string Error;
};

TEST(FTPListing, ReaderTakesPiecesWithinTheBounds)
{
    const std::string unix = "-rw-r--r-- 1 a b 3 Mar 01 10:30 a.php\r\n";
    const std::string dos = "03-01-24  10:30AM       <DIR>          dos dir\r\n";
    // The first bound is bytes and the second is lines. Case three shows the byte bound is
    // inclusive: the input is 2×unix+2 bytes, so a bound of 2×unix+2 passes and 2×unix+1 throws.
    // Likewise 3 lines pass a bound of 3 and 4 lines do not.
    const TFTPListingLimits roomy{1000, 100};
    // In the split case the second piece ends on the CR and "\n" comes alone. "total 1" and the
    // DOS line without a break also count as lines, which gives 3, while the empty line between
    // them does not count.
    const TReaderCase cases[] = {
        {{unix + dos}, roomy, 2, {"a.php", "dos dir"}, ""},
        // Lines split anywhere, a CR LF split too, the last line without a break.
        {{unix.substr(0, 7), unix.substr(7, unix.size() - 8), "\n", "total 1\r", "\n\r\n", dos.substr(0, dos.size() - 2)},
         roomy, 3, {"a.php", "dos dir"}, ""},
        {{unix + unix + "x\n"}, {unix.size() * 2 + 2, 3}, 3, {"a.php", "a.php"}, ""},
        {{unix + unix + "x\n"}, {unix.size() * 2 + 1, 3}, 0, {}, "The directory listing is larger than " + std::to_string(unix.size() * 2 + 1) + " bytes"},
        {{"1\n2\n\n\n3\n"}, {1000, 3}, 3, {}, ""},
        {{"1\n2\n3\n4"}, {1000, 3}, 0, {}, "The directory listing has more than 3 lines"},
    };
    for (const TReaderCase& c : cases) {
        TFTPListingReader reader(ListingNow(), c.Limits);
        std::string error;
        try {
            for (const std::string& piece : c.Pieces)
                reader.Add(piece);
            reader.Finish();
        } catch (const ENetFTPError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.Error) << c.Pieces[0];
        // After an error, neither Lines nor Items is checked.
        if (!c.Error.empty())
            continue;
        EXPECT_EQ(reader.Lines.size(), c.Lines) << c.Pieces[0];
        std::vector<std::string> names;
        for (const TFTPListItem& item : reader.Items)
            names.push_back(item.FileName);
        EXPECT_EQ(names, c.Names) << c.Pieces[0];
    }
}

TEST(FTPListing, DateWithoutYearIsNeverMoreThanADayAhead)
{
    // "Mar 16 08:00" is less than a day past the noon now, so it stays in 2024; "Apr 20" is
    // further ahead, so it falls back to 2023.
    TFTPListItem item;
    // Tomorrow: this year still (clocks differ); later: last year's.
    ASSERT_TRUE(ParseUnixListLine("-rw-r--r-- 1 a b 1 Mar 16 08:00 tomorrow", ListingNow(), item));
    EXPECT_EQ(Stamp(item.ModifiedDate), "2024-03-16 08:00");
    ASSERT_TRUE(ParseUnixListLine("-rw-r--r-- 1 a b 1 Apr 20 08:00 april", ListingNow(), item));
    EXPECT_EQ(Stamp(item.ModifiedDate), "2023-04-20 08:00");
}

TEST(FTPListing, PermissionValueOfEachTriplet)
{
    // Each triplet gives one digit, with r=4, w=2 and x=1, and letters in any case count ("RWX"
    // gives 7). s and t count as x while S does not, so "rwsr-Sr-t" gives 7, 4 and 5, which is
    // 745. PermissionText gives the triplets back exactly as set.
    const std::pair<const char*, int> cases[] = {
        {"rwxr-xr-x", 755}, {"rw-r--r--", 644}, {"---------", 0}, {"r--------", 400},
        {"-w--w--w-", 222}, {"--x--x--x", 111}, {"RWXrwx---", 770}, {"rwsr-Sr-t", 745},
    };
    for (const auto& [text, value] : cases) {
        TFTPListItem item;
        const std::string triplets(text);
        item.OwnerPermissions = triplets.substr(0, 3);
        item.GroupPermissions = triplets.substr(3, 3);
        // The third triplet, the one for others, goes in UserPermissions.
        item.UserPermissions = triplets.substr(6, 3);
        EXPECT_EQ(PermissionValue(item), value) << text;
        EXPECT_EQ(PermissionText(item), triplets);
    }
}

} // namespace
