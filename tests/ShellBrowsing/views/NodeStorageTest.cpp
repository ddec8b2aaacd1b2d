// The node storage over temporary folders: storing, finding and deleting per-item data, the
// cache of the last parent, deep copies, and the stream in every version, including damaged
// streams and items that vanished before the stream was read back.

#include "ShellBrowsing/ShellTestSupport.h"
#include "ShellBrowsing/Source/namespace/ShellLocations.h"
#include "ShellBrowsing/Source/views/NodeStorage.h"

#include "TreeView/Source/stream/LTStreamIO.h"

#include "Platform/core/Exceptions.h"
#include "Platform/files/Streams.h"

#include <filesystem>
#include <functional>

namespace {

// A user object as a program would keep one per item.
class TNoteObject : public TStreamableClass {
public:
    QString Note;
    // Copies the note only from another TNoteObject and hands any other source to the base class.
    void Assign(const TPersistent& source) override
    {
        if (auto* from = dynamic_cast<const TNoteObject*>(&source))
            Note = from->Note;
        else
            TStreamableClass::Assign(source);
    }
    // Reads the base part, then a 32-bit length, then that many UTF-16 units. This must mirror
    // SaveToStream field for field.
    void LoadFromStream(TStream& stream, std::int32_t version, bool readVersion) override
    {
        TStreamableClass::LoadFromStream(stream, version, readVersion);
        Note = ReadUtf16(stream, ReadInt32(stream));
    }
    void SaveToStream(TStream& stream, std::int32_t version, bool writeVersion) override
    {
        TStreamableClass::SaveToStream(stream, version, writeVersion);
        // The length written is QString::size(), a count of UTF-16 code units, which is what
        // ReadUtf16 is given back.
        WriteInt32(stream, static_cast<std::int32_t>(Note.size()));
        WriteUtf16(stream, Note);
    }
};

class NodeStorage : public TShellTest {
protected:
    void SetUp() override
    {
        TShellTest::SetUp();
        // Registered under the name written into streams so a load can create the note object; the
        // damaged-stream test alters this name to make the lookup fail.
        RegisterStreamableClass("TNoteObject", [] { return std::make_unique<TNoteObject>(); });
    }
    // Holds the item list of a path below the test's temporary folder.
    TPIDLHolder List(const std::string& name) { return TPIDLHolder(PathToPIDL(PathOf(name))); }

    // A storage with a checked file, a folder's column layout and a note below it.
    void Fill(TRootNodeStorage& root)
    {
        MakeFile("a/one.php");
        MakeFile("a/b/two.php");
        MakeDir("c");
        TNodeStorage* one = root.Store(List("a/one.php").Get(), stChecks);
        one->Storage.CheckState = csCheckedNormal;
        one->Storage.CheckType = chkBox;
        TNodeStorage* a = root.Store(List("a").Get(), stColumns);
        // The first triple is the widths, as the tests compare them with {180, 96, 0}.
        a->Storage.Columns = {{180, 96, 0}, {0, 2, 1}, {1, 1, 0}};
        TNodeStorage* two = root.Store(List("a/b/two.php").Get(), stUser);
        auto note = std::make_unique<TNoteObject>();
        note->Note = QStringLiteral("ünïcode note");
        two->Storage.UserData = std::move(note);
        // c is checked as mixed so a state other than plain checked also goes through the stream.
        root.Store(List("c").Get(), stChecks)->Storage.CheckState = csMixedNormal;
    }

    std::string Saved(TRootNodeStorage& root, std::int32_t version)
    {
        TMemoryStream stream;
        root.SaveToStream(stream, version, true);
        return std::string(stream.View());
    }
};

// Returns an empty string when the storage is null or holds no note object.
QString NoteOf(TNodeStorage* storage)
{
    auto* note = storage ? dynamic_cast<TNoteObject*>(storage->Storage.UserData.get()) : nullptr;
    return note ? note->Note : QString();
}

} // namespace

TEST_F(NodeStorage, StoreFindAndDeleteByType)
{
    TRootNodeStorage root;
    Fill(root);
    const TPIDLHolder one = List("a/one.php");
    const TPIDLHolder a = List("a");
    // A null list finds nothing, while the desktop list finds the root record itself.
    EXPECT_EQ(root.Find(nullptr, false), nullptr);
    EXPECT_EQ(root.Find(TPIDLHolder(MakeDesktopPIDL()).Get(), false), &root);
    ASSERT_NE(root.FindStored(one.Get(), stChecks), nullptr);
    EXPECT_EQ(root.FindStored(one.Get(), stColumns), nullptr);
    // A holds only stColumns, yet a mask with both types still finds it, so any one matching type
    // is enough.
    EXPECT_EQ(root.FindStored(a.Get(), stChecks | stColumns)->Storage.Columns.Widths,
              (std::vector<std::uint16_t>{180, 96, 0}));
    // Passing false makes a missing path return null rather than create records.
    EXPECT_EQ(root.Find(List("a/b/missing").Get(), false), nullptr);

    // A storage goes when its last type goes, and not before.
    root.Store(one.Get(), stColumns);
    root.Delete(one.Get(), stChecks, false, false);
    EXPECT_NE(root.Find(one.Get(), false), nullptr);
    root.Delete(one.Get(), stColumns, false, false);
    EXPECT_EQ(root.Find(one.Get(), false), nullptr);
    EXPECT_NE(root.FindStored(a.Get(), stColumns), nullptr);

    // Forced, it goes with everything below it.
    const int before = TNodeStorage::LiveCount();
    // Forced, the delete removes a together with a/b and a/b/two.php. one.php is already gone, so
    // the live count drops by 3.
    root.Delete(a.Get(), stColumns, true, true);
    EXPECT_EQ(root.Find(a.Get(), false), nullptr);
    EXPECT_EQ(root.Find(List("a/b/two.php").Get(), false), nullptr);
    EXPECT_EQ(TNodeStorage::LiveCount(), before - 3); // a, a/b, a/b/two.php
}

TEST_F(NodeStorage, LookupsOfSiblingsUseTheLastParentUntilItGoes)
{
    TRootNodeStorage root;
    Fill(root);
    // Finding one.php sets the root's cache of the last parent to the record of folder a.
    TNodeStorage* first = root.Find(List("a/one.php").Get(), false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(root.LastParent(), first->Parent());
    MakeFile("a/three.php");
    TNodeStorage* sibling = root.Store(List("a/three.php").Get(), stChecks);
    EXPECT_EQ(sibling->Parent(), first->Parent());
    // a now holds b (made on the way to two.php), one.php and three.php.
    EXPECT_EQ(first->Parent()->ChildCount(), 3);

    // Children stay in the folder's order whatever order they came in.
    std::vector<std::string> names;
    for (int i = 0; i < first->Parent()->ChildCount(); ++i)
        names.emplace_back(ItemName(first->Parent()->Child(i)->RelativePIDL()));
    EXPECT_EQ(names, (std::vector<std::string>{"b", "one.php", "three.php"}));

    // A forced delete with no types removes a and everything below it.
    root.Delete(List("a").Get(), 0, true, true);
    // The cache is cleared once its parent is deleted, so no later lookup starts from a freed
    // record.
    EXPECT_EQ(root.LastParent(), nullptr);
    EXPECT_EQ(root.Find(List("a/one.php").Get(), false), nullptr);
}

TEST_F(NodeStorage, FoldersOnTheWayToACheckedItemShowMixedUnderTriStateRoots)
{
    MakeFile("x/y/z.php");
    TRootNodeStorage root;
    // The root's check type decides what states the folders on the way get when an item below them
    // is stored.
    root.Storage.CheckType = chkTriState;
    root.Store(List("x/y/z.php").Get(), stChecks);
    TNodeStorage* x = root.Find(List("x").Get(), false);
    ASSERT_NE(x, nullptr);
    // x holds no check of its own. It is made on the way to z.php, shows mixed and counts as
    // storing checks.
    EXPECT_EQ(x->Storage.CheckState, csMixedNormal);
    EXPECT_EQ(x->Storage.Types, stChecks);
    EXPECT_EQ(root.Find(List("x/y").Get(), false)->Storage.CheckType, chkTriState);
}

TEST_F(NodeStorage, AssignCopiesTheWholeTreeDeeply)
{
    TRootNodeStorage root;
    Fill(root);
    TRootNodeStorage copy;
    copy.Assign(root);
    // Deleting from the original shows the copy holds its own records rather than shared ones.
    root.Delete(List("a").Get(), 0, true, true);
    TNodeStorage* two = copy.FindStored(List("a/b/two.php").Get(), stUser);
    EXPECT_EQ(NoteOf(two), QStringLiteral("ünïcode note"));
    // Parent links inside the copy point to the copy's own records.
    EXPECT_EQ(two->Parent()->Parent(), copy.Find(List("a").Get(), false));
    EXPECT_EQ(two->GetRoot(), &copy);
}

TEST_F(NodeStorage, AMovedRecordTakesWhatLiesBelowItToTheItemsNewList)
{
    TRootNodeStorage root;
    Fill(root);
    const TPIDLHolder oldA = List("a");
    const TPIDLHolder oldTwo = List("a/b/two.php");
    MakeDir("z");
    // This record belongs to an earlier folder named z. After the rename it names the same place
    // as a's moved record.
    TNodeStorage* stale = root.Store(List("z").Get(), stChecks); // made for an earlier "z"
    ASSERT_NE(stale, nullptr);
    std::filesystem::remove(PathOf("z"));
    std::filesystem::rename(PathOf("a"), PathOf("z"));
    const int before = TNodeStorage::LiveCount();
    // Moves a's record and everything below it to the list that a now has under its new name z.
    ASSERT_TRUE(root.Move(oldA.Get(), List("z").Get()));
    // The stale z record is replaced rather than kept beside the moved one, so one fewer record is
    // live.
    EXPECT_EQ(TNodeStorage::LiveCount(), before - 1) << "the earlier record of the new list is replaced";
    EXPECT_EQ(root.Find(oldA.Get(), false), nullptr);
    EXPECT_EQ(root.Find(oldTwo.Get(), false), nullptr);
    TNodeStorage* z = root.FindStored(List("z").Get(), stColumns);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->Storage.Columns.Widths, (std::vector<std::uint16_t>{180, 96, 0}));
    EXPECT_EQ(root.FindStored(List("z/one.php").Get(), stChecks)->Storage.CheckState, csCheckedNormal);
    TNodeStorage* two = root.FindStored(List("z/b/two.php").Get(), stUser);
    EXPECT_EQ(NoteOf(two), QStringLiteral("ünïcode note"));
    // Records below the moved one report their new absolute lists.
    EXPECT_TRUE(PIDLMgr().EqualPIDL(two->AbsolutePIDL(), List("z/b/two.php").Get()));
    // The siblings stay in the folder's order, so every one is still found.
    EXPECT_NE(root.FindStored(List("c").Get(), stChecks), nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < z->Parent()->ChildCount(); ++i)
        names.emplace_back(ItemName(z->Parent()->Child(i)->RelativePIDL()));
    // Sibling order is kept after the move, so c, a sibling of the moved a, is still found by its
    // lookup.
    EXPECT_EQ(names, (std::vector<std::string>{"c", "z"}));

    // A record that is not there moves nothing, nor does one moved below itself.
    EXPECT_FALSE(root.Move(oldA.Get(), List("c").Get()));
    // Moving z below its own child z/b is refused, and z keeps its columns.
    EXPECT_FALSE(root.Move(List("z").Get(), List("z/b").Get()));
    EXPECT_NE(root.FindStored(List("z").Get(), stColumns), nullptr);
}

TEST_F(NodeStorage, EveryVersionReadsBackWhatItHolds)
{
    struct Case {
        std::int32_t Version;
        bool KeepsCheckType;
        bool KeepsUserData;
    };
    // Version 0 keeps neither the check type nor the user data, version 1 adds the user data, and
    // versions 2 and 3 keep both.
    for (const Case& c : {Case{0, false, false}, Case{1, false, true}, Case{2, true, true}, Case{3, true, true}}) {
        SCOPED_TRACE(c.Version);
        TRootNodeStorage root;
        Fill(root);
        TMemoryStream stream(Saved(root, c.Version));
        TRootNodeStorage loaded;
        loaded.LoadFromStream(stream, 0, true);
        // Each version must be read exactly to its end.
        EXPECT_EQ(stream.Position(), stream.Size());
        // The loaded root remembers the version its stream was written in.
        EXPECT_EQ(loaded.StreamVersion, c.Version);
        TNodeStorage* one = loaded.FindStored(List("a/one.php").Get(), stChecks);
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(one->Storage.CheckState, csCheckedNormal);
        EXPECT_EQ(one->Storage.CheckType, c.KeepsCheckType ? chkBox : chkNone);
        EXPECT_EQ(loaded.FindStored(List("a").Get(), stColumns)->Storage.Columns,
                  root.Find(List("a").Get(), false)->Storage.Columns);
        EXPECT_EQ(NoteOf(loaded.Find(List("a/b/two.php").Get(), false)),
                  c.KeepsUserData ? QStringLiteral("ünïcode note") : QString());
        EXPECT_EQ(loaded.FindStored(List("c").Get(), stChecks)->Storage.CheckState, csMixedNormal);
    }
}

TEST_F(NodeStorage, ItemsThatVanishedAreDroppedWithWhatLiesBelowThem)
{
    TRootNodeStorage root;
    Fill(root);
    // The stream is written while a/b still exists, and the folder is removed from disk before the
    // stream is read back.
    const std::string bytes = Saved(root, 3);
    std::filesystem::remove_all(PathOf("a/b"));
    TMemoryStream stream(bytes);
    TRootNodeStorage loaded;
    loaded.LoadFromStream(stream, 0, true);
    EXPECT_NE(loaded.FindStored(List("a/one.php").Get(), stChecks), nullptr);
    // The lexical conversion gives a list for a path that no longer exists on disk.
    TPIDLHolder gone(PathToPIDLLexical(PathOf("a/b/two.php")));
    ASSERT_TRUE(gone);
    EXPECT_EQ(loaded.Find(gone.Get(), false), nullptr);
    // Loading drops a/b together with two.php, so a keeps one child (one.php).
    EXPECT_EQ(loaded.Find(List("a").Get(), false)->ChildCount(), 1);
}

TEST_F(NodeStorage, DamagedStreamsFailClearlyAndChangeNothing)
{
    TRootNodeStorage root;
    Fill(root);
    const std::string good = Saved(root, 3);

    // Cut anywhere, the stream is refused and what was loaded before stays.
    TRootNodeStorage target;
    TMemoryStream first(good);
    // Loads the target once with good data, so any change from a failed load would show in the
    // snapshot.
    target.LoadFromStream(first, 0, true);
    const std::string before = Saved(target, 3);
    // Every prefix length is tried, from empty up to one byte short of the whole stream.
    for (std::size_t length = 0; length < good.size(); ++length) {
        TMemoryStream cut(good.substr(0, length));
        EXPECT_THROW(target.LoadFromStream(cut, 0, true), EStreamError) << length;
    }
    // None of the failed loads changed what was already loaded.
    EXPECT_EQ(Saved(target, 3), before);

    // Sizes and names that the data cannot back.
    auto patched = [&](std::size_t at, const std::string& bytes) {
        // Returns a copy of good with the given bytes written over it at the given offset.
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    const std::string huge("\xff\xff\xff\x7f", 4);
    const std::size_t classAt = good.find("TNoteObject");
    ASSERT_NE(classAt, std::string::npos);
    struct Case {
        const char* What;
        std::string Bytes;
        const char* Message;
    };
    const Case cases[] = {
        {"a version from the future", patched(0, std::string("\x63\0\0\0", 4)), "version 99"},
        {"a children count beyond the data", patched(15, huge), "does not fit"},
        {"an unknown user class", patched(classAt, "TNoteObjecX"), "Class TNoteObjecX not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TMemoryStream stream(c.Bytes);
        try {
            target.LoadFromStream(stream, 0, true);
            ADD_FAILURE() << "loaded";
        } catch (const EStreamError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
        // After each refused stream the target is still byte-for-byte what it was.
        EXPECT_EQ(Saved(target, 3), before);
    }
}

TEST_F(NodeStorage, AStoredItemOutsideItsFolderIsRefused)
{
    MakeDir("p/r");
    MakeDir("q/r");
    TRootNodeStorage root;
    root.Store(List("p/r").Get(), stChecks);
    std::string bytes = Saved(root, 3);
    // The storage of p/r claims to be q/r while it sits under p.
    const std::string pr = ListBytes(List("p/r").Get());
    const std::string qr = ListBytes(List("q/r").Get());
    // The two lists must be the same size so swapping one for the other moves no later byte.
    ASSERT_EQ(pr.size(), qr.size());
    // The last place p/r's list bytes appear is overwritten with q/r's. The record still sits
    // under p but now names an item of q.
    const std::size_t at = bytes.rfind(pr);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, pr.size(), qr);
    TMemoryStream stream(bytes);
    TRootNodeStorage loaded;
    EXPECT_THROW(loaded.LoadFromStream(stream, 0, true), EReadError);
}

TEST_F(NodeStorage, NestingDeeperThanAnyRealFolderIsRefused)
{
    // Storages nested 400 deep, each naming a child of the one above, written by hand.
    TMemoryStream stream;
    // Writes one record by hand: a version, its list and a flag for children. Below depth 400 it
    // adds a version, a count of one and the child's record, then the record's remaining fields as
    // zeros.
    std::function<void(PCItemIDList, int)> write = [&](PCItemIDList list, int depth) {
        WriteInt32(stream, 3);
        PIDLMgr().SaveToStream(&stream, list);
        WriteUInt8(stream, depth < 400 ? 1 : 0);
        if (depth < 400) {
            WriteInt32(stream, 3);
            WriteInt32(stream, 1);
            // Each level appends an item named "n" to the list above it, so every record names a
            // child of its parent.
            TPIDLHolder item(MakeItem(TItemKind::Entry, "n"));
            TPIDLHolder child(PIDLMgr().AppendPIDL(list, item.Get()));
            write(child.Get(), depth + 1);
        }
        WriteUInt8(stream, 0);
        WriteUInt8(stream, 0);
        WriteUInt8(stream, 0);
        for (int i = 0; i < 3; ++i)
            WriteInt32(stream, 0);
        WriteUInt8(stream, 0);
    };
    TPIDLHolder desktop(MakeDesktopPIDL());
    write(desktop.Get(), 0);
    stream.SetPosition(0);
    TRootNodeStorage loaded;
    try {
        loaded.LoadFromStream(stream, 0, true);
        ADD_FAILURE() << "loaded";
    } catch (const EReadError& e) {
        EXPECT_NE(std::string(e.what()).find("nested too deeply"), std::string::npos) << e.what();
    }
    // The refused load leaves the root without any children.
    EXPECT_EQ(loaded.ChildCount(), 0);
}
