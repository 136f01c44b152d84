#include "ide/web/WebHost.h"

#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <httplib.h>

#include "ide/web/BrowserWidgetset.h"
#include "ide/web/GuiBridge.h"
#include "ide/web/WebImages.h"
#include "ide/web/WebSession.h"
#include "vcl/Forms.h"

#ifndef ZV_WEB_DIR
#define ZV_WEB_DIR "web"
#endif

namespace Ide::Web {

namespace {

namespace fs = std::filesystem;
using httplib::Request;
using httplib::Response;
using THandlerResponse = httplib::Server::HandlerResponse;

constexpr std::size_t kMaxBody = 1u << 20;
// Every open event stream holds a worker; the rest serve requests.
constexpr std::size_t kWorkers = kMaxEventStreams + 16;
constexpr auto kPingInterval = std::chrono::seconds(15);
constexpr const char* kTokenHeader = "X-Zv-Token";
constexpr const char* kOpenTheAddress = "Open the address that zarvo-ide printed";
constexpr const char* kFontFolder = "/usr/share/fonts/truetype/liberation2";
constexpr const char* kFontLicence = "/usr/share/doc/fonts-liberation2/copyright";

std::string Json(const TJson& value) { return value.dump(-1, ' ', false, TJson::error_handler_t::replace); }

void SetError(Response& res, int status, const std::string& message) {
  res.status = status;
  res.set_content(Json({{"error", message}}), "application/json");
}

std::string NewToken() {
  unsigned char bytes[32];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error("no random bytes for the token");
    got += static_cast<std::size_t>(n);
  }
  static const char digits[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token += digits[b >> 4];
    token += digits[b & 15];
  }
  return token;
}

bool SameToken(const std::string& given, const std::string& token) {
  if (given.size() != token.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < token.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ token[i]);
  return diff == 0;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string Trim(const std::string& text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

const char* ContentTypeOf(const fs::path& file) {
  static const std::map<std::string, const char*> types = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
  };
  auto it = types.find(file.extension().string());
  return it == types.end() ? "text/plain; charset=utf-8" : it->second;
}

bool ReadFile(const fs::path& file, std::string& content) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  content = std::move(bytes).str();
  return !in.bad();
}

const char* StatusText(int status) {
  switch (status) {
    case 400: return "bad request";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 413: return "the body is larger than 1 MiB";
    case 414: return "the address is too long";
    case 503: return "the designer is not available";
    default: return status < 500 ? "refused" : "internal error";
  }
}

}  // namespace

std::string DefaultWebDir() {
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    const fs::path web = exe.parent_path() / ".." / ".." / "web";
    if (fs::is_regular_file(web / "index.html", error)) return fs::weakly_canonical(web, error).string();
  }
  return ZV_WEB_DIR;
}

class TWebHost::TImpl {
 public:
  TImpl(const TWebHostOptions& options, std::ostream& log);
  ~TImpl();

  int Port() const { return FPort; }
  const std::string& Token() const { return FToken; }
  void Run();
  void Quit();

 private:
  void Bind(const TWebHostOptions& options);
  void BuildAssets();
  void SetUpServer();
  THandlerResponse Screen(const Request& req, Response& res) const;
  void ServeFile(const fs::path& file, Response& res) const;
  void ServeBlob(const TBlobStore& store, const std::string& name, Response& res) const;
  void ServeSound(const std::string& id, Response& res) const;
  void ServeEvents(Response& res);
  void ServeWork(const Request& req, Response& res, TAnswer (TWebSession::*work)(const TJson&));
  void Idle();
  void Publish();
  void Stop();

  std::ostream& FLog;
  TBrowserWidgetset FWidgetset;
  TBlobStore FPaletteBitmaps;
  TBlobStore FImages;
  std::unique_ptr<TWebSession> FSession;
  TGuiBridge FBridge;
  const Windows::DWORD FGuiThread;
  std::atomic<bool> FQuit = false;
  const std::string FToken;
  fs::path FWebDir;
  std::map<std::string, fs::path> FAssets;
  // The Host headers that name this server.
  std::vector<std::string> FHosts;
  std::chrono::milliseconds FCallTimeout;

  // The published state, as the event that carries it; its JSON text lies
  // inside. Replaced by the GUI thread, read by the HTTP threads.
  struct TPublished {
    std::uint64_t Version = 0;
    std::string Event;
    std::string_view Text() const {
      if (Event.size() < kEventHead.size() + 2) return "{}";
      return std::string_view(Event).substr(kEventHead.size(), Event.size() - kEventHead.size() - 2);
    }
  };
  static constexpr std::string_view kEventHead = "event: state\ndata: ";
  std::mutex FStateLock;
  std::condition_variable FStateChanged;
  std::shared_ptr<const TPublished> FPublished = std::make_shared<TPublished>();
  bool FStopping = false;
  // GUI thread: the last state without its version.
  std::string FStateBody;

  std::atomic<int> FStreams = 0;
  httplib::Server FServer;
  int FPort = 0;
  std::thread FListener;
  std::atomic<bool> FListenerDone = false;
};

TWebHost::TImpl::TImpl(const TWebHostOptions& options, std::ostream& log)
    : FLog(log),
      FGuiThread(Windows::GetCurrentThreadId()),
      FToken(NewToken()),
      FWebDir(options.WebDir.empty() ? DefaultWebDir() : options.WebDir),
      FCallTimeout(options.CallTimeout) {
  Controls::SetWidgetset(&FWidgetset);
  try {
    SetUpServer();
    Bind(options);
    BuildAssets();
    FSession = std::make_unique<TWebSession>(FPaletteBitmaps);
    FSession->InstallAtStart(options.Packages, FLog);
    if (!options.File.empty()) FSession->OpenAtStart(options.File, FLog);
    Publish();
  } catch (...) {
    FSession.reset();
    Controls::SetWidgetset(nullptr);
    throw;
  }
}

TWebHost::TImpl::~TImpl() {
  Stop();
  FSession.reset();
  Controls::SetWidgetset(nullptr);
}

void TWebHost::TImpl::Bind(const TWebHostOptions& options) {
  if (options.Port == 0) {
    FPort = std::max(0, FServer.bind_to_any_port("127.0.0.1"));
  } else {
    for (int i = 0; i < std::max(1, options.PortTries) && !FPort; ++i)
      if (FServer.bind_to_port("127.0.0.1", options.Port + i)) FPort = options.Port + i;
  }
  if (FPort) {
    const std::string port = std::to_string(FPort);
    FHosts = {"127.0.0.1:" + port, "localhost:" + port, "[::1]:" + port};
    return;
  }
  const int last = options.Port + std::max(1, options.PortTries) - 1;
  throw std::runtime_error(options.Port == 0      ? "no free port on 127.0.0.1"
                           : last == options.Port ? "port " + std::to_string(options.Port) + " on 127.0.0.1 is taken"
                                                  : "ports " + std::to_string(options.Port) + " to " +
                                                        std::to_string(last) + " on 127.0.0.1 are taken");
}

void TWebHost::TImpl::BuildAssets() {
  std::error_code error;
  auto add = [&](const std::string& name, const fs::path& file) {
    if (fs::is_regular_file(file, error)) FAssets[name] = file;
  };
  for (const auto& entry : fs::directory_iterator(FWebDir, error)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".js" || ext == ".css" || ext == ".png" || ext == ".svg")
      add(entry.path().filename().string(), entry.path());
  }
  const fs::path css98 = FWebDir / "node_modules" / "98.css";
  for (const char* name :
       {"98.css", "ms_sans_serif.woff", "ms_sans_serif.woff2", "ms_sans_serif_bold.woff", "ms_sans_serif_bold.woff2"})
    add(name, css98 / "dist" / name);
  add("98.css-LICENSE", css98 / "LICENSE");
  add("98.css-README.md", css98 / "README.md");
  for (const char* family : {"LiberationSans", "LiberationSerif"})
    for (const char* style : {"Regular", "Bold", "Italic", "BoldItalic"}) {
      const std::string name = std::string(family) + "-" + style + ".ttf";
      add(name, fs::path(kFontFolder) / name);
    }
  add("Liberation-LICENSE", kFontLicence);
}

void TWebHost::TImpl::SetUpServer() {
  FServer.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  // Only SO_REUSEADDR: another process must never share the port.
  FServer.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // Answers go out in pieces (head, body, chunks): without this each piece
  // after the first waits for the reader's delayed acknowledgement.
  FServer.set_tcp_nodelay(true);
  FServer.set_keep_alive_timeout(2);
  FServer.set_keep_alive_max_count(1000);
  FServer.set_payload_max_length(kMaxBody);
  FServer.set_default_headers({
      {"Cache-Control", "no-store"},
      {"X-Content-Type-Options", "nosniff"},
      {"Content-Security-Policy",
       "default-src 'self'; img-src 'self' data: blob:; style-src 'self'; script-src 'self'; media-src 'self' blob: data:"},
      {"Referrer-Policy", "no-referrer"},
      {"X-Frame-Options", "DENY"},
      {"Cross-Origin-Resource-Policy", "same-origin"},
  });
  FServer.set_pre_routing_handler([this](const Request& req, Response& res) { return Screen(req, res); });
  FServer.set_error_handler(httplib::Server::HandlerWithResponse([](const Request&, Response& res) {
    if (!res.body.empty()) return THandlerResponse::Unhandled;
    SetError(res, res.status, StatusText(res.status));
    return THandlerResponse::Handled;
  }));
  FServer.set_exception_handler(
      [](const Request&, Response& res, std::exception_ptr) { SetError(res, 500, "internal error"); });

  FServer.Get("/", [this](const Request&, Response& res) { ServeFile(FWebDir / "index.html", res); });
  FServer.Get("/assets/(.*)", [this](const Request& req, Response& res) {
    auto it = FAssets.find(req.matches[1].str());
    if (it == FAssets.end()) return SetError(res, 404, "no such asset");
    ServeFile(it->second, res);
  });
  FServer.Get("/api/state", [this](const Request&, Response& res) {
    std::shared_ptr<const TPublished> state;
    {
      std::lock_guard lock(FStateLock);
      state = FPublished;
    }
    const std::string_view text = state->Text();
    res.set_content(text.data(), text.size(), "application/json");
  });
  FServer.Get("/api/events", [this](const Request&, Response& res) { ServeEvents(res); });
  FServer.Get("/api/bitmap/(.*)",
              [this](const Request& req, Response& res) { ServeBlob(FPaletteBitmaps, req.matches[1].str(), res); });
  FServer.Get("/api/image/(.*)",
              [this](const Request& req, Response& res) { ServeBlob(FImages, req.matches[1].str(), res); });
  FServer.Get("/api/sound/(.*)", [this](const Request& req, Response& res) { ServeSound(req.matches[1].str(), res); });
  FServer.Post("/api/command",
               [this](const Request& req, Response& res) { ServeWork(req, res, &TWebSession::Command); });
  FServer.Post("/api/input", [this](const Request& req, Response& res) { ServeWork(req, res, &TWebSession::Input); });
}

THandlerResponse TWebHost::TImpl::Screen(const Request& req, Response& res) const {
  auto refuse = [&res](int status, const std::string& message) {
    SetError(res, status, message);
    return THandlerResponse::Handled;
  };
  const std::string host = Lower(req.get_header_value("Host"));
  if (std::find(FHosts.begin(), FHosts.end(), host) == FHosts.end())
    return refuse(403, "this server answers only to " + FHosts.front());
  if (req.has_header("Origin") && Lower(req.get_header_value("Origin")) != "http://" + host)
    return refuse(403, "requests from another origin are refused");

  // The page and its assets are the project's own public files: a page can
  // send no header before its script runs. Everything else needs the token.
  const bool publicFile = req.method == "GET" && (req.path == "/" || req.path.rfind("/assets/", 0) == 0);
  if (!publicFile && !SameToken(req.get_header_value(kTokenHeader), FToken)) return refuse(401, kOpenTheAddress);

  // The server reads a body of a known length, skipping one beyond the
  // limit (413); one of unknown length it would read without end.
  if (req.method == "POST" && (req.has_header("Transfer-Encoding") || !req.has_header("Content-Length")))
    return refuse(411, "the body needs a Content-Length");
  return THandlerResponse::Unhandled;
}

void TWebHost::TImpl::ServeFile(const fs::path& file, Response& res) const {
  std::string content;
  if (!ReadFile(file, content)) return SetError(res, 404, "no such file");
  res.set_content(std::move(content), ContentTypeOf(file));
}

void TWebHost::TImpl::ServeBlob(const TBlobStore& store, const std::string& name, Response& res) const {
  TBlob blob = store.Find(name);
  if (!blob) return SetError(res, 404, "no such picture");
  res.set_content(*blob, "image/bmp");
}

void TWebHost::TImpl::ServeSound(const std::string& id, Response& res) const {
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), number);
  std::shared_ptr<const std::string> bytes;
  if (error == std::errc() && end == id.data() + id.size() && !id.empty() && id[0] != '0')
    bytes = FWidgetset.SoundBytes(number);
  if (!bytes) return SetError(res, 404, "no such sound");
  res.set_content(*bytes, "audio/wav");
}

void TWebHost::TImpl::ServeEvents(Response& res) {
  if (++FStreams > kMaxEventStreams) {
    --FStreams;
    return SetError(res, 503, "too many event streams");
  }
  res.set_chunked_content_provider(
      "text/event-stream",
      [this, sent = std::uint64_t(0)](std::size_t, httplib::DataSink& sink) mutable {
        std::unique_lock lock(FStateLock);
        const bool news =
            FStateChanged.wait_for(lock, kPingInterval, [&] { return FStopping || FPublished->Version != sent; });
        if (FStopping) return false;
        if (!news) {
          lock.unlock();
          return sink.write(": ping\n\n", 8);
        }
        std::shared_ptr<const TPublished> state = FPublished;
        lock.unlock();
        sent = state->Version;
        return sink.write(state->Event.data(), state->Event.size());
      },
      [this](bool) { --FStreams; });
}

void TWebHost::TImpl::ServeWork(const Request& req, Response& res, TAnswer (TWebSession::*work)(const TJson&)) {
  const std::string type = req.get_header_value("Content-Type");
  if (Lower(Trim(type.substr(0, type.find(';')))) != "application/json")
    return SetError(res, 415, "the body must be application/json");
  TJson request = TJson::parse(req.body, nullptr, false);
  if (request.is_discarded() || !request.is_object()) return SetError(res, 400, "the body must be a JSON object");
  TAnswer answer = FBridge.Call([this, work, request = std::move(request)] { return (FSession.get()->*work)(request); },
                                FCallTimeout);
  res.status = answer.Status;
  res.set_content(Json(answer.Body), "application/json");
}

void TWebHost::TImpl::Run() {
  Forms::TApplication* app = Forms::Application();
  app->OnInputWanted = [this] { Idle(); };
  app->OnException = [this](const SysUtils::Exception& e) {
    FSession->ShowMessage(e.ClassName(), e.Message());
    FWidgetset.MarkDirty();
  };
  FListener = std::thread([this] {
    FServer.listen_after_bind();
    FListenerDone = true;
  });
  while (!FQuit) app->HandleMessage();
  Stop();
  app->OnInputWanted = nullptr;
  app->OnException = nullptr;
}

void TWebHost::TImpl::Quit() {
  FQuit = true;
  Windows::PostThreadMessage(FGuiThread, Windows::WM_NULL, 0, 0);
}

void TWebHost::TImpl::Idle() {
  try {
    if (FQuit) {
      // Each open dialog is cancelled in turn, the topmost first.
      if (Forms::TCustomForm* dialog = TWebSession::Dialog()) {
        dialog->SetModalResult(Controls::mrCancel);
        Windows::PostMessage(0, Windows::WM_NULL, 0, 0);
      }
    }
    if (FWidgetset.TakeDirty() || FBridge.Unpublished()) Publish();
  } catch (const std::exception& e) {
    FLog << "zarvo-ide: the state could not be built: " << e.what() << "\n";
  } catch (...) {
    FLog << "zarvo-ide: the state could not be built\n";
  }
}

void TWebHost::TImpl::Publish() {
  TImageCollector images(FImages);
  std::string body = FSession->State(images, FWidgetset.PlayedSounds());
  std::uint64_t version = FPublished->Version;
  if (body != FStateBody) {
    // The pictures first: a page that sees the state fetches them at once.
    FImages.Replace(images.Take());
    FStateBody = std::move(body);
    auto state = std::make_shared<TPublished>();
    state->Version = ++version;
    const std::string head = std::string(kEventHead) + "{\"version\":" + std::to_string(version) + ",";
    state->Event.reserve(head.size() + FStateBody.size() + 1);
    state->Event.append(head).append(FStateBody, 1).append("\n\n");
    {
      std::lock_guard lock(FStateLock);
      FPublished = std::move(state);
    }
    FStateChanged.notify_all();
  }
  FBridge.Published(version);
}

void TWebHost::TImpl::Stop() {
  FBridge.Shutdown();
  {
    std::lock_guard lock(FStateLock);
    FStopping = true;
  }
  FStateChanged.notify_all();
  if (!FListener.joinable()) return;
  // stop() ends only a server that already listens.
  while (!FServer.is_running() && !FListenerDone) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  FServer.stop();
  FListener.join();
}

TWebHost::TWebHost(const TWebHostOptions& options, std::ostream& log) : FImpl(std::make_unique<TImpl>(options, log)) {}

TWebHost::~TWebHost() = default;

int TWebHost::Port() const { return FImpl->Port(); }

const std::string& TWebHost::Token() const { return FImpl->Token(); }

std::string TWebHost::Address() const { return "http://127.0.0.1:" + std::to_string(Port()) + "/#token=" + Token(); }

void TWebHost::Run() { FImpl->Run(); }

void TWebHost::Quit() { FImpl->Quit(); }

}  // namespace Ide::Web
