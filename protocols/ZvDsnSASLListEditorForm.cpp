/*
 * Lets the user pick and order mechanisms in two list boxes backed by a private working
 * collection. FormCreate builds the actions, controls and collection; SetList fills the
 * collection, the execute handlers change it and GetList copies it out. After a change UpdateList
 * rebuilds both lists from the collection, so rows are never edited directly. Right rows carry
 * entry pointers and left rows carry mechanism pointers, and the handlers' casts rely on that
 * difference.
 */
#include "protocols/ZvDsnSASLListEditorForm.h"

#include <cstdint>
#include <unordered_set>

#include "core/ZvDsnCoreResourceStrings.h"
#include "rtl/SysUtils.h"
#include "rtl/UpdateScope.h"
#include "runtime/ZarvoProtocols/ZvSASL.h"
#include "sysinit/SysInit.h"

namespace ZvDsnSASLListEditorForm {

using namespace ZvDsnCoreResourceStrings;
using ZvSASL::TZvSASL;
using ZvSASLCollection::TZvSASLListEntry;

namespace {

std::int32_t gInitCount = 0;

String RowText(const TZvSASL& mechanism) { return mechanism.Name() + ": " + mechanism.ServiceName(); }

// The entry that assigned row `row` shows, or null for no row.
TZvSASLListEntry* EntryOfRow(const StdCtrls::TListBox& list, int row) {
  // ItemIndex is -1 when nothing is selected; that and a row past the end give null here instead
  // of reaching the cast.
  if (row < 0 || row >= list.Items()->Count()) return nullptr;
  return static_cast<TZvSASLListEntry*>(list.Items()->Objects(row));
}

void SetGlyph(ExtCtrls::TSpeedButton& button, const char* resource) {
  button.Glyph()->LoadFromResourceName(SysInit::HInstance, resource);
  button.SetNumGlyphs(2);
}

}  // namespace

System::TClass TfrmSASLListEditor::StaticClass() {
  static const System::TClassInfo info("TfrmSASLListEditor", Forms::TForm::StaticClass(), nullptr, {});
  return &info;
}

TfrmSASLListEditor::TfrmSASLListEditor(Classes::TComponent* owner) : Forms::TForm(owner) {
  // FormCreate has to come first, since UpdateList uses the list boxes and the working collection
  // that it creates.
  FormCreate();
  UpdateList();
}

TfrmSASLListEditor::~TfrmSASLListEditor() = default;

void TfrmSASLListEditor::FormCreate() {
  SetBorderStyle(Forms::TFormBorderStyle::bsDialog);
  SetCaption(System::LoadResString(&RSADlgSLCaption));
  SetClientHeight(344);
  SetClientWidth(452);
  SetPosition(Forms::TPosition::poScreenCenter);
  // Computed from the outer size, so it follows the client size calls: with a screen 1920 wide and
  // a form 460 wide, Left is (1920 - 460) / 2 = 730.
  SetLeft((Forms::Screen()->Width() - Width()) / 2);
  SetTop((Forms::Screen()->Height() - Height()) / 2);

  ActionList1 = new ActnList::TActionList(this);
  // The action member is a reference, so the loop below stores each new action in the form's own
  // field; the fields are still unset when this table is built.
  struct {
    ActnList::TAction*& action;
    const System::TResStringRec* hint;
    void (TfrmSASLListEditor::*execute)(System::TObject*);
    void (TfrmSASLListEditor::*update)(System::TObject*);
  } actions[] = {
      {actAdd, &RSADlgSLAdd, &TfrmSASLListEditor::actAddExecute, &TfrmSASLListEditor::actAddUpdate},
      {actRemove, &RSADlgSLRemove, &TfrmSASLListEditor::actRemoveExecute, &TfrmSASLListEditor::actRemoveUpdate},
      {actMoveUp, &RSADlgSLMoveUp, &TfrmSASLListEditor::actMoveUpExecute, &TfrmSASLListEditor::actMoveUpUpdate},
      {actMoveDown, &RSADlgSLMoveDown, &TfrmSASLListEditor::actMoveDownExecute,
       &TfrmSASLListEditor::actMoveDownUpdate},
  };
  for (auto& a : actions) {
    a.action = new ActnList::TAction(this);
    a.action->SetActionList(ActionList1);
    a.action->SetHint(System::LoadResString(a.hint));
    // The handlers copy the method pointer, because the table is gone once FormCreate returns
    // while the actions live on.
    a.action->OnExecute = [this, execute = a.execute](System::TObject* sender) { (this->*execute)(sender); };
    a.action->OnUpdate = [this, update = a.update](System::TObject* sender) { (this->*update)(sender); };
  }
  actAdd->SetName("actAdd");
  actRemove->SetName("actRemove");
  actMoveUp->SetName("actMoveUp");
  actMoveDown->SetName("actMoveDown");
  ActionList1->SetName("ActionList1");

  sbAdd = new ExtCtrls::TSpeedButton(this);
  sbRemove = new ExtCtrls::TSpeedButton(this);
  Label1 = new StdCtrls::TLabel(this);
  Label2 = new StdCtrls::TLabel(this);
  sbUp = new ExtCtrls::TSpeedButton(this);
  sbDown = new ExtCtrls::TSpeedButton(this);
  lbAvailable = new StdCtrls::TListBox(this);
  lbAssigned = new StdCtrls::TListBox(this);
  Button1 = new StdCtrls::TButton(this);
  Button2 = new StdCtrls::TButton(this);
  FEditedEntries = std::make_unique<TZvSASLEntries>(this);

  // This table copies the pointers, unlike the one for the actions, so the buttons and actions
  // must exist before it is built.
  struct {
    ExtCtrls::TSpeedButton* button;
    const char* name;
    ActnList::TAction* action;
    int left, top, width, height;
    const char* glyph;
  } speedButtons[] = {
      {sbAdd, "sbAdd", actAdd, 184, 88, 57, 25, "ARROWRIGHT"},
      {sbRemove, "sbRemove", actRemove, 184, 128, 57, 25, "ARROWLEFT"},
      {sbUp, "sbUp", actMoveUp, 424, 88, 23, 22, "ARROWUP"},
      {sbDown, "sbDown", actMoveDown, 424, 128, 23, 22, "ARROWDOWN"},
  };
  auto setSpeedButton = [this](const auto& s) {
    s.button->SetName(s.name);
    s.button->SetParent(this);
    s.button->SetAction(s.action);
    s.button->SetBounds(s.left, s.top, s.width, s.height);
    s.button->SetShowHint(true);
    SetGlyph(*s.button, s.glyph);
  };
  setSpeedButton(speedButtons[0]);
  setSpeedButton(speedButtons[1]);

  Label1->SetName("Label1");
  Label1->SetParent(this);
  Label1->SetBounds(8, 8, 42, 13);
  Label1->SetCaption(System::LoadResString(&RSADlgSLAvailable));

  Label2->SetName("Label2");
  Label2->SetParent(this);
  Label2->SetBounds(248, 8, 136, 13);
  Label2->SetCaption(System::LoadResString(&RSADlgSLAssigned));

  setSpeedButton(speedButtons[2]);
  setSpeedButton(speedButtons[3]);

  lbAvailable->SetName("lbAvailable");
  lbAvailable->SetParent(this);
  lbAvailable->SetBounds(8, 24, 169, 281);
  lbAvailable->SetItemHeight(13);
  lbAvailable->SetTabOrder(0);

  lbAssigned->SetName("lbAssigned");
  lbAssigned->SetParent(this);
  lbAssigned->SetBounds(248, 24, 169, 281);
  lbAssigned->SetItemHeight(13);
  lbAssigned->SetTabOrder(1);

  Button1->SetName("Button1");
  Button1->SetParent(this);
  Button1->SetBounds(368, 312, 75, 25);
  Button1->SetCancel(true);
  Button1->SetCaption(System::LoadResString(&RSCancel));
  Button1->SetModalResult(Controls::mrCancel);
  Button1->SetTabOrder(2);

  Button2->SetName("Button2");
  Button2->SetParent(this);
  Button2->SetBounds(287, 312, 75, 25);
  Button2->SetCaption(System::LoadResString(&RSOk));
  Button2->SetDefault(true);
  Button2->SetModalResult(Controls::mrOk);
  Button2->SetTabOrder(2);
  Button2->SetTabOrder(3);
}

// The current caption is the format, so the first call uses up the placeholder and a later call
// has nothing to fill.
void TfrmSASLListEditor::SetComponentName(const String& name) { SetCaption(SysUtils::Format(Caption(), {name})); }

void TfrmSASLListEditor::SetList(const TZvSASLEntries* entries) {
  // Clearing drops the entries that the right rows still point to, so nothing may use those rows
  // before UpdateList rebuilds them.
  FEditedEntries->Clear();
  for (int i = 0, n = entries->Count(); i < n; ++i) FEditedEntries->Add()->Assign(entries->Items(i));
  UpdateList();
}

void TfrmSASLListEditor::GetList(TZvSASLEntries* entries) const {
  // The target's old entry objects do not survive this, so a pointer to one must not be kept
  // across the call.
  entries->Clear();
  for (int i = 0, n = FEditedEntries->Count(); i < n; ++i) entries->Add()->Assign(FEditedEntries->Items(i));
}

void TfrmSASLListEditor::UpdateList() {
  // The mechanisms that some entry refers to (those for which IndexOfComp
  // would give an index), gathered once: asking the collection for each
  // mechanism of the form would cost entries times mechanisms.
  std::unordered_set<const TZvSASL*> referred;
  Classes::TStrings& assigned = *lbAssigned->Items();
  // The right list has to be built first, because it fills the set that the left list is filtered
  // by. With mechanisms A, B and C and entries B, none, B, the right list shows B twice, the set
  // holds B once and the left list shows A and C.
  Classes::UnderUpdate(assigned, [&] {
    assigned.Clear();
    for (int i = 0, n = FEditedEntries->Count(); i < n; ++i) {
      TZvSASLListEntry* entry = FEditedEntries->Items(i);
      if (!entry->SASL()) continue;
      assigned.AddObject(RowText(*entry->SASL()), entry);
      referred.insert(entry->SASL());
    }
  });
  Classes::TStrings& available = *lbAvailable->Items();
  Classes::UnderUpdate(available, [&] {
    available.Clear();
    ZvSASL::TZvSASLList::TLockedList locked = ZvSASL::GlobalSASLList().LockList();
    for (TZvSASL* mechanism : locked.List())
      if (mechanism && !referred.count(mechanism)) available.AddObject(RowText(*mechanism), mechanism);
  });
  lbAssigned->SetItemIndex(-1);
  lbAvailable->SetItemIndex(-1);
}

void TfrmSASLListEditor::actAddExecute(System::TObject*) {
  const int i = lbAvailable->ItemIndex();
  if (i < 0) return;
  // Add appends, so the new mechanism becomes the last one tried.
  FEditedEntries->Add()->SetSASL(static_cast<TZvSASL*>(lbAvailable->Items()->Objects(i)));
  UpdateList();
}

void TfrmSASLListEditor::actRemoveExecute(System::TObject*) {
  // The row number is not the collection index: with entries A, none, B, row 1 shows B, whose
  // index is 2, and Delete needs the 2.
  if (TZvSASLListEntry* entry = EntryOfRow(*lbAssigned, lbAssigned->ItemIndex()))
    FEditedEntries->Delete(entry->Index());
  UpdateList();
}

// A move puts the row's entry where the entry of the neighbouring row is, so
// that it passes exactly that entry (and any entry without a mechanism in
// between). With every entry showing a row that is the index one up or down.
void TfrmSASLListEditor::actMoveUpExecute(System::TObject*) {
  const int i = lbAssigned->ItemIndex();
  if (i <= 0) return;
  TZvSASLListEntry* entry = EntryOfRow(*lbAssigned, i);
  TZvSASLListEntry* above = EntryOfRow(*lbAssigned, i - 1);
  if (!entry || !above) return;
  // With entries A, none, B and row 1 selected, B goes from index 2 to 0, which gives B, A, none;
  // row 0 then shows B.
  entry->SetIndex(above->Index());
  UpdateList();
  // UpdateList cleared the selection, so it is set again on the moved row; repeated moves then
  // carry the same entry on.
  lbAssigned->SetItemIndex(i - 1);
}

void TfrmSASLListEditor::actMoveDownExecute(System::TObject*) {
  const int i = lbAssigned->ItemIndex();
  if (i < 0 || i >= lbAssigned->Items()->Count() - 1) return;
  TZvSASLListEntry* entry = EntryOfRow(*lbAssigned, i);
  TZvSASLListEntry* below = EntryOfRow(*lbAssigned, i + 1);
  if (!entry || !below) return;
  // With entries A, none, B and row 0 selected, A goes from index 0 to 2, which gives none, B, A;
  // row 1 then shows A.
  entry->SetIndex(below->Index());
  UpdateList();
  lbAssigned->SetItemIndex(i + 1);
}

void TfrmSASLListEditor::actAddUpdate(System::TObject*) {
  actAdd->SetEnabled(lbAvailable->Items()->Count() >= 1 && lbAvailable->ItemIndex() >= 0);
}

void TfrmSASLListEditor::actRemoveUpdate(System::TObject*) {
  actRemove->SetEnabled(lbAssigned->Items()->Count() >= 1 && lbAssigned->ItemIndex() >= 0);
}

void TfrmSASLListEditor::actMoveUpUpdate(System::TObject*) {
  actMoveUp->SetEnabled(lbAssigned->Items()->Count() >= 2 && lbAssigned->ItemIndex() > 0);
}

void TfrmSASLListEditor::actMoveDownUpdate(System::TObject*) {
  const int n = lbAssigned->Items()->Count();
  // The last row cannot move down: with n = 3, rows 0 and 1 enable the action and row 2 does not.
  actMoveDown->SetEnabled(n >= 2 && lbAssigned->ItemIndex() >= 0 && lbAssigned->ItemIndex() < n - 1);
}

void initialization() { --gInitCount; }
void Finalization() { ++gInitCount; }

}  // namespace ZvDsnSASLListEditorForm
