#pragma once
// Counts the durable rewrites of a file: each writes a temporary file and renames it over the
// file.

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <string>

class TRewriteCount {
public:
    explicit TRewriteCount(const std::string& fileName) : FHandle(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        const size_t slash = fileName.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : fileName.substr(0, slash + 1);
        FName = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
        if (FHandle >= 0 && ::inotify_add_watch(FHandle, folder.c_str(), IN_MOVED_FROM | IN_MOVED_TO) < 0) {
            ::close(FHandle);
            FHandle = -1;
        }
    }
    TRewriteCount(const TRewriteCount&) = delete;
    TRewriteCount& operator=(const TRewriteCount&) = delete;
    ~TRewriteCount()
    {
        if (FHandle >= 0)
            ::close(FHandle);
    }

    bool Watching() const { return FHandle >= 0; }

    // The rewrites since the count began; the kernel queues each event before the write returns.
    int Count()
    {
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t n = FHandle >= 0 ? ::read(FHandle, buffer, sizeof buffer) : -1;
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                inotify_event event {};
                std::memcpy(&event, buffer + at, sizeof event);
                const char* name = buffer + at + sizeof event;
                // why: the kernel merges an event into an unread one just like it, so renames
                // to the same name are told apart by the temporary names they come from.
                if ((event.mask & IN_MOVED_TO) != 0 && event.len > 0 && FName == name)
                    ++FCount;
                at += static_cast<ssize_t>(sizeof event + event.len);
            }
        }
        return FCount;
    }

private:
    int FHandle;
    std::string FName;
    int FCount = 0;
};
