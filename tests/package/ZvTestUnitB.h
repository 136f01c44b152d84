#pragma once

#include "ZvTestUnitB.rs.h"
#include "rtl/Classes.h"

namespace ZvTestUnitB {

// A component class of the package, placed on the palette by ZvTestUnitA.
class ZV_EXPORT TZvTestWidget : public Classes::TComponent {
  ZV_CLASS(TZvTestWidget)
  explicit TZvTestWidget(Classes::TComponent* owner);
  ~TZvTestWidget() override;

  int Size() const { return FSize; }
  void SetSize(int size) { FSize = size; }

 private:
  int FSize = 3;
};

}  // namespace ZvTestUnitB
