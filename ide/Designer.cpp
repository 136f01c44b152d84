#include "ide/Designer.h"

#include <algorithm>
#include <map>

#include "ide/FileStore.h"
#include "ide/FormFile.h"
#include "rtl/Collection.h"
#include "rtl/Modules.h"

namespace Ide {

using namespace SysUtils;
using Classes::TComponent;
using Classes::TPersistent;

// The root of the designed form: owns the placed components.
class TDesigner::TForm : public TComponent {
 public:
  explicit TForm() : TComponent(nullptr) {
    SetName("Form1");
    SetDesigning(true);
  }
};

TDesigner::TDesigner(const TPalette& palette) : FPalette(palette), FForm(std::make_unique<TForm>()) {}

TDesigner::~TDesigner() = default;

void TDesigner::Modified() { FModified = true; }

TComponent* TDesigner::GetRoot() { return FForm.get(); }

std::vector<TComponent*> TDesigner::GetSelections() { return FSelection; }

void TDesigner::SelectComponent(TComponent* component) {
  FSelection.clear();
  if (component) FSelection.push_back(component);
}

TComponent* TDesigner::Find(const String& name) const { return FForm->FindComponent(name); }

TComponent* TDesigner::Place(const String& className, const String& name) {
  const TPaletteEntry* entry = FPalette.Find(className);
  if (!entry) throw EComponentError(Format("Class %s is not on the palette", {className}));
  if (!entry->Class->Create) throw EComponentError(Format("Class %s cannot be placed", {entry->Class->Name}));
  String finalName = name;
  if (finalName.empty()) {
    String base = String(entry->Class->Name).substr(1);
    for (int n = 1;; ++n)
      if (!FForm->FindComponent(base + IntToStr(n))) {
        finalName = base + IntToStr(n);
        break;
      }
  } else if (FForm->FindComponent(finalName)) {
    throw EComponentError(Format("A component named %s already exists", {finalName}));
  }
  std::unique_ptr<TComponent> component(entry->Class->Create(nullptr));
  component->SetDesigning(true);
  component->SetName(finalName);
  FForm->InsertComponent(component.get());
  TComponent* placed = component.release();
  FSelection = {placed};
  Modified();
  return placed;
}

void TDesigner::Delete(TComponent* component) {
  std::erase(FSelection, component);
  delete component;
  Modified();
}

void TDesigner::DeletePackageComponents(System::HMODULE package) {
  for (int i = FForm->ComponentCount(); i-- > 0;) {
    TComponent* c = FForm->Components(i);
    // Its class is the package's: on the palette by it, or defined in it
    // (a class of a run-time package goes with the design package that
    // registered it, since unloading the one unloads the other).
    const TPaletteEntry* entry = FPalette.Find(c->ClassName());
    if ((entry && entry->Package == package) || System::InstanceOfAddress(c->ClassType()) == package) Delete(c);
  }
}

void TDesigner::Select(const std::vector<TComponent*>& components) { FSelection = components; }

const System::TPropInfo* TDesigner::PropOf(TComponent* component, const String& prop) const {
  return component->ClassType()->FindProp(prop);
}

bool TDesigner::HasProperty(TComponent* component, const String& prop) const { return PropOf(component, prop) != nullptr; }

std::unique_ptr<DesignEditors::TPropertyEditor> TDesigner::EditorFor(const std::vector<TPersistent*>& components,
                                                                     const System::TPropInfo* prop) {
  DesignIntf::TPropertyEditorClass cls = DesignIntf::GetPropertyEditorClass(prop, components.front()->ClassType());
  return DesignIntf::CreatePropertyEditor(cls, this, components, prop);
}

std::vector<TInspectorRow> TDesigner::Inspector() {
  std::vector<TInspectorRow> rows;
  if (FSelection.empty()) return rows;
  std::vector<TPersistent*> components(FSelection.begin(), FSelection.end());
  for (const System::TPropInfo* prop : FSelection.front()->ClassType()->AllProps()) {
    bool everywhere = std::all_of(FSelection.begin(), FSelection.end(), [&](TComponent* c) {
      const System::TPropInfo* other = PropOf(c, prop->Name);
      return other && other->PropType() == prop->PropType();
    });
    if (!everywhere) continue;
    auto editor = EditorFor(components, prop);
    DesignIntf::TPropertyAttributes attributes = editor->GetAttributes();
    if (FSelection.size() > 1 && !(attributes & DesignIntf::paMultiSelect)) continue;
    rows.push_back({prop->Name, editor->GetValue(), attributes});
  }
  std::sort(rows.begin(), rows.end(), [](const TInspectorRow& a, const TInspectorRow& b) { return CompareText(a.Name, b.Name) < 0; });
  return rows;
}

String TDesigner::GetValue(TComponent* component, const String& prop) {
  const System::TPropInfo* info = PropOf(component, prop);
  if (!info) throw DesignEditors::EPropertyError(Format("%s has no property %s", {component->Name(), prop}));
  return EditorFor({component}, info)->GetValue();
}

void TDesigner::SetValue(TComponent* component, const String& prop, const String& text) {
  const System::TPropInfo* info = PropOf(component, prop);
  if (!info) throw DesignEditors::EPropertyError(Format("%s has no property %s", {component->Name(), prop}));
  EditorFor({component}, info)->SetValue(text);
}

void TDesigner::Edit(TComponent* component, const String& prop) {
  const System::TPropInfo* info = PropOf(component, prop);
  if (!info) throw DesignEditors::EPropertyError(Format("%s has no property %s", {component->Name(), prop}));
  EditorFor({component}, info)->Edit();
}

std::vector<String> TDesigner::Verbs(TComponent* component) {
  auto editor = DesignIntf::GetComponentEditor(component, this);
  std::vector<String> verbs;
  for (int i = 0, n = editor->GetVerbCount(); i < n; ++i) verbs.push_back(editor->GetVerb(i));
  return verbs;
}

void TDesigner::ExecuteVerb(TComponent* component, int index) {
  DesignIntf::GetComponentEditor(component, this)->ExecuteVerb(index);
}

void TDesigner::DoubleClick(TComponent* component) { DesignIntf::GetComponentEditor(component, this)->Edit(); }

void TDesigner::Save(const String& file) {
  WriteTextFile(file, WriteFormFile(*FForm));
  FModified = false;
}

void TDesigner::Load(const String& file) {
  String text = ReadTextFile(file, kMaxFormFileSize);
  auto form = std::make_unique<TForm>();
  ReadFormFile(text, *form, [this](const String& className) -> System::TClass {
    const TPaletteEntry* entry = FPalette.Find(className);
    return entry ? entry->Class : nullptr;
  });
  FSelection.clear();
  FForm = std::move(form);
  FModified = false;
}

}  // namespace Ide
