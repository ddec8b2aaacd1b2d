#pragma once
// TProgressStream: a stream over another one that tells a listener how far reading has got after
// every read. Everything else goes to the stream beneath; the listener may raise to end the read.

#include "Platform/files/Streams.h"

#include <cstdint>
#include <functional>

class TProgressStream : public TStream {
public:
    // Gets the position after a read that moved bytes.
    using TOnRead = std::function<void(std::int64_t position)>;

    // `inner` must outlive the wrapper; reading starts from its current position.
    TProgressStream(TStream& inner, TOnRead onRead);

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return FInner.Size(); }
    void SetSize(std::int64_t newSize) override { FInner.SetSize(newSize); }

    int LastError() const override { return FInner.LastError(); }
    bool ExactSize() const override { return FInner.ExactSize(); }
    [[noreturn]] void RaiseReadError(int error) const override;
    [[noreturn]] void RaiseWriteError(int error) const override;

private:
    TStream& FInner;
    TOnRead FOnRead;
    // why: asking the stream beneath for its position would cost a system call per read.
    std::int64_t FPosition;
};
