// Puts the core components on the palette: five pages, 23 classes.
#pragma once

#include "rtl/System.h"

namespace ZvRegisterCore {

// One RegisterComponents call per page, in a fixed order, each page name
// loaded from its resource string just before its call. An error of the
// palette propagates: earlier pages stay registered, later ones are not.
ZV_EXPORT void Register();

// Unit initialization pair: each only counts (down and up).
ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();

}  // namespace ZvRegisterCore
