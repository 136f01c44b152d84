// One user input's round trip through the browser designer's host: a
// POST /api/input to the test package's dialog (choosing a row of its list)
// answered, and the state it leads to seen on an open /api/events stream;
// against a bare GET /api/state (the same state's text) to the same server.
// Both are timed in the same run, alternately, and the ratio is reported.
//
// The client is a thin one on plain sockets, as a page's network stack is:
// each request goes out in one write on a kept-alive connection, and the
// event stream is read on the same thread, as a page's event loop reads it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <iostream>
#include <stdexcept>
#include <thread>

#include <benchmark/benchmark.h>

#include "ide/web/WebHost.h"

namespace {

using Clock = std::chrono::steady_clock;

// The host on a GUI thread of its own, for the whole run.
class TRunningHost {
 public:
  TRunningHost() {
    std::promise<void> ready;
    FGui = std::thread([this, &ready] {
      try {
        Ide::Web::TWebHostOptions options;
        options.Port = 0;
        options.Packages = {"ZarvoCoreDesign", "ZvTestDesign"};
        FHost = std::make_unique<Ide::Web::TWebHost>(options, std::cerr);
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
  std::unique_ptr<Ide::Web::TWebHost> FHost;
  std::thread FGui;
};

// A kept-alive connection to the host.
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
  std::string Get(const std::string& path) {
    Send("GET " + path + " HTTP/1.1\r\n" + FHead + "\r\n");
    return Answer();
  }
  std::string Post(const std::string& path, const std::string& body) {
    Send("POST " + path + " HTTP/1.1\r\n" + FHead +
         "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    return Answer();
  }
  // Asks for the event stream; then only WaitForState reads from it.
  void OpenEvents() { Send("GET /api/events HTTP/1.1\r\n" + FHead + "\r\n"); }
  // Reads the stream until a state of at least that version arrived. Each
  // event is one chunk of the answer, so the chunk framing never splits it.
  void WaitForState(std::uint64_t version) {
    static const std::string prefix = "event: state\ndata: {\"version\":";
    while (FVersion < version) {
      const size_t at = FBuffer.find(prefix);
      const size_t comma = at == std::string::npos ? at : FBuffer.find(',', at + prefix.size());
      if (comma == std::string::npos) {
        Receive();
        continue;
      }
      FVersion = std::stoull(FBuffer.substr(at + prefix.size(), comma - at - prefix.size()));
      FBuffer.erase(0, comma);
    }
  }

 private:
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
    char bytes[65536];
    const ssize_t n = recv(FSocket, bytes, sizeof bytes, 0);
    if (n <= 0) throw std::runtime_error("the host closed the connection");
    FBuffer.append(bytes, static_cast<size_t>(n));
  }
  std::string Answer() {
    size_t end;
    while ((end = FBuffer.find("\r\n\r\n")) == std::string::npos) Receive();
    const std::string head = FBuffer.substr(0, end);
    if (head.compare(0, 12, "HTTP/1.1 200") != 0) throw std::runtime_error("refused: " + head);
    const size_t length = head.find("Content-Length: ");
    if (length == std::string::npos) throw std::runtime_error("an answer without a length");
    const size_t size = std::stoull(head.substr(length + 16));
    while (FBuffer.size() < end + 4 + size) Receive();
    std::string body = FBuffer.substr(end + 4, size);
    FBuffer.erase(0, end + 4 + size);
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
  std::string FBuffer;
  std::uint64_t FVersion = 0;
};

std::uint64_t VersionOf(const std::string& answer) {
  const size_t at = answer.find("\"version\":");
  if (at == std::string::npos) throw std::runtime_error("no version in " + answer);
  return std::stoull(answer.substr(at + 10));
}

void BM_InputRoundTripVsGetState(benchmark::State& state) {
  TRunningHost host;
  TConnection requests(host.Port(), host.Token());
  requests.Post("/api/command", R"({"cmd":"place","class":"TZvTestGadget"})");
  requests.Post("/api/command", R"({"cmd":"verb","component":"ZvTestGadget1","index":0})");
  const std::string withDialog = requests.Get("/api/state");
  const size_t id = withDialog.find("\"dialogs\":[{\"id\":");
  if (id == std::string::npos) {
    state.SkipWithError("the dialog did not open");
    return;
  }
  const std::string form = std::to_string(std::stoull(withDialog.substr(id + 17)));
  TConnection events(host.Port(), host.Token());
  events.OpenEvents();
  Clock::duration input{}, get{};
  int row = 0;
  std::size_t stateSize = 0;
  for (auto _ : state) {
    // Each choice changes the state: the other row is chosen.
    const std::string choose =
        R"({"form":)" + form + R"(,"control":"lbTitles","kind":"choose","row":)" + std::to_string(row) + "}";
    auto t0 = Clock::now();
    events.WaitForState(VersionOf(requests.Post("/api/input", choose)));
    auto t1 = Clock::now();
    stateSize = requests.Get("/api/state").size();
    auto t2 = Clock::now();
    row = 1 - row;
    input += t1 - t0;
    get += t2 - t1;
  }
  requests.Post("/api/input", R"({"form":)" + form + R"(,"kind":"close"})");
  auto us = [&](Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count() / static_cast<double>(state.iterations());
  };
  state.counters["input_us"] = us(input);
  state.counters["get_state_us"] = us(get);
  state.counters["ratio"] = us(input) / us(get);
  state.counters["state_bytes"] = static_cast<double>(stateSize);
}
BENCHMARK(BM_InputRoundTripVsGetState)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
