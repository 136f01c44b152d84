// Component classes for reading and writing form files: every kind of
// published property the format knows (integer, string, boolean,
// enumeration, collection, component reference), collections nested in
// collection items, a setter that raises, setters that replace a
// collection's items or the collection, a property published twice, and
// class records that cannot create an instance.
#pragma once

#include <memory>

#include "rtl/Classes.h"

namespace FormFileFixture {

using Classes::TCollection;
using Classes::TCollectionItem;
using Classes::TComponent;
using System::String;
using System::TClass;

enum class TFamily { fmIPv4, fmIPv6 };

inline const System::TTypeInfo* TypeInfoFamily() {
  static const System::TTypeInfo info = [] {
    System::TTypeInfo t;
    t.Kind = System::TTypeKind::tkEnumeration;
    t.Name = "TFamily";
    t.EnumNames = {"fmIPv4", "fmIPv6"};
    return t;
  }();
  return &info;
}

class TTestEndpoint : public TCollectionItem {
  ZV_CLASS(TTestEndpoint)
  using TCollectionItem::TCollectionItem;

  const String& IP() const { return FIP; }
  void SetIP(const String& ip) { FIP = ip; }
  int Port() const { return FPort; }
  void SetPort(int port) { FPort = port; }
  TFamily Family() const { return FFamily; }
  void SetFamily(TFamily family) { FFamily = family; }

 private:
  String FIP;
  int FPort = 0;
  TFamily FFamily = TFamily::fmIPv4;
};

// Counts the changes it reports.
class TTestEndpoints : public TCollection {
  ZV_CLASS(TTestEndpoints)
  TTestEndpoints() : TCollection(FactoryOf<TTestEndpoint>()) {}
  TTestEndpoint* Item(int index) const { return static_cast<TTestEndpoint*>(Items(index)); }

  int Updates = 0;

 protected:
  void Update(TCollectionItem*) override { ++Updates; }
};

// Port accepts 0 to 65535 only; Connections is read-only; Lines is an object
// property that is neither a collection nor a component reference.
class TTestServer : public TComponent {
  ZV_CLASS(TTestServer)
  explicit TTestServer(TComponent* owner) : TComponent(owner) {}

  int Port() const { return FPort; }
  void SetPort(int port) {
    if (port < 0 || port > 65535) throw SysUtils::EConvertError(SysUtils::Format("port %d is out of range", {port}));
    FPort = port;
  }
  const String& Host() const { return FHost; }
  void SetHost(const String& host) { FHost = host; }
  bool Active() const { return FActive; }
  void SetActive(bool active) { FActive = active; }
  TFamily Family() const { return FFamily; }
  void SetFamily(TFamily family) { FFamily = family; }
  int Connections() const { return 0; }
  TTestEndpoints* Bindings() const { return FBindings.get(); }
  TTestServer* Buddy() const { return FBuddy; }
  void SetBuddy(TTestServer* buddy) { FBuddy = buddy; }
  Classes::TStringList* Lines() const { return FLines.get(); }
  void SetLines(Classes::TStringList* lines) { FLines->Assign(lines); }

 protected:
  void Notification(TComponent* component, Classes::TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation == Classes::TOperation::opRemove && component == FBuddy) FBuddy = nullptr;
  }

 private:
  int FPort = 0;
  String FHost;
  bool FActive = false;
  TFamily FFamily = TFamily::fmIPv4;
  std::unique_ptr<TTestEndpoints> FBindings = std::make_unique<TTestEndpoints>();
  TTestServer* FBuddy = nullptr;
  std::unique_ptr<Classes::TStringList> FLines = std::make_unique<Classes::TStringList>();
};

// Target may name any component.
class TTestLabel : public TComponent {
  ZV_CLASS(TTestLabel)
  explicit TTestLabel(TComponent* owner) : TComponent(owner) {}

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& caption) { FCaption = caption; }
  TComponent* Target() const { return FTarget; }
  void SetTarget(TComponent* target) { FTarget = target; }

 protected:
  void Notification(TComponent* component, Classes::TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation == Classes::TOperation::opRemove && component == FTarget) FTarget = nullptr;
  }

 private:
  String FCaption;
  TComponent* FTarget = nullptr;
};

class TTestNode;

class TTestNodes : public TCollection {
  ZV_CLASS(TTestNodes)
  TTestNodes();
  TTestNode* Item(int index) const;
};

// A tree: every node has children of its own kind, as deep as one likes.
// Target is a reference that lives in an item.
class TTestNode : public TCollectionItem {
  ZV_CLASS(TTestNode)
  using TCollectionItem::TCollectionItem;

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& caption) { FCaption = caption; }
  TComponent* Target() const { return FTarget; }
  void SetTarget(TComponent* target) { FTarget = target; }
  TTestNodes* Children() const { return FChildren.get(); }

 private:
  String FCaption;
  TComponent* FTarget = nullptr;
  std::unique_ptr<TTestNodes> FChildren = std::make_unique<TTestNodes>();
};

inline TTestNodes::TTestNodes() : TCollection(FactoryOf<TTestNode>()) {}
inline TTestNode* TTestNodes::Item(int index) const { return static_cast<TTestNode*>(Items(index)); }

// NodeCount replaces the nodes with that many empty ones (at most 1000), the
// way a control with a count property rebuilds its items; Recreate = True
// replaces the collection itself by a new, empty one, the way a control
// recreates what a changed style needs.
class TTestTree : public TComponent {
  ZV_CLASS(TTestTree)
  explicit TTestTree(TComponent* owner) : TComponent(owner) {}

  bool Recreate() const { return FRecreated; }
  void SetRecreate(bool recreate) {
    if (recreate) FNodes = std::make_unique<TTestNodes>();
    FRecreated = recreate;
  }

  int NodeCount() const { return FNodes->Count(); }
  void SetNodeCount(int count) {
    if (count < 0 || count > 1000)
      throw SysUtils::EConvertError(SysUtils::Format("node count %d is out of range", {count}));
    FNodes->Clear();
    for (int i = 0; i < count; ++i) FNodes->Add();
  }
  TTestNodes* Nodes() const { return FNodes.get(); }

 private:
  std::unique_ptr<TTestNodes> FNodes = std::make_unique<TTestNodes>();
  bool FRecreated = false;
};

// Publishes Port once more, as a descendant does that changes how its
// ancestor's property is declared.
class TTestSecureServer : public TTestServer {
  ZV_CLASS(TTestSecureServer)
  using TTestServer::TTestServer;
};

inline TClass TTestEndpoint::StaticClass() {
  static const System::TClassInfo info(
      "TTestEndpoint", TCollectionItem::StaticClass(), nullptr,
      {System::Property<TTestEndpoint>("IP", System::TypeInfoString, &TTestEndpoint::IP, &TTestEndpoint::SetIP),
       System::Property<TTestEndpoint>("Port", System::TypeInfoInteger, &TTestEndpoint::Port, &TTestEndpoint::SetPort),
       System::Property<TTestEndpoint>("Family", TypeInfoFamily, &TTestEndpoint::Family, &TTestEndpoint::SetFamily)});
  return &info;
}

inline TClass TTestEndpoints::StaticClass() {
  static const System::TClassInfo info("TTestEndpoints", TCollection::StaticClass(), nullptr, {});
  return &info;
}

inline TClass TTestServer::StaticClass() {
  static const System::TClassInfo info(
      "TTestServer", TComponent::StaticClass(), System::CreatorOf<TTestServer>(),
      {System::Property<TTestServer>("Port", System::TypeInfoInteger, &TTestServer::Port, &TTestServer::SetPort),
       System::Property<TTestServer>("Host", System::TypeInfoString, &TTestServer::Host, &TTestServer::SetHost),
       System::Property<TTestServer>("Active", System::TypeInfoBoolean, &TTestServer::Active, &TTestServer::SetActive),
       System::Property<TTestServer>("Family", TypeInfoFamily, &TTestServer::Family, &TTestServer::SetFamily),
       System::Property<TTestServer>("Connections", System::TypeInfoInteger, &TTestServer::Connections, nullptr),
       System::Property<TTestServer>("Bindings", System::ClassTypeInfo<TTestEndpoints>, &TTestServer::Bindings,
                                     nullptr),
       System::Property<TTestServer>("Buddy", System::ClassTypeInfo<TTestServer>, &TTestServer::Buddy,
                                     &TTestServer::SetBuddy),
       System::Property<TTestServer>("Lines", System::ClassTypeInfo<Classes::TStringList>, &TTestServer::Lines,
                                     &TTestServer::SetLines)});
  return &info;
}

inline TClass TTestLabel::StaticClass() {
  static const System::TClassInfo info(
      "TTestLabel", TComponent::StaticClass(), System::CreatorOf<TTestLabel>(),
      {System::Property<TTestLabel>("Caption", System::TypeInfoString, &TTestLabel::Caption, &TTestLabel::SetCaption),
       System::Property<TTestLabel>("Target", System::ClassTypeInfo<TComponent>, &TTestLabel::Target,
                                    &TTestLabel::SetTarget)});
  return &info;
}

inline TClass TTestNodes::StaticClass() {
  static const System::TClassInfo info("TTestNodes", TCollection::StaticClass(), nullptr, {});
  return &info;
}

inline TClass TTestNode::StaticClass() {
  static const System::TClassInfo info(
      "TTestNode", TCollectionItem::StaticClass(), nullptr,
      {System::Property<TTestNode>("Caption", System::TypeInfoString, &TTestNode::Caption, &TTestNode::SetCaption),
       System::Property<TTestNode>("Target", System::ClassTypeInfo<TComponent>, &TTestNode::Target,
                                   &TTestNode::SetTarget),
       System::Property<TTestNode>("Children", System::ClassTypeInfo<TTestNodes>, &TTestNode::Children, nullptr)});
  return &info;
}

inline TClass TTestSecureServer::StaticClass() {
  static const System::TClassInfo info(
      "TTestSecureServer", TTestServer::StaticClass(), System::CreatorOf<TTestSecureServer>(),
      {System::Property<TTestSecureServer>("Port", System::TypeInfoInteger, &TTestSecureServer::Port,
                                           &TTestSecureServer::SetPort)});
  return &info;
}

// Recreate and NodeCount come before Nodes, so that reading a written tree
// rebuilds the nodes first and then fills them.
inline TClass TTestTree::StaticClass() {
  static const System::TClassInfo info(
      "TTestTree", TComponent::StaticClass(), System::CreatorOf<TTestTree>(),
      {System::Property<TTestTree>("Recreate", System::TypeInfoBoolean, &TTestTree::Recreate, &TTestTree::SetRecreate),
       System::Property<TTestTree>("NodeCount", System::TypeInfoInteger, &TTestTree::NodeCount,
                                   &TTestTree::SetNodeCount),
       System::Property<TTestTree>("Nodes", System::ClassTypeInfo<TTestNodes>, &TTestTree::Nodes, nullptr)});
  return &info;
}

// A component class without a way to create it, and one whose creation
// function gives nothing.
inline TClass AbstractClass() {
  static const System::TClassInfo info("TTestAbstract", TComponent::StaticClass(), nullptr, {});
  return &info;
}

inline TClass RefusingClass() {
  static const System::TClassInfo info("TTestRefusing", TComponent::StaticClass(),
                                       [](TComponent*) -> TComponent* { return nullptr; }, {});
  return &info;
}

// The installed classes, found by name with letter case ignored.
inline TClass Resolve(const String& name) {
  for (TClass cls : {TTestServer::StaticClass(), TTestSecureServer::StaticClass(), TTestLabel::StaticClass(),
                     TTestTree::StaticClass(), AbstractClass(), RefusingClass()})
    if (SysUtils::SameText(cls->Name, name)) return cls;
  return nullptr;
}

}  // namespace FormFileFixture
