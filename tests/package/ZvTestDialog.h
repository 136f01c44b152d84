#pragma once

#include "vcl/ActnList.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace ZvTestDialog {

// A dialog built in code with one control of each kind that the packages'
// dialogs use: a list of titles to pick from (the label's accelerator
// focuses it), a number box that takes digits and characters beyond ASCII
// (no other ASCII character), a choice of case, an Add action enabled while
// a title is picked, OK and Cancel. A click on the label plays the package's
// sound ZVBEEP as the About box plays its own.
class ZV_EXPORT TZvTestDialog : public Forms::TForm {
  ZV_CLASS(TZvTestDialog)
  explicit TZvTestDialog(Classes::TComponent* owner);
  ~TZvTestDialog() override;

  // The title the dialog gives back: the picked row, in the chosen case,
  // then the number box's text.
  System::String Result() const;

  StdCtrls::TLabel* lblTitles;
  StdCtrls::TListBox* lbTitles;
  StdCtrls::TComboBox* edtNumber;
  ExtCtrls::TRadioGroup* rdoCase;
  ActnList::TActionList* ActionList1;
  ActnList::TAction* actAdd;
  StdCtrls::TButton* btnAdd;
  StdCtrls::TButton* btnOk;
  StdCtrls::TButton* btnCancel;
  int Added = 0;
};

ZV_EXPORT System::String RunDialog(const System::String& current);

}  // namespace ZvTestDialog
