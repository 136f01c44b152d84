// TPersistent and TComponent: assignment and ownership.
//
// Ownership: a component owns the components created with it as owner and
// frees them (newest first) when it is freed; freeing an owned component
// removes it from its owner. Freeing is `delete`.
//
// The owned components' list (BlockList.h) finds a component's index, and
// takes one out or puts one back anywhere, looking at one block of it and
// the blocks' starts (one a few hundred components): freeing, moving or
// reading the place of one component of a form of 100,000 costs about what
// it costs on a form of 100.
//
// Names: an owner keeps its owned components' names in an index (letter
// case ignored, ASCII), so that FindComponent and the uniqueness check of
// SetName and InsertComponent take constant time, and removing the newest
// owned component does too; placing, loading and freeing a form of N
// components costs O(N). While an owner is being destroyed its index is
// gone and FindComponent on it looks through what is left. Renaming asks
// the owner first (ValidateRename), which may refuse with EComponentError.
//
// Notification: when a component is inserted into or removed from an owner,
// the owner's Notification runs with opInsert or opRemove, and the owner
// passes it on (TComponent::Notification) to the owned components that can
// hear anything of it: those whose class overrides Notification, those that
// own components themselves (they pass it on further down) and those with
// free-notification links (a removal drops the link). The others, whose
// TComponent::Notification would do nothing, are not called. The owned are
// told in the order they became listeners; a handler may free or remove
// owned components while told (the removed ones are not told after),
// and components inserted while the owner is telling are not told of that
// same insertion or removal. A component that asked for FreeNotification of
// another is told with opRemove when that one is freed.
//
// Whether a class overrides Notification comes from its class record's
// macro (ZV_CLASS, System.h): a class that overrides Notification must
// declare ZV_CLASS, as every component class does; one without it is taken
// for its nearest ancestor that has one. The class is looked at lazily,
// the first time the owner tells of another component than this one, since
// while its constructors run (its owner inserts it from TComponent's) a
// component looks like its base; until then it is called like every
// listener. A constructor must therefore not make the component's owner
// tell of other components before the most derived constructor runs.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "rtl/BlockList.h"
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
  int ComponentCount() const { return static_cast<int>(FComponents.Size()); }
  // Raises EListError for an index out of range.
  TComponent* Components(int index) const;
  // Index in the owner's list, or -1 without owner.
  int ComponentIndex() const;
  // Moves the component to that index in its owner's list (an index beyond
  // the last is taken as the last); nothing without an owner.
  void SetComponentIndex(int index);

  const String& Name() const { return FName; }
  // Raises EComponentError when the name is not an identifier (the empty
  // name is allowed) or the owner's ValidateRename refuses it. The owner is
  // asked about every name given, the current one too, so that its rules
  // hold for a component that a reader names (an unnamed one with the
  // empty name). Error messages quote SysUtils::Excerpt of a name.
  void SetName(const String& name);
  // An owned component by name (letter case ignored), or nullptr.
  TComponent* FindComponent(const String& name) const;

  // Asks ValidateRename(component, "", its name) first; a component that
  // TComponent's constructor inserts has no name yet and is not asked about.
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

  // Design information: where a form designer shows the component on its
  // form (the top-left corner of its cell), kept by the designer and
  // written in form files as Left and Top. It is no property; a component
  // that was never given one has none (HasDesignPlace false, both 0).
  bool HasDesignPlace() const { return FHasDesignPlace; }
  int DesignLeft() const { return FDesignLeft; }
  int DesignTop() const { return FDesignTop; }
  void SetDesignPlace(int left, int top) {
    FDesignLeft = left;
    FDesignTop = top;
    FHasDesignPlace = true;
  }

 protected:
  virtual void Notification(TComponent* component, TOperation operation);
  // Asked by SetName of an owned component (curName its current name) and
  // by InsertComponent (curName empty) before the name changes; component
  // is null when a caller asks ahead for a component yet to be made. The
  // default raises EComponentError "A component named %s already exists"
  // when another owned component has newName (letter case ignored).
  virtual void ValidateRename(TComponent* component, const String& curName, const String& newName);

 private:
  struct TOwned;
  struct TListHook {
    static TBlockListSlot& Slot(const TComponent* c) { return c->FListSlot; }
  };

  void Adopt(TComponent* component);
  void Insert(TComponent* component);
  void Remove(TComponent* component);
  void Rename(TComponent* component, String name);
  bool Index(TComponent* component);
  void Unindex(TComponent* component);
  bool Hears() const;
  void Listen();
  void AddListener(TComponent* component);
  void DropListener(TComponent* component);
  void Broadcast(TComponent* component, TOperation operation);

  TComponent* FOwner = nullptr;
  TBlockList<TComponent*, TListHook> FComponents;
  // Where the owner's list holds this component.
  mutable TBlockListSlot FListSlot;
  // The name index and the listeners; made with the first owned component.
  std::unique_ptr<TOwned> FOwned;
  std::vector<TComponent*> FFreeNotifies;
  String FName;
  unsigned FState = 0;
  // Where this component is in its owner's listeners, or -1.
  int FListenerSlot = -1;
  // Whether UsesBaseNotification was asked, and its answer.
  bool FClassified = false;
  bool FBaseNotification = false;
  std::intptr_t FTag = 0;
  int FDesignLeft = 0;
  int FDesignTop = 0;
  bool FHasDesignPlace = false;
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
