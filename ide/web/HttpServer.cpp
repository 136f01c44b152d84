#include "ide/web/HttpServer.h"

// Beast's string views are the standard ones.
#define BOOST_BEAST_USE_STD_STRING_VIEW

#include <algorithm>
#include <array>
#include <atomic>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/read_size.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

namespace Ide::Web {

namespace {

namespace net = boost::asio;
namespace http = boost::beast::http;
using tcp = net::ip::tcp;
using boost::system::error_code;

// ASCII letters alone are folded, so the result does not depend on the locale: "Content-Type"
// equals "content-type".
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// A header line of ours; CR and LF could not come from a handler's text
// into the answer's head.
void AppendHeader(std::string& head, std::string_view name, std::string_view value) {
  for (std::string_view part : {name, std::string_view(": "), value})
    for (char c : part)
      if (c != '\r' && c != '\n') head += c;
  head += "\r\n";
}

// Whole MiB are named as such, 2097152 giving "2 MiB"; other sizes are cut down to whole KiB, so
// 65536 gives "64 KiB" and 1536 gives "1 KiB".
std::string SizeText(std::size_t bytes) {
  if (bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes >> 10) + " KiB";
}

// The kind of a line of a request's head, from its first bytes (all of
// them when `whole`, else those that have come): whether it is a Cookie
// line or may still turn out one. A line that goes on the one before it
// (it starts with a space or a tab) is of that one's kind.
bool CookieLine(std::string_view line, bool whole, bool first, bool afterCookie) {
  static constexpr std::string_view kName = "cookie:";
  if (first || line.empty()) return false;
  if (line.front() == ' ' || line.front() == '\t') return afterCookie;
  const std::size_t known = std::min(line.size(), kName.size());
  if (known < kName.size() && whole) return false;
  for (std::size_t i = 0; i < known; ++i) {
    const char c = line[i] >= 'A' && line[i] <= 'Z' ? static_cast<char>(line[i] - 'A' + 'a') : line[i];
    if (c != kName[i]) return false;
  }
  return true;
}

// How long a closing connection reads what the peer still sends, so that
// the peer reads the answer instead of a reset.
constexpr auto kLinger = std::chrono::seconds(2);
// How long accepting rests after it failed (no file descriptor left).
constexpr auto kAcceptRest = std::chrono::milliseconds(50);

}  // namespace

// The first match wins when a name is repeated. A missing header and an empty one both give an
// empty string; HasHeader tells them apart and HeaderCount finds repeats.
std::string THttpRequest::Header(std::string_view name) const {
  for (const auto& [n, v] : Headers)
    if (SameName(n, name)) return v;
  return {};
}

bool THttpRequest::HasHeader(std::string_view name) const {
  return std::any_of(Headers.begin(), Headers.end(), [&](const auto& h) { return SameName(h.first, name); });
}

std::size_t THttpRequest::HeaderCount(std::string_view name) const {
  return static_cast<std::size_t>(
      std::count_if(Headers.begin(), Headers.end(), [&](const auto& h) { return SameName(h.first, name); }));
}

// The string moves to the heap before the view is taken, so the view stays valid when the response
// is moved from worker to I/O thread, even for a short string stored in place.
void THttpResponse::SetBody(std::string body, std::string type) {
  auto owned = std::make_shared<const std::string>(std::move(body));
  FBody = *owned;
  FOwner = std::move(owned);
  ContentType = std::move(type);
}

void THttpResponse::SetBody(std::shared_ptr<const void> owner, std::string_view body, std::string type) {
  FOwner = std::move(owner);
  FBody = body;
  ContentType = std::move(type);
}

std::string_view StatusReason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 303: return "See Other";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // A code not listed gets a phrase by its class: 418 gives "Client Error" and 502 "Server
    // Error".
    default: return status < 400 ? "OK" : status < 500 ? "Client Error" : "Server Error";
  }
}

class THttpServer::TImpl {
 public:
  TImpl(THttpServerOptions options, THandler handler)
      : FOptions(std::move(options)), FHandler(std::move(handler)), FAcceptor(FIo), FAcceptRest(FIo) {}
  ~TImpl() { Stop(); }

  int Bind(const std::string& address, int port);
  void Start();
  void Stop();

  std::atomic<std::size_t> FConnectionCount = 0;
  std::atomic<std::size_t> FStreamCount = 0;
  std::atomic<std::size_t> FHeldBytes = 0, FDistinctBytes = 0;

 private:
  class TConnection;
  class TStreamEnd;
  // What a stream's sending end posts to; gone once the server stops.
  struct TPoster {
    // Held while posting, so that once Stop has cleared Io no Send can still be using the context.
    std::mutex Lock;
    net::io_context* Io = nullptr;
  };

  void Accept();
  void Admit(tcp::socket socket);
  // Closes the oldest untrusted connection that waits for a request (of
  // that peer, when given); whether there was one.
  bool Evict(const std::string* peer);
  THttpResponse Error(int status, const std::string& message) const;
  // A stream's connection takes or lets go of the texts of a piece to write.
  void Hold(const THttpPiece& piece);
  void Release(const THttpPiece& piece);

  const THttpServerOptions FOptions;
  const THandler FHandler;
  std::shared_ptr<TPoster> FPoster = std::make_shared<TPoster>();
  std::unique_ptr<net::thread_pool> FPool;
  std::thread FThread;
  bool FStarted = false, FStopped = false;

  // I/O thread only.
  std::list<TConnection*> FOpen;  // oldest first
  std::size_t FUntrusted = 0;
  std::map<std::string, std::size_t> FUntrustedOf;
  // How many streams hold each text to write.
  std::unordered_map<const std::string*, std::size_t> FHeld;
  const std::shared_ptr<const std::string> FPing = std::make_shared<const std::string>(FOptions.Ping);

  // Destroyed before what its queued handlers may still touch (above).
  net::io_context FIo;
  // Keeps FIo.run from returning while nothing is pending, until Stop resets it.
  std::optional<net::executor_work_guard<net::io_context::executor_type>> FWork;
  tcp::acceptor FAcceptor;
  net::steady_timer FAcceptRest;
};

class THttpServer::TImpl::TStreamEnd final : public THttpStream {
 public:
  TStreamEnd(std::shared_ptr<TPoster> poster, std::weak_ptr<TConnection> connection)
      : FPoster(std::move(poster)), FConnection(std::move(connection)) {}

  using THttpStream::Send;
  void Send(THttpPiece piece) override;
  bool Open() const override { return FOpen; }
  void Ended() { FOpen = false; }

 private:
  std::shared_ptr<TPoster> FPoster;
  std::weak_ptr<TConnection> FConnection;
  std::atomic<bool> FOpen = true;
};

// One connection, on the I/O thread. Its pending operations hold it; Close
// frees its place at once, whatever is pending.
class THttpServer::TImpl::TConnection : public std::enable_shared_from_this<TConnection> {
 public:
  TConnection(TImpl& server, tcp::socket socket, std::string peer)
      : FServer(server),
        FSocket(std::move(socket)),
        FPeer(std::move(peer)),
        FBuffer(server.FOptions.MaxHead + server.FOptions.MaxCookies + 64 * 1024),
        FDeadline(server.FIo),
        FPing(server.FIo) {}
  ~TConnection() { Unregister(); }

  // Separate from the constructor because ReadHead calls shared_from_this, which needs a
  // shared_ptr that already owns the object.
  void Begin() {
    FPlace = FServer.FOpen.insert(FServer.FOpen.end(), this);
    FRegistered = true;
    ++FServer.FConnectionCount;
    ++FServer.FUntrusted;
    ++FServer.FUntrustedOf[FPeer];
    ReadHead();
  }

  // Untrusted and waiting for a request (or lingering at its end).
  bool Evictable() const { return !FClosed && !FTrusted && FWaiting; }
  const std::string& Peer() const { return FPeer; }

  void Close() {
    if (FClosed) return;
    FClosed = true;
    error_code ignored;
    FSocket.shutdown(tcp::socket::shutdown_both, ignored);
    FSocket.close(ignored);
    FDeadline.cancel();
    FPing.cancel();
    if (FEnd) {
      FEnd->Ended();
      --FServer.FStreamCount;
      // The piece being written stays alive until its write has ended.
      if (FWriting) FServer.Release(FPiece);
      FServer.Release(FNext);
      FNext.clear();
    }
    Unregister();
  }

  void StreamSend(THttpPiece piece) {
    if (FClosed) return;
    std::size_t size = 0;
    for (const auto& text : piece) size += text ? text->size() : 0;
    // An empty chunk would end the stream.
    if (size == 0) return;
    FServer.Hold(piece);
    if (FWriting) {
      FServer.Release(FNext);
      FNext = std::move(piece);
    } else {
      WritePiece(std::move(piece));
    }
  }

 private:
  const THttpServerOptions& Options() const { return FServer.FOptions; }

  void Unregister() {
    if (!FRegistered) return;
    FRegistered = false;
    FServer.FOpen.erase(FPlace);
    --FServer.FConnectionCount;
    if (!FTrusted) Untrust();
  }

  // Must run once per connection: Trust calls it on the first change of FTrusted, and Unregister
  // then leaves it out.
  void Untrust() {
    --FServer.FUntrusted;
    auto it = FServer.FUntrustedOf.find(FPeer);
    if (it != FServer.FUntrustedOf.end() && --it->second == 0) FServer.FUntrustedOf.erase(it);
  }

  void Trust() {
    if (FTrusted) return;
    FTrusted = true;
    if (FRegistered) Untrust();
  }

  // Restarting the timer cancels the wait before it, whose handler gets an error and returns. The
  // weak pointer keeps the timer from prolonging the connection's life.
  void ArmDeadline() {
    FDeadline.expires_after(Options().RequestDeadline);
    FDeadline.async_wait([weak = weak_from_this()](error_code ec) {
      if (ec) return;
      if (auto self = weak.lock()) self->Close();
    });
  }

  void ReadHead() {
    FWaiting = true;
    FParser.emplace();
    // The lines below refuse a head before the parser's limit is reached.
    FParser->header_limit(static_cast<std::uint32_t>(Options().MaxHead + 1));
    FParser->body_limit(Options().MaxBody);
    FHeadLines.clear();
    FHeadBytes = FCookieBytes = FSearched = 0;
    FFirstLine = true;
    FAfterCookie = false;
    ArmDeadline();
    ParseHead();
  }

  // Takes the whole lines of the head out of the buffer as they come: the
  // Cookie lines counted against their own limit and dropped (no handler
  // reads them, and the parser could not hold one of more than 64 KiB),
  // the others counted against the head's and parsed. Reads more until the
  // head has ended.
  void ParseHead() {
    for (;;) {
      const net::const_buffer data = FBuffer.data();
      const std::string_view bytes(static_cast<const char*>(data.data()), data.size());
      const std::size_t end = bytes.find("\r\n", FSearched ? FSearched - 1 : 0);
      if (end == std::string_view::npos) {
        // The line still coming counts where its start says.
        FSearched = bytes.size();
        const bool cookie = CookieLine(bytes, false, FFirstLine, FAfterCookie);
        if (!CheckHead(cookie ? 0 : bytes.size(), cookie ? bytes.size() : 0)) return;
        break;
      }
      const std::string_view line = bytes.substr(0, end + 2);
      const bool cookie = CookieLine(line, true, FFirstLine, FAfterCookie);
      if (!CheckHead(cookie ? 0 : line.size(), cookie ? line.size() : 0)) return;
      (cookie ? FCookieBytes : FHeadBytes) += line.size();
      if (!cookie) FHeadLines.append(line);
      FFirstLine = false;
      FAfterCookie = cookie;
      FSearched = 0;
      FBuffer.consume(line.size());
      if (line.size() == 2) {
        PutHead(true);
        return;
      }
    }
    // Parsed as far as it has come, so that what is not HTTP is refused at once.
    if (!PutHead(false)) return;
    if (FBuffer.size() == FBuffer.max_size()) return Fail(http::error::buffer_overflow);
    FSocket.async_read_some(FBuffer.prepare(boost::beast::read_size(FBuffer, 64 * 1024)),
                            [self = shared_from_this()](error_code ec, std::size_t n) {
                              if (self->FClosed) return;
                              if (ec) return self->Fail(ec);
                              self->FBuffer.commit(n);
                              self->ParseHead();
                            });
  }

  // Whether the head, with so many more bytes of either kind, is within
  // its limits; if not, refuses it.
  bool CheckHead(std::size_t head, std::size_t cookies) {
    if (FHeadBytes + head > Options().MaxHead) {
      Fail(http::error::header_limit);
      return false;
    }
    if (FCookieBytes + cookies > Options().MaxCookies) {
      Refuse(431, "the request's cookies are larger than " + SizeText(Options().MaxCookies));
      return false;
    }
    return true;
  }

  // Hands the parser the head's lines that it has not taken yet; with
  // `ended`, the head has ended and is done with. False when the connection
  // has been dealt with (refused, or the request under way).
  bool PutHead(bool ended) {
    if (!FHeadLines.empty()) {
      error_code ec;
      FHeadLines.erase(0, FParser->put(net::buffer(FHeadLines), ec));
      if (ec && ec != http::error::need_more) {
        Fail(ec);
        return false;
      }
    }
    if (!ended) return true;
    if (!FParser->is_header_done()) {
      Refuse(400, "bad request");
      return false;
    }
    OnHead({});
    return false;
  }

  void OnHead(error_code ec) {
    if (FClosed) return;
    if (ec) return Fail(ec);
    const auto& head = FParser->get();
    // Decided before the body is read: a chunked body is refused for any method, and a POST must
    // state its length even if it is zero.
    if (FParser->chunked() || (head.method() == http::verb::post && !FParser->content_length()))
      return Refuse(411, "the body needs a Content-Length");
    if (FParser->content_length() && *FParser->content_length() > Options().MaxBody)
      return Refuse(413, "the body is larger than " + SizeText(Options().MaxBody));
    if (FParser->is_done()) return OnBody({});
    http::async_read(FSocket, FBuffer, *FParser,
                     [self = shared_from_this()](error_code ec, std::size_t) { self->OnBody(ec); });
  }

  void OnBody(error_code ec) {
    if (FClosed) return;
    if (ec) return Fail(ec);
    // No deadline runs while the handler works, and with FWaiting off Evict passes the connection
    // over.
    FDeadline.cancel();
    FWaiting = false;
    auto& message = FParser->get();
    THttpRequest request;
    request.Method = std::string(message.method_string());
    const std::string_view target = message.target();
    // "/form?id=3" gives Path "/form" and Query "id=3"; escapes such as %20 stay as sent.
    const std::size_t question = target.find('?');
    request.Path = std::string(target.substr(0, question));
    if (question != std::string_view::npos) request.Query = std::string(target.substr(question + 1));
    for (const auto& field : message) request.Headers.emplace_back(field.name_string(), field.value());
    request.Body = std::move(message.body());
    request.Peer = FPeer;
    FKeepAlive = message.keep_alive();
    FHeadOnly = message.method() == http::verb::head;
    FParser.reset();
    // The handler may block, so it runs in the pool while the I/O thread serves the others. The
    // lambda holds the connection, which has no read or write pending meanwhile.
    net::post(*FServer.FPool, [self = shared_from_this(), request = std::move(request)] {
      THttpResponse response;
      try {
        response = self->FServer.FHandler(request);
      } catch (...) {
        response = self->FServer.Error(500, "internal error");
      }
      // Respond touches connection state, so it must run on the I/O thread; if the connection was
      // closed in the meantime, it drops the response.
      net::post(self->FServer.FIo,
                [self, response = std::move(response)]() mutable { self->Respond(std::move(response)); });
    });
  }

  void Fail(error_code ec) {
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
      return Refuse(431, "the request head (its cookies aside) is larger than " + SizeText(Options().MaxHead));
    if (ec == http::error::body_limit)
      return Refuse(413, "the body is larger than " + SizeText(Options().MaxBody));
    // Anything else the parser refuses is not HTTP; the peer going away,
    // or a deadline, ends the connection without a word.
    if (ec.category() == http::make_error_code(http::error::end_of_stream).category() && ec != http::error::end_of_stream &&
        ec != http::error::partial_message)
      return Refuse(400, "bad request");
    Close();
  }

  // The rest of a refused request may still be on its way and could be taken for a new one, so the
  // connection ends after this answer. FHeadOnly may be left from an earlier request and is reset
  // so that the message is sent.
  void Refuse(int status, const std::string& message) {
    FDeadline.cancel();
    FWaiting = false;
    FKeepAlive = false;
    FHeadOnly = false;
    FParser.reset();
    Respond(FServer.Error(status, message));
  }

  std::string Head(const THttpResponse& response, bool stream) const {
    std::string head = "HTTP/1.1 " + std::to_string(response.Status) + " ";
    head += StatusReason(response.Status);
    head += "\r\n";
    for (const auto& [name, value] : Options().DefaultHeaders) AppendHeader(head, name, value);
    for (const auto& [name, value] : response.Headers) AppendHeader(head, name, value);
    if (!response.ContentType.empty()) AppendHeader(head, "Content-Type", response.ContentType);
    if (stream)
      AppendHeader(head, "Transfer-Encoding", "chunked");
    else
      AppendHeader(head, "Content-Length", std::to_string(response.Body().size()));
    if (!FKeepAlive) AppendHeader(head, "Connection", "close");
    return head += "\r\n";
  }

  void Respond(THttpResponse response) {
    if (FClosed) return;
    if (response.Trusted) Trust();
    // HEAD of a stream: its head alone, as a GET would begin.
    const bool streamHead = FHeadOnly && response.OnStream;
    if (response.OnStream && !FHeadOnly) {
      if (FServer.FStreamCount < Options().MaxStreams) return BeginStream(std::move(response));
      response = FServer.Error(503, "too many event streams");
    }
    response.OnStream = nullptr;
    FAnswer = std::move(response);
    FHeadText = Head(FAnswer, streamHead);
    const std::array<net::const_buffer, 2> buffers = {
        net::buffer(FHeadText), FHeadOnly ? net::const_buffer() : net::buffer(FAnswer.Body().data(), FAnswer.Body().size())};
    ArmDeadline();
    net::async_write(FSocket, buffers, [self = shared_from_this()](error_code ec, std::size_t) {
      if (self->FClosed) return;
      self->FDeadline.cancel();
      self->FAnswer = THttpResponse();
      self->FHeadText.clear();
      if (ec) return self->Close();
      if (self->FKeepAlive) return self->ReadHead();
      self->Linger();
    });
  }

  // The end of a connection after its last answer: no more to send, and
  // what the peer still sends is read and dropped for a moment.
  void Linger() {
    FWaiting = true;
    error_code ignored;
    FSocket.shutdown(tcp::socket::shutdown_send, ignored);
    FDeadline.expires_after(kLinger);
    FDeadline.async_wait([weak = weak_from_this()](error_code ec) {
      if (ec) return;
      if (auto self = weak.lock()) self->Close();
    });
    Drain();
  }

  // Reads and drops what the peer sends until it closes; then closes.
  void Drain() {
    // The handler's shared pointer is what keeps a quiet stream or a lingering connection alive.
    FSocket.async_read_some(net::buffer(FScratch), [self = shared_from_this()](error_code ec, std::size_t) {
      if (self->FClosed) return;
      if (ec) return self->Close();
      self->Drain();
    });
  }

  void BeginStream(THttpResponse response) {
    FEnd = std::make_shared<TStreamEnd>(FServer.FPoster, weak_from_this());
    ++FServer.FStreamCount;
    FKeepAlive = true;
    THttpPiece head{std::make_shared<const std::string>(Head(response, true))};
    FServer.Hold(head);
    WritePiece(std::move(head), false);
    // A stream's peer sends nothing more; reading sees it go.
    Drain();
    response.OnStream(FEnd);
  }

  // Writes a piece that the server holds for this stream (Hold).
  void WritePiece(THttpPiece piece, bool chunk = true) {
    FWriting = true;
    FPiece = std::move(piece);
    FChunkHead.clear();
    std::vector<net::const_buffer> buffers;
    buffers.reserve(FPiece.size() + 2);
    buffers.emplace_back();
    std::size_t size = 0;
    for (const auto& text : FPiece)
      if (text) {
        buffers.push_back(net::buffer(*text));
        size += text->size();
      }
    if (chunk) {
      static const char digits[] = "0123456789abcdef";
      for (std::size_t n = size; n; n >>= 4) FChunkHead.insert(FChunkHead.begin(), digits[n & 15]);
      FChunkHead += "\r\n";
      buffers.front() = net::buffer(FChunkHead);
      buffers.push_back(net::buffer("\r\n", 2));
    }
    ArmDeadline();
    net::async_write(FSocket, buffers, [self = shared_from_this()](error_code ec, std::size_t) {
      if (self->FClosed) return;
      self->FDeadline.cancel();
      self->FWriting = false;
      self->FServer.Release(self->FPiece);
      self->FPiece.clear();
      if (ec) return self->Close();
      if (!self->FNext.empty()) return self->WritePiece(std::move(self->FNext));
      self->ArmPing();
    });
  }

  void ArmPing() {
    FPing.expires_after(Options().PingInterval);
    FPing.async_wait([weak = weak_from_this()](error_code ec) {
      if (ec) return;
      auto self = weak.lock();
      if (self && !self->FClosed && !self->FWriting) self->StreamSend(THttpPiece{self->FServer.FPing});
    });
  }

  TImpl& FServer;
  tcp::socket FSocket;
  const std::string FPeer;
  boost::beast::flat_buffer FBuffer;
  std::optional<http::request_parser<http::string_body>> FParser;
  // The head being read: its lines for the parser, what its lines of either
  // kind came to, where the line coming was last looked at.
  std::string FHeadLines;
  std::size_t FHeadBytes = 0, FCookieBytes = 0, FSearched = 0;
  bool FFirstLine = true, FAfterCookie = false;
  net::steady_timer FDeadline;
  net::steady_timer FPing;
  std::list<TConnection*>::iterator FPlace;
  bool FRegistered = false, FClosed = false, FTrusted = false, FWaiting = false;
  bool FKeepAlive = false, FHeadOnly = false;
  THttpResponse FAnswer;
  std::string FHeadText;
  std::array<char, 4096> FScratch;
  // An open event stream.
  std::shared_ptr<TStreamEnd> FEnd;
  bool FWriting = false;
  THttpPiece FPiece, FNext;
  std::string FChunkHead;
};

void THttpServer::TImpl::TStreamEnd::Send(THttpPiece piece) {
  std::lock_guard lock(FPoster->Lock);
  if (!FPoster->Io || !FOpen) return;
  net::post(*FPoster->Io, [connection = FConnection, piece = std::move(piece)]() mutable {
    if (auto c = connection.lock()) c->StreamSend(std::move(piece));
  });
}

void THttpServer::TImpl::Hold(const THttpPiece& piece) {
  for (const auto& text : piece) {
    if (!text) continue;
    FHeldBytes += text->size();
    if (++FHeld[text.get()] == 1) FDistinctBytes += text->size();
  }
}

void THttpServer::TImpl::Release(const THttpPiece& piece) {
  for (const auto& text : piece) {
    if (!text) continue;
    FHeldBytes -= text->size();
    auto it = FHeld.find(text.get());
    if (--it->second == 0) {
      FDistinctBytes -= text->size();
      FHeld.erase(it);
    }
  }
}

THttpResponse THttpServer::TImpl::Error(int status, const std::string& message) const {
  if (FOptions.MakeError) return FOptions.MakeError(status, message);
  THttpResponse response;
  response.Status = status;
  response.SetBody(message, "text/plain; charset=utf-8");
  return response;
}

// Returns the port that is listening, or 0 on a failure. Port 0 asks the system for a free one,
// and the result tells which.
int THttpServer::TImpl::Bind(const std::string& address, int port) {
  error_code ec;
  const tcp::endpoint endpoint(net::ip::make_address(address, ec), static_cast<unsigned short>(port));
  if (ec) return 0;
  // A local acceptor, so that a failed step leaves FAcceptor as it was and Bind can be tried again
  // with another port.
  tcp::acceptor acceptor(FIo);
  acceptor.open(endpoint.protocol(), ec);
  // Only SO_REUSEADDR: another process must never share the port.
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return 0;
  const int bound = acceptor.local_endpoint(ec).port();
  if (ec) return 0;
  FAcceptor = std::move(acceptor);
  return bound;
}

// Works once: FStarted stays set after Stop, so a later call does nothing.
void THttpServer::TImpl::Start() {
  if (FStarted) return;
  FStarted = true;
  {
    std::lock_guard lock(FPoster->Lock);
    FPoster->Io = &FIo;
  }
  FWork.emplace(FIo.get_executor());
  FPool = std::make_unique<net::thread_pool>(std::max(1, FOptions.Workers));
  Accept();
  FThread = std::thread([this] { FIo.run(); });
}

// Must not be called on the I/O thread or from a handler, since it joins both the thread and the
// pool.
void THttpServer::TImpl::Stop() {
  if (!FStarted || FStopped) return;
  FStopped = true;
  {
    std::lock_guard lock(FPoster->Lock);
    FPoster->Io = nullptr;
  }
  net::post(FIo, [this] {
    error_code ignored;
    FAcceptor.close(ignored);
    FAcceptRest.cancel();
    // A copy, because Close erases the connection from FOpen.
    const std::vector<TConnection*> open(FOpen.begin(), FOpen.end());
    for (TConnection* connection : open) connection->Close();
  });
  // With the guard gone, run returns when the cancelled operations have finished.
  FWork.reset();
  FThread.join();
  // A worker still in its handler ends with it; what it posts back is
  // dropped with the I/O context.
  FPool->join();
}

void THttpServer::TImpl::Accept() {
  FAcceptor.async_accept([this](error_code ec, tcp::socket socket) {
    if (!FAcceptor.is_open()) return;
    if (ec) {
      // Trying again at once would spin for as long as the cause lasts.
      FAcceptRest.expires_after(kAcceptRest);
      FAcceptRest.async_wait([this](error_code waited) {
        if (!waited) Accept();
      });
      return;
    }
    Admit(std::move(socket));
    Accept();
  });
}

void THttpServer::TImpl::Admit(tcp::socket socket) {
  error_code ec;
  const tcp::endpoint remote = socket.remote_endpoint(ec);
  if (ec) return;
  std::string peer = remote.address().to_string();
  bool room = true;
  // At a limit, one connection that Evict can take makes room; if there is none, the newcomer is
  // closed.
  if (FOpen.size() >= FOptions.MaxConnections) room = Evict(nullptr);
  if (room && FUntrusted >= FOptions.MaxUntrusted) room = Evict(nullptr);
  // Looked up after the evictions above, because Untrust may erase a peer's entry and leave an
  // earlier iterator dangling.
  auto of = FUntrustedOf.find(peer);
  if (room && of != FUntrustedOf.end() && of->second >= FOptions.MaxUntrustedPerPeer) room = Evict(&peer);
  if (!room) {
    socket.close(ec);
    return;
  }
  // The pending read that Begin starts holds the connection once this temporary pointer is gone.
  std::make_shared<TConnection>(*this, std::move(socket), std::move(peer))->Begin();
}

bool THttpServer::TImpl::Evict(const std::string* peer) {
  for (TConnection* connection : FOpen)
    if (connection->Evictable() && (!peer || connection->Peer() == *peer)) {
      // Close erases this element from the list, so the loop must not go on after it.
      connection->Close();
      return true;
    }
  return false;
}

THttpServer::THttpServer(THttpServerOptions options, THandler handler)
    : FImpl(std::make_unique<TImpl>(std::move(options), std::move(handler))) {}

// Defined here, where TImpl is complete, so that FImpl can destroy it; TImpl's own destructor then
// stops the server.
THttpServer::~THttpServer() = default;

int THttpServer::Bind(const std::string& address, int port) { return FImpl->Bind(address, port); }

void THttpServer::Start() { FImpl->Start(); }

void THttpServer::Stop() { FImpl->Stop(); }

std::size_t THttpServer::Connections() const { return FImpl->FConnectionCount; }

std::size_t THttpServer::Streams() const { return FImpl->FStreamCount; }

THttpServer::TStreamBytes THttpServer::StreamBytes() const { return {FImpl->FHeldBytes, FImpl->FDistinctBytes}; }

}  // namespace Ide::Web
