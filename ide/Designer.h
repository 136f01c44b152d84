// The form being designed and what a person does to it: placing, naming,
// selecting and deleting components, the object inspector, the context menu
// and double-click, the modified flag, and form files.
//
// Contract:
// - The form is a root component in the designing state; placed components
//   are owned by it from their construction on, so that they are designing
//   before their own constructors run. Place names a component as its class
//   name without the leading T and the first free number (ZvTCPServer1)
//   unless given a name; finding that number takes constant time amortized,
//   whatever was deleted, renamed or loaded before.
// - Component names: an identifier that no other component and not the form
//   has, at most kMaxNameLength characters (the binary form file stores a
//   name in one length byte), and not a keyword of form files (nil, end,
//   object, item), letter case ignored; the empty name is refused too. The form checks every name
//   a component is given, wherever it comes from (Place, the inspector's
//   Name row, a form file being loaded, which names an unnamed object with
//   the empty name), raising EComponentError "'NAME' is not a valid
//   component name" or "A component named NAME already exists" and changing
//   nothing.
// - Every error that names a class, a component or a property quotes it as
//   SysUtils::Excerpt: a megabyte of name gives a message of a line.
// - The inspector shows, for the selection, one row per published property
//   that every selected component has, of one type and with one editor
//   class for all of them (the registered one, else the default of its
//   kind); with more than one component selected only properties whose
//   editor has paMultiSelect. Rows are sorted by name. A row's editor reads
//   and sets each component through that component's own class's record of
//   the property: classes that share a row never share its accessors. A
//   row whose editor's AllEqual is false (the selected components' values
//   differ) is Mixed and shows no value; each Inspector() asks each row's
//   editor once, and AllEqual stops at the first difference.
// - Every change to the form is one undo step: a placement, a delete (of
//   one or several components, DeletePackageComponents among them), a
//   property typed (on one or several components; a rename too), a move, a
//   paste or duplicate, a cut, and an editor's Edit, verb or double-click
//   that reported a change (Modified). A step holds the form-file text of
//   the components it touched, before and after, with their names, places,
//   places in the form's list and the selection; a delete's also holds the
//   components whose references the delete cleared. Undo puts "before"
//   back: the properties of components that are still there are set again
//   (so references to them hold), deleted ones are made again under their
//   names where they were in the list, and those that the change made are
//   freed; redo puts "after" back the same way. The text is read once aside
//   first, so that whatever the form reader refuses raises before anything
//   changes. A new step drops the steps undone; at most kMaxUndoSteps steps
//   and kMaxUndoBytes of their text are kept, the oldest going first. The
//   step of an uninstall's deletions also carries its packages: its undo
//   installs them again before the components come back, its redo
//   uninstalls them after the components go (TPackageStep).
//   An applied form text (ApplyFormText) is a step of its own kind: it
//   holds the whole document's bytes on each side, and its undo and redo
//   read them again in place of the form, the components made anew.
//   Selecting, looking, opening the context menu and verbs that change
//   nothing are no steps.
// - The form is modified unless the undo stack stands where it stood when
//   the form was last saved, loaded or made; once that position is gone
//   (dropped as the oldest, or among the steps a new one dropped), only a
//   save makes it unmodified. Modified called outside any change the
//   designer makes (no step holds it) leaves the form modified until saved.
// - Places (design information, written in form files as Left and Top) are
//   clamped to 0..kMaxPlace. A component placed, or loaded or pasted
//   without a place, goes to the first free slot: slots are laid row by row,
//   kSlotColumns a row, and one is free when no component's cell overlaps
//   it. Finding it costs constant time amortized, whatever moved before.
// - Copy and paste carry object blocks, as the form file writes them. A
//   paste reads them aside first (any check of the form reader failing
//   raises EFormFileError "The clipboard does not hold components: line N:
//   ..." and changes nothing), then gives each name that the form has the
//   first free number of its stem (the name without its trailing digits);
//   references among the pasted components follow them, others go to the
//   form's component of that name when it is of the property's class, else
//   nil. Pasted places are kept unless the group lands on the form (below).
// - Landing: a pasted or duplicated group, a component placed at a point
//   and a moved group keep their arrangement and move on, all by one
//   offset, until no cell of the group overlaps the cell of a component
//   outside it. The group's bounding box's top-left corner goes to the
//   slots after the one it is in, row by row as the first free slot is
//   found (kSlotColumns a row, then the next row from its first column),
//   trying only slots that no cell covers; a group that would pass
//   kMaxPlace stays where it was put. The search looks at the cells near
//   the group's members (buckets of a slot's size) and passes covered
//   slots through the free-slot index, so it costs what the group and its
//   neighbours cost, not the form.
// - Costs: a step records only what it touches, and its undo and redo put
//   back only that, so every change (a set, a rename, a move, a placement,
//   a delete, a paste, a cut) and its undo and redo cost the same on a form
//   of any size: the designer keeps which components refer to which (for
//   the references that a delete clears and a rename rewrites), and the
//   form's list and the document's children find, take out and put back
//   one looking at one block of them (Classes::TBlockList).
//   An applied form text, its undo and its redo are the exception: each
//   costs what reading the whole form does.
// - Editors are made for each use and freed after it, on every path.
// - The form is a document (FormDocument.h) first. Opening a file, text or
//   binary, reads its document; the root's children whose class an
//   installed package provides (and that are not inline frames) become
//   components, each bound to its node; everything else is carried as read
//   (FormDesign.h says what of a node a component takes). Every change
//   brings the nodes of the components it touched up to date as the
//   platform's writer would write them, touching only the properties whose
//   meaning changed (a rename also the references to the component); a
//   component placed or pasted adds its node after the root's last child,
//   one deleted takes its node away. So a save without a change writes the
//   file's very bytes, a property set changes its line, and a save keeps
//   the file's format (text for a new form, which is Form1 of class TForm).
//   An undo step keeps the touched nodes as each side had them, so undo and
//   redo put their exact bytes back. Copy writes the selection's nodes as
//   text; a paste reads the platform's whole grammar: blocks of installed
//   classes become components, the others are carried (renamed when their
//   names are taken), and a whole form's text gives its children. Opening
//   costs about 1.5 times what reading the components alone did.
// - Form files are written to a temporary file beside the target and then
//   renamed over it, so a failure never loses the previous file (see
//   FileStore.h for what is kept and refused). A form file larger than
//   kMaxFormFileSize is refused unread: real forms are far smaller (a form
//   of 100,000 components takes about 12 MB).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "designide/DesignEditors.h"
#include "ide/FormDesign.h"
#include "ide/FormDocument.h"
#include "ide/ListSplice.h"
#include "ide/Palette.h"

namespace Ide {

struct TInspectorRow {
  String Name;
  // Empty when Mixed.
  String Value;
  DesignIntf::TPropertyAttributes Attributes = 0;
  // The editor's value list, for a row with paValueList.
  std::vector<String> Values;
  // The selected components' values differ (the editor's AllEqual): the
  // row shows no value, and typing sets every one.
  bool Mixed = false;
};

inline constexpr std::size_t kMaxFormFileSize = 64u << 20;
inline constexpr std::size_t kMaxNameLength = 255;
inline constexpr std::size_t kMaxUndoSteps = 1000;
inline constexpr std::size_t kMaxUndoBytes = 64u << 20;

// The surface: components are drawn as cells of kCellWidth x kCellHeight
// (icon and name) at their places, moved on a grid of kGridStep. A component
// without a place of its own goes to the first free slot, row by row.
inline constexpr int kGridStep = 8;
inline constexpr int kCellWidth = 80;
inline constexpr int kCellHeight = 64;
inline constexpr int kSlotLeft = 16;
inline constexpr int kSlotTop = 16;
inline constexpr int kSlotWidth = 96;
inline constexpr int kSlotHeight = 72;
inline constexpr int kSlotColumns = 10;
// Places are clamped to 0..kMaxPlace on both axes.
inline constexpr int kMaxPlace = 1 << 24;

// A component's place on the form: the top-left corner of its cell, in px.
struct TDesignPlace {
  int Left = 0, Top = 0;
};

class TDesigner : public DesignIntf::IDesigner {
 public:
  explicit TDesigner(const TPalette& palette);
  ~TDesigner() override;
  TDesigner(const TDesigner&) = delete;
  TDesigner& operator=(const TDesigner&) = delete;

  // IDesigner
  void Modified() override;
  Classes::TComponent* GetRoot() override;
  std::vector<Classes::TComponent*> GetSelections() override;
  void SelectComponent(Classes::TComponent* component) override;

  // Raises EComponentError for a class that is not on the palette or a name
  // that the form refuses, before anything is made.
  // With `at`, the component goes there (clamped, snapped down to the grid)
  // and lands as a pasted group does; without, to the first free slot.
  Classes::TComponent* Place(const String& className, const String& name = "",
                             std::optional<TDesignPlace> at = std::nullopt);
  void Delete(Classes::TComponent* component);
  // The components at once, as one step (a component given twice goes once).
  void Delete(const std::vector<Classes::TComponent*>& components);
  // Every placed component of a class that one of the packages registered
  // on the palette or defines, in the form's order.
  std::vector<Classes::TComponent*> PackageComponents(const std::vector<System::HMODULE>& packages) const;
  // What an uninstall does beside its step: Reinstall puts the packages
  // back before undo brings their components back, Uninstall takes them
  // away again after redo has deleted the components. Either may raise;
  // then the undo or redo puts back what it did and the stack stays.
  struct TPackageStep {
    std::function<void()> Reinstall, Uninstall;
  };
  // Deletes them as one step, however many packages go together (call it
  // before they leave the palette); the step carries `packageStep`.
  void DeletePackageComponents(const std::vector<System::HMODULE>& packages, TPackageStep packageStep = {});
  // A placed component by name (letter case ignored), or nullptr.
  Classes::TComponent* Find(const String& name) const;

  // A component given twice is selected once, in the order first given.
  void Select(const std::vector<Classes::TComponent*>& components);
  const std::vector<Classes::TComponent*>& Selection() const { return FSelection; }

  std::vector<TInspectorRow> Inspector();
  // Through the property's editor for that one component; EPropertyError
  // when the component has no such property.
  String GetValue(Classes::TComponent* component, const String& prop);
  void SetValue(Classes::TComponent* component, const String& prop, const String& text);
  void Edit(Classes::TComponent* component, const String& prop);
  bool HasProperty(Classes::TComponent* component, const String& prop) const;

  std::vector<String> Verbs(Classes::TComponent* component);
  void ExecuteVerb(Classes::TComponent* component, int index);
  void DoubleClick(Classes::TComponent* component);

  TDesignPlace PlaceOf(const Classes::TComponent* component) const;
  // Each to its place (clamped), as one undo step; a move to where it is
  // already is no step. The moved ones land as a pasted group does: the
  // others' cells block them, their own do not.
  void Move(const std::vector<std::pair<Classes::TComponent*, TDesignPlace>>& moves);
  // Sets the property on every one of the components through one editor
  // bound to all of them (as the multi-selection row does), as one step;
  // each component is set through its own class's property. Raises
  // EPropertyError, changing nothing, when they share no such row (with
  // more than one component, one whose editor has paMultiSelect).
  void SetValue(const std::vector<Classes::TComponent*>& components, const String& prop, const String& text);
  // The row's value list (the editor's GetValues) when its attributes have
  // paValueList, else empty.
  std::vector<String> Values(Classes::TComponent* component, const String& prop);

  bool CanUndo() const;
  bool CanRedo() const;
  // Nothing when there is none. On an error (a class no longer on the
  // palette, a check of the form reader) raises, and the form and the
  // stack stay as they were.
  void Undo();
  void Redo();

  // The selection's object blocks as the form file writes them (with their
  // places, without the form's own block); empty for an empty selection.
  String CopyText() const;
  // CopyText() onto the clipboard; nothing when the selection is empty.
  void Copy();
  // Copy, then delete the selection, as one step.
  void Cut();
  // Pastes object blocks (or a whole form file's components) onto the form
  // as one step and selects them; see the contract above.
  std::vector<Classes::TComponent*> Paste(const String& text);
  std::vector<Classes::TComponent*> PasteClipboard();
  // The selection pasted again, the clipboard untouched.
  std::vector<Classes::TComponent*> Duplicate();

  // What changed since the last call: the components whose entry (name,
  // class, place, collections) may differ, and whether components were
  // made, freed or reordered; then, when the designer knows it (not after
  // a form was read or made), where the form's list changed (List), so
  // that a front end finds what to write again without a pass over the
  // list. Each made, freed or moved component widens it (Compose).
  struct TTouched {
    std::vector<Classes::TComponent*> Components;
    bool Structure = false;
    std::optional<TListSplice> List;
  };
  TTouched TakeTouched();

  bool IsModified() const;

  // Writes the form's document in the format it was read in (text for a
  // new form); see the contract on documents above.
  void Save(const String& file);
  // Reads a form file, text or binary; on an error the form stays as it was.
  void Load(const String& file);
  // The same from the file's bytes (a recovery copy's form).
  void LoadBytes(const String& bytes);
  // Changes with every change to the form's document (a step, an undo or
  // redo, an editor's change outside a step, opening) and never takes a
  // value twice in a process, whatever designer it is: a front end that
  // keeps what it last saw tells that the form changed.
  std::uint64_t Revision() const;

  // The form's name and class as its file names them (a new form is Form1,
  // of class TForm).
  String FormName() const;
  String FormClassName() const;
  // Renames the form, as typing its Name in the inspector does; its class
  // name follows (TNAME). The name must be one a component could have and
  // no component's. One undo step.
  void RenameForm(const String& name);
  // The form's own properties as its file holds them: names and the text of
  // their values (as the platform writes a value read from a binary file).
  std::vector<std::pair<String, String>> FormProperties() const;

  // An object of the form that the designer does not design: a class that
  // no installed package provides, an unnamed object, or one below the
  // form's own children. Path is the names from the form down joined by
  // '.' (an unnamed object as <CLASS>); Left and Top are its own when it has
  // both (HasPlace), and with Width and Height too HasBounds, in its
  // parent's coordinates. Where it stands: Parent is the index in the list
  // of the carried object it is nested in (-1 for none), Component the
  // designed component it is nested in, at any depth (nullptr for none),
  // and Before how many designed components come before it among the
  // form's children (for a child of the form, its place between them).
  struct TCarriedObject {
    String Path, Name, ClassName;
    int Depth = 1;
    bool HasPlace = false, HasBounds = false;
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int Parent = -1;
    const Classes::TComponent* Component = nullptr;
    std::size_t Before = 0;
  };
  // In file order (a parent before its children). Costs a pass over the
  // document: CarriedRevision tells when it may answer otherwise.
  std::vector<TCarriedObject> Carried() const;
  // Changes whenever the carried objects may have changed (a form read, a
  // paste or its undo that brought some, a designed component with objects
  // inside it made or freed); a rename of a designed component they are in
  // or a move of one changes their Path or place on the form without it.
  std::uint64_t CarriedRevision() const { return FCarriedRevision; }
  TFormFormat FileFormat() const;
  // The document as it stands, every node up to date with its component.
  const TFormDocument& Document();

  // The form as text (a binary form's converted), what FormText hands to
  // an editor and ApplyFormText takes back.
  String FormText();
  // The form becomes the text, read as Load reads a file (the same checks,
  // raising EFormFileError "line N: ..." and changing nothing), as one undo
  // step whose undo puts the document back byte for byte and whose redo
  // reads the text again. The form's file format stays (a binary form's
  // text is converted: what binary cannot hold raises). The selection keeps
  // the components whose names are still there. A text that writes what
  // the document writes now is no step. Returns whether it was one.
  bool ApplyFormText(const String& text);
  // Changes whenever the form's components are made anew all at once (a
  // form read, an applied text or its undo or redo): a front end that keeps
  // them by address takes them again.
  std::uint64_t FormSerial() const { return FFormSerial; }

 private:
  class TForm;
  class THistory;
  class TReferences;
  class TChange;
  struct TStep;
  struct TScope {
    bool Modified = false;
  };
  // The row's editor bound to every one of the components through its own
  // class's record of the property, or null when they share no row (see
  // SharedEditorClass in the source).
  std::unique_ptr<DesignEditors::TPropertyEditor> EditorFor(const std::vector<Classes::TComponent*>& components,
                                                             const System::TPropInfo& prop);
  // The editor of one component's property; EPropertyError when it has none.
  std::unique_ptr<DesignEditors::TPropertyEditor> EditorOf(Classes::TComponent* component, const String& prop);
  const System::TPropInfo* PropOf(Classes::TComponent* component, const String& prop) const;

  System::TClass ResolveClass(const String& className) const;
  // Gives the component its place clamped, or the first free slot when it
  // has none, and tells the form where it is.
  static void Settle(TForm& form, Classes::TComponent* component);
  // Moves the group, placed but not yet settled, by the one offset that
  // lands it clear of the form's cells, and settles it.
  static void Land(TForm& form, const std::vector<Classes::TComponent*>& group);
  // Runs a change to the form as one undo step over those components.
  template <class F>
  void Recorded(const std::vector<Classes::TComponent*>& touched, bool indexes, F&& change);
  // Modified, for the designer's own changes, which their steps hold.
  void Changed();
  // Puts one side of a step back onto the form (see Undo).
  void Apply(const TStep& step, bool before);
  // Frees those of the form's components, newest first.
  void FreeNewestFirst(const std::unordered_set<Classes::TComponent*>& components);
  // The form's components whose references reach one of the targets, in
  // the form's order.
  std::vector<Classes::TComponent*> Referrers(const std::unordered_set<Classes::TComponent*>& targets);

  // The document's node of each live component (a child of the root).
  TFormNode* NodeOf(const Classes::TComponent* component) const;
  // Brings every live component's node up to date, after changes that no
  // step recorded.
  void SyncAll();
  // Whether the designer carries an object of that name (for references
  // that the reader left nil).
  TCarriedName CarriedName() const;
  // The nodes of the components whose references name one of those.
  void SyncReferrers(const std::unordered_set<Classes::TComponent*>& renamed);
  // Reads a document into a new form and its nodes; raises, leaving this
  // designer as it was, on whatever the form or its classes refuse.
  struct TLoaded;
  TLoaded Read(TFormDocument document) const;
  // Puts a form read in place of this one, the undo stack untouched.
  void Replace(TLoaded loaded);
  // A whole document's step (ApplyFormText): reads that side's bytes.
  void ApplyWhole(const TStep& step, bool before);

  const TPalette& FPalette;
  std::unique_ptr<TForm> FForm;
  std::unique_ptr<TFormDocument> FDocument;
  std::unordered_map<const Classes::TComponent*, TFormNode*> FNodes;
  // A change that no step recorded may have left nodes behind.
  bool FNodesStale = false;
  // Components of the file read that it gave no place (laid out in slots),
  // the freed ones left in: taking them out of the list would cost every
  // delete a pass over it.
  std::vector<const Classes::TComponent*> FUnplaced;
  std::uint64_t FCarriedRevision = 0;
  std::uint64_t FFormSerial = 0;
  // The names of the objects carried, as of the revision they were gathered at.
  mutable std::optional<std::unordered_set<String>> FCarriedNames;
  mutable std::uint64_t FCarriedNamesRevision = 0;
  // The nodes of components that a paste is making, taken by its step.
  std::unordered_map<const Classes::TComponent*, std::unique_ptr<TFormNode>> FPending;
  std::vector<std::unique_ptr<TFormNode>> FPendingCarried;
  std::vector<Classes::TComponent*> FSelection;
  std::unique_ptr<THistory> FHistory;
  std::unique_ptr<TReferences> FReferences;
  // The change under way, which the editors' Modified calls mark.
  TScope* FScope = nullptr;
};

}  // namespace Ide
