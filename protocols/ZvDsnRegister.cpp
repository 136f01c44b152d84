/*
 * Ties one property editor to properties of type TZvSASLEntries, with a separate registration for
 * each of the SMTP, IMAP4, POP3 and DICT client classes.
 */
#include "protocols/ZvDsnRegister.h"

#include <cstdint>

#include "designide/DesignIntf.h"
#include "protocols/ZvDsnSASLListEditor.h"
#include "runtime/ZarvoProtocols/ZvProtocolClasses.h"

namespace ZvDsnRegister {

namespace {
std::int32_t gInitCount = 0;
}

// A client class added here also needs a row in the editor's own table, kClients, unless it
// descends from a class listed there.
void Register() {
  const System::TTypeInfo* entries = System::ClassTypeInfo<ZvSASLCollection::TZvSASLEntries>();
  const System::TClass editor = ZvDsnSASLListEditor::TZvPropEdSASL::StaticClass();
  DesignIntf::RegisterPropertyEditor(entries, ZvSMTP::TZvSMTP::StaticClass(), "", editor);
  DesignIntf::RegisterPropertyEditor(entries, ZvIMAP4::TZvIMAP4::StaticClass(), "", editor);
  DesignIntf::RegisterPropertyEditor(entries, ZvPOP3::TZvPOP3::StaticClass(), "", editor);
  DesignIntf::RegisterPropertyEditor(entries, ZvDICT::TZvDICT::StaticClass(), "", editor);
}

void initialization() { --gInitCount; }
void Finalization() { ++gInitCount; }

}  // namespace ZvDsnRegister
