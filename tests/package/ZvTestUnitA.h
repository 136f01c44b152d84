#pragma once

#include "rtl/System.h"

namespace ZvTestUnitA {

// Puts the package's widget on the palette page named by RSTestPage.
ZV_EXPORT void Register();

}  // namespace ZvTestUnitA
