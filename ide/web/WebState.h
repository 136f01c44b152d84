// The shown forms as the page draws them: the FORM, CONTROL and FONT parts
// of the state (see WebHost.h), read from the control model on the GUI
// thread, and the lookups that dialog input shares with them.
#pragma once

#include <string>
#include <vector>

#include "ide/web/JsonWriter.h"
#include "ide/web/WebImages.h"
#include "vcl/Forms.h"

namespace Ide::Web {

// "#rrggbb", system colours by the classic desktop scheme.
std::string ColorText(Graphics::TColor color);
// A form's id in the state and in input: its window handle.
std::uintptr_t FormId(const Forms::TCustomForm& form);
// A form's text in parts: its head, the JSON object of its fields but
// "controls", and the text of each of its top-level controls (a panel's
// entry holds its own controls).
struct TFormText {
  std::string Head;
  std::vector<std::string> Controls;
  // The form's whole text: the head with "controls":[CONTROL,...] as its
  // last field.
  std::string Whole() const;
};
TFormText WriteFormText(const Forms::TCustomForm& form, TImageCollector& images);
void WriteForm(TJsonWriter& out, const Forms::TCustomForm& form, TImageCollector& images);

}  // namespace Ide::Web
