// The Classes unit: persistent objects, components, collections, string lists
// and the palette registration hook.
#pragma once

#include "rtl/Collection.h"
#include "rtl/Component.h"
#include "rtl/StringList.h"
