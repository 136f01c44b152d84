#include "ide/Designer.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_set>

#include "ide/FileStore.h"
#include "ide/FormFile.h"
#include "rtl/Collection.h"
#include "rtl/Modules.h"

namespace Ide {

using namespace SysUtils;
using Classes::TComponent;
using Classes::TPersistent;

namespace {

// Words that a form file reads as its own where a name may stand.
constexpr std::string_view kFormFileKeywords[] = {"nil", "end", "object", "item"};

bool IsFormFileKeyword(std::string_view name) {
  return std::any_of(std::begin(kFormFileKeywords), std::end(kFormFileKeywords), [&](std::string_view keyword) {
    return name.size() == keyword.size() && SameText(name, keyword);
  });
}

[[noreturn]] void NoProperty(const TComponent* component, const String& prop) {
  throw DesignEditors::EPropertyError(
      Format("%s has no property %s", {Excerpt(component->Name()), Excerpt(prop)}));
}

struct TTextLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return CompareText(a, b) < 0; }
};

}  // namespace

// The root of the designed form: owns the placed components and refuses the
// names that a placed component cannot have. It also keeps, for each base
// name that Place numbered, where the first free number may be, so that
// numbering costs no search through the taken ones.
class TDesigner::TForm : public TComponent {
 public:
  explicit TForm() : TComponent(nullptr) {
    SetName("Form1");
    SetDesigning(true);
  }

 private:
  // Every number below Next is taken or in Free; a number in Free may have
  // been taken again since it was freed.
  struct TNumbering {
    int Next = 1;
    std::set<int> Free;
  };

 public:
  // The name Place gives a component of that class when given none: the
  // class name without the leading T followed by the first number from 1
  // that no component has (Name stays valid until the next call), and
  // where that number is kept.
  struct TOffer {
    const String& Name;
    TNumbering* Numbering;
    int Number;
  };
  TOffer FreeName(System::TClass cls);
  // A component was given the offered name.
  static void Took(const TOffer& offer) {
    if (offer.Number == offer.Numbering->Next)
      ++offer.Numbering->Next;
    else
      offer.Numbering->Free.erase(offer.Number);
  }
  // Raises what renaming a component to that name would raise.
  void CheckName(const String& name) {
    if (!IsValidIdent(name)) Refuse(name);
    ValidateRename(nullptr, String(), name);
  }

 protected:
  // Refuses the empty name (a placed component is named), the form file's
  // keywords and the form's own name, letter case ignored.
  void ValidateRename(TComponent* component, const String& curName, const String& newName) override {
    if (newName.empty() || IsFormFileKeyword(newName)) Refuse(newName);
    if (SameText(newName, Name()))
      throw EComponentError(Format("A component named %s already exists", {Excerpt(newName)}));
    TComponent::ValidateRename(component, curName, newName);
    if (component && !curName.empty() && !SameText(curName, newName)) Released(curName);
  }

  void Notification(TComponent* component, Classes::TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation == Classes::TOperation::opRemove && component) Released(component->Name());
  }

 private:
  [[noreturn]] static void Refuse(const String& name) {
    throw EComponentError(Format("'%s' is not a valid component name", {Excerpt(name)}));
  }

  // A name that is going or changing: the number it ends in may be free.
  void Released(const String& name);

  // Where a name tried for being free is built, without a new string each.
  bool TryName(const String& base, int number) {
    char digits[16];
    char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    FCandidate.assign(base).append(digits, end);
    return !FindComponent(FCandidate);
  }

  std::map<String, TNumbering, TTextLess> FNumbering;
  // The numbering of the base placed last, found again without a look-up.
  std::map<String, TNumbering, TTextLess>::iterator FLastNumbering = FNumbering.end();
  String FCandidate;
};

TDesigner::TForm::TOffer TDesigner::TForm::FreeName(System::TClass cls) {
  std::string_view wanted = std::string_view(cls->Name).substr(1);
  if (FLastNumbering == FNumbering.end() || FLastNumbering->first != wanted)
    FLastNumbering = FNumbering.try_emplace(String(wanted)).first;
  const String& base = FLastNumbering->first;
  TNumbering& numbering = FLastNumbering->second;
  // A number stays where it is kept until a component is given it (Took):
  // a placement that fails leaves it free.
  while (!numbering.Free.empty()) {
    int number = *numbering.Free.begin();
    if (TryName(base, number)) return {FCandidate, &numbering, number};
    numbering.Free.erase(numbering.Free.begin());
  }
  while (!TryName(base, numbering.Next)) ++numbering.Next;
  return {FCandidate, &numbering, numbering.Next};
}

void TDesigner::TForm::Released(const String& name) {
  // The base is a prefix that ends where the trailing digits begin or
  // within them (a base may end in a digit); a number has no leading zero.
  std::size_t digits = name.size();
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  constexpr std::size_t kMaxDigits = 9;
  for (std::size_t at = digits; at < name.size(); ++at) {
    if (name[at] == '0' || name.size() - at > kMaxDigits) continue;
    auto it = FNumbering.find(std::string_view(name).substr(0, at));
    if (it == FNumbering.end()) continue;
    int number = static_cast<int>(StrToInt(name.substr(at)));
    if (number < it->second.Next) it->second.Free.insert(number);
  }
}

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
  if (!entry) throw EComponentError(Format("Class %s is not on the palette", {Excerpt(className)}));
  if (!entry->Class->Create) throw EComponentError(Format("Class %s cannot be placed", {Excerpt(entry->Class->Name)}));
  // A refused name is refused before anything is made.
  std::optional<TForm::TOffer> offer;
  if (name.empty())
    offer.emplace(FForm->FreeName(entry->Class));
  else
    FForm->CheckName(name);
  // Made with the form as its owner, the component is designing from its
  // construction on, as on the platform: its constructor sees csDesigning.
  std::unique_ptr<TComponent> component(entry->Class->Create(FForm.get()));
  component->SetName(offer ? offer->Name : name);
  if (offer) TForm::Took(*offer);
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

void TDesigner::Select(const std::vector<TComponent*>& components) {
  // A component named twice is selected once, where first named.
  std::vector<TComponent*> selection;
  std::unordered_set<TComponent*> seen;
  for (TComponent* c : components)
    if (seen.insert(c).second) selection.push_back(c);
  FSelection = std::move(selection);
}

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
  if (!info) NoProperty(component, prop);
  return EditorFor({component}, info)->GetValue();
}

void TDesigner::SetValue(TComponent* component, const String& prop, const String& text) {
  const System::TPropInfo* info = PropOf(component, prop);
  if (!info) NoProperty(component, prop);
  EditorFor({component}, info)->SetValue(text);
}

void TDesigner::Edit(TComponent* component, const String& prop) {
  const System::TPropInfo* info = PropOf(component, prop);
  if (!info) NoProperty(component, prop);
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

bool TDesigner::IsModified() const { return FModified; }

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
