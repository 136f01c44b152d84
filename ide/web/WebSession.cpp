#include "ide/web/WebSession.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "ide/DialogControls.h"
#include "ide/web/JsonWriter.h"
#include "ide/web/WebState.h"
#include "rtl/Packages.h"
#include "vcl/Forms.h"

namespace Ide::Web {

using namespace SysUtils;
using Classes::TComponent;
using Controls::TControl;

namespace {

// A request refused as it stands; nothing has changed.
class TRefused : public std::runtime_error {
 public:
  TRefused(int status, const std::string& message, TJson fields = TJson::object())
      : std::runtime_error(message), Status(status), Fields(std::move(fields)) {}
  int Status;
  // Said beside the error, for the page to act on (an error's line).
  TJson Fields;
};

// The reference points into r, so it is valid only as long as the request's JSON is. A missing
// field and one of another type are refused alike.
const String& StringField(const TJson& r, const char* name) {
  auto it = r.find(name);
  if (it == r.end() || !it->is_string()) throw TRefused(400, SysUtils::Format("\"%s\" must be a string", {name}));
  return it->get_ref<const String&>();
}

// Refuses what would not fit instead of converting it: 9223372036854775808 gives a 400 rather than
// a negative number. 1.0 is refused too, since the parser keeps it as a floating-point number.
std::int64_t IntField(const TJson& r, const char* name) {
  auto it = r.find(name);
  // Integers beyond the signed range parse as unsigned.
  if (it == r.end() || !it->is_number_integer() ||
      (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)))
    throw TRefused(400, SysUtils::Format("\"%s\" must be an integer", {name}));
  return it->get<std::int64_t>();
}

// RTLD_NOLOAD makes dlopen return a handle only for a library that is already in the process, and
// loads nothing. The handle counts as a reference, so dlclose must give it back, or the library
// would stay loaded after its last real user.
bool IsLoaded(const String& file) {
  void* handle = dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

// Finds the folder through an address: the module that holds FindPackageFile, then that module's
// file, then its parent folder. The working directory plays no part.
String PackageFolder() {
  const String rtl = System::ModuleFileName(System::InstanceOfAddress(reinterpret_cast<const void*>(&FindPackageFile)));
  return std::filesystem::path(rtl).parent_path().string();
}

// Key names as the page sends them. Letters and digits use their ASCII code as key code, so "A" is
// 65 and "7" is 55. Lower-case letters are not in the map, and Input refuses them as unknown keys.
// The map is built at the first call and kept.
const std::map<std::string, int>& KeyCodes() {
  static const std::map<std::string, int> codes = [] {
    std::map<std::string, int> m = {{"Enter", Controls::VK_RETURN},
                                    {"Escape", Controls::VK_ESCAPE},
                                    {"Tab", Controls::VK_TAB},
                                    {"Space", Controls::VK_SPACE},
                                    {"Left", Controls::VK_LEFT},
                                    {"Right", Controls::VK_RIGHT},
                                    {"Home", Controls::VK_HOME},
                                    {"End", Controls::VK_END},
                                    {"Backspace", Controls::VK_BACK},
                                    {"Delete", Controls::VK_DELETE}};
    for (char c = 'A'; c <= 'Z'; ++c) m[std::string(1, c)] = c;
    for (char c = '0'; c <= '9'; ++c) m[std::string(1, c)] = c;
    return m;
  }();
  return codes;
}

// Whether the text is exactly one character.
bool IsOneCharacter(const String& text) {
  // Text that is not valid UTF-8 does not survive the way to UTF-16 and back, so it is refused
  // before its units are counted.
  const std::u16string units = Utf8ToUtf16(text);
  if (Utf16ToUtf8(units) != text) return false;
  // A character beyond U+FFFF takes two units, a high surrogate first, so an emoji of one code
  // point passes. "ab" has two units without a surrogate and fails, as does a letter followed by a
  // separate combining accent; an empty text has no unit.
  const bool pair = units.size() == 2 && units[0] >= 0xD800 && units[0] < 0xDC00;
  return units.size() == 1 || pair;
}

}  // namespace

// The designed form, telling the session when an editor reports a change.
class TWebSession::TFormDesigner : public TDesigner {
 public:
  // The session passes its FInspectorStale as the flag, so a change that an editor reports outside
  // a command also makes the next UpdateState write the inspector again. The reference must stay
  // valid as long as the designer lives.
  TFormDesigner(const TPalette& palette, bool& changed) : TDesigner(palette), FChanged(changed) {}
  void Modified() override {
    TDesigner::Modified();
    FChanged = true;
  }

 private:
  bool& FChanged;
};

TWebSession::TWebSession(TBlobStore& paletteBitmaps, const String& recentFiles)
    : FPackages(FPalette),
      FDesigner(std::make_unique<TFormDesigner>(FPalette, FInspectorStale)),
      FPaletteBitmaps(paletteBitmaps),
      FRecent(recentFiles) {
  // Deletes the components that come from the module of the package. The callback reads FDesigner
  // when it is called, so it keeps working after New has put another designer in its place.
  FPackages.OnRemoving = [this](const TInstalledPackage& pkg) { FDesigner->DeletePackageComponents({pkg.Module}); };
  PackagesChanged();
}

// The packages go in the destructor's body, before any member is destroyed, so the OnRemoving
// callback still finds a living designer.
TWebSession::~TWebSession() { FPackages.UninstallAll(); }

void TWebSession::InstallAtStart(const std::vector<String>& packages, std::ostream& log) {
  for (const String& name : packages) {
    // A package whose file is not found is skipped without a message.
    if (FindPackageFile(name).empty()) continue;
    // One package that fails does not stop those after it: its exception becomes a message on the
    // page and a line in the log.
    try {
      FPackages.Install(name);
    } catch (...) {
      TJson e = ShowCurrentException();
      log << "zarvo-ide: " << e["class"].get<String>() << ": " << e["message"].get<String>() << "\n";
    }
  }
  // Once for all packages, since it reads every palette bitmap and the whole package folder again.
  PackagesChanged();
}

// Opened runs only after Load has returned, so a file that does not load leaves FFile and the
// recent files as they were. The error goes to the page and the log, and the start goes on.
void TWebSession::OpenAtStart(const String& file, std::ostream& log) {
  try {
    FDesigner->Load(file);
    Opened(file);
  } catch (...) {
    TJson e = ShowCurrentException();
    log << "zarvo-ide: " << e["class"].get<String>() << ": " << e["message"].get<String>() << "\n";
  }
}

void TWebSession::KeepRecoveryIn(const String& folder, std::function<void()> wake, std::ostream& log) {
  FRecoveryWriter.reset();
  FRecovery = std::make_unique<TRecoveryStore>(folder);
  if (!FRecovery->Enabled()) return;
  FOffered = FRecovery->Claim();
  for (const TRecoveryCopy& copy : FOffered)
    log << "zarvo-ide: unsaved work of " << (copy.File.empty() ? String("a new form") : copy.File)
        << " was kept (" << FRecovery->Folder() << "/" << copy.Id << "); the page offers to restore it\n";
  FRecoveryWriter = std::make_unique<TRecoveryWriter>(*FRecovery, std::move(wake));
  FRecoveryRevision = FDesigner->Revision();
}

bool TWebSession::KeepRecovery(std::ostream& log) {
  if (!FRecoveryWriter) return false;
  bool changed = false;
  if (std::optional<String> error = FRecoveryWriter->TakeError()) {
    log << "zarvo-ide: " << *error << "\n";
    ShowMessage("EOSError", *error + ". The designer goes on, but a crash would lose the unsaved changes.");
    changed = true;
  }
  const std::uint64_t revision = FDesigner->Revision();
  if (!FDesigner->IsModified()) {
    // Saved, or its changes discarded: nothing to keep.
    if (FRecoveryKept) FRecoveryWriter->Remove();
    FRecoveryKept = false;
    FRecoveryRevision = revision;
    return changed;
  }
  if (revision != FRecoveryRevision || !FRecoveryKept) {
    FRecoveryRevision = revision;
    FRecoveryKept = true;
    FRecoveryWriter->Changed();
  }
  // The text is taken when the copy is due, not at each change: several
  // changes within the delay cost one snapshot.
  if (FRecoveryWriter->Due()) FRecoveryWriter->Submit(FDesigner->Document().Write(), FFile);
  return changed;
}

std::optional<String> TWebSession::FlushRecovery() {
  if (!FRecoveryWriter || !FDesigner->IsModified()) return std::nullopt;
  return FRecoveryWriter->Flush(FDesigner->Document().Write(), FFile);
}

std::vector<TRecoveryCopy>::iterator TWebSession::OfferedCopy(const TJson& r) {
  const String& id = StringField(r, "id");
  auto it = std::find_if(FOffered.begin(), FOffered.end(), [&](const TRecoveryCopy& c) { return c.Id == id; });
  if (it == FOffered.end()) throw TRefused(404, "no kept work " + Excerpt(id));
  return it;
}

TJson TWebSession::RecoveryRestore(const TJson& r) {
  auto it = OfferedCopy(r);
  // The form's own unsaved changes are not given up unasked.
  if (FDesigner->IsModified()) throw TRefused(409, "the form has unsaved changes: save them or discard them first");
  FLastSet.reset();
  FDesigner->LoadBytes(it->Form);
  // Unsaved until saved, and a save goes to the form's file.
  FDesigner->Modified();
  FFile = it->File;
  FComponentsStale = true;
  TRecoveryCopy copy = std::move(*it);
  FOffered.erase(it);
  // This designer's copy first: the old one goes only once the work is on
  // disk again (else it stays, to be offered at the next start).
  FRecoveryRevision = FDesigner->Revision();
  try {
    if (FRecoveryWriter) {
      FRecoveryKept = true;
      FRecoveryWriter->Flush(FDesigner->Document().Write(), FFile);
    }
    FRecovery->Discard(copy.Id);
  } catch (...) {
    FRecovery->Release(copy.Id);
    throw;
  }
  return TJson::object();
}

TJson TWebSession::RecoveryDiscard(const TJson& r) {
  auto it = OfferedCopy(r);
  FRecovery->Discard(it->Id);
  FOffered.erase(it);
  return TJson::object();
}

void TWebSession::Opened(const String& file) {
  FFile = file;
  FComponentsStale = true;
  FCarriedStale = true;
  FFormSelected = false;
  ++FOpened;
  FRecent.Add(file);
}

// Keeps at most kMaxMessages messages, besides a notice that counts the dropped ones and stands
// first. With a limit of 3 and messages 1, 2 and 3 on show, a new message 4 removes message 1 and
// the notice gets ID 5: the list is 5, 2, 3, 4. A further message 6 removes 2, and the notice
// comes back as 7: 7, 3, 4, 6. IDs are therefore unique but not in rising order.
void TWebSession::ShowMessage(const String& className, const String& text) {
  FMessages.push_back({FNextMessage++, className, text});
  // The index of the oldest real message, 1 behind a notice and 0 without one. It is taken before
  // FDropped grows, because it also decides below whether the notice is inserted or replaced.
  const std::size_t first = FDropped > 0 ? 1 : 0;
  if (FMessages.size() - first <= kMaxMessages) return;
  FMessages.erase(FMessages.begin() + static_cast<std::ptrdiff_t>(first));
  ++FDropped;
  // A new ID, so that the page draws the new count.
  TMessage notice{FNextMessage++, kDroppedClass,
                  FDropped == 1 ? String("1 earlier message was dropped")
                                : Format("%d earlier messages were dropped", {FDropped})};
  if (first == 0)
    FMessages.insert(FMessages.begin(), std::move(notice));
  else
    FMessages.front() = std::move(notice);
}

// To be called inside a catch block only: it throws the current exception again to sort it by
// type, and a rethrow with none in flight ends the program. std::bad_alloc derives from
// std::exception, so its handler has to come first.
TJson TWebSession::ShowCurrentException() {
  String cls, text;
  try {
    throw;
  } catch (const Exception& e) {
    cls = e.ClassName(), text = e.Message();
  } catch (const std::bad_alloc&) {
    cls = "EOutOfMemory", text = "Out of memory";
  } catch (const std::exception& e) {
    cls = "Exception", text = e.what();
  } catch (...) {
    cls = "Exception", text = "Unknown exception";
  }
  ShowMessage(cls, text);
  return {{"class", cls}, {"message", text}};
}

// Null when no form is active or the active one is not modal; a window that is not modal therefore
// does not keep commands from running.
Forms::TCustomForm* TWebSession::Dialog() {
  Forms::TCustomForm* form = Forms::Screen()->ActiveForm();
  return form && form->IsModal() ? form : nullptr;
}

void TWebSession::PackagesChanged() {
  // Classes may have left, and their records' addresses be taken again.
  FCollectionProps.clear();
  FComponentsStale = true;
  // Which carried objects' classes are installed.
  FCarriedStale = true;
  TJsonWriter pages;
  pages.Array();
  std::map<std::string, TBlob> bitmaps;
  for (const TPalettePage& page : FPalette.Pages()) {
    pages.Object().Field("page", page.Name).Key("classes").Array();
    for (const TPaletteEntry& entry : page.Classes) {
      const String name = entry.Class->Name;
      String url;
      try {
        if (auto dib = System::FindModuleResource(entry.Package, System::RT_BITMAP, UpperCase(name))) {
          bitmaps[name] = std::make_shared<const std::string>(BmpFileOfDib(*dib));
          url = "/api/bitmap/" + name;
        }
      } catch (const Exception&) {
        // A damaged bitmap: the class shows without one.
      }
      pages.Object().Field("name", name).TextOrNull("bitmap", url).End();
    }
    pages.End().End();
  }
  FPaletteState = pages.End().Take();
  FPaletteBitmaps.Replace(std::move(bitmaps));
  RescanAvailable();
}

void TWebSession::RescanAvailable() {
  FAvailable.clear();
  std::error_code error;
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(PackageFolder(), error)) {
    const std::filesystem::path& path = entry.path();
    if (path.extension() != ".so" || !entry.is_regular_file(error)) continue;
    TPackageInfo info;
    try {
      info = ReadPackageInfoOfFile(path.string());
    } catch (const Exception&) {
      continue;
    }
    // Only packages with pfDesignOnly are listed. Since Install takes no name from outside this
    // list, the flag also decides what the page can install.
    if (!(info.Flags & pfDesignOnly)) continue;
    // Loaded but not installed: the host's own design-time interface.
    if (!FPackages.Find(info.Name) && IsLoaded(path.string())) continue;
    FAvailable.push_back({info.Name, path.filename().string()});
  }
  // A folder is read in no particular order, so the list is sorted to stay the same from one scan
  // to the next; otherwise the page would get a changed part for nothing.
  std::sort(FAvailable.begin(), FAvailable.end(),
            [](const TAvailable& a, const TAvailable& b) { return CompareText(a.Name, b.Name) < 0; });
}

// Never returns null: a name that the form does not have ends the request with a 404.
TComponent* TWebSession::Component(const TJson& r, const char* field) const {
  const String& name = StringField(r, field);
  TComponent* c = FDesigner->Find(name);
  if (!c) throw TRefused(404, "no component " + Excerpt(name));
  return c;
}

// One bad name refuses the whole list, before the caller has changed anything. The names A, B, A
// give A, B. An empty array gives an empty list, which Select passes on and which Set and Delete
// refuse.
std::vector<TComponent*> TWebSession::Components(const TJson& r, const char* field) const {
  auto it = r.find(field);
  const std::string names = SysUtils::Format("\"%s\" must be a list of names", {field});
  if (it == r.end() || !it->is_array()) throw TRefused(400, names);
  // A name given twice counts once, where first given; a set keeps that
  // linear however many names a band or Select All sends.
  std::vector<TComponent*> components;
  std::unordered_set<TComponent*> seen;
  for (const TJson& name : *it) {
    if (!name.is_string()) throw TRefused(400, names);
    TComponent* c = FDesigner->Find(name.get_ref<const String&>());
    if (!c) throw TRefused(404, "no component " + Excerpt(name.get_ref<const String&>()));
    if (seen.insert(c).second) components.push_back(c);
  }
  return components;
}

bool TWebSession::NamesSelection(const TJson& r) const {
  auto it = r.find("selection");
  if (it == r.end()) return false;
  if (!it->is_number_unsigned() || it->get<std::uint64_t>() > FPublishedVersion)
    throw TRefused(400, "\"selection\" must be the version of a state, up to " + std::to_string(FPublishedVersion));
  const std::uint64_t version = it->get<std::uint64_t>();
  // A change not published yet (an editor's SelectComponent) counts too.
  if (FSelectionVersion > version || SelectionText() != FParts[spSelection])
    throw TRefused(409, "the selection has changed since version " + std::to_string(version) +
                            "; nothing was done");
  return true;
}

std::vector<TComponent*> TWebSession::Targets(const TJson& r, const char* list, const char* one) const {
  std::vector<TComponent*> components;
  if (NamesSelection(r)) {
    if (r.contains(list) || r.contains(one))
      throw TRefused(400, SysUtils::Format("\"selection\" goes without \"%s\" and \"%s\"", {list, one}));
    components = FDesigner->Selection();
    if (components.empty()) throw TRefused(400, "the selection is empty");
    return components;
  }
  components = r.contains(list) ? Components(r, list) : std::vector<TComponent*>{Component(r, one)};
  if (components.empty()) throw TRefused(400, SysUtils::Format("\"%s\" must name a component", {list}));
  return components;
}

std::string TWebSession::SelectionText() const {
  TJsonWriter selection;
  selection.Array();
  for (TComponent* c : FDesigner->Selection()) selection.String(c->Name());
  return selection.End().Take();
}

void TWebSession::Published(std::uint64_t version, std::uint32_t changed) {
  FPublishedVersion = version;
  if ((changed & (1u << spSelection)) || FSelectionVersion == UINT64_MAX) FSelectionVersion = version;
}

TAnswer TWebSession::Command(const TJson& r) {
  static const std::map<std::string, TCommand> commands = {
      {"place", &TWebSession::Place},
      {"select", &TWebSession::Select},
      {"set", &TWebSession::Set},
      {"edit", &TWebSession::Edit},
      {"verb", &TWebSession::Verb},
      {"dblclick", &TWebSession::DoubleClick},
      {"delete", &TWebSession::Delete},
      {"save", &TWebSession::Save},
      {"open", &TWebSession::Open},
      {"new", &TWebSession::New},
      {"install", &TWebSession::Install},
      {"uninstall", &TWebSession::Uninstall},
      {"uninstall-plan", &TWebSession::UninstallPlan},
      {"dismiss", &TWebSession::Dismiss},
      {"undo", &TWebSession::Undo},
      {"redo", &TWebSession::Redo},
      {"form-text", &TWebSession::FormText},
      {"apply-form-text", &TWebSession::ApplyFormText},
      {"copy", &TWebSession::Copy},
      {"cut", &TWebSession::Cut},
      {"paste", &TWebSession::Paste},
      {"duplicate", &TWebSession::Duplicate},
      {"move", &TWebSession::Move},
      {"files", &TWebSession::Files},
      {"make-folder", &TWebSession::MakeFolder},
      {"rename-form", &TWebSession::RenameForm},
      {"recovery-restore", &TWebSession::RecoveryRestore},
      {"recovery-discard", &TWebSession::RecoveryDiscard},
  };
  try {
    const String& name = StringField(r, "cmd");
    auto it = commands.find(name);
    if (it == commands.end()) throw TRefused(400, "unknown command " + Excerpt(name));
    // Message boxes belong to the page; the designer's state does not matter.
    if (it->second == &TWebSession::Dismiss) return {200, Dismiss(r)};
    if (Dialog()) throw TRefused(409, "a dialog is open");
    if (FBusy) throw TRefused(409, "the designer is busy");
    ++FBusy;
    FInspectorStale = true;
    // Again when it ends: a dialog it opened may have shown a state
    // meanwhile. (The components' entries follow what the designer reports
    // touched, whenever that was.)
    struct TDone {
      TWebSession& Session;
      ~TDone() {
        --Session.FBusy;
        Session.FInspectorStale = true;
      }
    } done{*this};
    try {
      return {200, (this->*it->second)(r)};
    } catch (const TRefused&) {
      throw;
    } catch (...) {
      return {200, {{"exception", ShowCurrentException()}}};
    }
  } catch (const TRefused& e) {
    TAnswer answer = ErrorAnswer(e.Status, e.what());
    answer.Body.update(e.Fields);
    return answer;
  }
}

TJson TWebSession::Place(const TJson& r) {
  const String& cls = StringField(r, "class");
  const String name = r.contains("name") ? StringField(r, "name") : String();
  std::optional<TDesignPlace> at;
  if (r.contains("left") || r.contains("top")) {
    if (!r.contains("left") || !r.contains("top")) throw TRefused(400, "\"left\" and \"top\" go together");
    // Beyond the int range is beyond the form; the designer clamps the rest.
    auto coordinate = [&](const char* field) {
      return static_cast<int>(std::clamp<std::int64_t>(IntField(r, field), -kMaxPlace, kMaxPlace));
    };
    at = TDesignPlace{coordinate("left"), coordinate("top")};
  }
  if (!FPalette.Find(cls)) throw TRefused(404, "no class " + Excerpt(cls) + " on the palette");
  FLastSet.reset();
  return {{"name", FDesigner->Place(cls, name, at)->Name()}};
}

TJson TWebSession::Select(const TJson& r) {
  // The form itself: its inspector shows its name and its own properties.
  if (auto form = r.find("form"); form != r.end()) {
    if (!form->is_boolean() || !form->get<bool>() || r.contains("names") || r.contains("all"))
      throw TRefused(400, "\"form\" must be true, without \"names\" or \"all\"");
    FDesigner->Select({});
    FFormSelected = true;
    return TJson::object();
  }
  // Every component, in the form's order: Select All on a form whose names
  // would not fit in a request.
  if (auto all = r.find("all"); all != r.end()) {
    if (!all->is_boolean() || !all->get<bool>() || r.contains("names"))
      throw TRefused(400, "\"all\" must be true, without \"names\"");
    TComponent* root = FDesigner->GetRoot();
    std::vector<TComponent*> selection;
    selection.reserve(root->ComponentCount());
    for (int i = 0; i < root->ComponentCount(); ++i) selection.push_back(root->Components(i));
    FDesigner->Select(selection);
    FFormSelected = false;
    return TJson::object();
  }
  // The selection changed by a few: Ctrl+click or a band on a selection
  // of any size.
  if (NamesSelection(r)) {
    if (r.contains("names")) throw TRefused(400, "\"selection\" goes with \"add\" and \"remove\", without \"names\"");
    const std::vector<TComponent*> add = r.contains("add") ? Components(r, "add") : std::vector<TComponent*>{};
    const std::vector<TComponent*> remove =
        r.contains("remove") ? Components(r, "remove") : std::vector<TComponent*>{};
    const std::unordered_set<TComponent*> gone(remove.begin(), remove.end());
    std::vector<TComponent*> selection;
    selection.reserve(FDesigner->Selection().size() + add.size());
    for (TComponent* c : FDesigner->Selection())
      if (!gone.count(c)) selection.push_back(c);
    for (TComponent* c : add)
      if (!gone.count(c)) selection.push_back(c);
    FDesigner->Select(selection);
    return TJson::object();
  }
  FDesigner->Select(Components(r, "names"));
  FFormSelected = false;
  return TJson::object();
}

TJson TWebSession::RenameForm(const TJson& r) {
  const String& name = StringField(r, "name");
  FLastSet.reset();
  FDesigner->RenameForm(name);
  return TJson::object();
}

TJson TWebSession::Set(const TJson& r) {
  // Several components as the multi-selection's row sets them, one step.
  const String& prop = StringField(r, "property");
  const String& value = StringField(r, "value");
  const std::vector<TComponent*> components = Targets(r, "components", "component");
  for (TComponent* c : components)
    if (!FDesigner->HasProperty(c, prop)) throw TRefused(404, Excerpt(c->Name()) + " has no property " + Excerpt(prop));
  FLastSet.reset();
  FDesigner->SetValue(components, prop, value);
  TComponent* first = components.front();
  const String shown = FDesigner->GetValue(first, prop);
  if (shown != value) FLastSet = TLastSet{first->Name(), prop, value, shown};
  return TJson::object();
}

TJson TWebSession::Edit(const TJson& r) {
  TComponent* c = Component(r, "component");
  const String& prop = StringField(r, "property");
  if (!FDesigner->HasProperty(c, prop)) throw TRefused(404, Excerpt(c->Name()) + " has no property " + Excerpt(prop));
  FDesigner->Edit(c, prop);
  return TJson::object();
}

TJson TWebSession::Verb(const TJson& r) {
  TComponent* c = Component(r, "component");
  const std::int64_t index = IntField(r, "index");
  // Compared in 64 bits before the cast to int below: 4294967296 is refused here, where the cast
  // would have cut it to verb 0. The test for negative numbers comes first, as the unsigned cast
  // would hide them.
  if (index < 0 || static_cast<std::uint64_t>(index) >= FDesigner->Verbs(c).size())
    throw TRefused(404, Excerpt(c->Name()) + " has no verb " + IntToStr(index));
  FDesigner->ExecuteVerb(c, static_cast<int>(index));
  return TJson::object();
}

TJson TWebSession::DoubleClick(const TJson& r) {
  FDesigner->DoubleClick(Component(r, "component"));
  return TJson::object();
}

TJson TWebSession::Delete(const TJson& r) {
  // Several components as the selection's Delete removes them, one step.
  const std::vector<TComponent*> components = Targets(r, "components", "component");
  FLastSet.reset();
  FDesigner->Delete(components);
  return TJson::object();
}

// Without "file" it saves to FFile, which is empty for a new form, hence the refusal. FFile and
// the recent files change only after the designer has saved, so a failed save keeps the old name.
TJson TWebSession::Save(const TJson& r) {
  const String file = r.contains("file") ? StringField(r, "file") : FFile;
  if (file.empty()) throw TRefused(400, "no file to save to");
  FDesigner->Save(file);
  FFile = file;
  FRecent.Add(file);
  return TJson::object();
}

TJson TWebSession::Open(const TJson& r) {
  const String& file = StringField(r, "file");
  std::error_code error;
  // With the error code exists does not throw; a path that cannot be looked up counts as missing.
  if (file.empty() || !std::filesystem::exists(file, error)) throw TRefused(404, "no file " + Excerpt(file));
  FLastSet.reset();
  FDesigner->Load(file);
  Opened(file);
  return TJson::object();
}

TJson TWebSession::New(const TJson&) {
  FLastSet.reset();
  FDesigner = std::make_unique<TFormDesigner>(FPalette, FInspectorStale);
  FFile.clear();
  FComponentsStale = true;
  FCarriedStale = true;
  FFormSelected = false;
  ++FOpened;
  return TJson::object();
}

// An undo or redo that installed or uninstalled packages (an uninstall's
// step) brings the palette and the package lists up to date, however it ends.
struct TWebSession::TPackagesMoved {
  TWebSession& Session;
  explicit TPackagesMoved(TWebSession& session) : Session(session) { Session.FPackagesMoved = false; }
  ~TPackagesMoved() {
    if (Session.FPackagesMoved) Session.PackagesChanged();
    Session.FPackagesMoved = false;
  }
};

TJson TWebSession::Install(const TJson& r) {
  const String& name = StringField(r, "package");
  // Only a package of the last scan can be installed. Names are compared without regard to letter
  // case, and the spelling of the list is the one passed on.
  auto it =
      std::find_if(FAvailable.begin(), FAvailable.end(), [&](const TAvailable& a) { return SameText(a.Name, name); });
  if (it == FAvailable.end()) throw TRefused(404, "no design package " + Excerpt(name));
  // Its destructor runs when Install raises too, so the palette shows whatever is installed at
  // that moment.
  struct TRefresh {
    TWebSession& Session;
    ~TRefresh() { Session.PackagesChanged(); }
  } refresh{*this};
  // The iterator points into FAvailable, which PackagesChanged clears. The refresh must therefore
  // stay behind this last use, as the destructor does.
  FPackages.Install(it->Name);
  return TJson::object();
}

TJson TWebSession::Uninstall(const TJson& r) {
  const String& name = StringField(r, "package");
  if (!FPackages.Find(name)) throw TRefused(404, "no installed package " + Excerpt(name));
  FLastSet.reset();
  struct TRefresh {
    TWebSession& Session;
    ~TRefresh() { Session.PackagesChanged(); }
  } refresh{*this};
  // Every package that goes takes its components in one undo step.
  std::vector<System::HMODULE> going;
  for (const TInstalledPackage* p : FPackages.UninstallPlan(name)) going.push_back(p->Module);
  // Undo installs them again and redo uninstalls them, in the same step.
  TPackageList::TUndoable undoable = FPackages.UndoableUninstall(name, [this] { FPackagesMoved = true; });
  FDesigner->DeletePackageComponents(going, {std::move(undoable.Reinstall), std::move(undoable.Uninstall)});
  FPackages.Uninstall(name);
  return TJson::object();
}

TJson TWebSession::UninstallPlan(const TJson& r) {
  const String& name = StringField(r, "package");
  const std::vector<const TInstalledPackage*> plan = FPackages.UninstallPlan(name);
  if (plan.empty()) throw TRefused(404, "no installed package " + Excerpt(name));
  TJson names = TJson::array();
  std::vector<System::HMODULE> modules;
  for (const TInstalledPackage* p : plan) {
    names.push_back(p->Name);
    modules.push_back(p->Module);
  }
  const std::vector<TComponent*> going = FDesigner->PackageComponents(modules);
  // The question names the first few; the count says how many more.
  TJson first = TJson::array();
  for (std::size_t i = 0; i < going.size() && i < kNamedComponents; ++i) first.push_back(going[i]->Name());
  return {{"packages", names}, {"components", static_cast<std::int64_t>(going.size())}, {"names", std::move(first)}};
}

TJson TWebSession::Undo(const TJson&) {
  FLastSet.reset();
  TPackagesMoved moved{*this};
  FDesigner->Undo();
  return TJson::object();
}

TJson TWebSession::Redo(const TJson&) {
  FLastSet.reset();
  TPackagesMoved moved{*this};
  FDesigner->Redo();
  return TJson::object();
}

TJson TWebSession::FormText(const TJson&) {
  String text = FDesigner->FormText();
  // Applying it must fit in a request: what JSON makes of it, with room
  // for the command around it.
  const std::size_t size = TJsonWriter().String(text).Take().size() + 64;
  if (size > kMaxRequestBody)
    throw TRefused(413, SysUtils::Format("the form's text (%d bytes) is too big to edit as text: at most about %d KiB",
                                         {static_cast<int>(text.size()), static_cast<int>(kMaxRequestBody >> 10)}),
                   {{"bytes", text.size()}});
  return {{"text", std::move(text)}};
}

TJson TWebSession::ApplyFormText(const TJson& r) {
  const String& text = StringField(r, "text");
  FLastSet.reset();
  try {
    FDesigner->ApplyFormText(text);
  } catch (const EFormFileError& e) {
    // The editor puts its caret on the line: an error that names none
    // (what a binary form cannot hold) is the text's as a whole.
    std::string_view message = e.Message();
    TJson fields = TJson::object();
    if (message.starts_with("line ")) {
      std::int64_t line = 0;
      std::size_t i = 5;
      while (i < message.size() && message[i] >= '0' && message[i] <= '9' && line < (1 << 30))
        line = line * 10 + (message[i++] - '0');
      if (i > 5) fields["line"] = line;
    }
    throw TRefused(422, std::string(message), std::move(fields));
  }
  return TJson::object();
}

TJson TWebSession::Copy(const TJson& r) {
  NamesSelection(r);
  String text = FDesigner->CopyText();
  FDesigner->Copy();
  return {{"text", std::move(text)}};
}

TJson TWebSession::Cut(const TJson& r) {
  NamesSelection(r);
  String text = FDesigner->CopyText();
  FLastSet.reset();
  FDesigner->Cut();
  return {{"text", std::move(text)}};
}

namespace {

TJson NamesOf(const std::vector<TComponent*>& components) {
  TJson names = TJson::array();
  for (TComponent* c : components) names.push_back(c->Name());
  return names;
}

}  // namespace

TJson TWebSession::Paste(const TJson& r) {
  // The page's paste brings the browser's clipboard; without it, the
  // designer's own.
  const bool given = r.contains("text");
  // An empty "text" counts as given, so an empty browser clipboard does not fall back to the
  // designer's own.
  const String text = given ? StringField(r, "text") : String();
  FLastSet.reset();
  return {{"names", NamesOf(given ? FDesigner->Paste(text) : FDesigner->PasteClipboard())}};
}

TJson TWebSession::Duplicate(const TJson& r) {
  NamesSelection(r);
  FLastSet.reset();
  return {{"names", NamesOf(FDesigner->Duplicate())}};
}

TJson TWebSession::Move(const TJson& r) {
  // Beyond the int range is beyond the form; the designer clamps the rest.
  auto coordinate = [](const TJson& move, const char* field) {
    return static_cast<int>(std::clamp<std::int64_t>(IntField(move, field), -kMaxPlace, kMaxPlace));
  };
  // The selection by so much: a drag of more components than a request
  // could name.
  if (r.contains("dx") || r.contains("dy")) {
    if (r.contains("moves")) throw TRefused(400, "\"dx\" and \"dy\" move the selection, without \"moves\"");
    NamesSelection(r);
    const int dx = coordinate(r, "dx"), dy = coordinate(r, "dy");
    std::vector<std::pair<TComponent*, TDesignPlace>> moves;
    moves.reserve(FDesigner->Selection().size());
    for (TComponent* c : FDesigner->Selection()) {
      const TDesignPlace p = FDesigner->PlaceOf(c);
      moves.push_back({c, {p.Left + dx, p.Top + dy}});
    }
    FDesigner->Move(moves);
    return TJson::object();
  }
  auto it = r.find("moves");
  const char* const shape = "\"moves\" must be a list of {\"component\",\"left\",\"top\"}";
  if (it == r.end() || !it->is_array()) throw TRefused(400, shape);
  std::vector<std::pair<TComponent*, TDesignPlace>> moves;
  moves.reserve(it->size());
  for (const TJson& move : *it) {
    if (!move.is_object()) throw TRefused(400, shape);
    TComponent* c = Component(move, "component");
    moves.push_back({c, {coordinate(move, "left"), coordinate(move, "top")}});
  }
  FDesigner->Move(moves);
  return TJson::object();
}

namespace {

// A folder's listing: folders, then form files, then other files.
enum TFileKind { fkDir, fkForm, fkFile };
// Indexed by TFileKind, so the names must stand in the order of the enum.
constexpr const char* kFileKindNames[] = {"dir", "form", "file"};

struct TFileEntry {
  std::string Name;
  TFileKind Kind;
};

// The name must be longer than the ending, so ".dfm" alone does not count as a form file.
bool EndsWithText(std::string_view name, std::string_view end) {
  return name.size() > end.size() && SameText(name.substr(name.size() - end.size()), end);
}

bool IsFormFileName(std::string_view name) { return EndsWithText(name, ".dfm") || EndsWithText(name, ".form"); }

// By kind, then by name with letter case ignored (ASCII), then byte by byte.
bool ListedBefore(const TFileEntry& a, const TFileEntry& b) {
  if (a.Kind != b.Kind) return a.Kind < b.Kind;
  const std::size_t n = std::min(a.Name.size(), b.Name.size());
  for (std::size_t i = 0; i < n; ++i) {
    // As unsigned bytes, so that names with UTF-8 characters outside ASCII sort after the ASCII
    // ones; a signed char would put them first.
    const unsigned char x = static_cast<unsigned char>(a.Name[i]), y = static_cast<unsigned char>(b.Name[i]);
    const int lx = x >= 'A' && x <= 'Z' ? x + 32 : x, ly = y >= 'A' && y <= 'Z' ? y + 32 : y;
    if (lx != ly) return lx < ly;
  }
  // Reached when the names agree up to the shorter one's end, but for letter case: "form" comes
  // before "form2". The last comparison puts "README" before "readme", so two different names are
  // never equal and the order does not depend on that of the folder.
  if (a.Name.size() != b.Name.size()) return a.Name.size() < b.Name.size();
  return a.Name < b.Name;
}

bool IsUtf8(const std::string& text) { return Utf16ToUtf8(Utf8ToUtf16(text)) == text; }

// Lets a unique_ptr close the folder on every way out of Files, the refusals after opening
// included.
struct TDirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

// The request's "name": one entry of a folder, never a path.
const String& NameField(const TJson& r) {
  const String& name = StringField(r, "name");
  if (name.empty() || name.find_first_of(String("/\0", 2)) != String::npos || name == "." || name == "..")
    throw TRefused(400, "\"name\" must be a file name without a folder");
  return name;
}

// A folder asked for, absolute and without a slash at its end.
String AbsoluteFolder(const std::filesystem::path& asked) {
  std::error_code error;
  String folder = std::filesystem::absolute(asked, error).lexically_normal().string();
  if (error) throw TRefused(404, "no folder " + Excerpt(asked.string(), 120));
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

DIR* OpenFolder(const String& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    const int e = errno;
    if (e == ENOENT || e == ENOTDIR) throw TRefused(404, "no folder " + Excerpt(folder, 120));
    throw TRefused(404, "cannot read the folder " + Excerpt(folder, 120) + ": " + std::strerror(e));
  }
  return dir;
}

}  // namespace

// Made in the folder that was asked, by the folder's own descriptor, so the
// name cannot lead anywhere else; a name that is there already (a link, a
// file, a hidden one) is refused, never reused. The mode is the system's
// (0777 under the user's umask), as any folder the user makes.
TJson TWebSession::MakeFolder(const TJson& r) {
  const String& path = StringField(r, "path");
  if (path.empty() || path.find('\0') != String::npos) throw TRefused(404, "no folder " + Excerpt(path, 120));
  const String& name = NameField(r);
  const String folder = AbsoluteFolder(path);
  std::unique_ptr<DIR, TDirCloser> dir(OpenFolder(folder));
  if (mkdirat(dirfd(dir.get()), name.c_str(), 0777) != 0) {
    const int e = errno;
    const String made = (folder == "/" ? folder : folder + "/") + name;
    if (e == EEXIST) throw TRefused(409, Excerpt(made, 120) + " already exists");
    throw TRefused(409, "cannot make the folder " + Excerpt(made, 120) + ": " + std::strerror(e));
  }
  return {{"path", folder}, {"name", name}};
}

TJson TWebSession::Files(const TJson& r) {
  std::filesystem::path asked;
  if (r.contains("path")) {
    const String& path = StringField(r, "path");
    // The system would see a name only up to a NUL byte: another folder.
    if (path.empty() || path.find('\0') != String::npos) throw TRefused(404, "no folder " + Excerpt(path, 120));
    asked = path;
  } else if (!FFile.empty()) {
    asked = std::filesystem::path(FFile).parent_path();
  }
  if (asked.empty()) asked = ".";
  std::optional<String> exists;
  if (r.contains("name")) exists = NameField(r);
  String folder = AbsoluteFolder(asked);
  std::unique_ptr<DIR, TDirCloser> dir(OpenFolder(folder));
  // The first kMaxFileEntries in listing order, kept in a heap whose top is
  // the last of them, so that a folder of any size costs that much memory.
  std::vector<TFileEntry> kept;
  std::int64_t more = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir.get());
    if (!entry && errno != 0)
      throw TRefused(404, "cannot read the folder " + Excerpt(folder, 120) + ": " + std::strerror(errno));
    if (!entry) break;
    std::string name = entry->d_name;
    if (name.front() == '.') continue;
    // A name that is not UTF-8 could not come back from the page as it is.
    if (!IsUtf8(name)) {
      ++more;
      continue;
    }
    bool isDir = entry->d_type == DT_DIR;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      // What a link leads to; a broken one, or a loop, is a file.
      struct stat st {};
      isDir = fstatat(dirfd(dir.get()), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    TFileEntry listed{std::move(name), isDir ? fkDir : IsFormFileName(entry->d_name) ? fkForm : fkFile};
    if (kept.size() < kMaxFileEntries) {
      kept.push_back(std::move(listed));
      std::push_heap(kept.begin(), kept.end(), ListedBefore);
      continue;
    }
    ++more;
    if (!ListedBefore(listed, kept.front())) continue;
    std::pop_heap(kept.begin(), kept.end(), ListedBefore);
    kept.back() = std::move(listed);
    std::push_heap(kept.begin(), kept.end(), ListedBefore);
  }
  std::sort_heap(kept.begin(), kept.end(), ListedBefore);
  TJson entries = TJson::array();
  for (const TFileEntry& e : kept) entries.push_back({{"name", e.Name}, {"kind", kFileKindNames[e.Kind]}});
  const std::filesystem::path parent = std::filesystem::path(folder).parent_path();
  TJson answer = {{"path", folder},
                  {"parent", folder == "/" ? TJson() : TJson(parent.string())},
                  {"entries", std::move(entries)},
                  {"more", more}};
  // Whether a save would replace something: asked of the folder itself,
  // since the listing leaves out hidden names and those past its limit.
  if (exists) {
    struct stat st {};
    answer["exists"] = fstatat(dirfd(dir.get()), exists->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    // And what it is, a link as what it leads to: a folder typed as a file
    // name is opened, not asked about.
    if (answer["exists"].get<bool>())
      answer["kind"] = fstatat(dirfd(dir.get()), exists->c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode) ? "dir" : "file";
  }
  return answer;
}

TJson TWebSession::Dismiss(const TJson& r) {
  const std::int64_t id = IntField(r, "id");
  auto it = std::find_if(FMessages.begin(), FMessages.end(), [&](const TMessage& m) { return m.Id == id; });
  if (it == FMessages.end()) throw TRefused(404, "no message " + IntToStr(id));
  // While FDropped is above zero the first message is the notice. Closing it starts the count
  // again, so that the next dropped message is reported as 1. The test needs the iterator and so
  // comes before the erase.
  if (FDropped > 0 && it == FMessages.begin()) FDropped = 0;
  FMessages.erase(it);
  return TJson::object();
}

TAnswer TWebSession::Input(const TJson& r) {
  try {
    const String& kind = StringField(r, "kind");
    static const char* const kinds[] = {"click", "choose", "char", "paste", "key", "focus", "close"};
    if (std::find(std::begin(kinds), std::end(kinds), kind) == std::end(kinds))
      throw TRefused(400, "unknown input kind " + Excerpt(kind));
    const std::int64_t formId = IntField(r, "form");
    Forms::TCustomForm* dialog = Dialog();
    if (!dialog) throw TRefused(409, "no dialog is open");
    if (formId != static_cast<std::int64_t>(FormId(*dialog))) {
      const auto& shown = Forms::Screen()->Forms();
      const bool exists = std::any_of(shown.begin(), shown.end(), [&](Forms::TCustomForm* f) {
        return static_cast<std::int64_t>(FormId(*f)) == formId;
      });
      throw TRefused(exists ? 409 : 404, exists ? "form " + IntToStr(formId) + " is not the topmost dialog"
                                                : "no form " + IntToStr(formId));
    }
    if (kind == "close") {
      Windows::PostMessage(dialog->Handle(), Windows::WM_CLOSE, 0, 0);
      return {};
    }
    TControl* control = nullptr;
    if (r.contains("control") || kind != "key") {
      const String& name = StringField(r, "control");
      control = FindControl(*dialog, name);
      if (!control) throw TRefused(404, "no control " + Excerpt(name) + " in the dialog");
      if (!control->IsShowing()) throw TRefused(409, Excerpt(control->Name()) + " is not showing");
    }
    // A mouse click on a control moves the focus to it first (where it takes focus).
    auto focusByClick = [control] {
      if (control->TakesFocusOnClick()) Controls::PostInput(control->Handle(), Controls::ZM_FOCUS);
    };
    if (kind == "click") {
      focusByClick();
      Controls::PostInput(control->Handle(), Controls::ZM_CLICK);
    } else if (kind == "choose") {
      const Classes::TStrings* rows = RowsOf(control);
      if (!rows) throw TRefused(409, Excerpt(control->Name()) + " has no rows");
      const std::int64_t row = IntField(r, "row");
      if (row < 0 || row >= rows->Count())
        throw TRefused(404, Excerpt(control->Name()) + " has no row " + IntToStr(row) + " (" + IntToStr(rows->Count()) +
                                " rows)");
      focusByClick();
      Controls::PostInput(control->Handle(), Controls::ZM_CHOOSE, static_cast<std::intptr_t>(row));
    } else if (kind == "char" || kind == "paste") {
      const String& text = StringField(r, "text");
      if (kind == "char" && !IsOneCharacter(text)) throw TRefused(400, "\"text\" must be one character");
      // A paste replaces the whole text, or with "selection" the selection.
      bool selection = false;
      if (auto it = r.find("selection"); kind == "paste" && it != r.end()) {
        if (!it->is_boolean()) throw TRefused(400, "\"selection\" must be a boolean");
        selection = it->get<bool>();
      }
      if (!TakesText(control)) throw TRefused(409, Excerpt(control->Name()) + " takes no text");
      focusByClick();
      if (kind == "paste") {
        Controls::PostInputText(control->Handle(), text, selection ? Controls::pasteSelection : Controls::pasteWhole);
      } else {
        Controls::PostTyped(control->Handle(), text);
      }
    } else if (kind == "key") {
      const String& key = StringField(r, "key");
      auto code = KeyCodes().find(key);
      if (code == KeyCodes().end()) throw TRefused(400, "unknown key " + Excerpt(key));
      unsigned shift = 0;
      if (auto it = r.find("shift"); it != r.end()) {
        if (!it->is_array()) throw TRefused(400, "\"shift\" must be a list");
        for (const TJson& s : *it) {
          if (s == "shift")
            shift |= Controls::ssShift;
          else if (s == "alt")
            shift |= Controls::ssAlt;
          else if (s == "ctrl")
            shift |= Controls::ssCtrl;
          else
            throw TRefused(400, "\"shift\" holds \"shift\", \"alt\" or \"ctrl\"");
        }
      }
      TControl* target = control;
      if (!target) target = dialog->FocusedControl() ? static_cast<TControl*>(dialog->FocusedControl()) : dialog;
      Controls::PostInput(target->Handle(), Controls::ZM_KEY, code->second, shift);
    } else {
      Controls::PostInput(control->Handle(), Controls::ZM_FOCUS);
    }
    return {};
  } catch (const TRefused& e) {
    TAnswer answer = ErrorAnswer(e.Status, e.what());
    answer.Body.update(e.Fields);
    return answer;
  }
}

void TWebSession::WriteInspector() {
  // What the editors show; one that raises shows nothing rather than
  // stopping the page.
  std::vector<TInspectorRow> rows;
  std::vector<String> verbs;
  try {
    if (FFormSelected) {
      // The form's name, which RenameForm sets, and its own properties as
      // its file holds them, which no editor of this designer knows.
      rows.push_back({"Name", FDesigner->FormName(), 0, {}});
      for (auto& [name, value] : FDesigner->FormProperties())
        rows.push_back({std::move(name), std::move(value), DesignIntf::paReadOnly, {}});
    } else {
      rows = FDesigner->Inspector();
      if (FDesigner->Selection().size() == 1) verbs = FDesigner->Verbs(FDesigner->Selection().front());
    }
  } catch (...) {
    rows.clear();
    verbs.clear();
  }
  TJsonWriter inspector;
  inspector.Array();
  for (const TInspectorRow& row : rows) {
    inspector.Object().Field("name", row.Name).Field("value", row.Value);
    inspector.Key("attributes").Array();
    const String names = DesignIntf::AttributeNames(row.Attributes);
    for (size_t start = 0; start < names.size();) {
      size_t end = names.find(", ", start);
      if (end == String::npos) end = names.size();
      inspector.String(std::string_view(names).substr(start, end - start));
      start = end + 2;
    }
    inspector.End().Field("readOnly", (row.Attributes & DesignIntf::paReadOnly) != 0);
    if (row.Mixed) inspector.Field("mixed", true);
    if (row.Attributes & DesignIntf::paValueList) {
      inspector.Key("values").Array();
      for (const String& value : row.Values) inspector.String(value);
      inspector.End();
    }
    inspector.End();
  }
  FInspectorState = inspector.End().Take();
  TJsonWriter captions;
  captions.Array();
  for (size_t i = 0; i < verbs.size(); ++i)
    captions.Object().Field("index", static_cast<std::int64_t>(i)).Field("caption", verbs[i]).End();
  FVerbsState = captions.End().Take();
  FInspectorStale = false;
}

void TWebSession::WriteCarried() {
  const std::vector<TDesigner::TCarriedObject> carried = FDesigner->Carried();
  // Where each is on the form: its own Left and Top and those of the
  // objects it is nested in (a designed component's: its place).
  std::vector<std::pair<std::int64_t, std::int64_t>> onForm(carried.size());
  TJsonWriter out;
  out.Array();
  for (std::size_t i = 0; i < carried.size(); ++i) {
    const TDesigner::TCarriedObject& o = carried[i];
    std::pair<std::int64_t, std::int64_t> origin{0, 0};
    if (o.Parent >= 0) {
      origin = onForm[static_cast<std::size_t>(o.Parent)];
    } else if (o.Component) {
      const TDesignPlace place = FDesigner->PlaceOf(o.Component);
      origin = {place.Left, place.Top};
    }
    onForm[i] = o.HasPlace ? std::pair{origin.first + o.Left, origin.second + o.Top} : origin;
    out.Object()
        .Field("path", o.Path)
        .Field("name", o.Name)
        .Field("class", o.ClassName)
        .Field("depth", o.Depth)
        .Field("installed", FPalette.Find(o.ClassName) != nullptr);
    out.Key("parent");
    if (o.Parent >= 0)
      out.Int(o.Parent);
    else
      out.Null();
    out.TextOrNull("component", o.Component ? std::string_view(o.Component->Name()) : std::string_view());
    out.Field("before", static_cast<std::int64_t>(o.Before));
    if (o.HasBounds)
      out.Key("bounds")
          .Object()
          .Field("left", onForm[i].first)
          .Field("top", onForm[i].second)
          .Field("width", o.Width)
          .Field("height", o.Height)
          .End();
    out.End();
  }
  FCarriedState = out.End().Take();
  FHasCarried = !carried.empty();
  FCarriedHolders.clear();
  FCarriedLastBefore = 0;
  for (const TDesigner::TCarriedObject& o : carried) {
    if (o.Component) FCarriedHolders.insert(o.Component);
    FCarriedLastBefore = std::max(FCarriedLastBefore, o.Before);
  }
  FCarriedRevision = FDesigner->CarriedRevision();
  FCarriedStale = false;
}

namespace {

// What lies between the common first and last entries of the two lists.
std::size_t Count(const std::vector<std::string>& list) { return list.size(); }
// The pair of overloads lets Splice below take a plain list as well as one held in blocks.
std::size_t Count(const TComponentEntries& list) { return list.Count(); }

template <class TOld, class TNew>
TListSplice SpliceOf(const TOld& old, const TNew& entries) {
  std::size_t start = 0;
  while (start < Count(old) && start < Count(entries) && old[start] == entries[start]) ++start;
  std::size_t tail = 0;
  while (tail < Count(old) - start && tail < Count(entries) - start &&
         old[Count(old) - 1 - tail] == entries[Count(entries) - 1 - tail])
    ++tail;
  return {start, Count(old) - start - tail, Count(entries) - start - tail};
}

// {"start":S,"delete":D,"insert":[ENTRY,...]}, the entries inserted taken
// from the list after.
template <class TNew>
std::string SpliceText(const TListSplice& splice, const TNew& entries) {
  std::string text = "{\"start\":" + std::to_string(splice.Start) + ",\"delete\":" + std::to_string(splice.Delete) +
                     ",\"insert\":[";
  for (std::size_t i = splice.Start; i < splice.Start + splice.Insert; ++i)
    text.append(i > splice.Start ? "," : "").append(entries[i]);
  return text += "]}";
}

}  // namespace

std::string TWebSession::DialogsPatch(const std::vector<TShownForm>& old, const std::vector<TShownForm>& shown) {
  if (old.size() != shown.size()) return {};
  for (std::size_t i = 0; i < old.size(); ++i)
    if (old[i].Id != shown[i].Id) return {};
  std::string patch = "[";
  bool first = true;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const TFormText& was = old[i].Text;
    const TFormText& is = shown[i].Text;
    const bool head = was.Head != is.Head, controls = was.Controls != is.Controls;
    if (!head && !controls) continue;
    patch.append(first ? "{\"index\":" : ",{\"index\":").append(std::to_string(i));
    first = false;
    if (head) patch.append(",\"head\":").append(is.Head);
    if (controls)
      patch.append(",\"controlsSplice\":").append(SpliceText(SpliceOf(was.Controls, is.Controls), is.Controls));
    patch += '}';
  }
  return patch += ']';
}

const char* StatePartName(int part) {
  static const char* const names[kStateParts] = {"form",      "packages",  "available", "palette",
                                                 "components", "carried",  "selection", "inspector",
                                                 "verbs",     "lastSet",   "messages",  "sounds",
                                                 "dialogs",   "recent",    "recovery"};
  return names[part];
}

// Finds by binary search the block that holds entry i and the place in it. With blocks that start
// at 0, 64 and 100, entry 70 is at place 6 of block 1: upper_bound finds the 100, and the block
// before it is the right one. i must be below Count().
std::pair<std::size_t, std::size_t> TComponentEntries::Find(std::size_t i) const {
  const std::size_t block = static_cast<std::size_t>(std::upper_bound(FStarts.begin(), FStarts.end(), i) -
                                                     FStarts.begin()) - 1;
  return {block, i - FStarts[block]};
}

const std::string& TComponentEntries::operator[](std::size_t i) const {
  const auto [block, at] = Find(i);
  return (*FBlocks[block])[at];
}

// Has to follow every change to the blocks or to their number of entries, since Find relies on
// FStarts. Set replaces an entry in place and needs no recount.
void TComponentEntries::Recount() {
  FStarts.resize(FBlocks.size());
  FCount = 0;
  for (std::size_t b = 0; b < FBlocks.size(); ++b) {
    FStarts[b] = FCount;
    FCount += FBlocks[b]->size();
  }
}

// Makes new blocks and leaves the old ones untouched, so a copy of the list that shares them stays
// as it was. FBytes counts the entries alone, without commas and brackets.
void TComponentEntries::Assign(std::vector<std::string> entries) {
  FBlocks.clear();
  FBytes = 0;
  for (std::size_t start = 0; start < entries.size(); start += kBlock) {
    const std::size_t end = std::min(entries.size(), start + kBlock);
    auto block = std::make_shared<TBlock>();
    block->reserve(end - start);
    for (std::size_t i = start; i < end; ++i) {
      FBytes += entries[i].size();
      block->push_back(std::move(entries[i]));
    }
    FBlocks.push_back(std::move(block));
  }
  Recount();
}

void TComponentEntries::Set(std::size_t i, std::string entry) {
  const auto [b, at] = Find(i);
  auto& block = FBlocks[b];
  // Another copy of the list may hold this block. It is then copied before the write, so that the
  // other list keeps its old entry; all other blocks stay shared.
  if (block.use_count() > 1) block = std::make_shared<TBlock>(*block);
  std::string& slot = (*block)[at];
  FBytes = FBytes - slot.size() + entry.size();
  slot = std::move(entry);
}

void TComponentEntries::Splice(std::size_t start, std::size_t count, std::vector<std::string> insert) {
  if (count == 0 && insert.empty()) return;
  // Without blocks there is no last block to add to, and Find would have nothing to search.
  if (FBlocks.empty()) {
    Assign(std::move(insert));
    return;
  }
  // The blocks [first, last) that hold the replaced entries (for an
  // insertion, the entry before which it goes, or the last block), made
  // again from what they keep and the inserted entries.
  std::size_t first = start < FCount ? Find(start).first : FBlocks.size() - 1;
  // With blocks of four entries, replacing entries 3 to 5 takes blocks 0 and 1, so last is 2;
  // before then gets entries 0 to 2, and after gets 6 and 7.
  std::size_t last = (count > 0 ? Find(start + count - 1).first : first) + 1;
  TBlock before, after;
  for (std::size_t b = first; b < last; ++b)
    for (std::size_t k = 0; k < FBlocks[b]->size(); ++k) {
      const std::size_t i = FStarts[b] + k;
      // The entries are copied, not moved, because another copy of the list may share the block.
      const std::string& e = (*FBlocks[b])[k];
      if (i < start)
        before.push_back(e);
      else if (i >= start + count)
        after.push_back(e);
      else
        FBytes -= e.size();
    }
  TBlock entries = std::move(before);
  for (std::string& e : insert) {
    FBytes += e.size();
    entries.push_back(std::move(e));
  }
  entries.insert(entries.end(), std::make_move_iterator(after.begin()), std::make_move_iterator(after.end()));
  // Small blocks would make many: one joins the next.
  if (entries.size() < kBlock / 2 && last < FBlocks.size()) {
    // The bytes of this block are in FBytes already, so only the entries are added.
    entries.insert(entries.end(), FBlocks[last]->begin(), FBlocks[last]->end());
    ++last;
  }
  std::vector<std::shared_ptr<TBlock>> blocks;
  // When no entry is left this makes no block, and the list may end up without any, the case
  // handled at the top.
  for (std::size_t at = 0; at < entries.size(); at += kBlock) {
    auto begin = std::make_move_iterator(entries.begin() + static_cast<std::ptrdiff_t>(at));
    auto end =
        std::make_move_iterator(entries.begin() + static_cast<std::ptrdiff_t>(std::min(entries.size(), at + kBlock)));
    blocks.push_back(std::make_shared<TBlock>(begin, end));
  }
  FBlocks.erase(FBlocks.begin() + static_cast<std::ptrdiff_t>(first),
                FBlocks.begin() + static_cast<std::ptrdiff_t>(last));
  FBlocks.insert(FBlocks.begin() + static_cast<std::ptrdiff_t>(first), blocks.begin(), blocks.end());
  Recount();
}

std::size_t TComponentEntries::TextSize(std::size_t start, std::size_t count) const {
  if (count == 0) return 2;
  std::size_t size = 2 + count - 1;
  for (std::size_t i = start; i < start + count; ++i) size += (*this)[i].size();
  return size;
}

std::string TComponentEntries::SpliceText(const TListSplice& splice) const {
  return Ide::Web::SpliceText(splice, *this);
}

std::string TComponentEntries::Text() const {
  std::string text;
  text.reserve(TextSize());
  text += '[';
  // The text is longer than its bracket from the first entry on, so the comma is left out only
  // before that one. An empty list gives [].
  for (const auto& block : FBlocks)
    for (const std::string& entry : *block) text.append(text.size() > 1 ? "," : "").append(entry);
  return text += ']';
}

const std::string& TWebSession::StatePart(int part) const {
  if (part != spComponents) return FParts[part];
  // The component list is joined when it is asked for, not at each change, as a caller that sends
  // only the splice does not need it. UpdateComponents clears the flag whenever it changes an
  // entry.
  if (!FComponentsTextMade) {
    FComponentsText = FComponents.Text();
    FComponentsTextMade = true;
  }
  return FComponentsText;
}

std::string TWebSession::ComponentEntry(TComponent* c) {
  TJsonWriter entry;
  entry.Object().Field("name", c->Name()).Field("class", c->ClassName());
  entry.TextOrNull("bitmap", FPaletteBitmaps.Find(c->ClassName()) ? "/api/bitmap/" + String(c->ClassName()) : "");
  const TDesignPlace place = FDesigner->PlaceOf(c);
  entry.Field("left", place.Left).Field("top", place.Top);
  // The collection properties of a class are looked up once and kept until PackagesChanged clears
  // them. UpdateComponents relies on this call having filled the list of the class.
  auto [it, added] = FCollectionProps.try_emplace(c->ClassType());
  if (added) {
    for (const System::TPropInfo* p : c->ClassType()->AllProps()) {
      const System::TTypeInfo* type = p->PropType();
      // Takes the properties that have a getter and whose class is TCollection or derives from it.
      if (type->Kind == System::TTypeKind::tkClass && p->GetObj && type->ClassType &&
          type->ClassType->InheritsFrom(Classes::TCollection::StaticClass()))
        it->second.push_back(p);
    }
  }
  if (!it->second.empty()) {
    entry.Key("collections").Array();
    for (const System::TPropInfo* p : it->second) {
      entry.Object().Field("property", p->Name).Key("items").Array();
      // When this gives null the property is still listed, with no items.
      if (auto* collection = System::As<Classes::TCollection>(p->GetObj(c)))
        for (int i = 0, n = collection->Count(); i < n; ++i) entry.String(collection->Items(i)->DisplayName());
      entry.End().End();
    }
    entry.End();
  }
  return entry.End().Take();
}

// The place of c in FEntryComponents, or SIZE_MAX when it is not there. What the map says is
// checked against the list before it is used, since entries may have moved. c is compared and
// never read, so it may be the address of a freed component.
std::size_t TWebSession::EntryIndex(const TComponent* c) {
  // An index that does not name the component is made again, once.
  for (int pass = 0; pass < 2; ++pass) {
    if (FEntryIndexStale) {
      FEntryIndex.clear();
      FEntryIndex.reserve(FEntryComponents.size());
      for (std::size_t i = 0; i < FEntryComponents.size(); ++i) FEntryIndex[FEntryComponents[i]] = i;
      FEntryIndexStale = false;
    }
    auto it = FEntryIndex.find(c);
    if (it != FEntryIndex.end() && it->second < FEntryComponents.size() && FEntryComponents[it->second] == c)
      return it->second;
    // A map as large as the list has every component in it, so a missing one is not in the list,
    // and making the map again would find nothing new.
    if (it == FEntryIndex.end() && pass == 0 && FEntryIndex.size() == FEntryComponents.size()) return SIZE_MAX;
    FEntryIndexStale = true;
  }
  return SIZE_MAX;
}

bool TWebSession::UpdateComponents() {
  TComponent* root = FDesigner->GetRoot();
  const TDesigner::TTouched touched = FDesigner->TakeTouched();
  const std::size_t count = static_cast<std::size_t>(root->ComponentCount());
  auto componentAt = [root](std::size_t i) { return root->Components(static_cast<int>(i)); };
  if (FDesigner->FormSerial() != FFormSerial) {
    FFormSerial = FDesigner->FormSerial();
    FComponentsStale = true;
  }
  if (FComponentsStale || !FComponentsWritten) {
    FComponentsStale = false;
    FCarriedAffected = true;
    std::vector<std::string> entries;
    entries.reserve(count);
    FEntryComponents.resize(count);
    FEntryNames.resize(count);
    FCollectionHolders.clear();
    for (std::size_t i = 0; i < count; ++i) {
      TComponent* c = componentAt(i);
      entries.push_back(ComponentEntry(c));
      FEntryComponents[i] = c;
      FEntryNames[i] = c->Name();
      if (!FCollectionProps[c->ClassType()].empty()) FCollectionHolders.insert(c);
    }
    FEntryIndexStale = true;
    bool same = FComponentsWritten && entries.size() == FComponents.Count();
    for (std::size_t i = 0; same && i < entries.size(); ++i) same = entries[i] == FComponents[i];
    if (same) return false;
    FComponentsChange = SpliceOf(FComponents, entries);
    FComponentsSplice = SpliceText(FComponentsChange, entries);
    FComponents.Assign(std::move(entries));
    FComponentsWritten = true;
    FComponentsTextMade = false;
    return true;
  }
  // What was made, freed or reordered lies between the components that
  // both lists start and end with: the middle, [head, head + added) of the
  // new list in place of [head, head + removed) of the old. (A component
  // made at a freed one's address is among the touched.)
  const std::size_t oldCount = FEntryComponents.size();
  std::size_t head = 0, tail = 0;
  // Where the designer says the list changed, when it knows and that fits
  // the entries: the components at its edges are those the entries have
  // there.
  const auto fits = [&](const TListSplice& list) {
    if (list.Start + list.Delete > oldCount || list.Start + list.Insert > count ||
        oldCount - list.Delete != count - list.Insert)
      return false;
    const std::size_t after = count - list.Start - list.Insert;
    return (list.Start == 0 || FEntryComponents[list.Start - 1] == componentAt(list.Start - 1)) &&
           (after == 0 || FEntryComponents[oldCount - after] == componentAt(count - after));
  };
  if (touched.Structure && touched.List && fits(*touched.List)) {
    head = touched.List->Start;
    tail = count - head - touched.List->Insert;
  } else if (touched.Structure || count != oldCount) {
    while (head < oldCount && head < count && FEntryComponents[head] == componentAt(head)) ++head;
    while (tail < oldCount - head && tail < count - head &&
           FEntryComponents[oldCount - 1 - tail] == componentAt(count - 1 - tail))
      ++tail;
  } else {
    head = count;
  }
  const std::size_t removed = oldCount - head - tail, added = count - head - tail;
  const bool middle = removed > 0 || added > 0;
  // The entries outside the middle to write again, by their old index: the
  // touched components', and when a component was renamed, made or freed
  // those of the components with collections (an item may show one by name).
  std::unordered_set<const TComponent*> made;
  for (std::size_t i = head; i < head + added; ++i) made.insert(componentAt(i));
  std::vector<std::size_t> again;
  bool renamed = false;
  // The old index of a component still on the form: from where it stands
  // now, across the middle, as the entries say; the index by components
  // only when that does not find it (a change in the middle shifts those
  // after it, and making the index again passes over the form).
  const auto oldIndex = [&](const TComponent* c) {
    const int at = c->Owner() == root ? c->ComponentIndex() : -1;
    if (at >= 0) {
      const auto now = static_cast<std::size_t>(at);
      const std::size_t old = now < head ? now : now >= head + added ? now - added + removed : SIZE_MAX;
      if (old < oldCount && FEntryComponents[old] == c) return old;
    }
    return EntryIndex(c);
  };
  // (The touched are all on the form: the designer forgets a component it
  // frees.)
  for (TComponent* c : touched.Components) {
    if (made.count(c)) continue;
    const std::size_t i = oldIndex(c);
    if (i == SIZE_MAX || (i >= head && i < head + removed)) continue;
    again.push_back(i);
    renamed |= FEntryNames[i] != c->Name();
  }
  // Carried objects stand between the components (those at or after a
  // change's first index may stand elsewhere now: a component made again
  // where it was goes before them) and inside some of them (a name or place
  // of one of those).
  FCarriedAffected = middle && head <= FCarriedLastBefore;
  if (!FCarriedHolders.empty())
    for (const TComponent* c : touched.Components) FCarriedAffected |= FCarriedHolders.count(c) != 0;
  if (renamed || middle) {
    // The holders freed now are among the middle's old entries; only the
    // others are still components to ask where they stand.
    std::unordered_set<const TComponent*> gone;
    for (std::size_t i = head; i < head + removed; ++i) gone.insert(FEntryComponents[i]);
    for (const TComponent* c : FCollectionHolders)
      if (!made.count(c) && !gone.count(c)) {
        const std::size_t i = oldIndex(c);
        if (i != SIZE_MAX && !(i >= head && i < head + removed)) again.push_back(i);
      }
  }
  // The middle replaced.
  std::vector<std::string> entries;
  std::vector<String> names;
  for (std::size_t i = head; i < head + added; ++i) {
    TComponent* c = componentAt(i);
    entries.push_back(ComponentEntry(c));
    names.push_back(c->Name());
    if (!FCollectionProps[c->ClassType()].empty()) FCollectionHolders.insert(c);
  }
  for (std::size_t i = head; i < head + removed; ++i) FCollectionHolders.erase(FEntryComponents[i]);
  if (middle) {
    const auto at = static_cast<std::ptrdiff_t>(head);
    const auto gone = static_cast<std::ptrdiff_t>(head + removed);
    if (tail == 0 && !FEntryIndexStale) {
      for (std::size_t i = head; i < head + removed; ++i) FEntryIndex.erase(FEntryComponents[i]);
      for (std::size_t i = head; i < head + added; ++i) FEntryIndex[componentAt(i)] = i;
    } else {
      // Those after the middle moved: the index is made again when next asked.
      FEntryIndexStale = true;
    }
    FEntryComponents.erase(FEntryComponents.begin() + at, FEntryComponents.begin() + gone);
    FEntryNames.erase(FEntryNames.begin() + at, FEntryNames.begin() + gone);
    std::vector<TComponent*> components;
    for (std::size_t i = head; i < head + added; ++i) components.push_back(componentAt(i));
    FEntryComponents.insert(FEntryComponents.begin() + at, components.begin(), components.end());
    FEntryNames.insert(FEntryNames.begin() + at, names.begin(), names.end());
    FComponents.Splice(head, removed, std::move(entries));
  }
  // The others, by their new index; the splice covers them and the middle.
  std::size_t first = middle ? head : SIZE_MAX, last = middle ? head + added : 0;
  for (std::size_t old : again) {
    const std::size_t i = old < head ? old : old + added - removed;
    TComponent* c = FEntryComponents[i];
    std::string entry = ComponentEntry(c);
    FEntryNames[i] = c->Name();
    if (entry == FComponents[i]) continue;
    FComponents.Set(i, std::move(entry));
    first = std::min(first, i);
    last = std::max(last, i + 1);
  }
  if (first == SIZE_MAX) return false;
  FComponentsChange = {first, last - first - added + removed, last - first};
  FComponentsSplice = FComponents.SpliceText(FComponentsChange);
  FComponentsTextMade = false;
  return true;
}

std::uint32_t TWebSession::UpdateState(TImageCollector& images, const std::vector<TPlayedSound>& sounds) {
  std::uint32_t changed = 0;
  auto put = [&](int part, std::string text) {
    if (text == FParts[part]) return;
    FParts[part] = std::move(text);
    changed |= 1u << part;
  };
  // Components selected in any way (a paste, an undo, an editor) are the
  // selection instead of the form.
  if (FFormSelected && !FDesigner->Selection().empty()) {
    FFormSelected = false;
    FInspectorStale = true;
  }
  put(spForm, TJsonWriter()
                  .Object()
                  .Field("name", FDesigner->FormName())
                  .Field("class", FDesigner->FormClassName())
                  .TextOrNull("file", FFile)
                  .Field("modified", FDesigner->IsModified())
                  .Field("canUndo", FDesigner->CanUndo())
                  .Field("canRedo", FDesigner->CanRedo())
                  .Field("selected", FFormSelected)
                  .Field("opened", FOpened)
                  .End()
                  .Take());
  TJsonWriter packages;
  packages.Array();
  for (const TInstalledPackage& p : FPackages.Installed())
    packages.Object()
        .Field("name", p.Name)
        .Field("description", p.Description)
        .Field("file", std::string_view(p.File).substr(p.File.rfind('/') + 1))
        .End();
  put(spPackages, packages.End().Take());
  TJsonWriter available;
  available.Array();
  for (const TAvailable& a : FAvailable)
    available.Object()
        .Field("name", a.Name)
        .Field("file", a.File)
        .Field("installed", FPackages.Find(a.Name) != nullptr)
        .End();
  put(spAvailable, available.End().Take());
  if (FParts[spPalette] != FPaletteState) {
    FParts[spPalette] = FPaletteState;
    changed |= 1u << spPalette;
  }
  if (UpdateComponents()) changed |= 1u << spComponents;
  if (FCarriedStale || FDesigner->CarriedRevision() != FCarriedRevision || (FHasCarried && FCarriedAffected)) {
    WriteCarried();
    put(spCarried, FCarriedState);
  }
  FCarriedAffected = false;
  put(spSelection, SelectionText());
  // Until published, the selection's version is beyond any a page has.
  if (changed & (1u << spSelection)) FSelectionVersion = UINT64_MAX;
  if (FInspectorStale) WriteInspector();
  if (FParts[spInspector] != FInspectorState) {
    FParts[spInspector] = FInspectorState;
    changed |= 1u << spInspector;
  }
  if (FParts[spVerbs] != FVerbsState) {
    FParts[spVerbs] = FVerbsState;
    changed |= 1u << spVerbs;
  }
  TJsonWriter lastSet;
  if (FLastSet) {
    lastSet.Object()
        .Field("component", FLastSet->Component)
        .Field("property", FLastSet->Property)
        .Field("typed", FLastSet->Typed)
        .Field("value", FLastSet->Value)
        .End();
  } else {
    lastSet.Null();
  }
  put(spLastSet, lastSet.Take());
  TJsonWriter messages;
  messages.Array();
  for (const TMessage& m : FMessages)
    messages.Object().Field("id", m.Id).Field("class", m.Class).Field("text", m.Text).End();
  put(spMessages, messages.End().Take());
  TJsonWriter played;
  played.Array();
  for (const TPlayedSound& sound : sounds)
    played.Object()
        .Field("id", sound.Id)
        .Field("name", sound.Name)
        .Field("url", "/api/sound/" + std::to_string(sound.Id))
        .End();
  put(spSounds, played.End().Take());
  std::vector<TShownForm> shown;
  std::size_t size = 2;
  for (Forms::TCustomForm* form : Forms::Screen()->Forms()) {
    shown.push_back({FormId(*form), WriteFormText(*form, images)});
    size += shown.back().Text.Head.size() + 16;
    for (const std::string& c : shown.back().Text.Controls) size += c.size() + 1;
  }
  std::string dialogs;
  dialogs.reserve(size);
  dialogs += '[';
  for (std::size_t i = 0; i < shown.size(); ++i) dialogs.append(i ? "," : "").append(shown[i].Text.Whole());
  dialogs += ']';
  if (dialogs != FParts[spDialogs]) {
    FDialogsPatch = DialogsPatch(FShownForms, shown);
    FShownForms = std::move(shown);
    put(spDialogs, std::move(dialogs));
  }
  TJsonWriter recent;
  recent.Array();
  for (const String& file : FRecent.Files()) recent.String(file);
  put(spRecent, recent.End().Take());
  TJsonWriter recovery;
  recovery.Array();
  for (const TRecoveryCopy& copy : FOffered)
    recovery.Object()
        .Field("id", copy.Id)
        .TextOrNull("file", copy.File)
        .Field("written", copy.Written)
        .Field("pid", static_cast<std::int64_t>(copy.Pid))
        .End();
  put(spRecovery, recovery.End().Take());
  return changed;
}

// The whole state as one object. The parts are JSON already and are joined as they stand. The mask
// is not needed, as every part is sent, changed or not.
std::string TWebSession::State(TImageCollector& images, const std::vector<TPlayedSound>& sounds) {
  UpdateState(images, sounds);
  std::string text = "{";
  for (int part = 0; part < kStateParts; ++part) {
    if (part) text += ',';
    text.append("\"").append(StatePartName(part)).append("\":").append(StatePart(part));
  }
  return text += '}';
}

}  // namespace Ide::Web
