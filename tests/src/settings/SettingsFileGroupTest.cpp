// Writes made together (those of an exit): they reach the disk in one rewrite when the group
// ends, all of them or none, without losing what another process wrote meanwhile.

#include "settings/zentuIniFiles.h"
#include "settings/zuSettings.h"

#include "Platform/files/FileNames.h"
#include "Platform/files/FileTestSupport.h"
#include "Platform/text/Strings.h"
#include "support/TempDir.h"

#include <cstdio>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>

namespace {

// Each test gets a fresh temporary folder holding a settings file with three sections, and one
// TIniFileEx over it. Several tests compare the whole file text with an expected string, so a
// change to this seed text must be matched there too.
struct SettingsFileGroup : ::testing::Test {
    TempDir Dir;
    // The seed uses bare "\n" line ends, and the expected texts after a rewrite keep them, so a
    // rewrite keeps the line ending the file already has.
    std::string Name = Dir.Write("Zentupad.dat", "[Editor]\nWordWrap=0\n[RecentFiles]\n0=/old.php\n[Find]\nPath=/p\n");
    TIniFileEx Ini{Name};
};

// Returns 0 when stat fails. A rewrite renames a new file over the old one and so gives the name a
// new inode, while a file left alone keeps its inode.
ino_t Inode(const std::string& name)
{
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

TEST_F(SettingsFileGroup, TheChangesReachTheDiskTogetherWhenTheGroupEnds)
{
    // Taken before the group starts, so that the checks made inside the group can show the disk
    // still holds exactly this text.
    const std::string before = ReadWholeFile(Name);
    // Declared outside the group so the thread started inside it can outlive the group; get() is
    // called only after WriteTogether returns.
    std::future<std::string> otherThread;
    Ini.WriteTogether([&] {
        Settings::Editor::WordWrap.Write(Ini, true);
        TStringList recent;
        recent.Add("/a.php");
        recent.Add("/b.php");
        WriteNumberedList(Ini, Settings::RecentFilesSection, recent, 10);
        // A nested group joins the outer one: its erase does not reach the disk when the inner
        // group ends, as the check that follows shows.
        Ini.WriteTogether([&] { Ini.EraseSection("Find"); });
        // Written and then deleted in the same group, so the final file has a Window section
        // holding only Top: a key both added and removed leaves no trace.
        Ini.WriteInteger("Window", "Left", 10);
        Ini.DeleteKey("Window", "Left");
        Ini.WriteInteger("Window", "Top", 20);

        EXPECT_EQ(ReadWholeFile(Name), before) << "nothing is on disk before the group ends";
        // A second object reading the file still gets "0", so the group's changes live only in
        // Ini's memory until the group ends.
        EXPECT_EQ(TIniFileEx(Name).ReadString("Editor", "WordWrap", "?"), "0") << "another reader sees none of it";
        EXPECT_TRUE(Ini.ReadBool("Editor", "WordWrap", false)) << "the group's own reads see its changes";
        EXPECT_EQ(Ini.ReadString("RecentFiles", "1", ""), "/b.php");
        EXPECT_FALSE(Ini.SectionExists("Find"));
        otherThread = std::async(std::launch::async, [this] { return Ini.ReadString("Window", "Top", "none"); });
    });
    EXPECT_EQ(otherThread.get(), "20") << "a thread reading meanwhile waits for the whole group";
    // Find is gone, RecentFiles holds only the new list, and the Window section first made in the
    // group is added at the end after a blank line.
    EXPECT_EQ(ReadWholeFile(Name), "[Editor]\nWordWrap=1\n[RecentFiles]\n0=/a.php\n1=/b.php\n\n[Window]\nTop=20\n");
    EXPECT_EQ(TIniFileEx(Name).ReadString("Window", "Top", ""), "20");
}

// WordWrap is already 0 and the key and section do not exist, so the group changes nothing and the
// file must keep its inode.
TEST_F(SettingsFileGroup, AGroupThatChangesNothingLeavesTheFileAlone)
{
    const ino_t inode = Inode(Name);
    Ini.WriteTogether([&] {
        Settings::Editor::WordWrap.Write(Ini, false);
        Ini.DeleteKey("Editor", "Missing");
        Ini.EraseSection("Missing");
    });
    EXPECT_EQ(Inode(Name), inode) << "the file was rewritten";
}

// Another process (a second copy of the program, an editor) changes the file while the group
// runs: its change stays, and the group's changes are made over it.
TEST_F(SettingsFileGroup, AChangeMadeByAnotherProcessMeanwhileIsKept)
{
    struct Case {
        const char* What;
        std::function<void(const TempDir& dir, const std::string& name)> Change;
        const char* Expected;
    };
    // The change writes a sibling file and renames it over the settings file, as another program
    // saving durably would, so the settings file gets a new inode.
    const auto replace = [](const char* text) {
        return [text](const TempDir& dir, const std::string& name) {
            dir.Write("other.dat", text);
            ASSERT_EQ(std::rename(dir.File("other.dat").c_str(), name.c_str()), 0);
        };
    };
    // The first change has the same length as the seed and differs only in o's value, yet the
    // merged result still carries o=9. When the file is deleted, it is written anew with "\r\n"
    // line ends.
    const std::vector<Case> cases = {
        {"another key written in place with as many bytes",
         [](const TempDir& dir, const std::string&) { dir.Write("Zentupad.dat", "[S]\nk=1\no=9\ngone=1\n"); },
         "[S]\nk=1\no=9\na=A\nb=B\n"},
        {"the file replaced, with a new section", replace("[S]\nk=1\no=1\n\n[T]\nx=1\n"),
         "[S]\nk=1\no=1\na=A\nb=B\n\n[T]\nx=1\n"},
        {"the same key written: the group's value wins", replace("[S]\nk=1\no=1\na=theirs\n"),
         "[S]\nk=1\no=1\na=A\nb=B\n"},
        {"a key the group deletes added again: deleted", replace("[S]\nk=1\no=1\ngone=theirs\n"),
         "[S]\nk=1\no=1\na=A\nb=B\n"},
        {"the section emptied", replace("[S]\n"), "[S]\na=A\nb=B\n"},
        {"the file deleted", [](const TempDir&, const std::string& name) { std::remove(name.c_str()); },
         "[S]\r\na=A\r\nb=B\r\n"},
    };
    // Each case uses its own folder and object, so one case's outside change cannot reach the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TempDir dir;
        const std::string name = dir.Write("Zentupad.dat", "[S]\nk=1\no=1\ngone=1\n");
        TIniFileEx ini(name);
        ini.WriteTogether([&] {
            ini.WriteString("S", "a", "A");
            // The outside change comes after the group's first write and before its delete and
            // second write, so changes made both before and after it are merged over it.
            c.Change(dir, name);
            EXPECT_EQ(ini.ReadString("S", "a", "-"), "A") << "a read meanwhile still sees the group's change";
            ini.DeleteKey("S", "gone");
            ini.WriteString("S", "b", "B");
        });
        EXPECT_EQ(ReadWholeFile(name), c.Expected);
    }
}

// All or none: a group that fails in any way leaves the file as it was, and the object reads
// the file again instead of the changes it dropped.
TEST_F(SettingsFileGroup, AFailedGroupWritesNothing)
{
    struct Case {
        const char* What;
        std::function<void(TIniFileEx& ini)> Fail; // called inside the group, after a write
        bool RaisesTheFileError; // else the failure itself comes out
    };
    // Only the first case lets its exception leave the group's function. In the others the failure
    // is caught inside, yet WriteTogether still throws EIniFileException when the group ends.
    const std::vector<Case> cases = {
        {"the writes raise", [](TIniFileEx&) { throw std::runtime_error("stop"); }, false},
        {"a change raises, caught inside",
         [](TIniFileEx& ini) {
             try {
                 // WriteValue runs before the throw, so this half-made change must be dropped
                 // along with the rest of the group.
                 ini.Modify([](TIniText& text) {
                     text.WriteValue("Editor", "Half", "1");
                     throw std::runtime_error("half-way");
                 });
             } catch (const std::runtime_error&) {
             }
         },
         true},
        {"a refused name, caught inside",
         [](TIniFileEx& ini) {
             try {
                 // A key name holding brackets is refused with EIniFileException.
                 ini.WriteString("Editor", "[Evil]", "1");
             } catch (const EIniFileException&) {
             }
         },
         true},
        {"a nested group raises, caught inside",
         [](TIniFileEx& ini) {
             try {
                 // The inner group's exception is caught here, yet the outer group still counts as
                 // failed.
                 ini.WriteTogether([&] {
                     ini.WriteString("Editor", "Inner", "1");
                     throw std::runtime_error("inner");
                 });
             } catch (const std::runtime_error&) {
             }
         },
         true},
    };
    // All cases share the fixture's file and object, so each case must leave them as it found
    // them; the DeleteKey at the end of the loop does that.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string before = ReadWholeFile(Name);
        // WordWrap is written before the failure and After after it, so a dropped change on each
        // side of the failure is checked. In the first case the write of After is never reached.
        const auto group = [&] {
            Ini.WriteTogether([&] {
                Settings::Editor::WordWrap.Write(Ini, true);
                c.Fail(Ini);
                Ini.WriteString("Editor", "After", "1");
            });
        };
        if (c.RaisesTheFileError)
            EXPECT_THROW(group(), EIniFileException);
        else
            EXPECT_THROW(group(), std::runtime_error);
        EXPECT_EQ(ReadWholeFile(Name), before);
        // The default passed here is true, so reading false shows the value came from the file's
        // 0, not from the dropped change or the default.
        EXPECT_FALSE(Ini.ReadBool("Editor", "WordWrap", true)) << "a dropped change is still read";
        EXPECT_FALSE(Ini.ValueExists("Editor", "After"));
        // Writing after the failure must put only Later on disk, without the dropped WordWrap=1 or
        // After.
        Ini.WriteString("Editor", "Later", "1");
        EXPECT_EQ(ReadWholeFile(Name), "[Editor]\nWordWrap=0\nLater=1\n[RecentFiles]\n0=/old.php\n[Find]\nPath=/p\n")
            << "a later write carries none of the dropped changes";
        Ini.DeleteKey("Editor", "Later");
    }
}

TEST(SettingsFileGroupOnFullDisk, ARewriteThatDoesNotFitKeepsTheOldContent)
{
    // Path() is empty when no file system could be mounted, and then the test is skipped.
    const TSmallFileSystem disk(1 << 20, 100);
    if (disk.Path().empty())
        GTEST_SKIP() << "no file system of our own can be mounted here";
    const std::string name = disk.File("Zentupad.dat");
    TIniFileEx ini(name);
    ini.WriteString("Editor", "WordWrap", "0");
    const std::string before = ReadWholeFile(name);
    // After FillBut(0), the group's rewrite, which carries a 64 KiB value, does not fit.
    // WriteTogether must throw, the old content must stay, and the object must read the old values
    // again.
    disk.FillBut(0);
    EXPECT_THROW(ini.WriteTogether([&] {
        ini.WriteString("Editor", "WordWrap", "1");
        ini.WriteString("Editor", "Big", std::string(64 << 10, 'x'));
    }),
                 EIniFileException);
    EXPECT_EQ(ReadWholeFile(name), before);
    EXPECT_EQ(ini.ReadString("Editor", "WordWrap", "?"), "0");
    EXPECT_FALSE(ini.ValueExists("Editor", "Big"));
}
