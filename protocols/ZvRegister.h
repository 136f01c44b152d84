// Registers the protocol components on the palette: on the five pages that
// the core package made and on the SASL page.
#pragma once

#include "rtl/System.h"

namespace ZvRegister {

ZV_EXPORT void Register();

// Unit initialization pair: each only counts (down and up).
ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();

}  // namespace ZvRegister
