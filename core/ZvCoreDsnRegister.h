// Registers the core package's designer editors: the bindings property
// editor for TCP and UDP servers, and the About verb's component editor for
// every library component.
//
// TZvPropEdBinding shows a server's bindings in the object inspector as
// binding text (ZvDsnPropEdBinding.h), takes typed text in its place, and
// opens the Binding Editor from the ellipsis. The dialog starts from the
// server's own bindings and the server's default port for New; nothing is
// written before OK, so Cancel leaves every binding as it was, also those
// that the binding text reader would drop. After OK the dialog's text
// replaces the edited collection and the server's own bindings.
#pragma once

#include "designide/DesignEditors.h"
#include "rtl/System.h"

namespace ZvCoreDsnRegister {

class ZV_EXPORT TZvPropEdBinding : public DesignEditors::TClassProperty {
  ZV_CLASS(TZvPropEdBinding)
  using TClassProperty::TClassProperty;
  ~TZvPropEdBinding() override;

  void Edit() override;
  DesignIntf::TPropertyAttributes GetAttributes() override;
  System::String GetValue() override;
  void SetValue(const System::String& value) override;
};

ZV_EXPORT void Register();

// Unit initialization pair: each only counts (down and up).
ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();

}  // namespace ZvCoreDsnRegister
