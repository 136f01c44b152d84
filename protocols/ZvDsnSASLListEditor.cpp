/*
 * Runs the SASL list dialog for the first selected component. Edit looks the component's class up
 * in a table of clients, fetches its collection through the matching accessor and takes it through
 * the dialog's SetList, ShowModal and GetList in that order. The dialog works on a copy, so the
 * client's collection changes only in GetList.
 */
#include "protocols/ZvDsnSASLListEditor.h"

#include <cstdint>
#include <memory>

#include "protocols/ZvDsnSASLListEditorForm.h"
#include "runtime/ZarvoProtocols/ZvProtocolClasses.h"

namespace ZvDsnSASLListEditor {

using ZvDsnSASLListEditorForm::TfrmSASLListEditor;
using ZvSASLCollection::TZvSASLEntries;

namespace {

std::int32_t gInitCount = 0;

// The mechanisms of a client of class C.
template <class C>
TZvSASLEntries* MechanismsOf(Classes::TPersistent* component) {
  // The cast is unchecked, so it holds only after InheritsFrom has confirmed class C, as Edit
  // does.
  return static_cast<C*>(component)->SASLMechanisms();
}

// Pairs a class test with the accessor to use when it passes; both must name the same class.
struct TClient {
  System::TClass (*Class)();
  TZvSASLEntries* (*Mechanisms)(Classes::TPersistent*);
};

// In the order they are tried.
const TClient kClients[] = {
    {&ZvSMTP::TZvSMTP::StaticClass, &MechanismsOf<ZvSMTP::TZvSMTP>},
    {&ZvIMAP4::TZvIMAP4::StaticClass, &MechanismsOf<ZvIMAP4::TZvIMAP4>},
    {&ZvPOP3::TZvPOP3::StaticClass, &MechanismsOf<ZvPOP3::TZvPOP3>},
    {&ZvDICT::TZvDICT::StaticClass, &MechanismsOf<ZvDICT::TZvDICT>},
};

}  // namespace

System::TClass TZvPropEdSASL::StaticClass() {
  static const System::TClassInfo info("TZvPropEdSASL", DesignEditors::TClassProperty::StaticClass(), nullptr, {},
                                       DesignIntf::PropertyEditorMethods<TZvPropEdSASL>());
  return &info;
}

TZvPropEdSASL::~TZvPropEdSASL() = default;

DesignIntf::TPropertyAttributes TZvPropEdSASL::GetAttributes() { return DesignIntf::paDialog; }

System::String TZvPropEdSASL::GetValue() { return System::String(); }

void TZvPropEdSASL::SetValue(const System::String& value) { TPropertyEditor::SetValue(value); }

void TZvPropEdSASL::Edit() {
  TPropertyEditor::Edit();
  // No owner is given, so the unique_ptr alone destroys the dialog, also on the early return below
  // or an exception.
  auto dialog = std::make_unique<TfrmSASLListEditor>(nullptr);
  if (PropCount() == 0) return;
  Classes::TPersistent* edited = GetComponent(0);
  if (auto* component = System::As<Classes::TComponent>(edited)) dialog->SetComponentName(component->Name());
  // Independent tests on one dialog: a class that two of them match would
  // be shown twice.
  for (const TClient& client : kClients) {
    if (!edited->InheritsFrom(client.Class())) continue;
    TZvSASLEntries* mechanisms = client.Mechanisms(edited);
    dialog->SetList(mechanisms);
    if (dialog->ShowModal() != Controls::mrOk) continue;
    dialog->GetList(mechanisms);
    // The designer cannot see a collection rewritten in place.
    Modified();
  }
}

void initialization() { --gInitCount; }
void Finalization() { ++gInitCount; }

}  // namespace ZvDsnSASLListEditor
