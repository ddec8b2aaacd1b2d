#pragma once
// File systems that keep no birth time, mounted for one test: an ext4 image made with 128-byte
// inodes on a loop device, an overlay whose layers lie on such an image, and a FUSE mount
// (bindfs) of one. Mounting needs root and a sandbox that allows it; where it is refused, Path()
// is "" and Why() says what refused it.

#include "support/TempDir.h"

#include <string>
#include <vector>

enum class TScratchKind { Ext4SmallInodes, OverlayOnExt4, FuseOnExt4 };

class TScratchFileSystem {
public:
    explicit TScratchFileSystem(TScratchKind kind);
    ~TScratchFileSystem();
    TScratchFileSystem(const TScratchFileSystem&) = delete;
    TScratchFileSystem& operator=(const TScratchFileSystem&) = delete;

    // The folder to work in, open to every user; "" when it could not be mounted.
    const std::string& Path() const { return FPath; }
    const std::string& Why() const { return FWhy; }
    std::string File(const std::string& name) const { return FPath + "/" + name; }

private:
    // Mounts the ext4 image; false (with FWhy) when that is refused.
    bool MountImage();
    // Runs a mounting program; false (with FWhy) when it fails.
    bool Run(const std::string& program, const std::vector<std::string>& arguments);

    TempDir FBase;
    std::vector<std::string> FMounts; // innermost last
    std::string FPath;
    std::string FWhy;
};

// A short name of the kind, for a test's trace.
const char* ScratchKindName(TScratchKind kind);
