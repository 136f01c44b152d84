// Registers the protocols package's designer editors: the SASL property
// editor for the mechanisms of the SMTP, IMAP4, POP3 and DICT clients.
#pragma once

#include "rtl/System.h"

namespace ZvDsnRegister {

ZV_EXPORT void Register();

// Unit initialization pair: each only counts (down and up).
ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();

}  // namespace ZvDsnRegister
