/*
 * Connects a server's bindings collection, as the object inspector shows it, to binding text and
 * to the Binding Editor dialog. GetValue turns the collection into text and SetValue turns text
 * back into the collection. Edit puts the dialog between the two, so typed text and dialog results
 * end in the same reader. Register ties these editors to the server classes and has to be called
 * on its own, since initialization only counts.
 */
#include "core/ZvCoreDsnRegister.h"

#include <cstdint>
#include <memory>

#include "core/ZvDsnBaseCmpEdt.h"
#include "core/ZvDsnPropEdBinding.h"
#include "runtime/ZarvoCore/ZvServers.h"
#include "runtime/ZarvoSystem/ZvBaseComponent.h"

namespace ZvCoreDsnRegister {

using ZvCustomTCPServer::TZvCustomTCPServer;
using ZvCustomTCPServer::TZvTCPServer;
using ZvDsnPropEdBinding::TZvPropEdBindingEntry;
using ZvSocketHandle::TZvSocketHandles;
using ZvUDPServer::TZvUDPServer;

namespace {

std::int32_t gInitCount = 0;

// The bindings that a server holds itself, or null for a component that is
// no TCP or UDP server.
TZvSocketHandles* ServerBindings(Classes::TPersistent* component, int* defaultPort) {
  // The class tests come first because static_cast checks nothing at run time. *defaultPort is
  // written only on a match, so for any other component the caller's value stays as it was.
  if (component->InheritsFrom(TZvTCPServer::StaticClass())) {
    auto* server = static_cast<TZvCustomTCPServer*>(component);
    if (defaultPort) *defaultPort = server->GetDefaultPort();
    return server->Bindings();
  }
  if (component->InheritsFrom(TZvUDPServer::StaticClass())) {
    auto* server = static_cast<TZvUDPServer*>(component);
    if (defaultPort) *defaultPort = server->GetDefaultPort();
    return server->Bindings();
  }
  return nullptr;
}

}  // namespace

System::TClass TZvPropEdBinding::StaticClass() {
  static const System::TClassInfo info("TZvPropEdBinding", DesignEditors::TClassProperty::StaticClass(), nullptr, {},
                                       DesignIntf::PropertyEditorMethods<TZvPropEdBinding>());
  return &info;
}

TZvPropEdBinding::~TZvPropEdBinding() = default;

DesignIntf::TPropertyAttributes TZvPropEdBinding::GetAttributes() { return DesignIntf::paDialog; }

System::String TZvPropEdBinding::GetValue() {
  // A class property's ordinal value is the object pointer itself, hence the cast.
  return ZvDsnPropEdBinding::GetListValues(reinterpret_cast<TZvSocketHandles*>(GetOrdValue()));
}

// The platform's own SetValue refuses every text (a class property takes
// none), so it is not asked.
void TZvPropEdBinding::SetValue(const System::String& value) {
  auto* handles = reinterpret_cast<TZvSocketHandles*>(GetOrdValue());
  // FillHandleList clears the collection and adds items one at a time; the bracket joins these
  // changes. EndUpdate must run on the exception path too, or the collection would stay in its
  // updating state.
  handles->BeginUpdate();
  try {
    ZvDsnPropEdBinding::FillHandleList(value, handles);
  } catch (...) {
    handles->EndUpdate();
    throw;
  }
  handles->EndUpdate();
  Modified();
}

void TZvPropEdBinding::Edit() {
  TClassProperty::Edit();
  auto dialog = std::make_unique<TZvPropEdBindingEntry>(nullptr);
  TZvSocketHandles* serverBindings = nullptr;
  // With several components selected, the first one alone supplies the starting bindings and the
  // port for New.
  if (PropCount() > 0) serverBindings = ServerBindings(GetComponent(0), &dialog->FNewBindingPort);
  // Loaded from the text, so that the server keeps its bindings until OK.
  dialog->SetList(serverBindings ? ZvDsnPropEdBinding::GetListValues(serverBindings) : GetValue());
  if (dialog->ShowModal() != Controls::mrOk) return;
  SetValue(dialog->GetList());
  // GetValue is read after SetValue, so the server gets the bindings that the reader kept, not the
  // dialog's raw text. That text is complete before FillHandleList clears its target.
  if (serverBindings) ZvDsnPropEdBinding::FillHandleList(GetValue(), serverBindings);
}

void Register() {
  const System::TTypeInfo* bindings = System::ClassTypeInfo<TZvSocketHandles>();
  DesignIntf::RegisterPropertyEditor(bindings, TZvTCPServer::StaticClass(), "", TZvPropEdBinding::StaticClass());
  DesignIntf::RegisterPropertyEditor(bindings, TZvUDPServer::StaticClass(), "", TZvPropEdBinding::StaticClass());
  DesignIntf::RegisterComponentEditor(ZvBaseComponent::TZvBaseComponent::StaticClass(),
                                      ZvDsnBaseCmpEdt::TZvBaseComponentEditor::StaticClass());
}

void initialization() { --gInitCount; }
void Finalization() { ++gInitCount; }

}  // namespace ZvCoreDsnRegister
