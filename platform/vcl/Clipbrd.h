// The clipboard: one per process, holding one text. Text boxes copy to it
// and paste from it (Ctrl+C, Ctrl+X, Ctrl+V); anything may read or set it,
// from any thread. It starts empty.
#pragma once

#include "rtl/System.h"

namespace Clipbrd {

class ZV_EXPORT TClipboard {
 public:
  System::String AsText() const;
  void SetAsText(const System::String& text);
  void Clear() { SetAsText(System::String()); }
};

// The process's clipboard.
ZV_EXPORT TClipboard* Clipboard();

}  // namespace Clipbrd
