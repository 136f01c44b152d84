// The widgetset: what shows the control model. The model tells it what
// changed; it never changes the model itself (what the user does comes back
// as input messages, Input.h).
//
// The headless widgetset (the default) shows nothing; its frame metrics are
// those of the classic desktop. A front end installs its own widgetset
// before it makes any form.
#pragma once

#include "rtl/System.h"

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
};

// The installed widgetset (the headless one unless a front end set another).
ZV_EXPORT TWidgetset* Widgetset();
// The caller keeps ownership; nullptr puts the headless one back.
ZV_EXPORT void SetWidgetset(TWidgetset* widgetset);

}  // namespace Controls
