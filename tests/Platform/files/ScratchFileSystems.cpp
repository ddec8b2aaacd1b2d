/*
 * Mounts a scratch file system for one test. The constructor first checks for root, then formats
 * and loop-mounts an ext4 image with 128-byte inodes inside the temporary folder FBase. For the
 * overlay or FUSE kind it mounts a second layer over folders on that image, and finally makes a
 * work folder open to every user, whose path becomes FPath. Each mount that succeeds is pushed
 * onto FMounts, and the destructor unmounts them newest first, so an upper mount goes before the
 * image under it. Any refusal stops the constructor with FWhy set and FPath left empty.
 */
#include "Platform/files/ScratchFileSystems.h"

#include "support/ConsumerTools.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 64 << 20 is 64 MiB; ftruncate makes the image this size without writing its blocks.
constexpr off_t ImageBytes = 64 << 20;

} // namespace

// Falls back to "" for a value outside the three kinds.
const char* ScratchKindName(TScratchKind kind)
{
    switch (kind) {
    case TScratchKind::Ext4SmallInodes: return "ext4 with 128-byte inodes";
    case TScratchKind::OverlayOnExt4: return "an overlay on it";
    case TScratchKind::FuseOnExt4: return "a FUSE mount of it (bindfs)";
    }
    return "";
}

TScratchFileSystem::TScratchFileSystem(TScratchKind kind)
{
    // Checked before anything is created, so without root no image is made at all.
    if (::geteuid() != 0) {
        FWhy = "mounting a file system needs root";
        return;
    }
    if (!MountImage())
        return;
    const std::string ext4 = FBase.File("ext4");
    std::string path;
    switch (kind) {
    case TScratchKind::Ext4SmallInodes: path = ext4 + "/work"; break;
    case TScratchKind::OverlayOnExt4: {
        // The results of these mkdir calls are not checked; a missing layer folder shows up as a
        // failed mount below.
        for (const char* layer : {"/lower", "/upper", "/layers-work"})
            ::mkdir((ext4 + layer).c_str(), 0755);
        path = FBase.File("overlay");
        ::mkdir(path.c_str(), 0755);
        const std::string options = "lowerdir=" + ext4 + "/lower,upperdir=" + ext4 + "/upper,workdir=" + ext4 + "/layers-work";
        if (::mount("overlay", path.c_str(), "overlay", 0, options.c_str()) != 0) {
            FWhy = std::string("an overlay cannot be mounted here: ") + std::strerror(errno);
            return;
        }
        // Pushed only after the mount succeeds, so the destructor unmounts only what is really
        // mounted.
        FMounts.push_back(path);
        // The work folder lies inside the overlay, so the test's writes pass through it into the
        // upper layer.
        path += "/work";
        break;
    }
    case TScratchKind::FuseOnExt4: {
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            FWhy = "there is no /dev/fuse here";
            return;
        }
        ::mkdir((ext4 + "/under").c_str(), 0755);
        path = FBase.File("fuse");
        ::mkdir(path.c_str(), 0755);
        // Run has already set FWhy when it returns false.
        if (!Run("/usr/bin/bindfs", {ext4 + "/under", path}))
            return;
        FMounts.push_back(path);
        path += "/work";
        break;
    }
    }
    // The chmod is needed because the process umask can clear bits from the 0777 given to mkdir.
    if (::mkdir(path.c_str(), 0777) != 0 || ::chmod(path.c_str(), 0777) != 0) {
        FWhy = "cannot make " + path + ": " + std::strerror(errno);
        return;
    }
    FPath = path;
}

TScratchFileSystem::~TScratchFileSystem()
{
    // Newest first: the image cannot be unmounted while an overlay or FUSE mount on it is still
    // there. If a plain unmount fails, for example because the mount is busy, it is detached
    // lazily instead.
    for (auto mount = FMounts.rbegin(); mount != FMounts.rend(); ++mount)
        if (::umount2(mount->c_str(), 0) != 0)
            ::umount2(mount->c_str(), MNT_DETACH);
}

bool TScratchFileSystem::MountImage()
{
    // why: the folders above the mounts must let another user through, as the tests act as one.
    ::chmod(FBase.Path().c_str(), 0755);
    const std::string image = FBase.File("ext4.img");
    // O_EXCL makes this fail if the image already exists in FBase, rather than reuse it.
    const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::ftruncate(fd, ImageBytes) != 0) {
        FWhy = "cannot make the image: " + std::string(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    const std::string ext4 = FBase.File("ext4");
    ::mkdir(ext4.c_str(), 0755);
    // The || stops early, so mount only runs once mkfs has succeeded; -F lets mkfs format a
    // regular file.
    if (!Run("/usr/sbin/mkfs.ext4", {"-q", "-F", "-I", "128", image}) || !Run("/usr/bin/mount", {"-o", "loop", image, ext4}))
        return false;
    FMounts.push_back(ext4);
    ::chmod(ext4.c_str(), 0755);
    return true;
}

bool TScratchFileSystem::Run(const std::string& program, const std::vector<std::string>& arguments)
{
    const TToolResult result = RunTool(program, arguments);
    if (result.ExitCode == 0)
        return true;
    // The tool's error output becomes the reason a test reports when it is skipped.
    FWhy = program + " refused: " + result.Errors;
    return false;
}
