#pragma once

#include "rtl/Classes.h"

namespace ZvTestGadgets {

// A component with a title that its editors change through a dialog.
class ZV_EXPORT TZvTestGadget : public Classes::TComponent {
  ZV_CLASS(TZvTestGadget)
  explicit TZvTestGadget(Classes::TComponent* owner);
  ~TZvTestGadget() override;

  System::String Title() const { return FTitle; }
  void SetTitle(const System::String& title) { FTitle = title; }
  int Count() const { return FCount; }
  void SetCount(int count) { FCount = count; }
  bool Active() const { return FActive; }
  void SetActive(bool active) { FActive = active; }

 private:
  System::String FTitle;
  int FCount = 0;
  bool FActive = false;
};

}  // namespace ZvTestGadgets
