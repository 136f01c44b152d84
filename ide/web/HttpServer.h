// A small HTTP/1.1 server for the designer's page, on one loopback address.
//
// Connections are served by one I/O thread without blocking: a connection
// that sends slowly, or nothing, costs a socket and a little memory, never a
// thread. Only a request that has arrived whole goes to the handler, which
// runs on a worker of a small pool and may block there (it waits for the GUI
// thread); its answer is written by the I/O thread.
//
// The rules, for every connection:
// - A whole request (head and body) must arrive within RequestDeadline of
//   the moment its connection became ready for it (accepted, or the answer
//   before written); else the connection is closed without an answer. The
//   same deadline bounds the writing of an answer.
// - A head of more than MaxHead bytes, its Cookie lines not counted, is
//   431; so are Cookie lines of more than MaxCookies bytes in all. Cookies
//   count apart because any page of a host, whatever its port, can plant
//   cookies that the browser then sends to every port of that host: they
//   must not push a page's requests over the head's limit. A line counts
//   as a Cookie line by its name (the request line never does), and a line
//   that goes on the one before it as that one does. Cookie lines go no
//   further: the request's Headers never hold one. A body of more than
//   MaxBody bytes is 413 (announced by Content-Length: refused before it is
//   read). A POST must announce its length: chunked or length-less bodies
//   are 411. A request that is not HTTP is 400. Each of these closes the
//   connection.
// - Requests are answered one at a time in the order they came; pipelined
//   requests wait in the connection's buffer and are answered in order.
// - Answers carry Content-Length (HEAD: the length without the body),
//   DefaultHeaders, and Connection: close when the connection ends after
//   them. Range is never honoured: an answer is the whole body, once.
//   A HEAD whose answer would be an event stream gets the stream's head
//   alone: no stream opens, it takes no slot, and the connection goes on.
// - At most MaxConnections are open. A connection is untrusted until the
//   handler marks one of its answers Trusted (the request carried the
//   page's token); untrusted ones are limited to MaxUntrusted in all and
//   MaxUntrustedPerPeer per peer address. A new connection beyond a limit
//   closes the oldest untrusted connection that is waiting for a request
//   (so a crowd of idle or slow connections cannot keep the page out), or,
//   when there is none, is itself closed at once.
// - An event stream (an answer with OnStream) keeps its connection: the head
//   goes out with chunked transfer, then the pieces sent through its
//   THttpStream, each as one chunk. A piece's texts are shared, never
//   copied: streams sent the same texts hold them once between them, until
//   the last has written them. A piece sent while another is being written
//   replaces any piece still waiting (a slow reader gets the newest, not
//   every one); an empty piece is dropped. When nothing was written for
//   PingInterval, Ping is written. The stream ends, and its slot is free, as
//   soon as the peer closes or resets it, or a piece cannot be written
//   within RequestDeadline. Beyond MaxStreams open streams a new one is 503.
// - Stop closes every connection at once, whatever they are doing, and
//   returns when the I/O thread and the workers have ended (a worker ends
//   when its handler returns).
//
// Paths are taken as sent (nothing is percent-decoded); the query is split
// off at the first '?'.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Ide::Web {

using THttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct THttpRequest {
  std::string Method;  // as sent: "GET", "POST", ...
  std::string Path;    // the target up to the first '?'
  std::string Query;   // after the first '?', without it
  THttpHeaders Headers;
  std::string Body;
  std::string Peer;  // the peer's address

  // The first header of that name (letter case ignored), or "".
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
  // How many headers of that name (letter case ignored) the request has.
  std::size_t HeaderCount(std::string_view name) const;
};

// A piece of an event stream: texts written one after another as one
// chunk (a null one counts as empty).
using THttpPiece = std::vector<std::shared_ptr<const std::string>>;

// The sending end of an open event stream. Any thread; a closed stream
// drops what is sent.
class THttpStream {
 public:
  virtual ~THttpStream() = default;
  virtual void Send(THttpPiece piece) = 0;
  void Send(std::shared_ptr<const std::string> text) { Send(THttpPiece{std::move(text)}); }
  virtual bool Open() const = 0;
};

struct THttpResponse {
  int Status = 200;
  std::string ContentType;
  THttpHeaders Headers;
  // The request came from the page: the connection is trusted from now on.
  bool Trusted = false;
  // Set: an event stream; called on the I/O thread once the stream is open
  // (pieces sent at once go out after the head). Must not block.
  std::function<void(std::shared_ptr<THttpStream>)> OnStream;

  void SetBody(std::string body, std::string type);
  // A view into something kept alive by `owner` until the answer is written.
  void SetBody(std::shared_ptr<const void> owner, std::string_view body, std::string type);
  std::string_view Body() const { return FBody; }
  const std::shared_ptr<const void>& BodyOwner() const { return FOwner; }

 private:
  std::shared_ptr<const void> FOwner;
  std::string_view FBody;
};

struct THttpServerOptions {
  std::size_t MaxHead = 16 * 1024;
  // What a browser may send: Chromium keeps up to 180 cookies of up to
  // 4096 bytes for a host.
  std::size_t MaxCookies = 1u << 20;
  std::size_t MaxBody = 1u << 20;
  std::chrono::milliseconds RequestDeadline{10000};
  std::size_t MaxConnections = 256;
  std::size_t MaxUntrusted = 64;
  std::size_t MaxUntrustedPerPeer = 32;
  std::size_t MaxStreams = 24;
  int Workers = 8;
  std::string Ping = ": ping\n\n";
  std::chrono::milliseconds PingInterval{15000};
  THttpHeaders DefaultHeaders;
  // The answer to a request the server refuses itself (400, 411, 413, 431,
  // 503); without one, a plain-text body.
  std::function<THttpResponse(int status, const std::string& message)> MakeError;
};

class THttpServer {
 public:
  using THandler = std::function<THttpResponse(const THttpRequest&)>;

  THttpServer(THttpServerOptions options, THandler handler);
  // Stops.
  ~THttpServer();
  THttpServer(const THttpServer&) = delete;
  THttpServer& operator=(const THttpServer&) = delete;

  // Binds and listens on address:port (port 0: any free one); the port, or
  // 0 when it cannot be bound. Before Start.
  int Bind(const std::string& address, int port);
  // Starts the I/O thread and the workers.
  void Start();
  // Any thread but the I/O thread and the workers.
  void Stop();

  // For tests and figures: open connections and event streams.
  std::size_t Connections() const;
  std::size_t Streams() const;
  // For tests and figures: the bytes of the texts that open streams hold to
  // write (the piece being written and the one waiting), counted for each
  // stream that holds them (Held) and once however many hold them
  // (Distinct).
  struct TStreamBytes {
    std::size_t Held = 0;
    std::size_t Distinct = 0;
  };
  TStreamBytes StreamBytes() const;

 private:
  class TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// "OK", "Not Found", ...
std::string_view StatusReason(int status);

}  // namespace Ide::Web
