// What the web host's benchmarks share: the designer's host on a GUI thread
// of its own with both design packages, a thin client on plain sockets, and
// form files of so many components.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "ide/web/WebHost.h"

namespace ZvBench {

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
  THttpServer::TStreamBytes StreamBytes() const { return FHost->StreamBytes(); }

 private:
  std::ostringstream FLog;
  std::unique_ptr<TWebHost> FHost;
  std::thread FGui;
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
  // Reads until `text` has come (the head and the chunks' framing are read
  // as they are); for a stream that is then left unread.
  void ReadUntil(const std::string& text) {
    while (FBuffer.find(text) == std::string::npos) Receive();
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

inline std::uint64_t VersionOf(const std::string& answer) {
  const std::size_t at = answer.find("\"version\":");
  if (at == std::string::npos) throw std::runtime_error("no version in " + answer);
  return std::stoull(answer.substr(at + 10));
}

// Where WriteForm writes: a folder of this process's own.
inline std::filesystem::path FormFolder() {
  return std::filesystem::temp_directory_path() / ("zv-web-bench-" + std::to_string(getpid()));
}

// A form file of `count` components: ZvTCPServer1 with one binding, then
// TCP clients ZvTCPClient1 and on.
inline std::string WriteForm(int count) {
  const auto dir = FormFolder();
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

// Removes the folder of the form files.
inline void RemoveForms() {
  std::error_code ignored;
  std::filesystem::remove_all(FormFolder(), ignored);
}

}  // namespace ZvBench
