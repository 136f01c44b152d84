#include "vcl/Input.h"

#include <iterator>
#include <mutex>
#include <unordered_map>
#include <utility>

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

bool PostInputText(Windows::HWND control, const System::String& text) {
  TTextStore& store = Store();
  Windows::WPARAM id;
  {
    std::lock_guard lock(store.Lock);
    id = store.NextId++;
    store.Texts.emplace(id, TKeptText{control, text});
  }
  // Kept before posting: the GUI thread may take it as soon as it is posted.
  if (Windows::PostMessage(control, ZM_PASTE, id, 0)) return true;
  std::lock_guard lock(store.Lock);
  store.Texts.erase(id);
  return false;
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
