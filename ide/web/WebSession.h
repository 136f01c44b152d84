// The designer as the page drives it, on the GUI thread: the palette, the
// installed packages, the designed form with its file, the message boxes,
// what the last `set` read back, the recent files; the designer commands
// (the folder listings of the file dialogs among them) and the dialog input
// of the page, and the state that shows all of it (see WebHost.h for both).
//
// The inspector and the context menu's verbs are read again after every
// designer command and whenever an editor reports a change (Modified), as
// the IDE's inspector refreshes; dialog input alone does not read them.
//
// A request that cannot be carried out as it stands is refused before
// anything changes, with its status and a message (TAnswer); the message
// quotes a name, the request's or a component's, as SysUtils::Excerpt. An exception
// raised while a command is carried out (by the designer or an editor) is
// not a refusal: it becomes a message box, and the answer says what it was.
#pragma once

#include <array>
#include <functional>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ide/Designer.h"
#include "ide/ListSplice.h"
#include "ide/PackageList.h"
#include "ide/Palette.h"
#include "ide/RecentFiles.h"
#include "ide/Recovery.h"
#include "ide/web/BrowserWidgetset.h"
#include "ide/web/GuiBridge.h"
#include "ide/web/WebImages.h"
#include "ide/web/WebState.h"

namespace Forms {
class TCustomForm;
}

namespace Ide::Web {

// The components' part: one entry per component of the form, in its order,
// each the JSON text of one object, kept in blocks of at most kBlock entries
// that copies share. A copy costs a pointer per block; a changed entry
// copies only its block, and a splice only the blocks it touches (merging a
// small one with the next), so that a published state can keep the list as
// it was while the session goes on changing its own, at a cost that does
// not grow with the form.
class TComponentEntries {
 public:
  static constexpr std::size_t kBlock = 256;

  std::size_t Count() const { return FCount; }
  const std::string& operator[](std::size_t i) const;
  void Assign(std::vector<std::string> entries);
  void Set(std::size_t i, std::string entry);
  // The `count` entries from `start` replaced by `insert`.
  void Splice(std::size_t start, std::size_t count, std::vector<std::string> insert);
  // A splice of the list before this one, as JSON text
  // {"start":S,"delete":D,"insert":[ENTRY,...]}, the entries from this list.
  std::string SpliceText(const TListSplice& splice) const;
  // The list's JSON text, [ENTRY,...], and its length.
  std::string Text() const;
  std::size_t TextSize() const { return 2 + FBytes + (FCount > 0 ? FCount - 1 : 0); }
  // The length of the text of the `count` entries from `start`, [ENTRY,...]:
  // it costs as many entries as it counts.
  std::size_t TextSize(std::size_t start, std::size_t count) const;

 private:
  using TBlock = std::vector<std::string>;
  // The block that holds entry i, and i's place in it.
  std::pair<std::size_t, std::size_t> Find(std::size_t i) const;
  void Recount();

  // A block that no copy shares (only the GUI thread makes copies) is
  // changed in place; one that a copy shares is copied first. None is empty.
  std::vector<std::shared_ptr<TBlock>> FBlocks;
  // The index of each block's first entry.
  std::vector<std::size_t> FStarts;
  std::size_t FCount = 0;
  // The entries' length, all together.
  std::size_t FBytes = 0;
};

// The state's top-level parts, in their order in the state.
enum TStatePart {
  spForm,
  spPackages,
  spAvailable,
  spPalette,
  spComponents,
  spCarried,
  spSelection,
  spInspector,
  spVerbs,
  spLastSet,
  spMessages,
  spSounds,
  spDialogs,
  spRecent,
  spRecovery,
  kStateParts
};
// The part's key in the state: "form", "packages", ...
const char* StatePartName(int part);

// The largest request body the host takes; the form's text is offered to
// an editor only when applying it back fits in one.
inline constexpr std::size_t kMaxRequestBody = 1u << 20;

class TWebSession {
 public:
  // Keeps the palette's bitmaps in `paletteBitmaps`, by class name, and the
  // recent files in the list file `recentFiles` (RecentFiles.h; empty: in
  // memory only).
  explicit TWebSession(TBlobStore& paletteBitmaps, const String& recentFiles = String());
  // Uninstalls every package (the placed components of each go first).
  ~TWebSession();
  TWebSession(const TWebSession&) = delete;
  TWebSession& operator=(const TWebSession&) = delete;

  // Installs those of the packages whose files exist; what fails becomes a
  // message box and a line on `log`.
  void InstallAtStart(const std::vector<String>& packages, std::ostream& log);
  void OpenAtStart(const String& file, std::ostream& log);

  // Recovery copies (Recovery.h) in `folder` (empty: none): claims the
  // copies that designers gone left there, which the state's "recovery"
  // offers (each said on `log` too), and keeps this form's copy from then
  // on. `wake` is called from the writer's thread when a copy is due; the
  // GUI thread then runs KeepRecovery.
  void KeepRecoveryIn(const String& folder, std::function<void()> wake, std::ostream& log);
  // GUI thread, when idle: schedules, takes or removes the copy as the form
  // changed (a copy while it has unsaved changes, none when it has none);
  // a copy that cannot be written is said once, as a message box and on
  // `log`, and the designer goes on. Whether the state changed.
  bool KeepRecovery(std::ostream& log);
  // At the end: the form's copy written now when it has unsaved changes;
  // its path, or nothing without changes (or without a folder). Raises
  // EOSError when it cannot be written.
  std::optional<String> FlushRecovery();

  TAnswer Command(const TJson& request);
  TAnswer Input(const TJson& request);
  // Brings the state's parts (TStatePart) up to date, with the played
  // sounds; the parts whose text changed since the last call, bit 1 << part
  // for each. A part that nothing can have changed is not written again: the
  // components only after a command that may change them, the inspector and
  // the verbs after a command or an editor's change.
  std::uint32_t UpdateState(TImageCollector& images, const std::vector<TPlayedSound>& sounds);
  // A part's JSON text as the last UpdateState left it. The components'
  // text is made when asked for: a change of a few components does not
  // write the whole list.
  const std::string& StatePart(int part) const;
  // The components' part as its entries.
  const TComponentEntries& Components() const { return FComponents; }
  // When the last UpdateState changed the components: how, as JSON text
  // {"start":S,"delete":D,"insert":[ENTRY,...]}: the D entries from index S
  // were replaced by those inserted, which gives the new list from the one
  // before. Only the changed entries are written again: those of the
  // components that the designer reports touched (TDesigner::TakeTouched),
  // those between the components that the lists before and after start and
  // end with (what was made, freed or reordered), and, when a component was
  // renamed, made or freed, those with collections (an item may show a
  // component by name); the whole list only when packages or the form
  // changed.
  const std::string& ComponentsSplice() const { return FComponentsSplice; }
  // The same splice as where it changed the list.
  const TListSplice& ComponentsChange() const { return FComponentsChange; }
  // The dialogs' part is also, per shown form, its head and its top-level
  // controls' entries (see TFormText). When the last UpdateState changed it
  // and the shown forms are those shown before (their ids, in order): how,
  // as JSON text [{"index":I,"head":HEAD,"controlsSplice":SPLICE},...], one
  // entry per form whose text changed, "head" (all of the form's fields but
  // "controls") only when one of them changed, "controlsSplice" (as the
  // components') only when its controls did. Else empty.
  const std::string& DialogsPatch() const { return FDialogsPatch; }
  // UpdateState, then the whole state without its version, as JSON text.
  std::string State(TImageCollector& images, const std::vector<TPlayedSound>& sounds);
  // The host published the last UpdateState's parts as version `version`
  // (`changed` as UpdateState returned it), so that a command that names
  // the selection by the version a page drew it from can be checked.
  void Published(std::uint64_t version, std::uint32_t changed);

  // Message boxes: the newest kMaxMessages messages are kept, oldest first.
  // When a message comes with that many kept, the oldest kept one is
  // dropped, and one box of class kDroppedClass before the rest says how
  // many were ("N earlier messages were dropped"); it takes a new ID each
  // time its count grows, and dismissing it starts the count again. A
  // dropped box's ID is unknown from then on (dismiss answers 404).
  static constexpr std::size_t kMaxMessages = 20;
  static constexpr const char* kDroppedClass = "Information";
  void ShowMessage(const String& className, const String& text);
  // In a catch block: the exception being handled as a message box; its
  // class and message.
  TJson ShowCurrentException();

  // How many of the components that an uninstall deletes its plan names.
  static constexpr std::size_t kNamedComponents = 10;

  // The most entries that `files` lists of a folder.
  static constexpr std::size_t kMaxFileEntries = 2000;

  // The topmost shown form when it is modal, else nullptr.
  static Forms::TCustomForm* Dialog();

 private:
  class TFormDesigner;
  using TCommand = TJson (TWebSession::*)(const TJson&);
  struct TMessage {
    int Id;
    String Class, Text;
  };
  struct TAvailable {
    String Name, File;
  };
  struct TLastSet {
    String Component, Property, Typed, Value;
  };

  TJson Place(const TJson& r);
  TJson Select(const TJson& r);
  TJson Set(const TJson& r);
  TJson Edit(const TJson& r);
  TJson Verb(const TJson& r);
  TJson DoubleClick(const TJson& r);
  TJson Delete(const TJson& r);
  TJson Save(const TJson& r);
  TJson Open(const TJson& r);
  TJson New(const TJson& r);
  TJson Install(const TJson& r);
  TJson Uninstall(const TJson& r);
  TJson UninstallPlan(const TJson& r);
  TJson Dismiss(const TJson& r);
  TJson Undo(const TJson& r);
  TJson Redo(const TJson& r);
  TJson FormText(const TJson& r);
  TJson ApplyFormText(const TJson& r);
  TJson Copy(const TJson& r);
  TJson Cut(const TJson& r);
  TJson Paste(const TJson& r);
  TJson Duplicate(const TJson& r);
  TJson Move(const TJson& r);
  TJson Files(const TJson& r);
  TJson MakeFolder(const TJson& r);
  TJson RenameForm(const TJson& r);
  TJson RecoveryRestore(const TJson& r);
  TJson RecoveryDiscard(const TJson& r);
  // The offered copy named by the request's "id"; 404 for none.
  std::vector<TRecoveryCopy>::iterator OfferedCopy(const TJson& r);

  struct TShownForm {
    std::uintptr_t Id;
    TFormText Text;
  };
  static std::string DialogsPatch(const std::vector<TShownForm>& old, const std::vector<TShownForm>& shown);

  Classes::TComponent* Component(const TJson& r, const char* field) const;
  std::vector<Classes::TComponent*> Components(const TJson& r, const char* field) const;
  // Whether the request names the selection ("selection": V, the version of
  // the state that the page drew it from); refused (409) when the selection
  // has changed since V, so that a command never works on components that
  // the page did not show selected.
  bool NamesSelection(const TJson& r) const;
  // What a command on the selection works on: the selection when the
  // request names it, else the components of the list `list` or the one of
  // `one`; 400 when it is empty.
  std::vector<Classes::TComponent*> Targets(const TJson& r, const char* list, const char* one) const;
  std::string SelectionText() const;
  void Opened(const String& file);
  std::string ComponentEntry(Classes::TComponent* c);
  // Brings the components' entries up to date; whether they changed.
  bool UpdateComponents();
  std::size_t EntryIndex(const Classes::TComponent* c);
  void PackagesChanged();
  void WriteInspector();
  // The carried part (WebHost.h), from the designer's carried objects.
  void WriteCarried();
  void RescanAvailable();

  bool FInspectorStale = true;
  // The form itself is selected (the designer's selection is empty then).
  bool FFormSelected = false;
  // Forms opened or made new so far: the form part's "opened".
  std::int64_t FOpened = 0;
  // The carried part is written again when the designer's carried objects
  // may have changed (its revision) or, while there are any, packages
  // changed (which are installed) or the components changed in a way
  // that may move them (FCarriedAffected: components made, freed or
  // reordered at or before the place of the last of them among the
  // components, FCarriedLastBefore, or one that holds some touched: its
  // name or place).
  bool FCarriedStale = true;
  std::uint64_t FCarriedRevision = 0;
  // The designer's FormSerial when the entries were last taken: the
  // components they point at are gone once it changes.
  std::uint64_t FFormSerial = 0;
  bool FHasCarried = false;
  bool FCarriedAffected = false;
  std::size_t FCarriedLastBefore = 0;
  std::unordered_set<const Classes::TComponent*> FCarriedHolders;
  std::string FCarriedState;
  std::string FInspectorState, FVerbsState;
  TPalette FPalette;
  TPackageList FPackages;
  std::unique_ptr<TDesigner> FDesigner;
  TBlobStore& FPaletteBitmaps;
  std::string FPaletteState;
  std::vector<TAvailable> FAvailable;
  String FFile;
  std::optional<TLastSet> FLastSet;
  std::vector<TMessage> FMessages;
  int FNextMessage = 1;
  // How many messages the first box stands for; 0 when it is a message.
  int FDropped = 0;
  // Designer commands under way; another one must wait for them.
  int FBusy = 0;
  std::array<std::string, kStateParts> FParts;
  TRecentFiles FRecent;
  // The whole list is to be written again.
  bool FComponentsStale = true;
  TComponentEntries FComponents;
  // Per entry, its component and that component's name in it; the
  // components with collections; each entry's index by its component, made
  // again when asked for after entries moved (EntryIndex: SIZE_MAX for
  // none).
  std::vector<Classes::TComponent*> FEntryComponents;
  std::vector<String> FEntryNames;
  std::unordered_set<const Classes::TComponent*> FCollectionHolders;
  std::unordered_map<const Classes::TComponent*, std::size_t> FEntryIndex;
  bool FEntryIndexStale = true;
  // The collection properties of each class, in their published order.
  std::unordered_map<System::TClass, std::vector<const System::TPropInfo*>> FCollectionProps;
  bool FComponentsWritten = false;
  mutable std::string FComponentsText;
  mutable bool FComponentsTextMade = false;
  std::string FComponentsSplice;
  TListSplice FComponentsChange;
  std::vector<TShownForm> FShownForms;
  std::string FDialogsPatch;
  // An undo or redo installed or uninstalled packages.
  bool FPackagesMoved = false;
  struct TPackagesMoved;
  // The newest published version, and the one at which the selection last
  // changed.
  std::uint64_t FPublishedVersion = 0;
  std::uint64_t FSelectionVersion = 0;
  std::unique_ptr<TRecoveryStore> FRecovery;
  std::unique_ptr<TRecoveryWriter> FRecoveryWriter;
  // The copies left behind that the page offers, oldest first.
  std::vector<TRecoveryCopy> FOffered;
  // The designer's revision when KeepRecovery last looked.
  std::uint64_t FRecoveryRevision = 0;
  // A copy is written or scheduled since the form last had no changes.
  bool FRecoveryKept = false;
};

}  // namespace Ide::Web
