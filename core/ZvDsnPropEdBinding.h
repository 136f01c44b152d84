// The binding text and the Binding Editor dialog.
//
// The binding text is the one-line form of a bindings collection: items
// "IP:port" (IPv4) and "[IP]:port" (IPv6) in collection order, joined by
// single commas. GetListValues writes it without checking anything;
// FillHandleList reads it back, keeping only items whose address the address
// factory accepts and whose port lies from 0 to 65535, and taking the IP
// version from the brackets alone. The reader drops what it cannot use
// silently, item by item. It reports no change of its own: a caller that
// wants one notification brackets it with BeginUpdate and EndUpdate.
//
// TZvPropEdBindingEntry, the Binding Editor, edits a copy of bindings given
// and taken back as binding text (SetList, GetList): a list of the bindings
// with New and Delete, and for the current binding (the one picked in the
// list) its address (picked from the local addresses, or "::" and "::1"),
// its port (a well-known port's row, or typed digits) and its IP version.
// It never writes a server; its caller does, after OK. The port box keeps
// every port it gives within 0 to 65535, so that what the list shows is what
// the binding text reader keeps: a keystroke (a digit, or a backspace) that
// would take the number beyond 65535 is discarded, judged by the text it
// would leave (the selection replaced at the caret, a backspace deleting
// the selection or the character before the caret), and a number beyond it
// that an edit without a key press leaves (a paste, Delete, Ctrl+X) leaves
// the port as it was. New gives the new binding FNewBindingPort, the
// server's DefaultPort, or 0 ("0: Any") when that lies outside 0 to 65535,
// so that a binding listed is never dropped on OK. The dialog uses the
// global stack, making one for its own lifetime when none exists.
#pragma once

#include <memory>

#include "rtl/StringList.h"
#include "rtl/System.h"
#include "runtime/ZarvoCore/ZvSocketHandle.h"
#include "runtime/ZarvoSystem/ZvStack.h"
#include "vcl/ActnList.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace ZvDsnPropEdBinding {

using System::String;

// The binding text of `handles`; the empty text for an empty collection.
ZV_EXPORT String GetListValues(const ZvSocketHandle::TZvSocketHandles* handles);

// Clears `handles`, then appends the bindings that `text` describes. An
// exception from the collection passes to the caller and leaves the bindings
// appended before it.
ZV_EXPORT void FillHandleList(const String& text, ZvSocketHandle::TZvSocketHandles* handles);

// The item text of one binding; empty for a version that is neither IPv4 nor
// IPv6. Declared here because the unit's Binding Editor shows its rows in the
// same form; it stays inside the package (not exported).
String FormatBinding(const String& ip, int port, ZvGlobal::TZvIPVersion version);

class ZV_EXPORT TZvPropEdBindingEntry : public Forms::TForm {
  ZV_CLASS(TZvPropEdBindingEntry)
  // Builds the whole dialog, and the global stack when there is none. An
  // exception from the stack leaves the constructor, the dialog destroyed.
  explicit TZvPropEdBindingEntry(Classes::TComponent* owner);
  ~TZvPropEdBindingEntry() override;

  StdCtrls::TButton* btnOk;
  StdCtrls::TButton* btnCancel;
  StdCtrls::TLabel* lblBindings;
  StdCtrls::TComboBox* edtPort;
  ExtCtrls::TRadioGroup* rdoBindingType;
  StdCtrls::TLabel* lblIPAddress;
  StdCtrls::TLabel* lblPort;
  StdCtrls::TButton* btnNew;
  StdCtrls::TButton* btnDelete;
  ActnList::TActionList* ActionList1;
  ActnList::TAction* btnBindingsNew;
  ActnList::TAction* btnBindingsDelete;
  StdCtrls::TComboBox* edtIPAddress;
  StdCtrls::TListBox* lbBindings;

  void btnBindingsNewExecute(System::TObject* sender);
  void btnBindingsDeleteExecute(System::TObject* sender);
  void btnBindingsDeleteUpdate(System::TObject* sender);
  void edtPortKeyPress(System::TObject* sender, char32_t& key);
  void edtIPAddressChange(System::TObject* sender);
  void edtPortChange(System::TObject* sender);
  void rdoBindingTypeClick(System::TObject* sender);
  void lbBindingsClick(System::TObject* sender);

  // The port box row of a port: "0: Any" for 0, "PORT: NAMES" when the stack
  // knows service names for it, else empty.
  String PortDescription(int port) const;
  // Makes the bindings a copy of `handles`; no binding is current after it.
  void SetHandles(ZvSocketHandle::TZvSocketHandles* handles);
  void UpdateEditControls();
  // The address choices: a copy of `list` when given, with "0.0.0.0" and
  // "127.0.0.1" (IPv6: "::" and "::1") put in front when missing.
  void SetIPv4Addresses(const Classes::TStrings* list);
  void SetIPv6Addresses(const Classes::TStrings* list);
  String GetList() const;
  // Loads the bindings of a binding text; no binding is current after it.
  void SetList(const String& text);
  // One row per binding; rows whose text is already right are left alone.
  void UpdateBindingList();

  // The port that New gives a binding.
  std::int32_t FNewBindingPort = 0;

 private:
  std::unique_ptr<ZvSocketHandle::TZvSocketHandles> FEditedHandles;
  std::unique_ptr<Classes::TStringList> FIPv4Choices;
  std::unique_ptr<Classes::TStringList> FIPv6Choices;
  // The global stack when this dialog made it, which it then frees.
  std::unique_ptr<ZvStack::TZvStack> FOwnedStack;
  ZvSocketHandle::TZvSocketHandle* FCurrentBinding = nullptr;
};

// The unit's form variable; nothing sets or reads it.
ZV_EXPORT extern TZvPropEdBindingEntry* ZvPropEdBindingEntry;

// Unit initialization pair: each only counts (down and up).
ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();

}  // namespace ZvDsnPropEdBinding
