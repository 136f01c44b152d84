// Loaded modules, the module list, resources and resource strings.
//
// A module is a shared object; its instance handle is its load address.
// Modules carry their resources in the directory that tools/zvrc generated
// (see Resources.h), found through the exported ZvResourceDirectory symbol.
//
// The module list: each package registers one record when it is loaded
// (RegisterModule) and unregisters it before it is unloaded. Registering sets
// the record's resource instance: the module itself, or a separate resource
// module with localized resources when one is found for the preferred
// resource language. The module that registered the record frees such a
// resource module (FreeLibrary) after unregistering.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "rtl/Resources.h"
#include "rtl/System.h"

namespace System {

struct TLibModule {
  TLibModule* Next = nullptr;
  HINSTANCE Instance = 0;
  HINSTANCE CodeInstance = 0;
  HINSTANCE DataInstance = 0;
  HINSTANCE ResInstance = 0;
};

// A resource string: the owning module's instance variable and the string's
// identifier in that module's string table.
struct TResStringRec {
  HINSTANCE* Module;
  std::uint32_t Identifier;
};

// Adds the record to the front of the list and sets its resource instance.
ZV_EXPORT void RegisterModule(TLibModule* module);
ZV_EXPORT void UnregisterModule(TLibModule* module);
// Calls f for each registered record, newest first, until f returns false.
ZV_EXPORT void EnumModules(const std::function<bool(const TLibModule&)>& f);
// The resource instance of the module whose record names `instance` (as its
// instance, code or data instance); `instance` itself when none does.
ZV_EXPORT HINSTANCE FindResourceHInstance(HINSTANCE instance);

// The language extension of resource modules to prefer ("DEU" looks for
// NAME.DEU beside NAME.so); empty (the default) uses no resource modules.
// The host sets it before it loads packages.
ZV_EXPORT void SetResourceLanguage(const String& extension);
ZV_EXPORT String ResourceLanguage();

// The instance handle of the module that contains `address`, or 0.
ZV_EXPORT HINSTANCE InstanceOfAddress(const void* address);
// The file of a loaded module ("" for none).
ZV_EXPORT String ModuleFileName(HINSTANCE instance);

// Opens a shared object (dlopen) and returns its instance handle, counting
// each open; 0 on failure, with the reason in LastModuleError(). The opener's
// constructors (process attach) run inside the call.
ZV_EXPORT HMODULE LoadModule(const String& path);
ZV_EXPORT String LastModuleError();
// Closes one open of LoadModule; false for a handle it did not open.
ZV_EXPORT bool ReleaseModule(HMODULE module);
// The address of a symbol defined in the module itself (not in a module it
// depends on), or nullptr.
ZV_EXPORT void* ModuleSymbol(HMODULE module, const char* name);
// True while any module is loaded at that handle.
ZV_EXPORT bool IsModuleLoaded(HMODULE module);

// The bytes of a resource of the module (its own directory, not its resource
// module's), or nothing. Raises EInvalidResource when the module's resource
// directory is malformed.
ZV_EXPORT std::optional<TByteSpan> FindModuleResource(HINSTANCE instance, const TResId& type, const TResId& name);

// A module that lacks a resource, for the tests of code that must cope with
// one: while a scope lives, FindModuleResource on its thread finds no
// resource of that name, of any type, in any module. Scopes nest.
class ZV_EXPORT TMissingResourceScope {
 public:
  explicit TMissingResourceScope(const TResId& name);
  ~TMissingResourceScope();
  TMissingResourceScope(const TMissingResourceScope&) = delete;
  TMissingResourceScope& operator=(const TMissingResourceScope&) = delete;
  // Whether a scope on this thread hides the name.
  static bool Hides(const TResId& name);

 private:
  TResId FName;
  TMissingResourceScope* FOuter;
};
// Every resource of the module; empty without a directory.
ZV_EXPORT TResourceDirectory ModuleResources(HINSTANCE instance);

// A string of the module's string table, converted to UTF-8; "" when the
// table has no such string.
ZV_EXPORT String LoadStr(HINSTANCE instance, std::uint32_t ident);
// The record's string, read through the resource instance of its module.
// A new string at every call: nothing is cached.
ZV_EXPORT String LoadResString(const TResStringRec* rec);

}  // namespace System
