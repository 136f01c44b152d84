// The start-up unit that every package contains. Each shared object links its
// own copy, hidden: HInstance is the module's own instance handle, the one its
// resource-string records refer to.
#pragma once

#include "rtl/Packages.h"

namespace SysInit {

// Set by the module's process attach.
extern System::HINSTANCE HInstance;

// The unit table that zvpkg generates from the package description.
extern const SysUtils::PackageInfoTable PackageUnitTable;

// Process attach: sets HInstance to the module that contains `anchor`, fills
// the module record (code and data instances 0) and registers it.
void AttachModule(System::TLibModule& module, const void* anchor);
// Process detach: unregisters the record and frees the resource module the
// platform attached, when there is one.
void DetachModule(System::TLibModule& module);

}  // namespace SysInit
