// Debian's FTP servers for the tests.

#include "src/ftp/DebianFtpServer.h"

#include "src/ftp/FtpTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The account both servers serve as: a system account whose home folder exists everywhere
// (vsftpd changes to it before its own root).
const char* const ServiceAccount = "daemon";

// Where `make test` unpacks the servers that are not installed.
QString PeersFolder()
{
    // An unset ZENTU_TEST_PEERS and an empty one both fall back to the default folder, because the
    // empty string is checked as well as null.
    const char* chosen = std::getenv("ZENTU_TEST_PEERS");
    return QString::fromLocal8Bit(chosen && *chosen ? chosen : "/opt/zentu-test-peers");
}

// Searches PATH first, then the system sbin folders and the unpacked peers' sbin and bin folders.
// It returns an empty string when none has the program, and the constructor turns that into a skip
// reason.
std::string FindProgram(const char* name)
{
    const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!found.isEmpty())
        return found.toStdString();
    const QString peers = PeersFolder();
    return QStandardPaths::findExecutable(QString::fromLatin1(name), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin"),
                                                                       peers + QStringLiteral("/usr/sbin"),
                                                                       peers + QStringLiteral("/usr/bin")})
        .toStdString();
}

// A failed chown is reported as a test failure but does not stop the setup.
void GiveTo(const std::string& path, const passwd& account)
{
    if (::chown(path.c_str(), account.pw_uid, account.pw_gid) != 0)
        ADD_FAILURE() << "cannot give " << path << " to " << ServiceAccount;
}

} // namespace

// Gives the program name of each kind, which FindProgram searches for. The final empty string is
// reached only for a value outside the enumeration.
const char* TDebianFtpServer::Name(TDebianFtpKind kind)
{
    switch (kind) {
    case TDebianFtpKind::vsftpd:
        return "vsftpd";
    case TDebianFtpKind::pureftpd:
        return "pure-ftpd";
    case TDebianFtpKind::proftpd:
        return "proftpd";
    }
    return "";
}

// Each early return leaves FSkipReason set, FPort at zero and no process started, so callers must
// check SkipReason before they use Port, User or Password. The steps run in this order: find the
// program, require root, find the service account, prepare the folders, pick a port, start the
// server, and wait until it listens.
TDebianFtpServer::TDebianFtpServer(TDebianFtpKind kind, const std::string& listedMode)
{
    const std::string program = FindProgram(Name(kind));
    if (program.empty()) {
        FSkipReason = std::string(Name(kind)) + " is neither installed nor unpacked in " + PeersFolder().toStdString() +
                      " (`make test` unpacks pure-ftpd and proftpd there)";
        return;
    }
    if (::geteuid() != 0) {
        FSkipReason = std::string(Name(kind)) + " runs only as root, and the tests do not";
        return;
    }
    const passwd* account = ::getpwnam(ServiceAccount);
    if (!account) {
        FSkipReason = std::string("the system has no account \"") + ServiceAccount + "\" to serve as";
        return;
    }
    // why: the servers' account reaches the home through the temporary folder's parents.
    ::chmod(FDir.Path().c_str(), 0711);
    // Root/www is the folder that clients see as "/www". It is given to the service account so
    // that the server, acting as that account, can write there, while Root itself gets mode 0755.
    QDir().mkpath(QString::fromStdString(Root() + "/www"));
    ::chmod(Root().c_str(), 0755);
    GiveTo(Root() + "/www", *account);
    // The port is picked before any Start method runs, because each one writes it into its
    // configuration or arguments and derives the passive range from it.
    FPort = UnusedPort();
    switch (kind) {
    case TDebianFtpKind::vsftpd:
        StartVsftpd(program);
        break;
    case TDebianFtpKind::pureftpd:
        StartPureFtpd(program);
        break;
    case TDebianFtpKind::proftpd:
        StartProFtpd(program, listedMode);
        break;
    }
    // A Start method may already have set a skip reason, as StartPureFtpd does when pure-pw fails,
    // so the wait runs only when no reason is set. The merged output read here tells why a server
    // never listened.
    if (FSkipReason.empty() && !WaitListening()) {
        FSkipReason = std::string(Name(kind)) + " did not start: " + FProcess.readAll().toStdString();
        ADD_FAILURE() << FSkipReason;
    }
}

// A server that never started, or has already ended, is left alone. Otherwise it is killed and
// reaped for up to ten seconds.
TDebianFtpServer::~TDebianFtpServer()
{
    if (FProcess.state() == QProcess::NotRunning)
        return;
    FProcess.kill();
    FProcess.waitForFinished(10000);
}

void TDebianFtpServer::StartVsftpd(const std::string& program)
{
    // The passive ports: a range near the control port, which vsftpd tries at random.
    const int passive = 20000 + FPort % 20000;
    // The chroot folder is created before vsftpd reads the configuration that names it.
    const std::string empty = FDir.Path() + "/empty";
    QDir().mkpath(QString::fromStdString(empty));
    const std::string config = FDir.Path() + "/vsftpd.conf";
    // The temporary ofstream closes at the end of this statement, so the file is complete before
    // the process starts. background=NO keeps vsftpd in the foreground as the QProcess child, and
    // passive connections use the 100 ports from passive to passive + 99.
    std::ofstream(config) << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" << FPort
                          << "\nbackground=NO\n"
                             "anonymous_enable=YES\nno_anon_password=YES\nanon_root="
                          << Root() << "\nftp_username=" << ServiceAccount << "\nnopriv_user=" << ServiceAccount
                          << "\nwrite_enable=YES\nanon_upload_enable=YES\nanon_mkdir_write_enable=YES\n"
                             "anon_other_write_enable=YES\nanon_umask=022\nanon_world_readable_only=NO\nlocal_enable=NO\n"
                             "pasv_enable=YES\npasv_address=127.0.0.1\npasv_min_port="
                          << passive << "\npasv_max_port=" << passive + 99 << "\nsecure_chroot_dir=" << empty
                          << "\nseccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\nxferlog_enable=NO\n"
                             "vsftpd_log_file=/dev/null\n";
    // These are anonymous logins: with no_anon_password set, vsftpd does not ask for the password.
    FUser = "anonymous";
    FPassword = "zentu@";
    // Merged channels let the constructor read both output streams with a single readAll when the
    // server does not start.
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    FProcess.start(QString::fromStdString(program), {QString::fromStdString(config)});
}

void TDebianFtpServer::StartPureFtpd(const std::string& program)
{
    const std::string passwords = FDir.Path() + "/passwd";
    const std::string database = FDir.Path() + "/passwd.pdb";
    // The virtual user maps to the service account. Its home, Root, is given to that account so
    // the server, acting as it, can write there.
    FUser = "user";
    FPassword = "secret";
    GiveTo(Root(), *::getpwnam(ServiceAccount));
    QProcess users;
    // useradd adds the user to the text file given by -f and, with -m, writes the database given
    // by -F, which the server later reads through puredb:.
    users.start(QString::fromStdString(FindProgram("pure-pw")),
                {QStringLiteral("useradd"), QString::fromStdString(FUser), QStringLiteral("-u"), QString::fromLatin1(ServiceAccount),
                 QStringLiteral("-g"), QString::fromLatin1(ServiceAccount), QStringLiteral("-d"), QString::fromStdString(Root()),
                 QStringLiteral("-f"), QString::fromStdString(passwords), QStringLiteral("-m"), QStringLiteral("-F"),
                 QString::fromStdString(database)});
    // pure-pw reads the password twice, as entry and confirmation. Closing the write channel then
    // gives it end of input, so it does not wait for more.
    users.write(QByteArray::fromStdString(FPassword + "\n" + FPassword + "\n"));
    users.closeWriteChannel();
    // A timeout or a nonzero exit becomes both the skip reason and a test failure, and the server
    // is not started.
    if (!users.waitForFinished(10000) || users.exitCode() != 0) {
        FSkipReason = "pure-pw could not make the user database: " + users.readAllStandardError().toStdString();
        ADD_FAILURE() << FSkipReason;
        return;
    }
    // Port 45123 gives 20000 + 5123 = 25123, so -p allows ports 25123 to 25222. The base always
    // falls between 20000 and 39999.
    const int passive = 20000 + FPort % 20000;
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    // -E: no anonymous logins; -H: no name look-ups; -u 1: the service account may log in.
    FProcess.start(QString::fromStdString(program),
                   {QStringLiteral("-S"), QStringLiteral("127.0.0.1,%1").arg(FPort), QStringLiteral("-l"),
                    QStringLiteral("puredb:%1").arg(QString::fromStdString(database)), QStringLiteral("-E"), QStringLiteral("-H"),
                    QStringLiteral("-u"), QStringLiteral("1"), QStringLiteral("-p"), QStringLiteral("%1:%2").arg(passive).arg(passive + 99)});
}

void TDebianFtpServer::StartProFtpd(const std::string& program, const std::string& listedMode)
{
    const passwd& account = *::getpwnam(ServiceAccount);
    FUser = "user";
    FPassword = "secret";
    // why: a fixed hash of "secret" (MD5 crypt, salt "zentu") spares the test a crypt library.
    const std::string passwords = FDir.Path() + "/passwd";
    const std::string groups = FDir.Path() + "/group";
    // Writes one passwd-style line: name, hash, uid, gid, empty comment, home (Root) and shell.
    // proftpd reads it through AuthUserFile, and RequireValidShell off keeps the shell from being
    // checked.
    std::ofstream(passwords) << FUser << ":$1$zentu$5tbUVCvC0ID1vGh5wWiuA.:" << account.pw_uid << ':' << account.pw_gid
                             << "::" << Root() << ":/bin/sh\n";
    // The group line gives the service account's gid a name with no members, so AuthGroupFile can
    // resolve the group.
    std::ofstream(groups) << ServiceAccount << ":x:" << account.pw_gid << ":\n";
    // why: proftpd refuses password files that others may read.
    ::chmod(passwords.c_str(), 0600);
    ::chmod(groups.c_str(), 0600);
    const int passive = 20000 + FPort % 20000;
    const std::string config = FDir.Path() + "/proftpd.conf";
    // A named stream is used here because the DirFakeMode line is appended only in some cases.
    std::ofstream file(config);
    // DefaultRoot ~ confines the user to its home, Root. AuthOrder limits logins to the private
    // password file.
    file << "ServerType standalone\nDefaultServer on\nDefaultAddress 127.0.0.1\nUseIPv6 off\nPort " << FPort << "\nUser "
         << ServiceAccount << "\nGroup " << ServiceAccount << "\nScoreboardFile " << FDir.Path() << "/scoreboard\nPidFile "
         << FDir.Path() << "/proftpd.pid\nDelayTable none\nWtmpLog off\nUseReverseDNS off\nTransferLog none\n"
         << "AuthOrder mod_auth_file.c\nAuthUserFile " << passwords << "\nAuthGroupFile " << groups
         << "\nRequireValidShell off\nDefaultRoot ~\nPassivePorts " << passive << ' ' << passive + 99
         << "\nUmask 022\nAllowOverwrite on\n";
    // With an empty listedMode no DirFakeMode line is added, so listings show the files' real
    // modes.
    if (!listedMode.empty())
        file << "DirFakeMode " << listedMode << '\n';
    // Closed explicitly so that the whole configuration is on disk before proftpd starts below.
    file.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // why: the unpacked proftpd needs the libraries unpacked beside it.
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), PeersFolder() + QStringLiteral("/usr/lib/x86_64-linux-gnu"));
    // The copied system environment is passed on, with only LD_LIBRARY_PATH replaced.
    FProcess.setProcessEnvironment(environment);
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    // -n: in the foreground, ended with the test.
    FProcess.start(QString::fromStdString(program), {QStringLiteral("-n"), QStringLiteral("-c"), QString::fromStdString(config)});
}

// Allows 10 s for the process to start. Then, for up to 10 s, it tries a connection with a 500 ms
// timeout followed by a 100 ms pause. A connection that succeeds proves the server is listening
// and is dropped at once, while a process that has ended stops the loop and gives false.
bool TDebianFtpServer::WaitListening()
{
    if (!FProcess.waitForStarted(10000))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000 && FProcess.state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(FPort));
        if (probe.waitForConnected(500)) {
            probe.abort();
            return true;
        }
        // Acts as a 100 ms pause that returns early when the server exits, so the loop condition
        // sees a crash at once.
        FProcess.waitForFinished(100);
    }
    return false;
}

// Truncates any existing file, and binary mode writes the bytes unchanged. The file is handed to
// the service account so the server, acting as that account, may replace it.
void TDebianFtpServer::WriteFile(const std::string& name, const std::string& bytes) const
{
    const std::string path = Root() + "/www/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    GiveTo(path, *::getpwnam(ServiceAccount));
}

std::string TDebianFtpServer::ReadFile(const std::string& name) const
{
    return ReadWholeFile(Root() + "/www/" + name);
}

// Lists plain files only, hidden ones included. std::sort orders them by byte value, so "B" comes
// before "a".
std::vector<std::string> TDebianFtpServer::FileNames() const
{
    std::vector<std::string> names;
    for (const QString& name : QDir(QString::fromStdString(Root() + "/www")).entryList(QDir::Files | QDir::Hidden))
        names.push_back(name.toStdString());
    std::sort(names.begin(), names.end());
    return names;
}
