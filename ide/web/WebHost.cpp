#include "ide/web/WebHost.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "ide/web/BrowserWidgetset.h"
#include "ide/web/GuiBridge.h"
#include "ide/web/HttpServer.h"
#include "ide/web/WebImages.h"
#include "ide/web/WebSession.h"
#include "vcl/Forms.h"

#ifndef ZV_WEB_DIR
// Being relative, this is looked up from the working directory, unless the build defines another
// folder.
#define ZV_WEB_DIR "web"
#endif

namespace Ide::Web {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxBody = kMaxRequestBody;
constexpr auto kPingInterval = std::chrono::seconds(15);
constexpr const char* kTokenHeader = "X-Zv-Token";
constexpr const char* kOpenTheAddress = "Open the address that zarvo-ide printed";
constexpr const char* kFontFolder = "/usr/share/fonts/truetype/liberation2";
constexpr const char* kFontLicence = "/usr/share/doc/fonts-liberation2/copyright";

// Compact text on one line. Bytes that are not valid UTF-8 come out as U+FFFD, where the library's
// default is to throw on them.
std::string Json(const TJson& value) { return value.dump(-1, ' ', false, TJson::error_handler_t::replace); }

THttpResponse Error(int status, const std::string& message) {
  THttpResponse res;
  res.Status = status;
  res.SetBody(Json({{"error", message}}), "application/json");
  return res;
}

}  // namespace

THttpServerOptions DesignerServerOptions() {
  THttpServerOptions options;
  options.MaxBody = kMaxBody;
  options.MaxStreams = kMaxEventStreams;
  options.PingInterval = kPingInterval;
  // The content policy lets the page load from its own origin, plus pictures and sounds from data
  // and blob addresses. Inline scripts and styles do not run under it, so the page must keep both
  // in files.
  options.DefaultHeaders = {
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
  // What the server refuses by itself, such as a body that is too long, thus carries the same JSON
  // as the handler's refusals.
  options.MakeError = Error;
  return options;
}

namespace {

// 32 random bytes as 64 lower-case hex digits; a byte 0xA7 becomes "a7".
std::string NewToken() {
  unsigned char bytes[32];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    // getrandom may be interrupted by a signal or give fewer bytes than asked, so the loop goes on
    // from what it has. Any other error throws: there is no weaker source to fall back on.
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

// Looks at all characters even after a difference, so that the time taken does not tell how long a
// matching start was. Only a wrong length returns early.
bool SameToken(const std::string& given, const std::string& token) {
  if (given.size() != token.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < token.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ token[i]);
  return diff == 0;
}

// Changes ASCII letters alone, whatever the locale, which is what header values such as Host need.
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

// Goes by the extension of the file on disk, not by the asset's name: 98.css-LICENSE is read from
// a file called LICENSE, has no extension and goes out as plain text. The match is case-sensitive.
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

// Texts to send one after another: the small ones between them joined
// into texts of their own, the big ones (the parts) shared.
class TPieceWriter {
 public:
  TPieceWriter& Text(std::string_view text) {
    FPending.append(text);
    return *this;
  }
  TPieceWriter& Shared(std::shared_ptr<const std::string> text) {
    if (!text) return Text("null");
    Flush();
    FPiece.push_back(std::move(text));
    return *this;
  }
  THttpPiece Take() {
    Flush();
    return std::move(FPiece);
  }

 private:
  void Flush() {
    if (FPending.empty()) return;
    FPiece.push_back(std::make_shared<const std::string>(std::move(FPending)));
    FPending.clear();
  }
  THttpPiece FPiece;
  std::string FPending;
};

std::string Join(const THttpPiece& piece) {
  std::size_t size = 0;
  for (const auto& text : piece) size += text->size();
  std::string joined;
  joined.reserve(size);
  for (const auto& text : piece) joined += *text;
  return joined;
}

// An empty file counts as read: inserting nothing sets the fail bit of the output stream, while
// the result looks at the input stream's bad bit.
bool ReadFile(const fs::path& file, std::string& content) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  content = std::move(bytes).str();
  return !in.bad();
}

}  // namespace

std::vector<std::string> DesignerPageFiles() {
  std::vector<std::string> files = {"index.html", "app.css", "98.css", "ms_sans_serif.woff", "ms_sans_serif.woff2",
                                    "ms_sans_serif_bold.woff", "ms_sans_serif_bold.woff2"};
  // The page's script: main.js and every module it imports.
  for (const char* module : {"main", "state", "dom", "connection", "status", "pictures", "sounds", "palette",
                             "surface", "contextmenu", "inspector", "messages", "formfile", "packages", "dialogs",
                             "controls", "layers", "editing", "menus", "keyboard", "filedialog", "tree", "carried",
                             "splitters", "tabs", "recovery", "chooser", "formtext"})
    files.push_back(std::string(module) + ".js");
  for (const char* family : {"LiberationSans", "LiberationSerif"})
    for (const char* style : {"Regular", "Bold", "Italic", "BoldItalic"})
      files.push_back(std::string(family) + "-" + style + ".ttf");
  return files;
}

// Looks two folders above the program's own: /p/build/bin/ide leads to /p/web. When the link
// cannot be read or no index.html is there, the folder set at build time is used.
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
  THttpServer::TStreamBytes StreamBytes() const { return FServer.StreamBytes(); }
  void Run();
  void Quit();

 private:
  void Bind(const TWebHostOptions& options);
  void BuildAssets();
  void CheckPageFiles(const std::vector<std::string>& required) const;
  THttpResponse Handle(const THttpRequest& req);
  std::optional<THttpResponse> Screen(const THttpRequest& req) const;
  THttpResponse Route(const THttpRequest& req);
  THttpResponse ServeFile(const fs::path& file) const;
  THttpResponse ServeBlob(const TBlobStore& store, const std::string& name) const;
  THttpResponse ServeSound(const std::string& id) const;
  THttpResponse ServeState(const THttpRequest& req);
  THttpResponse ServeEvents();
  THttpResponse ServeWork(const THttpRequest& req, TAnswer (TWebSession::*work)(const TJson&));
  void Idle();
  void Publish();
  void Stop();

  std::ostream& FLog;
  TBrowserWidgetset FWidgetset;
  TBlobStore FPaletteBitmaps;
  TBlobStore FImages;
  std::unique_ptr<TWebSession> FSession;
  TGuiBridge FBridge;
  // The thread that made the host. Quit posts its wake-up there, so Run must be called on the same
  // thread.
  const Windows::DWORD FGuiThread;
  std::atomic<bool> FQuit = false;
  const std::string FToken;
  fs::path FWebDir;
  fs::path FFontDir;
  // Where a file of the page comes from, and so what puts a missing one back.
  enum class TOrigin { Project, Npm, Debian };
  struct TPageFile {
    fs::path Path;
    TOrigin Origin;
  };
  // Every file the page may load, by its name under /assets/ (index.html:
  // the page), whether it is there or not.
  std::map<std::string, TPageFile> FPageFiles;
  // The files found at start, and the sole way from a name under /assets/ to the disk: a name with
  // dots and slashes is just a key that is not in the map.
  std::map<std::string, fs::path> FAssets;
  // The Host headers that name this server.
  std::vector<std::string> FHosts;
  std::chrono::milliseconds FCallTimeout;

  // A published version: each part's text and the version it last changed
  // at, and the change event that led to it. The whole state's text, and
  // the state event, are made when first asked for. Made by the GUI thread,
  // read by the HTTP threads; never changed once published. The events
  // hold the parts' texts, not copies of them: every stream that is still
  // to write a part shares its one text.
  // The components' entries of a published version, their text made when
  // first asked for (a new page, a request for what changed), not by every
  // change: a change sends their splice.
  struct TComponentsText {
    // Entries is a member by value, since HTTP threads may read it after the GUI thread has gone
    // on to the next change.
    explicit TComponentsText(const TComponentEntries& entries) : Entries(entries) {}
    const std::string& Text() const {
      std::call_once(FMade, [this] { FText = Entries.Text(); });
      return FText;
    }
    const TComponentEntries Entries;

   private:
    mutable std::once_flag FMade;
    mutable std::string FText;
  };
  struct TPublished {
    std::uint64_t Version = 0;
    // Every part's text but the components', which is in Components.
    std::array<std::shared_ptr<const std::string>, kStateParts> Parts;
    std::shared_ptr<const TComponentsText> Components;
    std::shared_ptr<const std::string> Part(int i) const {
      if (i != spComponents) return Parts[i];
      // The entries' text, alive as long as they are.
      return Components ? std::shared_ptr<const std::string>(Components, &Components->Text()) : nullptr;
    }
    std::array<std::uint64_t, kStateParts> PartVersions{};
    // event: change, the parts that changed since the version before.
    THttpPiece Change;
    // How the components changed at the newest versions that changed them,
    // oldest first, every such version after SplicesFrom: a page that holds
    // a version from there on is sent what changed as one splice, not the
    // list it has nearly all of.
    struct TVersionSplice {
      std::uint64_t Version;
      TListSplice Splice;
    };
    std::vector<TVersionSplice> ComponentsSplices;
    std::uint64_t SplicesFrom = 0;
    // The components' changes after `since` as the text of one splice of
    // version since's list, when they are kept and that is shorter than the
    // list; else empty.
    std::string ComponentsSpliceSince(std::uint64_t since) const;

    // {"version":V,"parts":{...},"form":...,...}
    const std::string& Whole() const;
    // event: state, the whole state.
    const THttpPiece& StateEvent() const;
    // {"version":V,"since":U,"changes":{...}}: the parts changed after U;
    // with a splice, "componentsSplice":SPLICE in place of the components;
    // with a patch, "dialogsPatch":PATCH in place of the dialogs.
    void WriteChangesSince(TPieceWriter& out, std::uint64_t since, const std::string* componentsSplice = nullptr,
                           const std::string* dialogsPatch = nullptr) const;

   private:
    void WriteWhole(TPieceWriter& out) const;
    mutable std::once_flag FWholeMade, FStateEventMade;
    mutable std::string FWhole;
    mutable THttpPiece FStateEvent;
  };
  std::mutex FStateLock;
  // An empty version 0 to begin with, so that the first Publish has a predecessor to number from
  // and to share parts with.
  std::shared_ptr<const TPublished> FPublished = std::make_shared<TPublished>();
  // The lock covers only the copying of the pointer. The caller's copy keeps that version alive,
  // however many newer ones follow.
  std::shared_ptr<const TPublished> Published() {
    std::lock_guard lock(FStateLock);
    return FPublished;
  }
  // The open event streams; each gets every newly published state.
  std::vector<std::shared_ptr<THttpStream>> FStreams;
  // Set under FStateLock by Stop; a stream that opens later sees it and does not join FStreams.
  bool FStopping = false;

  THttpServer FServer;
  int FPort = 0;
  bool FServing = false;
};

TWebHost::TImpl::TImpl(const TWebHostOptions& options, std::ostream& log)
    : FLog(log),
      FGuiThread(Windows::GetCurrentThreadId()),
      FToken(NewToken()),
      FWebDir(options.WebDir.empty() ? DefaultWebDir() : options.WebDir),
      FFontDir(options.FontDir.empty() ? kFontFolder : options.FontDir),
      FCallTimeout(options.CallTimeout),
      FServer(DesignerServerOptions(), [this](const THttpRequest& req) { return Handle(req); }) {
  Controls::SetWidgetset(&FWidgetset);
  try {
    // A page that cannot work stops the host before it takes a port.
    BuildAssets();
    CheckPageFiles(options.RequiredFiles);
    Bind(options);
    FSession = std::make_unique<TWebSession>(FPaletteBitmaps, options.RecentFiles);
    FSession->InstallAtStart(options.Packages, FLog);
    FSession->KeepRecoveryIn(options.RecoveryFolder, [this] { Windows::PostThreadMessage(FGuiThread, Windows::WM_NULL, 0, 0); },
                             FLog);
    if (!options.File.empty()) FSession->OpenAtStart(options.File, FLog);
    Publish();
  } catch (...) {
    FSession.reset();
    Controls::SetWidgetset(nullptr);
    throw;
  }
}

// Stop comes first, so that no worker is still inside a handler when the session goes.
TWebHost::TImpl::~TImpl() {
  Stop();
  FSession.reset();
  Controls::SetWidgetset(nullptr);
}

// With Port 8000 and PortTries 3 it tries 8000, 8001 and 8002 and takes the first that binds. A
// PortTries of 0 or less still means one try. Port 0 leaves the choice to the system and is tried
// once.
void TWebHost::TImpl::Bind(const TWebHostOptions& options) {
  if (options.Port == 0) {
    FPort = FServer.Bind("127.0.0.1", 0);
  } else {
    for (int i = 0; i < std::max(1, options.PortTries) && !FPort; ++i)
      FPort = FServer.Bind("127.0.0.1", options.Port + i);
  }
  if (FPort) {
    const std::string port = std::to_string(FPort);
    // Spelled as a browser writes them in Host, in lower case because Screen lowers what it
    // compares. The first is the one named in the refusal.
    FHosts = {"127.0.0.1:" + port, "localhost:" + port, "[::1]:" + port};
    return;
  }
  // The last port tried: 8000 with 3 tries gives 8002. When it equals the first, the message
  // speaks of one port.
  const int last = options.Port + std::max(1, options.PortTries) - 1;
  throw std::runtime_error(options.Port == 0      ? "no free port on 127.0.0.1"
                           : last == options.Port ? "port " + std::to_string(options.Port) + " on 127.0.0.1 is taken"
                                                  : "ports " + std::to_string(options.Port) + " to " +
                                                        std::to_string(last) + " on 127.0.0.1 are taken");
}

// First notes where each file should be, then copies those that exist to FAssets. The npm and font
// entries are written after the folder scan, so they replace a file of the same name lying in the
// web folder itself.
void TWebHost::TImpl::BuildAssets() {
  std::error_code error;
  FPageFiles["index.html"] = {FWebDir / "index.html", TOrigin::Project};
  // With the error code given, a folder that cannot be opened yields no entries instead of
  // throwing; CheckPageFiles can then name what is missing.
  for (const auto& entry : fs::directory_iterator(FWebDir, error)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".js" || ext == ".css" || ext == ".png" || ext == ".svg")
      FPageFiles[entry.path().filename().string()] = {entry.path(), TOrigin::Project};
  }
  const fs::path css98 = FWebDir / "node_modules" / "98.css";
  for (const char* name :
       {"98.css", "ms_sans_serif.woff", "ms_sans_serif.woff2", "ms_sans_serif_bold.woff", "ms_sans_serif_bold.woff2"})
    FPageFiles[name] = {css98 / "dist" / name, TOrigin::Npm};
  // Both of these and the font licence get a prefix, since all assets share one flat set of names.
  FPageFiles["98.css-LICENSE"] = {css98 / "LICENSE", TOrigin::Npm};
  FPageFiles["98.css-README.md"] = {css98 / "README.md", TOrigin::Npm};
  for (const char* family : {"LiberationSans", "LiberationSerif"})
    for (const char* style : {"Regular", "Bold", "Italic", "BoldItalic"}) {
      const std::string name = std::string(family) + "-" + style + ".ttf";
      FPageFiles[name] = {FFontDir / name, TOrigin::Debian};
    }
  FPageFiles["Liberation-LICENSE"] = {kFontLicence, TOrigin::Debian};
  // The page itself is served at / only.
  for (const auto& [name, file] : FPageFiles)
    if (name != "index.html" && fs::is_regular_file(file.Path, error)) FAssets[name] = file.Path;
}

// Each missing file on a line of its own with what puts it back: a page
// without its stylesheet or fonts would load, unstyled, with no word why.
void TWebHost::TImpl::CheckPageFiles(const std::vector<std::string>& required) const {
  // Gathers all the missing files before throwing, so that one start shows the whole list.
  std::string missing;
  for (const std::string& name : required) {
    auto it = FPageFiles.find(name);
    // The folder scan finds only scripts that exist, so a missing main.js has no entry; such a
    // name is taken to be a project file in the web folder.
    const TPageFile file = it != FPageFiles.end() ? it->second : TPageFile{FWebDir / name, TOrigin::Project};
    std::error_code error;
    if (fs::is_regular_file(file.Path, error)) continue;
    missing += "\n  " + file.Path.string() + " is missing: ";
    switch (file.Origin) {
      case TOrigin::Project:
        missing += "it is one of the project's own files; restore it with git checkout -- web/" + name;
        break;
      case TOrigin::Npm:
        missing += "install the page's npm packages with scripts/setup.sh (or npm ci in " + FWebDir.string() + ")";
        break;
      case TOrigin::Debian:
        missing += "install the Debian package fonts-liberation2 with scripts/setup.sh (or sudo apt-get install "
                   "fonts-liberation2)";
        break;
    }
  }
  if (!missing.empty()) throw std::runtime_error("the designer's page is incomplete, so the designer does not start:" + missing);
}

// Runs on a worker, several at a time. A public file fetched without the token is answered, but
// leaves the connection untrusted; a refusal by Screen leaves it so too.
THttpResponse TWebHost::TImpl::Handle(const THttpRequest& req) {
  if (std::optional<THttpResponse> refused = Screen(req)) return std::move(*refused);
  THttpResponse res = Route(req);
  res.Trusted = SameToken(req.Header(kTokenHeader), FToken);
  return res;
}

// Gives the refusal, or nothing when the request may go on to Route.
std::optional<THttpResponse> TWebHost::TImpl::Screen(const THttpRequest& req) const {
  // One of each that counts: the checks below read the first, and another
  // reader might read the last.
  for (const char* name : {"Host", "Origin", kTokenHeader})
    if (req.HeaderCount(name) > 1) return Error(400, std::string("more than one ") + name + " header");
  const std::string host = Lower(req.Header("Host"));
  if (std::find(FHosts.begin(), FHosts.end(), host) == FHosts.end())
    return Error(403, "this server answers only to " + FHosts.front());
  // Origin must match the very Host of this request: a page opened as localhost cannot call the
  // same port as 127.0.0.1. A request without Origin passes on to the token check.
  if (req.HasHeader("Origin") && Lower(req.Header("Origin")) != "http://" + host)
    return Error(403, "requests from another origin are refused");
  // The page and its assets are the project's own public files: a page can
  // send no header before its script runs. Everything else needs the token.
  // Cookies count for nothing: a host's cookies reach all its ports.
  const bool read = req.Method == "GET" || req.Method == "HEAD";
  const bool publicFile = read && (req.Path == "/" || req.Path.rfind("/assets/", 0) == 0);
  if (!publicFile && !SameToken(req.Header(kTokenHeader), FToken)) return Error(401, kOpenTheAddress);
  return std::nullopt;
}

THttpResponse TWebHost::TImpl::Route(const THttpRequest& req) {
  const std::string& path = req.Path;
  auto tail = [&](std::string_view prefix) -> std::optional<std::string> {
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    return path.substr(prefix.size());
  };
  const bool read = req.Method == "GET" || req.Method == "HEAD";
  const bool post = req.Method == "POST";
  auto only = [&](bool allowed, const char* methods, auto serve) {
    if (allowed) return serve();
    THttpResponse refused = Error(405, "method not allowed");
    refused.Headers.emplace_back("Allow", methods);
    return refused;
  };
  if (path == "/") return only(read, "GET, HEAD", [&] { return ServeFile(FWebDir / "index.html"); });
  if (path == "/api/state") return only(read, "GET, HEAD", [&] { return ServeState(req); });
  if (path == "/api/events") return only(read, "GET, HEAD", [&] { return ServeEvents(); });
  if (path == "/api/command")
    return only(post, "POST", [&] { return ServeWork(req, &TWebSession::Command); });
  if (path == "/api/input") return only(post, "POST", [&] { return ServeWork(req, &TWebSession::Input); });
  if (auto name = tail("/assets/"))
    return only(read, "GET, HEAD", [&] {
      auto it = FAssets.find(*name);
      return it == FAssets.end() ? Error(404, "no such asset") : ServeFile(it->second);
    });
  if (auto name = tail("/api/bitmap/"))
    return only(read, "GET, HEAD", [&] { return ServeBlob(FPaletteBitmaps, *name); });
  if (auto name = tail("/api/image/")) return only(read, "GET, HEAD", [&] { return ServeBlob(FImages, *name); });
  if (auto id = tail("/api/sound/")) return only(read, "GET, HEAD", [&] { return ServeSound(*id); });
  return Error(404, "not found");
}

// Read from disk for each request, so an edited file shows at the next load, and one deleted since
// the start is a 404.
THttpResponse TWebHost::TImpl::ServeFile(const fs::path& file) const {
  std::string content;
  if (!ReadFile(file, content)) return Error(404, "no such file");
  THttpResponse res;
  res.SetBody(std::move(content), ContentTypeOf(file));
  return res;
}

THttpResponse TWebHost::TImpl::ServeBlob(const TBlobStore& store, const std::string& name) const {
  TBlob blob = store.Find(name);
  if (!blob) return Error(404, "no such picture");
  THttpResponse res;
  // The body is a view into the blob, and the blob goes along as its owner: the picture stays
  // alive until it is written, even if Publish replaces the store meanwhile.
  res.SetBody(blob, *blob, "image/bmp");
  return res;
}

THttpResponse TWebHost::TImpl::ServeSound(const std::string& id) const {
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), number);
  std::shared_ptr<const std::string> bytes;
  // The whole id must be a number without a leading zero, so a sound has one address: "7" is
  // looked up, while "07", "0", "7x" and a number beyond 64 bits are 404.
  if (error == std::errc() && end == id.data() + id.size() && !id.empty() && id[0] != '0')
    bytes = FWidgetset.SoundBytes(number);
  if (!bytes) return Error(404, "no such sound");
  THttpResponse res;
  res.SetBody(bytes, *bytes, "audio/wav");
  return res;
}

void TWebHost::TImpl::TPublished::WriteWhole(TPieceWriter& out) const {
  out.Text("{\"version\":").Text(std::to_string(Version)).Text(",\"parts\":{");
  for (int i = 0; i < kStateParts; ++i)
    out.Text(i ? ",\"" : "\"").Text(StatePartName(i)).Text("\":").Text(std::to_string(PartVersions[i]));
  out.Text("}");
  for (int i = 0; i < kStateParts; ++i) out.Text(",\"").Text(StatePartName(i)).Text("\":").Shared(Part(i));
  out.Text("}");
}

const std::string& TWebHost::TImpl::TPublished::Whole() const {
  std::call_once(FWholeMade, [this] {
    TPieceWriter out;
    WriteWhole(out);
    FWhole = Join(out.Take());
  });
  return FWhole;
}

const THttpPiece& TWebHost::TImpl::TPublished::StateEvent() const {
  std::call_once(FStateEventMade, [this] {
    TPieceWriter out;
    out.Text("event: state\ndata: ");
    WriteWhole(out);
    out.Text("\n\n");
    FStateEvent = out.Take();
  });
  return FStateEvent;
}

void TWebHost::TImpl::TPublished::WriteChangesSince(TPieceWriter& out, std::uint64_t since,
                                                    const std::string* componentsSplice,
                                                    const std::string* dialogsPatch) const {
  out.Text("{\"version\":").Text(std::to_string(Version)).Text(",\"since\":").Text(std::to_string(since));
  out.Text(",\"changes\":{");
  bool first = true;
  for (int i = 0; i < kStateParts; ++i) {
    if (PartVersions[i] <= since) continue;
    out.Text(first ? "\"" : ",\"");
    first = false;
    if (i == spComponents && componentsSplice)
      out.Text("componentsSplice\":").Text(*componentsSplice);
    else if (i == spDialogs && dialogsPatch)
      out.Text("dialogsPatch\":").Text(*dialogsPatch);
    else
      out.Text(StatePartName(i)).Text("\":").Shared(Part(i));
  }
  out.Text("}}");
}

std::string TWebHost::TImpl::TPublished::ComponentsSpliceSince(std::uint64_t since) const {
  if (PartVersions[spComponents] <= since || since < SplicesFrom || !Components) return {};
  std::optional<TListSplice> splice;
  for (const TVersionSplice& change : ComponentsSplices)
    if (change.Version > since) splice = splice ? Compose(*splice, change.Splice) : change.Splice;
  if (!splice) return {};
  const TComponentEntries& entries = Components->Entries;
  // The splice's text is its fields and its entries' list.
  constexpr std::size_t kFields = sizeof R"({"start":,"delete":,"insert":})" - 1 + 2 * 20;
  if (kFields + entries.TextSize(splice->Start, splice->Insert) >= entries.TextSize()) return {};
  return entries.SpliceText(*splice);
}

THttpResponse TWebHost::TImpl::ServeState(const THttpRequest& req) {
  std::shared_ptr<const TPublished> state = Published();
  THttpResponse res;
  if (req.Query.empty()) {
    const std::string& whole = state->Whole();
    res.SetBody(state, whole, "application/json");
    return res;
  }
  // since=U: the parts changed after version U.
  std::uint64_t since = 0;
  const std::string_view query = req.Query;
  const std::string_view key = "since=";
  const char* first = query.data() + key.size();
  const char* last = query.data() + query.size();
  const auto [end, error] = std::from_chars(first, last, since);
  if (query.substr(0, key.size()) != key || error != std::errc() || end != last || first == last ||
      since > state->Version)
    return Error(400, "since must be a version up to " + std::to_string(state->Version));
  // A page that holds a recent version has nearly all of the components.
  const std::string splice = state->ComponentsSpliceSince(since);
  TPieceWriter changes;
  state->WriteChangesSince(changes, since, splice.empty() ? nullptr : &splice);
  res.SetBody(Join(changes.Take()), "application/json");
  return res;
}

THttpResponse TWebHost::TImpl::ServeEvents() {
  THttpResponse res;
  res.ContentType = "text/event-stream";
  res.OnStream = [this](std::shared_ptr<THttpStream> stream) {
    // The whole state first, then every change after it. The state event
    // is made outside the lock (the first time it costs as much as the
    // form is big); the stream joins only while that state is still the
    // newest, so that no change is sent before the state it follows.
    for (;;) {
      const std::shared_ptr<const TPublished> state = Published();
      const THttpPiece& event = state->StateEvent();
      std::lock_guard lock(FStateLock);
      if (FStopping) return;
      if (FPublished != state) continue;
      // Streams whose peers went are dropped here and in Publish.
      std::erase_if(FStreams, [](const auto& s) { return !s->Open(); });
      stream->Send(event);
      FStreams.push_back(std::move(stream));
      return;
    }
  };
  return res;
}

// The worker checks the body, then waits at the bridge for the answer, at most FCallTimeout. It
// does not touch FSession itself.
THttpResponse TWebHost::TImpl::ServeWork(const THttpRequest& req, TAnswer (TWebSession::*work)(const TJson&)) {
  const std::string type = req.Header("Content-Type");
  // Parameters are cut off: "application/json; charset=utf-8" passes. Without a semicolon, find
  // gives npos and substr takes the whole text.
  if (Lower(Trim(type.substr(0, type.find(';')))) != "application/json")
    return Error(415, "the body must be application/json");
  // With exceptions turned off, bad JSON comes back as a discarded value, which the next line
  // turns into a 400.
  TJson request = TJson::parse(req.Body, nullptr, false);
  if (request.is_discarded() || !request.is_object()) return Error(400, "the body must be a JSON object");
  // The request is moved into the function, so that the work does not lean on this worker's stack
  // should the wait end first.
  TAnswer answer = FBridge.Call([this, work, request = std::move(request)] { return (FSession.get()->*work)(request); },
                                FCallTimeout);
  THttpResponse res;
  res.Status = answer.Status;
  res.SetBody(Json(answer.Body), "application/json");
  return res;
}

void TWebHost::TImpl::Run() {
  Forms::TApplication* app = Forms::Application();
  app->OnInputWanted = [this] { Idle(); };
  app->OnException = [this](const SysUtils::Exception& e) {
    FSession->ShowMessage(e.ClassName(), e.Message());
    FWidgetset.MarkDirty();
  };
  FServer.Start();
  FServing = true;
  while (!FQuit) app->HandleMessage();
  Stop();
  app->OnInputWanted = nullptr;
  app->OnException = nullptr;
  // Whatever ended the designer, the unsaved work stays on disk.
  try {
    if (std::optional<System::String> path = FSession->FlushRecovery())
      FLog << "zarvo-ide: the form's unsaved changes are kept in " << *path << "; the next start offers them back\n";
  } catch (const SysUtils::Exception& e) {
    FLog << "zarvo-ide: the form's unsaved changes could not be kept: " << e.Message() << "\n";
  }
}

// The flag is set before the message is posted: the other way round, the GUI thread could wake,
// find FQuit still false and go back to waiting.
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
    const bool said = !FQuit && FSession->KeepRecovery(FLog);
    if (FWidgetset.TakeDirty() || FBridge.Unpublished() || said) Publish();
  } catch (const std::exception& e) {
    FLog << "zarvo-ide: the state could not be built: " << e.what() << "\n";
  } catch (...) {
    FLog << "zarvo-ide: the state could not be built\n";
  }
}

void TWebHost::TImpl::Publish() {
  TImageCollector images(FImages);
  const std::uint32_t changed = FSession->UpdateState(images, FWidgetset.PlayedSounds());
  const std::shared_ptr<const TPublished> last = FPublished;
  std::uint64_t version = last->Version;
  if (changed) {
    // The pictures first: a page that sees the state fetches them at once.
    FImages.Replace(images.Take());
    auto state = std::make_shared<TPublished>();
    state->Version = ++version;
    state->Parts = last->Parts;
    state->Components = last->Components;
    state->PartVersions = last->PartVersions;
    state->ComponentsSplices = last->ComponentsSplices;
    state->SplicesFrom = last->SplicesFrom;
    if (changed & (1u << spComponents)) {
      auto& splices = state->ComponentsSplices;
      splices.push_back({version, FSession->ComponentsChange()});
      if (splices.size() > kKeptSplices) {
        state->SplicesFrom = splices.front().Version;
        splices.erase(splices.begin());
      }
    }
    for (int i = 0; i < kStateParts; ++i)
      if (changed & (1u << i)) {
        if (i == spComponents)
          state->Components = std::make_shared<const TComponentsText>(FSession->Components());
        else
          state->Parts[i] = std::make_shared<const std::string>(FSession->StatePart(i));
        state->PartVersions[i] = version;
      }
    // The components as their splice when that is the shorter: a
    // placement costs the same on a form of any size.
    const bool splice = (changed & (1u << spComponents)) &&
                        FSession->ComponentsSplice().size() < FSession->Components().TextSize();
    // The dialogs as their patch when the same forms show and that is the
    // shorter: a key in a dialog sends the controls it changed.
    const std::string& patch = FSession->DialogsPatch();
    const bool patched = (changed & (1u << spDialogs)) && !patch.empty() &&
                         patch.size() < FSession->StatePart(spDialogs).size();
    TPieceWriter event;
    event.Text("event: change\ndata: ");
    state->WriteChangesSince(event, last->Version, splice ? &FSession->ComponentsSplice() : nullptr,
                             patched ? &patch : nullptr);
    event.Text("\n\n");
    state->Change = event.Take();
    std::lock_guard lock(FStateLock);
    FPublished = state;
    std::erase_if(FStreams, [](const auto& s) { return !s->Open(); });
    // Under the lock, so that a stream that opens meanwhile gets the states
    // in their order.
    for (const auto& stream : FStreams) stream->Send(state->Change);
  }
  FSession->Published(version, changed);
  FBridge.Published(version);
}

// Run and the destructor both call this, so it must bear a second call; FServing also skips a
// server that was not started.
void TWebHost::TImpl::Stop() {
  // Before the server: its Stop waits for handlers to return, and a handler may be waiting in
  // FBridge.Call for this very thread.
  FBridge.Shutdown();
  {
    std::lock_guard lock(FStateLock);
    FStopping = true;
    FStreams.clear();
  }
  // Called without FStateLock, which a stream opening on the I/O thread may need before that
  // thread can end.
  if (FServing) FServer.Stop();
  FServing = false;
}

TWebHost::TWebHost(const TWebHostOptions& options, std::ostream& log) : FImpl(std::make_unique<TImpl>(options, log)) {}

TWebHost::~TWebHost() = default;

int TWebHost::Port() const { return FImpl->Port(); }

const std::string& TWebHost::Token() const { return FImpl->Token(); }

// The token stands after the #, a part that browsers do not send to the server; the page's script
// has to put it in the token header itself.
std::string TWebHost::Address() const { return "http://127.0.0.1:" + std::to_string(Port()) + "/#token=" + Token(); }

void TWebHost::Run() { FImpl->Run(); }

void TWebHost::Quit() { FImpl->Quit(); }

THttpServer::TStreamBytes TWebHost::StreamBytes() const { return FImpl->StreamBytes(); }

}  // namespace Ide::Web
