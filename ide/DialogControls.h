// What both front ends ask of a dialog's controls before they pass a
// person's input on: which control a name means, whether it has rows to
// pick from, whether it takes typed text.
#pragma once

#include "vcl/Forms.h"

namespace Ide {

// The rows a person can pick from (list box, combo box, radio group), or
// nullptr when the control has none.
const Classes::TStrings* RowsOf(Controls::TControl* control);
// Only an editable combo box takes typed or pasted text.
bool TakesText(Controls::TControl* control);
// A control of the form by name, owned by it or by one of its components;
// nullptr when there is none (or the name is empty).
Controls::TControl* FindControl(Forms::TCustomForm& form, const System::String& name);

}  // namespace Ide
