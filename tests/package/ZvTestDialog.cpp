/*
 * Builds a modal dialog in code and turns the user's choices into one string. RunDialog creates
 * the form, shows it and asks for Result only when it closes with mrOk; otherwise the caller's
 * text comes back unchanged. Result combines the list, the case choice, the number box and the
 * count kept by the Add action.
 */
#include "ZvTestDialog.h"

#include <memory>

#include "sysinit/SysInit.h"
#include "win/Mmsystem.h"

namespace ZvTestDialog {

System::TClass TZvTestDialog::StaticClass() {
  static const System::TClassInfo info("TZvTestDialog", Forms::TForm::StaticClass(), nullptr, {});
  return &info;
}

TZvTestDialog::TZvTestDialog(Classes::TComponent* owner) : Forms::TForm(owner) {
  SetBorderStyle(Forms::TFormBorderStyle::bsDialog);
  SetBorderIcons(Forms::biSystemMenu);
  SetClientWidth(300);
  SetClientHeight(160);
  SetPosition(Forms::TPosition::poScreenCenter);
  SetCaption("Test Dialog");

  // The controls are all created before they are configured because some refer to others: the
  // label is given lbTitles as its focus control before the list itself is set up.
  lblTitles = new StdCtrls::TLabel(this);
  lbTitles = new StdCtrls::TListBox(this);
  edtNumber = new StdCtrls::TComboBox(this);
  rdoCase = new ExtCtrls::TRadioGroup(this);
  ActionList1 = new ActnList::TActionList(this);
  actAdd = new ActnList::TAction(this);
  btnAdd = new StdCtrls::TButton(this);
  btnOk = new StdCtrls::TButton(this);
  btnCancel = new StdCtrls::TButton(this);

  lblTitles->SetName("lblTitles");
  lblTitles->SetParent(this);
  lblTitles->SetBounds(8, 8, 40, 13);
  lblTitles->SetCaption("&Titles");
  lblTitles->SetFocusControl(lbTitles);
  lblTitles->OnClick = [](System::TObject*) {
    // SND_ASYNC returns at once, so the click does not wait for the sound to end.
    Windows::PlaySoundA("ZVBEEP", SysInit::HInstance, Windows::SND_RESOURCE | Windows::SND_NOWAIT | Windows::SND_ASYNC);
  };

  lbTitles->SetName("lbTitles");
  lbTitles->SetParent(this);
  lbTitles->SetBounds(8, 24, 120, 97);
  lbTitles->Items()->Add("alpha");
  lbTitles->Items()->Add("Beta");
  lbTitles->Items()->Add("gamma");

  edtNumber->SetName("edtNumber");
  edtNumber->SetParent(this);
  edtNumber->SetBounds(136, 24, 156, 21);
  edtNumber->Items()->Add("1");
  edtNumber->Items()->Add("42");
  // Setting key to 0 swallows it: 'a' (97) is dropped, while '7' (55) and control keys such as
  // Backspace (8) pass.
  edtNumber->OnKeyPress = [](System::TObject*, char32_t& key) {
    // Digits pass, and so do characters beyond ASCII, as in a port box.
    if (key >= 32 && key < 128 && (key < '0' || key > '9')) key = 0;
  };

  rdoCase->SetName("rdoCase");
  rdoCase->SetParent(this);
  rdoCase->SetBounds(136, 56, 156, 65);
  rdoCase->SetCaption("&Case");
  rdoCase->Items()->Add("&As is");
  rdoCase->Items()->Add("&Upper");
  rdoCase->SetItemIndex(0);

  ActionList1->SetName("ActionList1");
  actAdd->SetName("actAdd");
  actAdd->SetActionList(ActionList1);
  actAdd->SetCaption("A&dd");
  actAdd->OnUpdate = [this](System::TObject*) { actAdd->SetEnabled(lbTitles->ItemIndex() >= 0); };
  // Add inserts no row; it only raises the count that Result appends.
  actAdd->OnExecute = [this](System::TObject*) { ++Added; };

  btnAdd->SetName("btnAdd");
  btnAdd->SetParent(this);
  btnAdd->SetBounds(8, 128, 75, 25);
  btnAdd->SetAction(actAdd);

  btnOk->SetName("btnOk");
  btnOk->SetParent(this);
  btnOk->SetBounds(136, 128, 75, 25);
  btnOk->SetCaption("OK");
  btnOk->SetDefault(true);
  btnOk->SetModalResult(Controls::mrOk);

  btnCancel->SetName("btnCancel");
  btnCancel->SetParent(this);
  btnCancel->SetBounds(217, 128, 75, 25);
  btnCancel->SetCaption("Cancel");
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(Controls::mrCancel);
}

TZvTestDialog::~TZvTestDialog() = default;

// With "Beta" picked, Upper chosen, "42" in the box and Add run twice, this gives "BETA42+2". Only
// the picked title is upper-cased, and a count of zero adds no suffix.
System::String TZvTestDialog::Result() const {
  System::String title = lbTitles->ItemIndex() >= 0 ? lbTitles->Items()->Get(lbTitles->ItemIndex()) : "";
  if (rdoCase->ItemIndex() == 1) title = SysUtils::UpperCase(title);
  return title + edtNumber->Text() + (Added ? "+" + SysUtils::IntToStr(Added) : "");
}

System::String RunDialog(const System::String& current) {
  // The form has no owner, so the unique_ptr frees it on both returns. OK with nothing picked or
  // typed gives an empty string, not current.
  auto dialog = std::make_unique<TZvTestDialog>(nullptr);
  if (dialog->ShowModal() == Controls::mrOk) return dialog->Result();
  return current;
}

}  // namespace ZvTestDialog
