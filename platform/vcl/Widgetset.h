// The widgetset: what shows the control model. The model tells it what
// changed; it never changes the model itself (what the user does comes back
// as input messages, Input.h).
//
// The headless widgetset (the default) shows nothing; its frame metrics are
// those of the classic desktop. A front end installs its own widgetset
// before it makes any form.
//
// Sounds: while vcl is loaded, PlaySoundA's sound service (win/Mmsystem.h)
// hands each sound that passed its checks to the installed widgetset's
// PlaySound, on the calling (GUI) thread. The headless widgetset plays
// nothing: it records each request (name, flags, size) in order and takes it.
#pragma once

#include <vector>

#include "rtl/System.h"
#include "win/Mmsystem.h"

namespace Forms {
class TCustomForm;
enum class TFormBorderStyle;
}  // namespace Forms

namespace Controls {

class TControl;

// What a form's frame adds to its client area, per side.
struct TFrameMetrics {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;  // Top includes the title bar
};

class ZV_EXPORT TWidgetset {
 public:
  virtual ~TWidgetset();
  virtual TFrameMetrics FrameMetrics(Forms::TFormBorderStyle style) const;
  // A control's look or state changed (bounds, caption, rows, ...).
  virtual void ControlChanged(TControl* control);
  // The control is being destroyed.
  virtual void ControlDestroyed(TControl* control);
  virtual void FormShown(Forms::TCustomForm* form);
  virtual void FormHidden(Forms::TCustomForm* form);
  // Starts the sound and returns at once; false when it cannot be played.
  // The request's bytes are valid during the call only. This one records it.
  virtual bool PlaySound(const Windows::TSoundRequest& request);

  struct TSoundRecord {
    System::String Name;
    Windows::DWORD Flags = 0;
    std::size_t Size = 0;
  };
  // What PlaySound recorded, oldest first.
  const std::vector<TSoundRecord>& Sounds() const { return FSounds; }
  void ClearSounds() { FSounds.clear(); }

 private:
  std::vector<TSoundRecord> FSounds;
};

// The installed widgetset (the headless one unless a front end set another).
ZV_EXPORT TWidgetset* Widgetset();
// The caller keeps ownership; nullptr puts the headless one back.
ZV_EXPORT void SetWidgetset(TWidgetset* widgetset);

}  // namespace Controls
