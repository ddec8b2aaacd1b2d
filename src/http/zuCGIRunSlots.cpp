// The interpreter slots of the CGI runner.

#include "http/zuCGIRunSlots.h"

#include <algorithm>
#include <optional>

void TCGIRunSlots::SetLimits(size_t running, size_t waiting)
{
    const std::lock_guard lock(FLock);
    // At least one run may go at once. A waiting limit of 0 makes Acquire return QueueFull
    // whenever no slot is free at once.
    FMaxRunning = std::max<size_t>(running, 1);
    FMaxWaiting = waiting;
    // A raised limit hands the new slots to queued waiters straight away.
    GrantWaiting();
    FChanged.notify_all();
}

size_t TCGIRunSlots::MaxRunning() const
{
    const std::lock_guard lock(FLock);
    return FMaxRunning;
}

size_t TCGIRunSlots::MaxWaiting() const
{
    const std::lock_guard lock(FLock);
    return FMaxWaiting;
}

size_t TCGIRunSlots::Running() const
{
    const std::lock_guard lock(FLock);
    return FRunning;
}

size_t TCGIRunSlots::Waiting() const
{
    const std::lock_guard lock(FLock);
    return FQueue.size();
}

void TCGIRunSlots::GrantWaiting()
{
    // Waiters are granted in queue order and counted as running at once. The loop stops at the
    // first point where no slot is free, so a later waiter never overtakes an earlier one.
    for (bool& granted : FQueue) {
        if (!SlotFree())
            return;
        if (!granted) {
            granted = true;
            ++FRunning;
        }
    }
}

TCGIRunSlots::TTurn TCGIRunSlots::Acquire(std::chrono::steady_clock::time_point deadline,
                                          const std::function<bool()>& cancelled)
{
    std::unique_lock lock(FLock);
    if (FClosed)
        return TTurn::Refused;
    // The direct grant is taken only when nobody queues, so a newcomer cannot jump ahead of
    // waiters.
    if (FQueue.empty() && SlotFree()) {
        ++FRunning;
        return TTurn::Granted;
    }
    if (FQueue.size() >= FMaxWaiting)
        return TTurn::QueueFull;
    const auto mine = FQueue.insert(FQueue.end(), false);
    const auto decide = [&]() -> std::optional<TTurn> {
        // invariant: a slot handed over counts as running already, so it is taken even when
        // the wait has just run out.
        if (*mine)
            return TTurn::Granted;
        if (FClosed)
            return TTurn::Refused;
        if (std::chrono::steady_clock::now() >= deadline)
            return TTurn::TimedOut;
        if (cancelled && cancelled())
            return TTurn::Cancelled;
        return std::nullopt;
    };
    std::optional<TTurn> turn;
    // why: a client's end wakes nobody, so it is looked at every few milliseconds.
    while (!(turn = decide()))
        FChanged.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(50)));
    // The entry leaves the queue whatever the outcome. With Granted it has already been counted in
    // FRunning, so the caller owns a slot and must Release it.
    FQueue.erase(mine);
    return *turn;
}

void TCGIRunSlots::Release()
{
    const std::lock_guard lock(FLock);
    // An unmatched Release leaves the count at zero instead of wrapping.
    if (FRunning > 0)
        --FRunning;
    GrantWaiting();
    FChanged.notify_all();
}

void TCGIRunSlots::Close()
{
    const std::lock_guard lock(FLock);
    FClosed = true;
    FChanged.notify_all();
}

void TCGIRunSlots::Open()
{
    const std::lock_guard lock(FLock);
    // Nothing waits while the slots are closed, so there is nobody to wake here.
    FClosed = false;
}

bool TCGIRunSlots::ReserveBody(std::int64_t bytes)
{
    const std::lock_guard lock(FLock);
    // The check is written as a subtraction so that the sum cannot overflow. For example, with a
    // limit of 100 and 90 held, 20 more gives 20 > 10 and is refused.
    if (bytes > MaxHeldBodyBytes - FHeldBodyBytes)
        return false;
    FHeldBodyBytes += bytes;
    return true;
}

void TCGIRunSlots::ReleaseBody(std::int64_t bytes)
{
    const std::lock_guard lock(FLock);
    FHeldBodyBytes -= bytes;
}

void TCGIRunSlots::SetMaxHeldAnswerBytes(std::int64_t bytes)
{
    const std::lock_guard lock(FLock);
    FMaxHeldAnswerBytes = std::max<std::int64_t>(bytes, 0);
    GrantWaiting();
    FChanged.notify_all();
}

std::int64_t TCGIRunSlots::MaxHeldAnswerBytes() const
{
    const std::lock_guard lock(FLock);
    return FMaxHeldAnswerBytes;
}

std::int64_t TCGIRunSlots::HeldAnswerBytes() const
{
    const std::lock_guard lock(FLock);
    return FHeldAnswerBytes;
}

size_t TCGIRunSlots::HeldAnswers() const
{
    const std::lock_guard lock(FLock);
    return FHeldAnswers;
}

void TCGIRunSlots::HoldAnswer()
{
    const std::lock_guard lock(FLock);
    ++FHeldAnswers;
}

bool TCGIRunSlots::ReserveAnswerBytes(std::int64_t bytes, bool beyond)
{
    const std::lock_guard lock(FLock);
    // With beyond set, the bytes are taken even past the limit. The held total may then exceed the
    // maximum, and every plain reservation of positive bytes is refused until enough is released.
    if (!beyond && bytes > FMaxHeldAnswerBytes - FHeldAnswerBytes)
        return false;
    FHeldAnswerBytes += bytes;
    return true;
}

void TCGIRunSlots::DropAnswer()
{
    const std::lock_guard lock(FLock);
    // Only the count drops here; the answer's bytes go back through ReleaseAnswerBytes.
    if (FHeldAnswers > 0)
        --FHeldAnswers;
}

void TCGIRunSlots::ReleaseAnswerBytes(std::int64_t bytes)
{
    const std::lock_guard lock(FLock);
    FHeldAnswerBytes -= bytes;
    // Returned answer bytes rerun GrantWaiting and wake the waiters, as Release and SetLimits do.
    GrantWaiting();
    FChanged.notify_all();
}
