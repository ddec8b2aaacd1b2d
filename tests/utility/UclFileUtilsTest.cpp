// Path, file and folder routines on Linux paths: building paths, exact-name existence tests,
// entry data and last-write times, and the system folders.

#include "utility/UclFileUtils.h"

#include "Platform/core/Exceptions.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Sets both the access and the modification time of name to the same instant. AT_SYMLINK_NOFOLLOW
// makes a symbolic link get its own times rather than its target's. A failed ASSERT returns only
// from this helper, so the calling test keeps running.
void SetLastWriteTime(const std::string& name, std::int64_t seconds, long nanoseconds)
{
    // utimensat takes the access time first and the modification time second; both get the same
    // value.
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << std::strerror(errno);
}

// One input path and the exact string expected back, for the table-driven path tests.
struct PathCase {
    std::string Input, Expected;
};

} // namespace

TEST(UclWithTrailingBackslash, EndsThePathWithExactlyOneAddedSeparator)
{
    // A '/' is added only when the path does not already end in one. "" becomes "/", and
    // "/home/user/" stays as it is. The backslash row shows that only '/' counts as a separator.
    const std::vector<PathCase> cases = {
        {"", "/"},
        {"/", "/"},
        {"/home/user", "/home/user/"},
        {"/home/user/", "/home/user/"},
        {"relative", "relative/"},
        {"C:\\Data\\", "C:\\Data\\/"}, // a backslash is an ordinary character here
        {"/tmp/\xC3\xA9", "/tmp/\xC3\xA9/"},
    };
    for (const PathCase& c : cases) {
        // Labels any failure with its input, so the failing row of the table can be found.
        SCOPED_TRACE(c.Input);
        EXPECT_EQ(WithTrailingBackslash(c.Input), c.Expected);
    }
}

TEST(UclWithoutTrailingBackslash, RemovesOneSeparatorOnly)
{
    // Exactly one trailing '/' is stripped, so "/tmp//" keeps one and the root "/" becomes the
    // empty string. A trailing backslash is left alone.
    const std::vector<PathCase> cases = {
        {"", ""}, {"/", ""}, {"/tmp", "/tmp"}, {"/tmp/", "/tmp"}, {"/tmp//", "/tmp/"}, {"a\\", "a\\"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.Input);
        EXPECT_EQ(WithoutTrailingBackslash(c.Input), c.Expected);
    }
}

TEST(UclWithDefaultExtension, AddsTheExtensionOnlyToANameWithoutOne)
{
    struct Case {
        std::string Name, Extension, Expected;
    };
    // Only the last path component is searched for a dot. The dot in "zentu.d" is ignored, so
    // ".ini" is appended, while ".zentu" already counts as an extension. A leading dot in the
    // extension argument is not doubled, and an empty name or extension leaves the name unchanged.
    // Because ':' is ordinary, "a.b:settings" already has an extension.
    const std::vector<Case> cases = {
        {"settings", "ini", "settings.ini"},
        {"settings", ".ini", "settings.ini"},
        {"settings.", "ini", "settings."}, // a trailing dot counts as an extension
        {"settings.cfg", "ini", "settings.cfg"},
        {"", "ini", ""},
        {"settings", "", "settings"},
        {"/etc/zentu.d/settings", "ini", "/etc/zentu.d/settings.ini"}, // a dot in a folder does not count
        {"/home/user/.zentu", "ini", "/home/user/.zentu"},
        {"drive:settings", "ini", "drive:settings.ini"}, // ':' is ordinary
        {"a.b:settings", "ini", "a.b:settings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name + " + " + c.Extension);
        EXPECT_EQ(WithDefaultExtension(c.Name, c.Extension), c.Expected);
    }
}

TEST(UclIsAbsoluteDrivePath, IsTrueForARootedPathWithAName)
{
    // True only when the path begins with '/' and has at least one more character. "/" alone,
    // relative paths and backslash drive or device forms are all false.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"/home/user/zentu.ini", true}, {"/x", true}, {"//server/share", true},
        {"/", false}, {"", false}, {"zentu.ini", false}, {"./zentu.ini", false},
        {"C:\\zentu.ini", false}, {"\\\\.\\C:\\x", false},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(IsAbsoluteDrivePath(path), expected);
    }
}

TEST(UclFolderExists, IsTrueForFoldersOnly)
{
    TempDir dir;
    const std::string file = dir.Write("file.txt", "x");
    ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0755), 0);
    // The link points at sub, so the check at 108 proves FolderExists follows symbolic links.
    ASSERT_EQ(::symlink(dir.File("sub").c_str(), dir.File("link").c_str()), 0);

    EXPECT_TRUE(FolderExists(dir.Path()));
    EXPECT_TRUE(FolderExists(dir.Path() + "/"));
    EXPECT_TRUE(FolderExists(dir.File("sub")));
    EXPECT_TRUE(FolderExists(dir.File("link")));
    EXPECT_FALSE(FolderExists(file));
    EXPECT_FALSE(FolderExists(dir.File("missing")));
    EXPECT_FALSE(FolderExists(""));
}

TEST(UclFileEntryExists, FindsFilesAndFoldersByExactName)
{
    TempDir dir;
    const std::string file = dir.Write("file.txt", "x");
    ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0755), 0);
    // The link's target is never created, so only a check that does not follow links can report
    // this entry.
    ASSERT_EQ(::symlink(dir.File("gone").c_str(), dir.File("dangling").c_str()), 0);

    EXPECT_TRUE(FileEntryExists(file));
    EXPECT_TRUE(FileEntryExists(dir.File("sub")));
    EXPECT_TRUE(FileEntryExists(dir.File("dangling"))); // the link itself is an entry
    // Unlike FolderExists, a trailing separator makes the lookup fail. "/" is not an entry either,
    // because the name is matched as a last component.
    EXPECT_FALSE(FileEntryExists(dir.File("sub") + "/"));
    EXPECT_FALSE(FileEntryExists(dir.File("missing.txt")));
    EXPECT_FALSE(FileEntryExists(""));
    EXPECT_FALSE(FileEntryExists("/"));
}

TEST(UclFileEntryExists, TakesTheNameAsASearchPattern)
{
    TempDir dir;
    dir.Write("a1.txt", "x");
    dir.Write("\xc3\xa9t\xc3\xa9.md", "x"); // two-byte characters
    ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0755), 0);
    // '*' matches any run of characters and '?' matches exactly one. "?t?.md" matching the file
    // with two-byte characters shows that '?' consumes a whole character, not one byte. Wildcards
    // in a folder component or before a trailing '/' find nothing.
    const struct {
        const char* Name;
        bool Exists;
    } cases[] = {
        {"a*.txt", true},  {"a?.txt", true},   {"*", true},      {"*.txt", true},   {"a*", true},
        {"?t?.md", true},  {"s?b", true},      {"a??.txt", false}, {"b*", false},   {"*.doc", false},
        {"a*.txt/", false}, {"s*/a1.txt", false}, // only the last component is a pattern
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileEntryExists(dir.File(c.Name)), c.Exists) << c.Name;
}

TEST(UclFileEntryExists, PrefersTheEntryNamedAsItStands)
{
    TempDir dir;
    dir.Write("a1.txt", "12345");
    dir.Write("a*.txt", "y");
    TFileEntryInfo info;
    // A file literally named "a*.txt" wins over the pattern match a1.txt, as its size of 1 shows.
    ASSERT_TRUE(FindFileEntry(dir.File("a*.txt"), info));
    EXPECT_EQ(info.Name, "a*.txt");
    EXPECT_EQ(info.Size, 1);

    // With no literal "a?.txt", the pattern is used, and the record carries the matched entry's
    // own name and size.
    ASSERT_TRUE(FindFileEntry(dir.File("a?.txt"), info));
    EXPECT_EQ(info.Name, "a1.txt"); // the entry found, not the pattern
    EXPECT_EQ(info.Size, 5);
}

TEST(UclFindFileEntry, ReportsTheEntrysData)
{
    TempDir dir;
    const std::string file = dir.Write("data.bin", "12345");
    // Nanoseconds are set so the comparison also checks that sub-second precision survives
    // conversion to the FILETIME form.
    SetLastWriteTime(file, 1700000000, 123456700);

    TFileEntryInfo info;
    ASSERT_TRUE(FindFileEntry(file, info));
    EXPECT_EQ(info.Name, "data.bin");
    EXPECT_EQ(info.Size, 5);
    // A writable regular file whose name has no leading dot gets no attributes at all.
    EXPECT_TRUE(info.Attributes.Empty());
    EXPECT_EQ(info.LastWriteTime, FileTimeFromUnix(1700000000, 123456700));
}

// faFolder comes from the entry type, faReadOnly from mode 0444, and faHidden from a leading dot
// in the name. A 0755 folder is not read-only.
TEST(UclFindFileEntry, ReportsFolderReadOnlyAndHiddenAttributes)
{
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0755), 0);
    const std::string readOnly = dir.Write("locked.txt", "x");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const std::string hidden = dir.Write(".hidden", "x");

    TFileEntryInfo info;
    ASSERT_TRUE(FindFileEntry(dir.File("sub"), info));
    EXPECT_TRUE(info.Attributes.Contains(TFileEntryAttribute::faFolder));
    EXPECT_FALSE(info.Attributes.Contains(TFileEntryAttribute::faReadOnly));

    ASSERT_TRUE(FindFileEntry(readOnly, info));
    EXPECT_TRUE(info.Attributes.Contains(TFileEntryAttribute::faReadOnly));
    EXPECT_FALSE(info.Attributes.Contains(TFileEntryAttribute::faFolder));

    ASSERT_TRUE(FindFileEntry(hidden, info));
    EXPECT_TRUE(info.Attributes.Contains(TFileEntryAttribute::faHidden));
    EXPECT_EQ(info.Name, ".hidden");
}

TEST(UclFindFileEntry, MissingEntryLeavesTheRecordAlone)
{
    TempDir dir;
    TFileEntryInfo info;
    info.Name = "unchanged";
    EXPECT_FALSE(FindFileEntry(dir.File("missing"), info));
    // A path ending in '/' finds nothing, as a missing name does. In both cases the record keeps
    // its previous Name, so a failed call does not clear it.
    EXPECT_FALSE(FindFileEntry(dir.Path() + "/", info));
    EXPECT_EQ(info.Name, "unchanged");
}

TEST(UclFileLastWriteTime, GivesTheRawUtcTimeOfTheFile)
{
    TempDir dir;
    const std::string file = dir.Write("doc.php", "<?php");
    SetLastWriteTime(file, 1234567890, 500);
    FILETIME time;
    FileLastWriteTime(file, time);
    EXPECT_EQ(time, FileTimeFromUnix(1234567890, 500));
}

TEST(UclFileLastWriteTime, MissingFileRaisesTheSystemErrorAndKeepsTheValue)
{
    TempDir dir;
    // Starting at 42 lets the test show that a failed call leaves the output untouched.
    FILETIME time{42};
    try {
        FileLastWriteTime(dir.File("missing.php"), time);
        FAIL() << "no exception";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.ErrorCode(), ENOENT);
        // The message is a fixed prefix with the errno value, then CRLF, then the system text for
        // that code.
        EXPECT_EQ(e.Message(), "System Error.  Code: 2.\r\n" + SysErrorMessage(ENOENT));
    }
    EXPECT_EQ(time.Ticks, 42u);
    // An empty path also raises EOSError rather than returning quietly.
    EXPECT_THROW(FileLastWriteTime("", time), EOSError);
}

TEST(UclSystemFolders, WindowsFolderIsTheRoot)
{
    EXPECT_EQ(WindowsFolderPath(), "/");
}

TEST(UclSystemFolders, TempFolderComesFromTmpdirWithoutTrailingSeparator)
{
    TempDir dir;
    // Every trailing '/' in TMPDIR is removed, unlike WithoutTrailingBackslash, which removes one.
    // An empty TMPDIR or "/" falls back to /tmp, as does an unset TMPDIR at 255.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {dir.Path(), dir.Path()},
        {dir.Path() + "/", dir.Path()},
        {dir.Path() + "//", dir.Path()},
        {"", "/tmp"},
        {"/", "/tmp"},
    };
    for (const auto& [tmpdir, expected] : cases) {
        SCOPED_TRACE("TMPDIR=" + tmpdir);
        ScopedEnvironment env("TMPDIR", tmpdir);
        EXPECT_EQ(TempFolderPath(), expected);
    }
    ScopedEnvironment unset("TMPDIR");
    EXPECT_EQ(TempFolderPath(), "/tmp");
}

TEST(UclSystemFolders, AppDataFolderFollowsXdgConfigHome)
{
    ScopedEnvironment home("HOME", "/home/someone");
    {
        // A trailing '/' is dropped, and CSIDL_APPDATA resolves to the same folder as
        // AppDataFolderPath.
        ScopedEnvironment config("XDG_CONFIG_HOME", "/srv/config/");
        EXPECT_EQ(AppDataFolderPath(), "/srv/config");
        EXPECT_EQ(SpecialFolderPath(CSIDL_APPDATA), "/srv/config");
    }
    {
        // A relative XDG_CONFIG_HOME is treated like an unset one, giving HOME plus "/.config".
        ScopedEnvironment config("XDG_CONFIG_HOME", "relative/config"); // ignored, as XDG says
        EXPECT_EQ(AppDataFolderPath(), "/home/someone/.config");
    }
    ScopedEnvironment config("XDG_CONFIG_HOME");
    EXPECT_EQ(AppDataFolderPath(), "/home/someone/.config");
}

TEST(UclSystemFolders, SpecialFolderNumbersMapToXdgAndHomeFolders)
{
    // HOME ends in '/', yet no doubled separator appears, and the profile path is HOME without its
    // trailing '/'. With XDG_DATA_HOME unset, local app data falls back to HOME plus
    // "/.local/share".
    ScopedEnvironment home("HOME", "/home/someone/");
    ScopedEnvironment data("XDG_DATA_HOME");
    EXPECT_EQ(SpecialFolderPath(CSIDL_LOCAL_APPDATA), "/home/someone/.local/share");
    EXPECT_EQ(SpecialFolderPath(CSIDL_PROFILE), "/home/someone");
    // Numbers without a mapping, negative ones included, give the empty string instead of raising.
    EXPECT_EQ(SpecialFolderPath(5), ""); // no counterpart
    EXPECT_EQ(SpecialFolderPath(-1), "");
}

TEST(UclShellIdList, ConvertsToItsPathAndReleasesOnce)
{
    // A null list converts to the empty path, and releasing an empty owner still reports success.
    EXPECT_EQ(ShellIdListToPath(nullptr), "");
    PShellIdList none;
    EXPECT_TRUE(ReleaseShellIdList(none));
    EXPECT_EQ(none, nullptr);

    using namespace std::string_literals;
    // The s suffix keeps the embedded NUL inside the std::string, so the test checks that the path
    // ends at the first NUL and the rest is dropped.
    PShellIdList list = std::make_unique<TShellIdList>(TShellIdList{"/home/someone\0junk"s});
    EXPECT_EQ(ShellIdListToPath(list.get()), "/home/someone");
    // Release resets the owner to nullptr, so a later release meets the empty case checked at 288.
    EXPECT_TRUE(ReleaseShellIdList(list));
    EXPECT_EQ(list, nullptr);
}
