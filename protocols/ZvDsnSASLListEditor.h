// The object inspector's editor of the SASL mechanisms of the SMTP, IMAP4,
// POP3 and DICT clients.
//
// The row shows no value text, only the ellipsis, which opens the SASL list
// editor on the first selected component's mechanisms; OK writes the
// dialog's list back in full and marks the form modified, anything else
// leaves them. Typed text goes to
// the platform's own SetValue (a class property takes none).
#pragma once

#include "designide/DesignEditors.h"
#include "rtl/System.h"

namespace ZvDsnSASLListEditor {

class ZV_EXPORT TZvPropEdSASL : public DesignEditors::TClassProperty {
  ZV_CLASS(TZvPropEdSASL)
  using TClassProperty::TClassProperty;
  ~TZvPropEdSASL() override;

  void Edit() override;
  DesignIntf::TPropertyAttributes GetAttributes() override;
  System::String GetValue() override;
  void SetValue(const System::String& value) override;
};

// Unit initialization pair: each only counts (down and up).
ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();

}  // namespace ZvDsnSASLListEditor
