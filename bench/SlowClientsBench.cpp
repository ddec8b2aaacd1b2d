// hello.php on the internal HTTP server while slow clients hold answers, beside the same
// request with none, in one run: 48 clients that take 64 KB of a large page every 20 seconds
// and 200 that take nothing, each with an answer that waits for it. The goal: hello.php is
// answered within a second with them connected. The summary gives both times, the slowest
// request of each and their ratio.

#include "http/zuCGIRunner.h"
#include "http/zuHTTPModule.h"

#include "LoopbackHttp.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int TricklingClients = 48;
constexpr int IdleClients = 200;
constexpr auto TricklePeriod = std::chrono::seconds(20);
// Larger than what a connection holds on its way (the system lets a send buffer grow to 4 MB),
// so that each answer waits in the server for its reader.
constexpr size_t PageSize = size_t(6) << 20;

// A connection whose receive buffer stays at `bytes`, as a client that reads little keeps it.
int ConnectSmall(int port, int bytes)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct TBenchEnvironment {
    QTemporaryDir Dir;
    std::string Root;
    std::unique_ptr<THTTPModule> Zentu;
    std::vector<int> Trickling, Idle;
    std::atomic<bool> Done{false};
    std::thread Trickler;

    TBenchEnvironment()
    {
        Root = Dir.path().toStdString() + "/";
        std::FILE* f = std::fopen((Root + "hello.php").c_str(), "wb");
        std::fputs("<?php echo \"Hello, world!\";\n", f);
        std::fclose(f);
        f = std::fopen((Root + "big.php").c_str(), "wb");
        std::fprintf(f, "<?php $line = str_repeat('x', 1023) . \"\\n\";\nfor ($i = 0; $i < %zu; ++$i) echo $line;\n",
                     PageSize / 1024);
        std::fclose(f);
        Zentu = std::make_unique<THTTPModule>();
        TServerValues values = Zentu->ServerValues();
        values.PHPExecutable = CGIExecutableFor("");
        values.DataFolder = Root;
        Zentu->SetServerValues(values);
        const std::string root = Root;
        Zentu->SetDocumentRootSource([root] { return root; });
        Zentu->HTTPServer.SetDefaultPort(0);
        // The program's default time-out.
        Zentu->CGIRunner.SetTimeOut(30000);
        Zentu->RestartServer(true);
    }

    ~TBenchEnvironment()
    {
        Done = true;
        if (Trickler.joinable())
            Trickler.join();
        for (const int fd : Trickling)
            ::close(fd);
        for (const int fd : Idle)
            ::close(fd);
        Zentu.reset();
    }

    // Connects the slow clients, each once its answer waits for it: in batches the queue of
    // runs takes.
    void ConnectSlowClients()
    {
        if (!Trickling.empty())
            return;
        const int port = Zentu->BoundPort();
        const std::string request = RequestFor(port, "/big.php");
        const auto connect = [&](std::vector<int>& into, int count, int buffer) {
            for (int i = 0; i < count; ++i) {
                const int fd = ConnectSmall(port, buffer);
                if (fd < 0 || ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) < 0)
                    continue;
                into.push_back(fd);
                const size_t all = Trickling.size() + Idle.size();
                if (all % 16 == 0)
                    WaitForAnswers(all);
            }
        };
        connect(Trickling, TricklingClients, 32768);
        connect(Idle, IdleClients, 16384);
        WaitForAnswers(Trickling.size() + Idle.size());
        Trickler = std::thread([this] {
            std::vector<char> chunk(65536);
            while (!Done) {
                for (const int fd : Trickling) {
                    [[maybe_unused]] const ssize_t n = ::recv(fd, chunk.data(), chunk.size(), MSG_DONTWAIT);
                }
                for (auto until = Clock::now() + TricklePeriod; !Done && Clock::now() < until;)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }

    void WaitForAnswers(size_t count) const
    {
        for (int i = 0; i < 1000 && Zentu->CGIRunner.HeldAnswers() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
};

TBenchEnvironment* Env = nullptr;

void Hello(benchmark::State& state)
{
    const int port = Env->Zentu->BoundPort();
    const std::string request = RequestFor(port, "/hello.php");
    size_t received = 0, errors = 0;
    Clock::duration slowest{};
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!Fetch(port, request, received))
            ++errors;
        slowest = std::max(slowest, Clock::now() - start);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["errors"] = static_cast<double>(errors);
    state.counters["slowest_ms"] = std::chrono::duration<double, std::milli>(slowest).count();
    state.counters["waiting_answers"] = static_cast<double>(Env->Zentu->CGIRunner.HeldAnswers());
}

void HelloAlone(benchmark::State& state) { Hello(state); }

void HelloBesideSlowClients(benchmark::State& state)
{
    Env->ConnectSlowClients();
    Hello(state);
}

// The slow clients stay once connected, so the request without them goes first.
BENCHMARK(HelloAlone)->UseRealTime()->MinTime(3.0)->Unit(benchmark::kMicrosecond);
BENCHMARK(HelloBesideSlowClients)->UseRealTime()->MinTime(3.0)->Unit(benchmark::kMicrosecond);

class TSummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            FValues[run.benchmark_name() + "#us"] = run.GetAdjustedRealTime();
            for (const auto& [name, counter] : run.counters)
                FValues[run.benchmark_name() + "#" + name] = counter.value;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double alone = Value("HelloAlone", "us"), beside = Value("HelloBesideSlowClients", "us");
        std::printf("\nSummary: hello.php alone %.0f us (slowest %.1f ms, %g errors); beside %d trickling and %d idle "
                    "clients (%g answers waiting) %.0f us (slowest %.1f ms, %g errors); beside / alone %.2f (goal: "
                    "slowest under 1000 ms)\n",
                    alone, Value("HelloAlone", "slowest_ms"), Value("HelloAlone", "errors"), TricklingClients,
                    IdleClients, Value("HelloBesideSlowClients", "waiting_answers"), beside,
                    Value("HelloBesideSlowClients", "slowest_ms"), Value("HelloBesideSlowClients", "errors"),
                    alone > 0 ? beside / alone : 0.0);
    }

private:
    double Value(const std::string& name, const std::string& what) const
    {
        for (const auto& [key, value] : FValues)
            if (key.rfind(name + "/", 0) == 0 && key.size() > what.size() &&
                key.compare(key.size() - what.size() - 1, std::string::npos, "#" + what) == 0)
                return value;
        return 0;
    }

    std::map<std::string, double> FValues;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TBenchEnvironment environment;
    Env = &environment;
    TSummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    Env = nullptr;
    return 0;
}
