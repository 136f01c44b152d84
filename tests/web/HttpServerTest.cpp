// The designer's HTTP server on its own, with small limits, driven over
// plain sockets: what slow, crowding, pipelining and vanishing peers get.
#include "ide/web/HttpServer.h"

#include <atomic>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "support/RawHttp.h"

namespace {

using namespace std::chrono_literals;
using Ide::Web::THttpPiece;
using Ide::Web::THttpRequest;
using Ide::Web::THttpResponse;
using Ide::Web::THttpServer;
using Ide::Web::THttpServerOptions;
using Ide::Web::THttpStream;
using Test::ParseResponses;
using Test::ReadResponses;
using Test::TRawConnection;

// Long enough for any loaded machine to send a short request at once.
constexpr auto kAnswerWait = 5s;

// The extra text must be whole header lines ending in CRLF, because the blank line that closes the
// head follows it directly. Without "Connection: close" an HTTP/1.1 connection stays open after
// the answer.
std::string Get(const std::string& path, const std::string& extra = "") {
  return "GET " + path + " HTTP/1.1\r\nHost: h\r\n" + extra + "\r\n";
}

// A server whose handler answers with the method and path; a request with
// the header "Trust: yes" is trusted, and /stream opens an event stream.
class HttpServerTest : public ::testing::Test {
 protected:
  // Takes the options by value, as the default headers are replaced here whatever the caller set.
  void Start(THttpServerOptions options = {}) {
    options.DefaultHeaders = {{"X-Test", "1"}};
    FServer = std::make_unique<THttpServer>(std::move(options), [this](const THttpRequest& req) {
      THttpResponse res;
      res.Trusted = req.Header("trust") == "yes";
      if (req.Path == "/stream") {
        res.ContentType = "text/event-stream";
        // FLock guards FStreams, which this callback fills and the test bodies read. The kept
        // shared pointers let a test ask a stream whether it is open after its connection has
        // gone.
        res.OnStream = [this](std::shared_ptr<THttpStream> stream) {
          stream->Send(std::make_shared<const std::string>("first\n"));
          std::lock_guard lock(FLock);
          FStreams.push_back(std::move(stream));
        };
        return res;
      }
      // The value holds a line break and the text of a second header, so the pipelining test can
      // check that no Set-Cookie header reaches the client.
      res.Headers.emplace_back("X-Injected", "a\r\nSet-Cookie: x=1");
      // Echoes what was parsed: a POST to /b with the body "body" gives "POST /b body", a GET of
      // /a just "GET /a".
      res.SetBody(req.Method + " " + req.Path + (req.Body.empty() ? "" : " " + req.Body), "text/plain");
      return res;
    });
    // Port 0 lets the system pick a free port, which Bind returns.
    FPort = FServer->Bind("127.0.0.1", 0);
    ASSERT_GT(FPort, 0);
    FServer->Start();
  }
  // FStreams and FLock are declared after FServer and so are destroyed before it. Stopping here
  // keeps the handler from using them once they are gone. The pointer is null if a test has
  // already reset the server.
  void TearDown() override {
    if (FServer) FServer->Stop();
  }

  // Waits up to kAnswerWait for the count to reach `n`.
  template <typename Count>
  bool Becomes(Count count, std::size_t n) {
    for (auto end = std::chrono::steady_clock::now() + kAnswerWait; std::chrono::steady_clock::now() < end;) {
      if (count() == n) return true;
      std::this_thread::sleep_for(5ms);
    }
    // Looks once more after the deadline, in case the count was reached during the last sleep.
    return count() == n;
  }

  std::unique_ptr<THttpServer> FServer;
  int FPort = 0;
  std::mutex FLock;
  std::vector<std::shared_ptr<THttpStream>> FStreams;
};

TEST_F(HttpServerTest, PipelinedRequestsAreAnsweredInOrder) {
  Start();
  TRawConnection c(FPort);
  // All four requests leave in one write, so the later ones are waiting while the first is
  // handled. The last asks for the connection to close, which marks the end of what Read has to
  // collect.
  ASSERT_TRUE(c.Send(Get("/a") + "POST /b HTTP/1.1\r\nHost: h\r\nContent-Length: 4\r\n\r\nbody" + Get("/c") +
                     Get("/d", "Connection: close\r\n")));
  const auto responses = ParseResponses(c.Read(kAnswerWait));
  ASSERT_EQ(responses.size(), 4u);
  EXPECT_EQ(responses[0].Body, "GET /a");
  EXPECT_EQ(responses[1].Body, "POST /b body");
  EXPECT_EQ(responses[2].Body, "GET /c");
  EXPECT_EQ(responses[3].Body, "GET /d");
  EXPECT_EQ(responses[3].Header("Connection"), "close");
  for (const auto& r : responses) {
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.Header("X-Test"), "1");
    // A handler's header text cannot end its line.
    EXPECT_EQ(r.Header("Set-Cookie"), "");
  }
}

TEST_F(HttpServerTest, HeadAnnouncesTheLengthWithoutTheBody) {
  Start();
  TRawConnection c(FPort);
  ASSERT_TRUE(c.Send("HEAD /d HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n"));
  const std::string text = c.Read(kAnswerWait);
  // The handler's body would be "HEAD /d", which is 7 bytes long.
  EXPECT_NE(text.find("\r\nContent-Length: 7\r\n"), std::string::npos) << text;
  // The blank line that ends the head must also be the last thing received.
  EXPECT_EQ(text.find("\r\n\r\n") + 4, text.size()) << text;
}

// A HEAD of a stream is answered like any HEAD: the head that a GET would
// begin with, then the next request on the connection.
TEST_F(HttpServerTest, HeadOfAStreamIsItsHeadAlone) {
  Start();
  TRawConnection c(FPort);
  ASSERT_TRUE(c.Send("HEAD /stream HTTP/1.1\r\nHost: h\r\n\r\n" + Get("/after", "Connection: close\r\n")));
  const std::string text = c.Read(kAnswerWait);
  const std::size_t headEnd = text.find("\r\n\r\n");
  ASSERT_NE(headEnd, std::string::npos) << text;
  const std::string head = text.substr(0, headEnd + 2);
  EXPECT_EQ(head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << head;
  EXPECT_NE(head.find("\r\nContent-Type: text/event-stream\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nTransfer-Encoding: chunked\r\n"), std::string::npos) << head;
  const auto after = ParseResponses(text.substr(headEnd + 4));
  ASSERT_EQ(after.size(), 1u) << text;
  EXPECT_EQ(after[0].Body, "GET /after");
  EXPECT_EQ(FServer->Streams(), 0u);
  std::lock_guard lock(FLock);
  EXPECT_TRUE(FStreams.empty());
}

TEST_F(HttpServerTest, RangeIsNotHonoured) {
  Start();
  TRawConnection c(FPort);
  std::string ranges = "Range: bytes=0-";
  // Adds 200 ranges to the first, each asking for the whole body. The answer must be one plain 200
  // with a single copy, not a partial or multipart one.
  for (int i = 0; i < 200; ++i) ranges += ",0-";
  ASSERT_TRUE(c.Send(Get("/whole", ranges + "\r\nConnection: close\r\n")));
  const auto responses = ParseResponses(c.Read(kAnswerWait));
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0].Status, 200);
  EXPECT_EQ(responses[0].Body, "GET /whole");
}

// Requests the server refuses itself, each closing its connection.
struct TRefused {
  const char* Name;
  std::string Request;
  int Status;
};

class HttpServerRefusalTest : public HttpServerTest, public ::testing::WithParamInterface<TRefused> {};

TEST_P(HttpServerRefusalTest, AnswersAndCloses) {
  THttpServerOptions options;
  options.MaxHead = 1024;
  options.MaxCookies = 4096;
  options.MaxBody = 1000;
  Start(options);
  TRawConnection c(FPort);
  ASSERT_TRUE(c.Send(GetParam().Request));
  const auto responses = ParseResponses(c.Read(kAnswerWait));
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0].Status, GetParam().Status);
  EXPECT_EQ(responses[0].Header("Connection"), "close");
  EXPECT_TRUE(c.ClosedWithin(kAnswerWait));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, HttpServerRefusalTest,
    ::testing::Values(
        TRefused{"HeadTooLarge", Get("/", "X-Pad: " + std::string(2000, 'x') + "\r\n"), 431},
        TRefused{"HeadTooLargeBesideCookies",
                 Get("/", "Cookie: a=" + std::string(3000, 'c') + "\r\nX-Pad: " + std::string(1000, 'x') + "\r\n"), 431},
        // Only a Cookie line counts as one: not a name that begins or ends
        // like it, nor a line that goes on another line.
        TRefused{"CookieLikeNames", Get("/", "Cookie2: " + std::string(600, 'c') + "\r\nX-Cookie: " +
                                                 std::string(600, 'c') + "\r\n"),
                 431},
        TRefused{"ContinuedOtherLine", Get("/", "Cookie: a=b\r\nX-A: b\r\n " + std::string(2000, 'c') + "\r\n"), 431},
        TRefused{"CookiesTooLarge", Get("/", "Cookie: a=" + std::string(4100, 'c') + "\r\n"), 431},
        TRefused{"CookiesTooLargeInSeveralLines",
                 Get("/", "Cookie: a=" + std::string(2000, 'c') + "\r\ncookie: b=" + std::string(2100, 'c') + "\r\n"),
                 431},
        TRefused{"BodyTooLarge", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 5000\r\n\r\n" + std::string(5000, 'x'),
                 413},
        TRefused{"BodyTooLargeAnnouncedOnly", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 99999999\r\n\r\n", 413},
        TRefused{"ChunkedBody", "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nbody\r\n0\r\n\r\n",
                 411},
        TRefused{"PostWithoutLength", "POST / HTTP/1.1\r\nHost: h\r\n\r\n", 411},
        TRefused{"NotHttp", "HELLO THERE\r\n\r\n", 400},
        TRefused{"BadHeaderLine", "GET / HTTP/1.1\r\nno colon here\r\n\r\n", 400}),
    [](const auto& info) { return std::string(info.param.Name); });

// Cookie lines have a budget of their own: beside a head near its limit,
// whatever their letter case, in one line or several, however they arrive.
TEST_F(HttpServerTest, CookiesCountApartFromTheHead) {
  THttpServerOptions options;
  options.MaxHead = 1024;
  options.MaxCookies = 8192;
  Start(options);
  const std::string pad = "X-Pad: " + std::string(900, 'x') + "\r\n";
  struct TCase {
    const char* Name;
    std::string Headers;
    std::size_t Piece;  // sent in pieces of so many bytes
  };
  const TCase cases[] = {
      {"one line", pad + "Cookie: a=" + std::string(8000, 'c') + "\r\n", 1u << 20},
      {"letter case", pad + "cOOKIE: a=" + std::string(8000, 'c') + "\r\n", 1u << 20},
      {"several lines",
       "Cookie: a=" + std::string(4000, 'c') + "\r\n" + pad + "COOKIE: b=" + std::string(4000, 'c') + "\r\n", 1u << 20},
      {"byte by byte", "Cookie: a=" + std::string(3000, 'c') + "\r\n" + pad, 1},
      {"in odd pieces", "Coo" + std::string("kie: a=") + std::string(3000, 'c') + "\r\n" + pad, 7},
      {"a line going on a Cookie line", pad + "Cookie: a=b\r\n\t" + std::string(4000, 'c') + "\r\n", 1u << 20},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    TRawConnection c(FPort);
    const std::string request = Get("/cookies", test.Headers + "Connection: close\r\n");
    for (std::size_t at = 0; at < request.size(); at += test.Piece) ASSERT_TRUE(c.Send(request.substr(at, test.Piece)));
    const auto responses = ParseResponses(c.Read(kAnswerWait));
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0].Status, 200);
    EXPECT_EQ(responses[0].Body, "GET /cookies");
  }
}

TEST_F(HttpServerTest, AWholeRequestMustArriveWithinTheDeadline) {
  THttpServerOptions options;
  options.RequestDeadline = 300ms;
  Start(options);
  TRawConnection idle(FPort), slow(FPort);
  ASSERT_TRUE(slow.Send("GET / HTTP/1.1\r\n"));
  // One header line every 100 ms: each arrives well within any per-read
  // timeout, the whole head never.
  bool closed = false;
  // Fifty rounds of up to 100 ms allow about 5 s, far more than the 300 ms deadline. ClosedWithin
  // also sets the pace between lines.
  for (int i = 0; i < 50 && !closed; ++i) {
    // The result of Send is ignored because the server may close the connection between two
    // rounds.
    slow.Send("X-Line: " + std::to_string(i) + "\r\n");
    closed = slow.ClosedWithin(100ms);
  }
  EXPECT_TRUE(closed);
  // This peer never sent a byte, so the deadline must also run for a connection whose request has
  // not begun.
  EXPECT_TRUE(idle.ClosedWithin(kAnswerWait));
  EXPECT_TRUE(Becomes([&] { return FServer->Connections(); }, 0));
}

TEST_F(HttpServerTest, TheDeadlineCountsFromTheRequestsStartNotFromItsHead) {
  THttpServerOptions options;
  options.RequestDeadline = 2s;
  Start(options);
  TRawConnection slow(FPort);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(slow.Send("POST / HTTP/1.1\r\n"));
  // The head whole just inside the deadline, then a body that trickles in:
  // complete at 3.2 s, before the deadline had it counted from the head
  // (3.6 s), long after the one counted from the start (2 s).
  std::this_thread::sleep_until(start + 1600ms);
  slow.Send("Host: h\r\nContent-Length: 8\r\n\r\n");
  std::string answer;
  for (int i = 0; i < 8; ++i) {
    answer += slow.Read(200ms);
    if (!slow.Send("x")) break;
  }
  answer += slow.Read(500ms);
  EXPECT_EQ(answer.find("POST /"), std::string::npos) << answer;
  EXPECT_TRUE(slow.ClosedWithin(kAnswerWait));
}

TEST_F(HttpServerTest, ACrowdOfSlowConnectionsGivesWayToANewOne) {
  THttpServerOptions options;
  options.MaxUntrusted = 8;
  options.MaxUntrustedPerPeer = 6;
  options.MaxConnections = 12;
  Start(options);
  // A trusted connection stays whatever comes.
  TRawConnection page(FPort);
  ASSERT_TRUE(page.Send(Get("/first", "Trust: yes\r\n")));
  // Trust comes with the handler's response, so the answer is read before the crowd arrives.
  ASSERT_EQ(ReadResponses(page, 1, kAnswerWait).size(), 1u);
  std::vector<TRawConnection> crowd;
  // Room for all 7 + 5 connections, so that adding one does not move those already open.
  crowd.reserve(12);
  for (const auto& [from, count] : {std::pair{"127.0.0.2", 7}, std::pair{"127.0.0.3", 5}})
    for (int i = 0; i < count; ++i) {
      crowd.emplace_back(FPort, from);
      ASSERT_TRUE(crowd.back().Connected());
      crowd.back().Send("GET / HTTP/1.1\r\n");
    }
  // 127.0.0.2's seventh pushed out its own oldest; then 127.0.0.3's third to
  // fifth each the oldest untrusted one.
  // (Connections are admitted in the order they came.)
  ASSERT_TRUE(Becomes([&] { return FServer->Connections(); }, 1 + 8));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(crowd[i].ClosedWithin(kAnswerWait)) << i;
  for (int i = 4; i < 12; ++i) EXPECT_FALSE(crowd[i].ClosedWithin(10ms)) << i;

  // Every new request is still answered, the page's too.
  for (int i = 0; i < 20; ++i) {
    // The first fresh connection finds all 8 untrusted places taken, so it gets in by displacing
    // an older one.
    TRawConnection fresh(FPort);
    ASSERT_TRUE(fresh.Send(Get("/fresh", "Connection: close\r\n")));
    const auto responses = ReadResponses(fresh, 1, kAnswerWait);
    ASSERT_EQ(responses.size(), 1u) << i;
    EXPECT_EQ(responses[0].Body, "GET /fresh");
  }
  ASSERT_TRUE(page.Send(Get("/again")));
  const auto responses = ReadResponses(page, 1, kAnswerWait);
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0].Body, "GET /again");
}

TEST_F(HttpServerTest, APeerKeepsExactlyItsCapOfUntrustedConnections) {
  THttpServerOptions options;
  options.MaxUntrusted = 20;
  options.MaxUntrustedPerPeer = 3;
  Start(options);
  std::vector<TRawConnection> peer;
  peer.reserve(4);
  for (int i = 0; i < 3; ++i) {
    peer.emplace_back(FPort, "127.0.0.2");
    ASSERT_TRUE(peer.back().Connected());
    peer.back().Send("GET / HTTP/1.1\r\n");
  }
  ASSERT_TRUE(Becomes([&] { return FServer->Connections(); }, 3));
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(peer[i].ClosedWithin(50ms)) << i;
  // One more than its cap: its oldest gives way, the others stay.
  peer.emplace_back(FPort, "127.0.0.2");
  peer.back().Send("GET / HTTP/1.1\r\n");
  EXPECT_TRUE(peer[0].ClosedWithin(kAnswerWait));
  ASSERT_TRUE(Becomes([&] { return FServer->Connections(); }, 3));
  for (int i = 1; i < 4; ++i) EXPECT_FALSE(peer[i].ClosedWithin(50ms)) << i;
}

TEST_F(HttpServerTest, AStreamEndsAndFreesItsSlotWhenItsPeerGoes) {
  THttpServerOptions options;
  options.MaxStreams = 3;
  Start(options);
  std::vector<TRawConnection> streams;
  for (int i = 0; i < 3; ++i) {
    streams.emplace_back(FPort);
    streams.back().Send(Get("/stream"));
    const std::string text = streams.back().ReadUntil("first\n", kAnswerWait);
    EXPECT_NE(text.find("first\n"), std::string::npos) << text;
  }
  ASSERT_TRUE(Becomes([&] { return FServer->Streams(); }, 3));
  TRawConnection refused(FPort);
  // Three streams fill MaxStreams, so the fourth gets an ordinary 503 response instead of an event
  // stream.
  refused.Send(Get("/stream"));
  const auto full = ReadResponses(refused, 1, kAnswerWait);
  ASSERT_EQ(full.size(), 1u);
  EXPECT_EQ(full[0].Status, 503);

  // What is sent from another thread arrives.
  {
    std::lock_guard lock(FLock);
    for (auto& stream : FStreams) stream->Send(std::make_shared<const std::string>("second\n"));
  }
  EXPECT_NE(streams[0].ReadUntil("second\n", kAnswerWait).find("second\n"), std::string::npos);

  // Two ways for a peer to go; both must free a slot, which leaves 3 - 2 = 1 stream.
  streams[0].Reset();
  streams[1].Close();
  ASSERT_TRUE(Becomes([&] { return FServer->Streams(); }, 1));
  {
    std::lock_guard lock(FLock);
    EXPECT_FALSE(FStreams[0]->Open());
    EXPECT_FALSE(FStreams[1]->Open());
    EXPECT_TRUE(FStreams[2]->Open());
  }
  TRawConnection again(FPort);
  again.Send(Get("/stream"));
  const std::string text = again.ReadUntil("first\n", kAnswerWait);
  // Searching backwards from position 0 can match only at the start, so this checks that the text
  // begins with the 200 status line. The same request got a 503 while the slots were full.
  EXPECT_EQ(text.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << text;
}

// Streams sent the same text hold it once between them, until the last
// has written it; a text is let go of as its stream writes it or ends,
// however it ends.
TEST_F(HttpServerTest, StreamsHoldASharedTextOnce) {
  THttpServerOptions options;
  // The unread streams below must not end before the test does.
  options.RequestDeadline = 120s;
  Start(options);
  std::vector<TRawConnection> streams;
  for (int i = 0; i < 3; ++i) {
    streams.emplace_back(FPort);
    streams.back().Send(Get("/stream"));
    ASSERT_NE(streams.back().ReadUntil("first\n", kAnswerWait).find("first\n"), std::string::npos);
  }
  ASSERT_TRUE(Becomes([&] { return FServer->Streams(); }, 3));
  ASSERT_TRUE(Becomes([&] { return FServer->StreamBytes().Held; }, 0));
  // Far more than the sockets' buffers take in, so that it waits to be written.
  const auto text = std::make_shared<const std::string>(16u << 20, 'x');
  const auto tail = std::make_shared<const std::string>("\n");
  {
    std::lock_guard lock(FLock);
    for (auto& stream : FStreams) stream->Send(THttpPiece{text, tail});
  }
  const std::size_t size = text->size() + tail->size();
  ASSERT_TRUE(Becomes([&] { return FServer->StreamBytes().Held; }, 3 * size));
  EXPECT_EQ(FServer->StreamBytes().Distinct, size);
  // Meanwhile a newer piece takes the place of the one that waits.
  const auto older = std::make_shared<const std::string>("older piece\n");
  const auto newer = std::make_shared<const std::string>("newer\n");
  {
    std::lock_guard lock(FLock);
    for (auto& stream : FStreams) stream->Send(older);
    for (auto& stream : FStreams) stream->Send(newer);
  }
  const std::size_t held = size + newer->size();
  ASSERT_TRUE(Becomes([&] { return FServer->StreamBytes().Held; }, 3 * held));
  EXPECT_EQ(FServer->StreamBytes().Distinct, held);

  // Read whole, on one stream: one chunk of the piece's texts together,
  // then the newer piece.
  std::string hex;
  for (std::size_t n = size; n; n >>= 4) hex.insert(hex.begin(), "0123456789abcdef"[n & 15]);
  const std::string chunks = hex + "\r\n" + *text + *tail + "\r\n6\r\nnewer\n\r\n";
  EXPECT_EQ(streams[0].Read(kAnswerWait, chunks.size()), chunks);
  ASSERT_TRUE(Becomes([&] { return FServer->StreamBytes().Held; }, 2 * held));
  EXPECT_EQ(FServer->StreamBytes().Distinct, held);
  streams[1].Reset();
  ASSERT_TRUE(Becomes([&] { return FServer->StreamBytes().Held; }, held));
  EXPECT_EQ(FServer->StreamBytes().Distinct, held);
  // A stream that the server ends in the middle of a write lets go too.
  FServer->Stop();
  EXPECT_EQ(FServer->StreamBytes().Held, 0u);
  EXPECT_EQ(FServer->StreamBytes().Distinct, 0u);
}

TEST_F(HttpServerTest, StopEndsEveryConnectionWhateverItDoes) {
  Start();
  // Four states for Stop to end: a head cut off inside a header line, a connection that sent
  // nothing, an open stream, and a kept connection whose request has been answered.
  TRawConnection slow(FPort), idle(FPort), stream(FPort), kept(FPort);
  slow.Send("GET / HTTP/1.1\r\nX-Partial: ");
  stream.Send(Get("/stream"));
  kept.Send(Get("/kept"));
  // These two waits make sure that the kept request was answered and the stream is open before
  // Stop is called.
  ASSERT_EQ(ReadResponses(kept, 1, kAnswerWait).size(), 1u);
  ASSERT_TRUE(Becomes([&] { return FServer->Streams(); }, 1));
  FServer->Stop();
  // Checked without polling: the connections must be gone by the time Stop returns.
  EXPECT_EQ(FServer->Connections(), 0u);
  for (TRawConnection* c : {&slow, &idle, &stream, &kept}) EXPECT_TRUE(c->ClosedWithin(kAnswerWait));
  // Destroys the stopped server while the client sockets still exist; TearDown then finds a null
  // pointer and does nothing.
  FServer.reset();
}

}  // namespace
