// Start-up of the IDE, in two benchmarks; each start is a new process on a fresh profile, and the
// kinds compared alternate so that drift of the machine hits both alike.
// - Docked against plain: time to the first painted main window (zentu_startup_probe) with the
//   tool windows docked against the same start with docking off; the docking adds at most 30%.
// - Against Geany: the whole program (zentupad) and Geany on the X display of DISPLAY (an Xvfb),
//   each with fresh settings: the time until its first window is mapped (at most Geany's), its
//   peak memory once started (at most 1.3 times Geany's), and how many windows it mapped on the
//   way (one: no tool window flashes). Skipped without DISPLAY or without geany on the PATH.
// - Twenty files at once against Geany, made ones and real WordPress sources: the time until the
//   last file's text is painted, at most 0.9 times Geany's.
// Usage: bench_startup [--benchmark_... options]; the probe runs on QT_QPA_PLATFORM (offscreen
// when unset).

#include "LoopbackHttp.h"
#include "ShortFunctionsFile.h"

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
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
        Load(GetImage, "xcb_get_image");
        Load(GetImageReply, "xcb_get_image_reply");
        Load(GetImageData, "xcb_get_image_data");
        Load(GetImageDataLength, "xcb_get_image_data_length");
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
    xcb_get_image_cookie_t (*GetImage)(xcb_connection_t*, uint8_t, xcb_drawable_t, int16_t, int16_t, uint16_t, uint16_t,
                                       uint32_t) = nullptr;
    xcb_get_image_reply_t* (*GetImageReply)(xcb_connection_t*, xcb_get_image_cookie_t, xcb_generic_error_t**) = nullptr;
    uint8_t* (*GetImageData)(const xcb_get_image_reply_t*) = nullptr;
    int (*GetImageDataLength)(const xcb_get_image_reply_t*) = nullptr;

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
        FRoot = screen->root;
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

    // The share of the screen's pixels in the rectangle that are clearly coloured (neither grey,
    // black nor white), as a highlighted string drawn in the editor makes them; -1 when the
    // screen cannot be read.
    double ColouredShare(int x, int y, int width, int height)
    {
        const xcb_get_image_cookie_t cookie = FXcb.GetImage(FConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, FRoot,
                                                            static_cast<int16_t>(x), static_cast<int16_t>(y),
                                                            static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                                                            ~0u);
        xcb_get_image_reply_t* reply = FXcb.GetImageReply(FConnection, cookie, nullptr);
        if (!reply)
            return -1;
        const uint8_t* data = FXcb.GetImageData(reply);
        const int length = FXcb.GetImageDataLength(reply);
        double share = -1;
        // invariant: a 24-bit screen gives 4 bytes a pixel, blue, green, red and a spare.
        if (length >= width * height * 4) {
            long coloured = 0;
            for (int i = 0; i < width * height; ++i) {
                const uint8_t* pixel = data + 4 * i;
                const int high = std::max({pixel[0], pixel[1], pixel[2]});
                const int low = std::min({pixel[0], pixel[1], pixel[2]});
                coloured += high - low > 80;
            }
            share = static_cast<double>(coloured) / (width * height);
        }
        std::free(reply);
        return share;
    }

private:
    const TXcb& FXcb;
    xcb_connection_t* FConnection = nullptr;
    xcb_window_t FRoot = 0;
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
    double TextSeconds = -1; // until the text of the file shown last was painted
    double PeakMiB = -1;
    int Windows = 0;
};

// What a start does beyond starting the program on a fresh profile.
struct TStartOptions {
    // Arguments after the program's own (files to open).
    std::vector<std::string> Files;
    // Times the start until the screen's probe rectangle shows a highlighted text (the windows
    // of both programs open at the screen's top left corner and cover it).
    bool WatchText = false;
    // The coloured share of the probe rectangle that tells the text is shown.
    double TextShown = 0.05;
    // Called on the fresh profile's home folder before the start.
    std::function<void(const std::filesystem::path& home)> Prepare;
    // Called once the program has settled, before it is ended.
    std::function<void(pid_t pid, const std::filesystem::path& home)> WhileRunning;
};

// The probe rectangle of WatchText: the right half of the editor of either program's first
// window, where only a line longer than 40 characters reaches.
constexpr int ProbeX = 560, ProbeY = 200, ProbeWidth = 300, ProbeHeight = 200;

// One start of `argv` on a fresh profile (home, settings, data, cache and runtime folders of its
// own): the time until its first window is mapped, then, after it has settled, its peak memory
// and the windows it mapped in all. The program is then ended.
TStart StartOnDisplay(TMapWatch& watch, std::vector<std::string> argv, bool geany, const TStartOptions& options = {})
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
    argv.insert(argv.end(), options.Files.begin(), options.Files.end());
    if (options.Prepare)
        options.Prepare(home);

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
            if (options.WatchText) {
                const auto patience = start + std::chrono::seconds(30);
                while (clock::now() < patience) {
                    const double share = watch.ColouredShare(ProbeX, ProbeY, ProbeWidth, ProbeHeight);
                    if (share < 0)
                        break;
                    if (share >= options.TextShown) {
                        result.TextSeconds = std::chrono::duration<double>(clock::now() - start).count();
                        break;
                    }
                    ::usleep(1000);
                }
            }
            // why: the program keeps starting after its first window; a window it maps on the
            // way and the memory it takes count until it has settled.
            const auto settled = clock::now() + std::chrono::milliseconds(1500);
            while (clock::now() < settled)
                result.Windows += watch.MapsUntil(settled);
            result.PeakMiB = PeakMiB(pid);
            if (options.WhileRunning)
                options.WhileRunning(pid, home);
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

// ---- twenty files at once

// Twenty PHP files in a temporary folder: nineteen of short lines, then one whose long lines
// hold highlighted strings that reach into the probe rectangle. Both programs show the last
// file given.
std::string TwentyFolder; // removed at the end

std::vector<std::string> TwentyFiles()
{
    static const std::vector<std::string> files = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "zentu-twenty-XXXXXX").string();
        std::vector<std::string> made;
        if (!::mkdtemp(pattern.data()))
            return made;
        TwentyFolder = pattern;
        for (int n = 1; n <= 20; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "/f%02d.php", n);
            made.push_back(pattern + name);
            std::ofstream out(made.back(), std::ios::binary);
            out << "<?php\n";
            for (int k = 0; k < (n < 20 ? 150 : 120); ++k)
                if (n < 20)
                    out << "function f" << n << '_' << k << "($a, $b = 1)\n{\n    return $a + $b; // sum\n}\n\n";
                else
                    out << "$v" << k << " = '" << std::string(190, 'M') << "';\n";
        }
        return made;
    }();
    return files;
}

// Twenty sources of Debian's wordpress package, of sizes from 1 KB to 330 KB, in a fixed order;
// the last, whose licence comment of long lines fills the probe rectangle in both programs, is
// the one shown. Empty when one of them is missing.
std::vector<std::string> TwentyWordPressFiles()
{
    static const char* const names[] = {
        "capabilities.php", "class-wp-hook.php", "class-wp-query.php", "comment.php",   "cron.php",
        "formatting.php",   "functions.php",     "l10n.php",           "link-template.php", "load.php",
        "meta.php",         "option.php",        "pluggable.php",      "plugin.php",    "post.php",
        "rest-api.php",     "shortcodes.php",    "template.php",       "version.php",   "kses.php",
    };
    const char* root = std::getenv("ZENTU_WORDPRESS");
    const std::string folder = std::string(root ? root : "/usr/share/wordpress") + "/wp-includes/";
    std::vector<std::string> files;
    for (const char* name : names) {
        files.push_back(folder + name);
        if (::access(files.back().c_str(), R_OK) != 0)
            return {};
    }
    return files;
}

struct TAgainstGeanyMany {
    std::vector<double> ZentuMap, GeanyMap, ZentuText, GeanyText, ZentuMiB, GeanyMiB;
};
// By the kind of files opened.
std::map<std::string, TAgainstGeanyMany> Many;

// One iteration starts both programs with the twenty files, in turns first; the iteration's
// time is Zentu's, until the last file's text is painted. `textShown` is the coloured share of
// the probe rectangle that the last file's first lines give in both programs.
void OpenTwentyAgainstGeany(benchmark::State& state, const std::string& kind, const std::vector<std::string>& files,
                            double textShown)
{
    const TXcb xcb;
    if (!std::getenv("DISPLAY") || !xcb.Loaded() || !OnPath("geany")) {
        state.SkipWithError("needs DISPLAY (an X server such as Xvfb), libxcb and geany on the PATH");
        return;
    }
    TMapWatch watch(xcb);
    if (!watch.Usable() || files.size() != 20) {
        state.SkipWithError("the X display cannot be opened, or the files not made or found");
        return;
    }
    const std::vector<std::string> zentu = {std::string(ZENTU_PROGRAM_FOLDER) + "zentupad"};
    const std::vector<std::string> geany = {"geany"};
    TStartOptions options;
    options.Files = files;
    options.WatchText = true;
    options.TextShown = textShown;
    StartOnDisplay(watch, zentu, false, options);
    StartOnDisplay(watch, geany, true, options);
    bool zentuFirst = true;
    for (auto _ : state) {
        TStart starts[2];
        for (const bool isZentu : {zentuFirst, !zentuFirst})
            starts[isZentu ? 0 : 1] = StartOnDisplay(watch, isZentu ? zentu : geany, !isZentu, options);
        zentuFirst = !zentuFirst;
        if (starts[0].TextSeconds < 0 || starts[1].TextSeconds < 0) {
            state.SkipWithError("a program did not show the last file's text within 30 s");
            return;
        }
        TAgainstGeanyMany& result = Many[kind];
        result.ZentuMap.push_back(starts[0].Seconds);
        result.GeanyMap.push_back(starts[1].Seconds);
        result.ZentuText.push_back(starts[0].TextSeconds);
        result.GeanyText.push_back(starts[1].TextSeconds);
        result.ZentuMiB.push_back(starts[0].PeakMiB);
        result.GeanyMiB.push_back(starts[1].PeakMiB);
        state.SetIterationTime(starts[0].TextSeconds);
    }
    const TAgainstGeanyMany& result = Many[kind];
    state.counters["zentu_text_ms"] = Median(result.ZentuText) * 1000;
    state.counters["geany_text_ms"] = Median(result.GeanyText) * 1000;
}
void OpenTwentyAgainstGeany(benchmark::State& state)
{
    OpenTwentyAgainstGeany(state, "twenty PHP files", TwentyFiles(), 0.05);
}
// why: text in plain comments covers less of the rectangle than the long strings of the made
// files; before the text nothing there is coloured at all.
void OpenTwentyWordPressAgainstGeany(benchmark::State& state)
{
    OpenTwentyAgainstGeany(state, "twenty WordPress sources", TwentyWordPressFiles(), 0.01);
}
BENCHMARK(OpenTwentyAgainstGeany)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(OpenTwentyWordPressAgainstGeany)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

// ---- the server with a large document open



// php-cgi started on the script with the least a CGI run needs, its output read to the end.
bool RunDirect(const std::string& script)
{
    std::string cgi = "/usr/bin/php-cgi", status = "REDIRECT_STATUS=200", method = "REQUEST_METHOD=GET",
                file = "SCRIPT_FILENAME=" + script, path = "PATH=/usr/bin:/bin";
    char* argv[] = {cgi.data(), nullptr};
    char* envp[] = {status.data(), method.data(), file.data(), path.data(), nullptr};
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    char chunk[4096];
    size_t received = 0;
    for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) != 0;)
        if (n > 0)
            received += static_cast<size_t>(n);
        else if (errno != EINTR)
            break;
    ::close(fds[0]);
    int exit = 0;
    return error == 0 && ::waitpid(pid, &exit, 0) == pid && received > 0;
}

// The processor time the process has used, in clock ticks.
long long ProcessorTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long ticks = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14)
            ticks += std::atoll(field.c_str());
    return ticks;
}

// A generated PHP file of `bytes`: functions of 7 short lines each.
std::string WriteDocument(const std::filesystem::path& name, size_t bytes)
{
    WriteShortFunctions(name.string(), bytes);
    return name.string();
}

struct TServerTurns {
    std::vector<double> Direct, Zentu, Ratios;
};
std::map<std::string, TServerTurns> ServerTurns;

// The program started on a fresh profile with `document` open and its server on a port of its
// own; once it has settled (its processor time still for 2 s), requests for hello.php in its
// project folder taken in turns with direct starts of php-cgi on the same script.
void ServeWithDocument(benchmark::State& state, const std::string& kind, size_t documentBytes)
{
    const TXcb xcb;
    if (!std::getenv("DISPLAY") || !xcb.Loaded() || !OnPath("php-cgi")) {
        state.SkipWithError("needs DISPLAY (an X server such as Xvfb), libxcb and php-cgi");
        return;
    }
    TMapWatch watch(xcb);
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "zentu-serve-XXXXXX").string();
    if (!watch.Usable() || !::mkdtemp(pattern.data())) {
        state.SkipWithError("the X display cannot be opened");
        return;
    }
    const fs::path folder = pattern;
    const int port = FreePort();
    const int turns = static_cast<int>(state.range(0));
    TServerTurns& result = ServerTurns[kind];
    TStartOptions options;
    options.Files = {WriteDocument(folder / "document.php", documentBytes)};
    options.Prepare = [port](const fs::path& home) {
        fs::create_directories(home / "config" / "Zentu Systems" / "Zentu");
        std::ofstream(home / "config" / "Zentu Systems" / "Zentu" / "Zentupad.dat")
            << "[HTTPServer]\nPort=" << port << "\n";
        fs::create_directories(home / "data" / "Zentu" / "project");
        std::ofstream(home / "data" / "Zentu" / "project" / "hello.php") << "<?php echo \"Hello, world!\";\n";
    };
    options.WhileRunning = [&](pid_t pid, const fs::path& home) {
        using clock = std::chrono::steady_clock;
        const std::string script = (home / "data" / "Zentu" / "project" / "hello.php").string();
        const std::string request = RequestFor(port, "/hello.php");
        const auto patience = clock::now() + std::chrono::seconds(180);
        long long ticks = ProcessorTicks(pid);
        for (int still = 0; still < 4 && clock::now() < patience;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const long long now = ProcessorTicks(pid);
            still = now - ticks <= 1 ? still + 1 : 0;
            ticks = now;
        }
        if (!Fetch(port, request))
            return;
        for (int turn = 0; turn < turns; ++turn) {
            double times[2];
            // why: in turns first, so that neither kind always follows the other.
            for (const bool zentu : {turn % 2 == 0, turn % 2 != 0}) {
                const auto start = clock::now();
                const bool ok = zentu ? Fetch(port, request) : RunDirect(script);
                times[zentu ? 1 : 0] = ok ? std::chrono::duration<double>(clock::now() - start).count() : -1;
            }
            if (times[0] < 0 || times[1] < 0)
                return;
            result.Direct.push_back(times[0]);
            result.Zentu.push_back(times[1]);
            result.Ratios.push_back(times[1] / times[0]);
        }
    };
    const std::vector<std::string> zentu = {std::string(ZENTU_PROGRAM_FOLDER) + "zentupad"};
    for (auto _ : state) {
        const size_t before = result.Ratios.size();
        StartOnDisplay(watch, zentu, false, options);
        if (result.Ratios.size() == before) {
            state.SkipWithError("the program's server did not answer");
            break;
        }
        state.SetIterationTime(Median(result.Zentu));
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    state.counters["ratio"] = Median(result.Ratios);
}
void ServeWithEmptyDocument(benchmark::State& state) { ServeWithDocument(state, "an empty document", 0); }
void ServeWithLargeDocument(benchmark::State& state) { ServeWithDocument(state, "a 50 MB document", size_t(50) << 20); }
BENCHMARK(ServeWithEmptyDocument)->UseManualTime()->Unit(benchmark::kMillisecond)->Arg(101)->Iterations(1);
BENCHMARK(ServeWithLargeDocument)->UseManualTime()->Unit(benchmark::kMillisecond)->Arg(101)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!TwentyFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(TwentyFolder, ignored);
    }
    if ((PlainMedian <= 0 || DockedMedian <= 0) && !AgainstGeany.Measured && Many.empty() && ServerTurns.empty())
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
    const auto spread = [](const std::vector<double>& values, double scale, const char* unit) {
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        char text[96];
        std::snprintf(text, sizeof text, "%.2f%s (%.2f-%.2f, n=%zu)", Median(values) * scale, unit, *low * scale,
                      *high * scale, values.size());
        return std::string(text);
    };
    for (const auto& [kind, many] : Many) {
        if (many.ZentuText.empty())
            continue;
        std::vector<double> text, map, memory;
        for (size_t i = 0; i < many.ZentuText.size(); ++i) {
            text.push_back(many.ZentuText[i] / many.GeanyText[i]);
            map.push_back(many.ZentuMap[i] / many.GeanyMap[i]);
            memory.push_back(many.ZentuMiB[i] / many.GeanyMiB[i]);
        }
        std::printf("%s on the command line against Geany, in turns: last file's text painted %s against "
                    "%s, ratio %s (goal: at most 0.90); window mapped %s against %s, ratio %s; peak memory %s against %s, "
                    "ratio %s\n",
                    kind.c_str(),
                    spread(many.ZentuText, 1000, " ms").c_str(), spread(many.GeanyText, 1000, " ms").c_str(),
                    spread(text, 1, "x").c_str(), spread(many.ZentuMap, 1000, " ms").c_str(),
                    spread(many.GeanyMap, 1000, " ms").c_str(), spread(map, 1, "x").c_str(),
                    spread(many.ZentuMiB, 1, " MiB").c_str(), spread(many.GeanyMiB, 1, " MiB").c_str(),
                    spread(memory, 1, "x").c_str());
        met = met && Median(text) <= 0.90;
    }
    for (const auto& [kind, turns] : ServerTurns)
        if (!turns.Ratios.empty()) {
            std::printf("hello.php from the program with %s open, in turns with php-cgi started directly: %s against "
                        "%s; per turn %s (goal: at most 1.10)\n",
                        kind.c_str(), spread(turns.Zentu, 1000, " ms").c_str(), spread(turns.Direct, 1000, " ms").c_str(),
                        spread(turns.Ratios, 1, "x").c_str());
            met = met && Median(turns.Ratios) <= 1.10;
        }
    return met ? 0 : 1;
}
