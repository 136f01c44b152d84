// TPersistent and TComponent: assignment and ownership.
//
// Ownership: a component owns the components created with it as owner and
// frees them (newest first) when it is freed; freeing an owned component
// removes it from its owner. Freeing is `delete`.
//
// Notification: when a component is inserted into or removed from an owner,
// the owner's Notification runs with opInsert or opRemove, and the owner
// passes it on to every component it owns. A component that asked for
// FreeNotification of another is told with opRemove when that one is freed.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "rtl/SysUtils.h"
#include "rtl/System.h"

namespace Classes {

using System::String;
using System::TClass;

class ZV_EXPORT TPersistent : public System::TObject {
  ZV_CLASS(TPersistent)
  TPersistent() = default;
  ~TPersistent() override;

  // Copies source into this object. The default asks the source to assign
  // itself to this object (AssignTo), which raises EConvertError
  // "Cannot assign a X to a Y" unless a class overrides one of the two.
  virtual void Assign(TPersistent* source);

 protected:
  virtual void AssignTo(TPersistent* dest);
};

using TNotifyEvent = std::function<void(System::TObject* sender)>;

enum class TOperation { opInsert, opRemove };

enum TComponentStateFlag : unsigned {
  csLoading = 1,
  csDestroying = 2,
  csDesigning = 4,
};

class ZV_EXPORT TComponent : public TPersistent {
  ZV_CLASS(TComponent)
  explicit TComponent(TComponent* owner);
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  // Raises EListError for an index out of range.
  TComponent* Components(int index) const;
  // Index in the owner's list, or -1 without owner.
  int ComponentIndex() const;

  const String& Name() const { return FName; }
  // Raises EComponentError when the name is not an identifier (the empty
  // name is allowed) or another component of the same owner has it
  // (letter case ignored).
  void SetName(const String& name);
  // An owned component by name (letter case ignored), or nullptr.
  TComponent* FindComponent(const String& name) const;

  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);

  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

  unsigned ComponentState() const { return FState; }
  bool IsDesigning() const { return (FState & csDesigning) != 0; }
  bool IsDestroying() const { return (FState & csDestroying) != 0; }
  // Sets or clears csDesigning on this component and every owned one.
  void SetDesigning(bool value);

  std::intptr_t Tag() const { return FTag; }
  void SetTag(std::intptr_t tag) { FTag = tag; }

 protected:
  virtual void Notification(TComponent* component, TOperation operation);

 private:
  void Insert(TComponent* component);
  void Remove(TComponent* component);

  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  String FName;
  unsigned FState = 0;
  std::intptr_t FTag = 0;
};

using TComponentClass = TClass;

// The palette hook: the host installs it; RegisterComponents hands every
// page and its classes to it. An error that the hook raises propagates to
// the caller of RegisterComponents.
using TRegisterComponentsProc = std::function<void(const String& page, const std::vector<TComponentClass>& classes)>;
ZV_EXPORT void SetRegisterComponentsProc(TRegisterComponentsProc proc);

// Raises EComponentError when no palette is installed or a class is not a
// component class.
ZV_EXPORT void RegisterComponents(const String& page, std::initializer_list<TComponentClass> classes);

// The class registry that streaming finds classes in by name. A unit
// registers its classes when it is initialized and unregisters them when it
// is finalized. Registering a second class of the same name (letter case
// ignored) raises EComponentError; registering the same
// class again does nothing.
ZV_EXPORT void RegisterClass(TClass cls);
ZV_EXPORT void UnRegisterClass(TClass cls);
// The registered class of that name, or nullptr.
ZV_EXPORT TClass GetClass(const String& name);

}  // namespace Classes
