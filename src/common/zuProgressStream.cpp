// The stream that reports how far reading has got.

#include "common/zuProgressStream.h"

#include <utility>

TProgressStream::TProgressStream(TStream& inner, TOnRead onRead)
    : FInner(inner), FOnRead(std::move(onRead)), FPosition(inner.Position())
{
}

std::int64_t TProgressStream::Read(void* buffer, std::int64_t count)
{
    const std::int64_t read = FInner.Read(buffer, count);
    if (read > 0) {
        FPosition += read;
        if (FOnRead)
            FOnRead(FPosition);
    }
    return read;
}

std::int64_t TProgressStream::Write(const void* buffer, std::int64_t count)
{
    const std::int64_t written = FInner.Write(buffer, count);
    if (written > 0)
        FPosition += written;
    return written;
}

std::int64_t TProgressStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    FPosition = FInner.Seek(offset, origin);
    return FPosition;
}

// why: the compiler does not see that a call through the base never returns; the base's own
// error follows for it, and is never reached.
void TProgressStream::RaiseReadError(int error) const
{
    FInner.RaiseReadError(error);
    TStream::RaiseReadError(error);
}

void TProgressStream::RaiseWriteError(int error) const
{
    FInner.RaiseWriteError(error);
    TStream::RaiseWriteError(error);
}
