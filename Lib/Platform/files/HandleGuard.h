#pragma once
// THandleGuard: closes a file handle when it goes out of scope.

#include <unistd.h>

class THandleGuard {
public:
    explicit THandleGuard(int handle) : FHandle(handle) {}
    ~THandleGuard()
    {
        if (FHandle >= 0)
            ::close(FHandle);
    }
    THandleGuard(const THandleGuard&) = delete;
    THandleGuard& operator=(const THandleGuard&) = delete;
    int Get() const { return FHandle; }
    // Hands the handle over; the guard closes nothing then.
    int Release()
    {
        const int handle = FHandle;
        FHandle = -1;
        return handle;
    }

private:
    int FHandle;
};
