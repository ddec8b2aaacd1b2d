// The settings files at scale: listing every project of a "projects.dat" with 10,000 projects
// (the section list, then each project's name, read through a new settings file object as the
// project manager does), beside parsing the same file once with QSettings, in turns in one
// run; the counter "ratio" is our time over QSettings'. Also a settings file with one line of
// 64 MB: the reads of a start and 40 writes made one by one; and the writes of an exit, made
// together as the exit makes them, beside one plain durable rewrite of a file of that size.
//
// The files were written "earlier": the benchmark waits until their times are old, as a
// settings file's are when the program starts.

#include "projects/zuProjects.h"
#include "settings/zentuIniFiles.h"

#include <benchmark/benchmark.h>

#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::string GuidText(int i)
{
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-1234-4ABC-8DEF-%012X}", 0x5EED0000 + i, i * 7919);
    return text;
}

// A projects file as the project options dialog writes it.
std::string ProjectsText(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        text += "[" + GuidText(i) + "]\r\nProjectName=Project " + n + "\r\nLocalPath=/home/user/sites/site" + n +
                "/\r\nLocalURL=http://127.0.0.1/site" + n + "/\r\nRemoteURL=http://www.example" + n +
                ".com/\r\nRemotePath=/public_html/\r\nHTTPServer=0\r\nFTPAccount={00000000-0000-0000-0000-000000000000}\r\n\r\n";
    }
    return text;
}

void WriteFile(const std::string& name, const std::string& bytes)
{
    std::ofstream(name, std::ios::binary) << bytes;
}

// why: a file whose change time is this recent is compared byte for byte on every read; the
// files of a start were written long before.
void LetSettle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
}

struct ProjectFiles {
    QTemporaryDir Dir;
    std::string Ours, Theirs;
    explicit ProjectFiles(int count)
        : Ours(Dir.filePath("projects.dat").toStdString()), Theirs(Dir.filePath("projects.ini").toStdString())
    {
        const std::string text = ProjectsText(count);
        WriteFile(Ours, text);
        WriteFile(Theirs, text);
        LetSettle();
    }
};

size_t ListProjects(const std::string& fileName)
{
    const TIniFileEx projects(fileName);
    const std::vector<TProjectListEntry> list = ReadProjectList(projects);
    benchmark::DoNotOptimize(list.data());
    return list.size();
}

// why: QSettings keeps a parsed file while its size and modification time stay; a new time
// makes every round parse it again.
size_t ParseWithQSettings(const std::string& fileName, int round)
{
    const timespec times[2] = {{1000000000L + round, 0}, {1000000000L + round, 0}};
    ::utimensat(AT_FDCWD, fileName.c_str(), times, 0);
    QSettings settings(QString::fromStdString(fileName), QSettings::IniFormat);
    const QStringList groups = settings.childGroups();
    return static_cast<size_t>(groups.size());
}

void ProjectListing(benchmark::State& state)
{
    const ProjectFiles files(static_cast<int>(state.range(0)));
    Clock::duration ours{}, theirs{};
    int round = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const size_t listed = ListProjects(files.Ours);
        const auto t1 = Clock::now();
        const size_t parsed = ParseWithQSettings(files.Theirs, ++round);
        const auto t2 = Clock::now();
        if (listed != static_cast<size_t>(state.range(0)) || parsed != listed)
            state.SkipWithError("the lists differ");
        ours += t1 - t0;
        theirs += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = std::chrono::duration<double, std::milli>(ours).count() / n;
    state.counters["qsettings_ms"] = std::chrono::duration<double, std::milli>(theirs).count() / n;
    state.counters["ratio"] = static_cast<double>(ours.count()) / static_cast<double>(theirs.count());
}
BENCHMARK(ProjectListing)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(10);

// A main settings file that also holds one line of 64 MB (garbage from a crash or an
// attacker): the reads of a start, then the writes of an exit, each key once.
void SixtyFourMegabyteLine(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string name = dir.filePath("Zentupad.dat").toStdString();
    const std::string line(64u << 20, 'x');
    const int reads = 300;
    const int writes = 40;
    Clock::duration start{}, exit{};
    for (auto _ : state) {
        state.PauseTiming();
        WriteFile(name, "[General]\r\nLineEnding=1\r\n" + line + "\r\n[Editor]\r\nTabWidth=4\r\n");
        LetSettle();
        state.ResumeTiming();
        const auto t0 = Clock::now();
        {
            const TIniFileEx ini(name);
            for (int i = 0; i < reads; ++i)
                benchmark::DoNotOptimize(ini.ReadString(i % 2 ? "General" : "Editor", "Key" + std::to_string(i), ""));
        }
        const auto t1 = Clock::now();
        {
            TIniFileEx ini(name);
            for (int i = 0; i < writes; ++i)
                ini.WriteInteger("Window", "Key" + std::to_string(i), i);
        }
        const auto t2 = Clock::now();
        start += t1 - t0;
        exit += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["start_ms"] = std::chrono::duration<double, std::milli>(start).count() / n;
    state.counters["exit_ms"] = std::chrono::duration<double, std::milli>(exit).count() / n;
}
BENCHMARK(SixtyFourMegabyteLine)->Unit(benchmark::kMillisecond)->Iterations(2);

// The least any durable change of the file can cost: its bytes to a temporary file, fsync,
// rename over it.
void PlainDurableRewrite(const std::string& name, const std::string& bytes)
{
    const std::string temp = name + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    size_t done = 0;
    while (fd >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    if (fd < 0 || done != bytes.size() || ::fsync(fd) != 0 || ::close(fd) != 0 ||
        std::rename(temp.c_str(), name.c_str()) != 0)
        throw std::runtime_error("the plain rewrite failed");
}

double Ratio(Clock::duration ours, Clock::duration theirs)
{
    return theirs.count() > 0 ? static_cast<double>(ours.count()) / static_cast<double>(theirs.count()) : 0;
}

// The file's bytes read into a new buffer, as a program reads its settings at its start.
std::string ReadAsAtStart(const std::string& name)
{
    std::string bytes;
    struct stat st {};
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fstat(fd, &st) != 0)
        throw std::runtime_error("the peer's file cannot be read");
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return bytes;
}

// The exit of a program whose settings file holds a line of 64 MB: 40 small values written
// together through the settings file object that served the start, beside one plain durable
// rewrite of a file with the same bytes, in alternating order in each round. "ratio" is the
// exit over that rewrite (goal about 1, at most 1.5), also given for the rounds of each order;
// "one_write_ratio" is one more write made alone just after both, over the same rewrite: what
// any single write costs.
//
// why each side waits alone first: most of a 64 MB write() is getting 64 MB of fresh page
// cache. Under a hypervisor that takes back the guest's free memory (free page reporting),
// pages that lay free for a second or two fault in again on the host, inside the copy; the
// first writer after a pause pays that, while one that follows at once gets the pages the
// other's rename just freed. So both sides start from the same pause after a sync. For the
// same reason each side writes from a buffer that was filled by reading its file at the start
// of the round: a buffer made once for the whole run writes about twice as fast as one made
// seconds before, which is what the settings file object writes from.
void ExitWritesBesideOneRewrite(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string name = dir.filePath("Zentupad.dat").toStdString();
    const std::string peerName = dir.filePath("peer.dat").toStdString();
    const std::string bytes =
        "[General]\r\nLineEnding=1\r\n" + std::string(64u << 20, 'x') + "\r\n[Editor]\r\nTabWidth=4\r\n";
    const int writes = 40;
    const auto timed = [](const std::function<void()>& work) {
        const auto t0 = Clock::now();
        work();
        return Clock::now() - t0;
    };
    Clock::duration exit{}, alone{}, rewrite{};
    Clock::duration exitFirstExit{}, exitFirstRewrite{}, rewriteFirstExit{}, rewriteFirstRewrite{};
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        WriteFile(name, bytes);
        WriteFile(peerName, bytes);
        const std::string peerBytes = ReadAsAtStart(peerName);
        TIniFileEx ini(name);
        benchmark::DoNotOptimize(ini.ReadString("Editor", "TabWidth", "")); // as the start read it
        ::sync();
        LetSettle();
        benchmark::DoNotOptimize(ini.ReadString("Editor", "TabWidth", "")); // and the session since
        state.ResumeTiming();
        ++round;
        const auto exitWrites = [&] {
            ini.WriteTogether([&] {
                for (int i = 0; i < writes; ++i)
                    ini.WriteInteger("Window", "Key" + std::to_string(i), i + round);
            });
        };
        const auto plainRewrite = [&] { PlainDurableRewrite(peerName, peerBytes); };
        const auto pause = [&] {
            state.PauseTiming();
            ::sync();
            LetSettle();
            state.ResumeTiming();
        };
        const bool exitFirst = round % 2 != 0;
        Clock::duration exitTime{}, rewriteTime{};
        if (exitFirst) {
            exitTime = timed(exitWrites);
            pause();
            rewriteTime = timed(plainRewrite);
        } else {
            rewriteTime = timed(plainRewrite);
            pause();
            exitTime = timed(exitWrites);
        }
        exit += exitTime;
        rewrite += rewriteTime;
        (exitFirst ? exitFirstExit : rewriteFirstExit) += exitTime;
        (exitFirst ? exitFirstRewrite : rewriteFirstRewrite) += rewriteTime;
        ::sync();
        alone += timed([&] { ini.WriteInteger("Window", "Alone", round); });
        if (TIniFileEx(name).ReadInteger("Window", "Key39", -1) != 39 + round)
            state.SkipWithError("the exit's writes are not in the file");
    }
    const double n = static_cast<double>(state.iterations());
    const auto ms = [n](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count() / n; };
    state.counters["exit_ms"] = ms(exit);
    state.counters["one_write_ms"] = ms(alone);
    state.counters["rewrite_ms"] = ms(rewrite);
    state.counters["ratio"] = Ratio(exit, rewrite);
    // why: with the sides on equal terms, these two agree; the order must not decide.
    state.counters["ratio_exit_first"] = Ratio(exitFirstExit, exitFirstRewrite);
    state.counters["ratio_rewrite_first"] = Ratio(rewriteFirstExit, rewriteFirstRewrite);
    state.counters["one_write_ratio"] = Ratio(alone, rewrite);
}
BENCHMARK(ExitWritesBesideOneRewrite)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

BENCHMARK_MAIN();
