// HTTP over a plain loopback socket, for tests that must send what no
// client library sends: slow heads, pipelined requests, resets, other
// source addresses.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace Test {

class TRawConnection {
 public:
  // Connects to 127.0.0.1:port, from the loopback address `from` when given.
  explicit TRawConnection(int port, const char* from = nullptr) {
    FSocket = socket(AF_INET, SOCK_STREAM, 0);
    if (FSocket < 0) return;
    if (from) {
      sockaddr_in local{};
      local.sin_family = AF_INET;
      inet_pton(AF_INET, from, &local.sin_addr);
      if (bind(FSocket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        Drop();
        return;
      }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (connect(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) Drop();
  }
  ~TRawConnection() { Drop(); }
  TRawConnection(TRawConnection&& other) noexcept : FSocket(other.FSocket) { other.FSocket = -1; }
  TRawConnection(const TRawConnection&) = delete;
  TRawConnection& operator=(const TRawConnection&) = delete;

  bool Connected() const { return FSocket >= 0; }

  bool Send(const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
      const ssize_t n = send(FSocket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }

  // What arrives until the peer closes, `enough` bytes have come, or
  // `wait` has passed without the end.
  std::string Read(std::chrono::milliseconds wait, std::size_t enough = std::string::npos) {
    std::string text;
    const auto end = std::chrono::steady_clock::now() + wait;
    char buffer[65536];
    while (text.size() < enough) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{FSocket, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      const ssize_t n = recv(FSocket, buffer, sizeof buffer, 0);
      if (n <= 0) {
        FClosed = true;
        break;
      }
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }

  // What arrives until it holds `needle` (or the peer closed, or `wait`
  // passed).
  std::string ReadUntil(const std::string& needle, std::chrono::milliseconds wait) {
    std::string text;
    const auto end = std::chrono::steady_clock::now() + wait;
    while (text.find(needle) == std::string::npos && !FClosed) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      const std::string more = Read(left, 1);
      if (more.empty()) break;
      text += more;
    }
    return text;
  }

  // Whether the peer closed (or reset) the connection within `wait`;
  // whatever it sent before is dropped.
  bool ClosedWithin(std::chrono::milliseconds wait) {
    Read(wait);
    return FClosed;
  }

  void Close() { Drop(); }

  // Ends the connection with a reset instead of a close.
  void Reset() {
    linger hard{1, 0};
    setsockopt(FSocket, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    Drop();
  }

 private:
  void Drop() {
    if (FSocket >= 0) close(FSocket);
    FSocket = -1;
  }

  int FSocket = -1;
  bool FClosed = false;
};

struct TRawResponse {
  int Status = 0;
  std::string Head;  // the status line and the header lines
  std::string Body;

  // The value of the first header of that name (as sent, letter case as
  // given), or "".
  std::string Header(const std::string& name) const {
    const std::string key = "\r\n" + name + ": ";
    const std::size_t at = Head.find(key);
    if (at == std::string::npos) return {};
    const std::size_t start = at + key.size();
    return Head.substr(start, Head.find("\r\n", start) - start);
  }
};

// The whole answers at the start of `text` (each with a Content-Length, or
// a chunked one read to its last chunk), in order.
inline std::vector<TRawResponse> ParseResponses(const std::string& text) {
  std::vector<TRawResponse> responses;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t headEnd = text.find("\r\n\r\n", at);
    if (headEnd == std::string::npos || text.compare(at, 9, "HTTP/1.1 ") != 0) break;
    TRawResponse r;
    r.Head = text.substr(at, headEnd + 2 - at);
    r.Status = std::atoi(r.Head.c_str() + 9);
    std::size_t next = headEnd + 4;
    const std::string length = r.Header("Content-Length");
    if (!length.empty()) {
      const std::size_t n = std::strtoul(length.c_str(), nullptr, 10);
      if (text.size() - next < n) break;
      r.Body = text.substr(next, n);
      next += n;
    } else if (r.Header("Transfer-Encoding") == "chunked") {
      while (true) {
        const std::size_t line = text.find("\r\n", next);
        if (line == std::string::npos) return responses;
        const std::size_t n = std::strtoul(text.c_str() + next, nullptr, 16);
        if (text.size() < line + 2 + n + 2) return responses;
        r.Body += text.substr(line + 2, n);
        next = line + 2 + n + 2;
        if (n == 0) break;
      }
    }
    responses.push_back(std::move(r));
    at = next;
  }
  return responses;
}

// Reads until `n` whole answers have come (or the peer closed, or `wait`
// passed); the answers that came.
inline std::vector<TRawResponse> ReadResponses(TRawConnection& c, std::size_t n, std::chrono::milliseconds wait) {
  std::string text;
  const auto end = std::chrono::steady_clock::now() + wait;
  std::vector<TRawResponse> responses;
  while (responses.size() < n) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    const std::string more = c.Read(left, 1);
    if (more.empty()) break;
    text += more;
    responses = ParseResponses(text);
  }
  return responses;
}

}  // namespace Test
