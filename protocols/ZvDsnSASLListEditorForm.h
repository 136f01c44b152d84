// The SASL list editor: which mechanism components a client may use for
// SASL, in the order it tries them.
//
// The dialog edits a copy (the working collection) of a client's SASL
// entries: SetList copies them in, GetList writes the copy back, and only
// the caller decides to (after OK). The left list shows the mechanisms of
// the run-time library's global list that no entry refers to, the right
// list one row per entry that refers to a mechanism; both are views that
// UpdateList rebuilds after every change, with no row selected. Rows read
// "NAME: SERVICE".
//
// Entries without a mechanism (only a client's collection can hold them)
// give no row and are copied back by GetList. Remove, Move Up and Move Down
// act on the entry that the selected row shows (each row carries its entry),
// so such entries never shift the rows off their entries.
//
// The global list's lock is held only while the available rows are built,
// and released however that ends. Texts come from the core package's
// records; the four glyphs from this package's own resources.
#pragma once

#include <memory>

#include "rtl/System.h"
#include "runtime/ZarvoProtocols/ZvSASLCollection.h"
#include "vcl/ActnList.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace ZvDsnSASLListEditorForm {

using System::String;
using ZvSASLCollection::TZvSASLEntries;

class ZV_EXPORT TfrmSASLListEditor : public Forms::TForm {
  ZV_CLASS(TfrmSASLListEditor)
  // Builds the dialog and lists every mechanism as available. A failure
  // (a missing glyph, for one) leaves no dialog behind.
  explicit TfrmSASLListEditor(Classes::TComponent* owner);
  ~TfrmSASLListEditor() override;

  StdCtrls::TListBox* lbAvailable;
  StdCtrls::TListBox* lbAssigned;
  ExtCtrls::TSpeedButton* sbAdd;
  ExtCtrls::TSpeedButton* sbRemove;
  StdCtrls::TButton* Button1;
  StdCtrls::TButton* Button2;
  StdCtrls::TLabel* Label1;
  StdCtrls::TLabel* Label2;
  ExtCtrls::TSpeedButton* sbUp;
  ExtCtrls::TSpeedButton* sbDown;
  ActnList::TActionList* ActionList1;
  ActnList::TAction* actAdd;
  ActnList::TAction* actRemove;
  ActnList::TAction* actMoveUp;
  ActnList::TAction* actMoveDown;

  void FormCreate();
  // The caption is a format text: "%s" takes the name.
  void SetComponentName(const String& name);
  void SetList(const TZvSASLEntries* entries);
  // Rewrites `entries` in full, whether or not anything changed.
  void GetList(TZvSASLEntries* entries) const;
  void UpdateList();

  void actAddExecute(System::TObject* sender);
  void actRemoveExecute(System::TObject* sender);
  void actMoveUpExecute(System::TObject* sender);
  void actMoveDownExecute(System::TObject* sender);
  void actAddUpdate(System::TObject* sender);
  void actRemoveUpdate(System::TObject* sender);
  void actMoveUpUpdate(System::TObject* sender);
  void actMoveDownUpdate(System::TObject* sender);

 private:
  std::unique_ptr<TZvSASLEntries> FEditedEntries;
};

// Unit initialization pair: each only counts (down and up).
ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();

}  // namespace ZvDsnSASLListEditorForm
