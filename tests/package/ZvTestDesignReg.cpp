/*
 * Registers a gadget component with the designer, together with a component editor for its menu
 * verbs and a property editor for its Title. Both editors get a new title from
 * ZvTestDialog::RunDialog, which hands back the current title when the dialog is cancelled, so
 * comparing old and new is enough to detect a change. Register ties the classes together through
 * their StaticClass records.
 */
#include "ZvTestDesignReg.h"

#include "ZvTestDialog.h"
#include "ZvTestGadgets.h"

namespace ZvTestDesignReg {

using ZvTestGadgets::TZvTestGadget;

System::TClass TZvTestGadgetEditor::StaticClass() {
  static const System::TClassInfo info("TZvTestGadgetEditor", DesignEditors::TComponentEditor::StaticClass(), nullptr,
                                       {}, DesignIntf::ComponentEditorMethods<TZvTestGadgetEditor>());
  return &info;
}

TZvTestGadgetEditor::~TZvTestGadgetEditor() = default;

int TZvTestGadgetEditor::GetVerbCount() { return 3; }

System::String TZvTestGadgetEditor::GetVerb(int index) {
  switch (index) {
    case 0: return "Edit &Title...";
    case 1: return "&Clear Title";
    case 2: return "&Look";
    default: return "";
  }
}

// The cast is unchecked and relies on Register tying this editor to TZvTestGadget. Verb 0 calls
// Modified only if the title differs; verb 1 calls it even when the title was already empty.
void TZvTestGadgetEditor::ExecuteVerb(int index) {
  auto* gadget = static_cast<TZvTestGadget*>(GetComponent());
  if (index == 0) {
    System::String title = ZvTestDialog::RunDialog(gadget->Title());
    if (title != gadget->Title()) {
      gadget->SetTitle(title);
      Designer()->Modified();
    }
  } else if (index == 1) {
    gadget->SetTitle("");
    Designer()->Modified();
  }
}

System::TClass TZvTestTitleProperty::StaticClass() {
  static const System::TClassInfo info("TZvTestTitleProperty", DesignEditors::TStringProperty::StaticClass(), nullptr,
                                       {}, DesignIntf::PropertyEditorMethods<TZvTestTitleProperty>());
  return &info;
}

TZvTestTitleProperty::~TZvTestTitleProperty() = default;

DesignIntf::TPropertyAttributes TZvTestTitleProperty::GetAttributes() { return DesignIntf::paDialog; }

void TZvTestTitleProperty::Edit() {
  // The dialog receives the present value, so Cancel returns it and SetStrValue is skipped.
  System::String title = ZvTestDialog::RunDialog(GetStrValue());
  if (title != GetStrValue()) SetStrValue(title);
}

void Register() {
  Classes::RegisterComponents("Test Dialogs", {TZvTestGadget::StaticClass()});
  DesignIntf::RegisterComponentEditor(TZvTestGadget::StaticClass(), TZvTestGadgetEditor::StaticClass());
  DesignIntf::RegisterPropertyEditor(System::TypeInfoString(), TZvTestGadget::StaticClass(), "Title",
                                     TZvTestTitleProperty::StaticClass());
}

}  // namespace ZvTestDesignReg
