#pragma once
// Debian's own FTP servers for the tests, each started by the test on 127.0.0.1 with a
// configuration and a user of its own in a temporary folder, and ended with the test: vsftpd
// (anonymous logins that may write, and read the files they own that others may not read, its
// ASCII settings left at Debian's defaults), pure-ftpd (a virtual user "user" / "secret" in a
// private password database) and proftpd (the same user in a private password file). All run
// as root, and serve as the system account "daemon", which every Debian system has.
//
// vsftpd and pure-ftpd conflict, so a system has at most one of them installed; `make test`
// unpacks pure-ftpd and proftpd without installing them (.ci/install-test-peers) into
// /opt/zentu-test-peers, or $ZENTU_TEST_PEERS. A server that is not there cannot start and says
// why (SkipReason).

#include "support/TempDir.h"

#include <QProcess>

#include <memory>
#include <string>
#include <vector>

enum class TDebianFtpKind { vsftpd, pureftpd, proftpd };

class TDebianFtpServer {
public:
    // The server over a new home folder; check SkipReason before use. proftpd lists every file
    // with listedMode (as "0644") where one is given, whatever the file's real mode.
    explicit TDebianFtpServer(TDebianFtpKind kind, const std::string& listedMode = {});
    ~TDebianFtpServer();
    TDebianFtpServer(const TDebianFtpServer&) = delete;
    TDebianFtpServer& operator=(const TDebianFtpServer&) = delete;

    // Why the server cannot run here; empty when it runs.
    const std::string& SkipReason() const { return FSkipReason; }
    int Port() const { return FPort; }
    const std::string& User() const { return FUser; }
    const std::string& Password() const { return FPassword; }

    // Files of the folder "/www" of the server, which the server's account may replace.
    void WriteFile(const std::string& name, const std::string& bytes) const;
    std::string ReadFile(const std::string& name) const;
    // The full local name of a file of "/www" (the folder itself for "").
    std::string FilePath(const std::string& name) const { return Root() + "/www/" + name; }
    // The names of the files in "/www", in name order.
    std::vector<std::string> FileNames() const;

    // The name of a kind, as the tests show it.
    static const char* Name(TDebianFtpKind kind);

private:
    std::string Root() const { return FDir.Path() + "/root"; }
    void StartVsftpd(const std::string& program);
    void StartPureFtpd(const std::string& program);
    void StartProFtpd(const std::string& program, const std::string& listedMode);
    // Waits until the port takes connections; false when the process ended first.
    bool WaitListening();

    TempDir FDir;
    QProcess FProcess;
    int FPort = 0;
    std::string FUser;
    std::string FPassword;
    std::string FSkipReason;
};
