// Start-up of the IDE, in two benchmarks; each start is a new process on a fresh profile, and the
// kinds compared alternate so that drift of the machine hits both alike.
// - Docked against plain: time to the first painted main window (zentu_startup_probe) with the
//   tool windows docked against the same start with docking off; the docking adds at most 30%.
// - Against Geany: the whole program (zentupad) and Geany on the X display of DISPLAY (an Xvfb),
//   each with fresh settings: the time until its first window is mapped (at most Geany's), its
//   peak memory once started (at most 1.3 times Geany's), and how many windows it mapped on the
//   way (one: no tool window flashes). Skipped without DISPLAY or without geany on the PATH.
// Usage: bench_startup [--benchmark_... options]; the probe runs on QT_QPA_PLATFORM (offscreen
// when unset).

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr double AllowedRatio = 1.30;
constexpr double AllowedTimeAgainstGeany = 1.0;
constexpr double AllowedMemoryAgainstGeany = 1.3;

// Starts the probe and returns the seconds until it reports its first paint; negative when it
// did not get there.
double TimeToFirstPaint(bool docked)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return -1;
    std::string probe = ZENTU_STARTUP_PROBE;
    std::string folder = ZENTU_PROGRAM_FOLDER;
    std::string mode = docked ? "docked" : "plain";
    char* argv[] = {probe.data(), folder.data(), mode.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, probe.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    double seconds = -1;
    if (failed == 0) {
        std::string output;
        char buffer[256];
        ssize_t count = 0;
        while (output.find("painted\n") == std::string::npos &&
               (count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
            output.append(buffer, static_cast<size_t>(count));
        if (output.find("painted\n") != std::string::npos)
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    ::close(pipeEnds[0]);
    return seconds;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double PlainMedian = 0;
double DockedMedian = 0;

// One iteration starts both kinds, in turns first; the iteration's time is the docked start.
void StartupDockedAgainstPlain(benchmark::State& state)
{
    // why: the first start of a program reads its files from disk, later ones from the cache.
    TimeToFirstPaint(false);
    TimeToFirstPaint(true);
    std::vector<double> plain, docked;
    bool dockedFirst = false;
    for (auto _ : state) {
        double times[2];
        for (const bool kind : {dockedFirst, !dockedFirst})
            times[kind ? 1 : 0] = TimeToFirstPaint(kind);
        dockedFirst = !dockedFirst;
        if (times[0] < 0 || times[1] < 0) {
            state.SkipWithError("the probe ended before its first paint");
            break;
        }
        plain.push_back(times[0]);
        docked.push_back(times[1]);
        state.SetIterationTime(times[1]);
    }
    PlainMedian = Median(plain);
    DockedMedian = Median(docked);
    state.counters["plain_ms"] = PlainMedian * 1000;
    state.counters["docked_ms"] = DockedMedian * 1000;
    state.counters["ratio"] = PlainMedian > 0 ? DockedMedian / PlainMedian : 0;
}
BENCHMARK(StartupDockedAgainstPlain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

// ---- against Geany

// The few calls of libxcb the watch needs, loaded at run time: the benchmark builds and its
// first part runs where no X library is installed.
class TXcb {
public:
    TXcb()
    {
        FLibrary = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!FLibrary)
            return;
        Load(Connect, "xcb_connect");
        Load(HasError, "xcb_connection_has_error");
        Load(GetSetup, "xcb_get_setup");
        Load(Roots, "xcb_setup_roots_iterator");
        Load(ChangeAttributes, "xcb_change_window_attributes");
        Load(Flush, "xcb_flush");
        Load(FileDescriptor, "xcb_get_file_descriptor");
        Load(PollForEvent, "xcb_poll_for_event");
        Load(Disconnect, "xcb_disconnect");
    }
    ~TXcb()
    {
        if (FLibrary)
            ::dlclose(FLibrary);
    }
    TXcb(const TXcb&) = delete;
    TXcb& operator=(const TXcb&) = delete;
    bool Loaded() const { return FLibrary && FComplete; }

    xcb_connection_t* (*Connect)(const char*, int*) = nullptr;
    int (*HasError)(xcb_connection_t*) = nullptr;
    const xcb_setup_t* (*GetSetup)(xcb_connection_t*) = nullptr;
    xcb_screen_iterator_t (*Roots)(const xcb_setup_t*) = nullptr;
    xcb_void_cookie_t (*ChangeAttributes)(xcb_connection_t*, xcb_window_t, uint32_t, const void*) = nullptr;
    int (*Flush)(xcb_connection_t*) = nullptr;
    int (*FileDescriptor)(xcb_connection_t*) = nullptr;
    xcb_generic_event_t* (*PollForEvent)(xcb_connection_t*) = nullptr;
    void (*Disconnect)(xcb_connection_t*) = nullptr;

private:
    template <class F>
    void Load(F& function, const char* name)
    {
        function = reinterpret_cast<F>(::dlsym(FLibrary, name));
        FComplete = FComplete && function;
    }

    void* FLibrary = nullptr;
    bool FComplete = true;
};

// Hears of every window mapped on the display's root (a window manager's frames included).
class TMapWatch {
public:
    explicit TMapWatch(const TXcb& xcb) : FXcb(xcb)
    {
        FConnection = FXcb.Connect(nullptr, nullptr);
        if (FXcb.HasError(FConnection))
            return;
        const xcb_screen_t* screen = FXcb.Roots(FXcb.GetSetup(FConnection)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        FXcb.ChangeAttributes(FConnection, screen->root, XCB_CW_EVENT_MASK, &mask);
        FXcb.Flush(FConnection);
        FUsable = true;
    }
    ~TMapWatch() { FXcb.Disconnect(FConnection); }
    TMapWatch(const TMapWatch&) = delete;
    TMapWatch& operator=(const TMapWatch&) = delete;
    bool Usable() const { return FUsable; }

    // The windows (not menus or tips) mapped until `deadline`, waiting at most until then.
    int MapsUntil(std::chrono::steady_clock::time_point deadline)
    {
        int maps = 0;
        for (;;) {
            while (xcb_generic_event_t* event = FXcb.PollForEvent(FConnection)) {
                if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                    !reinterpret_cast<const xcb_map_notify_event_t*>(event)->override_redirect)
                    ++maps;
                std::free(event);
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (maps > 0 || left.count() <= 0 || FXcb.HasError(FConnection))
                return maps;
            pollfd wait{FXcb.FileDescriptor(FConnection), POLLIN, 0};
            ::poll(&wait, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
        }
    }

private:
    const TXcb& FXcb;
    xcb_connection_t* FConnection = nullptr;
    bool FUsable = false;
};

// The program's peak resident memory so far, in MiB.
double PeakMiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024;
    return -1;
}

bool OnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    for (size_t start = 0; start <= folders.size();) {
        const size_t colon = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, colon - start) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = colon + 1;
    }
    return false;
}

struct TStart {
    double Seconds = -1;
    double PeakMiB = -1;
    int Windows = 0;
};

// One start of `argv` on a fresh profile (home, settings, data, cache and runtime folders of its
// own): the time until its first window is mapped, then, after it has settled, its peak memory
// and the windows it mapped in all. The program is then ended.
TStart StartOnDisplay(TMapWatch& watch, std::vector<std::string> argv, bool geany)
{
    namespace fs = std::filesystem;
    using clock = std::chrono::steady_clock;
    TStart result;
    std::string pattern = (fs::temp_directory_path() / "zentu-startup-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return result;
    const fs::path home = pattern;
    for (const char* folder : {"config", "data", "cache", "run"})
        fs::create_directories(home / folder);
    ::chmod((home / "run").c_str(), 0700);
    if (geany)
        argv.insert(argv.end(), {"--new-instance", "--config=" + (home / "config" / "geany").string()});

    std::vector<std::string> environment;
    const char* const replaced[] = {"HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_CACHE_HOME=",
                                    "XDG_RUNTIME_DIR=", "QT_QPA_PLATFORM="};
    for (char** e = environ; *e; ++e)
        if (std::none_of(std::begin(replaced), std::end(replaced),
                         [e](const char* name) { return std::strncmp(*e, name, std::strlen(name)) == 0; }))
            environment.emplace_back(*e);
    environment.push_back("HOME=" + home.string());
    environment.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    environment.push_back("XDG_DATA_HOME=" + (home / "data").string());
    environment.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
    environment.push_back("XDG_RUNTIME_DIR=" + (home / "run").string());
    environment.push_back("QT_QPA_PLATFORM=xcb");
    std::vector<char*> args, env;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    for (std::string& e : environment)
        env.push_back(e.data());
    env.push_back(nullptr);

    watch.MapsUntil(clock::now()); // maps of an earlier start do not count
    const auto start = clock::now();
    pid_t pid = 0;
    if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), env.data()) == 0) {
        result.Windows = watch.MapsUntil(start + std::chrono::seconds(30));
        if (result.Windows > 0) {
            result.Seconds = std::chrono::duration<double>(clock::now() - start).count();
            // why: the program keeps starting after its first window; a window it maps on the
            // way and the memory it takes count until it has settled.
            const auto settled = clock::now() + std::chrono::milliseconds(1500);
            while (clock::now() < settled)
                result.Windows += watch.MapsUntil(settled);
            result.PeakMiB = PeakMiB(pid);
        }
        ::kill(pid, SIGTERM);
        int status = 0;
        const auto patience = clock::now() + std::chrono::seconds(3);
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (clock::now() > patience) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            ::usleep(10000);
        }
    }
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return result;
}

struct TAgainstGeany {
    double ZentuMs = 0, GeanyMs = 0, ZentuMiB = 0, GeanyMiB = 0;
    int ZentuWindows = 0;
    bool Measured = false;
} AgainstGeany;

// One iteration starts both programs, in turns first; the iteration's time is Zentu's start.
void StartupAgainstGeany(benchmark::State& state)
{
    const TXcb xcb;
    if (!std::getenv("DISPLAY") || !xcb.Loaded() || !OnPath("geany")) {
        state.SkipWithError("needs DISPLAY (an X server such as Xvfb), libxcb and geany on the PATH");
        return;
    }
    TMapWatch watch(xcb);
    if (!watch.Usable()) {
        state.SkipWithError("the X display cannot be opened");
        return;
    }
    const std::vector<std::string> zentu = {std::string(ZENTU_PROGRAM_FOLDER) + "zentupad"};
    const std::vector<std::string> geany = {"geany"};
    // why: the first start of a program reads its files from disk, later ones from the cache.
    StartOnDisplay(watch, zentu, false);
    StartOnDisplay(watch, geany, true);
    std::vector<double> zentuTimes, geanyTimes, zentuMemory, geanyMemory;
    int zentuWindows = 0;
    bool zentuFirst = true;
    for (auto _ : state) {
        TStart starts[2];
        for (const bool isZentu : {zentuFirst, !zentuFirst})
            starts[isZentu ? 0 : 1] = isZentu ? StartOnDisplay(watch, zentu, false) : StartOnDisplay(watch, geany, true);
        zentuFirst = !zentuFirst;
        if (starts[0].Seconds < 0 || starts[1].Seconds < 0) {
            state.SkipWithError("a program mapped no window within 30 s");
            return;
        }
        zentuTimes.push_back(starts[0].Seconds);
        geanyTimes.push_back(starts[1].Seconds);
        zentuMemory.push_back(starts[0].PeakMiB);
        geanyMemory.push_back(starts[1].PeakMiB);
        zentuWindows = std::max(zentuWindows, starts[0].Windows);
        state.SetIterationTime(starts[0].Seconds);
    }
    AgainstGeany = {Median(zentuTimes) * 1000, Median(geanyTimes) * 1000, Median(zentuMemory),
                    Median(geanyMemory), zentuWindows, true};
    state.counters["zentu_ms"] = AgainstGeany.ZentuMs;
    state.counters["geany_ms"] = AgainstGeany.GeanyMs;
    state.counters["time_ratio"] = AgainstGeany.ZentuMs / AgainstGeany.GeanyMs;
    state.counters["zentu_MiB"] = AgainstGeany.ZentuMiB;
    state.counters["geany_MiB"] = AgainstGeany.GeanyMiB;
    state.counters["memory_ratio"] = AgainstGeany.ZentuMiB / AgainstGeany.GeanyMiB;
    state.counters["zentu_windows"] = zentuWindows;
}
BENCHMARK(StartupAgainstGeany)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(11);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if ((PlainMedian <= 0 || DockedMedian <= 0) && !AgainstGeany.Measured)
        return 1;
    bool met = true;
    if (PlainMedian > 0 && DockedMedian > 0) {
        const double ratio = DockedMedian / PlainMedian;
        std::printf("start-up to the first paint, medians: plain %.0f ms, docked %.0f ms: %.2fx (at most %.2f)\n",
                    PlainMedian * 1000, DockedMedian * 1000, ratio, AllowedRatio);
        met = met && ratio <= AllowedRatio;
    }
    if (AgainstGeany.Measured) {
        const TAgainstGeany& g = AgainstGeany;
        const double time = g.ZentuMs / g.GeanyMs;
        const double memory = g.ZentuMiB / g.GeanyMiB;
        std::printf("against Geany, medians: first window %.0f ms against %.0f ms: %.2fx (at most %.2f); "
                    "peak memory %.1f MiB against %.1f MiB: %.2fx (at most %.2f); windows mapped at start: %d "
                    "(one)\n",
                    g.ZentuMs, g.GeanyMs, time, AllowedTimeAgainstGeany, g.ZentuMiB, g.GeanyMiB, memory,
                    AllowedMemoryAgainstGeany, g.ZentuWindows);
        met = met && time <= AllowedTimeAgainstGeany && memory <= AllowedMemoryAgainstGeany && g.ZentuWindows == 1;
    }
    return met ? 0 : 1;
}
