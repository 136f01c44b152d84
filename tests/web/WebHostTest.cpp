// The browser designer's host, driven over HTTP as the page drives it: the
// host runs in this process on a GUI thread of its own, serving a page
// folder made for the tests.
#include "ide/web/WebHost.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "rtl/Resources.h"
#include "support/RawHttp.h"
#include "support/WebHostEnvironment.h"

namespace {

namespace fs = std::filesystem;
using Ide::Web::TWebHost;
using TJson = nlohmann::json;

constexpr const char* kAppJs = ::Test::kTestAppJs;
constexpr const char* kIndex = ::Test::kTestIndex;

Ide::Web::TWebHostOptions HostOptions() {
  Ide::Web::TWebHostOptions options;
  options.Packages = {"ZarvoCoreDesign"};
  return options;
}

using THostEnvironment = ::Test::TWebHostEnvironment;
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new THostEnvironment(HostOptions()));

int Port() { return THostEnvironment::Host->Port(); }
const std::string& Token() { return THostEnvironment::Host->Token(); }
std::string HostHeader() { return "127.0.0.1:" + std::to_string(Port()); }

httplib::Client Client(bool withToken = true) {
  httplib::Client client("127.0.0.1", Port());
  if (withToken) client.set_default_headers({{"X-Zv-Token", Token()}});
  client.set_read_timeout(30);
  return client;
}

struct TReply {
  int Status = 0;
  TJson Body;
};

TReply Post(const std::string& path, const TJson& body) {
  auto res = Client().Post(path.c_str(), body.dump(), "application/json");
  if (!res) return {};
  return {res->status, TJson::parse(res->body, nullptr, false)};
}

TReply Command(const TJson& body) { return Post("/api/command", body); }
TReply Input(const TJson& body) { return Post("/api/input", body); }

std::string StateText() {
  auto res = Client().Get("/api/state");
  return res && res->status == 200 ? res->body : std::string();
}

TJson State() { return TJson::parse(StateText()); }

// The state's component names.
std::vector<std::string> ComponentNames(const TJson& state) {
  std::vector<std::string> names;
  for (const TJson& c : state["components"]) names.push_back(c["name"]);
  return names;
}

std::string InspectorValue(const TJson& state, const std::string& property) {
  for (const TJson& row : state["inspector"])
    if (row["name"] == property) return row["value"];
  return "(no row " + property + ")";
}

const TJson* FindControl(const TJson& controls, const std::string& name) {
  for (const TJson& c : controls) {
    if (c["name"] == name) return &c;
    if (c.contains("controls"))
      if (const TJson* inner = FindControl(c["controls"], name)) return inner;
  }
  return nullptr;
}

// Every test starts from an empty form with no dialog and no message.
class WebHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TJson state = State();
    for (const TJson& dialog : state["dialogs"]) Input({{"form", dialog["id"]}, {"kind", "close"}});
    TJson shown = State();
    for (const TJson& message : shown["messages"]) Command({{"cmd", "dismiss"}, {"id", message["id"]}});
    ASSERT_EQ(Command({{"cmd", "new"}}).Status, 200);
  }
};

TEST_F(WebHostTest, TheTokenCountsOnlyInItsHeader) {
  // The page itself is public: the token comes after '#', which no request
  // carries, and the page sends it as a header from then on.
  for (const char* path : {"/", "/?token=x"}) {
    auto page = Client(false).Get(path);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body, kIndex);
    EXPECT_FALSE(page->has_header("Set-Cookie"));
  }
  const std::string address = THostEnvironment::Host->Address();
  EXPECT_EQ(address, "http://127.0.0.1:" + std::to_string(Port()) + "/#token=" + Token());

  struct TCase {
    const char* Name;
    httplib::Headers Headers;
    int Status;
  };
  const TCase cases[] = {
      {"the token in a cookie", {{"Cookie", "zv_token=" + Token()}}, 401},
      {"the token in the query", {}, 401},
      {"a planted cookie beside the header", {{"Cookie", "zv_token=x; zv_token=" + Token()}, {"X-Zv-Token", Token()}}, 200},
      {"the header", {{"X-Zv-Token", Token()}}, 200},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = c.Headers.empty() ? "/api/state?token=" + Token() : "/api/state";
    auto res = Client(false).Get(path, c.Headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.Status);
    EXPECT_FALSE(res->has_header("Set-Cookie"));
  }
}

TEST_F(WebHostTest, EveryAnswerCarriesTheSecurityHeaders) {
  const std::vector<std::pair<std::string, std::string>> headers = {
      {"Cache-Control", "no-store"},
      {"X-Content-Type-Options", "nosniff"},
      {"Content-Security-Policy",
       "default-src 'self'; img-src 'self' data: blob:; style-src 'self'; script-src 'self'; media-src 'self' blob: "
       "data:"},
      {"Referrer-Policy", "no-referrer"},
      {"X-Frame-Options", "DENY"},
      {"Cross-Origin-Resource-Policy", "same-origin"},
      {"Accept-Ranges", "none"},
  };
  struct TCase {
    const char* Path;
    bool WithToken;
    int Status;
    std::string Body;  // a POST when not empty
  };
  for (const TCase& c : {TCase{"/api/state", true, 200, ""}, TCase{"/assets/nothing.js", true, 404, ""},
                         TCase{"/api/state", false, 401, ""}, TCase{"/", false, 200, ""},
                         TCase{"/api/bitmap/TZvTCPServer", true, 200, ""},
                         TCase{"/api/command", true, 413, std::string((1u << 20) + 1, ' ')}}) {
    SCOPED_TRACE(c.Path);
    auto res = c.Body.empty() ? Client(c.WithToken).Get(c.Path)
                              : Client(c.WithToken).Post(c.Path, c.Body, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.Status);
    for (const auto& [name, value] : headers) EXPECT_EQ(res->get_header_value(name), value) << name;
  }
}

// A request refused before anything happens: a 4xx JSON error, and the
// state as it was.
struct TRefusal {
  const char* Name;
  const char* Path;
  httplib::Headers Headers;  // "{host}" and "{port}" are filled in
  bool WithToken;
  const char* ContentType;  // nullptr: a GET
  std::string Body;
  int Status;
};

class RefusalTest : public WebHostTest, public ::testing::WithParamInterface<TRefusal> {};

std::string FillIn(std::string text) {
  for (auto [key, value] : {std::pair<std::string, std::string>{"{host}", HostHeader()},
                            std::pair<std::string, std::string>{"{port}", std::to_string(Port())},
                            std::pair<std::string, std::string>{"{token}", Token()}})
    for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  return text;
}

TEST_P(RefusalTest, AnswersWithAnErrorAndChangesNothing) {
  const TRefusal& c = GetParam();
  ASSERT_EQ(Command({{"cmd", "place"}, {"class", "TZvTCPServer"}}).Status, 200);
  const std::string before = StateText();
  httplib::Headers headers;
  for (const auto& [name, value] : c.Headers) headers.emplace(name, FillIn(value));
  httplib::Client client = Client(c.WithToken);
  auto res = c.ContentType ? client.Post(c.Path, headers, c.Body, c.ContentType) : client.Get(c.Path, headers);
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->status, c.Status);
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
  TJson body = TJson::parse(res->body, nullptr, false);
  ASSERT_TRUE(body.is_object()) << res->body;
  ASSERT_TRUE(body.contains("error")) << res->body;
  EXPECT_FALSE(body["error"].get<std::string>().empty());
  EXPECT_EQ(StateText(), before);
}

const std::string kNoToken(64, '0');

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusalTest,
    ::testing::Values(
        TRefusal{"OtherHost", "/api/state", {{"Host", "evil.example:{port}"}}, true, nullptr, "", 403},
        TRefusal{"OtherPort", "/api/state", {{"Host", "127.0.0.1:1"}}, true, nullptr, "", 403},
        TRefusal{"HostWithoutPort", "/api/state", {{"Host", "localhost"}}, true, nullptr, "", 403},
        TRefusal{"NoToken", "/api/state", {}, false, nullptr, "", 401},
        TRefusal{"WrongToken", "/api/state", {{"X-Zv-Token", kNoToken}}, false, nullptr, "", 401},
        TRefusal{"TwoHosts", "/api/state", {{"Host", "{host}"}, {"Host", "evil.example"}}, true, nullptr, "", 400},
        TRefusal{"TwoOrigins", "/api/command", {{"Origin", "http://{host}"}, {"Origin", "http://evil.example"}}, true,
                 "application/json", R"({"cmd":"new"})", 400},
        TRefusal{"TwoTokens", "/api/state", {{"X-Zv-Token", "{token}"}, {"X-Zv-Token", "00"}}, false, nullptr, "", 400},
        TRefusal{"WrongCookie", "/api/state", {{"Cookie", "zv_token=" + kNoToken}}, false, nullptr, "", 401},
        TRefusal{"TokenOnlyInACookie", "/api/command", {{"Cookie", "zv_token={token}"}}, false, "application/json",
                 R"({"cmd":"new"})", 401},
        TRefusal{"NoTokenForABitmap", "/api/bitmap/TZvTCPServer", {}, false, nullptr, "", 401},
        TRefusal{"PostToThePage", "/", {}, true, "application/json", R"({"cmd":"new"})", 405},
        TRefusal{"BothLengthAndChunked", "/api/command", {{"Transfer-Encoding", "chunked"}}, true,
                 "application/json", R"({"cmd":"new"})", 400},
        TRefusal{"NoTokenToPost", "/api/command", {}, false, "application/json", R"({"cmd":"new"})", 401},
        TRefusal{"OtherOrigin", "/api/command", {{"Origin", "http://evil.example"}}, true, "application/json",
                 R"({"cmd":"new"})", 403},
        TRefusal{"OriginOfOtherPort", "/api/command", {{"Origin", "http://127.0.0.1:1"}}, true, "application/json",
                 R"({"cmd":"new"})", 403},
        TRefusal{"BodyTooLarge", "/api/command", {}, true, "application/json",
                 R"({"cmd":"new","pad":")" + std::string(1u << 20, 'x') + R"("})", 413},
        TRefusal{"NotJsonType", "/api/command", {}, true, "text/plain", R"({"cmd":"new"})", 415},
        TRefusal{"NotJson", "/api/command", {}, true, "application/json", R"({"cmd":)", 400},
        TRefusal{"NotAnObject", "/api/command", {}, true, "application/json", R"(["new"])", 400},
        TRefusal{"NoCommand", "/api/command", {}, true, "application/json", R"({"class":"TZvTCPServer"})", 400},
        TRefusal{"UnknownCommand", "/api/command", {}, true, "application/json", R"({"cmd":"explode"})", 400},
        TRefusal{"FieldOfWrongType", "/api/command", {}, true, "application/json",
                 R"({"cmd":"verb","component":"ZvTCPServer1","index":"0"})", 400},
        TRefusal{"UnknownComponent", "/api/command", {}, true, "application/json",
                 R"({"cmd":"set","component":"Nobody","property":"Tag","value":"1"})", 404},
        TRefusal{"UnknownProperty", "/api/command", {}, true, "application/json",
                 R"({"cmd":"set","component":"ZvTCPServer1","property":"Colour","value":"1"})", 404},
        TRefusal{"UnknownClass", "/api/command", {}, true, "application/json",
                 R"({"cmd":"place","class":"TZvNoSuchThing"})", 404},
        TRefusal{"UnknownVerb", "/api/command", {}, true, "application/json",
                 R"({"cmd":"verb","component":"ZvTCPServer1","index":99})", 404},
        TRefusal{"OneUnknownOfTheSelection", "/api/command", {}, true, "application/json",
                 R"({"cmd":"select","names":["ZvTCPServer1","Nobody"]})", 404},
        TRefusal{"UnknownPackage", "/api/command", {}, true, "application/json",
                 R"({"cmd":"install","package":"ZvNoSuchDesign"})", 404},
        TRefusal{"MissingFile", "/api/command", {}, true, "application/json",
                 R"({"cmd":"open","file":"/nonexistent/form.zfm"})", 404},
        TRefusal{"UnknownMessage", "/api/command", {}, true, "application/json", R"({"cmd":"dismiss","id":999})", 404},
        TRefusal{"UnknownInputKind", "/api/input", {}, true, "application/json", R"({"form":1,"kind":"explode"})", 400},
        TRefusal{"InputWithoutDialog", "/api/input", {}, true, "application/json",
                 R"({"form":1,"control":"btnOk","kind":"click"})", 409},
        TRefusal{"UnknownBitmap", "/api/bitmap/TZvNoSuchThing", {}, true, nullptr, "", 404},
        TRefusal{"UnknownImage", "/api/image/0123456789abcdef", {}, true, nullptr, "", 404},
        TRefusal{"UnknownSound", "/api/sound/999999", {}, true, nullptr, "", 404},
        TRefusal{"SoundOfNoNumber", "/api/sound/1x", {}, true, nullptr, "", 404},
        TRefusal{"UnknownRoute", "/api/nothing", {}, true, nullptr, "", 404}),
    [](const auto& info) { return std::string(info.param.Name); });

// Nothing outside the allow-list is reachable, however the name is spelled.
class AssetPathTest : public WebHostTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(AssetPathTest, IsNotFound) {
  httplib::Client client = Client();
  client.set_url_encode(false);
  auto res = client.Get(GetParam());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);
  EXPECT_EQ(res->body.find("not for the page"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Traversals, AssetPathTest,
                         ::testing::Values("/assets/../secret.txt", "/assets/..%2fsecret.txt",
                                           "/assets/%2e%2e/secret.txt", "/assets/%2e%2e%2fsecret.txt",
                                           "/assets/%2E%2E%2Fsecret.txt", "/../secret.txt", "/secret.txt",
                                           "/assets//etc/passwd", "/assets/%2fetc%2fpasswd", "/assets/app.js%00",
                                           "/assets/app.js%00.css", "/assets/..\\secret.txt",
                                           "/assets/..%5csecret.txt", "/assets/./app.js", "/assets/web/app.js",
                                           "/assets/index.html", "/assets/", "/assets/APP.JS"));

TEST_F(WebHostTest, ServesTheAssetsOfTheList) {
  auto res = Client().Get("/assets/app.js");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, kAppJs);
  EXPECT_EQ(res->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
}

TEST_F(WebHostTest, PaletteBitmapIsTheResourceAsABmpFile) {
  TJson state = State();
  std::string url;
  for (const TJson& page : state["palette"])
    for (const TJson& cls : page["classes"])
      if (cls["name"] == "TZvTCPServer") url = cls["bitmap"];
  ASSERT_EQ(url, "/api/bitmap/TZvTCPServer");
  auto res = Client().Get(url.c_str());
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "image/bmp");
  const System::TByteSpan served(reinterpret_cast<const std::uint8_t*>(res->body.data()), res->body.size());
  std::ifstream in(ZV_SOURCE_DIR "/core/res/bitmaps/TZVTCPSERVER.bmp", std::ios::binary);
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(source.empty());
  const System::TByteSpan sourceBytes(reinterpret_cast<const std::uint8_t*>(source.data()), source.size());
  // The file header says where the pixels start and how long the file is.
  EXPECT_EQ(System::DibFromBmpFile(served), System::DibFromBmpFile(sourceBytes));
  EXPECT_EQ(served[2] | served[3] << 8 | served[4] << 16 | served[5] << 24, static_cast<int>(served.size()));
}

TEST_F(WebHostTest, InspectorShowsWhatTheEditorsReadBack) {
  ASSERT_EQ(Command({{"cmd", "install"}, {"package", "ZvTestDesign"}}).Status, 200);
  TReply placed = Command({{"cmd", "place"}, {"class", "TZvTestGadget"}});
  ASSERT_EQ(placed.Status, 200);
  EXPECT_EQ(placed.Body["name"], "ZvTestGadget1");
  TJson state = State();
  EXPECT_GE(state["version"], placed.Body["version"]);
  EXPECT_EQ(ComponentNames(state), std::vector<std::string>{"ZvTestGadget1"});
  EXPECT_EQ(state["components"][0]["class"], "TZvTestGadget");
  EXPECT_EQ(state["selection"], TJson::array({"ZvTestGadget1"}));
  EXPECT_TRUE(state["form"]["modified"]);

  TReply set = Command({{"cmd", "set"}, {"component", "ZvTestGadget1"}, {"property", "Count"}, {"value", "5"}});
  ASSERT_EQ(set.Status, 200);
  EXPECT_EQ(InspectorValue(State(), "Count"), "5");
  EXPECT_TRUE(State()["lastSet"].is_null());

  ASSERT_EQ(Command({{"cmd", "set"}, {"component", "ZvTestGadget1"}, {"property", "Active"}, {"value", "true"}}).Status, 200);
  state = State();
  EXPECT_EQ(InspectorValue(state, "Active"), "True");
  EXPECT_EQ(state["lastSet"],
            TJson({{"component", "ZvTestGadget1"}, {"property", "Active"}, {"typed", "true"}, {"value", "True"}}));

  // An editor's exception is a message box, not a refusal.
  TReply bad = Command({{"cmd", "set"}, {"component", "ZvTestGadget1"}, {"property", "Count"}, {"value", "abc"}});
  ASSERT_EQ(bad.Status, 200);
  EXPECT_EQ(bad.Body["exception"]["class"], "EConvertError");
  state = State();
  EXPECT_EQ(InspectorValue(state, "Count"), "5");
  ASSERT_EQ(state["messages"].size(), 1u);
  EXPECT_EQ(state["messages"][0]["class"], "EConvertError");
  EXPECT_EQ(state["messages"][0]["text"], bad.Body["exception"]["message"]);
}

TEST_F(WebHostTest, DialogOpenedByAVerbIsDrivenByInput) {
  ASSERT_EQ(Command({{"cmd", "install"}, {"package", "ZvTestDesign"}}).Status, 200);
  ASSERT_EQ(Command({{"cmd", "place"}, {"class", "TZvTestGadget"}}).Status, 200);
  TReply opened = Command({{"cmd", "verb"}, {"component", "ZvTestGadget1"}, {"index", 0}});
  ASSERT_EQ(opened.Status, 200);
  TJson state = State();
  EXPECT_EQ(state["version"], opened.Body["version"]);
  ASSERT_EQ(state["dialogs"].size(), 1u);
  const TJson& dialog = state["dialogs"][0];
  EXPECT_EQ(dialog["class"], "TZvTestDialog");
  EXPECT_TRUE(dialog["modal"]);
  EXPECT_EQ(dialog["focused"], "lbTitles");
  // Outer size = client size + the classic frame.
  EXPECT_EQ(dialog["width"], dialog["clientWidth"].get<int>() + dialog["frame"]["left"].get<int>() +
                                 dialog["frame"]["right"].get<int>());
  const TJson form = dialog["id"];

  const std::string withDialog = StateText();
  EXPECT_EQ(Command({{"cmd", "delete"}, {"component", "ZvTestGadget1"}}).Status, 409);
  EXPECT_EQ(Input({{"form", form}, {"control", "btnNowhere"}, {"kind", "click"}}).Status, 404);
  EXPECT_EQ(Input({{"form", form}, {"control", "lbTitles"}, {"kind", "choose"}, {"row", 3}}).Status, 404);
  EXPECT_EQ(Input({{"form", form}, {"control", "lbTitles"}, {"kind", "char"}, {"text", "4"}}).Status, 409);
  EXPECT_EQ(Input({{"form", form.get<long long>() + 1000}, {"kind", "close"}}).Status, 404);
  EXPECT_EQ(StateText(), withDialog);

  const std::vector<TJson> inputs = {
      {{"kind", "choose"}, {"control", "lbTitles"}, {"row", 1}},
      {{"kind", "char"}, {"control", "edtNumber"}, {"text", "4"}},
      {{"kind", "char"}, {"control", "edtNumber"}, {"text", "x"}},  // the dialog takes no ASCII but digits
      {{"kind", "char"}, {"control", "edtNumber"}, {"text", "\xC3\xA9"}},  // one key press, kept whole
      {{"kind", "char"}, {"control", "edtNumber"}, {"text", "2"}},
      {{"kind", "click"}, {"control", "btnAdd"}},
      {{"kind", "choose"}, {"control", "rdoCase"}, {"row", 1}},
  };
  for (TJson input : inputs) {
    input["form"] = form;
    TReply reply = Input(input);
    ASSERT_EQ(reply.Status, 200) << input.dump() << " " << reply.Body.dump();
    EXPECT_EQ(State()["version"], reply.Body["version"]) << input.dump();
  }
  state = State();
  ASSERT_EQ(state["dialogs"].size(), 1u);
  const TJson& controls = state["dialogs"][0]["controls"];
  EXPECT_EQ((*FindControl(controls, "edtNumber"))["text"], "4\xC3\xA9" "2");
  EXPECT_EQ((*FindControl(controls, "lbTitles"))["index"], 1);
  EXPECT_TRUE((*FindControl(controls, "btnAdd"))["enabled"]);
  EXPECT_EQ(state["dialogs"][0]["focused"], "rdoCase");

  // Enter on a control that is not a button presses the default button.
  TReply closed = Input({{"form", form}, {"kind", "key"}, {"key", "Enter"}});
  ASSERT_EQ(closed.Status, 200);
  state = State();
  EXPECT_EQ(state["version"], closed.Body["version"]);
  EXPECT_TRUE(state["dialogs"].empty());
  EXPECT_EQ(InspectorValue(state, "Title"), "BETA4\xC3\xA9" "2+1");
  EXPECT_EQ(Input({{"form", form}, {"kind", "close"}}).Status, 409);
}

// Each sound that a dialog plays joins the state with a new ID, its WAVE
// file is served, and only the newest are kept.
TEST_F(WebHostTest, PlayedSoundsAreInTheStateAndServed) {
  ASSERT_EQ(Command({{"cmd", "install"}, {"package", "ZvTestDesign"}}).Status, 200);
  ASSERT_EQ(Command({{"cmd", "place"}, {"class", "TZvTestGadget"}}).Status, 200);
  ASSERT_EQ(Command({{"cmd", "verb"}, {"component", "ZvTestGadget1"}, {"index", 0}}).Status, 200);
  const TJson form = State()["dialogs"][0]["id"];
  constexpr std::size_t kKept = 16;
  for (std::size_t i = 0; i < kKept + 1; ++i)
    ASSERT_EQ(Input({{"form", form}, {"control", "lblTitles"}, {"kind", "click"}}).Status, 200);
  ASSERT_EQ(Input({{"form", form}, {"kind", "close"}}).Status, 200);

  const TJson sounds = State()["sounds"];
  ASSERT_EQ(sounds.size(), kKept);
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    EXPECT_EQ(sounds[i]["name"], "ZVBEEP");
    EXPECT_EQ(sounds[i]["url"], "/api/sound/" + std::to_string(sounds[i]["id"].get<long long>()));
    if (i) {
      EXPECT_EQ(sounds[i]["id"], sounds[i - 1]["id"].get<long long>() + 1);
    }
  }
  std::ifstream file(fs::path(ZV_SOURCE_DIR) / "tests/package/ZvTestBeep.wav", std::ios::binary);
  const std::string wave((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto res = Client().Get(sounds.back()["url"].get<std::string>());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "audio/wav");
  EXPECT_EQ(res->body, wave);
  // The one before the kept ones is gone.
  res = Client().Get("/api/sound/" + std::to_string(sounds[0]["id"].get<long long>() - 1));
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);
}

// The stream: the whole state at once, then each version as the parts that
// changed since the one before.
TEST_F(WebHostTest, EventStreamSendsTheStateThenOnlyWhatChanged) {
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<std::pair<std::string, TJson>> events;  // kind, data
  bool done = false;
  std::thread reader([&] {
    std::string buffer;
    Client().Get("/api/events", [&](const char* data, size_t length) {
      buffer.append(data, length);
      for (size_t end; (end = buffer.find("\n\n")) != std::string::npos; buffer.erase(0, end + 2)) {
        const std::string event = buffer.substr(0, end);
        for (const std::string kind : {"state", "change"}) {
          const std::string prefix = "event: " + kind + "\ndata: ";
          if (event.rfind(prefix, 0) != 0) continue;
          std::lock_guard guard(lock);
          events.emplace_back(kind, TJson::parse(event.substr(prefix.size())));
          arrived.notify_all();
        }
      }
      std::lock_guard guard(lock);
      return !done;
    });
  });
  // An event comes at once; a stream that missed the news would send it
  // only with its next ping, 15 s later.
  auto waitFor = [&](std::uint64_t version) {
    std::unique_lock guard(lock);
    const bool came = arrived.wait_for(guard, std::chrono::seconds(5), [&] {
      return !events.empty() && events.back().second["version"] == version;
    });
    return came ? events.back() : std::pair<std::string, TJson>{};
  };
  const TJson first = State();
  const std::uint64_t version = first["version"];
  const auto opened = waitFor(version);
  EXPECT_EQ(opened.first, "state");
  EXPECT_EQ(opened.second, first);

  TReply placed = Command({{"cmd", "place"}, {"class", "TZvTCPServer"}});
  ASSERT_EQ(placed.Status, 200);
  const auto place = waitFor(placed.Body["version"]);
  ASSERT_EQ(place.first, "change");
  EXPECT_EQ(place.second["since"], version);
  EXPECT_EQ(ComponentNames(place.second["changes"]), std::vector<std::string>{"ZvTCPServer1"});
  EXPECT_EQ(place.second["changes"]["selection"], TJson::array({"ZvTCPServer1"}));
  EXPECT_FALSE(place.second["changes"].contains("palette"));

  TReply set = Command({{"cmd", "set"}, {"component", "ZvTCPServer1"}, {"property", "Tag"}, {"value", "7"}});
  ASSERT_EQ(set.Status, 200);
  const auto tag = waitFor(set.Body["version"]);
  ASSERT_EQ(tag.first, "change");
  EXPECT_EQ(tag.second["since"], placed.Body["version"]);
  // A property set changes the inspector and the mark, not the form's list.
  for (const char* part : {"components", "palette", "packages", "selection"})
    EXPECT_FALSE(tag.second["changes"].contains(part)) << part;
  EXPECT_EQ(InspectorValue(tag.second["changes"], "Tag"), "7");
  {
    std::lock_guard guard(lock);
    done = true;
  }
  // The reader stops at the next event.
  Command({{"cmd", "new"}});
  reader.join();
}

// The changes of the event stream, read on a thread of their own.
class TChangeReader {
 public:
  TChangeReader()
      : FThread([this] {
          std::string buffer;
          const std::string prefix = "event: change\ndata: ";
          Client().Get("/api/events", [&](const char* data, size_t length) {
            buffer.append(data, length);
            std::lock_guard guard(FLock);
            for (size_t end; (end = buffer.find("\n\n")) != std::string::npos; buffer.erase(0, end + 2))
              if (buffer.rfind(prefix, 0) == 0)
                FChanges.push_back(TJson::parse(buffer.substr(prefix.size(), end - prefix.size())));
            FArrived.notify_all();
            return !FDone;
          });
        }) {}
  // Stops at the next event, which a new form brings about.
  ~TChangeReader() {
    {
      std::lock_guard guard(FLock);
      FDone = true;
    }
    Command({{"cmd", "new"}});
    FThread.join();
  }
  // The change to `version`, or null when none came.
  TJson Change(const TJson& version) {
    std::unique_lock guard(FLock);
    TJson found;
    FArrived.wait_for(guard, std::chrono::seconds(5), [&] {
      for (const TJson& c : FChanges)
        if (c["version"] == version) found = c;
      return !found.is_null();
    });
    return found;
  }

 private:
  std::mutex FLock;
  std::condition_variable FArrived;
  std::vector<TJson> FChanges;
  bool FDone = false;
  std::thread FThread;
};

// On the stream a placement, a deletion, a rename, a move, a duplicate, a
// cut and their undoing send the entries of the components that they
// changed, not the form's whole list; applied to the list before, each gives
// the whole state's list.
TEST_F(WebHostTest, ComponentChangesComeAsSplicesOfTheList) {
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Command({{"cmd", "place"}, {"class", "TZvTCPServer"}}).Status, 200);
  TJson shown = State();
  ASSERT_EQ(ComponentNames(shown), (std::vector<std::string>{"ZvTCPServer1", "ZvTCPServer2", "ZvTCPServer3"}));
  TJson components = shown["components"];
  TChangeReader reader;
  // The stream is open once a change comes on it.
  std::uint64_t version = shown["version"];
  for (TJson change; change.is_null();) {
    ASSERT_EQ(Command({{"cmd", "select"}, {"names", TJson::array({"ZvTCPServer1"})}}).Status, 200);
    TReply none = Command({{"cmd", "select"}, {"names", TJson::array()}});
    ASSERT_EQ(none.Status, 200);
    change = reader.Change(none.Body["version"]);
    version = none.Body["version"];
  }
  struct TStep {
    TJson Request;
    int Start, Delete;
    std::vector<std::string> Inserted;
  };
  const std::vector<TStep> steps = {
      {{{"cmd", "place"}, {"class", "TZvTCPServer"}}, 3, 0, {"ZvTCPServer4"}},
      {{{"cmd", "delete"}, {"component", "ZvTCPServer2"}}, 1, 1, {}},
      {{{"cmd", "set"}, {"component", "ZvTCPServer3"}, {"property", "Name"}, {"value", "Main"}}, 1, 1, {"Main"}},
      {{{"cmd", "move"}, {"moves", {{{"component", "Main"}, {"left", 400}, {"top", 8}}}}}, 1, 1, {"Main"}},
      {{{"cmd", "undo"}}, 1, 1, {"Main"}},
      {{{"cmd", "duplicate"}}, 3, 0, {"ZvTCPServer2"}},
      {{{"cmd", "cut"}}, 3, 1, {}},
      {{{"cmd", "undo"}}, 3, 0, {"ZvTCPServer2"}},
  };
  // What duplicate copies.
  TReply selected = Command({{"cmd", "select"}, {"names", TJson::array({"ZvTCPServer1"})}});
  ASSERT_EQ(selected.Status, 200);
  version = selected.Body["version"];
  ASSERT_FALSE(reader.Change(version).is_null());
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Request.dump());
    TReply done = Command(step.Request);
    ASSERT_EQ(done.Status, 200);
    const TJson change = reader.Change(done.Body["version"]);
    ASSERT_FALSE(change.is_null());
    ASSERT_EQ(change["since"], version);
    version = change["version"];
    const TJson& changes = change["changes"];
    EXPECT_FALSE(changes.contains("components"));
    ASSERT_TRUE(changes.contains("componentsSplice"));
    const TJson& splice = changes["componentsSplice"];
    EXPECT_EQ(splice["start"], step.Start);
    EXPECT_EQ(splice["delete"], step.Delete);
    EXPECT_EQ(ComponentNames({{"components", splice["insert"]}}), step.Inserted);
    TJson next = TJson::array();
    for (int i = 0; i < splice["start"].get<int>(); ++i) next.push_back(components[i]);
    for (const TJson& entry : splice["insert"]) next.push_back(entry);
    const std::size_t kept = splice["start"].get<std::size_t>() + splice["delete"].get<std::size_t>();
    for (std::size_t i = kept; i < components.size(); ++i) next.push_back(components[i]);
    components = next;
    const TJson whole = State();
    EXPECT_EQ(whole["version"], version);
    EXPECT_EQ(whole["components"], components);
  }
  EXPECT_EQ(ComponentNames({{"components", components}}),
            (std::vector<std::string>{"ZvTCPServer1", "Main", "ZvTCPServer4", "ZvTCPServer2"}));
}

// The dialogs of version `since` with a dialogs patch applied to them.
TJson Patched(TJson dialogs, const TJson& patch) {
  for (const TJson& entry : patch) {
    TJson& form = dialogs[entry["index"].get<std::size_t>()];
    TJson controls = form["controls"];
    if (entry.contains("controlsSplice")) {
      const TJson& splice = entry["controlsSplice"];
      TJson next = TJson::array();
      const std::size_t start = splice["start"], kept = start + splice["delete"].get<std::size_t>();
      for (std::size_t i = 0; i < start; ++i) next.push_back(controls[i]);
      for (const TJson& c : splice["insert"]) next.push_back(c);
      for (std::size_t i = kept; i < controls.size(); ++i) next.push_back(controls[i]);
      controls = next;
    }
    if (entry.contains("head")) form = entry["head"];
    form["controls"] = controls;
  }
  return dialogs;
}

// On the stream a key in a dialog sends the controls it changed, not the
// whole dialogs; applied to the dialogs before, the patch gives the whole
// state's. Opening and closing a dialog send the whole dialogs.
TEST_F(WebHostTest, AKeyInADialogSendsOnlyTheControlsItChanged) {
  ASSERT_EQ(Command({{"cmd", "place"}, {"class", "TZvTCPServer"}}).Status, 200);
  TChangeReader reader;
  // The stream is open once a change comes on it.
  for (TJson change; change.is_null();) {
    ASSERT_EQ(Command({{"cmd", "select"}, {"names", TJson::array({"ZvTCPServer1"})}}).Status, 200);
    TReply none = Command({{"cmd", "select"}, {"names", TJson::array()}});
    ASSERT_EQ(none.Status, 200);
    change = reader.Change(none.Body["version"]);
  }
  TReply opened = Command({{"cmd", "edit"}, {"component", "ZvTCPServer1"}, {"property", "Bindings"}});
  ASSERT_EQ(opened.Status, 200);
  TJson change = reader.Change(opened.Body["version"]);
  ASSERT_FALSE(change.is_null());
  EXPECT_TRUE(change["changes"].contains("dialogs"));
  EXPECT_FALSE(change["changes"].contains("dialogsPatch"));
  TJson before = State();
  ASSERT_EQ(before["dialogs"].size(), 1u);
  const TJson form = before["dialogs"][0]["id"];
  ASSERT_NE(FindControl(before["dialogs"][0]["controls"], "btnNew"), nullptr);
  ASSERT_EQ(Input({{"form", form}, {"control", "btnNew"}, {"kind", "click"}}).Status, 200);
  before = State();
  const TJson* port = FindControl(before["dialogs"][0]["controls"], "edtPort");
  ASSERT_NE(port, nullptr);
  EXPECT_EQ((*port)["kind"], "combobox");
  ASSERT_TRUE((*port)["enabled"]);
  const std::string text = (*port)["text"];
  TReply typed = Input({{"form", form}, {"control", "edtPort"}, {"kind", "char"}, {"text", "1"}});
  ASSERT_EQ(typed.Status, 200);
  change = reader.Change(typed.Body["version"]);
  ASSERT_FALSE(change.is_null());
  ASSERT_EQ(change["since"], before["version"]);
  const TJson& changes = change["changes"];
  EXPECT_FALSE(changes.contains("dialogs"));
  ASSERT_TRUE(changes.contains("dialogsPatch"));
  const TJson& patch = changes["dialogsPatch"];
  ASSERT_EQ(patch.size(), 1u);
  EXPECT_EQ(patch[0]["index"], 0);
  ASSERT_TRUE(patch[0].contains("controlsSplice"));
  EXPECT_EQ(patch[0]["controlsSplice"]["delete"], 1);
  ASSERT_EQ(patch[0]["controlsSplice"]["insert"].size(), 1u);
  const TJson whole = State();
  EXPECT_EQ(whole["version"], change["version"]);
  EXPECT_EQ((*FindControl(whole["dialogs"][0]["controls"], "edtPort"))["text"], text + "1");
  EXPECT_EQ(Patched(before["dialogs"], patch), whole["dialogs"]);
  // /api/state?since= sends the whole dialogs.
  auto since = Client().Get("/api/state?since=" + before["version"].dump());
  ASSERT_TRUE(since);
  EXPECT_EQ(TJson::parse(since->body)["changes"]["dialogs"], whole["dialogs"]);

  TReply closed = Input({{"form", form}, {"kind", "close"}});
  ASSERT_EQ(closed.Status, 200);
  change = reader.Change(closed.Body["version"]);
  ASSERT_FALSE(change.is_null());
  EXPECT_EQ(change["changes"]["dialogs"], TJson::array());
  EXPECT_FALSE(change["changes"].contains("dialogsPatch"));
}

// The components' part is written again only after what may change it: a
// rename through the inspector does, whatever the letter case of "Name".
TEST_F(WebHostTest, ARenameReachesTheComponentsPart) {
  ASSERT_EQ(Command({{"cmd", "place"}, {"class", "TZvTCPServer"}}).Status, 200);
  ASSERT_EQ(Command({{"cmd", "set"}, {"component", "ZvTCPServer1"}, {"property", "name"}, {"value", "Main"}}).Status,
            200);
  EXPECT_EQ(ComponentNames(State()), std::vector<std::string>{"Main"});
  ASSERT_EQ(Command({{"cmd", "set"}, {"component", "Main"}, {"property", "Tag"}, {"value", "1"}}).Status, 200);
  EXPECT_EQ(ComponentNames(State()), std::vector<std::string>{"Main"});
}

TEST_F(WebHostTest, StateSinceAVersionHoldsThePartsChangedAfterIt) {
  const TJson before = State();
  const std::uint64_t version = before["version"];
  for (const auto& [part, at] : before["parts"].items()) EXPECT_LE(at.get<std::uint64_t>(), version) << part;
  ASSERT_EQ(Command({{"cmd", "place"}, {"class", "TZvTCPServer"}}).Status, 200);
  ASSERT_EQ(Command({{"cmd", "set"}, {"component", "ZvTCPServer1"}, {"property", "Tag"}, {"value", "3"}}).Status, 200);
  const TJson after = State();
  auto since = Client().Get("/api/state?since=" + std::to_string(version));
  ASSERT_TRUE(since);
  ASSERT_EQ(since->status, 200);
  const TJson changes = TJson::parse(since->body);
  EXPECT_EQ(changes["version"], after["version"]);
  EXPECT_EQ(changes["since"], version);
  // Exactly the parts changed after the version, each whole (a list of one
  // component is shorter than its splice).
  for (const auto& [part, at] : after["parts"].items()) {
    SCOPED_TRACE(part);
    EXPECT_EQ(changes["changes"].contains(part), at.get<std::uint64_t>() > version);
    if (changes["changes"].contains(part)) {
      EXPECT_EQ(changes["changes"][part], after[part]);
    }
  }
  EXPECT_TRUE(changes["changes"].contains("components"));
  EXPECT_FALSE(changes["changes"].contains("palette"));
  auto none = Client().Get("/api/state?since=" + after["version"].dump());
  ASSERT_TRUE(none);
  EXPECT_EQ(TJson::parse(none->body)["changes"], TJson::object());
  for (const std::string& query : std::vector<std::string>{"since=" + std::to_string(after["version"].get<std::uint64_t>() + 1),
                                                          "since=x", "since=", "since=-1", "other=1", "since=1&x=2"}) {
    auto refused = Client().Get("/api/state?" + query);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400) << query;
  }
}

// The list of components with a splice of it applied.
TJson Spliced(const TJson& list, const TJson& splice) {
  const std::size_t start = splice["start"], kept = start + splice["delete"].get<std::size_t>();
  TJson next = TJson::array();
  for (std::size_t i = 0; i < start && i < list.size(); ++i) next.push_back(list[i]);
  for (const TJson& entry : splice["insert"]) next.push_back(entry);
  for (std::size_t i = kept; i < list.size(); ++i) next.push_back(list[i]);
  return next;
}

// A page that catches up from a recent version is sent the components'
// changes since as one splice of the list it holds, not the whole list;
// from a version too many changes behind, the whole list. Either gives the
// list of now.
TEST_F(WebHostTest, StateSinceARecentVersionSendsTheComponentsAsASplice) {
  for (int i = 0; i < 20; ++i) ASSERT_EQ(Command({{"cmd", "place"}, {"class", "TZvTCPServer"}}).Status, 200);
  ASSERT_EQ(Command({{"cmd", "select"}, {"names", TJson::array({"ZvTCPServer5"})}}).Status, 200);
  const std::vector<TJson> steps = {
      {{"cmd", "place"}, {"class", "TZvTCPServer"}},
      {{"cmd", "set"}, {"component", "ZvTCPServer3"}, {"property", "Tag"}, {"value", "4"}},
      {{"cmd", "set"}, {"component", "ZvTCPServer3"}, {"property", "Name"}, {"value", "Main"}},
      {{"cmd", "move"}, {"moves", {{{"component", "ZvTCPServer10"}, {"left", 300}, {"top", 40}}}}},
      {{"cmd", "delete"}, {"component", "ZvTCPServer12"}},
      {{"cmd", "undo"}},
      {{"cmd", "duplicate"}},
      {{"cmd", "select"}, {"names", TJson::array({"ZvTCPServer1"})}},
  };
  std::vector<TJson> states = {State()};
  for (const TJson& step : steps) {
    ASSERT_EQ(Command(step).Status, 200) << step.dump();
    states.push_back(State());
  }
  const TJson& now = states.back();
  for (std::size_t i = 0; i + 1 < states.size(); ++i) {
    const TJson& then = states[i];
    SCOPED_TRACE("since the state before " + steps[i].dump());
    auto since = Client().Get("/api/state?since=" + then["version"].dump());
    ASSERT_TRUE(since);
    ASSERT_EQ(since->status, 200);
    const TJson changes = TJson::parse(since->body)["changes"];
    EXPECT_FALSE(changes.contains("components"));
    if (then["parts"]["components"] == now["parts"]["components"]) {
      EXPECT_FALSE(changes.contains("componentsSplice"));
      continue;
    }
    ASSERT_TRUE(changes.contains("componentsSplice"));
    EXPECT_EQ(Spliced(then["components"], changes["componentsSplice"]), now["components"]);
    // The other parts as before, whole.
    EXPECT_EQ(changes["selection"], now["selection"]);
  }
  // The last change of the components alone: the duplicate's one entry.
  auto last = Client().Get("/api/state?since=" + states[steps.size() - 2]["version"].dump());
  ASSERT_TRUE(last);
  const TJson splice = TJson::parse(last->body)["changes"]["componentsSplice"];
  EXPECT_EQ(splice["start"], now["components"].size() - 1);
  EXPECT_EQ(splice["delete"], 0);
  EXPECT_EQ(splice["insert"], TJson::array({now["components"].back()}));

  // One move more than the host keeps changes of the components: the state
  // before the last is still sent a splice, the state before the first the
  // whole list.
  const TJson old = State();
  TJson beforeLast;
  for (int i = 0; i <= static_cast<int>(Ide::Web::kKeptSplices); ++i) {
    beforeLast = State();
    const TJson move = {{"component", "ZvTCPServer7"}, {"left", 8 + 8 * (i % 50)}, {"top", 400 + i}};
    ASSERT_EQ(Command({{"cmd", "move"}, {"moves", TJson::array({move})}}).Status, 200);
  }
  const TJson moved = State();
  struct TCase {
    const TJson* Since;
    bool Splice;
  };
  for (const TCase& c : {TCase{&beforeLast, true}, TCase{&old, false}}) {
    SCOPED_TRACE(c.Splice ? "one move behind" : "all the moves behind");
    auto res = Client().Get("/api/state?since=" + (*c.Since)["version"].dump());
    ASSERT_TRUE(res);
    const TJson changes = TJson::parse(res->body)["changes"];
    ASSERT_EQ(changes.contains("componentsSplice"), c.Splice);
    ASSERT_EQ(changes.contains("components"), !c.Splice);
    EXPECT_EQ(c.Splice ? Spliced((*c.Since)["components"], changes["componentsSplice"]) : changes["components"],
              moved["components"]);
  }
}

TEST_F(WebHostTest, SlowAndIdleConnectionsCannotStarveThePage) {
  // As many slow senders as the old server had workers, and a crowd of idle
  // connections, all from the page's own address.
  std::vector<::Test::TRawConnection> crowd;
  for (int i = 0; i < 40; ++i) {
    crowd.emplace_back(Port());
    crowd.back().Send("GET /api/state HTTP/1.1\r\nHost: " + HostHeader() + "\r\n");
  }
  for (int i = 0; i < 200; ++i) crowd.emplace_back(Port());
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < 40; ++i) crowd[i].Send("X-Slow: " + std::to_string(round) + "\r\n");
    httplib::Client client = Client();
    client.set_connection_timeout(2);
    client.set_read_timeout(2);
    auto state = client.Get("/api/state");
    ASSERT_TRUE(state) << httplib::to_string(state.error());
    EXPECT_EQ(state->status, 200);
    auto placed = client.Post("/api/command", R"({"cmd":"place","class":"TZvTCPServer"})", "application/json");
    ASSERT_TRUE(placed) << httplib::to_string(placed.error());
    EXPECT_EQ(placed->status, 200);
  }
  EXPECT_EQ(ComponentNames(State()).size(), 3u);
}

TEST_F(WebHostTest, ARangeOfManyPartsGetsOneCopy) {
  for (int i = 0; i < 20; ++i) ASSERT_EQ(Command({{"cmd", "place"}, {"class", "TZvTCPServer"}}).Status, 200);
  const std::string whole = StateText();
  std::string ranges = "bytes=0-";
  for (int i = 0; i < 200; ++i) ranges += ",0-";
  auto res = Client().Get("/api/state", {{"Range", ranges}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, whole);
}

TEST_F(WebHostTest, PipelinedRequestsAreAnsweredInOrder) {
  ::Test::TRawConnection c(Port());
  const std::string head = "Host: " + HostHeader() + "\r\nX-Zv-Token: " + Token() + "\r\n";
  const std::string place = R"({"cmd":"place","class":"TZvTCPServer"})";
  ASSERT_TRUE(c.Send("POST /api/command HTTP/1.1\r\n" + head + "Content-Type: application/json\r\nContent-Length: " +
                     std::to_string(place.size()) + "\r\n\r\n" + place + "GET /api/state HTTP/1.1\r\n" + head +
                     "\r\nGET /assets/app.js HTTP/1.1\r\n" + head + "Connection: close\r\n\r\n"));
  const auto responses = ::Test::ParseResponses(c.Read(std::chrono::seconds(10)));
  ASSERT_EQ(responses.size(), 3u);
  for (const auto& r : responses) EXPECT_EQ(r.Status, 200) << r.Head;
  EXPECT_EQ(TJson::parse(responses[0].Body)["name"], "ZvTCPServer1");
  EXPECT_EQ(ComponentNames(TJson::parse(responses[1].Body)), std::vector<std::string>{"ZvTCPServer1"});
  EXPECT_EQ(responses[2].Body, kAppJs);
}

TEST_F(WebHostTest, ResetStreamsFreeTheirSlotsAtOnce) {
  const std::string request =
      "GET /api/events HTTP/1.1\r\nHost: " + HostHeader() + "\r\nX-Zv-Token: " + Token() + "\r\n\r\n";
  for (int round = 0; round < 2; ++round) {
    std::vector<::Test::TRawConnection> streams;
    for (int i = 0; i < Ide::Web::kMaxEventStreams; ++i) {
      streams.emplace_back(Port());
      streams.back().Send(request);
      ASSERT_NE(streams.back().ReadUntil("event: state", std::chrono::seconds(5)).find("event: state"),
                std::string::npos)
          << round << " " << i;
    }
    for (auto& stream : streams) stream.Reset();
    // Long before the next ping, a new stream has a slot.
    ::Test::TRawConnection next(Port());
    next.Send(request);
    const std::string text = next.ReadUntil("event: state", std::chrono::seconds(1));
    EXPECT_EQ(text.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << text.substr(0, 200);
  }
}

// Cookies that pages of other ports plant for 127.0.0.1 come with the
// page's every load, up to what a browser keeps for a host (Chromium: 180
// of 4096 bytes); they keep nothing from being answered. The head's other
// lines still have their 16 KiB, and the cookies a limit of their own.
TEST_F(WebHostTest, PlantedCookiesKeepNothingFromBeingAnswered) {
  auto cookies = [](int count, std::size_t size) {
    std::string line = "Cookie: ";
    for (int i = 0; i < count; ++i) {
      const std::string name = "c" + std::to_string(i) + "=";
      line += (i ? "; " : "") + name + std::string(size - name.size(), 'v');
    }
    return line + "\r\n";
  };
  // What Chromium sends with a page beside its cookies.
  const std::string browser =
      "Connection: keep-alive\r\nsec-ch-ua: \"Chromium\";v=\"120\"\r\nsec-ch-ua-mobile: ?0\r\n"
      "sec-ch-ua-platform: \"Linux\"\r\nUpgrade-Insecure-Requests: 1\r\n"
      "User-Agent: Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
      "Safari/537.36\r\nAccept: text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,*/*;q=0.8\r\n"
      "Sec-Fetch-Site: none\r\nSec-Fetch-Mode: navigate\r\nSec-Fetch-User: ?1\r\nSec-Fetch-Dest: document\r\n"
      "Accept-Encoding: gzip, deflate, br\r\nAccept-Language: en-US,en;q=0.9\r\n";
  const std::string token = "X-Zv-Token: " + Token() + "\r\n";
  struct TCase {
    const char* Name;
    const char* Path;
    std::string Headers;
    int Status;
    const char* Error;  // of a refusal
  };
  const TCase cases[] = {
      {"forty of 4,000 bytes, the page", "/", browser + cookies(40, 4000), 200, nullptr},
      {"forty of 4,000 bytes, an asset", "/assets/app.js", browser + cookies(40, 4000), 200, nullptr},
      {"forty of 4,000 bytes, the API", "/api/state", token + browser + cookies(40, 4000), 200, nullptr},
      {"as many as Chromium keeps", "/", browser + cookies(180, 4096), 200, nullptr},
      {"16 KiB of other lines", "/", browser + "X-Pad: " + std::string(16 * 1024, 'x') + "\r\n", 431,
       "the request head (its cookies aside) is larger than 16 KiB"},
      {"more than a browser sends", "/", browser + cookies(300, 4096), 431,
       "the request's cookies are larger than 1 MiB"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ::Test::TRawConnection raw(Port());
    ASSERT_TRUE(
        raw.Send(std::string("GET ") + c.Path + " HTTP/1.1\r\nHost: " + HostHeader() + "\r\n" + c.Headers + "\r\n"));
    const auto responses = ::Test::ReadResponses(raw, 1, std::chrono::seconds(10));
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0].Status, c.Status);
    if (c.Error) {
      EXPECT_EQ(TJson::parse(responses[0].Body, nullptr, false)["error"], c.Error);
    }
  }
}

// A HEAD of the event stream is its head alone and takes no slot: as many
// as the host has slots, on connections that stay open, leave the stream to
// the page.
TEST_F(WebHostTest, HeadOfTheEventStreamIsItsHeadAlone) {
  const std::string head = "Host: " + HostHeader() + "\r\nX-Zv-Token: " + Token() + "\r\n";
  std::vector<::Test::TRawConnection> heads;
  for (int i = 0; i < Ide::Web::kMaxEventStreams; ++i) {
    SCOPED_TRACE(i);
    heads.emplace_back(Port());
    ASSERT_TRUE(heads.back().Send("HEAD /api/events HTTP/1.1\r\n" + head + "\r\nGET /assets/app.js HTTP/1.1\r\n" + head +
                                  "\r\n"));
    const std::string text = heads.back().ReadUntil(kAppJs, std::chrono::seconds(5));
    const std::size_t end = text.find("\r\n\r\n");
    ASSERT_NE(end, std::string::npos) << text;
    EXPECT_EQ(text.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << text.substr(0, end);
    EXPECT_NE(text.substr(0, end).find("\r\nContent-Type: text/event-stream\r\n"), std::string::npos);
    const auto after = ::Test::ParseResponses(text.substr(end + 4));
    ASSERT_EQ(after.size(), 1u) << text.substr(0, 300);
    EXPECT_EQ(after[0].Body, kAppJs);
  }
  ::Test::TRawConnection events(Port());
  ASSERT_TRUE(events.Send("GET /api/events HTTP/1.1\r\n" + head + "\r\n"));
  const std::string text = events.ReadUntil("event: state", std::chrono::seconds(5));
  EXPECT_EQ(text.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << text.substr(0, 200);
  EXPECT_NE(text.find("event: state"), std::string::npos);
  auto posted = Client().Post("/api/events", "{}", "application/json");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 405);
  EXPECT_EQ(posted->get_header_value("Allow"), "GET, HEAD");
}

// Streams that are behind share the state's one text: as many as the host
// takes, each read no further than its first bytes, on a form of 100,000
// components, hold one copy of the state between them, until they go.
TEST_F(WebHostTest, UnreadStreamsShareOneCopyOfTheState) {
  const fs::path file = THostEnvironment::Folder / "big.zvf";
  {
    std::ofstream out(file);
    out << "object Form1: TForm\n";
    for (int i = 1; i <= 100000; ++i) out << "  object ZvTCPClient" << i << ": TZvTCPClient\n  end\n";
    out << "end\n";
  }
  ASSERT_EQ(Command({{"cmd", "open"}, {"file", file.string()}}).Status, 200);
  fs::remove(file);
  const std::size_t state = StateText().size();
  // Far more than the sockets' buffers take in: each stream waits to write.
  ASSERT_GT(state, 8u << 20);
  const std::string request =
      "GET /api/events HTTP/1.1\r\nHost: " + HostHeader() + "\r\nX-Zv-Token: " + Token() + "\r\n\r\n";
  std::vector<::Test::TRawConnection> streams;
  for (int i = 0; i < Ide::Web::kMaxEventStreams; ++i) {
    streams.emplace_back(Port());
    streams.back().Send(request);
    ASSERT_NE(streams.back().ReadUntil("event: state", std::chrono::seconds(5)).find("event: state"),
              std::string::npos)
        << i;
  }
  auto bytes = [] { return THostEnvironment::Host->StreamBytes(); };
  const std::size_t all = Ide::Web::kMaxEventStreams * state;
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
       bytes().Held < all && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GE(bytes().Held, all);
  EXPECT_LT(bytes().Distinct, state + 64 * 1024);
  for (auto& stream : streams) stream.Reset();
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
       bytes().Held > 0 && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(bytes().Held, 0u);
  EXPECT_EQ(bytes().Distinct, 0u);
  // The next test's first look at the state is a small one.
  EXPECT_EQ(Command({{"cmd", "new"}}).Status, 200);
}

// zarvo-ide itself: the address line, then a clean end on SIGTERM, also
// with a dialog open.
TEST(WebMainTest, EndsCleanlyOnSigterm) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  // The unsaved placement's copy goes to a state folder of the test's.
  char pattern[] = "/tmp/zv-webmain-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path state = pattern;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execl(ZARVO_IDE_EXE, ZARVO_IDE_EXE, "--port", "0", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  const std::string start = "http://127.0.0.1:";
  ASSERT_EQ(line.rfind(start, 0), 0u) << line;
  const size_t slash = line.find("/#token=");
  ASSERT_NE(slash, std::string::npos) << line;
  const int port = std::stoi(line.substr(start.size(), slash - start.size()));
  httplib::Client client("127.0.0.1", port);
  client.set_default_headers({{"X-Zv-Token", line.substr(slash + 8)}});
  for (const char* body : {R"({"cmd":"install","package":"ZvTestDesign"})", R"({"cmd":"place","class":"TZvTestGadget"})",
                           R"({"cmd":"verb","component":"ZvTestGadget1","index":0})"}) {
    auto res = client.Post("/api/command", body, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << body;
  }
  // A sender that never finishes its head, and an open event stream.
  ::Test::TRawConnection slow(port), stream(port);
  slow.Send("GET / HTTP/1.1\r\n");
  stream.Send("GET /api/events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nX-Zv-Token: " +
              line.substr(slash + 8) + "\r\n\r\n");
  ASSERT_NE(stream.ReadUntil("event: state", std::chrono::seconds(5)).find("event: state"), std::string::npos);
  std::atomic<bool> sending = true;
  std::thread trickle([&] {
    for (int i = 0; sending && i < 200; ++i) {
      slow.Send("X-Line: " + std::to_string(i) + "\r\n");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  kill(child, SIGTERM);
  int status = 0;
  pid_t ended = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  sending = false;
  trickle.join();
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "zarvo-ide did not end within 5 s of SIGTERM";
  }
  ASSERT_EQ(ended, child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(fs::is_empty(state / "zarvo-ide"));
  fs::remove_all(state);
}

}  // namespace

// The selection named by the version that an answer brought: the host's
// published versions are the ones it checks against.
TEST_F(WebHostTest, CommandsNameTheSelectionByThePublishedVersion) {
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Command({{"cmd", "place"}, {"class", "TZvTCPServer"}}).Status, 200);
  const TReply all = Command({{"cmd", "select"}, {"all", true}});
  ASSERT_EQ(all.Status, 200);
  const TReply set = Command({{"cmd", "set"}, {"selection", all.Body["version"]}, {"property", "Tag"}, {"value", "5"}});
  ASSERT_EQ(set.Status, 200) << set.Body.dump();
  EXPECT_EQ(InspectorValue(State(), "Tag"), "5");
  // Selected meanwhile by another page: refused, nothing deleted.
  ASSERT_EQ(Command({{"cmd", "select"}, {"names", {"ZvTCPServer2"}}}).Status, 200);
  const TReply stale = Command({{"cmd", "delete"}, {"selection", set.Body["version"]}});
  EXPECT_EQ(stale.Status, 409) << stale.Body.dump();
  EXPECT_EQ(ComponentNames(State()).size(), 3u);
  const TReply now = Command({{"cmd", "delete"}, {"selection", State()["version"]}});
  EXPECT_EQ(now.Status, 200) << now.Body.dump();
  EXPECT_EQ(ComponentNames(State()), (std::vector<std::string>{"ZvTCPServer1", "ZvTCPServer3"}));
}

TEST_F(WebHostTest, ARowWhoseValuesDifferIsMarkedMixedWithNoValue) {
  for (const char* port : {"587", "2525"}) {
    const TReply placed = Command({{"cmd", "place"}, {"class", "TZvTCPClient"}});
    ASSERT_EQ(placed.Status, 200);
    ASSERT_EQ(Command({{"cmd", "set"}, {"component", placed.Body["name"]}, {"property", "Port"}, {"value", port}}).Status,
              200);
  }
  const TReply all = Command({{"cmd", "select"}, {"all", true}});
  ASSERT_EQ(all.Status, 200);
  auto row = [](const TJson& state, const std::string& name) {
    for (const TJson& r : state["inspector"])
      if (r["name"] == name) return r;
    return TJson();
  };
  TJson state = State();
  EXPECT_EQ(row(state, "Port")["value"], "");
  EXPECT_EQ(row(state, "Port")["mixed"], true);
  EXPECT_FALSE(row(state, "Host").contains("mixed"));

  ASSERT_EQ(Command({{"cmd", "set"}, {"selection", all.Body["version"]}, {"property", "Port"}, {"value", "25"}}).Status,
            200);
  state = State();
  EXPECT_EQ(row(state, "Port")["value"], "25");
  EXPECT_FALSE(row(state, "Port").contains("mixed"));
}
