/*
 * Logs the call, then registers the widget under a page name loaded from a resource string.
 */
#include "ZvTestUnitA.h"

#include "ZvTestTrace.h"
#include "ZvTestUnitB.h"

namespace ZvTestUnitA {

void Register() {
  ZvTestTrace::Log("Register ZvTestUnitA");
  Classes::RegisterComponents(System::LoadResString(&ZvTestUnitB::RSTestPage), {ZvTestUnitB::TZvTestWidget::StaticClass()});
}

}  // namespace ZvTestUnitA
