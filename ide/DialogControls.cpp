/*
 * Sorts a dialog's controls by trying casts to concrete classes, and resolves names through
 * component ownership, not the visual parent chain.
 */
#include "ide/DialogControls.h"

#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

namespace Ide {

using Classes::TComponent;
using Controls::TControl;

const Classes::TStrings* RowsOf(TControl* c) {
  if (auto* list = System::As<StdCtrls::TListBox>(c)) return list->Items();
  if (auto* combo = System::As<StdCtrls::TComboBox>(c)) return combo->Items();
  if (auto* group = System::As<ExtCtrls::TRadioGroup>(c)) return group->Items();
  return nullptr;
}

bool TakesText(TControl* c) {
  auto* combo = System::As<StdCtrls::TComboBox>(c);
  return combo && combo->Style() != StdCtrls::TComboBoxStyle::csDropDownList;
}

namespace {

// Each owner's direct components are tried before any nested ones, so a name on the form itself
// wins over the same name inside a frame or other component.
TComponent* FindOwned(TComponent* owner, const System::String& name) {
  if (TComponent* c = owner->FindComponent(name)) return c;
  for (int i = 0; i < owner->ComponentCount(); ++i)
    if (TComponent* c = FindOwned(owner->Components(i), name)) return c;
  return nullptr;
}

}  // namespace

TControl* FindControl(Forms::TCustomForm& form, const System::String& name) {
  // The first component with the name decides: when it is no control, the result is nullptr.
  TComponent* c = name.empty() ? nullptr : FindOwned(&form, name);
  return c ? System::As<TControl>(c) : nullptr;
}

}  // namespace Ide
