// Storing a file over FTP without ever leaving the server's copy cut off, nor changing what it is:
// a whole upload takes the file's place and leaves nothing else; an upload refused half-way by a
// full disk leaves the old file byte for byte and no temporary file; the file keeps its mode and
// a link stays a link. A file that a rename would change (another owner, set-id or sticky bits,
// a second link, no write right, a listing that shows made-up modes), a folder that takes no
// new name and a server that refuses the rename all have the file stored in place, with its old
// text kept first and put back when the store fails; the site's file is never deleted, and a
// store the server refuses at once is left at that.

#include "src/ftp/FtpTestSupport.h"
#include "src/ftp/ScriptedFtpPeer.h"

#include "ftp/client/zuFTPErrors.h"
#include "ftp/client/zuFTPSafeUpload.h"

#include "Platform/files/Streams.h"

#include <QDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <grp.h>
#include <map>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The names in a folder of the server's home.
std::vector<std::string> Names(const std::string& folder)
{
    // Hidden names are listed too, so a leftover ".page.php.zentu-up-…" would show. Sorting makes
    // the comparison independent of directory order.
    std::vector<std::string> names;
    for (const QString& name : QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden))
        names.push_back(name.toStdString());
    std::sort(names.begin(), names.end());
    return names;
}

// A client of the fixture's server, connected in binary mode, in the folder "www".
void ConnectToWww(TNetFTP& client, const TFtpServerFixture& server)
{
    // Binary mode is set before Connect, so uploaded bytes reach the server unchanged. "www" must
    // already exist in the home.
    server.SetUp(client);
    client.SetTransferType(TFTPTransferType::ftBinary);
    client.Connect();
    client.ChangeDir("www");
}

struct stat StatOf(const std::string& path)
{
    // lstat describes a symbolic link itself rather than its target. A failed call is reported as
    // a test failure, and the zeroed struct is returned.
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// What a failed PutReplacing said; "" when it did not fail.
std::string Failure(TNetFTP& client, const std::string& bytes, const std::string& name, const TOldTextKeeper& keeper = {})
{
    // The returned message is "" exactly when PutReplacing returns normally. Exceptions other than
    // ENetFTPError pass through to the test. The default keeper is an empty TOldTextKeeper.
    TMemoryStream stream(bytes);
    try {
        PutReplacing(client, stream, name, keeper);
    } catch (const ENetFTPError& e) {
        return e.Message();
    }
    return {};
}

// A keeper that notes what it was given and what it was told to remove.
struct TNotingKeeper {
    // Bytes holds the last old text handed over, Kept counts the handovers, and Released lists
    // each path the client said to remove. The lambdas capture this, so the noting keeper must
    // outlive the keeper it returns.
    std::string Bytes;
    std::vector<std::string> Released;
    int Kept = 0;
    TOldTextKeeper Keeper(std::string path)
    {
        // The keep call answers with the given path, which the client then reports as where the
        // old text is kept.
        return {[this, path](std::string_view bytes) {
                    Bytes = bytes;
                    ++Kept;
                    return path;
                },
                [this](const std::string& released) { Released.push_back(released); }};
    }
};

// The status texts the client gives while it runs.
std::vector<std::string>& NoteStatuses(TNetFTP& client, std::vector<std::string>& statuses)
{
    // The lambda holds a reference to statuses, which must therefore outlive the client's use of
    // Intercept.
    client.Intercept.OnStatus = [&statuses](const std::string& status) { statuses.push_back(status); };
    return statuses;
}

bool Holds(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A listing's triplets for a mode written with decimal digits (644: "rw-r--r--", 4755:
// "rwsr-xr-x").
std::string Triplets(int mode)
{
    // Worked example for 4755: special is 4. Owner digit 7 meets bit 4, so it gives "rws"; group 5
    // and other 5 give "r-x" each, for "rwsr-xr-x". For 1644 the other digit 4 has no x, so the
    // sticky letter becomes upper-case, giving "rw-r--r-T".
    std::string text;
    const int special = mode / 1000;
    for (const auto& [digit, bit, letter] : {std::tuple{mode / 100 % 10, 4, 's'}, std::tuple{mode / 10 % 10, 2, 's'},
                                             std::tuple{mode % 10, 1, 't'}}) {
        text += digit & 4 ? 'r' : '-';
        text += digit & 2 ? 'w' : '-';
        if (special & bit)
            text += digit & 1 ? letter : static_cast<char>(letter - 'a' + 'A');
        else
            text += digit & 1 ? 'x' : '-';
    }
    return text;
}

// A folder of a scripted server that holds "page.php" and what is uploaded beside it, and
// lists them as a Unix server does, all of them owned by "user". SITE CHMOD changes the mode the
// listing shows, unless FakeMode gives every file one mode.
class TScriptedFolder {
public:
    // Each stream gives one piece at index 0 and then "" to end. The listing is built when LIST is
    // served, so it shows Files as they are at that moment. RETR's data is the file named by the
    // last RETR. Every command line passes through Answer before the peer's own replies.
    explicit TScriptedFolder(const std::string& old)
    {
        Files["page.php"] = old;
        Peer.ListingData = [this](std::size_t index) { return index == 0 ? Listing() : std::string(); };
        Peer.RetrieveData = [this](std::size_t index) { return index == 0 ? Files[FRetrieved] : std::string(); };
        Peer.Respond = [this](const std::string& line) { return Answer(line); };
    }

    // Connects the client in binary mode.
    void Connect(TNetFTP& client) const
    {
        client.Host = "127.0.0.1";
        // The peer's listening port; the peer's defaults answer USER with 331 and PASS with 230.
        client.Port = Peer.Port();
        client.Username = "user";
        client.Password = "secret";
        client.SetTransferType(TFTPTransferType::ftBinary);
        client.Connect();
    }

    TScriptedFtpPeer Peer;
    std::map<std::string, std::string> Files;
    // Modes written with decimal digits; 644 for a file not named.
    std::map<std::string, int> Modes;
    // 0 turns the fixed mode off; any other value is listed for every file.
    int FakeMode = 0;
    // The reply to every RNTO, STOR and SITE CHMOD, when set.
    std::string RenameRefusal;
    std::string StoreRefusal;
    std::string ModeRefusal;
    // A STOR into a file drops its set-id bits, as the system does for a writer without root's
    // rights.
    bool StoreDropsSetId = false;

private:
    // One Unix line per file, with link count 1, owner and group "user", a fixed date and the size
    // of its bytes. Files is a std::map, so the names come sorted.
    std::string Listing()
    {
        std::string text;
        for (const auto& [name, bytes] : Files) {
            const auto mode = Modes.find(name);
            text += "-" + Triplets(FakeMode ? FakeMode : mode == Modes.end() ? 644 : mode->second) +
                    "   1 user     user     " + std::to_string(bytes.size()) + " Jan 01 10:00 " + name + "\r\n";
        }
        return text;
    }

    // A single piece ending in CR LF; the control connection stays open.
    static TPeerReply Reply(const std::string& text) { return {PeerText(text + "\r\n")}; }

    // nullopt hands the line to the peer, which runs the data connection for STOR and RETR itself
    // and gives the defaults otherwise.
    std::optional<TPeerReply> Answer(const std::string& line)
    {
        // An upload is whole once the client sends its next command.
        if (!FUploading.empty())
            Files[std::exchange(FUploading, {})] = Peer.Stored;
        // The verb is the text before the first blank and the name is all after it. A line without
        // a blank has an empty name, which matches no file.
        const size_t blank = line.find(' ');
        const std::string verb = line.substr(0, blank);
        const std::string name = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        const bool exists = Files.contains(name);
        if (verb == "STOR") {
            // A refused STOR gets only the reply, with no 150 and no data, so Files stays as it
            // was.
            if (!StoreRefusal.empty())
                return Reply(StoreRefusal);
            if (StoreDropsSetId && Modes.contains(name))
                Modes[name] %= 1000;
            // The bytes are only committed to Files by the next command, as the check at the top
            // of Answer shows.
            FUploading = name;
            return std::nullopt;
        }
        if (verb == "RETR") {
            FRetrieved = name;
            // For an existing file, nullopt lets the peer send RetrieveData, which reads
            // FRetrieved.
            return exists ? std::nullopt : std::optional(Reply("550 No such file."));
        }
        if (verb == "SIZE")
            return Reply(exists ? "213 " + std::to_string(Files[name].size()) : "550 No such file.");
        if (verb == "DELE") {
            Files.erase(name);
            // The erase is harmless for a missing name; the reply depends on whether the name
            // existed before.
            return Reply(exists ? "250 Deleted." : "550 No such file.");
        }
        if (verb == "RNFR") {
            FRenamed = name;
            return Reply(exists ? "350 Ready for destination name." : "550 No such file.");
        }
        if (verb == "RNTO") {
            if (!RenameRefusal.empty())
                return Reply(RenameRefusal);
            // The target takes the source's bytes and its mode, or 644 when the source has none,
            // and the source name goes away. A refusal leaves both names untouched.
            Files[name] = Files[FRenamed];
            Modes[name] = Modes.contains(FRenamed) ? Modes[FRenamed] : 644;
            Files.erase(FRenamed);
            return Reply("250 Renamed.");
        }
        if (line.starts_with("SITE CHMOD ")) {
            if (!ModeRefusal.empty())
                return Reply(ModeRefusal);
            // In "SITE CHMOD 600 name" the mode is the text from offset 11 up to the next blank.
            // stoi reads it as decimal, which fits Modes' decimal-digit form, so "SITE CHMOD 4755
            // run.cgi" stores 4755.
            const size_t gap = line.find(' ', 11);
            Modes[line.substr(gap + 1)] = std::stoi(line.substr(11, gap - 11));
            return Reply("200 SITE CHMOD successful.");
        }
        return std::nullopt;
    }

    std::string FUploading;
    std::string FRetrieved;
    std::string FRenamed;
};

} // namespace

// Covers both replacing an existing file and creating a new one; the listing of names shows that
// no temporary file remains.
TEST(FTPSafeUpload, AWholeUploadReplacesTheFileAndLeavesNothingElse)
{
    TFtpServerFixture server;
    server.WriteHome("www/page.php", "<?php echo 'old';\n");
    TNetFTP client;
    server.SetUp(client);
    client.SetTransferType(TFTPTransferType::ftBinary);
    client.Connect();
    client.ChangeDir("www");
    TMemoryStream bytes(std::string("<?php echo 'new';\n"));
    PutReplacing(client, bytes, "page.php");
    EXPECT_EQ(server.ReadHome("www/page.php"), "<?php echo 'new';\n");
    TMemoryStream fresh(std::string("<?php echo 'fresh';\n"));
    PutReplacing(client, fresh, "new.php");
    EXPECT_EQ(server.ReadHome("www/new.php"), "<?php echo 'fresh';\n");
    EXPECT_EQ(Names(server.Home() + "/www"), (std::vector<std::string>{"new.php", "page.php"}));
    client.Disconnect();
}

TEST(FTPSafeUpload, AnUploadThatFillsTheDiskLeavesTheServersCopyAsItWas)
{
    TFtpServerFixture server;
    // pyftpdlib on a disk that is full once an upload has written 512 KB.
    server.Peer = TFtpPeer::FullDiskServer(server.Home(), 512 * 1024);
    std::string old = "<?php\n";
    while (old.size() < 524298)
        old += "echo 'line of the page as the site serves it';\n";
    // Whole lines overshoot the size, so the text is cut to exactly 524298 bytes.
    old.resize(524298);
    server.WriteHome("www/page.php", old);
    TNetFTP client;
    server.SetUp(client);
    client.SetTransferType(TFTPTransferType::ftBinary);
    client.Connect();
    client.ChangeDir("www");
    TMemoryStream bytes(old + "// one more line\n");
    // The failing store surfaces as a reply error, and the client stays connected for further
    // commands.
    EXPECT_THROW(PutReplacing(client, bytes, "page.php"), ENetFTPReplyError);
    EXPECT_TRUE(server.ReadHome("www/page.php") == old) << "the site still serves the whole old file";
    EXPECT_EQ(Names(server.Home() + "/www"), std::vector<std::string>{"page.php"}) << "no temporary file is left";
    ASSERT_TRUE(client.Connected());
    client.Disconnect();
}

TEST(FTPSafeUpload, AServerThatCannotRenameOverAFileHasItStoredInPlaceAndNeverDeleted)
{
    TScriptedFolder folder("<?php echo 'old';\n");
    folder.RenameRefusal = "553 Can't rename: destination exists.";
    std::vector<std::string> statuses;
    TNetFTP client;
    NoteStatuses(client, statuses);
    folder.Connect(client);
    EXPECT_EQ(Failure(client, "<?php echo 'new';\n", "page.php"), "");
    EXPECT_EQ(folder.Files, (std::map<std::string, std::string>{{"page.php", "<?php echo 'new';\n"}}));
    // Only store, rename and delete commands are kept, so SIZE, LIST, TYPE and SITE CHMOD do not
    // shift the expected order.
    std::vector<std::string> verbs;
    for (const std::string& command : folder.Peer.Commands)
        if (command.starts_with("STOR") || command.starts_with("RN") || command.starts_with("DELE"))
            verbs.push_back(command);
    // The expected order is: the temporary file is stored, its rename over page.php is refused,
    // the temporary file is deleted, and page.php is then stored directly.
    ASSERT_EQ(verbs.size(), 5u) << ::testing::PrintToString(verbs);
    EXPECT_TRUE(verbs[0].starts_with("STOR .page.php.zentu-up-")) << verbs[0];
    // substr(5) drops "STOR ", which leaves the temporary name.
    EXPECT_EQ(verbs[1], "RNFR " + verbs[0].substr(5));
    EXPECT_EQ(verbs[2], "RNTO page.php");
    EXPECT_EQ(verbs[3], "DELE " + verbs[0].substr(5)) << "only the new file is deleted";
    EXPECT_EQ(verbs[4], "STOR page.php");
    EXPECT_TRUE(Holds(statuses, "page.php is stored in place: the server refuses to rename the new file over it "
                                "(Can't rename: destination exists.)"))
        << ::testing::PrintToString(statuses);
    client.Intercept = TFTPIntercept();
    client.Disconnect();
}

TEST(FTPSafeUpload, ARenameTheServerRefusesLeavesTheSitesFileAndItTakesTheTextInPlace)
{
    const std::string old = "<?php echo 'old';\n";
    // Both server options are run, and the test expects each to end with the rename refused.
    for (const char* refusal : {"renamenew", "refusename"}) {
        SCOPED_TRACE(refusal);
        TFtpServerFixture server;
        server.Peer = TFtpPeer::Server(server.Home(), std::vector<std::string>{refusal});
        const std::string path = server.WriteHome("www/index.php", old);
        const ino_t inode = StatOf(path).st_ino;
        std::vector<std::string> sent;
        TNetFTP client;
        client.Intercept.OnSent = [&](const std::string& line) { sent.push_back(line); };
        ConnectToWww(client, server);
        EXPECT_EQ(Failure(client, "<?php echo 'new';\n", "index.php"), "");
        EXPECT_EQ(ReadWholeFile(path), "<?php echo 'new';\n");
        // An unchanged inode shows that the file was written into, not replaced by a rename.
        EXPECT_EQ(StatOf(path).st_ino, inode) << "the file took the text itself";
        EXPECT_FALSE(Holds(sent, "DELE index.php"));
        EXPECT_EQ(Names(server.Home() + "/www"), std::vector<std::string>{"index.php"});
        client.Intercept = TFTPIntercept();
        client.Disconnect();
    }
}

TEST(FTPSafeUpload, AListingThatShowsOneModeForEveryFileIsNotBelieved)
{
    // As a server that lists every file with a fixed mode: the site's file may be 600 while it
    // shows 644, and the new file would be 644 for real.
    TScriptedFolder folder("<?php $password = 'x';\n");
    // Every file lists as 644, so the client's change of the temporary file's mode to 600 never
    // shows. It therefore renames nothing and stores directly into page.php.
    folder.FakeMode = 644;
    std::vector<std::string> statuses;
    TNetFTP client;
    NoteStatuses(client, statuses);
    folder.Connect(client);
    EXPECT_EQ(Failure(client, "<?php $password = 'y';\n", "page.php"), "");
    EXPECT_EQ(folder.Files, (std::map<std::string, std::string>{{"page.php", "<?php $password = 'y';\n"}}));
    for (const std::string& command : folder.Peer.Commands)
        EXPECT_FALSE(command.starts_with("RN")) << command;
    EXPECT_TRUE(Holds(folder.Peer.Commands, "STOR page.php"));
    EXPECT_TRUE(Holds(statuses, "page.php is stored in place: the listing does not follow a change of the new file's "
                                "mode (to 600), so it may not show the real modes"))
        << ::testing::PrintToString(statuses);
    client.Intercept = TFTPIntercept();
    client.Disconnect();
}

TEST(FTPSafeUpload, AStoreTheServerRefusesAtOnceLeavesTheFileAndSendsNothingMore)
{
    const std::string old = "<?php echo 'old';\n";
    struct Case {
        const char* What;
        const char* Name;
        const char* Refusal;
        std::string Said;
        int Kept;
    };
    const Case cases[] = {
        {"a read-only file", "page.php", "553 Could not create file.",
         "The server refused to store page.php (553 Could not create file.); page.php on the server is unchanged", 1},
        {"a file the login may not write", "page.php", "550 Permission denied.",
         "The server refused to store page.php (550 Permission denied.); page.php on the server is unchanged", 1},
        {"a new file in a folder that takes none", "fresh.php", "553 Could not create file.",
         "The server refused to store fresh.php (553 Could not create file.); nothing was stored", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TScriptedFolder folder(old);
        // page.php is read-only by its mode, so the client stores into it directly and the refusal
        // comes on that STOR.
        folder.Modes["page.php"] = 444;
        folder.StoreRefusal = c.Refusal;
        TNetFTP client;
        folder.Connect(client);
        TNotingKeeper keeper;
        // The keeper is handed the old text once for the existing page.php and released again
        // after the refusal. fresh.php has no old text, so Kept stays 0.
        EXPECT_EQ(Failure(client, "<?php echo 'new';\n", c.Name, keeper.Keeper("/kept/page.php")), c.Said);
        EXPECT_EQ(folder.Files, (std::map<std::string, std::string>{{"page.php", old}}));
        EXPECT_EQ(folder.Peer.Commands.back(), std::string("STOR ") + c.Name) << "nothing goes after the refusal";
        EXPECT_EQ(keeper.Kept, c.Kept);
        // c.Kept copies of the path, which is none or one.
        EXPECT_EQ(keeper.Released, std::vector<std::string>(c.Kept, "/kept/page.php")) << "no copy is left";
        client.Disconnect();
    }
}

TEST(FTPSafeUpload, TheSitesFileIsDeletedOnlyForAVerifiedUploadThatCannotTakeItsNameOtherwise)
{
    const std::string old = "<?php echo 'old';\n";
    struct Case {
        const char* What;
        std::vector<std::string> Options;
        std::string Said;
    };
    // In both cases the site keeps its file unchanged and the message names no kept copy; the
    // second case also names the temporary upload that the server dropped.
    const Case cases[] = {
        {"RNFR is refused for names with a dot", {"hidedots"}, "(page.php is unchanged and the new text was not stored)"},
        {"an upload to a name with a dot says 226 and keeps nothing", {"dropdots"},
         "The server did not keep the upload .page.php.zentu-up-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TFtpServerFixture server;
        server.Peer = TFtpPeer::Server(server.Home(), c.Options);
        server.WriteHome("www/page.php", old);
        TNetFTP client;
        ConnectToWww(client, server);
        const std::string said = Failure(client, "<?php echo 'new';\n", "page.php");
        EXPECT_NE(said.find(c.Said), std::string::npos) << said;
        EXPECT_NE(said.find("page.php is unchanged"), std::string::npos) << said;
        // "is kept as" would mean the new text was left on the server under another name.
        EXPECT_EQ(said.find("is kept as"), std::string::npos) << said;
        EXPECT_EQ(server.ReadHome("www/page.php"), old) << "the site keeps its file";
        EXPECT_EQ(Names(server.Home() + "/www"), std::vector<std::string>{"page.php"});
        client.Disconnect();
    }
}

TEST(FTPSafeUpload, AFileKeepsItsModeWhereTheServerSetsModesAndIsStoredInPlaceWhereItCannot)
{
    struct Case {
        const char* Name;
        mode_t Mode;
    };
    const Case files[] = {{"config.php", 0600}, {"run.cgi", 0755}, {"page.php", 0644}, {"shared.php", 0664}};
    // With SITE CHMOD allowed, each file is replaced under its own mode, so its inode changes.
    // Without it, every file is written in place and a status says why.
    for (const bool setsModes : {true, false}) {
        SCOPED_TRACE(setsModes ? "SITE CHMOD is allowed" : "SITE CHMOD is refused");
        TFtpServerFixture server;
        if (!setsModes)
            server.Peer = TFtpPeer::Server(server.Home(), std::vector<std::string>{"nochmod"});
        for (const Case& file : files) {
            const std::string path = server.WriteHome(std::string("www/") + file.Name, "old text\n");
            ASSERT_EQ(::chmod(path.c_str(), file.Mode), 0);
        }
        std::vector<std::string> statuses;
        TNetFTP client;
        client.Intercept.OnStatus = [&](const std::string& status) { statuses.push_back(status); };
        ConnectToWww(client, server);
        for (const Case& file : files) {
            SCOPED_TRACE(file.Name);
            const std::string path = server.HomeFile(std::string("www/") + file.Name);
            const ino_t inode = StatOf(path).st_ino;
            statuses.clear();
            EXPECT_EQ(Failure(client, "new text, longer than the old\n", file.Name), "");
            EXPECT_EQ(ReadWholeFile(path), "new text, longer than the old\n");
            EXPECT_EQ(StatOf(path).st_mode & 07777, file.Mode) << "the file keeps its mode";
            // The server makes new files 0644: where it cannot set modes, nothing shows that the
            // listing's modes are real, so every file is stored into itself.
            const bool inPlace = !setsModes;
            EXPECT_EQ(StatOf(path).st_ino == inode, inPlace);
            // The 0644 file gets the status about the new file's mode, and the others name their
            // own mode. %03o writes the mode in octal, so 0600 shows as "600". The status is
            // expected exactly when the store is in place.
            char status[160] = {};
            if (file.Mode == 0644)
                std::snprintf(status, sizeof status,
                              "%s is stored in place: the server does not let the new file's mode be set (to 600), so "
                              "its listed mode proves nothing",
                              file.Name);
            else
                std::snprintf(status, sizeof status, "%s is stored in place: the server cannot give the new file the mode %03o",
                              file.Name, static_cast<unsigned>(file.Mode));
            EXPECT_EQ(std::find(statuses.begin(), statuses.end(), status) != statuses.end(), inPlace);
        }
        EXPECT_EQ(Names(server.Home() + "/www"), (std::vector<std::string>{"config.php", "page.php", "run.cgi", "shared.php"}));
        client.Intercept = TFTPIntercept();
        client.Disconnect();
    }
}

TEST(FTPSafeUpload, AFileThatARenameWouldChangeIsStoredInPlaceAndStaysWhatItWas)
{
    // pyftpdlib serves as the user who runs the tests, who owns the files it makes.
    // why: each of these answers in a buffer of its own that its next call overwrites.
    const passwd* me = ::getpwuid(::geteuid());
    const group* myGroup = ::getgrgid(::getegid());
    ASSERT_TRUE(me && myGroup);
    // The text is copied out before getpwnam and getgrnam run, since they may reuse the buffers
    // that me and myGroup point into.
    const std::string myOwnership = std::string(me->pw_name) + ":" + myGroup->gr_name;
    const passwd* nobody = ::getpwnam("nobody");
    const group* nogroup = ::getgrnam("nogroup");
    struct Case {
        const char* What;
        const char* Name;
        mode_t Mode;
        bool OtherOwner;
        const char* SecondLink;
        std::string Reason;
    };
    // Each case has a trait that a new file put in place by a rename would not carry: its owner,
    // set-id or sticky bits, a second hard link, or no owner write right. The status must give
    // exactly that reason.
    const Case cases[] = {
        {"a file of another owner that the login may write", "shared.php", 0664, true, nullptr,
         "a new file would belong to " + myOwnership + ", not to nobody:nogroup"},
        {"a set-uid file", "run.cgi", 04755, false, nullptr, "its mode rwsr-xr-x has set-id or sticky bits"},
        {"a set-gid file", "group.cgi", 02755, false, nullptr, "its mode rwxr-sr-x has set-id or sticky bits"},
        {"a sticky file", "sticky.php", 01644, false, nullptr, "its mode rw-r--r-T has set-id or sticky bits"},
        {"a file with a second link", "linked.php", 0644, false, "alias.php", "it has 2 links"},
        {"a read-only file", "locked.php", 0444, false, nullptr, "its mode r--r--r-- does not let its owner write it"},
    };
    TFtpServerFixture server;
    // "www" has to exist before ConnectToWww changes into it; the files are written into it case
    // by case later.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(server.HomeFile("www"))));
    std::vector<std::string> statuses;
    TNetFTP client;
    NoteStatuses(client, statuses);
    ConnectToWww(client, server);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string path = server.WriteHome(std::string("www/") + c.Name, "old text\n");
        if (c.OtherOwner) {
            if (::geteuid() != 0 || !nobody || !nogroup)
                continue; // only root can give a file to another user without changing the user database
            ASSERT_EQ(::chown(path.c_str(), nobody->pw_uid, nogroup->gr_gid), 0);
        }
        ASSERT_EQ(::chmod(path.c_str(), c.Mode), 0);
        if (c.SecondLink) {
            // A hard link raises the link count to 2; writing in place must reach the second name
            // too, as the later read of alias.php checks.
            ASSERT_EQ(::link(path.c_str(), server.HomeFile(std::string("www/") + c.SecondLink).c_str()), 0);
        }
        const struct stat before = StatOf(path);
        statuses.clear();
        EXPECT_EQ(Failure(client, "new text\n", c.Name), "");
        EXPECT_EQ(ReadWholeFile(path), "new text\n");
        const struct stat after = StatOf(path);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file took the text itself";
        // Owner, group, mode and link count must all be the same after the store.
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_mode & 07777, c.Mode);
        EXPECT_EQ(after.st_nlink, before.st_nlink);
        if (c.SecondLink) {
            EXPECT_EQ(server.ReadHome(std::string("www/") + c.SecondLink), "new text\n");
        }
        EXPECT_TRUE(Holds(statuses, std::string(c.Name) + " is stored in place: " + c.Reason))
            << ::testing::PrintToString(statuses);
    }
    client.Intercept = TFTPIntercept();
    client.Disconnect();
}

TEST(FTPSafeUpload, AModeTheServerDropsAsItStoresIsSetBackWhereItLetsIt)
{
    const std::string old = "#!/usr/bin/php\n";
    for (const bool setsModes : {true, false}) {
        SCOPED_TRACE(setsModes ? "SITE CHMOD is allowed" : "SITE CHMOD is refused");
        // run.cgi is set-uid, so it is stored in place, and the STOR itself drops its mode to 755.
        // Only a following SITE CHMOD can bring back 4755.
        TScriptedFolder folder(old);
        folder.Files["run.cgi"] = old;
        folder.Modes["run.cgi"] = 4755;
        folder.StoreDropsSetId = true;
        if (!setsModes)
            folder.ModeRefusal = "550 Permission denied.";
        std::vector<std::string> statuses;
        TNetFTP client;
        NoteStatuses(client, statuses);
        folder.Connect(client);
        EXPECT_EQ(Failure(client, "#!/usr/bin/php -q\n", "run.cgi"), "");
        EXPECT_EQ(folder.Files["run.cgi"], "#!/usr/bin/php -q\n");
        // With SITE CHMOD refused the mode stays 755, and the status names both modes in listing
        // form.
        EXPECT_EQ(folder.Modes["run.cgi"], setsModes ? 4755 : 755);
        EXPECT_EQ(Holds(statuses, "The server changed the mode of run.cgi from rwsr-xr-x to rwxr-xr-x as it stored it, "
                                  "and does not let it be set back"),
                  !setsModes)
            << ::testing::PrintToString(statuses);
        client.Intercept = TFTPIntercept();
        client.Disconnect();
    }
}

TEST(FTPSafeUpload, ASymbolicLinkStaysALinkAndTheFileItLeadsToTakesTheText)
{
    TFtpServerFixture server;
    server.WriteHome("www/real.php", "old real\n");
    server.WriteHome("www/lib/deep.php", "old deep\n");
    ASSERT_EQ(::chmod(server.HomeFile("www/real.php").c_str(), 0640), 0);
    ASSERT_EQ(::symlink("real.php", server.HomeFile("www/link.php").c_str()), 0);
    ASSERT_EQ(::symlink("link.php", server.HomeFile("www/second.php").c_str()), 0);
    // The links cover a direct link, a link to a link (second.php to link.php to real.php) and a
    // link into a subfolder.
    ASSERT_EQ(::symlink("lib/deep.php", server.HomeFile("www/up.php").c_str()), 0);
    TNetFTP client;
    ConnectToWww(client, server);
    struct Case {
        const char* Link;
        const char* Target;
    };
    for (const Case& c : {Case{"link.php", "real.php"}, Case{"second.php", "real.php"}, Case{"up.php", "lib/deep.php"}}) {
        SCOPED_TRACE(c.Link);
        const std::string text = std::string("new text through ") + c.Link + "\n";
        EXPECT_EQ(Failure(client, text, c.Link), "");
        EXPECT_TRUE(S_ISLNK(StatOf(server.HomeFile(std::string("www/") + c.Link)).st_mode)) << "the link stays a link";
        EXPECT_EQ(server.ReadHome(std::string("www/") + c.Target), text);
        // Reaching a target in lib must not leave the client in another folder.
        EXPECT_EQ(client.RetrieveCurrentDir(), "/www") << "the save ends in the folder it began in";
    }
    // The target keeps its 0640 mode after being written through both of its links.
    EXPECT_EQ(StatOf(server.HomeFile("www/real.php")).st_mode & 07777, 0640u);
    EXPECT_EQ(Names(server.Home() + "/www"), (std::vector<std::string>{"link.php", "real.php", "second.php", "up.php"}));
    EXPECT_EQ(Names(server.Home() + "/www/lib"), std::vector<std::string>{"deep.php"});
    client.Disconnect();
}

TEST(FTPSafeUpload, AFolderThatTakesNoNewFilesHasItsFileStoredInPlace)
{
    TFtpServerFixture server;
    // With "nocreate" no temporary file can be made, so page.php is written in place and keeps its
    // inode.
    server.Peer = TFtpPeer::Server(server.Home(), std::vector<std::string>{"nocreate"});
    const std::string path = server.WriteHome("www/page.php", "<?php echo 'old';\n");
    const ino_t inode = StatOf(path).st_ino;
    TNetFTP client;
    ConnectToWww(client, server);
    EXPECT_EQ(Failure(client, "<?php echo 'new';\n", "page.php"), "");
    EXPECT_EQ(ReadWholeFile(path), "<?php echo 'new';\n");
    EXPECT_EQ(StatOf(path).st_ino, inode);
    // A new file cannot be made there at all.
    EXPECT_NE(Failure(client, "<?php echo 'fresh';\n", "fresh.php").find("550"), std::string::npos);
    EXPECT_EQ(Names(server.Home() + "/www"), std::vector<std::string>{"page.php"});
    client.Disconnect();
}

TEST(FTPSafeUpload, AnInPlaceStoreThatFailsPutsTheOldTextBackOrKeepsItAndSaysWhere)
{
    // A folder that takes no new files, on a disk that is full once an upload wrote 192 KB.
    constexpr std::size_t Room = 192 * 1024;
    struct Case {
        const char* What;
        std::size_t OldSize;
        bool PutBack;
    };
    // The 320 KB upload always overruns the 192 KB of room. 64 KB of old text then fits back into
    // the file, while 256 KB does not, so it stays only with the keeper.
    for (const Case& c : {Case{"the old text fits", 64 * 1024, true}, Case{"the old text does not fit either", 256 * 1024, false}}) {
        SCOPED_TRACE(c.What);
        TFtpServerFixture server;
        server.Peer = TFtpPeer::Server(server.Home(), std::vector<std::string>{"nocreate", "full=" + std::to_string(Room)});
        const std::string old = BinaryBytes(c.OldSize);
        const std::string path = server.WriteHome("www/page.php", old);
        TNetFTP client;
        ConnectToWww(client, server);
        TNotingKeeper keeper;
        const std::string said = Failure(client, BinaryBytes(320 * 1024), "page.php", keeper.Keeper("/home/user/kept/page.php"));
        ASSERT_FALSE(said.empty()) << "the store did not fail";
        // All of the old text must reach the keeper before the store starts.
        EXPECT_TRUE(keeper.Bytes == old) << "every byte of the old text is kept before the store";
        if (c.PutBack) {
            EXPECT_NE(said.find("(the old text of page.php was put back)"), std::string::npos) << said;
            EXPECT_TRUE(ReadWholeFile(path) == old);
            EXPECT_EQ(keeper.Released, std::vector<std::string>{"/home/user/kept/page.php"}) << "no copy is left";
        } else {
            EXPECT_NE(said.find("page.php on the server may be cut off; its old text is kept in /home/user/kept/page.php"),
                      std::string::npos)
                << said;
            // When the old text could not be put back, the kept copy is the only whole one, so it
            // is not released.
            EXPECT_TRUE(keeper.Released.empty());
        }
        EXPECT_EQ(Names(server.Home() + "/www"), std::vector<std::string>{"page.php"});
        client.Disconnect();
    }
}
