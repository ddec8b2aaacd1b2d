#pragma once
// TCGIRunSlots: how many interpreters may run at once and how many requests may wait for one.
// A request that finds every slot taken waits its turn in order of arrival; one that finds
// the queue full is turned away at once. Also the memory that request bodies and the answers
// waiting for their clients hold.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>

class TCGIRunSlots {
public:
    enum class TTurn { Granted, QueueFull, TimedOut, Cancelled, Refused };

    void SetLimits(size_t running, size_t waiting);
    size_t MaxRunning() const;
    size_t MaxWaiting() const;
    size_t Running() const;
    size_t Waiting() const;

    // Takes a slot, waiting for one until `deadline`; `cancelled` is asked now and then while
    // waiting (a client that has gone). Every Granted is followed by one Release.
    TTurn Acquire(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& cancelled);
    void Release();

    // Turns every waiting request and every later one away (Refused) until Open.
    void Close();
    void Open();

    // Answers whose run is over and that wait for their clients; none holds a slot. What of
    // their output waits in memory is bounded together: ReserveAnswerBytes takes room for it
    // without waiting (false when the bound leaves too little), or, `beyond` the bound, for an
    // answer whose output can wait nowhere else; while the bound is passed so, no slot is
    // granted. Every HoldAnswer is followed by one DropAnswer, every reservation by its
    // release.
    static constexpr std::int64_t DefaultMaxHeldAnswerBytes = std::int64_t(256) << 20;
    void SetMaxHeldAnswerBytes(std::int64_t bytes);
    std::int64_t MaxHeldAnswerBytes() const;
    std::int64_t HeldAnswerBytes() const;
    size_t HeldAnswers() const;
    void HoldAnswer();
    void DropAnswer();
    bool ReserveAnswerBytes(std::int64_t bytes, bool beyond);
    void ReleaseAnswerBytes(std::int64_t bytes);

    // The request bodies taken whole before their run may hold this many bytes at once.
    static constexpr std::int64_t MaxHeldBodyBytes = std::int64_t(1) << 30;
    // Room for a body of `bytes` until ReleaseBody; false when the bodies held leave too
    // little.
    bool ReserveBody(std::int64_t bytes);
    void ReleaseBody(std::int64_t bytes);

private:
    // invariant: called with FLock held.
    void GrantWaiting();
    bool SlotFree() const { return FRunning < FMaxRunning && FHeldAnswerBytes <= FMaxHeldAnswerBytes; }

    mutable std::mutex FLock;
    std::condition_variable FChanged;
    // One entry per waiting request, oldest first: true once a slot was handed to it.
    std::list<bool> FQueue;
    size_t FRunning = 0;
    size_t FMaxRunning = 8;
    size_t FMaxWaiting = 64;
    bool FClosed = false;
    std::int64_t FHeldBodyBytes = 0;
    size_t FHeldAnswers = 0;
    std::int64_t FHeldAnswerBytes = 0;
    std::int64_t FMaxHeldAnswerBytes = DefaultMaxHeldAnswerBytes;
};

// Holds a granted slot until it goes or gives it back.
class TCGIRunSlot {
public:
    explicit TCGIRunSlot(TCGIRunSlots& owner) : FSlots(owner) {}
    ~TCGIRunSlot() { Release(); }
    TCGIRunSlot(const TCGIRunSlot&) = delete;
    TCGIRunSlot& operator=(const TCGIRunSlot&) = delete;
    void Release()
    {
        if (FHeld)
            FSlots.Release();
        FHeld = false;
    }

private:
    TCGIRunSlots& FSlots;
    bool FHeld = true;
};

// An answer that waits for its client, counted while it lives, with the room it holds in
// memory.
class TCGIHeldAnswer {
public:
    explicit TCGIHeldAnswer(TCGIRunSlots& owner) : FSlots(owner) { FSlots.HoldAnswer(); }
    ~TCGIHeldAnswer()
    {
        FSlots.ReleaseAnswerBytes(FBytes);
        FSlots.DropAnswer();
    }
    TCGIHeldAnswer(const TCGIHeldAnswer&) = delete;
    TCGIHeldAnswer& operator=(const TCGIHeldAnswer&) = delete;
    // Room for `bytes` more in memory; false when the bound leaves too little. `beyond` takes
    // it all the same.
    bool Reserve(std::int64_t bytes, bool beyond = false)
    {
        if (!FSlots.ReserveAnswerBytes(bytes, beyond))
            return false;
        FBytes += bytes;
        return true;
    }
    // Gives back the room of `bytes` that have left memory.
    void Release(std::int64_t bytes)
    {
        bytes = std::min(bytes, FBytes);
        FSlots.ReleaseAnswerBytes(bytes);
        FBytes -= bytes;
    }

private:
    TCGIRunSlots& FSlots;
    std::int64_t FBytes = 0;
};

// Holds room for a request body while it lives, growing as the body's bytes arrive.
class TCGIBodyRoom {
public:
    explicit TCGIBodyRoom(TCGIRunSlots& owner) : FSlots(owner) {}
    ~TCGIBodyRoom() { FSlots.ReleaseBody(FBytes); }
    TCGIBodyRoom(const TCGIBodyRoom&) = delete;
    TCGIBodyRoom& operator=(const TCGIBodyRoom&) = delete;
    // Room for `bytes` more; false when the bodies held leave too little.
    bool Add(std::int64_t bytes)
    {
        if (!FSlots.ReserveBody(bytes))
            return false;
        FBytes += bytes;
        return true;
    }
    std::int64_t Bytes() const { return FBytes; }

private:
    TCGIRunSlots& FSlots;
    std::int64_t FBytes = 0;
};
