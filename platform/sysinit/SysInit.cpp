/*
 * Ties a shared object to its module record: attach derives the instance handle from an address
 * inside the object, and detach withdraws the record and releases a separate resource module.
 */
#include "sysinit/SysInit.h"

namespace SysInit {

System::HINSTANCE HInstance = 0;

void AttachModule(System::TLibModule& module, const void* anchor) {
  HInstance = System::InstanceOfAddress(anchor);
  module.Instance = HInstance;
  module.CodeInstance = 0;
  module.DataInstance = 0;
  System::RegisterModule(&module);
}

void DetachModule(System::TLibModule& module) {
  System::UnregisterModule(&module);
  // A ResInstance equal to Instance is the module itself, not an extra one, so it is not released
  // here.
  if (module.ResInstance != 0 && module.ResInstance != module.Instance) System::ReleaseModule(module.ResInstance);
}

}  // namespace SysInit
