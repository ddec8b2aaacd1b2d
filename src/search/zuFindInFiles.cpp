#include "search/zuFindInFiles.h"

#include "http/zuHttpPaths.h"

#include "Platform/files/FileNames.h"
#include "Platform/text/TextUtils.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <iterator>
#include <sched.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>

namespace {

// Thrown through the searcher when the run is aborted inside a file.
struct TRunAborted {};

} // namespace

std::vector<std::string> SplitMasks(std::string_view text)
{
    std::vector<std::string> masks;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of(",;", start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string mask = Trim(text.substr(start, end - start));
        if (!mask.empty())
            masks.push_back(std::move(mask));
        start = end + 1;
    }
    return masks;
}

bool MatchesFileMask(std::string_view name, std::string_view mask)
{
    // why: the masks keep their meaning from where they come from, where "*.*" names every file,
    // also one without a dot.
    return mask == "*.*" || MatchesMask(name, mask);
}

unsigned TFindInFiles::DefaultThreads()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    unsigned cores = ::sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<unsigned>(CPU_COUNT(&set)) : 0;
    // More cores than the set holds, or no affinity to be had.
    if (cores == 0)
        cores = std::max(std::thread::hardware_concurrency(), 1u);
    // why: the searching thread walks the folders and hands the hits on; where cores are many it
    // keeps one, as a thread that waits for it holds up every worker.
    return cores > 2 ? cores - 1 : cores;
}

TFindInFiles::TFindInFiles(const std::string& searchText, TSearchOptions options, unsigned threads)
    : FSearchText(searchText), FOptions(options)
{
    // The text is checked here, before any file.
    MakeSearcher();
    FMaxThreads = threads > 0 ? threads : DefaultThreads();
    FLastYield = std::chrono::steady_clock::now();
}

TFindInFiles::~TFindInFiles()
{
    {
        const std::lock_guard lock(FLock);
        FAborted = true;
        FStopping = true;
        FQueue.clear();
    }
    FWork.notify_all();
    for (std::thread& thread : FThreads)
        thread.join();
}

std::unique_ptr<TSearcher> TFindInFiles::MakeSearcher() const
{
    auto searcher = std::make_unique<TSearcher>();
    searcher->SetBufSize(30000);
    searcher->SetOptions(FOptions);
    searcher->SetPattern(FSearchText);
    return searcher;
}

void TFindInFiles::Work()
{
    std::unique_ptr<TSearcher> searcher = MakeSearcher();
    TJob* job = nullptr;
    std::vector<TSearchResult> batch;
    auto lastPass = std::chrono::steady_clock::now();
    // Hands the hits found so far to the searching thread, which shows them while the file's
    // search goes on.
    const auto pass = [this, &job, &batch, &lastPass](bool done) {
        const std::lock_guard lock(FLock);
        if (job->Hits.empty())
            job->Hits = std::move(batch);
        else
            std::move(batch.begin(), batch.end(), std::back_inserter(job->Hits));
        batch.clear();
        job->Done = done;
        lastPass = std::chrono::steady_clock::now();
        // invariant: while the searching thread waits, it does not change the list of jobs.
        if (FWaitingFront == job || FWaitingLast == job)
            FJobDone.notify_one();
    };
    searcher->OnFound = [&](TSearcher&, int lineNo, std::string_view line, int sPos, int ePos) {
        if (FAborted)
            throw TRunAborted();
        batch.push_back(MakeSearchResult(lineNo, line, sPos, ePos));
        if (batch.size() >= HitBatch || std::chrono::steady_clock::now() - lastPass >= HitPassInterval)
            pass(false);
    };
    std::unique_lock lock(FLock);
    while (!FStopping) {
        if (FQueue.empty()) {
            ++FIdleThreads;
            FWork.wait(lock);
            --FIdleThreads;
            continue;
        }
        job = FQueue.front();
        FQueue.pop_front();
        // why: the threads wake each other in turn, so that queuing a file wakes one at most.
        const bool more = !FQueue.empty() && FIdleThreads > 0;
        lock.unlock();
        if (more)
            FWork.notify_one();
        // invariant: until it is marked done, a job is this thread's alone, but for its hits.
        lastPass = std::chrono::steady_clock::now();
        try {
            searcher->SetFileName(job->FileName);
            searcher->Execute();
        } catch (const TRunAborted&) {
        } catch (const std::exception& e) {
            job->Failed = true;
            job->Failure = e.what();
        }
        // why: the file's bytes are not kept while the search goes on.
        searcher->SetFileName("");
        pass(true);
        lock.lock();
    }
}

void TFindInFiles::Enqueue(std::unique_ptr<TJob> job)
{
    bool wake = false;
    {
        const std::lock_guard lock(FLock);
        TJob& queued = *FJobs.emplace_back(std::move(job));
        if (!queued.Done) {
            FQueue.push_back(&queued);
            // why: one thread more only when every thread is busy; a new thread costs more
            // than a wait for a file.
            if (FIdleThreads == 0 && FThreads.size() < FMaxThreads) {
                try {
                    FThreads.emplace_back([this] { Work(); });
                } catch (const std::system_error& e) {
                    if (FThreads.empty()) {
                        FQueue.pop_back();
                        queued.Failed = true;
                        queued.Failure = e.what();
                        queued.Done = true;
                    }
                }
            }
            // why: a wake for every file costs a switch of threads per file; one wake per batch
            // is enough, as a woken thread wakes the next while files are left.
            wake = FIdleThreads > 0 && FQueue.size() >= WakeBatch;
        }
    }
    if (wake)
        FWork.notify_one();
    // Memory stays bounded: the walk waits while too many files are searched ahead.
    while (!FAborted && FJobs.size() >= MaxPendingJobs)
        Deliver(TDeliver::dlFront);
    Deliver(TDeliver::dlReady);
}

void TFindInFiles::WakeWorkers()
{
    bool wake;
    {
        const std::lock_guard lock(FLock);
        wake = FIdleThreads > 0 && !FQueue.empty();
    }
    if (wake)
        FWork.notify_one();
}

void TFindInFiles::WaitForFront()
{
    WakeWorkers();
    std::unique_lock lock(FLock);
    const TJob& front = *FJobs.front();
    // why: waking for every finished file costs a switch of threads per file; the files queued
    // right behind the front end soon after it and are handed on with it.
    const TJob& last = *FJobs[std::min(FJobs.size(), DeliverBatch) - 1];
    const auto ready = [&front, &last] { return (front.Done && last.Done) || (!front.Done && !front.Hits.empty()); };
    if (!ready()) {
        FWaitingFront = &front;
        FWaitingLast = &last;
        FJobDone.wait_for(lock, YieldInterval, ready);
        FWaitingFront = FWaitingLast = nullptr;
    }
}

void TFindInFiles::HandOn(const std::string& fileName, std::vector<TSearchResult>& hits)
{
    for (size_t i = 0; i < hits.size() && !FAborted; ++i) {
        if (OnHit)
            OnHit(fileName, std::move(hits[i]));
        // why: a file with a million hits is handed on in steps the window can draw between.
        if (i % HitBatch == HitBatch - 1)
            Yield();
    }
    hits.clear();
}

void TFindInFiles::Deliver(TDeliver how)
{
    std::vector<TSearchResult> hits;
    while (!FJobs.empty() && !FAborted) {
        TJob& front = *FJobs.front();
        bool done;
        {
            const std::lock_guard lock(FLock);
            done = front.Done;
            hits.swap(front.Hits);
        }
        HandOn(front.FileName, hits);
        if (!done) {
            if (how == TDeliver::dlReady || FAborted)
                break;
            // why: batches may come faster than the yield interval, each too small to yield.
            WaitForFront();
            Yield();
            continue;
        }
        const std::unique_ptr<TJob> job = std::move(FJobs.front());
        FJobs.pop_front();
        if (job->Failed)
            FSkipped.emplace_back(job->FileName, job->Failure);
        else
            ++FFilesSearched;
        if (how == TDeliver::dlFront)
            break;
        // Workers can finish many files while the GUI thread waits; handing them all over in
        // one burst would leave Escape unanswered until the last hit is shown.
        Yield();
    }
    Yield();
}

void TFindInFiles::Yield()
{
    if (FAborted)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - FLastYield < YieldInterval)
        return;
    FLastYield = now;
    if (OnYield)
        OnYield();
}

void TFindInFiles::EnqueueFailure(const std::string& name, const std::string& reason)
{
    auto job = std::make_unique<TJob>();
    job->FileName = name;
    job->Failed = true;
    job->Failure = reason;
    job->Done = true;
    Enqueue(std::move(job));
}

void TFindInFiles::SkipFile(const std::string& name)
{
    EnqueueFailure(name, "no file");
    Deliver(TDeliver::dlAll);
}

void TFindInFiles::SearchFile(const std::string& fileName)
{
    if (FAborted)
        return;
    auto job = std::make_unique<TJob>();
    job->FileName = fileName;
    Enqueue(std::move(job));
    Deliver(TDeliver::dlAll);
}

void TFindInFiles::SearchFolder(const std::string& folder, const std::vector<std::string>& masks, bool recurse)
{
    std::vector<TFolderId> path;
    Walk(IncludeTrailingPathDelimiter(folder), masks, recurse, path);
    Deliver(TDeliver::dlAll);
}

void TFindInFiles::Walk(const std::string& folder, const std::vector<std::string>& masks, bool recurse,
                        std::vector<TFolderId>& path)
{
    struct stat st {};
    std::unique_ptr<DIR, int (*)(DIR*)> dir(nullptr, ::closedir);
    if (::stat(folder.c_str(), &st) == 0)
        dir.reset(::opendir(folder.c_str()));
    if (!dir) {
        EnqueueFailure(folder, SysErrorMessage(errno));
        return;
    }
    std::vector<std::string> folders;
    std::vector<std::string> files;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat target {};
            if (::stat((folder + entry->d_name).c_str(), &target) != 0)
                type = DT_REG; // a broken link: its search reports why it cannot be read
            else
                type = S_ISDIR(target.st_mode) ? DT_DIR : S_ISREG(target.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR)
            folders.emplace_back(name);
        else if (type == DT_REG)
            files.emplace_back(name);
    }
    // why: a deep tree would otherwise hold one open folder per level.
    dir.reset();
    Deliver(TDeliver::dlReady);
    path.push_back({st.st_dev, st.st_ino});

    if (recurse) {
        for (const std::string& name : folders) {
            if (FAborted)
                break;
            const std::string sub = folder + name + '/';
            struct stat subStat {};
            if (::stat(sub.c_str(), &subStat) == 0 &&
                std::find(path.begin(), path.end(), TFolderId{subStat.st_dev, subStat.st_ino}) != path.end())
                continue;
            Walk(sub, masks, recurse, path);
        }
    }
    std::vector<bool> taken(files.size(), false);
    for (const std::string& mask : masks) {
        for (size_t i = 0; i < files.size() && !FAborted; ++i) {
            if (taken[i] || !MatchesFileMask(files[i], mask))
                continue;
            taken[i] = true;
            auto job = std::make_unique<TJob>();
            job->FileName = folder + files[i];
            Enqueue(std::move(job));
        }
    }
    WakeWorkers();
    path.pop_back();
}
