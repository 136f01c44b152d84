#pragma once

#include "designide/DesignEditors.h"

namespace ZvTestDesignReg {

// Verbs: 0 opens the dialog for the title, 1 clears the title (a change),
// 2 does nothing (no change).
class ZV_EXPORT TZvTestGadgetEditor : public DesignEditors::TComponentEditor {
  ZV_CLASS(TZvTestGadgetEditor)
  using DesignEditors::TComponentEditor::TComponentEditor;
  ~TZvTestGadgetEditor() override;
  void ExecuteVerb(int index) override;
  System::String GetVerb(int index) override;
  int GetVerbCount() override;
};

// The title: typed as text, or picked in the dialog (the ellipsis).
class ZV_EXPORT TZvTestTitleProperty : public DesignEditors::TStringProperty {
  ZV_CLASS(TZvTestTitleProperty)
  using DesignEditors::TStringProperty::TStringProperty;
  ~TZvTestTitleProperty() override;
  DesignIntf::TPropertyAttributes GetAttributes() override;
  void Edit() override;
};

ZV_EXPORT void Register();

}  // namespace ZvTestDesignReg
