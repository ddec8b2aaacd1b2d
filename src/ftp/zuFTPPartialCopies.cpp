// Left-over parts of broken downloads.

#include "ftp/zuFTPPartialCopies.h"

#include "Platform/core/QtBridge.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Loops because write may store fewer bytes than asked. EINTR retries the same call; a result of 0
// or any other error gives false, leaving part of the bytes written.
bool WriteAll(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

} // namespace

TFTPPartialCopies::TFTPPartialCopies(std::string folder) : FFolder(std::move(folder)) {}

// The key is the account's GUID text, a newline and the path. Its SHA-256 in hex gives 64
// characters, then a "-"; the caller appends the stamp. Every stamp of one file shares this stem,
// which Drop relies on.
std::string TFTPPartialCopies::Stem(const TGUID& account, const std::string& remotePath) const
{
    // why: a hash, not the remote name: nothing the server names can lead a copy elsewhere.
    const QByteArray key = QByteArray::fromStdString(GUIDToString(account) + "\n" + remotePath);
    return FFolder + "/" + QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().toStdString() + "-";
}

std::string TFTPPartialCopies::Read(const TGUID& account, const std::string& remotePath, const std::string& stamp) const
{
    if (FFolder.empty())
        return {};
    const std::string path = Stem(account, remotePath) + stamp;
    // O_NOFOLLOW makes the open fail on a symbolic link, which reads as nothing kept.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return {};
    std::string bytes;
    struct stat info {};
    // Anything but a regular file reads as empty. A read that ends early keeps the bytes got so
    // far, and the resize below trims the rest.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        bytes.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += static_cast<size_t>(got);
        }
        bytes.resize(done);
    }
    ::close(fd);
    return bytes;
}

void TFTPPartialCopies::Keep(const TGUID& account, const std::string& remotePath, const std::string& stamp,
                             std::string_view bytes)
{
    // Dropping first removes copies under any older stamp, even when the bytes are empty or the
    // keep below fails.
    Drop(account, remotePath);
    if (FFolder.empty() || bytes.empty() || !QDir().mkpath(QStr(FFolder)))
        return;
    ::chmod(FFolder.c_str(), 0700);
    // The folder is set to mode 0700 on each keep, even when it already existed.
    const std::string path = Stem(account, remotePath) + stamp;
    std::string pattern = path + ".XXXXXX";
    std::vector<char> aside(pattern.begin(), pattern.end());
    aside.push_back('\0');
    // mkostemp replaces the six X's with a unique name and creates the file only if nothing is at
    // that name, readable by the user alone.
    const int fd = ::mkostemp(aside.data(), O_CLOEXEC);
    if (fd < 0)
        return;
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    ::close(fd);
    // rename swaps the finished file in whole. When writing, syncing or renaming fails, the aside
    // file is unlinked so nothing partial remains.
    if (!written || ::rename(aside.data(), path.c_str()) != 0)
        ::unlink(aside.data());
}

void TFTPPartialCopies::Drop(const TGUID& account, const std::string& remotePath)
{
    if (FFolder.empty())
        return;
    const std::string stem = Stem(account, remotePath);
    // The pattern is the stem without the folder and "/", plus "*". This matches the file's copies
    // under every stamp and also aside files left by a keep that was interrupted.
    const QString prefix = QStr(stem.substr(FFolder.size() + 1));
    const QDir folder(QStr(FFolder));
    for (const QString& name : folder.entryList({prefix + QStringLiteral("*")}, QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(folder.filePath(name));
}
