#include "runtime/ZarvoCore/ZvSocketHandle.h"

#include <arpa/inet.h>

#include "runtime/ZarvoSystem/ZvBaseComponent.h"

namespace ZvSocketHandle {

System::TClass TZvSocketHandle::StaticClass() {
  static const System::TClassInfo info(
      "TZvSocketHandle", Classes::TCollectionItem::StaticClass(), nullptr,
      {System::Property<TZvSocketHandle>("IP", System::TypeInfoString, &TZvSocketHandle::IP, &TZvSocketHandle::SetIP),
       System::Property<TZvSocketHandle>("Port", System::TypeInfoInteger, &TZvSocketHandle::Port,
                                         &TZvSocketHandle::SetPort),
       System::Property<TZvSocketHandle>("IPVersion", ZvGlobal::TypeInfoIPVersion, &TZvSocketHandle::IPVersion,
                                         &TZvSocketHandle::SetIPVersion)});
  return &info;
}

TZvSocketHandle::TZvSocketHandle(Classes::TCollection* collection) : Classes::TCollectionItem(collection) {}

TZvSocketHandle::~TZvSocketHandle() = default;

void TZvSocketHandle::Assign(Classes::TPersistent* source) {
  if (auto* other = System::As<TZvSocketHandle>(source)) {
    FIP = other->FIP;
    FPort = other->FPort;
    FIPVersion = other->FIPVersion;
    return;
  }
  Classes::TCollectionItem::Assign(source);
}

System::TClass TZvSocketHandles::StaticClass() {
  static const System::TClassInfo info("TZvSocketHandles", Classes::TCollection::StaticClass(), nullptr, {});
  return &info;
}

TZvSocketHandles::TZvSocketHandles() : Classes::TCollection(FactoryOf<TZvSocketHandle>()) {}

TZvSocketHandles::~TZvSocketHandles() = default;

System::TClass TZvIPAddress::StaticClass() {
  static const System::TClassInfo info("TZvIPAddress", System::TObject::StaticClass(), nullptr, {});
  return &info;
}

TZvIPAddress::TZvIPAddress(TZvIPVersion version, const TBytes& bytes) : FVersion(version), FBytes(bytes) {}

TZvIPAddress::~TZvIPAddress() = default;

std::unique_ptr<TZvIPAddress> TZvIPAddress::MakeAddressObject(const String& text) {
  if (text.find('\0') != String::npos) return nullptr;
  TBytes bytes{};
  if (inet_pton(AF_INET, text.c_str(), bytes.data()) == 1)
    return std::unique_ptr<TZvIPAddress>(new TZvIPAddress(TZvIPVersion::Id_IPv4, bytes));
  if (inet_pton(AF_INET6, text.c_str(), bytes.data()) == 1)
    return std::unique_ptr<TZvIPAddress>(new TZvIPAddress(TZvIPVersion::Id_IPv6, bytes));
  return nullptr;
}

String TZvIPAddress::IPAsString() const {
  char buf[INET6_ADDRSTRLEN];
  int family = FVersion == TZvIPVersion::Id_IPv4 ? AF_INET : AF_INET6;
  return inet_ntop(family, FBytes.data(), buf, sizeof buf);
}

namespace {
ZvBaseComponent::TUnitClasses gClasses{&TZvSocketHandle::StaticClass, &TZvSocketHandles::StaticClass};
}

void initialization() { gClasses.Initialize(); }
void Finalization() { gClasses.Finalize(); }

}  // namespace ZvSocketHandle
