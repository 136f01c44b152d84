// The browser front end's widgetset. The page draws every shown form from
// the state that the host publishes, so a change of the control model only
// marks that state as stale; the host rebuilds it once the GUI thread is
// idle. The frame metrics are the classic desktop's, as the headless
// widgetset gives them, so that a form has the same bounds in the page as
// in the batch designer. Used on the GUI thread only.
#pragma once

#include "vcl/Widgetset.h"

namespace Ide::Web {

class TBrowserWidgetset : public Controls::TWidgetset {
 public:
  void ControlChanged(Controls::TControl* control) override;
  void ControlDestroyed(Controls::TControl* control) override;
  void FormShown(Forms::TCustomForm* form) override;
  void FormHidden(Forms::TCustomForm* form) override;

  void MarkDirty() { FDirty = true; }
  // Whether anything changed since the last call.
  bool TakeDirty();

 private:
  bool FDirty = true;
};

}  // namespace Ide::Web
