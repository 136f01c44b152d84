// The Windows unit: message queues and windows, modules and resources.
#pragma once

#include "win/Library.h"
#include "win/Messages.h"
