// Private local copies of remote files.

#include "ftp/zuFTPLocalCopies.h"

#include "app/zuFolders.h"

#include "Platform/core/Exceptions.h"
#include "Platform/core/QtBridge.h"
#include "Platform/files/SystemFolders.h"
#include "Platform/text/Format.h"

#include <QDateTime>
#include <QDir>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// Throws the create error with the system's text for the given errno value.
[[noreturn]] void RaiseCreate(const std::string& name, int error)
{
    throw EFCreateError(Format("Cannot create file \"%s\". %s", {name, SysErrorMessage(error)}));
}

} // namespace

std::string LocalCopyName(std::string_view remoteName)
{
    // Keeps only the part after the last slash or backslash and drops NUL bytes, so "dir/a.txt"
    // gives "a.txt".
    const size_t cut = remoteName.find_last_of("/\\");
    std::string name(cut == std::string_view::npos ? remoteName : remoteName.substr(cut + 1));
    std::erase(name, '\0');
    // A name that would be empty or a folder reference, as from "x/" or "..", becomes "download".
    if (name.empty() || name == "." || name == "..")
        return "download";
    return name;
}

std::string FTPOldTextFolder()
{
    const std::string home = DataHomeFolderPath();
    // Empty when there is no data home; a TFTPLocalCopies built on that folder then throws in
    // Root.
    return home.empty() ? std::string() : home + "/Zentu/ftp-old-texts";
}

// The temporary form keeps its copies in a fresh folder under the system temp path, which
// QTemporaryDir removes together with the object.
TFTPLocalCopies::TFTPLocalCopies()
    : FTemporary(std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zentu-ftp-XXXXXX")))
{
}

TFTPLocalCopies::TFTPLocalCopies(std::string lastingFolder) : FLasting(std::move(lastingFolder))
{
    // Trailing slashes are removed, except for a lone "/": "/data/" becomes "/data", so that root
    // + "/" prefixes match in Release.
    while (FLasting.size() > 1 && FLasting.back() == '/')
        FLasting.pop_back();
}

TFTPLocalCopies::~TFTPLocalCopies() = default;

std::string TFTPLocalCopies::Folder() const
{
    // A temporary folder that could not be made yields an empty folder name.
    if (FTemporary)
        return FTemporary->isValid() ? StdStr(FTemporary->path()) : std::string();
    return FLasting;
}

std::string TFTPLocalCopies::Root()
{
    const std::string root = Folder();
    if (root.empty())
        throw EFCreateError(FTemporary ? "Cannot create a private temporary folder" : "There is no data folder to keep copies in");
    // A lasting root is created on each use because it may not exist yet; the temporary one
    // already exists.
    if (!FTemporary)
        if (const int error = MakePrivateFolders(root))
            throw EFCreateError(Format("Cannot create folder \"%s\". %s", {root, SysErrorMessage(error)}));
    return root;
}

std::string TFTPLocalCopies::NewCopy(std::string_view remoteName)
{
    const std::string name = LocalCopyName(remoteName);
    // why: a lasting copy is found again among others by the time it was made.
    const std::string stamp = FTemporary ? std::string()
                                         : StdStr(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-")));
    std::string pattern = Root() + "/" + stamp + "XXXXXX";
    std::vector<char> folder(pattern.begin(), pattern.end());
    folder.push_back('\0');
    // Each copy gets its own new folder. Two remote files with the same name therefore never
    // collide, and Release can remove the folder together with the file.
    if (!::mkdtemp(folder.data()))
        RaiseCreate(name, errno);
    const std::string path = std::string(folder.data()) + "/" + name;
    // O_EXCL and O_NOFOLLOW make the open fail rather than reuse an existing file or follow a
    // link, and the file starts empty with mode 0600. On failure the new folder is removed before
    // the throw.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        const int error = errno;
        ::rmdir(folder.data());
        RaiseCreate(path, error);
    }
    ::close(fd);
    return path;
}

std::string TFTPLocalCopies::SaveCopy(std::string_view remoteName, std::string_view bytes)
{
    const std::string path = NewCopy(remoteName);
    // Reopens the empty file that NewCopy made, this time for writing.
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        const int error = errno;
        Release(path);
        RaiseCreate(path, error);
    }
    size_t done = 0;
    int error = 0;
    // Writes in a loop because write may store fewer bytes than asked for. EINTR retries, and a
    // write of zero is reported as ENOSPC so the loop ends.
    while (done < bytes.size() && error == 0) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            error = written < 0 ? errno : ENOSPC;
        else
            done += static_cast<size_t>(written);
    }
    // why: a lasting copy must be on the disk before the server's file is touched.
    if (error == 0 && !FTemporary && ::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    // On any failure the partial copy and its folder are removed before the write error is thrown.
    if (error != 0) {
        Release(path);
        throw EWriteError(Format("Cannot write file \"%s\". %s", {path, SysErrorMessage(error)}));
    }
    return path;
}

void TFTPLocalCopies::Release(const std::string& path)
{
    const std::string root = Folder();
    // Paths outside this object's root are ignored, so a release never removes files that belong
    // elsewhere.
    if (root.empty() || path.compare(0, root.size() + 1, root + "/") != 0)
        return;
    // With root "/t", "/t/abc/f" removes the file and "/t/abc". "/t/abc/d/f" is left alone because
    // its folder holds another slash after the root.
    const size_t slash = path.rfind('/');
    const std::string folder = path.substr(0, slash);
    // Only a copy's own folder, one level below the root, is removed.
    if (folder.size() <= root.size() || folder.find('/', root.size() + 1) != std::string::npos)
        return;
    ::unlink(path.c_str());
    ::rmdir(folder.c_str());
}

TOldTextKeeper TFTPLocalCopies::KeeperFor(std::string remoteName)
{
    // Both functions capture this object, so the keeper must not be called after the object is
    // destroyed. The old text is saved under the remote file's name and later released by its
    // path.
    return {[this, remoteName = std::move(remoteName)](std::string_view oldText) { return SaveCopy(remoteName, oldText); },
            [this](const std::string& path) { Release(path); }};
}
