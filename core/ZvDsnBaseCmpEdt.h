// The component editor of every library component: one context-menu verb,
// "About Wire&quay (Zarvo) 10.0.52...", which shows the About box. A
// double-click keeps the base editor's behaviour.
#pragma once

#include "designide/DesignEditors.h"
#include "rtl/System.h"

namespace ZvDsnBaseCmpEdt {

class ZV_EXPORT TZvBaseComponentEditor : public DesignEditors::TDefaultEditor {
  ZV_CLASS(TZvBaseComponentEditor)
  using TDefaultEditor::TDefaultEditor;
  ~TZvBaseComponentEditor() override;

  // Verb 0 shows the About box; any other index does nothing.
  void ExecuteVerb(int index) override;
  // Verb 0's caption; "" for any other index.
  System::String GetVerb(int index) override;
  int GetVerbCount() override;
};

// Unit initialization pair: each only counts (down and up).
ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();

}  // namespace ZvDsnBaseCmpEdt
