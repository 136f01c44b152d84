// The package unit of ZarvoProtocolsDesign: the library entry point (process
// attach and detach, with the module record) and the package entry points.
#include "sysinit/PackageUnit.h"

ZV_PACKAGE_UNIT(ZarvoProtocolsDesign)
