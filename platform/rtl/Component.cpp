#include "rtl/Component.h"

#include <algorithm>
#include <mutex>

namespace Classes {

using namespace SysUtils;

TClass TPersistent::StaticClass() {
  static const System::TClassInfo info("TPersistent", System::TObject::StaticClass(), nullptr, {});
  return &info;
}

TPersistent::~TPersistent() = default;

void TPersistent::Assign(TPersistent* source) {
  if (source) {
    source->AssignTo(this);
    return;
  }
  throw EConvertError(Format("Cannot assign a %s to a %s", {"nil", ClassName()}));
}

void TPersistent::AssignTo(TPersistent* dest) {
  throw EConvertError(Format("Cannot assign a %s to a %s", {ClassName(), dest ? dest->ClassName() : "nil"}));
}

TClass TComponent::StaticClass() {
  static const System::TClassInfo info(
      "TComponent", TPersistent::StaticClass(), nullptr,
      {System::Property<TComponent>("Name", System::TypeInfoString, &TComponent::Name, &TComponent::SetName),
       System::Property<TComponent>("Tag", System::TypeInfoInteger, &TComponent::Tag, &TComponent::SetTag)});
  return &info;
}

TComponent::TComponent(TComponent* owner) {
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  FState |= csDestroying;
  // Those that asked to hear of our end may remove themselves while told.
  while (!FFreeNotifies.empty()) {
    TComponent* other = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    other->RemoveFreeNotification(this);
    other->Notification(this, TOperation::opRemove);
  }
  // Owned components leave quietly: the owner is going, nobody needs telling.
  while (!FComponents.empty()) {
    TComponent* last = FComponents.back();
    Remove(last);
    delete last;
  }
  if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount())
    throw EListError(Format("List index out of bounds (%d)", {index}));
  return FComponents[static_cast<size_t>(index)];
}

int TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  auto& list = FOwner->FComponents;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TComponent::SetName(const String& name) {
  if (name == FName) return;
  if (!name.empty() && !IsValidIdent(name))
    throw EComponentError(Format("'%s' is not a valid component name", {name}));
  if (FOwner && !name.empty()) {
    TComponent* other = FOwner->FindComponent(name);
    if (other && other != this)
      throw EComponentError(Format("A component named %s already exists", {name}));
  }
  FName = name;
}

TComponent* TComponent::FindComponent(const String& name) const {
  if (name.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameText(c->FName, name)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  if (!component || component->FOwner == this) return;
  if (!component->FName.empty() && FindComponent(component->FName))
    throw EComponentError(Format("A component named %s already exists", {component->FName}));
  if (component->FOwner) component->FOwner->RemoveComponent(component);
  Insert(component);
  if (IsDesigning()) component->SetDesigning(true);
  Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  if (!component || component->FOwner != this) return;
  Notification(component, TOperation::opRemove);
  Remove(component);
}

void TComponent::Insert(TComponent* component) {
  FComponents.push_back(component);
  component->FOwner = this;
}

void TComponent::Remove(TComponent* component) {
  auto it = std::find(FComponents.begin(), FComponents.end(), component);
  if (it != FComponents.end()) FComponents.erase(it);
  component->FOwner = nullptr;
}

void TComponent::FreeNotification(TComponent* component) {
  if (!component || component == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component) == FFreeNotifies.end()) {
    FFreeNotifies.push_back(component);
    component->FreeNotification(this);
  }
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  auto it = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component);
  if (it == FFreeNotifies.end()) return;
  FFreeNotifies.erase(it);
  component->RemoveFreeNotification(this);
}

void TComponent::SetDesigning(bool value) {
  if (value)
    FState |= csDesigning;
  else
    FState &= ~static_cast<unsigned>(csDesigning);
  for (TComponent* c : FComponents) c->SetDesigning(value);
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == TOperation::opRemove && component) RemoveFreeNotification(component);
  // A handler may free components of ours; walk a copy and skip the gone.
  std::vector<TComponent*> owned = FComponents;
  for (TComponent* c : owned)
    if (std::find(FComponents.begin(), FComponents.end(), c) != FComponents.end())
      c->Notification(component, operation);
}

namespace {
TRegisterComponentsProc& PaletteProc() {
  static TRegisterComponentsProc proc;
  return proc;
}
}  // namespace

void SetRegisterComponentsProc(TRegisterComponentsProc proc) { PaletteProc() = std::move(proc); }

void RegisterComponents(const String& page, std::initializer_list<TComponentClass> classes) {
  const TRegisterComponentsProc& proc = PaletteProc();
  if (!proc) throw EComponentError("Unable to register components: no component palette is installed");
  std::vector<TComponentClass> list(classes);
  for (TComponentClass c : list)
    if (!c || !c->InheritsFrom(TComponent::StaticClass()))
      throw EComponentError(Format("Cannot register %s on page %s: not a component class", {c ? c->Name : "nil", page}));
  proc(page, list);
}

namespace {
struct TClassRegistry {
  std::mutex Lock;
  std::vector<TClass> Classes;
};
TClassRegistry& Registry() {
  static TClassRegistry registry;
  return registry;
}
}  // namespace

void RegisterClass(TClass cls) {
  if (!cls) return;
  auto& r = Registry();
  std::lock_guard lock(r.Lock);
  for (TClass c : r.Classes) {
    if (c == cls) return;
    if (SameText(c->Name, cls->Name))
      throw EComponentError(Format("A class named %s has already been registered", {cls->Name}));
  }
  r.Classes.push_back(cls);
}

void UnRegisterClass(TClass cls) {
  auto& r = Registry();
  std::lock_guard lock(r.Lock);
  std::erase(r.Classes, cls);
}

TClass GetClass(const String& name) {
  auto& r = Registry();
  std::lock_guard lock(r.Lock);
  for (TClass c : r.Classes)
    if (SameText(c->Name, name)) return c;
  return nullptr;
}

}  // namespace Classes
