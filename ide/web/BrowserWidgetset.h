// The browser front end's widgetset. The page draws every shown form from
// the state that the host publishes, so a change of the control model only
// marks that state as stale; the host rebuilds it once the GUI thread is
// idle. The frame metrics are the classic desktop's, as the headless
// widgetset gives them, so that a form has the same bounds in the page as
// in the batch designer. Used on the GUI thread only, but for the played
// sounds' bytes, which the HTTP threads read.
//
// Sounds: the page plays them. Each played sound gets the next ID (from 1)
// and joins the state's `sounds`; the newest kKeptSounds are kept, with a
// copy of their WAVE bytes for GET /api/sound/ID.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vcl/Widgetset.h"

namespace Ide::Web {

struct TPlayedSound {
  std::uint64_t Id = 0;
  std::string Name;
  std::shared_ptr<const std::string> Bytes;
};

class TBrowserWidgetset : public Controls::TWidgetset {
 public:
  void ControlChanged(Controls::TControl* control) override;
  void ControlDestroyed(Controls::TControl* control) override;
  void FormShown(Forms::TCustomForm* form) override;
  void FormHidden(Forms::TCustomForm* form) override;
  bool PlaySound(const Windows::TSoundRequest& request) override;

  static constexpr std::size_t kKeptSounds = 16;
  // The kept sounds, oldest first.
  std::vector<TPlayedSound> PlayedSounds() const;
  // Any thread: the bytes of a kept sound, nullptr for another ID.
  std::shared_ptr<const std::string> SoundBytes(std::uint64_t id) const;

  void MarkDirty() { FDirty = true; }
  // Whether anything changed since the last call.
  bool TakeDirty();

 private:
  bool FDirty = true;
  mutable std::mutex FSoundLock;
  std::deque<TPlayedSound> FSounds;
  std::uint64_t FLastSoundId = 0;
};

}  // namespace Ide::Web
