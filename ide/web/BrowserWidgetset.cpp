/*
 * Turns changes of the control model and played sounds into a stale mark and a short list of
 * sounds, which are collected later through TakeDirty and PlayedSounds.
 */
#include "ide/web/BrowserWidgetset.h"

namespace Ide::Web {

void TBrowserWidgetset::ControlChanged(Controls::TControl*) { FDirty = true; }
void TBrowserWidgetset::ControlDestroyed(Controls::TControl*) { FDirty = true; }
void TBrowserWidgetset::FormShown(Forms::TCustomForm*) { FDirty = true; }
void TBrowserWidgetset::FormHidden(Forms::TCustomForm*) { FDirty = true; }

bool TBrowserWidgetset::PlaySound(const Windows::TSoundRequest& request) {
  auto bytes = std::make_shared<const std::string>(request.Bytes.begin(), request.Bytes.end());
  {
    std::lock_guard lock(FSoundLock);
    // Pushing the 17th sound drops ID 1, and SoundBytes(1) then gives nullptr.
    FSounds.push_back({++FLastSoundId, request.Name, std::move(bytes)});
    if (FSounds.size() > kKeptSounds) FSounds.pop_front();
  }
  FDirty = true;
  return true;
}

std::vector<TPlayedSound> TBrowserWidgetset::PlayedSounds() const {
  std::lock_guard lock(FSoundLock);
  return {FSounds.begin(), FSounds.end()};
}

// The caller shares ownership, so the bytes outlive the sound's removal from the list.
std::shared_ptr<const std::string> TBrowserWidgetset::SoundBytes(std::uint64_t id) const {
  std::lock_guard lock(FSoundLock);
  for (const TPlayedSound& sound : FSounds)
    if (sound.Id == id) return sound.Bytes;
  return nullptr;
}

bool TBrowserWidgetset::TakeDirty() {
  bool dirty = FDirty;
  FDirty = false;
  return dirty;
}

}  // namespace Ide::Web
