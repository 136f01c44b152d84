// The browser designer's session on arbitrary requests, without HTTP: the
// designer commands (TWebSession::Command) and the dialog input
// (TWebSession::Input) that the host would hand to the GUI thread, with both
// design packages installed, so that commands open the real dialogs (the
// Binding Editor, the SASL list editor, the About box). Every answer must be
// 200 or a 4xx with an error message, no exception may leave the session,
// the state must be JSON after every request, and a refused request must
// leave the state as it was.
//
// The input is one request a line (empty lines and lines starting with '#'
// are skipped):
// - a JSON object: dialog input when it has "kind" and no "cmd", else a
//   designer command; it goes to the session as it stands;
// - a JSON array: the first element names the command or input kind, the
//   others are its fields in order, whatever their types (see kShapes);
// - another JSON value: the command {"cmd": VALUE};
// - anything else: words, as in the batch designer: "set ZvTCPServer1
//   DefaultPort 80", "choose rdoBindingType 1", "key shift+Tab". The last
//   field takes the rest of the line; integer fields take a word that reads
//   as an integer, else the word as a string.
// Input in array and word form goes to the topmost form. A "form" that is an
// integer from 0 to 15 names a shown form by its place from the top (0 is
// the topmost), since form IDs are window handles that differ from run to
// run; another value goes as it is. Every non-empty "file" or "path" (of a
// folder listing) becomes a file or folder in a fresh folder of the run's own
// (named by a hash of the name), removed after the run, so no input reaches
// any other file.
//
// While a modal dialog shows, its loop asks for the next request whenever
// it is idle (Application()->OnInputWanted), as the host's loop serves the
// next HTTP request; once the requests run out, each open dialog is
// cancelled in turn, as the host does when it quits.
//
// With ZV_FUZZ_SESSION_TRACE set, each request and its answer go to standard
// error, which shows what a crashing input did.
#include <dirent.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "ide/web/BrowserWidgetset.h"
#include "ide/web/WebImages.h"
#include "ide/web/WebSession.h"
#include "ide/web/WebState.h"
#include "rtl/Modules.h"
#include "rtl/Packages.h"
#include "vcl/Forms.h"

// The fuzzer reads the coverage counters of every instrumented library it
// has seen; one that a package uninstall unloaded would be read unmapped. So
// every shared object beside the run-time library is pinned once: packages
// still install and uninstall, but their code stays mapped. (The session
// then leaves an uninstalled package out of `available`, as it does for any
// design package that is loaded but not installed, so an uninstalled
// package cannot be installed again within the same run.)
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz::PinSharedObjects();
  for (const char* package : {"ZarvoCoreDesign", "ZarvoProtocolsDesign"})
    if (SysUtils::FindPackageFile(package).empty()) {
      fprintf(stderr, "fuzz_session: no package file for %s beside the run-time library\n", package);
      abort();
    }
  return 0;
}

namespace {

using Ide::Web::TAnswer;
using Ide::Web::TJson;

// Stops the fuzzer with what went wrong and the request it went wrong on.
[[noreturn]] void Fail(const std::string& what, std::string_view request, const std::string& detail = {}) {
  fprintf(stderr, "fuzz_session: %s\n  request: %.*s\n", what.c_str(), static_cast<int>(request.size()),
          request.data());
  if (!detail.empty()) fprintf(stderr, "  %s\n", detail.c_str());
  abort();
}

// How the positional forms fill a request's fields.
enum class TField {
  String,   // one word, or the rest of the line when it is the last field
  Integer,  // a word that reads as an integer, else the word
  Names,    // every word that is left, as a list
  Key,      // "shift+alt+Tab": the key, with "shift" from what comes before
};

struct TShape {
  bool Input;
  std::vector<std::pair<const char*, TField>> Fields;
};

const std::map<std::string, TShape, std::less<>>& Shapes() {
  using F = TField;
  static const std::map<std::string, TShape, std::less<>> shapes = {
      {"place", {false, {{"class", F::String}, {"name", F::String}}}},
      {"select", {false, {{"names", F::Names}}}},
      {"set", {false, {{"component", F::String}, {"property", F::String}, {"value", F::String}}}},
      {"edit", {false, {{"component", F::String}, {"property", F::String}}}},
      {"verb", {false, {{"component", F::String}, {"index", F::Integer}}}},
      {"dblclick", {false, {{"component", F::String}}}},
      {"delete", {false, {{"component", F::String}}}},
      {"save", {false, {{"file", F::String}}}},
      {"open", {false, {{"file", F::String}}}},
      {"new", {false, {}}},
      {"install", {false, {{"package", F::String}}}},
      {"uninstall", {false, {{"package", F::String}}}},
      {"dismiss", {false, {{"id", F::Integer}}}},
      {"undo", {false, {}}},
      {"redo", {false, {}}},
      {"copy", {false, {}}},
      {"cut", {false, {}}},
      {"duplicate", {false, {}}},
      {"files", {false, {{"path", F::String}}}},
      {"uninstall-plan", {false, {{"package", F::String}}}},
      {"rename-form", {false, {{"name", F::String}}}},
      {"form-text", {false, {}}},
      {"apply-form-text", {false, {{"text", F::String}}}},
      {"click", {true, {{"control", F::String}}}},
      {"focus", {true, {{"control", F::String}}}},
      {"choose", {true, {{"control", F::String}, {"row", F::Integer}}}},
      {"char", {true, {{"control", F::String}, {"text", F::String}}}},
      {"paste", {true, {{"control", F::String}, {"text", F::String}}}},
      {"key", {true, {{"key", F::Key}, {"control", F::String}}}},
      {"close", {true, {}}},
  };
  return shapes;
}

bool Trace() {
  static const bool trace = getenv("ZV_FUZZ_SESSION_TRACE") != nullptr;
  return trace;
}

std::string Dump(const TJson& value) { return value.dump(-1, ' ', false, TJson::error_handler_t::replace); }

struct TRequest {
  bool Input = false;
  TJson Body = TJson::object();
};

bool IsIntegerWord(std::string_view word) {
  std::size_t i = !word.empty() && word[0] == '-' ? 1 : 0;
  if (i == word.size()) return false;
  for (; i < word.size(); ++i)
    if (word[i] < '0' || word[i] > '9') return false;
  return true;
}

TRequest FromWords(std::string_view line) {
  std::vector<std::size_t> starts;
  std::vector<std::string_view> words;
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    std::size_t end = line.find(' ', i);
    if (end == std::string_view::npos) end = line.size();
    starts.push_back(i);
    words.push_back(line.substr(i, end - i));
    i = end;
  }
  TRequest request;
  if (words.empty()) {
    request.Body["cmd"] = std::string(line);
    return request;
  }
  auto shape = Shapes().find(words[0]);
  if (shape == Shapes().end()) {
    request.Body["cmd"] = std::string(words[0]);
    return request;
  }
  request.Input = shape->second.Input;
  request.Body[request.Input ? "kind" : "cmd"] = std::string(words[0]);
  if (request.Input) request.Body["form"] = 0;
  const auto& fields = shape->second.Fields;
  for (std::size_t f = 0; f < fields.size() && f + 1 < words.size(); ++f) {
    const auto [name, type] = fields[f];
    const std::string_view word = words[f + 1];
    switch (type) {
      case TField::String:
        request.Body[name] = std::string(f + 1 == fields.size() ? line.substr(starts[f + 1]) : word);
        break;
      case TField::Integer: {
        // Beyond 64 bits a double; with leading zeros no JSON, so a string.
        TJson number = IsIntegerWord(word) ? TJson::parse(word, nullptr, false) : TJson(TJson::value_t::discarded);
        request.Body[name] = number.is_discarded() ? TJson(std::string(word)) : std::move(number);
        break;
      }
      case TField::Names: {
        TJson names = TJson::array();
        for (std::size_t w = f + 1; w < words.size(); ++w) names.push_back(std::string(words[w]));
        request.Body[name] = std::move(names);
        break;
      }
      case TField::Key: {
        const std::size_t plus = word.size() > 1 ? word.rfind('+') : std::string_view::npos;
        if (plus == std::string_view::npos) {
          request.Body[name] = std::string(word);
          break;
        }
        request.Body[name] = std::string(word.substr(plus + 1));
        TJson shift = TJson::array();
        for (std::size_t at = 0; at <= plus;) {
          std::size_t end = word.find('+', at);
          shift.push_back(std::string(word.substr(at, end - at)));
          at = end + 1;
        }
        request.Body["shift"] = std::move(shift);
        break;
      }
    }
  }
  return request;
}

TRequest FromArray(const TJson& array) {
  TRequest request;
  if (array.empty() || !array[0].is_string()) {
    request.Body["cmd"] = array.empty() ? TJson() : array[0];
    return request;
  }
  const std::string& name = array[0].get_ref<const std::string&>();
  auto shape = Shapes().find(name);
  if (shape == Shapes().end()) {
    request.Body["cmd"] = name;
    return request;
  }
  request.Input = shape->second.Input;
  request.Body[request.Input ? "kind" : "cmd"] = name;
  if (request.Input) request.Body["form"] = 0;
  const auto& fields = shape->second.Fields;
  for (std::size_t f = 0; f < fields.size() && f + 1 < array.size(); ++f) {
    if (fields[f].second == TField::Names) {
      request.Body[fields[f].first] = TJson(array.begin() + static_cast<std::ptrdiff_t>(f + 1), array.end());
      break;
    }
    request.Body[fields[f].first] = array[f + 1];
  }
  return request;
}

TRequest ParseRequest(std::string_view line) {
  TJson value = TJson::parse(line, nullptr, false);
  if (value.is_discarded()) return FromWords(line);
  if (value.is_array()) return FromArray(value);
  TRequest request;
  if (!value.is_object()) {
    request.Body["cmd"] = std::move(value);
    return request;
  }
  request.Input = value.contains("kind") && !value.contains("cmd");
  request.Body = std::move(value);
  return request;
}

// One fuzzer input: a fresh session with both packages, its requests, every
// dialog closed, the session gone.
class TRun {
 public:
  explicit TRun(std::vector<std::string_view> lines) : FLines(std::move(lines)) {}

  void Go() {
    Forms::TApplication* app = Forms::Application();
    Controls::SetWidgetset(&FWidgetset);
    app->OnInputWanted = [this] { Feed(); };
    app->OnException = [this](const SysUtils::Exception& e) {
      FSession->ShowMessage(e.ClassName(), e.Message());
      FWidgetset.MarkDirty();
    };
    FSession = std::make_unique<Ide::Web::TWebSession>(FPaletteBitmaps);
    std::ostringstream log;
    FSession->InstallAtStart({"ZarvoCoreDesign", "ZarvoProtocolsDesign"}, log);
    if (!log.str().empty()) Fail("the packages do not install", "(start)", log.str());
    Checkpoint("(start)");
    while (FNext < FLines.size()) {
      const std::string_view line = FLines[FNext++];
      Serve(line);
      Checkpoint(line);
    }
    // What the last dialogs left in the queue.
    app->ProcessMessages();
    if (!Forms::Screen()->Forms().empty())
      Fail("a form still shows after the run", "(end)", Forms::Screen()->Forms().back()->Name());
    FSession.reset();
    app->OnInputWanted = nullptr;
    app->OnException = nullptr;
    Controls::SetWidgetset(nullptr);
  }

 private:
  // The next request, asked for by a modal loop that is idle.
  void Feed() {
    Checkpoint(FNext ? FLines[FNext - 1] : "(start)");
    if (FNext < FLines.size()) {
      Serve(FLines[FNext++]);
    } else if (Forms::TCustomForm* dialog = Ide::Web::TWebSession::Dialog()) {
      dialog->SetModalResult(Controls::mrCancel);
    } else if (++FIdleWithout > 1000) {
      Fail("a message loop goes on with no dialog to cancel and no request left", "(end)");
    }
    // Wakes the loop, also when the request posted nothing.
    Windows::PostMessage(0, Windows::WM_NULL, 0, 0);
  }

  void Serve(std::string_view line) {
    if (line.empty() || line[0] == '#') return;
    TRequest request = ParseRequest(line);
    Rewrite(request);
    if (Trace()) fprintf(stderr, "> %s %s\n", request.Input ? "input" : "command", Dump(request.Body).c_str());
    TAnswer answer;
    try {
      answer = request.Input ? FSession->Input(request.Body) : FSession->Command(request.Body);
    } catch (const std::exception& e) {
      Fail("an exception left the session", line, e.what());
    } catch (...) {
      Fail("an exception left the session", line);
    }
    if (Trace()) fprintf(stderr, "< %d %s\n", answer.Status, Dump(answer.Body).c_str());
    Check(answer, line);
  }

  void Rewrite(TRequest& request) {
    TJson& body = request.Body;
    if (request.Input) {
      auto form = body.find("form");
      if (form != body.end() && form->is_number_integer() && form->get<std::int64_t>() >= 0 &&
          form->get<std::int64_t>() < 16) {
        const auto& shown = Forms::Screen()->Forms();
        const auto place = static_cast<std::size_t>(form->get<std::int64_t>());
        if (place < shown.size()) *form = Ide::Web::FormId(*shown[shown.size() - 1 - place]);
      }
      return;
    }
    for (const char* field : {"file", "path"}) {
      auto file = body.find(field);
      if (file != body.end() && file->is_string() && !file->get_ref<const std::string&>().empty()) {
        if (!FFolder) FFolder.emplace("fuzz-session");
        *file = FFolder->FileFor(file->get_ref<const std::string&>());
      }
    }
  }

  void Check(const TAnswer& answer, std::string_view line) {
    if (!answer.Body.is_object()) Fail("an answer is not an object", line, Dump(answer.Body));
    if (answer.Status == 200) {
      if (answer.Body.contains("error")) Fail("an answer of 200 carries an error", line, Dump(answer.Body));
      if (auto name = answer.Body.find("name"); name != answer.Body.end() && !name->is_string())
        Fail("a placed component's name is not a string", line, Dump(answer.Body));
      return;
    }
    if (answer.Status < 400 || answer.Status >= 500)
      Fail("an answer's status is " + std::to_string(answer.Status), line, Dump(answer.Body));
    auto error = answer.Body.find("error");
    if (error == answer.Body.end() || !error->is_string() || error->get_ref<const std::string&>().empty())
      Fail("a refusal without an error message", line, Dump(answer.Body));
    FRefused = true;
  }

  // The state as the host would publish it now; it must be JSON, and the
  // same as before when the last request was refused.
  void Checkpoint(std::string_view line) {
    std::string state;
    try {
      Ide::Web::TImageCollector images(FImages);
      state = FSession->State(images, FWidgetset.PlayedSounds());
      FImages.Replace(images.Take());
    } catch (const std::exception& e) {
      Fail("the state could not be built", line, e.what());
    } catch (...) {
      Fail("the state could not be built", line);
    }
    if (state == FState) {
      FRefused = false;
      return;
    }
    if (FRefused) Fail("a refused request changed the state", line, FState + "\n  " + state);
    if (!nlohmann::json::accept(state)) Fail("the state is not JSON", line, state);
    FRefused = false;
    FState = std::move(state);
  }

  std::vector<std::string_view> FLines;
  std::size_t FNext = 0;
  int FIdleWithout = 0;
  bool FRefused = false;
  std::string FState;
  std::optional<Fuzz::TRunFolder> FFolder;
  Ide::Web::TBrowserWidgetset FWidgetset;
  Ide::Web::TBlobStore FPaletteBitmaps, FImages;
  std::unique_ptr<Ide::Web::TWebSession> FSession;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < input.size();) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    std::string_view line = input.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  TRun(std::move(lines)).Go();
  return 0;
}
