/*
 * Turns a list of socket bindings into comma-separated text and back, and runs a dialog that edits
 * such a list. The dialog works on its own copy, FEditedHandles, which SetHandles or SetList fills
 * and GetList reads back as text. FCurrentBinding points into that copy, or is null when no row is
 * chosen. The handlers change the current binding, then UpdateBindingList brings the rows in line
 * and UpdateEditControls shows the binding in the boxes. Row i of the list box stands for item i
 * of the copy, and FCurrentBinding must be null before a refresh once its item is freed.
 */
#include "core/ZvDsnPropEdBinding.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "core/ZvDsnCoreResourceStrings.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "runtime/ZarvoSystem/ZvStackBSDBase.h"

namespace ZvDsnPropEdBinding {

using ZvGlobal::TZvIPVersion;
using ZvSocketHandle::TZvIPAddress;
using ZvSocketHandle::TZvSocketHandle;
using ZvSocketHandle::TZvSocketHandles;
using namespace ZvDsnCoreResourceStrings;

TZvPropEdBindingEntry* ZvPropEdBindingEntry = nullptr;

namespace {

// Runs downwards: one initialization gives -1, and the Finalization that pairs with it brings it
// back to 0.
std::int32_t gInitCount = 0;

// The highest port taken from binding text, from the port box or for a new binding. Port 0 is
// accepted as well and stands for any port.
constexpr std::int32_t kMaxPort = 65535;

// Text counts as an address when MakeAddressObject yields an object for it.
bool IsAddressValid(const String& address) { return TZvIPAddress::MakeAddressObject(address) != nullptr; }

// The leading decimal digits of `text`; "0" when it starts with none.
String NumericPrefix(const String& text) {
  std::size_t n = 0;
  while (n < text.size() && ZvGlobal::IsNumeric(text[n])) ++n;
  // "80: http" gives "80", so a row of the port list reads like a typed number. Empty text gives
  // "0", so a cleared port box means port 0 and not an error.
  return n == 0 ? String("0") : text.substr(0, n);
}

// The port that the port box text stands for, or -1 when its number lies
// beyond the ports (too long for an integer included).
std::int32_t PortOfText(const String& text) {
  // The -1 default catches a number too long for an integer, and the test below catches the rest:
  // "65535" stays, "65536" gives -1. No sign is read, so "-5" has no leading digit and gives 0.
  std::int32_t port = SysUtils::StrToIntDef(NumericPrefix(text), -1);
  return port > kMaxPort ? -1 : port;
}

// The byte offset of character `index` of a UTF-8 text (its end when it
// has fewer); a character is a lead byte with its continuation bytes.
std::size_t ByteOfChar(const String& text, int index) {
  // The combo box counts its caret in characters, while substr and size count bytes. With a
  // two-byte letter followed by "1", index 1 gives byte 2. An index of 0 or less gives 0.
  std::size_t byte = 0;
  for (int n = 0; n < index && byte < text.size(); ++n) {
    ++byte;
    while (byte < text.size() && (static_cast<unsigned char>(text[byte]) & 0xC0) == 0x80) ++byte;
  }
  return byte;
}

// The first row whose leading number is `port`; -1 when none is.
int FindPortItem(int port, const Classes::TStrings& rows) {
  // A row without a leading number, an empty one included, reads as 0. For port 0 the right row is
  // still found because the constructor adds the "0: " row before the others.
  for (int i = 0, n = rows.Count(); i < n; ++i)
    if (SysUtils::StrToIntDef(NumericPrefix(rows.Get(i)), 0) == port) return i;
  return -1;
}

// Copies `list` when given, then puts `second` and before it `first` in
// front where they are missing.
void SetChoices(Classes::TStringList& choices, const Classes::TStrings* list, const char* first,
                const char* second) {
  // Without a list the present choices stay and only the two fixed addresses are made sure of.
  if (list) {
    choices.Clear();
    choices.AddStrings(*list);
  }
  if (choices.IndexOf(second) < 0) choices.Insert(0, second);
  if (choices.IndexOf(first) < 0) choices.Insert(0, first);
}

}  // namespace

namespace {

// FormatBinding's text appended: "%s:%d" or "[%s]:%d" as Format writes
// them, without a Format per binding (a list's text is most of its time).
void AppendBinding(String& out, const String& ip, int port, TZvIPVersion version) {
  // Any other version appends nothing. In a list that leaves an empty item between commas, which
  // FillHandleList skips.
  if (version != TZvIPVersion::Id_IPv4 && version != TZvIPVersion::Id_IPv6) return;
  const bool v6 = version == TZvIPVersion::Id_IPv6;
  // What follows the address, made aside from its end and appended at
  // once: "]:" or ":", and the port in decimal with its sign. (Not
  // std::to_chars: its digit table is a unique symbol, which would keep the
  // package loaded after an uninstall.)
  char tail[16];
  // Filled from the end backwards, because the digits come out lowest first. The longest text,
  // "]:-2147483648", is 13 characters and fits the 16.
  char* const end = tail + sizeof tail;
  char* start = end;
  auto magnitude = static_cast<std::uint32_t>(port);
  // Negated as unsigned, since the lowest 32-bit integer has no positive counterpart in the signed
  // type.
  if (port < 0) magnitude = 0u - magnitude;
  // The body runs at least once, so port 0 still writes its "0".
  do {
    *--start = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (port < 0) *--start = '-';
  *--start = ':';
  // Written last, so it stands first: port 80 on IPv6 is built as 0, 8, colon, bracket and reads
  // "]:80".
  if (v6) *--start = ']';
  if (v6) out += '[';
  out += ip;
  out.append(start, static_cast<std::size_t>(end - start));
}

}  // namespace

String FormatBinding(const String& ip, int port, TZvIPVersion version) {
  String text;
  AppendBinding(text, ip, port, version);
  return text;
}

String GetListValues(const TZvSocketHandles* handles) {
  String result;
  for (int i = 0, n = handles->Count(); i < n; ++i) {
    const TZvSocketHandle* handle = handles->Items(i);
    if (i > 0) result += ',';
    AppendBinding(result, handle->IP(), handle->Port(), handle->IPVersion());
  }
  return result;
}

// Replaces the collection's content with the bindings that `text` holds. The old items go first,
// even when no item of the text turns out usable, so a caller must drop its pointers to them
// beforehand. An item that fails a test is left out without an error, and the rest are still read.
void FillHandleList(const String& text, TZvSocketHandles* handles) {
  handles->Clear();
  // Each item is used once, where the comma text holds it: no list of them.
  Classes::ForEachCommaTextItem(text, [handles](std::string_view rest) {
    // Also guards the look at rest[0] below.
    if (rest.empty()) return;
    // The brackets alone decide the version.
    const bool v6 = rest[0] == '[';
    if (v6) rest.remove_prefix(1);
    // The address up to the first delimiter, the port after it (none
    // without one), as Fetch cuts them.
    const std::string_view delim = v6 ? "]:" : ":";
    // For "[::1]:80" the bracket is already gone, so the search for "]:" passes over the address's
    // colons and leaves "::1" and "80".
    const std::size_t at = rest.find(delim);
    const std::string_view port = at == std::string_view::npos ? std::string_view() : rest.substr(at + delim.size());
    const std::int32_t number = SysUtils::StrToIntDef(port, -1);
    if (number < 0 || number > kMaxPort) return;
    String address(rest.substr(0, at));
    if (!IsAddressValid(address)) return;
    // Added only after the port and the address have passed, so a rejected item leaves no
    // half-filled handle behind.
    TZvSocketHandle* handle = handles->Add();
    handle->SetIPVersion(v6 ? TZvIPVersion::Id_IPv6 : TZvIPVersion::Id_IPv4);
    handle->SetIP(std::move(address));
    handle->SetPort(number);
  });
}

System::TClass TZvPropEdBindingEntry::StaticClass() {
  // Built on the first call and shared by later ones, so the class keeps one address by which it
  // can be told from others.
  static const System::TClassInfo info("TZvPropEdBindingEntry", Forms::TForm::StaticClass(), nullptr, {});
  return &info;
}

TZvPropEdBindingEntry::TZvPropEdBindingEntry(Classes::TComponent* owner) : Forms::TForm(owner) {
  SetBorderStyle(Forms::TFormBorderStyle::bsDialog);
  SetBorderIcons(Forms::biSystemMenu);
  SetClientWidth(472);
  SetClientHeight(225);
  // Read after the client size is set: the same outer size serves as lower and upper limit, which
  // keeps the dialog at one size.
  SetConstraints({Width(), Height(), Width(), Height()});
  SetPosition(Forms::TPosition::poScreenCenter);

  // The controls are created before any is set up, because they refer to each other: lblPort takes
  // edtPort as its focus control ahead of edtPort's own block. The form is their owner and frees
  // them.
  lblBindings = new StdCtrls::TLabel(this);
  lbBindings = new StdCtrls::TListBox(this);
  ActionList1 = new ActnList::TActionList(this);
  btnBindingsNew = new ActnList::TAction(this);
  btnBindingsDelete = new ActnList::TAction(this);
  btnNew = new StdCtrls::TButton(this);
  btnDelete = new StdCtrls::TButton(this);
  lblIPAddress = new StdCtrls::TLabel(this);
  edtIPAddress = new StdCtrls::TComboBox(this);
  lblPort = new StdCtrls::TLabel(this);
  edtPort = new StdCtrls::TComboBox(this);
  rdoBindingType = new ExtCtrls::TRadioGroup(this);
  btnOk = new StdCtrls::TButton(this);
  btnCancel = new StdCtrls::TButton(this);

  lblBindings->SetName("lblBindings");
  lblBindings->SetParent(this);
  lblBindings->SetBounds(8, 8, 35, 13);
  lblBindings->SetCaption("&Binding");

  lbBindings->SetName("lbBindings");
  lbBindings->SetParent(this);
  lbBindings->SetBounds(8, 24, 137, 161);
  lbBindings->SetItemHeight(13);
  lbBindings->SetTabOrder(8);
  lbBindings->OnClick = [this](System::TObject* sender) { lbBindingsClick(sender); };

  ActionList1->SetName("ActionList1");

  btnBindingsNew->SetName("btnBindingsNew");
  btnBindingsNew->SetCaption(System::LoadResString(&RSBindingNewCaption));
  btnBindingsNew->OnExecute = [this](System::TObject* sender) { btnBindingsNewExecute(sender); };

  btnBindingsDelete->SetName("btnBindingsDelete");
  btnBindingsDelete->SetCaption(System::LoadResString(&RSBindingDeleteCaption));
  btnBindingsDelete->OnExecute = [this](System::TObject* sender) { btnBindingsDeleteExecute(sender); };
  btnBindingsDelete->OnUpdate = [this](System::TObject* sender) { btnBindingsDeleteUpdate(sender); };

  btnNew->SetName("btnNew");
  btnNew->SetParent(this);
  btnNew->SetBounds(152, 72, 75, 25);
  // The button takes its caption, click and enabled state from the action, so none of them is set
  // here.
  btnNew->SetAction(btnBindingsNew);
  btnNew->SetTabOrder(6);

  btnDelete->SetName("btnDelete");
  btnDelete->SetParent(this);
  btnDelete->SetBounds(152, 104, 75, 25);
  btnDelete->SetAction(btnBindingsDelete);
  btnDelete->SetTabOrder(7);

  lblIPAddress->SetName("lblIPAddress");
  lblIPAddress->SetParent(this);
  lblIPAddress->SetBounds(240, 8, 54, 13);
  lblIPAddress->SetCaption(System::LoadResString(&RSBindingHostnameLabel));
  lblIPAddress->SetEnabled(false);

  edtIPAddress->SetName("edtIPAddress");
  edtIPAddress->SetParent(this);
  edtIPAddress->SetBounds(240, 24, 221, 21);
  // The address can be picked but not typed, so it comes from the IPv4 or IPv6 choices.
  edtIPAddress->SetStyle(StdCtrls::TComboBoxStyle::csDropDownList);
  edtIPAddress->SetItemHeight(13);
  edtIPAddress->SetEnabled(false);
  edtIPAddress->SetTabOrder(3);
  edtIPAddress->OnChange = [this](System::TObject* sender) { edtIPAddressChange(sender); };

  lblPort->SetName("lblPort");
  lblPort->SetParent(this);
  lblPort->SetBounds(240, 56, 22, 13);
  lblPort->SetCaption(System::LoadResString(&RSBindingPortLabel));
  lblPort->SetFocusControl(edtPort);
  lblPort->SetEnabled(false);

  edtPort->SetName("edtPort");
  edtPort->SetParent(this);
  edtPort->SetBounds(240, 72, 221, 21);
  // The port may be typed as well as picked, hence the key filter and the second check in
  // edtPortChange.
  edtPort->SetStyle(StdCtrls::TComboBoxStyle::csDropDown);
  edtPort->SetItemHeight(13);
  edtPort->SetEnabled(false);
  edtPort->SetTabOrder(4);
  edtPort->OnChange = [this](System::TObject* sender) { edtPortChange(sender); };
  edtPort->OnKeyPress = [this](System::TObject* sender, char32_t& key) { edtPortKeyPress(sender, key); };

  rdoBindingType->SetName("rdoBindingType");
  rdoBindingType->SetParent(this);
  rdoBindingType->SetBounds(240, 120, 221, 65);
  rdoBindingType->SetCaption(System::LoadResString(&RSBindingIPVerLabel));
  // The order matters: UpdateEditControls and rdoBindingTypeClick take item 0 as IPv4 and item 1
  // as IPv6.
  rdoBindingType->Items()->Add(System::LoadResString(&RSBindingIPV4Item));
  rdoBindingType->Items()->Add(System::LoadResString(&RSBindingIPV6Item));
  rdoBindingType->SetEnabled(false);
  rdoBindingType->SetTabOrder(5);
  rdoBindingType->OnClick = [this](System::TObject* sender) { rdoBindingTypeClick(sender); };

  btnOk->SetName("btnOk");
  btnOk->SetParent(this);
  btnOk->SetBounds(306, 193, 75, 25);
  btnOk->SetCaption(System::LoadResString(&RSOk));
  btnOk->SetDefault(true);
  btnOk->SetModalResult(Controls::mrOk);
  btnOk->SetAnchors(Controls::akRight | Controls::akBottom);
  btnOk->SetTabOrder(0);

  btnCancel->SetName("btnCancel");
  btnCancel->SetParent(this);
  btnCancel->SetBounds(386, 193, 75, 25);
  btnCancel->SetCaption(System::LoadResString(&RSCancel));
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(Controls::mrCancel);
  btnCancel->SetAnchors(Controls::akRight | Controls::akBottom);
  btnCancel->SetTabOrder(1);

  FEditedHandles = std::make_unique<TZvSocketHandles>();
  FIPv4Choices = std::make_unique<Classes::TStringList>();
  FIPv6Choices = std::make_unique<Classes::TStringList>();
  // With no list given, these two calls put the fixed addresses into the empty choices. IPv4 gets
  // the machine's local addresses below; IPv6 keeps "::" and "::1" until SetIPv6Addresses is given
  // a list.
  SetIPv4Addresses(nullptr);
  SetIPv6Addresses(nullptr);
  // The next line reads GStack, so a stack must exist by then. One made here belongs to the form
  // and goes with it; one that was already there is left alone.
  if (!ZvStack::GStack) FOwnedStack = ZvStack::TZvStack::Make();
  SetIPv4Addresses(&ZvStack::GStack->ListLocalAddresses());

  edtPort->Items()->Add(PortDescription(0));
  edtPort->Items()->BeginUpdate();
  try {
    for (std::int32_t port : ZvGlobal::ZvPorts()) edtPort->Items()->Add(PortDescription(port));
  } catch (...) {
    // Ends the update on a failure too, so that BeginUpdate and EndUpdate stay paired.
    edtPort->Items()->EndUpdate();
    throw;
  }
  edtPort->Items()->EndUpdate();

  SetAutoScroll(false);
  SetCaption(System::LoadResString(&RSBindingFormCaption));
  SetScaled(false);
  Font()->SetColor(Graphics::clBtnText);
  Font()->SetHeight(-11);
  Font()->SetName("MS Sans Serif");
  Font()->SetStyle(0);
  SetPosition(Forms::TPosition::poScreenCenter);
  SetPixelsPerInch(96);

  UpdateEditControls();
}

TZvPropEdBindingEntry::~TZvPropEdBindingEntry() {
  FIPv4Choices.reset();
  FIPv6Choices.reset();
  FEditedHandles.reset();
  // Released last, so that the stack outlives the handles and address lists that the form held.
  FOwnedStack.reset();
}

// The number leads the text because FindPortItem and PortOfText read it back from there. Several
// service names are joined as comma text after it; a port other than 0 with no service gives an
// empty string.
String TZvPropEdBindingEntry::PortDescription(int port) const {
  std::unique_ptr<Classes::TStringList> services = ZvStackBSDBase::GBSDStack()->ListPortServices(port);
  if (port == 0) return SysUtils::Format("%d: %s", {0, System::LoadResString(&RSBindingAny)});
  if (services->Count() == 0) return String();
  return SysUtils::Format("%d: %s", {port, services->CommaText()});
}

void TZvPropEdBindingEntry::SetHandles(TZvSocketHandles* handles) {
  // The copy frees every item, the current binding's too.
  FCurrentBinding = nullptr;
  // The dialog edits this copy, so the caller's handles stay as they are until the caller takes
  // the result over.
  FEditedHandles->Assign(handles);
  UpdateBindingList();
  UpdateEditControls();
}

void TZvPropEdBindingEntry::SetIPv4Addresses(const Classes::TStrings* list) {
  SetChoices(*FIPv4Choices, list, "0.0.0.0", "127.0.0.1");
}

void TZvPropEdBindingEntry::SetIPv6Addresses(const Classes::TStrings* list) {
  SetChoices(*FIPv6Choices, list, "::", "::1");
}

String TZvPropEdBindingEntry::GetList() const { return GetListValues(FEditedHandles.get()); }

void TZvPropEdBindingEntry::SetList(const String& text) {
  // Cleared first, because FillHandleList empties the collection that this pointer leads into.
  FCurrentBinding = nullptr;
  FillHandleList(text, FEditedHandles.get());
  UpdateBindingList();
  UpdateEditControls();
}

void TZvPropEdBindingEntry::UpdateBindingList() {
  // Read before the rows change, since clearing them loses the selection.
  const int selected = lbBindings->ItemIndex();
  // The list box's rows are a string list: compared in place, not copied.
  auto* rows = static_cast<Classes::TStringList*>(lbBindings->Items());
  const int count = FEditedHandles->Count();
  rows->BeginUpdate();
  try {
    // With the count unchanged, only rows whose text differs are written, so an edit of one
    // binding touches one row. A different count rebuilds the list.
    if (rows->Count() == count) {
      for (int i = 0; i < count; ++i) {
        const TZvSocketHandle* handle = FEditedHandles->Items(i);
        String text = FormatBinding(handle->IP(), handle->Port(), handle->IPVersion());
        if (text != rows->StringRef(i)) rows->Put(i, text);
      }
    } else {
      rows->Clear();
      for (int i = 0; i < count; ++i) {
        const TZvSocketHandle* handle = FEditedHandles->Items(i);
        rows->Add(FormatBinding(handle->IP(), handle->Port(), handle->IPVersion()));
      }
    }
  } catch (...) {
    rows->EndUpdate();
    throw;
  }
  rows->EndUpdate();
  // The current binding's row wins. Without one, the old row is kept within the list: if row 2 of
  // three was deleted, the smaller of 2 and 1 selects row 1. An empty list gives -1, no selection.
  lbBindings->SetItemIndex(FCurrentBinding ? FCurrentBinding->Index() : ZvGlobal::Min(selected, rows->Count() - 1));
}

void TZvPropEdBindingEntry::UpdateEditControls() {
  const bool current = FCurrentBinding != nullptr;
  if (current) {
    const int row = FindPortItem(FCurrentBinding->Port(), *edtPort->Items());
    // A port without a row in the list is shown as its bare number.
    if (row < 0)
      edtPort->SetText(SysUtils::IntToStr(FCurrentBinding->Port()));
    else
      edtPort->SetItemIndex(row);
    const bool v6 = FCurrentBinding->IPVersion() == TZvIPVersion::Id_IPv6;
    // May run rdoBindingTypeClick, which finds the version unchanged.
    rdoBindingType->SetItemIndex(v6 ? 1 : 0);
    edtIPAddress->Items()->Assign(v6 ? FIPv6Choices.get() : FIPv4Choices.get());
    // An address that is not among the choices gives -1: the box shows no selection, while the
    // binding keeps its address.
    edtIPAddress->SetItemIndex(edtIPAddress->Items()->IndexOf(FCurrentBinding->IP()));
  } else {
    edtIPAddress->SetText(String());
    edtPort->SetItemIndex(-1);
    edtPort->SetText(String());
  }
  lblIPAddress->SetEnabled(current);
  edtIPAddress->SetEnabled(current);
  lblPort->SetEnabled(current);
  edtPort->SetEnabled(current);
  rdoBindingType->SetEnabled(current);
  // The grey face colour marks the boxes as unusable while no binding is current.
  const Graphics::TColor colour = current ? Graphics::clWindow : Graphics::clBtnFace;
  edtIPAddress->SetColor(colour);
  edtPort->SetColor(colour);
}

void TZvPropEdBindingEntry::lbBindingsClick(System::TObject*) {
  const int row = lbBindings->ItemIndex();
  // With no row selected the binding becomes null, and UpdateEditControls empties and disables the
  // boxes.
  FCurrentBinding = row >= 0 ? FEditedHandles->Items(row) : nullptr;
  UpdateEditControls();
}

void TZvPropEdBindingEntry::btnBindingsNewExecute(System::TObject*) {
  // Made current before UpdateBindingList runs, which then selects the new row by the binding's
  // index.
  FCurrentBinding = FEditedHandles->Add();
  FCurrentBinding->SetIP("0.0.0.0");
  // A default port that no binding can have gives "0: Any" instead, so
  // that the binding listed is the one kept.
  FCurrentBinding->SetPort(FNewBindingPort >= 0 && FNewBindingPort <= kMaxPort ? FNewBindingPort : 0);
  UpdateBindingList();
  edtIPAddress->Items()->Assign(FIPv4Choices.get());
  UpdateEditControls();
}

void TZvPropEdBindingEntry::btnBindingsDeleteExecute(System::TObject* sender) {
  const int row = lbBindings->ItemIndex();
  if (row >= 0) {
    // Destroying a collection item also takes it out of its collection. FCurrentBinding may point
    // to it, so it is cleared before UpdateBindingList, which would ask it for its index.
    delete FEditedHandles->Items(row);
    FCurrentBinding = nullptr;
    UpdateBindingList();
  }
  // Makes the row that is now selected current. After deleting row 1 of three, row 1 is the former
  // third binding, and the boxes show that one.
  lbBindingsClick(sender);
  UpdateEditControls();
}

void TZvPropEdBindingEntry::btnBindingsDeleteUpdate(System::TObject*) {
  // Follows the list's selection, so Delete cannot be used on an empty list or without a chosen
  // row.
  btnBindingsDelete->SetEnabled(lbBindings->ItemIndex() >= 0);
}

// Judged by the text that the key would leave: the selection replaced at
// the caret, or for a backspace, deleted (else the character before the
// caret).
void TZvPropEdBindingEntry::edtPortKeyPress(System::TObject*, char32_t& key) {
  // Control characters other than backspace, such as Enter, go on to the box unchecked. What gets
  // past this line is at most 127, so the casts to char below lose nothing.
  if (key != '\b' && (key < 32 || key > 127)) return;
  if (key != '\b' && !ZvGlobal::IsNumeric(static_cast<char>(key))) {
    // A key set to 0 is swallowed and does not reach the box.
    key = 0;
    return;
  }
  const String& text = edtPort->Text();
  std::size_t begin = ByteOfChar(text, edtPort->SelStart());
  std::size_t end = begin + edtPort->SelText().size();
  String typed;
  if (key == '\b') {
    // Nothing is selected, so backspace takes the character before the caret, which may be several
    // bytes long. At the start of the text there is nothing to delete.
    if (begin == end) {
      if (begin == 0) return;
      begin = ByteOfChar(text, edtPort->SelStart() - 1);
    }
  } else {
    typed = String(1, static_cast<char>(key));
  }
  // After "6553" a 5 gives 65535 and is let in, while a 6 gives 65536 and is swallowed. A
  // backspace can be refused as well: removing the colon of "80:123" would leave 80123.
  if (PortOfText(text.substr(0, begin) + typed + text.substr(end)) < 0) key = 0;
}

void TZvPropEdBindingEntry::edtIPAddressChange(System::TObject*) {
  // Without a current binding there is nothing to write the address to.
  if (!FCurrentBinding) return;
  FCurrentBinding->SetIP(edtIPAddress->Text());
  UpdateBindingList();
}

void TZvPropEdBindingEntry::edtPortChange(System::TObject*) {
  if (FCurrentBinding) {
    const std::int32_t port = PortOfText(edtPort->Text());
    // Checked again here because text can change without passing the key filter, for instance when
    // pasted. A number beyond the ports leaves the binding's last port in place; an emptied box
    // sets port 0.
    if (port >= 0) FCurrentBinding->SetPort(port);
  }
  UpdateBindingList();
}

void TZvPropEdBindingEntry::rdoBindingTypeClick(System::TObject*) {
  if (!FCurrentBinding) return;
  const int item = rdoBindingType->ItemIndex();
  // Acting only on a real change of version protects the address: when UpdateEditControls moves
  // the radio button to match a binding, this handler must not reset that binding's IP. On a real
  // change the old address does not suit the new version, so the any-address of that version
  // replaces it; the port stays.
  if (item == 0 && FCurrentBinding->IPVersion() != TZvIPVersion::Id_IPv4) {
    FCurrentBinding->SetIPVersion(TZvIPVersion::Id_IPv4);
    edtIPAddress->Items()->Assign(FIPv4Choices.get());
    FCurrentBinding->SetIP("0.0.0.0");
  } else if (item == 1 && FCurrentBinding->IPVersion() != TZvIPVersion::Id_IPv6) {
    FCurrentBinding->SetIPVersion(TZvIPVersion::Id_IPv6);
    edtIPAddress->Items()->Assign(FIPv6Choices.get());
    FCurrentBinding->SetIP("::");
  }
  UpdateEditControls();
  UpdateBindingList();
}

void initialization() { --gInitCount; }
void Finalization() { ++gInitCount; }

}  // namespace ZvDsnPropEdBinding
