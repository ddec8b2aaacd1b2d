#pragma once
// A stream whose size is a hint, as a file that grows while it is read or a procfs file that
// reports none: it reports `reportedSize` and gives its bytes at most `step` at a time.

#include "Platform/files/Streams.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

class THintedSizeStream : public TStream {
public:
    THintedSizeStream(std::string data, std::int64_t reportedSize,
                      std::int64_t step = std::numeric_limits<std::int64_t>::max())
        : FData(std::move(data)), FReportedSize(reportedSize), FStep(step)
    {
    }
    std::int64_t Read(void* buffer, std::int64_t count) override
    {
        const auto n = std::min({count, FStep, static_cast<std::int64_t>(FData.size()) - FPosition});
        std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
        FPosition += n;
        return n;
    }
    std::int64_t Write(const void*, std::int64_t) override { return 0; }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin) override { return FPosition = offset; }
    std::int64_t Size() override { return FReportedSize; }
    void SetSize(std::int64_t) override {}
    bool ExactSize() const override { return false; }

private:
    std::string FData;
    std::int64_t FReportedSize;
    std::int64_t FStep;
    std::int64_t FPosition = 0;
};
