// The shown forms as the page draws them: the FORM, CONTROL and FONT parts
// of the state (see WebHost.h), read from the control model on the GUI
// thread, and the lookups that dialog input shares with them.
#pragma once

#include <string>

#include "ide/web/JsonWriter.h"
#include "ide/web/WebImages.h"
#include "vcl/Forms.h"

namespace Ide::Web {

// "#rrggbb", system colours by the classic desktop scheme.
std::string ColorText(Graphics::TColor color);
// A form's id in the state and in input: its window handle.
std::uintptr_t FormId(const Forms::TCustomForm& form);
void WriteForm(TJsonWriter& out, const Forms::TCustomForm& form, TImageCollector& images);

}  // namespace Ide::Web
