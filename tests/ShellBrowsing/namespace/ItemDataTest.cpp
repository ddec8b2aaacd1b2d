// What items of a folder answer about their types and their data on disk, asked as the explorer
// asks them: one namespace for the folder, one per child.

#include "ShellBrowsing/Source/common/ShellTexts.h"
#include "ShellBrowsing/Source/common/WideStrings.h"
#include "ShellBrowsing/Source/namespace/Namespace.h"

#include "ShellBrowsing/ShellTestSupport.h"

#include <QMimeDatabase>
#include <QStringList>
#include <algorithm>
#include <fcntl.h>
#include <map>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class TItemAnswers : public TShellTest {};

// The type name and icon the shared MIME database gives a file of that name, asked directly.
struct TDatabaseAnswer {
    // The text the item is expected to show as its type.
    QString TypeName;
    // One icon name, or the specific and generic names joined by ';', as IconName(false) is
    // expected to return.
    QString IconName;
};

// Matches by extension only, so file content plays no part in the expected answer.
TDatabaseAnswer DatabaseAnswer(const std::string& name)
{
    const QString text = DisplayText(name);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(text, QMimeDatabase::MatchExtension);
    // With no type, or only the database default, the answer comes from the extension. No
    // extension or a bare dot, as in noext and x., gives File. Anything longer is upper-cased
    // before the suffix, so a.b.unknownext gives .UNKNOWNEXT File, as checked below.
    if (!type.isValid() || type.isDefault()) {
        const QString ext = ExtractFileExtW(text);
        return {ext.size() <= 1 ? QStringLiteral("File") : ext.toUpper() + QString::fromUtf8(ShellTexts::FileSuffix),
                QStringLiteral("unknown;text-x-generic")};
    }
    // A generic icon that is missing or equal to the type's own icon yields the single name;
    // otherwise both are joined, specific first.
    const QString generic = type.genericIconName();
    return {type.comment(),
            generic.isEmpty() || generic == type.iconName() ? type.iconName() : type.iconName() + u';' + generic};
}

// Pairs of names that end alike but that the database tells apart by the rest of the name
// (names, prefixes, backup and revision suffixes, letter case), and names outside ASCII.
const char* const TypedNames[] = {
    "index.php",      "notes.txt",     "CMakeLists.txt", "cmakelists.txt", "a.b.txt",       "README",
    "readme.txt",     "README.md",     "ChangeLog",      "changelog.md",   "Makefile",      "makefile.am",
    "Makefile.in",    "GNUmakefile",   "makefile",       "core",           "core.php",      "page.php~",
    "page.php.bak",   "file.txt,v",    "001.vdr",        "x.vdr",          "meson.build",   "b.build",
    "pom.xml",        "data.xml",      "lib.so.1",       "man.1",          "x.c",           "x.C",
    "x.tar.gz",       "x.gz",          "PHOTO.JPG",      "photo.jpg",      ".htaccess",     ".hidden.php",
    "noext",          "x.",            "a.b.unknownext", "r\xC3\xA9sum\xC3\xA9.txt", "caf\xE9.php", "AUTHORS",
    "authors.txt",    "winmail.dat",   "settings.xml",   "%percent",       "tmp%",          "x.PHP",
};

} // namespace

TEST_F(TItemAnswers, TypeNamesAndIconsAreTheDatabaseAnswersForEachName)
{
    std::vector<std::string> names(std::begin(TypedNames), std::end(TypedNames));
    // Every file gets the same PHP content, so answers that differ between names can come only
    // from the names.
    for (const std::string& name : names)
        MakeFile(name, "<?php\n");
    // Both orders: a name must never take the type another name of the same ending was given.
    for (int pass = 0; pass < 2; ++pass) {
        // A new folder namespace each pass, so the reversed second pass starts without answers
        // left by the first.
        const auto folder = Item(Dir());
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            // Each child is built from an item made by name under the folder, one namespace per
            // child.
            TNamespace item(MakeItem(TItemKind::Entry, name), folder.get());
            const TDatabaseAnswer expected = DatabaseAnswer(name);
            EXPECT_EQ(item.FileTypeText(), expected.TypeName);
            EXPECT_EQ(item.IconName(false), expected.IconName);
        }
        std::reverse(names.begin(), names.end());
    }
    // A few answers as people read them, so that the database answer above is not an empty one.
    EXPECT_EQ(Child("index.php")->FileTypeText(), QStringLiteral("PHP script"));
    EXPECT_EQ(Child("notes.txt")->FileTypeText(), QStringLiteral("plain text document"));
    EXPECT_EQ(Child("noext")->FileTypeText(), QStringLiteral("File"));
    // The extension keeps its dot and is upper-cased before the suffix.
    EXPECT_EQ(Child("a.b.unknownext")->FileTypeText(), QStringLiteral(".UNKNOWNEXT File"));
    EXPECT_NE(Child("CMakeLists.txt")->FileTypeText(), Child("notes.txt")->FileTypeText());
    EXPECT_NE(Child("Makefile")->FileTypeText(), Child("noext")->FileTypeText());
    EXPECT_NE(Child("page.php~")->FileTypeText(), Child("index.php")->FileTypeText());
}

TEST_F(TItemAnswers, EnumeratedItemsAnswerAttributesSizesAndTimesOfTheirEntry)
{
    MakeFile("page.php", "<?php echo 1;");
    MakeFile(".hidden", "12");
    MakeDir("sub");
    MakeLink("to-page", PathOf("page.php"));
    MakeLink("to-sub", PathOf("sub"));
    MakeLink("broken", "nowhere");
    // The file is made read-only with 0444; when running as root the table expects no R and counts
    // the file as normal.
    const std::string locked = MakeFile("locked.txt", "abcd");
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    ASSERT_EQ(::mkfifo(PathOf("pipe").c_str(), 0644), 0);
    const bool root = ::geteuid() == 0;

    // Links report their targets' sizes and directory flags, while broken reports 7, the length of
    // its target text nowhere, as a link's own size. Only page.php, and locked.txt under root, are
    // expected to be normal.
    const struct {
        const char* Name;
        std::int64_t Size;
        const char* Attributes;
        bool Directory;
        bool Normal;
        bool Link;
        const char* Type;
    } cases[] = {
        {"page.php", 13, "", false, true, false, "PHP script"},
        {".hidden", 2, "H", false, false, false, ".HIDDEN File"},
        {"sub", 0, "", true, false, false, "folder"},
        {"to-page", 13, "", false, false, true, "File"},
        {"to-sub", 0, "", true, false, true, "folder"},
        {"broken", 7, "", false, false, true, "symbolic link"},
        {"locked.txt", 4, root ? "" : "R", false, root, false, "plain text document"},
        {"pipe", 0, "S", false, false, false, "pipe"},
    };
    // Every entry gets its own times; a link's are its target's, a broken link's its own.
    std::int64_t second = 1400000000;
    // Each row's modified time steps 1000 seconds from 1400000000 in table order, with access time
    // 500 seconds earlier: page.php gets 1400001000 and 1400000500. The to- rows still advance the
    // counter but are skipped, since stamping through a link would change its target; they take
    // their targets' times afterwards.
    std::map<std::string, std::int64_t> modified;
    for (const auto& c : cases) {
        second += 1000;
        const struct timespec times[2] = {{second - 500, 0}, {second, 0}};
        // broken is stamped without following, because its target does not exist.
        const int flags = std::string_view(c.Name) == "broken" ? AT_SYMLINK_NOFOLLOW : 0;
        if (std::string_view(c.Name).starts_with("to-"))
            continue;
        ASSERT_EQ(::utimensat(AT_FDCWD, PathOf(c.Name).c_str(), times, flags), 0) << c.Name;
        modified[c.Name] = second;
    }
    modified["to-page"] = modified["page.php"];
    modified["to-sub"] = modified["sub"];

    // The questions in different orders: whichever comes first reads the entry for the others.
    for (int order = 0; order < 3; ++order) {
        // A new folder each order, so nothing read in one order carries into the next.
        const auto folder = Item(Dir());
        int seen = 0;
        // Folders, non-folders and hidden entries are all requested, so sub, the links and .hidden
        // are included.
        folder->EnumerateFolder(TFileObjects{TFileObject::foFolders, TFileObject::foNonFolders, TFileObject::foHidden},
                                [&](TNamespace& parent, PItemIDList child, bool&) {
            TNamespace item(child, &parent);
            const std::string name(ItemName(item.RelativePIDL()));
            const auto c = std::find_if(std::begin(cases), std::end(cases),
                                        [&](const auto& row) { return name == row.Name; });
            // Entries not in the table are neither checked nor counted.
            if (c == std::end(cases))
                return false;
            SCOPED_TRACE(name + " in order " + std::to_string(order));
            ++seen;
            // Order 0 asks for the size first, order 1 for the modified time and order 2 for the
            // type text; the full set of checks follows in each.
            if (order == 1) {
                EXPECT_EQ(item.ModifiedTime(), FileTimeFromUnix(modified[name], 0));
            } else if (order == 2) {
                EXPECT_EQ(item.FileTypeText(), QString::fromUtf8(c->Type));
            }
            EXPECT_EQ(item.FileSizeBytes(), c->Size);
            EXPECT_EQ(item.ModifiedTime(), FileTimeFromUnix(modified[name], 0));
            // why: looking at a link reads it, which may set its own access time.
            if (name != "broken") {
                EXPECT_EQ(item.AccessedTime(), FileTimeFromUnix(modified[name] - 500, 0));
            }
            EXPECT_EQ(item.AttributesText(), QString::fromLatin1(c->Attributes));
            EXPECT_EQ(item.IsDirectoryAttr(), c->Directory);
            EXPECT_EQ(item.IsNormalAttr(), c->Normal);
            EXPECT_EQ(item.IsFolderItem(), c->Directory);
            EXPECT_EQ(item.IsShellLinkItem(), c->Link);
            EXPECT_EQ(item.FileTypeText(), QString::fromUtf8(c->Type));
            EXPECT_TRUE(item.IsFileSystemItem());
            return true;
        });
        // The count of checked entries must equal the number of table rows in every order.
        EXPECT_EQ(seen, static_cast<int>(std::size(cases)));
    }
}

TEST_F(TItemAnswers, AnswersHoldUntilInvalidationAndThenFollowTheDisk)
{
    const std::string path = MakeFile("grows.txt", "a");
    const struct timespec first[2] = {{1500000000, 0}, {1500000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), first, 0), 0);
    TNamespace* item = Child("grows.txt");
    // The size and time below come from the find data, read on first use.
    ASSERT_NE(item->FindData(), nullptr);
    EXPECT_EQ(item->FileSizeBytes(), 1);
    EXPECT_EQ(item->ModifiedTime(), FileTimeFromUnix(1500000000, 0));

    // The file is rewritten and restamped, yet the item keeps answering from what it read before.
    MakeFile("grows.txt", "abcdef");
    const struct timespec second[2] = {{1600000000, 0}, {1600000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), second, 0), 0);
    EXPECT_EQ(item->FileSizeBytes(), 1);
    EXPECT_EQ(item->ModifiedTime(), FileTimeFromUnix(1500000000, 0));

    // InvalidateCache alone makes the next answers read the entry again.
    item->InvalidateCache();
    EXPECT_EQ(item->ModifiedTime(), FileTimeFromUnix(1600000000, 0));
    EXPECT_EQ(item->FileSizeBytes(), 6);
    // The find data keeps the times it was refreshed with.
    EXPECT_EQ(item->FindData()->Modified, FileTimeFromUnix(1600000000, 0));

    // The entry becomes a folder of the same name: the item follows after invalidation.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    MakeDir("grows.txt");
    // InvalidateNamespace(true) also rereads what kind of entry it is, so the item now answers as
    // a folder with size 0 and no attributes text.
    item->InvalidateNamespace(true);
    EXPECT_TRUE(item->IsFolderItem());
    EXPECT_EQ(item->FileSizeBytes(), 0);
    EXPECT_EQ(item->FileTypeText(), QStringLiteral("folder"));
    EXPECT_EQ(item->AttributesText(), QString());

    // Gone: nothing is answered from what was read before.
    ASSERT_EQ(::rmdir(path.c_str()), 0);
    // With the entry removed, the find data is null and each answer falls to its empty value: 0, a
    // zero FILETIME and an empty type.
    item->InvalidateNamespace(true);
    EXPECT_FALSE(item->IsFileSystemItem());
    EXPECT_EQ(item->FindData(), nullptr);
    EXPECT_EQ(item->FileSizeBytes(), 0);
    EXPECT_EQ(item->ModifiedTime(), FILETIME{});
    EXPECT_EQ(item->FileTypeText(), QString());
}

TEST_F(TItemAnswers, TextsOfFurtherColumnsHoldUntilInvalidationAndThenFollowTheDisk)
{
    const std::string path = MakeFile("grows.txt", "a");
    const struct timespec first[2] = {{1500000000, 0}, {1500000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), first, 0), 0);
    TNamespace* item = Child("grows.txt");
    struct TCase {
        const char* Name;
        // Pointer to the text method under test, so one table drives all five columns.
        QString (TNamespace::*Text)();
        const char* Before;
        const char* After;
    };
    // The times as the text of the year they fall in (their local date and time vary).
    const TCase cases[] = {
        {"size", &TNamespace::SizeText, "1", "4,096"},
        {"size in KB", &TNamespace::SizeKBText, "1 KB", "4 KB"},
        {"modified", &TNamespace::ModifiedText, "2017", "2020"},
        {"accessed", &TNamespace::AccessedText, "2017", "2020"},
        {"info tip", &TNamespace::InfoTipText, "Size: 1\n", "Size: 4,096\n"},
    };
    // Before any change each text must contain its first value; a 1-byte file shows 1 KB, so the
    // KB text does not drop to 0.
    for (const TCase& c : cases)
        EXPECT_TRUE((item->*c.Text)().contains(QString::fromLatin1(c.Before))) << c.Name;

    // A 4096-byte rewrite with new times; until InvalidateCache every text must still show the old
    // values.
    MakeFile("grows.txt", std::string(4096, 'b'));
    const struct timespec second[2] = {{1600000000, 0}, {1600000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), second, 0), 0);
    for (const TCase& c : cases)
        EXPECT_TRUE((item->*c.Text)().contains(QString::fromLatin1(c.Before))) << c.Name << " before invalidation";
    // After invalidation the size appears grouped as 4,096 and as 4 KB.
    item->InvalidateCache();
    for (const TCase& c : cases) {
        const QString text = (item->*c.Text)();
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.After))) << c.Name << ": " << text.toStdString();
    }
}

TEST_F(TItemAnswers, NameFormsAgreeInEitherOrderAndFollowARename)
{
    // Runs twice, asking for the two display forms in opposite orders, so neither form may depend
    // on the other having been asked first.
    for (const bool normalFirst : {true, false}) {
        SCOPED_TRACE(normalFirst ? "normal name first" : "name in folder first");
        // first.txt is made anew each pass; the end of the pass deletes the renamed file so the
        // next pass starts from the same state.
        MakeFile("first.txt");
        TNamespace* item = Child("first.txt");
        const auto names = [&] {
            QStringList answers;
            answers << (normalFirst ? item->DisplayNameNormal() : item->DisplayNameInFolder());
            answers << (normalFirst ? item->DisplayNameInFolder() : item->DisplayNameNormal());
            // The address-bar form is the full path on disk, while both display forms are the bare
            // name.
            answers << item->ParsingPathForAddressBar();
            return answers;
        };
        EXPECT_EQ(names(), QStringList({QStringLiteral("first.txt"), QStringLiteral("first.txt"),
                                        QString::fromStdString(PathOf("first.txt"))}));
        // SetNameOf renames on disk; the cache is then invalidated so all three forms follow the
        // new name.
        ASSERT_TRUE(item->SetNameOf(QStringLiteral("second.txt")));
        item->InvalidateCache();
        EXPECT_EQ(names(), QStringList({QStringLiteral("second.txt"), QStringLiteral("second.txt"),
                                        QString::fromStdString(PathOf("second.txt"))}));
        ASSERT_EQ(::unlink(PathOf("second.txt").c_str()), 0);
    }
}
