// Socket bindings and the address factory.
//
// TZvSocketHandle is one binding: an IP address text, a port and an IP
// version. The fields are plain values: setting them reports no change to the
// collection, and nothing checks them (a port out of range or an address of
// the other version is kept as given); checking is the business of whoever
// reads bindings from outside.
//
// TZvSocketHandles is a server's bindings: a collection of TZvSocketHandle
// that no component owns. New bindings are IPv4 with the empty address and
// port 0.
//
// TZvIPAddress::MakeAddressObject accepts exactly the texts that the C
// library's inet_pton accepts for AF_INET or else AF_INET6; a text with a NUL
// byte is never an address, since inet_pton would see only its first part.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

#include "rtl/Classes.h"
#include "runtime/ZarvoSystem/ZvGlobal.h"

namespace ZvSocketHandle {

using System::String;
using ZvGlobal::TZvIPVersion;

class ZV_EXPORT TZvSocketHandle : public Classes::TCollectionItem {
  ZV_CLASS(TZvSocketHandle)
  explicit TZvSocketHandle(Classes::TCollection* collection);
  ~TZvSocketHandle() override;

  // Bindings made and freed on the main thread (the designer's and the
  // readers' thread) reuse the storage of freed ones instead of going to the
  // heap each time: a reader replaces a whole collection at once, thousands of
  // frees followed by as many allocations of one size. Other threads use the
  // heap. The kept storage goes back to the heap when the package unloads.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);

  const String& IP() const { return FIP; }
  void SetIP(const String& ip) { FIP = ip; }
  void SetIP(String&& ip) { FIP = std::move(ip); }
  std::int32_t Port() const { return FPort; }
  void SetPort(std::int32_t port) { FPort = port; }
  TZvIPVersion IPVersion() const { return FIPVersion; }
  void SetIPVersion(TZvIPVersion version) { FIPVersion = version; }

  // From another TZvSocketHandle: its IP, port and IP version.
  void Assign(Classes::TPersistent* source) override;
  // "IP:port", "[IP]:port" for IPv6, as the Binding Editor lists it.
  String DisplayName() const override;

 private:
  String FIP;
  std::int32_t FPort = 0;
  TZvIPVersion FIPVersion = TZvIPVersion::Id_IPv4;
};

class ZV_EXPORT TZvSocketHandles : public Classes::TCollection {
  ZV_CLASS(TZvSocketHandles)
  TZvSocketHandles();
  ~TZvSocketHandles() override;

  TZvSocketHandle* Add() { return static_cast<TZvSocketHandle*>(TCollection::Add()); }
  TZvSocketHandle* Items(int index) const { return static_cast<TZvSocketHandle*>(TCollection::Items(index)); }
};

// One IPv4 or IPv6 address, parsed.
class ZV_EXPORT TZvIPAddress : public System::TObject {
  ZV_CLASS(TZvIPAddress)
  ~TZvIPAddress() override;

  // A new address object for an address text, or null when it is none.
  static std::unique_ptr<TZvIPAddress> MakeAddressObject(const String& text);

  // Address objects mostly live for a moment (a text tested and the object
  // freed at once): one at a time takes storage of the class's own instead of
  // the heap's; any thread may take it.
  static void* operator new(std::size_t size);
  static void operator delete(void* p);

  TZvIPVersion AddrType() const { return FVersion; }
  // The address in the C library's canonical form ("::ffff:1.2.3.4",
  // "1.2.3.4", "2001:db8::1").
  String IPAsString() const;

 private:
  using TBytes = std::array<std::uint8_t, 16>;
  TZvIPAddress(TZvIPVersion version, const TBytes& bytes);

  TZvIPVersion FVersion;
  TBytes FBytes;  // network order; an IPv4 address uses the first four
};

ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();

}  // namespace ZvSocketHandle
