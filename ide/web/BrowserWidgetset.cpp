#include "ide/web/BrowserWidgetset.h"

namespace Ide::Web {

void TBrowserWidgetset::ControlChanged(Controls::TControl*) { FDirty = true; }
void TBrowserWidgetset::ControlDestroyed(Controls::TControl*) { FDirty = true; }
void TBrowserWidgetset::FormShown(Forms::TCustomForm*) { FDirty = true; }
void TBrowserWidgetset::FormHidden(Forms::TCustomForm*) { FDirty = true; }

bool TBrowserWidgetset::TakeDirty() {
  bool dirty = FDirty;
  FDirty = false;
  return dirty;
}

}  // namespace Ide::Web
