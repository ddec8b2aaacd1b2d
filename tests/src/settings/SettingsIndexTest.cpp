// The main settings and key map files: the defaults every reader gets from an empty file,
// numbered lists, the key map, and the four files the main window opens.

#include "settings/zuSettings.h"

#include "Platform/files/FileNames.h"
#include "Platform/graphics/Graphics.h"
#include "Platform/text/Strings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace {

// Name is only a path, and the file does not exist yet. Several tests write the file through Dir
// after Ini is built, so Ini must read the file when asked and not only when it is constructed.
struct SettingsIndex : ::testing::Test {
    TempDir Dir;
    std::string Name = Dir.File("Zentupad.dat");
    TIniFileEx Ini{Name};
};

// Builds the list on the heap, so that *ListOf(...) can be passed where a TStringList reference is
// wanted.
std::unique_ptr<TStringList> ListOf(std::initializer_list<const char*> items)
{
    auto list = std::make_unique<TStringList>();
    for (const char* item : items)
        list->Add(item);
    return list;
}

} // namespace

TEST_F(SettingsIndex, AnEmptyFileGivesTheListedDefaultsAndWritesNothing)
{
    namespace S = Settings;
    EXPECT_EQ(S::Application::Project.Read(Ini), "{00000000-0000-0000-0000-000000000000}");
    // The caller's default is returned when the key is missing. The Backup check further down
    // shows a caller's default taking the place of the key's own default (0 becomes 1).
    EXPECT_EQ(S::Application::LastPath.Read(Ini, "/home/me"), "/home/me");
    EXPECT_FALSE(S::Editor::WordWrap.Read(Ini));
    EXPECT_TRUE(S::Editor::ColumnMode.Read(Ini));
    EXPECT_FALSE(S::Editor::HalfPageScroll.Read(Ini));
    // Close is an array of keys whose defaults are all true. Index 4 has key "Close5", so the key
    // names count from 1 while the index counts from 0.
    for (const TBoolKey& key : S::Editor::Close)
        EXPECT_TRUE(key.Read(Ini)) << key.Key;
    EXPECT_EQ(S::Editor::Close[4].Key, "Close5");
    EXPECT_EQ(S::Editor::MaxUndo.Read(Ini), 1024);
    EXPECT_EQ(S::Editor::RightMarginAt.Read(Ini), 80);
    EXPECT_EQ(S::Editor::TabWidth.Read(Ini), 8);
    EXPECT_EQ(S::Editor::SelectionBG.Read(Ini), clHighlight);
    EXPECT_EQ(S::Editor::BookmarkBG.Read(Ini), 0x00FF0000);
    EXPECT_EQ(S::Editor::MatchedLineBG.Read(Ini), 0x00F0CAA6);
    EXPECT_EQ(S::Editor::ActiveLineBG.Read(Ini), clNone);
    EXPECT_EQ(S::General::SQLDialect.Read(Ini), 3);
    EXPECT_EQ(S::General::MaxMRU.Read(Ini), 16);
    EXPECT_EQ(S::General::DateTimeFormat.Read(Ini), "dd/mm/yyyy [hh:nn:ss]");
    EXPECT_EQ(S::Backup::SaveInterval.Read(Ini), 0);
    EXPECT_EQ(S::Backup::SaveInterval.Read(Ini, 1), 1) << "the options dialog's own default";
    EXPECT_TRUE(S::Backup::DisableAutoSaveFTP.Read(Ini));
    EXPECT_EQ(S::HTTPServer::Port.Read(Ini), 7905);
    EXPECT_EQ(S::HTTPServer::TimeOut.Read(Ini), 30);
    EXPECT_EQ(S::HTTPServer::IndexFiles.Read(Ini), "index.php,index.phtml,index.html,index.htm");
    EXPECT_EQ(S::HTTPServer::ServerURL.Read(Ini), "http://127.0.0.1:80/");
    EXPECT_FALSE(S::AutoCorrection::MouseDown.Read(Ini));
    EXPECT_DOUBLE_EQ(S::Print::MRight.Read(Ini), 15);
    EXPECT_EQ(S::Print::HShadedColor.Read(Ini), clSilver);
    EXPECT_EQ(S::Find::Filter.Read(Ini), "*.php");
    EXPECT_EQ(S::Compare::DelColor.Read(Ini), 0x00BB77FF);
    EXPECT_EQ(S::FTPClient::ProxyPort.Read(Ini), 21);
    EXPECT_EQ(S::FTPClient::LastSession.Read(Ini), "{00000000-0000-0000-0000-000000000000}");
    EXPECT_EQ(S::FTPClient::LastSession.Key, "Last Session");
    EXPECT_EQ(S::FTPClient::Section, "FTP Client");

    // With no stored value, reading the font leaves the font's name as it was set.
    TFont font;
    font.SetName("Courier New");
    S::Editor::Font.Read(Ini, font);
    EXPECT_EQ(font.Name(), "Courier New");
    // Reads alone never create the file.
    EXPECT_FALSE(FileExists(Name));
}

TEST_F(SettingsIndex, TypedKeysWriteTheIndexedForms)
{
    namespace S = Settings;
    S::Editor::WordWrap.Write(Ini, true);
    S::Editor::SelectionBG.Write(Ini, 0x00F0CAA7);
    S::Print::MTop.Write(Ini, 20.5);
    S::HTTPServer::IndexFiles.Write(Ini, "index.php");
    // On a file that did not exist, sections come out in the order they were first written, with a
    // blank line between them and "\r\n" line ends. Colours are written as "$" and eight hex
    // digits, and doubles as 20.5.
    EXPECT_EQ(ReadWholeFile(Name), "[Editor]\r\nWordWrap=1\r\nSelectionBG=$00F0CAA7\r\n\r\n[Print]\r\nMTop=20.5\r\n"
                                   "\r\n[HTTPServer]\r\nIndexFiles=index.php\r\n");
    EXPECT_TRUE(S::Editor::WordWrap.Read(Ini));
}

TEST_F(SettingsIndex, NumberedListsStopAtTheFirstMissingNumber)
{
    // Key 2 is missing, so reading stops after 1 and 3=/d.php is never read. The list's old item
    // "stale" is gone, so the read clears the list first.
    Dir.Write("Zentupad.dat", "[RecentFiles]\n0=/a.php\n1=/b.php\n3=/d.php\n");
    TStringList list;
    list.Add("stale");
    ReadNumberedList(Ini, Settings::RecentFilesSection, list);
    EXPECT_EQ(list.Text(), "/a.php\r\n/b.php\r\n");

    // A section with no numbered keys leaves the list empty, even though it held two items before.
    Dir.Write("Zentupad.dat", "[RecentFiles]\n");
    ReadNumberedList(Ini, Settings::RecentFilesSection, list);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(SettingsIndex, WritingANumberedListReplacesTheSection)
{
    Dir.Write("Zentupad.dat", "[RecentFiles]\nold=1\n0=/x\n");
    TStringList twenty;
    for (int i = 0; i < 20; ++i)
        twenty.Add("/f" + std::to_string(i));
    // Of 20 items, only the first MaxSavedRecentFiles are written. The test expects 16 keys, "0"
    // to "15". The whole section is replaced, so the key "old" is gone.
    WriteNumberedList(Ini, Settings::RecentFilesSection, twenty, Settings::MaxSavedRecentFiles);
    TStringList keys;
    Ini.ReadSection("RecentFiles", keys);
    ASSERT_EQ(keys.Count(), 16);
    EXPECT_EQ(keys[0], "0");
    EXPECT_EQ(keys[15], "15");
    // "/f15" is the sixteenth item, so the first items are kept and the last four are dropped.
    EXPECT_EQ(Ini.ReadString("RecentFiles", "15", ""), "/f15");
    EXPECT_FALSE(Ini.ValueExists("RecentFiles", "old"));
}

TEST_F(SettingsIndex, RewritingTheFindHistoryKeepsPathAndFilter)
{
    Dir.Write("Zentupad.dat", "[Find]\n0=old\n1=older\nPath=/work\nFilter=*.inc\n");
    // The keys named in the last argument survive the rewrite of the section: Path and Filter keep
    // their values while the numbered items are replaced.
    WriteNumberedList(Ini, Settings::Find::Section, *ListOf({"new", "old"}), Settings::Find::MaxHistory,
                      {Settings::Find::Path.Key, Settings::Find::Filter.Key});
    TStringList list;
    ReadNumberedList(Ini, Settings::Find::Section, list);
    EXPECT_EQ(list.Text(), "new\r\nold\r\n");
    EXPECT_EQ(Settings::Find::Path.Read(Ini, "/default"), "/work");
    EXPECT_EQ(Settings::Find::Filter.Read(Ini), "*.inc");

    // Keys that were never there are not invented.
    Dir.Write("Zentupad.dat", "");
    // Naming Path as a key to keep does not write Path when the file never had it.
    WriteNumberedList(Ini, Settings::Find::Section, *ListOf({"a"}), 16, {Settings::Find::Path.Key});
    EXPECT_FALSE(Ini.ValueExists("Find", "Path"));
}

// A stored number the reader accepts wins over the built-in shortcut, even 0, which leaves acFind
// without a shortcut. A missing key, the number 70000 and text all give back the built-in
// shortcut.
TEST(Keymap, MissingKeysKeepTheBuiltInShortcut)
{
    TempDir dir;
    TIniFileEx keymap(dir.File("keymap.dat"));
    const TShortCut ctrlS = scCtrl | 'S';
    // With no file at all, the built-in shortcut comes back.
    EXPECT_EQ(ReadKeymapShortCut(keymap, "acSave", ctrlS), ctrlS) << "no file at all";

    dir.Write("keymap.dat", "[Keymap]\nacSave=16467\nacFind=0\nacOpenFile=16462\nacBad=70000\nacText=Ctrl+O\n");
    struct Case {
        const char* action;
        TShortCut builtIn;
        TShortCut expected;
    };
    // acOpenFile has no built-in shortcut (0), yet its stored value is still used.
    const std::vector<Case> cases = {
        {"acSave", ctrlS, 16467},
        {"acFind", scCtrl | 'F', 0},
        {"acOpenFile", 0, scCtrl | 'N'},
        {"acReplace", scCtrl | 'R', scCtrl | 'R'},
        {"acBad", scCtrl | 'B', scCtrl | 'B'},
        {"acText", scCtrl | 'O', scCtrl | 'O'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        EXPECT_EQ(ReadKeymapShortCut(keymap, c.action, c.builtIn), c.expected);
    }
}

TEST(Keymap, WritingErasesTheSectionAndWritesEveryActionAlsoWithoutShortcut)
{
    TempDir dir;
    dir.Write("keymap.dat", "[Keymap]\nacGone=1\n[Other]\nx=1\n");
    TIniFileEx keymap(dir.File("keymap.dat"));
    // Keymap is erased, with acGone in it, and written again at the end after a blank line, while
    // Other is kept. acFind is written as 0 instead of being left out, so reading it later gives 0
    // and not the built-in shortcut.
    WriteKeymap(keymap, {{"acSave", scCtrl | 'S'}, {"acFind", 0}, {"acPrint", scShift | scCtrl | 'P'}});
    EXPECT_EQ(ReadWholeFile(dir.File("keymap.dat")),
              "[Other]\nx=1\n\n[Keymap]\nacSave=16467\nacFind=0\nacPrint=24656\n");
}

TEST(SettingsFiles, FourFilesInTheUserFolderFromOpenToClose)
{
    TempDir dir;
    const std::string folder = dir.Path() + "/";
    // Sets four global file objects whose names are joined onto folder, so the folder is passed
    // with its trailing slash. These globals are shared between tests, so each test that opens
    // them closes them again.
    OpenSettingsFiles(folder);
    ASSERT_NE(SettingsFile, nullptr);
    EXPECT_EQ(SettingsFile->FileName(), folder + "Zentupad.dat");
    EXPECT_EQ(ProjectsFile->FileName(), folder + "projects.dat");
    EXPECT_EQ(FTPAccountsFile->FileName(), folder + "ftp.dat");
    EXPECT_EQ(KeymapFile->FileName(), folder + "keymap.dat");
    EXPECT_FALSE(FileExists(folder + "Zentupad.dat")) << "opening writes nothing";
    // The first write creates the file that opening left absent.
    Settings::Editor::WordWrap.Write(*SettingsFile, true);
    EXPECT_TRUE(FileExists(folder + "Zentupad.dat"));
    CloseSettingsFiles();
    EXPECT_EQ(SettingsFile, nullptr);
    EXPECT_EQ(KeymapFile, nullptr);
}

// Only old files whose names have the form "." + name + ".zentu-save-" + eight hex digits are
// removed. dock-layout.ini is not one of the four files, yet its leftover goes too, so matching
// goes by the form of the name. A leftover modified just now may belong to a save under way and
// stays.
TEST(SettingsFiles, OpeningRemovesTheTemporaryFilesOfKilledSavesAndNothingElse)
{
    TempDir dir;
    const std::string folder = dir.Path() + "/";
    // Writes the file, sets its mode to 0600, and sets its access and modification times to an
    // hour ago or to now.
    const auto leftover = [&dir](const std::string& name, bool old) {
        const std::string path = dir.Write(name, "[General]\n");
        ::chmod(path.c_str(), 0600);
        const std::time_t when = old ? ::time(nullptr) - 3600 : ::time(nullptr);
        const timespec times[2] = {{when, 0}, {when, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    };
    // Left by exits killed while they wrote the settings, in an earlier run of the program.
    leftover(".Zentupad.dat.zentu-save-0a1b2c3d", true);
    leftover(".keymap.dat.zentu-save-ffff0000", true);
    leftover(".dock-layout.ini.zentu-save-12345678", true);
    // Not ours to remove: the user's notes, and a save that may be under way in another process.
    leftover("notes.txt", true);
    // A dot name with a different suffix does not have the save form, so it is kept.
    leftover(".keymap.dat.20261201", true);
    // The form matches, but the file was modified just now, so it stays.
    leftover(".projects.dat.zentu-save-87654321", false);
    OpenSettingsFiles(folder);
    EXPECT_FALSE(FileExists(folder + ".Zentupad.dat.zentu-save-0a1b2c3d"));
    EXPECT_FALSE(FileExists(folder + ".keymap.dat.zentu-save-ffff0000"));
    EXPECT_FALSE(FileExists(folder + ".dock-layout.ini.zentu-save-12345678"));
    EXPECT_TRUE(FileExists(folder + "notes.txt"));
    EXPECT_TRUE(FileExists(folder + ".keymap.dat.20261201"));
    EXPECT_TRUE(FileExists(folder + ".projects.dat.zentu-save-87654321"));
    CloseSettingsFiles();
}
