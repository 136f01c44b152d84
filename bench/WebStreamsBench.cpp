// The memory that unread event streams hold in the browser designer's host:
// as many streams as it takes (kMaxEventStreams, 24) opened on a form of
// 1,000 / 100,000 components, each of whose readers reads the answer's head
// and the start of the state and then nothing more, as a page in a tab that
// the browser froze. The host goes on holding what it has still to write
// to them until the write deadline ends them.
//
// Counters, in MB: the state's JSON (state_mb); what the process's
// resident memory grew by from before the streams opened to when they all
// were waiting (rss_added_mb), and that per stream; what the streams held
// to write then, for each stream (held_mb) and once per text however many
// streams held it (distinct_mb; THttpServer::StreamBytes).
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "WebBench.h"

namespace {

using ZvBench::TConnection;
using ZvBench::TRunningHost;

TRunningHost* gHost = nullptr;

double ResidentMb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

void BM_UnreadStreams(benchmark::State& state) {
  TConnection requests(gHost->Port(), gHost->Token());
  const std::string file = ZvBench::WriteForm(static_cast<int>(state.range(0)));
  requests.Post("/api/command", R"({"cmd":"open","file":")" + file + "\"}");
  std::filesystem::remove(file);
  // The whole state's text made before the baseline: what a stream adds
  // comes after it.
  const double stateMb = static_cast<double>(requests.Get("/api/state").size()) / 1e6;
  double added = 0, held = 0, distinct = 0;
  for (auto _ : state) {
    const double before = ResidentMb();
    std::vector<std::unique_ptr<TConnection>> streams;
    for (int i = 0; i < Ide::Web::kMaxEventStreams; ++i) {
      streams.push_back(std::make_unique<TConnection>(gHost->Port(), gHost->Token()));
      streams.back()->OpenEvents();
      streams.back()->ReadUntil("event: state");
    }
    // What the host has written went into the sockets' buffers; what is
    // left waits in the process.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    added += ResidentMb() - before;
    const auto bytes = gHost->StreamBytes();
    held += static_cast<double>(bytes.Held) / 1e6;
    distinct += static_cast<double>(bytes.Distinct) / 1e6;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["state_mb"] = stateMb;
  state.counters["rss_added_mb"] = added / n;
  state.counters["rss_added_per_stream_mb"] = added / n / Ide::Web::kMaxEventStreams;
  state.counters["held_mb"] = held / n;
  state.counters["distinct_mb"] = distinct / n;
  requests.Post("/api/command", R"({"cmd":"new"})");
}

BENCHMARK(BM_UnreadStreams)->Arg(1000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  {
    TRunningHost host;
    gHost = &host;
    benchmark::RunSpecifiedBenchmarks();
    gHost = nullptr;
  }
  benchmark::Shutdown();
  ZvBench::RemoveForms();
  return 0;
}
