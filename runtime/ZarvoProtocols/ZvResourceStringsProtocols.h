// The protocols run-time package's texts: the record RSRegSASL, the SASL
// palette page's name (declared in the generated
// ZvResourceStringsProtocols.rs.h from ZvResourceStringsProtocols.rsd).
#pragma once

#include "ZvResourceStringsProtocols.rs.h"

namespace ZvResourceStringsProtocols {

// Unit initialization pair: the records need no setting up; the pair is
// there because every unit of a package has one.
ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();

}  // namespace ZvResourceStringsProtocols
