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
//   form, between two places in turn, so that its entry of the components'
//   part changes every time (a splice of that one entry);
// - PlaceAndUndo: a `place` of a TCP client and its `undo` in turn: a
//   component made at the end of the list and freed again.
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
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "ide/web/HttpServer.h"
#include "ide/web/WebHost.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace Ide::Web;

// The host on a GUI thread of its own.
class TRunningHost {
 public:
  TRunningHost() {
    std::promise<void> ready;
    FGui = std::thread([this, &ready] {
      try {
        TWebHostOptions options;
        options.Port = 0;
        options.Packages = {"ZarvoCoreDesign", "ZarvoProtocolsDesign"};
        FHost = std::make_unique<TWebHost>(options, FLog);
        ready.set_value();
        FHost->Run();
        FHost.reset();
      } catch (...) {
        ready.set_exception(std::current_exception());
      }
    });
    ready.get_future().get();
  }
  ~TRunningHost() {
    FHost->Quit();
    FGui.join();
  }
  int Port() const { return FHost->Port(); }
  const std::string& Token() const { return FHost->Token(); }

 private:
  std::ostringstream FLog;
  std::unique_ptr<TWebHost> FHost;
  std::thread FGui;
};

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

// A kept-alive connection: requests and answers with Content-Length, or an
// event stream read chunk by chunk.
class TConnection {
 public:
  TConnection(int port, const std::string& token)
      : FPort(port), FHead("Host: 127.0.0.1:" + std::to_string(port) + "\r\nX-Zv-Token: " + token + "\r\n") {
    Connect();
  }
  ~TConnection() { close(FSocket); }
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;

  // The body of a 200 answer.
  std::string Post(const std::string& path, const std::string& body) {
    Send("POST " + path + " HTTP/1.1\r\n" + FHead +
         "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    return Answer();
  }
  std::string Get(const std::string& path) {
    Send("GET " + path + " HTTP/1.1\r\n" + FHead + "\r\n");
    return Answer();
  }

  // Asks for the event stream and reads its head; then only WaitForState
  // reads from this connection.
  void OpenEvents() {
    Send("GET /api/events HTTP/1.1\r\n" + FHead + "\r\n");
    std::size_t end;
    while ((end = FBuffer.find("\r\n\r\n")) == std::string::npos) Receive();
    const std::string head = FBuffer.substr(0, end);
    if (head.compare(0, 12, "HTTP/1.1 200") != 0) throw std::runtime_error("events refused: " + head);
    if (head.find("chunked") == std::string::npos) throw std::runtime_error("the event stream is not chunked");
    FRead = end + 4;
  }
  // Reads the stream until an event of at least that version has arrived
  // whole: the chunks are taken apart, their data joined, and the
  // events split at their blank line.
  void WaitForState(std::uint64_t version) {
    while (FVersion < version) {
      if (!NextEvent()) Receive();
    }
  }
  // Bytes of the event stream read so far, the chunks' framing included.
  std::uint64_t StreamBytes() const { return FStreamBytes; }

 private:
  // Moves whole chunks into FEvents and takes the first whole event from
  // it; false when more bytes are needed.
  bool NextEvent() {
    for (;;) {
      const std::size_t events = FEvents.find("\n\n", FScanned);
      if (events != std::string::npos) {
        // `event: NAME` then `data: {"version":V,...}`: a whole state or
        // the parts that changed, either of which shows version V.
        static const std::string data = "\ndata: {\"version\":";
        const std::size_t at = FEvents.compare(0, 7, "event: ") == 0 ? FEvents.find(data) : std::string::npos;
        if (at < events) FVersion = std::strtoull(FEvents.c_str() + at + data.size(), nullptr, 10);
        FEvents.erase(0, events + 2);
        FScanned = 0;
        return true;
      }
      FScanned = FEvents.size() > 0 ? FEvents.size() - 1 : 0;
      // The next chunk: SIZE CRLF DATA CRLF.
      const std::size_t line = FBuffer.find("\r\n", FRead);
      if (line == std::string::npos) return false;
      const std::size_t size = std::strtoull(FBuffer.c_str() + FRead, nullptr, 16);
      if (FBuffer.size() < line + 2 + size + 2) return false;
      if (size == 0) throw std::runtime_error("the event stream ended");
      FEvents.append(FBuffer, line + 2, size);
      FRead = line + 2 + size + 2;
      if (FRead == FBuffer.size()) {
        FBuffer.clear();
        FRead = 0;
      }
    }
  }
  void Connect() {
    FSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(FPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int yes = 1;
    setsockopt(FSocket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    if (connect(FSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("cannot connect to the host");
  }
  void Send(const std::string& request) {
    if (send(FSocket, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
      throw std::runtime_error("cannot send a request");
  }
  void Receive() {
    char bytes[1 << 16];
    const ssize_t n = recv(FSocket, bytes, sizeof bytes, 0);
    if (n <= 0) throw std::runtime_error("the host closed the connection");
    FBuffer.append(bytes, static_cast<std::size_t>(n));
    FStreamBytes += static_cast<std::uint64_t>(n);
  }
  std::string Answer() {
    std::size_t end;
    while ((end = FBuffer.find("\r\n\r\n")) == std::string::npos) Receive();
    const std::string head = FBuffer.substr(0, end);
    const std::size_t length = head.find("Content-Length: ");
    if (length == std::string::npos) throw std::runtime_error("an answer without a length");
    const std::size_t size = std::stoull(head.substr(length + 16));
    while (FBuffer.size() < end + 4 + size) Receive();
    std::string body = FBuffer.substr(end + 4, size);
    FBuffer.erase(0, end + 4 + size);
    if (head.compare(0, 12, "HTTP/1.1 200") != 0) throw std::runtime_error("refused: " + head + "\n" + body);
    // The server ends a kept-alive connection after so many requests; a
    // browser then opens another.
    if (head.find("Connection: close") != std::string::npos) {
      close(FSocket);
      Connect();
    }
    return body;
  }

  const int FPort;
  const std::string FHead;
  int FSocket = -1;
  std::string FBuffer;    // bytes received, not yet taken apart
  std::size_t FRead = 0;  // where the next chunk starts in FBuffer
  std::string FEvents;    // the chunks' data, not yet split into events
  std::size_t FScanned = 0;
  std::uint64_t FVersion = 0;
  std::uint64_t FStreamBytes = 0;
};

std::uint64_t VersionOf(const std::string& answer) {
  const std::size_t at = answer.find("\"version\":");
  if (at == std::string::npos) throw std::runtime_error("no version in " + answer);
  return std::stoull(answer.substr(at + 10));
}

// A form file of `count` components: ZvTCPServer1 with one binding, then
// TCP clients ZvTCPClient1 and on.
std::string WriteForm(int count) {
  const auto dir = std::filesystem::temp_directory_path() / ("zv-web-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / ("form" + std::to_string(count) + ".zvf");
  std::ofstream out(path);
  out << "object Form1: TForm\n"
         "  object ZvTCPServer1: TZvTCPServer\n"
         "    DefaultPort = 8080\n"
         "    Bindings = <\n"
         "      item\n"
         "        IP = '127.0.0.1'\n"
         "        Port = 80\n"
         "        IPVersion = Id_IPv4\n"
         "      end>\n"
         "  end\n";
  for (int i = 1; i < count; ++i)
    out << "  object ZvTCPClient" << i << ": TZvTCPClient\n    Port = 1000\n  end\n";
  out << "end\n";
  if (!out) throw std::runtime_error("cannot write " + path.string());
  return path.string();
}

struct TFixture {
  TRunningHost Host;
  TBareServer Bare;
};

TFixture* gFixture = nullptr;

// Times `input` (which posts and returns the answer's version) against the
// baseline, alternately, each until its event arrived whole.
template <class F>
void Measure(benchmark::State& state, TConnection& requests, TConnection& events, F&& input) {
  TConnection bareRequests(gFixture->Bare.Port(), "-");
  TConnection bareEvents(gFixture->Bare.Port(), "-");
  bareEvents.OpenEvents();
  Clock::duration timed{}, baseline{}, postOnly{};
  std::uint64_t bytes = 0;
  for (auto _ : state) {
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
                                                R"(","left":)" + std::to_string(800 + 8 * step) + R"(,"top":16}]})"));
  });
}

void BM_PlaceAndUndo(benchmark::State& state) {
  TConnection requests(gFixture->Host.Port(), gFixture->Host.Token());
  const std::uint64_t opened = OpenForm(state, requests);
  TConnection events(gFixture->Host.Port(), gFixture->Host.Token());
  events.OpenEvents();
  events.WaitForState(opened);
  bool place = false;
  Measure(state, requests, events, [&](TConnection& c) {
    place = !place;
    return VersionOf(c.Post("/api/command", place ? R"({"cmd":"place","class":"TZvTCPClient"})" : R"({"cmd":"undo"})"));
  });
}

void FormSizes(benchmark::internal::Benchmark* b) {
  b->Arg(100)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
}
BENCHMARK(BM_SetProperty)->Apply(FormSizes);
BENCHMARK(BM_DialogKey)->Apply(FormSizes);
BENCHMARK(BM_MoveComponent)->Apply(FormSizes);
BENCHMARK(BM_PlaceAndUndo)->Apply(FormSizes);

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
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("zv-web-bench-" + std::to_string(getpid())),
                              ignored);
  return 0;
}
