/*
 * Holds the widget's class record, built once on first use, which supplies a creator and exposes
 * Size as an integer property through its accessors.
 */
#include "ZvTestUnitB.h"

namespace ZvTestUnitB {

System::TClass TZvTestWidget::StaticClass() {
  static const System::TClassInfo info(
      "TZvTestWidget", Classes::TComponent::StaticClass(), System::CreatorOf<TZvTestWidget>(),
      {System::Property<TZvTestWidget>("Size", System::TypeInfoInteger, &TZvTestWidget::Size, &TZvTestWidget::SetSize)});
  return &info;
}

TZvTestWidget::TZvTestWidget(Classes::TComponent* owner) : Classes::TComponent(owner) {}

TZvTestWidget::~TZvTestWidget() = default;

}  // namespace ZvTestUnitB
