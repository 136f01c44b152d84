#include "sysinit/SysInit.h"

namespace SysInit {

System::HINSTANCE HInstance = 0;

}  // namespace SysInit
