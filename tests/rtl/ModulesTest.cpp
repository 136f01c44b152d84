/*
 * Checks how loaded modules are recorded, counted and searched for resources and symbols, using
 * real package files from the build. The tests open a module, ask the library about its handle,
 * release it and often ask again, because a handle must stop counting as loaded after its last
 * release. Record turns a resource string's name into the record that the package exports, and
 * RecordOf finds the package's own entry in the module list. The resource language is shared by
 * the tests, so the fixture resets it after them.
 */
#include "rtl/Modules.h"

#include <cstring>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "rtl/Packages.h"

using namespace System;

namespace {

// The test package's resource strings, bound by name as an importing
// package binds to them.
const TResStringRec* Record(HMODULE m, const char* name) {
  // The symbol is an Itanium nested name with the length before each part: RSTestPage has 10
  // letters, which gives _ZN11ZvTestUnitB10RSTestPageE.
  String symbol = "_ZN11ZvTestUnitB" + SysUtils::IntToStr(static_cast<std::int64_t>(strlen(name))) + name + "E";
  return static_cast<const TResStringRec*>(ModuleSymbol(m, symbol.c_str()));
}

// The result points at the enumerated record itself, not at a copy, so it must not be read after
// the module is unloaded. Null means that no record has this instance.
const TLibModule* RecordOf(HMODULE m) {
  const TLibModule* found = nullptr;
  EnumModules([&](const TLibModule& rec) {
    if (rec.Instance == m) found = &rec;
    return found == nullptr;
  });
  return found;
}

class Modules : public ::testing::Test {
 protected:
  void TearDown() override { SetResourceLanguage(""); }
};

TEST_F(Modules, ResourceStringsTakeIdentifiersFromTheTopBlockDownAndLoadTheirTexts) {
  HMODULE m = SysUtils::LoadPackage("ZvTestPackage");
  // The literal for RSTestUnicode is split before the e because a hex escape would otherwise
  // swallow that letter as one more digit.
  struct Case {
    const char* name;
    std::uint32_t ident;
    const char* text;
  } cases[] = {
      {"RSTestPage", 65520, "Test Widgets"},
      {"RSTestGreeting", 65521, "Hello, %s"},
      {"RSTestLines", 65522, "one\r\ntwo\n\rthree"},
      {"RSTestUnicode", 65523, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC"},
  };
  for (const Case& c : cases) {
    const TResStringRec* rec = Record(m, c.name);
    ASSERT_NE(rec, nullptr) << c.name;
    EXPECT_EQ(rec->Identifier, c.ident) << c.name;
    EXPECT_EQ(*rec->Module, m) << c.name << " does not refer to its package's instance";
    EXPECT_EQ(LoadResString(rec), c.text) << c.name;
  }
  // String tables come in blocks of sixteen. 65520 is 4095 times 16, so the four strings fill the
  // first slots of the block up to 65535, and 65524 is its first empty slot.
  EXPECT_EQ(LoadStr(m, 65524), "") << "unused slots of a block are empty";
  EXPECT_EQ(LoadStr(m, 17), "") << "a block that does not exist";
  SysUtils::UnloadPackage(m);
}

TEST_F(Modules, APackageRegistersItsRecordWhileLoaded) {
  HMODULE m = SysUtils::LoadPackage("ZvTestPackage");
  const TLibModule* rec = RecordOf(m);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->CodeInstance, 0u);
  EXPECT_EQ(rec->DataInstance, 0u);
  EXPECT_EQ(rec->ResInstance, m);
  EXPECT_EQ(FindResourceHInstance(m), m);
  SysUtils::UnloadPackage(m);
  EXPECT_EQ(RecordOf(m), nullptr);
  EXPECT_EQ(FindResourceHInstance(m), m) << "an unknown instance is its own resource instance";
}

TEST_F(Modules, AResourceModuleReplacesThePackagesStringsAndIsFreedWithIt) {
  SetResourceLanguage("DEU");
  HMODULE m = SysUtils::LoadPackage("ZvTestPackage");
  HINSTANCE res = FindResourceHInstance(m);
  EXPECT_NE(res, m);
  EXPECT_TRUE(IsModuleLoaded(res));
  EXPECT_EQ(LoadResString(Record(m, "RSTestPage")), "Test-Bausteine");
  // Both calls use identifier 65520. LoadResString goes through the resource module, while LoadStr
  // reads the very module it is given.
  EXPECT_EQ(LoadStr(m, 65520), "Test Widgets") << "the package's own table is still its own";
  SysUtils::UnloadPackage(m);
  EXPECT_FALSE(IsModuleLoaded(res)) << "the resource module outlived its package";
}

TEST_F(Modules, WithoutAResourceModuleForTheLanguageThePackageUsesItsOwn) {
  SetResourceLanguage("FRA");
  HMODULE m = SysUtils::LoadPackage("ZvTestPackage");
  EXPECT_EQ(FindResourceHInstance(m), m);
  EXPECT_EQ(LoadResString(Record(m, "RSTestPage")), "Test Widgets");
  SysUtils::UnloadPackage(m);
}

TEST_F(Modules, LoadModuleCountsOpensAndReportsFailures) {
  String file = SysUtils::FindPackageFile("ZvTestNoManifest");
  ASSERT_FALSE(file.empty());
  HMODULE a = LoadModule(file);
  HMODULE b = LoadModule(file);
  // The two loads share one handle but hold two references, so the module stays until the second
  // release, and a third release reports false.
  ASSERT_NE(a, 0u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(ModuleFileName(a), file);
  EXPECT_TRUE(ReleaseModule(a));
  EXPECT_TRUE(IsModuleLoaded(a));
  EXPECT_TRUE(ReleaseModule(b));
  EXPECT_FALSE(IsModuleLoaded(a));
  EXPECT_FALSE(ReleaseModule(a));
  EXPECT_EQ(LoadModule("/nonexistent/nothing.so"), 0u);
  EXPECT_THAT(LastModuleError(), ::testing::HasSubstr("nothing.so"));
}

TEST_F(Modules, FindsResourcesOfTheModuleItselfOnly) {
  HMODULE m = LoadModule(SysUtils::FindPackageFile("ZvTestNoManifest"));
  ASSERT_NE(m, 0u);
  EXPECT_TRUE(FindModuleResource(m, RT_RCDATA, "description").has_value()) << "names ignore letter case";
  // rtl.so, which the module requires, has a PACKAGEINFO; it must not be
  // taken for the module's own.
  EXPECT_FALSE(FindModuleResource(m, RT_RCDATA, "PACKAGEINFO").has_value());
  EXPECT_EQ(ModuleSymbol(m, "Initialize"), nullptr);
  ReleaseModule(m);
  EXPECT_FALSE(FindModuleResource(m, RT_RCDATA, "DESCRIPTION").has_value()) << "an unloaded module has none";
}

TEST_F(Modules, AMissingResourceScopeHidesANameOnItsThreadWhileItLives) {
  HMODULE m = LoadModule(SysUtils::FindPackageFile("ZvTestNoManifest"));
  ASSERT_NE(m, 0u);
  {
    TMissingResourceScope outer("DESCRIPTION");
    {
      TMissingResourceScope inner("OTHER");
      EXPECT_FALSE(FindModuleResource(m, RT_RCDATA, "DESCRIPTION").has_value());
    }
    EXPECT_FALSE(FindModuleResource(m, RT_RCDATA, "description").has_value()) << "the outer one still hides it";
    bool elsewhere = false;
    // The join comes before the check, so the other thread has finished writing the flag when it
    // is read here.
    std::thread([&] { elsewhere = FindModuleResource(m, RT_RCDATA, "DESCRIPTION").has_value(); }).join();
    EXPECT_TRUE(elsewhere) << "another thread still finds it";
  }
  EXPECT_TRUE(FindModuleResource(m, RT_RCDATA, "DESCRIPTION").has_value());
  ReleaseModule(m);
}

}  // namespace
