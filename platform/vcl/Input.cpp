#include "vcl/Input.h"

#include <iterator>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "rtl/SysUtils.h"

namespace Controls {

namespace {

struct TKeptText {
  Windows::HWND Control;
  System::String Text;
};

// Posting threads and the GUI thread meet here; the id travels as wParam.
struct TTextStore {
  std::mutex Lock;
  std::unordered_map<Windows::WPARAM, TKeptText> Texts;
  Windows::WPARAM NextId = 1;
};

TTextStore& Store() {
  static TTextStore store;
  return store;
}

}  // namespace

bool PostInput(Windows::HWND control, Windows::UINT message, std::intptr_t value, unsigned shift) {
  return Windows::PostMessage(control, message, static_cast<Windows::WPARAM>(value),
                              static_cast<Windows::LPARAM>(shift));
}

bool PostInputText(Windows::HWND control, const System::String& text, TPastePart part) {
  TTextStore& store = Store();
  Windows::WPARAM id;
  {
    std::lock_guard lock(store.Lock);
    id = store.NextId++;
    store.Texts.emplace(id, TKeptText{control, text});
  }
  // Kept before posting: the GUI thread may take it as soon as it is posted.
  if (Windows::PostMessage(control, ZM_PASTE, id, static_cast<Windows::LPARAM>(part))) return true;
  std::lock_guard lock(store.Lock);
  store.Texts.erase(id);
  return false;
}

bool PostTyped(Windows::HWND control, std::string_view text) {
  // The UTF-16 form is valid whatever the bytes were: surrogates come in
  // pairs, and invalid sequences are U+FFFD already.
  const std::u16string units = SysUtils::Utf8ToUtf16(text);
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t code = units[i];
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < units.size())
      code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
    if (!PostInput(control, ZM_CHAR, static_cast<std::intptr_t>(code))) return false;
  }
  return true;
}

System::String TakeInputText(Windows::WPARAM id) {
  TTextStore& store = Store();
  std::lock_guard lock(store.Lock);
  auto it = store.Texts.find(id);
  if (it == store.Texts.end()) return {};
  System::String text = std::move(it->second.Text);
  store.Texts.erase(it);
  return text;
}

void DropInputTexts(Windows::HWND control) {
  TTextStore& store = Store();
  std::lock_guard lock(store.Lock);
  std::erase_if(store.Texts, [control](const auto& entry) { return entry.second.Control == control; });
}

}  // namespace Controls
