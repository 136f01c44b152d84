// One user input's round trip through the browser designer's host, on forms
// of 100, 10,000 and 100,000 components, against a bare request to a tiny
// server of the same kind, timed the same way in the same run.
//
// The designer: both design packages installed (as zarvo-ide installs them),
// the form opened from a form file (one TCP server with one binding and TCP
// clients for the rest). Two inputs:
// - SetProperty: the `set` command of the selected client's Port,
//   alternating between two values, so that every change really changes the
//   state (the inspector shows it);
// - DialogKey: a key typed into the Binding Editor's port box (opened by
//   `edit` of the server's Bindings), a digit and Backspace in turn;
// - MoveComponent: the `move` command of one client in the middle of the
//   form, between two places in turn right of the slots' columns, where no
//   cell makes it move on, so that its entry of the components' part
//   changes every time (a splice of that one entry);
// - Place: a `place` of a TCP client, a component made at the end of the
//   list (its `undo` before the next one, untimed);
// - UndoPlace: the `undo` of such a placement, the component freed again
//   (the `place` before it untimed);
// - Delete: a `delete` of the client in the middle of the form, which
//   shifts every entry after it (its `undo` before the next one, untimed);
// - UndoDelete: the `undo` of such a delete, the client made again in its
//   place (the `delete` before it untimed).
// Each is timed from the request sent until the event that carries the
// answer's version (or a newer one) has arrived whole on an open
// /api/events stream.
//
// The baseline: a THttpServer (HttpServer.h) with the designer's options,
// whose handler answers a POST with a fixed small JSON and sends a small
// event on its open stream; timed from the POST sent until that event has
// arrived whole, alternately with the input in the same iterations.
//
// Counters: round trip and baseline in µs, their ratio, the bare POST's
// answer alone in µs (post_only_us), and the event stream's bytes per change
// (chunk framing included).
//
// The client is a thin one on plain sockets, as a page's network stack is:
// each request goes out in one write on a kept-alive connection, and the
// event stream is read on the same thread, as a page's event loop reads it.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "WebBench.h"
#include "ide/web/HttpServer.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace Ide::Web;
using ZvBench::TConnection;
using ZvBench::TRunningHost;
using ZvBench::VersionOf;
using ZvBench::WriteForm;

// The baseline server: POST answers {"ok":true,"version":V} and sends
// `event: state` with {"version":V} to the open stream; GET /api/events
// opens that stream.
class TBareServer {
 public:
  TBareServer() : FServer(DesignerServerOptions(), [this](const THttpRequest& r) { return Handle(r); }) {
    FPort = FServer.Bind("127.0.0.1", 0);
    if (!FPort) throw std::runtime_error("no free port for the bare server");
    FServer.Start();
  }
  int Port() const { return FPort; }

 private:
  THttpResponse Handle(const THttpRequest& request) {
    THttpResponse res;
    res.Trusted = true;
    if (request.Method == "GET" && request.Path == "/api/events") {
      res.ContentType = "text/event-stream";
      res.OnStream = [this](std::shared_ptr<THttpStream> stream) {
        std::lock_guard<std::mutex> lock(FLock);
        FStream = std::move(stream);
      };
      return res;
    }
    const std::string version = std::to_string(++FVersion);
    res.SetBody("{\"ok\":true,\"version\":" + version + "}", "application/json");
    std::lock_guard<std::mutex> lock(FLock);
    if (FStream)
      FStream->Send(std::make_shared<const std::string>("event: state\ndata: {\"version\":" + version + "}\n\n"));
    return res;
  }

  std::atomic<std::uint64_t> FVersion{0};
  std::mutex FLock;
  std::shared_ptr<THttpStream> FStream;
  THttpServer FServer;
  int FPort = 0;
};


struct TFixture {
  TRunningHost Host;
  TBareServer Bare;
};

TFixture* gFixture = nullptr;

// Times `input` (which posts and returns the answer's version) against the
// baseline, alternately, each until its event arrived whole; `prepare`,
// when given, runs before each input, untimed, until its own event came.
template <class F>
void Measure(benchmark::State& state, TConnection& requests, TConnection& events, F&& input,
             const std::function<std::uint64_t(TConnection&)>& prepare = nullptr) {
  TConnection bareRequests(gFixture->Bare.Port(), "-");
  TConnection bareEvents(gFixture->Bare.Port(), "-");
  bareEvents.OpenEvents();
  Clock::duration timed{}, baseline{}, postOnly{};
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    if (prepare) events.WaitForState(prepare(requests));
    const std::uint64_t before = events.StreamBytes();
    auto t0 = Clock::now();
    events.WaitForState(input(requests));
    auto t1 = Clock::now();
    const std::uint64_t version = VersionOf(bareRequests.Post("/api/input", R"({"kind":"key"})"));
    auto t2 = Clock::now();
    bareEvents.WaitForState(version);
    auto t3 = Clock::now();
    bytes += events.StreamBytes() - before;
    timed += t1 - t0;
    baseline += t3 - t1;
    postOnly += t2 - t1;
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  const double n = static_cast<double>(state.iterations());
  auto us = [&](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count() / n; };
  state.counters["round_trip_us"] = us(timed);
  state.counters["baseline_us"] = us(baseline);
  state.counters["ratio"] = us(timed) / us(baseline);
  state.counters["post_only_us"] = us(postOnly);
  state.counters["event_bytes"] = static_cast<double>(bytes) / n;
}

// Opens the form of range(0) components; the stream open afterwards, read
// up to the state that shows it.
std::uint64_t OpenForm(benchmark::State& state, TConnection& requests) {
  const std::string file = WriteForm(static_cast<int>(state.range(0)));
  const std::uint64_t version = VersionOf(requests.Post("/api/command", R"({"cmd":"open","file":")" + file + "\"}"));
  std::filesystem::remove(file);
  return version;
}

void BM_SetProperty(benchmark::State& state) {
  TConnection requests(gFixture->Host.Port(), gFixture->Host.Token());
  OpenForm(state, requests);
  // Selected, so that the inspector, and with it the state, shows the change.
  const std::uint64_t opened = VersionOf(requests.Post("/api/command", R"({"cmd":"select","names":["ZvTCPClient1"]})"));
  TConnection events(gFixture->Host.Port(), gFixture->Host.Token());
  events.OpenEvents();
  events.WaitForState(opened);
  int value = 0;
  Measure(state, requests, events, [&](TConnection& c) {
    value = 1 - value;
    return VersionOf(c.Post("/api/command", R"({"cmd":"set","component":"ZvTCPClient1","property":"Port","value":")" +
                                                std::to_string(2000 + value) + "\"}"));
  });
}

void BM_DialogKey(benchmark::State& state) {
  TConnection requests(gFixture->Host.Port(), gFixture->Host.Token());
  OpenForm(state, requests);
  const std::string opened =
      requests.Post("/api/command", R"({"cmd":"edit","component":"ZvTCPServer1","property":"Bindings"})");
  const std::string withDialog = requests.Get("/api/state");
  const std::size_t id = withDialog.find("\"dialogs\":[{\"id\":");
  if (id == std::string::npos) {
    state.SkipWithError("the Binding Editor did not open");
    return;
  }
  const std::string form = std::to_string(std::stoull(withDialog.substr(id + 17)));
  const std::string prefix = R"({"form":)" + form + R"(,"control":"edtPort",)";
  requests.Post("/api/input", R"({"form":)" + form + R"(,"control":"lbBindings","kind":"choose","row":0})");
  requests.Post("/api/input", prefix + R"("kind":"click"})");
  TConnection events(gFixture->Host.Port(), gFixture->Host.Token());
  events.OpenEvents();
  events.WaitForState(VersionOf(opened));
  bool digit = false;
  Measure(state, requests, events, [&](TConnection& c) {
    digit = !digit;
    return VersionOf(c.Post("/api/input", digit ? prefix + R"("kind":"char","text":"1"})"
                                                : prefix + R"("kind":"key","key":"Backspace"})"));
  });
  requests.Post("/api/input", R"({"form":)" + form + R"(,"kind":"close"})");
}

void BM_MoveComponent(benchmark::State& state) {
  TConnection requests(gFixture->Host.Port(), gFixture->Host.Token());
  const std::uint64_t opened = OpenForm(state, requests);
  const std::string name = "ZvTCPClient" + std::to_string(std::max<std::int64_t>(1, state.range(0) / 2));
  TConnection events(gFixture->Host.Port(), gFixture->Host.Token());
  events.OpenEvents();
  events.WaitForState(opened);
  int step = 0;
  Measure(state, requests, events, [&](TConnection& c) {
    step = 1 - step;
    return VersionOf(c.Post("/api/command", R"({"cmd":"move","moves":[{"component":")" + name +
                                                R"(","left":)" + std::to_string(2000 + 8 * step) + R"(,"top":16}]})"));
  });
}

std::uint64_t PlaceClient(TConnection& c) {
  return VersionOf(c.Post("/api/command", R"({"cmd":"place","class":"TZvTCPClient"})"));
}
std::uint64_t UndoLast(TConnection& c) { return VersionOf(c.Post("/api/command", R"({"cmd":"undo"})")); }

void BM_Place(benchmark::State& state) {
  TConnection requests(gFixture->Host.Port(), gFixture->Host.Token());
  const std::uint64_t opened = OpenForm(state, requests);
  TConnection events(gFixture->Host.Port(), gFixture->Host.Token());
  events.OpenEvents();
  events.WaitForState(opened);
  // The first undo finds nothing to undo: the form was just opened.
  Measure(state, requests, events, PlaceClient, UndoLast);
}

void BM_UndoPlace(benchmark::State& state) {
  TConnection requests(gFixture->Host.Port(), gFixture->Host.Token());
  const std::uint64_t opened = OpenForm(state, requests);
  TConnection events(gFixture->Host.Port(), gFixture->Host.Token());
  events.OpenEvents();
  events.WaitForState(opened);
  Measure(state, requests, events, UndoLast, PlaceClient);
}

std::function<std::uint64_t(TConnection&)> DeleteMiddle(const benchmark::State& state) {
  const std::string name = "ZvTCPClient" + std::to_string(std::max<std::int64_t>(1, state.range(0) / 2));
  return [name](TConnection& c) {
    return VersionOf(c.Post("/api/command", R"({"cmd":"delete","component":")" + name + R"("})"));
  };
}

void BM_Delete(benchmark::State& state) {
  TConnection requests(gFixture->Host.Port(), gFixture->Host.Token());
  const std::uint64_t opened = OpenForm(state, requests);
  TConnection events(gFixture->Host.Port(), gFixture->Host.Token());
  events.OpenEvents();
  events.WaitForState(opened);
  Measure(state, requests, events, DeleteMiddle(state), UndoLast);
}

void BM_UndoDelete(benchmark::State& state) {
  TConnection requests(gFixture->Host.Port(), gFixture->Host.Token());
  const std::uint64_t opened = OpenForm(state, requests);
  TConnection events(gFixture->Host.Port(), gFixture->Host.Token());
  events.OpenEvents();
  events.WaitForState(opened);
  Measure(state, requests, events, UndoLast, DeleteMiddle(state));
}

void FormSizes(benchmark::internal::Benchmark* b) {
  b->Arg(100)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
}
BENCHMARK(BM_SetProperty)->Apply(FormSizes);
BENCHMARK(BM_DialogKey)->Apply(FormSizes);
BENCHMARK(BM_MoveComponent)->Apply(FormSizes);
BENCHMARK(BM_Place)->Apply(FormSizes);
BENCHMARK(BM_UndoPlace)->Apply(FormSizes);
BENCHMARK(BM_Delete)->Apply(FormSizes);
BENCHMARK(BM_UndoDelete)->Apply(FormSizes);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  {
    TFixture fixture;
    gFixture = &fixture;
    benchmark::RunSpecifiedBenchmarks();
    gFixture = nullptr;
  }
  benchmark::Shutdown();
  ZvBench::RemoveForms();
  return 0;
}
