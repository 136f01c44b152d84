// The browser designer's HTTP API under a seeded random mix of requests,
// spoken byte by byte over loopback sockets as any local program could:
// malformed request lines, odd methods, huge and odd headers, wrong Host,
// Origin and token, bodies of the wrong length, type or syntax, commands and
// dialog input with their fields wrong-typed or missing, and valid commands
// in between. The host runs in this process on a GUI thread of its own.
//
// Whatever comes, every answer must be a well-formed HTTP response below 500
// (503 only after the GUI thread had the call timeout to answer), or the
// connection closes without one (only for requests that are not well-formed
// HTTP); a request that lacks the token or names another host or origin is
// never carried out; no answer carries the token; a refused request leaves
// the state as it was; and afterwards the host still answers and works.
//
// The run is bounded by a fixed number of requests and a deadline.
// ZV_WEB_FUZZ_SEED picks another seed, ZV_WEB_FUZZ_STEPS another number.
#include "ide/web/WebHost.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/WebHostEnvironment.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Ide::Web::TWebHost;
using TJson = nlohmann::json;
using TClock = std::chrono::steady_clock;

// The host is started with this limit and the test judges by the same one: a 503 is accepted only
// from an answer that took at least this long. The read limit below must stay larger, or the
// client would give up before such a 503 could arrive.
constexpr auto kCallTimeout = std::chrono::milliseconds(5000);
// How long a request may go without an answer or a close.
constexpr int kReadSeconds = 15;

Ide::Web::TWebHostOptions HostOptions() {
  Ide::Web::TWebHostOptions options;
  options.Packages = {"ZarvoCoreDesign", "ZarvoProtocolsDesign"};
  options.CallTimeout = kCallTimeout;
  return options;
}

using THostEnvironment = ::Test::TWebHostEnvironment;
// From inside its folder: a relative file name that slipped through lands there.
const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new THostEnvironment(HostOptions(), /*enterFolder=*/true));

int Port() { return THostEnvironment::Host->Port(); }
const std::string& Token() { return THostEnvironment::Host->Token(); }
std::string HostHeader() { return "127.0.0.1:" + std::to_string(Port()); }

// Changes ASCII letters alone and does not depend on the locale. Header names are stored this way,
// so they have to be looked up in lower case.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// What came back for one request on a fresh connection.
struct TReply {
  // Three outcomes are told apart. Answered is true for a whole response; Answered false with an
  // empty Problem means the server closed without sending a byte; a Problem that is not empty
  // fails the test whatever the request was.
  bool Answered = false;  // a whole response was read
  int Status = 0;
  std::vector<std::pair<std::string, std::string>> Headers;  // names in lower case
  // Kept apart from Body so that the search for the token covers the status line and the headers
  // as well.
  std::string Raw;                                           // everything read
  std::string Body;
  std::string Problem;  // why the bytes are no well-formed response; empty when they are or none came
  TClock::duration Took{};

  // Gives the first header of that name, or null. The name must be in lower case, and the pointer
  // holds only as long as the Headers it points into.
  const std::string* Header(const std::string& name) const {
    for (const auto& [key, value] : Headers)
      if (key == name) return &value;
    return nullptr;
  }
};

// Reads a response head and body from `raw`, which holds what has come so
// far; false while more is needed.
bool ParseResponse(const std::string& raw, bool head, TReply& reply, std::size_t& used) {
  // Every call parses from the beginning of raw, so Exchange can simply call again after each
  // recv. True means finished, either with a whole response or with Problem set; used is set only
  // for a whole response.
  std::size_t start = 0;
  for (;;) {
    // Nothing is judged before the blank line that ends the head has come, so a head cut off by
    // the network is never taken for a malformed one.
    const std::size_t end = raw.find("\r\n\r\n", start);
    if (end == std::string::npos) return false;
    reply.Headers.clear();
    const std::string statusLine = raw.substr(start, raw.find("\r\n", start) - start);
    // In "HTTP/1.1 200 OK" the minor version is at index 7, a space at 8, the code at 9 to 11 and
    // a space at 12. A line of exactly 12 characters, without a reason phrase, is accepted.
    if (statusLine.size() < 12 || statusLine.compare(0, 7, "HTTP/1.") != 0 ||
        (statusLine[7] != '0' && statusLine[7] != '1') || statusLine[8] != ' ' ||
        (statusLine.size() > 12 && statusLine[12] != ' ')) {
      reply.Problem = "a status line of " + statusLine.substr(0, 80);
      return true;
    }
    for (int i = 9; i < 12; ++i)
      if (statusLine[i] < '0' || statusLine[i] > '9') {
        reply.Problem = "a status line of " + statusLine.substr(0, 80);
        return true;
      }
    reply.Status = std::stoi(statusLine.substr(9, 3));
    // Begins behind the status line. The line break found at `end` is the one that closes the last
    // header, so each line has its end; in a head without headers `at` is already beyond `end` and
    // the loop does not run.
    for (std::size_t at = raw.find("\r\n", start) + 2; at < end;) {
      const std::size_t eol = raw.find("\r\n", at);
      const std::string line = raw.substr(at, eol - at);
      const std::size_t colon = line.find(':');
      // A blank in front of the colon is refused. This also catches a folded continuation line,
      // which begins with a blank.
      if (colon == std::string::npos || colon == 0 || line.find_first_of(" \t") < colon) {
        reply.Problem = "a header line of " + line.substr(0, 80);
        return true;
      }
      std::string value = line.substr(colon + 1);
      // A value of blanks alone becomes empty, since find_first_not_of then returns npos and erase
      // removes everything. Blanks at the end of a value stay.
      value.erase(0, value.find_first_not_of(" \t"));
      reply.Headers.emplace_back(Lower(line.substr(0, colon)), value);
      at = eol + 2;
    }
    // From here start is either where the body begins or, after an interim answer, where the next
    // head does. The headers of the interim answer are cleared on the next turn.
    start = end + 4;
    // An interim answer (100 Continue) comes before the real one.
    if (reply.Status >= 100 && reply.Status < 200) continue;
    break;
  }
  std::size_t length = 0;
  // The answer to HEAD may announce the length of a body that is not sent, and 204 and 304 have
  // none. Waiting for those bytes would end in a timeout.
  if (head || reply.Status == 204 || reply.Status == 304) {
    length = 0;
  } else if (const std::string* value = reply.Header("content-length")) {
    // Digits only, so a sign or a list of values is a problem. At most 12 digits keep the number
    // far within a 64-bit unsigned long, so stoul cannot throw.
    if (value->empty() || value->find_first_not_of("0123456789") != std::string::npos || value->size() > 12) {
      reply.Problem = "a Content-Length of " + *value;
      return true;
    }
    length = std::stoul(*value);
  } else {
    // Stricter than HTTP itself: a chunked answer, or one that ends with the connection, fails
    // here, because the reader knows the end of a body only by its length.
    reply.Problem = "an answer without a Content-Length";
    return true;
  }
  // With a head that ends at byte 120 and a length of 50, at least 170 bytes must have come; more
  // may be there when a second answer follows.
  if (raw.size() - start < length) return false;
  reply.Body = raw.substr(start, length);
  reply.Answered = true;
  used = start + length;
  return true;
}

// Sends `bytes` on a new connection; with `halfClose`, then shuts the
// sending side, so that a server waiting for the rest of a request sees its
// end. Reads `answers` responses, or until the server closes.
std::vector<TReply> Exchange(const std::string& bytes, bool halfClose, bool head = false, int answers = 1) {
  // Taken before the connection is made, so Took covers connecting, sending and waiting. For a
  // second answer it counts from the same moment.
  const TClock::time_point started = TClock::now();
  std::vector<TReply> replies;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    // A failure is handed back as a reply with a Problem. The result is therefore never empty when
    // one answer or more is asked for, and StateText and Post rely on that when they take element
    // 0.
    replies.push_back({});
    replies.back().Problem = "no socket";
    return replies;
  }
  timeval timeout{kReadSeconds, 0};
  // The limit applies to each recv and each send, not to the exchange as a whole.
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  int yes = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(Port()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    replies.push_back({});
    replies.back().Problem = "no connection";
    return replies;
  }
  // A server may refuse and close before it has read everything (a body
  // beyond the limit): what it answered is still read.
  for (std::size_t sent = 0; sent < bytes.size();) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns writing to a closed
    // connection into an error; without it SIGPIPE would end the whole test program.
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  if (halfClose) shutdown(fd, SHUT_WR);
  std::string raw;
  bool timedOut = false;
  // raw lives across the turns, because one recv can bring the end of the first answer together
  // with the beginning of the second.
  for (int i = 0; i < answers; ++i) {
    TReply reply;
    std::size_t used = 0;
    for (;;) {
      // Parsed before receiving: bytes left over from the previous answer may already hold a whole
      // one, and a recv would then wait for data that never comes.
      if (!raw.empty() && ParseResponse(raw, head, reply, used)) break;
      char buffer[65536];
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR) continue;
      // On a blocking socket with SO_RCVTIMEO this error means that the time ran out.
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        timedOut = true;
        break;
      }
      if (n <= 0) break;  // closed (or reset)
      raw.append(buffer, static_cast<std::size_t>(n));
    }
    // used is 0 when no whole response was read; then everything that came is kept for the failure
    // message.
    reply.Raw = raw.substr(0, used ? used : raw.size());
    // The timeout goes first because it would otherwise look like a break in the middle of an
    // answer. A close before the first byte leaves Problem empty, and the test decides by the case
    // whether that is allowed.
    if (timedOut)
      reply.Problem = "neither an answer nor a close within " + std::to_string(kReadSeconds) + " s";
    else if (!reply.Answered && reply.Problem.empty() && !raw.empty())
      reply.Problem = "the connection closed in the middle of an answer";
    reply.Took = TClock::now() - started;
    raw.erase(0, used);
    replies.push_back(std::move(reply));
    // Nothing more can follow on this connection, so the list may be shorter than `answers`.
    if (!replies.back().Answered) break;
  }
  close(fd);
  return replies;
}

// A request in HTTP/1.1 as the page sends it, with its token.
std::string Request(const std::string& method, const std::string& path, const std::string& body = {},
                    const std::string& extraHeaders = {}) {
  // Connection: close asks the server to end the connection after its answer. The extra headers go
  // in front of the body's own headers, and for a POST the length is that of the body as given;
  // cases that need a wrong length change the finished text.
  std::string text = method + " " + path + " HTTP/1.1\r\nHost: " + HostHeader() + "\r\nX-Zv-Token: " + Token() +
                     "\r\nConnection: close\r\n" + extraHeaders;
  if (method == "POST")
    text += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  return text + "\r\n" + body;
}

// An empty text stands for any failure. It does not parse as an object, so Refresh returns false
// and the test stops there.
std::string StateText() {
  std::vector<TReply> replies = Exchange(Request("GET", "/api/state"), false);
  return replies[0].Answered && replies[0].Status == 200 ? replies[0].Body : std::string();
}

// Sends a correct request with the right token and host, for the steps that must succeed between
// the random ones.
TReply Post(const std::string& path, const TJson& body) {
  return Exchange(Request("POST", path, body.dump()), false)[0];
}

// What a generated request is and what may come back.
struct TCase {
  // More than a label for messages: the test looks for the name "command" to know that a 200 must
  // come with ok set to true.
  std::string Name;
  std::string Bytes;
  bool HalfClose = false;
  bool Head = false;
  // Well-formed HTTP: it must be answered (not closed without an answer).
  bool MustAnswer = true;
  // It lacks the token or names another host or origin, or its body is no
  // JSON object: it must be refused.
  bool MustRefuse = false;
  // Whatever it gets, it must leave the state as it was.
  bool NoChange = false;
  // How many responses Exchange is to read from the one connection; 2 for the pipelined case.
  int Answers = 1;
};

class TGenerator {
 public:
  // The seed fixes the numbers drawn, but the requests made from them also depend on the state the
  // host showed, and uniform_int_distribution may map the numbers differently in another standard
  // library.
  explicit TGenerator(unsigned seed) : FRandom(seed) {}

  // From 0 to n - 1, so Below(3) gives 0, 1 or 2. n must be at least 1, which means that Pick must
  // not be given an empty list.
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(FRandom); }
  // Below(100) gives 0 to 99, so Chance(25) holds for the 25 values from 0 to 24.
  bool Chance(int percent) { return Below(100) < percent; }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    // The reference points into the list, so with a temporary list it has to be used or copied
    // within the same expression.
    return items[static_cast<std::size_t>(Below(static_cast<int>(items.size())))];
  }
  std::string Bytes(int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(Below(256));
    return text;
  }

  // Something of a type other than a JSON string (or, sometimes, a string
  // of no meaning).
  TJson WrongValue() {
    // The number in case 2 runs from -500 to 499, the one in case 6 is the largest unsigned 64-bit
    // value, and the text in case 7 has 0, 300 or 600 characters. The default is not valid UTF-8,
    // so a body holding it cannot be written with a plain dump().
    switch (Below(9)) {
      case 0: return nullptr;
      case 1: return true;
      case 2: return Below(1000) - 500;
      case 3: return 0.5;
      case 4: return TJson::array({"x", 1});
      case 5: return TJson::object({{"a", 1}});
      case 6: return 18446744073709551615ull;
      case 7: return std::string(Below(3) * 300, 'x');
      default: return "\xff\xfe";
    }
  }

 private:
  std::mt19937 FRandom;
};

// The designer as the last state showed it.
struct TView {
  // The parsed text of /api/state. The methods below look up keys without checking, so they may be
  // called only after Refresh has returned true.
  TJson State;
  // Taken from the palette once, in SetUp; Refresh replaces State and leaves this list alone.
  std::vector<std::string> Classes;

  std::vector<std::pair<std::string, std::string>> Components() const {
    std::vector<std::pair<std::string, std::string>> list;
    for (const TJson& c : State["components"]) list.emplace_back(c["name"], c["class"]);
    return list;
  }
  const TJson* Dialog() const {
    const TJson& dialogs = State["dialogs"];
    // Only the last dialog in the list counts, and only when it is modal. The pointer leads into
    // State, so it is invalid as soon as Refresh has parsed a new one.
    if (!dialogs.is_array() || dialogs.empty() || !dialogs.back()["modal"].get<bool>()) return nullptr;
    return &dialogs.back();
  }
  static void ControlNames(const TJson& controls, std::vector<std::string>& names) {
    // Goes down into nested controls, a container before what it holds, so that the names of inner
    // controls can be drawn as well.
    for (const TJson& c : controls) {
      names.push_back(c["name"]);
      if (c.contains("controls")) ControlNames(c["controls"], names);
    }
  }
};

class WebFuzzTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* seed = getenv("ZV_WEB_FUZZ_SEED");
    // A variable that is unset or empty leaves the fixed seed, so runs are repeatable by default.
    FSeed = seed && *seed ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : 20240611u;
    const char* steps = getenv("ZV_WEB_FUZZ_STEPS");
    FSteps = steps && *steps ? std::atoi(steps) : 700;
    // First of all, because the classes are read from the palette in this state.
    ASSERT_TRUE(Refresh()) << "no state";
    for (const TJson& page : FView.State["palette"])
      for (const TJson& c : page["classes"]) FView.Classes.push_back(c["name"]);
    // An empty list would break Pick later, when a class is drawn from it.
    ASSERT_FALSE(FView.Classes.empty());
  }

  bool Refresh() {
    std::string text = StateText();
    // Parsing is skipped when the text is the same as last time and the state kept is a usable
    // object. Exceptions are off, so bad JSON gives a value that is no object and the result is
    // false.
    if (text != FStateText || !FView.State.is_object()) FView.State = TJson::parse(text, nullptr, false);
    // The text itself is kept as well: after a refused request it is compared byte for byte with a
    // new one.
    FStateText = std::move(text);
    return FView.State.is_object();
  }

  // A file name inside the test's folder: save and open touch nothing else.
  std::string FileName(TGenerator& g) {
    static const std::vector<std::string> names = {"a.zfm", "b.zfm", "missing/c.zfm", ""};
    // The empty entry stands for the path "web" in the folder, where the others name files.
    const std::string& name = g.Pick(names);
    return name.empty() ? (THostEnvironment::Folder / "web").string() : (THostEnvironment::Folder / name).string();
  }

  // The commands are well-formed with fields of the right type, but they may still be refused: a
  // component called Nobody, a port of 70000, a file that does not exist. The test therefore does
  // not demand a 200 for them.
  TJson ValidCommand(TGenerator& g) {
    const auto components = FView.Components();
    // Draws among the components whose class begins with the prefix. Without one it gives
    // "Nobody", which keeps the command well-formed but names no component it found.
    auto some = [&](const char* prefix) -> std::string {
      std::vector<std::string> names;
      for (const auto& [name, cls] : components)
        if (cls.rfind(prefix, 0) == 0) names.push_back(name);
      return names.empty() ? "Nobody" : g.Pick(names);
    };
    const std::string any = components.empty() ? "Nobody" : g.Pick(components).first;
    // With fewer than three components something is placed, whatever the dice say. The cases below
    // can therefore pick from the list without asking whether it is empty. Of the 24 values, 0 to
    // 22 have cases of their own and 23 alone goes to the default.
    switch (components.size() < 3 ? 0 : g.Below(24)) {
      case 0:
      case 1: {
        static const std::vector<std::string> classes = {"TZvTCPServer", "TZvUDPServer", "TZvSMTP",
                                                         "TZvSASLPlain", "TZvSASLLogin", "TZvAntiFreeze"};
        // Mostly from the short list, so that the TCP and UDP servers and the TZvSMTP that other
        // cases look for turn up often; otherwise any class of the palette.
        return {{"cmd", "place"}, {"class", g.Chance(70) ? g.Pick(classes) : g.Pick(FView.Classes)}};
      }
      case 2:
        if (g.Chance(20)) return {{"cmd", "select"}, {"form", true}};
        return {{"cmd", "select"}, {"names", components.empty() ? TJson::array() : TJson::array({any})}};
      case 3: return {{"cmd", "set"}, {"component", any}, {"property", "Tag"}, {"value", std::to_string(g.Below(99))}};
      case 4:
        // Numbers go up to 69999, beyond the highest port, 65535, and in one case of five the
        // value is no number at all.
        return {{"cmd", "set"},
                {"component", some("TZvTCPServer")},
                {"property", "DefaultPort"},
                {"value", g.Chance(80) ? std::to_string(g.Below(70000)) : "http"}};
      case 5: return {{"cmd", "delete"}, {"component", any}};
      case 6: return {{"cmd", "edit"}, {"component", some("TZvTCPServer")}, {"property", "Bindings"}};
      case 7: return {{"cmd", "edit"}, {"component", some("TZvSMTP")}, {"property", "SASLMechanisms"}};
      case 8: return {{"cmd", "verb"}, {"component", any}, {"index", 0}};
      case 9: {
        const TJson& messages = FView.State["messages"];
        // The oldest entry in the list is named by its id; without messages, id 1 is sent all the
        // same.
        return {{"cmd", "dismiss"}, {"id", messages.empty() ? 1 : messages.front()["id"].get<int>()}};
      }
      case 10: return {{"cmd", "save"}, {"file", FileName(g)}};
      case 11: return g.Chance(50) ? TJson{{"cmd", "open"}, {"file", FileName(g)}} : TJson{{"cmd", "new"}};
      case 12: {
        // Ordinary places stand beside a negative one, very large ones and the highest 32-bit int.
        static const std::vector<int> places = {0, 8, 16, 800, -5, 1 << 24, (1 << 24) + 8, 2147483647};
        TJson moves = TJson::array();
        // One to three moves. The same component can be drawn more than once, so one command may
        // give it several places.
        for (int i = 0, n = 1 + g.Below(3); i < n; ++i)
          moves.push_back({{"component", g.Pick(components).first}, {"left", g.Pick(places)}, {"top", g.Pick(places)}});
        return {{"cmd", "move"}, {"moves", moves}};
      }
      case 13: return {{"cmd", "undo"}};
      case 14: return {{"cmd", "redo"}};
      case 15: return {{"cmd", g.Chance(70) ? "copy" : "cut"}};
      case 16: {
        static const std::vector<std::string> texts = {
            "", "hello", "object X: TZvTCPServer\nend\n",
            "object A: TZvTCPClient\n  Port = 1\nend\nobject B: TNope\nend\n"};
        return g.Chance(50) ? TJson{{"cmd", "paste"}} : TJson{{"cmd", "paste"}, {"text", g.Pick(texts)}};
      }
      case 17: return {{"cmd", "duplicate"}};
      case 18: {
        static const std::vector<std::string> paths = {"", "web", "missing", "secret.txt"};
        const std::string path = g.Pick(paths);
        // An empty entry leaves the path field out altogether, which is a different request from
        // one with an empty path.
        if (path.empty()) return {{"cmd", "files"}};
        return {{"cmd", "files"}, {"path", (THostEnvironment::Folder / path).string()}};
      }
      default:
        // The chances apply one after the other: 15% for the form text, then 30% of the remaining
        // 85, about 25%, for the plan, then 20% of what is left, about 12%, for the new name.
        // Nearly half, about 48%, reach the set over two components.
        if (g.Chance(15)) {
          // The form made anew from a text: its components again, moved,
          // with a class dropped or a value that cannot be read now and then.
          if (g.Chance(30)) return {{"cmd", "form-text"}};
          std::string text = "object Form1: TForm\n";
          for (const auto& [name, cls] : components) {
            if (g.Chance(10)) continue;
            // Left is a multiple of 8 from 0 to 792, or now and then a quoted text where a number
            // belongs.
            text += "  object " + name + ": " + cls + "\n    Left = " +
                    (g.Chance(5) ? std::string("'x'") : std::to_string(8 * g.Below(100))) + "\n  end\n";
          }
          // In one text of twenty the closing end of the form is missing.
          return {{"cmd", "apply-form-text"}, {"text", text + (g.Chance(5) ? "" : "end\n")}};
        }
        if (g.Chance(30)) return {{"cmd", "uninstall-plan"}, {"package", "ZarvoCoreDesign"}};
        if (g.Chance(20))
          return {{"cmd", "rename-form"}, {"name", g.Pick(std::vector<std::string>{"Main", "Form1", "end", any})}};
        // The two names are drawn independently and may be the same component.
        return {{"cmd", "set"},
                {"components", {any, g.Pick(components).first}},
                {"property", "Tag"},
                {"value", std::to_string(g.Below(99))}};
      case 19:
      case 20:
      case 21:
      case 22: {
        // Rows that components of different classes share, each class with
        // its own setter (a TCP and a UDP server's DefaultPort, a client's
        // and a server's Host), and a few they do not share: first the
        // servers are placed, then sets over both and a few others.
        const std::string tcp = some("TZvTCPServer"), udp = some("TZvUDPServer");
        if (tcp == "Nobody" || udp == "Nobody")
          return {{"cmd", "place"}, {"class", tcp == "Nobody" ? "TZvTCPServer" : "TZvUDPServer"}};
        // DefaultPort is listed twice, so it comes up in two draws of six.
        static const std::vector<std::string> props = {"DefaultPort", "DefaultPort", "Host", "Port", "Tag", "Name"};
        static const std::vector<std::string> values = {"7", "80", "70000", "host.example", "True", ""};
        // Two plain strings in braces make a JSON array. An object would need each element to be a
        // pair of its own.
        TJson names = {tcp, udp};
        for (int i = 0, n = g.Below(3); i < n; ++i) names.push_back(g.Pick(components).first);
        return {{"cmd", "set"}, {"components", names}, {"property", g.Pick(props)}, {"value", g.Pick(values)}};
      }
    }
  }

  // The dialog must be the one the current state shows, since its id goes into the request. A
  // control is drawn without regard to its type, so many inputs go to a control that has no use
  // for them.
  TJson ValidInput(TGenerator& g, const TJson& dialog) {
    std::vector<std::string> controls;
    TView::ControlNames(dialog["controls"], controls);
    // With no controls the name "none" is sent, because Pick needs a list with something in it.
    const std::string control = controls.empty() ? "none" : g.Pick(controls);
    TJson input = {{"form", dialog["id"]}};
    switch (g.Below(8)) {
      case 0: input["kind"] = "click", input["control"] = control; break;
      case 1: input["kind"] = "choose", input["control"] = control, input["row"] = g.Below(3); break;
      case 2:
        // One digit as a text: the character '0' plus 0 to 9.
        input["kind"] = "char", input["control"] = control, input["text"] = std::string(1, '0' + g.Below(10));
        break;
      case 3:
        input["kind"] = "paste", input["control"] = control, input["text"] = std::to_string(g.Below(70000));
        break;
      case 4: input["kind"] = "focus", input["control"] = control; break;
      case 5:
        input["kind"] = "key", input["key"] = g.Pick(std::vector<std::string>{"Tab", "Space", "A", "Enter"});
        break;
      case 6: input["kind"] = "key", input["key"] = "Escape"; break;
      default: input["kind"] = "close"; break;
    }
    return input;
  }

  // A command or input of the API's list with each field missing, of the
  // wrong type or as it should be.
  TJson MangledRequest(TGenerator& g, bool& input) {
    // One entry per command or input. Each field stands with a value of the right type, which is
    // either sent as it is, replaced or left out.
    struct TShape {
      const char* Name;
      std::vector<std::pair<const char*, TJson>> Fields;  // with a value of the right type
    };
    static const std::vector<TShape> commands = {
        {"place", {{"class", "TZvTCPServer"}, {"name", "Fuzzed"}}},
        {"select", {{"names", TJson::array({"ZvTCPServer1"})}}},
        {"set", {{"component", "ZvTCPServer1"}, {"property", "Tag"}, {"value", "1"}}},
        {"edit", {{"component", "ZvTCPServer1"}, {"property", "Bindings"}}},
        {"verb", {{"component", "ZvTCPServer1"}, {"index", 0}}},
        {"dblclick", {{"component", "ZvTCPServer1"}}},
        {"delete", {{"component", "ZvTCPServer1"}}},
        {"save", {{"file", "x"}}},
        {"open", {{"file", "x"}}},
        {"new", {}},
        {"install", {{"package", "ZarvoCoreDesign"}}},
        {"uninstall", {{"package", "ZarvoCoreDesign"}}},
        {"dismiss", {{"id", 1}}},
        {"set", {{"components", TJson::array({"ZvTCPServer1"})}, {"property", "Tag"}, {"value", "1"}}},
        {"move", {{"moves", TJson::array({{{"component", "ZvTCPServer1"}, {"left", 8}, {"top", 8}}})}}},
        {"paste", {{"text", "object X: TZvTCPServer\nend\n"}}},
        {"files", {{"path", THostEnvironment::Folder.string()}}},
        {"make-folder", {{"path", THostEnvironment::Folder.string()}, {"name", "made"}}},
        {"uninstall-plan", {{"package", "ZarvoCoreDesign"}}},
        {"select", {{"form", true}}},
        {"rename-form", {{"name", "Main"}}},
        {"form-text", {}},
        {"apply-form-text", {{"text", "object Form1: TForm\nend\n"}}},
    };
    static const std::vector<TShape> inputs = {
        {"click", {{"control", "btnOk"}}},
        {"focus", {{"control", "btnOk"}}},
        {"choose", {{"control", "lbBindings"}, {"row", 0}}},
        {"char", {{"control", "edtPort"}, {"text", "1"}}},
        {"paste", {{"control", "edtPort"}, {"text", "80"}}},
        {"key", {{"key", "Tab"}, {"shift", TJson::array({"shift"})}, {"control", "btnOk"}}},
        {"close", {}},
    };
    // Input is drawn more often while a modal dialog shows. Without one it still comes in 45% of
    // the cases, and then there is no dialog for it to reach.
    input = g.Chance(FView.Dialog() ? 75 : 45);
    const TShape& shape = g.Pick(input ? inputs : commands);
    TJson body = TJson::object();
    // Of 12 draws, 0 leaves the name out, 1 gives it a wrong value, 2 adds an x, as in "placex",
    // and the other 9 send it as it should be.
    const int nameWay = g.Below(12);
    if (nameWay > 2)
      body[input ? "kind" : "cmd"] = shape.Name;
    else if (nameWay == 2)
      body[input ? "kind" : "cmd"] = std::string(shape.Name) + "x";
    else if (nameWay == 1)
      body[input ? "kind" : "cmd"] = g.WrongValue();
    const TJson* dialog = input ? FView.Dialog() : nullptr;
    std::vector<std::string> controls;
    if (dialog) TView::ControlNames((*dialog)["controls"], controls);
    if (input) {
      // Draw 0 gives a wrong value, 1 a number that rarely fits a dialog, 2 leaves the field out,
      // and 3 to 5 name the dialog that shows. Without a dialog these last ones leave it out too.
      const int formWay = g.Below(6);
      if (formWay == 0)
        body["form"] = g.WrongValue();
      else if (formWay == 1)
        body["form"] = 1 + g.Below(100000);
      else if (formWay > 2 && dialog)
        body["form"] = (*dialog)["id"];
    }
    // Stays false only when each field is present with a value of the right type. That matters for
    // install and uninstall below: with the package missing or replaced by a meaningless value
    // they name no real package, while a complete one would.
    bool mangled = false;
    for (const auto& [name, good] : shape.Fields) {
      // Each field is treated on its own: a third of the draws leave it out, a third give it a
      // wrong value and a third keep it usable.
      const int way = g.Below(3);
      if (way == 0) {
        mangled = true;
      } else if (way == 1) {
        body[name] = g.WrongValue();
        mangled = true;
      } else if (std::string(name) == "control" && !controls.empty() && g.Chance(80)) {
        // The names in the table may not exist in the dialog that shows, so a real one mostly
        // takes their place; otherwise few of these inputs would get as far as a control.
        body[name] = g.Pick(controls);
      } else if (std::string(name) == "row" && g.Chance(30)) {
        // One row before the first and one far down the list.
        body[name] = g.Chance(50) ? -1 : 99;
      } else {
        body[name] = good;
      }
      // A file name of any text names a file in the test's folder.
      if (std::string(name) == "file" && body.contains(name) && body[name].is_string()) {
        // This also replaces the strings that WrongValue may have put there. Values that are not
        // strings stay as they are.
        body[name] = (THostEnvironment::Folder / "m.zfm").string();
      }
    }
    // A valid install or uninstall would change the palette under the run.
    if (!mangled && !input && (shape.Name == std::string("install") || shape.Name == std::string("uninstall")))
      body["package"] = "ZvNoSuchDesign";
    return body;
  }

  TCase Generate(TGenerator& g) {
    const std::string host = HostHeader();
    const std::string token = Token();
    TCase c;
    // Kinds 0 to 9 break one rule each, 10 to 12 mangle fields, 13 is pipelined, and 14 to 19, six
    // of twenty, go to the default. While a dialog shows, 60% of the draws below 10 move, which is
    // 30% of all requests: 9% to the mangled ones and 21% to the default.
    int kind = g.Below(20);
    // While a dialog shows, most requests are for it.
    if (FView.Dialog() && kind < 10 && g.Chance(60)) kind = g.Chance(30) ? 10 : 19;
    switch (kind) {
      case 0: {  // a request line that is not one
        // The line with a zero byte in its path needs the s suffix. As a plain literal it would
        // end at that byte when it is turned into a string.
        static const std::vector<std::string> lines = {
            "GET\r\n\r\n",
            "GET / HTTP/1.1",
            "GET / HTTP/9.9\r\nHost: {host}\r\n\r\n",
            "GET  /api/state  HTTP/1.1\r\nHost: {host}\r\nX-Zv-Token: {token}\r\n\r\n",
            "GET /api/state HTTP/1.1 extra\r\nHost: {host}\r\nX-Zv-Token: {token}\r\n\r\n",
            "get /api/state http/1.1\r\nHost: {host}\r\nX-Zv-Token: {token}\r\n\r\n",
            "GET /api/state\r\nHost: {host}\r\nX-Zv-Token: {token}\r\n\r\n",
            "GET api/state HTTP/1.1\r\nHost: {host}\r\nX-Zv-Token: {token}\r\n\r\n",
            "GET /api/st\0ate HTTP/1.1\r\nHost: {host}\r\nX-Zv-Token: {token}\r\n\r\n"s,
            "GET /api/state HTTP/1.1\nHost: {host}\nX-Zv-Token: {token}\n\n",
            "\r\n\r\n\r\n",
            "POST /api/command HTTP/1.1\r\nHost: {host}\r\nX-Zv-Token: {token}\r\nContent-Length: 1",
            "GET /" + std::string(70000, 'a') + " HTTP/1.1\r\nHost: {host}\r\nX-Zv-Token: {token}\r\n\r\n",
            "GET http://{host}/api/state HTTP/1.1\r\nHost: {host}\r\nX-Zv-Token: {token}\r\n\r\n",
            "GET * HTTP/1.1\r\nHost: {host}\r\n\r\n",
            "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n",
        };
        c.Name = "malformed request line";
        c.Bytes = g.Chance(25) ? g.Bytes(1 + g.Below(300)) : Fill(g.Pick(lines));
        // Several of these never reach a blank line, so the server goes on waiting for more.
        // Shutting the sending side shows it that nothing will come.
        c.HalfClose = true;
        c.MustAnswer = false;
        break;
      }
      case 1: {  // odd methods
        static const std::vector<std::string> methods = {"PUT",  "DELETE", "PATCH", "OPTIONS", "TRACE",   "CONNECT",
                                                         "HEAD", "FOO",    "G\tET", "POSTX",   "M-SEARCH"};
        static const std::vector<std::string> paths = {
            "/", "/api/state", "/api/command", "/api/input", "/api/bitmap/TZvTCPServer", "/assets/app.js"};
        const std::string method = g.Pick(methods);
        c.Name = "method " + method;
        // Exchange has to know this, since the answer to HEAD may give a length without sending
        // the body.
        c.Head = method == "HEAD";
        c.Bytes = method + " " + g.Pick(paths) + " HTTP/1.1\r\nHost: " + host + "\r\nX-Zv-Token: " + token + "\r\n" +
                  (c.Head ? "\r\n" : "Content-Length: 13\r\nContent-Type: application/json\r\n\r\n{\"cmd\":\"new\"}");
        c.HalfClose = true;
        c.MustAnswer = c.Head;
        // A status below 400 is allowed here, but the state must still be what it was.
        c.NoChange = true;
        break;
      }
      case 2: {  // huge and odd headers
        std::string headers;
        switch (g.Below(9)) {
          case 0: headers = "X-Big: " + std::string(20000 + g.Below(100000), 'b') + "\r\n"; break;
          case 1:
            // The bound is drawn anew on every turn, so the loop ends at the first draw that is
            // not above i. It makes at least 500 headers and at most 2499.
            for (int i = 0; i < 500 + g.Below(2000); ++i) headers += "X-H" + std::to_string(i) + ": v\r\n";
            break;
          case 2: headers = "NoColonHere\r\n"; break;
          case 3: headers = "X-Space : v\r\n"; break;
          case 4: headers = "X-Fold: a\r\n  folded\r\n"; break;
          // The length is given because the text holds a zero byte: 12 counts it and the line
          // break.
          case 5: headers = std::string("X-Nul: a\0b\r\n", 12); break;
          // Two lengths that contradict each other, and neither is the 13 bytes that follow.
          case 6: headers = "Content-Length: 5\r\nContent-Length: 50\r\n"; break;
          case 7: headers = "Content-Length: -1\r\n"; break;
          default: headers = "Content-Length: 99999999999999999999999\r\n"; break;
        }
        c.Name = "odd headers";
        c.Bytes = "POST /api/command HTTP/1.1\r\nHost: " + host + "\r\nX-Zv-Token: " + token +
                  "\r\nContent-Type: application/json\r\n" + headers + "\r\n{\"cmd\":\"new\"}";
        c.HalfClose = true;
        // Neither a refusal nor an answer is demanded, since some of these headers are unusual but
        // allowed. What does come back still has to be well-formed, and if it is a refusal the
        // state must not have changed.
        c.MustAnswer = false;
        break;
      }
      case 3: {  // wrong Host
        // Among them are a request without a Host, an empty one and two at once, of which the
        // second would be right by itself.
        static const std::vector<std::string> hosts = {"Host: evil.example:{port}\r\n",
                                                       "Host: 127.0.0.1\r\n",
                                                       "Host: 127.0.0.1:1\r\n",
                                                       "Host: localhost:{port}.evil.example\r\n",
                                                       "",
                                                       "Host: \r\n",
                                                       "Host: 127.0.0.2:{port}\r\n",
                                                       "Host: 127.0.0.1:{port}@evil.example\r\n",
                                                       "Host: evil.example\r\nHost: 127.0.0.1:{port}\r\n"};
        c.Name = "wrong Host";
        const std::string hostLine = Fill(g.Pick(hosts));
        c.Bytes = g.Chance(50) ? "POST /api/command HTTP/1.1\r\n" + hostLine + "X-Zv-Token: " + token +
                                     "\r\nContent-Type: application/json\r\nContent-Length: 13\r\n\r\n{\"cmd\":\"new\"}"
                               : "GET /api/state HTTP/1.1\r\n" + hostLine + "X-Zv-Token: " + token + "\r\n\r\n";
        c.HalfClose = true;
        c.MustRefuse = true;
        // Closing without an answer is accepted, because a missing or doubled Host makes the
        // request malformed. If an answer comes, it has to be a refusal.
        c.MustAnswer = false;
        break;
      }
      case 4: {  // wrong Origin
        // Besides foreign names there are near misses: the right address with https, with another
        // port or with a path behind it, localhost in place of the number, and an empty value.
        static const std::vector<std::string> origins = {"http://evil.example",
                                                         "null",
                                                         "http://127.0.0.1:{port}.evil.example",
                                                         "https://127.0.0.1:{port}",
                                                         "http://127.0.0.1:1",
                                                         "http://localhost:{port}",
                                                         "http://127.0.0.1:{port}/x",
                                                         ""};
        c.Name = "wrong Origin";
        c.Bytes = Request("POST", "/api/command", R"({"cmd":"place","class":"TZvTCPServer"})",
                          "Origin: " + Fill(g.Pick(origins)) + "\r\n");
        // The token and the Host are right, so the Origin alone must lead to the refusal. The body
        // would place a component, which the comparison of the states would show.
        c.MustRefuse = true;
        break;
      }
      case 5: {  // wrong or missing token
        std::string wrong = token;
        // Flips the lowest bit of one character, so '4' becomes '5'. The length stays the same and
        // only one place differs.
        wrong[static_cast<std::size_t>(g.Below(static_cast<int>(wrong.size())))] ^= 1;
        std::string upper = token;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        // The right token also appears where it must not count: in a cookie, in an Authorization
        // header and in a header with another name. Only X-Zv-Token may carry it.
        const std::vector<std::string> headers = {"",
                                                  "X-Zv-Token: " + wrong + "\r\n",
                                                  "X-Zv-Token: " + token.substr(0, 63) + "\r\n",
                                                  "X-Zv-Token: " + token + "x\r\n",
                                                  "X-Zv-Token: \r\n",
                                                  "Cookie: zv_token=" + token + "\r\n",
                                                  "Authorization: Bearer " + token + "\r\n",
                                                  "X-Zv-Token: " + upper + "\r\n",
                                                  "X-Zv-Token: " + wrong + "\r\nX-Zv-Token-Copy: " + token + "\r\n"};
        const std::string header = g.Pick(headers);
        c.Name = "wrong token";
        // The last path carries the right token in its query, which must not be accepted either.
        static const std::vector<std::string> paths = {"/api/state",   "/api/bitmap/TZvTCPServer",
                                                       "/api/sound/1", "/api/image/x",
                                                       "/api/nothing", "/api/state?token={token}"};
        const std::string place = R"({"cmd":"place","class":"TZvTCPServer"})";
        if (g.Chance(50))
          c.Bytes = "POST /api/command HTTP/1.1\r\nHost: " + host + "\r\n" + header +
                    "Content-Type: application/json\r\nContent-Length: " + std::to_string(place.size()) + "\r\n\r\n" +
                    place;
        else
          c.Bytes = "GET " + Fill(g.Pick(paths)) + " HTTP/1.1\r\nHost: " + host + "\r\n" + header + "\r\n";
        c.MustRefuse = true;
        c.HalfClose = true;
        break;
      }
      case 6: {  // a body shorter than its Content-Length
        const std::string body = R"({"cmd":"place","class":"TZvTCPServer"})";
        c.Name = "truncated body";
        c.Bytes = Request("POST", "/api/command", body);
        // Takes away 1 to 38 bytes, 38 being the size of the body. The head is therefore never
        // touched, and its Content-Length stays too large.
        c.Bytes.resize(c.Bytes.size() - 1 - static_cast<std::size_t>(g.Below(static_cast<int>(body.size()))));
        c.HalfClose = true;
        // The server may close when the rest does not come. MustRefuse then applies only if it
        // answers.
        c.MustAnswer = false;
        c.MustRefuse = true;
        break;
      }
      case 7: {  // a body longer than its Content-Length
        const std::string body = R"({"cmd":"place","class":"TZvTCPServer"})";
        c.Name = "body beyond its length";
        const std::string full = Request("POST", "/api/command", body);
        // cut is 1 to 37 for a body of 38 bytes, so the length announced is 37 down to 1: never
        // the whole object, and never 0.
        const std::size_t cut = static_cast<std::size_t>(1 + g.Below(static_cast<int>(body.size()) - 1));
        const std::string length = "Content-Length: " + std::to_string(body.size());
        c.Bytes = full;
        // Only the number in the head changes; the complete body is still sent, so `cut` bytes
        // follow behind the announced end.
        c.Bytes.replace(c.Bytes.find(length), length.size(), "Content-Length: " + std::to_string(body.size() - cut));
        c.HalfClose = true;
        c.MustRefuse = true;  // a cut JSON object is no JSON object
        break;
      }
      case 8: {  // bodies that are not JSON objects, or not JSON
        static const std::vector<std::string> bodies = {"",
                                                        "{",
                                                        "[]",
                                                        "null",
                                                        "\"x\"",
                                                        "{\"cmd\":\"new\"",
                                                        "{\"cmd\":\"new\"}}",
                                                        "\xff\xfe{}",
                                                        "{'cmd':'new'}",
                                                        std::string(5000, '[') + std::string(5000, ']'),
                                                        "{\"cmd\":\"new\",\"cmd\":1,}",
                                                        "1e99999"};
        c.Name = "not a JSON object";
        const std::string body = g.Chance(20) ? g.Bytes(g.Below(200)) : g.Pick(bodies);
        c.Bytes = Request("POST", g.Chance(50) ? "/api/command" : "/api/input", body);
        // Decided by parsing the body itself and not by a fixed true, because random bytes are
        // drawn as well. A body that does parse as an object is not required to be refused.
        c.MustRefuse = !TJson::parse(body, nullptr, false).is_object();
        break;
      }
      case 9: {  // the wrong Content-Type, or a body beyond the limit
        static const std::vector<std::string> types = {"text/plain", "", "application/json-seq",
                                                       "application/x-www-form-urlencoded", "multipart/form-data"};
        c.Name = "wrong type or size";
        if (g.Chance(20)) {
          // The padding alone is 10 bytes more than 1 MiB (1048576). The type and the syntax are
          // right, so the size is the one thing to refuse.
          const std::string body = R"({"cmd":"new","pad":")" + std::string((1u << 20) + 10, 'p') + "\"}";
          c.Bytes = Request("POST", "/api/command", body);
          // The server may close before it has read such a body, and the client may then lose the
          // answer.
          c.MustAnswer = false;
        } else {
          c.Bytes = "POST /api/command HTTP/1.1\r\nHost: " + host + "\r\nX-Zv-Token: " + token +
                    "\r\nContent-Type: " + g.Pick(types) + "\r\nContent-Length: 13\r\n\r\n{\"cmd\":\"new\"}";
          // Replaces the request just made. Here the type is right and the chunk is correct, d
          // being 13 in hexadecimal, so the body sent in chunks is what must be refused.
          if (g.Chance(30))
            c.Bytes = "POST /api/command HTTP/1.1\r\nHost: " + host + "\r\nX-Zv-Token: " + token +
                      "\r\nContent-Type: application/json\r\nTransfer-Encoding: "
                      "chunked\r\n\r\nd\r\n{\"cmd\":\"new\"}\r\n0\r\n\r\n";
        }
        c.MustRefuse = true;
        c.HalfClose = true;
        break;
      }
      case 10:
      case 11:
      case 12: {  // commands and input with their fields mangled
        bool input = false;
        const TJson body = MangledRequest(g, input);
        c.Name = input ? "mangled input" : "mangled command";
        // The body may hold bytes that are not valid UTF-8, on which a plain dump() throws. With
        // replace, each of them is written as the replacement character.
        c.Bytes = Request("POST", input ? "/api/input" : "/api/command",
                          body.dump(-1, ' ', false, TJson::error_handler_t::replace));
        break;
      }
      case 13: {  // two requests at once
        c.Name = "pipelined";
        const std::string get = "GET /api/state HTTP/1.1\r\nHost: " + host + "\r\nX-Zv-Token: " + token + "\r\n\r\n";
        // Without Connection: close, since in HTTP/1.1 the connection then stays open and the
        // second request can be answered on it.
        c.Bytes = get + get;
        c.Answers = 2;
        c.HalfClose = true;
        c.NoChange = true;
        break;
      }
      default: {  // valid commands, and input to a dialog that shows
        const TJson* dialog = FView.Dialog();
        // In the remaining 15% a command is sent although a modal dialog shows, so that commands
        // are tried in that situation too.
        if (dialog && g.Chance(85)) {
          c.Name = "input";
          c.Bytes = Request("POST", "/api/input", ValidInput(g, *dialog).dump());
        } else {
          c.Name = "command";
          c.Bytes = Request("POST", "/api/command", ValidCommand(g).dump());
        }
        break;
      }
    }
    return c;
  }

  // Puts the run's host, port and token into the fixed texts, which cannot hold them because they
  // are known only once the host runs. Each placeholder is replaced until none is left; that ends
  // because the values do not contain the placeholder.
  std::string Fill(std::string text) const {
    for (auto [key, value] : {std::pair<std::string, std::string>{"{host}", HostHeader()},
                              std::pair<std::string, std::string>{"{port}", std::to_string(Port())},
                              std::pair<std::string, std::string>{"{token}", Token()}})
      for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    return text;
  }

  unsigned FSeed = 0;
  int FSteps = 0;
  TView FView;
  // The exact text that FView.State was parsed from. Refresh changes the two together.
  std::string FStateText;
};

// For messages: the first 300 bytes on one line, with line breaks spelled out and other
// unprintable or non-ASCII bytes as a question mark. A longer text gets its full size added.
std::string Excerpt(const std::string& bytes) {
  std::string text;
  for (char c : bytes.substr(0, 300)) {
    if (c == '\r')
      text += "\\r";
    else if (c == '\n')
      text += "\\n";
    else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
      text += '?';
    else
      text += c;
  }
  return bytes.size() > 300 ? text + "... (" + std::to_string(bytes.size()) + " bytes)" : text;
}

TEST_F(WebFuzzTest, AnswersEveryRequestWellAndRefusesWithoutChange) {
  TGenerator g(FSeed);
  const TClock::time_point deadline = TClock::now() + std::chrono::seconds(6);
  int step = 0, answered = 0, closed = 0, refused = 0;
  // Ends at the number of steps or at the deadline, whichever comes first. The deadline is looked
  // at between requests, so the last one may run past it. The first failure ends the loop as well,
  // so the trace shows the request that led to it.
  for (; step < FSteps && TClock::now() < deadline && !HasFailure(); ++step) {
    // The state before the request has to be fresh for two reasons: the request is made from it,
    // and its text is what the state is compared with afterwards.
    ASSERT_TRUE(Refresh()) << "no state before step " << step;
    const TCase c = Generate(g);
    SCOPED_TRACE("seed " + std::to_string(FSeed) + ", step " + std::to_string(step) + ": " + c.Name + ": " +
                 Excerpt(c.Bytes));
    const std::vector<TReply> replies = Exchange(c.Bytes, c.HalfClose, c.Head, c.Answers);
    // Starts true when the case itself forbids a change. An answer of 400 or more, or a close
    // without one, makes it true for the other cases.
    bool wasRefused = c.MustRefuse || c.NoChange;
    for (const TReply& reply : replies) {
      ASSERT_TRUE(reply.Problem.empty()) << reply.Problem << "\n" << Excerpt(reply.Raw);
      // Problem is already known to be empty here, so the server closed before it sent a byte.
      if (!reply.Answered) {
        ASSERT_FALSE(c.MustAnswer) << "closed without an answer";
        ++closed;
        wasRefused = true;
        continue;
      }
      ++answered;
      // Tells a 503 after the full call timeout from one that came early, which counts as a
      // failure.
      const bool slow = reply.Took >= kCallTimeout;
      EXPECT_TRUE(reply.Status < 500 || (reply.Status == 503 && slow)) << reply.Status << " " << Excerpt(reply.Body);
      EXPECT_EQ(reply.Raw.find(Token()), std::string::npos) << "the answer carries the token";
      const std::string* cache = reply.Header("cache-control");
      EXPECT_TRUE(cache && *cache == "no-store") << Excerpt(reply.Raw);
      const std::string* nosniff = reply.Header("x-content-type-options");
      EXPECT_TRUE(nosniff && *nosniff == "nosniff") << Excerpt(reply.Raw);
      if (reply.Status >= 400) {
        wasRefused = true;
        // A HEAD answer was read without a body, so there is no error text to look for.
        if (!c.Head) {
          const TJson body = TJson::parse(reply.Body, nullptr, false);
          EXPECT_TRUE(body.is_object() && body.contains("error") && body["error"].is_string())
              << "a refusal's body: " << Excerpt(reply.Body);
        }
      }
      if (c.MustRefuse) {
        // Applies to the answers that came; a close without one was dealt with above.
        EXPECT_GE(reply.Status, 400) << "carried out: " << Excerpt(reply.Body);
      }
      if (c.Name == "command" && reply.Status == 200) {
        const TJson body = TJson::parse(reply.Body, nullptr, false);
        EXPECT_TRUE(body.is_object() && body["ok"] == true) << Excerpt(reply.Body);
      }
    }
    if (wasRefused) {
      ++refused;
      // A change that no state showed yet would show after a request that
      // changes nothing (the state is published after every one carried
      // out): a select of the selection (or of the form when it is the
      // one selected), or the focus to the focused control of the dialog.
      const TJson* dialog = FView.Dialog();
      // Answered is false from the start. When the dialog has no focused control nothing is sent,
      // and only the states are compared.
      TReply same;
      if (!dialog && FView.State["form"].value("selected", false))
        same = Post("/api/command", {{"cmd", "select"}, {"form", true}});
      else if (!dialog)
        same = Post("/api/command", {{"cmd", "select"}, {"names", FView.State["selection"]}});
      else if ((*dialog)["focused"].is_string())
        same = Post("/api/input", {{"form", (*dialog)["id"]}, {"kind", "focus"}, {"control", (*dialog)["focused"]}});
      if (same.Answered) {
        EXPECT_EQ(same.Status, 200) << same.Body;
      }
      // FStateText is still the text from before the request, because neither Post nor StateText
      // changes it.
      EXPECT_EQ(StateText(), FStateText) << "a refused request changed the state";
    }
  }
  std::cout << "seed " << FSeed << ": " << step << " requests, " << answered << " answers, " << closed
            << " closed without one, " << refused << " refused or harmless\n";
  // The EXPECT checks above do not leave the test, so it stops here before the closing steps run
  // on a host that has already failed.
  ASSERT_FALSE(HasFailure());

  // Every dialog closed by its close box; the host still answers and works.
  ASSERT_TRUE(Refresh());
  // Closing one dialog can leave another in front, so the state is read again after each. The
  // limit of 10 keeps a dialog that will not close from holding the test for ever.
  for (int i = 0; i < 10 && FView.Dialog(); ++i) {
    const TReply closedDialog = Post("/api/input", {{"form", (*FView.Dialog())["id"]}, {"kind", "close"}});
    EXPECT_EQ(closedDialog.Status, 200) << closedDialog.Body;
    ASSERT_TRUE(Refresh());
  }
  ASSERT_EQ(FView.Dialog(), nullptr);
  // Begins from an empty form, so that after the next command the list must hold exactly the one
  // component placed.
  const TReply fresh = Post("/api/command", {{"cmd", "new"}});
  ASSERT_EQ(fresh.Status, 200) << fresh.Body;
  const TReply placed = Post("/api/command", {{"cmd", "place"}, {"class", "TZvTCPServer"}});
  ASSERT_EQ(placed.Status, 200) << placed.Body;
  // The designer picks the name, so it is taken from the answer; the list and the delete below are
  // checked against it.
  const std::string name = TJson::parse(placed.Body)["name"];
  ASSERT_TRUE(Refresh());
  EXPECT_EQ(FView.Components(), (std::vector<std::pair<std::string, std::string>>{{name, "TZvTCPServer"}}));
  EXPECT_EQ(Post("/api/command", {{"cmd", "delete"}, {"component", name}}).Status, 200);
  ASSERT_TRUE(Refresh());
  EXPECT_TRUE(FView.Components().empty());
}

}  // namespace
