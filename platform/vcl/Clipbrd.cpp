/*
 * Keeps the process's one text behind a mutex; TClipboard holds no data itself, so its methods
 * meet in the static that Held() creates on first use.
 */
#include "vcl/Clipbrd.h"

#include <mutex>

namespace Clipbrd {

namespace {

struct TClipboardText {
  std::mutex Lock;
  System::String Text;
};

TClipboardText& Held() {
  static TClipboardText held;
  return held;
}

}  // namespace

System::String TClipboard::AsText() const {
  TClipboardText& held = Held();
  // The result is copied out before the lock is released.
  std::lock_guard lock(held.Lock);
  return held.Text;
}

void TClipboard::SetAsText(const System::String& text) {
  TClipboardText& held = Held();
  std::lock_guard lock(held.Lock);
  held.Text = text;
}

TClipboard* Clipboard() {
  static TClipboard clipboard;
  return &clipboard;
}

}  // namespace Clipbrd
