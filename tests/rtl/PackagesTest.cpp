#include "rtl/Packages.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "package/ZvTestTrace.h"
#include "rtl/Classes.h"

using namespace SysUtils;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

TPackageInfo SampleInfo() {
  TPackageInfo info;
  info.Flags = pfNeverBuild | pfDesignOnly | pfPackageModule;
  info.Requires = {"ZarvoCore.so", "designide100.so"};
  info.Contains = {{ufMainUnit | ufPackageUnit, "ZarvoCoreDesign"}, {0, "ZvRegisterCore"}, {0, "SysInit"}};
  info.Name = "ZarvoCoreDesign";
  return info;
}

TEST(PackageInfo, RoundTripsAndPadsToFourBytes) {
  TPackageInfo info = SampleInfo();
  TBytes bytes = WritePackageInfo(info);
  EXPECT_EQ(bytes.size() % 4, 0u);
  EXPECT_EQ(ReadPackageInfo(bytes), info);
  // Flags first, little-endian, then the count of required packages.
  EXPECT_EQ(bytes[0], 0x03);
  EXPECT_EQ(bytes[3], 0x40);
  EXPECT_EQ(bytes[4], 2);
  EXPECT_EQ(bytes[8], PackageNameHash("ZarvoCore.so"));
  EXPECT_EQ(String(reinterpret_cast<const char*>(&bytes[9])), "ZarvoCore.so");
}

TEST(PackageInfo, HashIgnoresLetterCase) {
  EXPECT_EQ(PackageNameHash("zarvocore"), PackageNameHash("ZARVOCORE"));
  EXPECT_NE(PackageNameHash("ZvAbout"), PackageNameHash("ZvAboux"));
}

TEST(PackageInfo, EveryTruncationIsRejected) {
  TBytes bytes = WritePackageInfo(SampleInfo());
  // The last padding bytes may go without harm only if the size stays a
  // multiple of four; every shorter prefix must fail.
  for (size_t n = 0; n < bytes.size(); ++n)
    EXPECT_THROW(ReadPackageInfo(TByteSpan(bytes.data(), n)), EInvalidManifest) << n << " bytes";
}

TEST(PackageInfo, DamagedManifestsAreRejected) {
  const TBytes good = WritePackageInfo(SampleInfo());
  struct Case {
    const char* what;
    std::function<void(TBytes&)> damage;
  } cases[] = {
      {"required count beyond the size", [](TBytes& b) { b[4] = 0xFF; b[5] = 0xFF; b[6] = 0xFF; b[7] = 0x7F; }},
      {"wrong hash of a required package", [](TBytes& b) { b[8] ^= 1; }},
      {"changed letter in a name", [](TBytes& b) { b[10] = 'X'; }},
      {"unterminated last name", [](TBytes& b) { std::fill(b.end() - 4, b.end(), 'A'); }},
      {"non-zero padding or trailing bytes", [](TBytes& b) { b.insert(b.end(), {1, 0, 0, 0}); }},
      {"four extra zero bytes", [](TBytes& b) { b.insert(b.end(), {0, 0, 0, 0}); }},
      {"empty name", [](TBytes& b) { b[9] = 0; }},
  };
  for (const Case& c : cases) {
    TBytes bytes = good;
    c.damage(bytes);
    EXPECT_THROW(ReadPackageInfo(bytes), EInvalidManifest) << c.what;
  }
}

TEST(PackageInfo, WriterRefusesEmptyNames) {
  TPackageInfo info = SampleInfo();
  info.Contains.push_back({0, ""});
  EXPECT_THROW(WritePackageInfo(info), EInvalidManifest);
}

TEST(UnitTable, InitializesInOrderFinalizesInReverseAndRollsBackOnFailure) {
  static std::vector<String> log;
  log.clear();
  static bool failThird = false;
  const PackageUnitEntry units[] = {
      {[] { log.push_back("init 1"); }, [] { log.push_back("fin 1"); }},
      {nullptr, nullptr},
      {[] { log.push_back("init 3"); if (failThird) throw Exception("boom"); }, [] { log.push_back("fin 3"); }},
      {[] { log.push_back("init 4"); }, [] { log.push_back("fin 4"); }},
  };
  PackageInfoTable table{4, units};
  PackageLoad(&table, nullptr);
  PackageUnload(&table, nullptr);
  EXPECT_THAT(log, ElementsAre("init 1", "init 3", "init 4", "fin 4", "fin 3", "fin 1"));

  log.clear();
  failThird = true;
  EXPECT_THROW(PackageLoad(&table, nullptr), Exception);
  EXPECT_THAT(log, ElementsAre("init 1", "init 3", "fin 1"));
}

TEST(RegisterProc, MangledNameFollowsTheItaniumScheme) {
  EXPECT_EQ(RegisterProcSymbol("ZvRegisterCore"), "_ZN14ZvRegisterCore8RegisterEv");
}

// Loads, initializes, registers, finalizes and unloads the test package and
// records what reached the palette.
class PackageLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    ZvTestTrace::Take();
    Classes::SetRegisterComponentsProc([this](const String& page, const std::vector<System::TClass>& classes) {
      for (System::TClass c : classes) Palette.push_back(page + ": " + c->Name);
    });
  }
  void TearDown() override { Classes::SetRegisterComponentsProc(nullptr); }

  static String File(const char* name) { return String(ZV_LIB_DIR) + "/" + name + ".so"; }

  static bool IsFileLoaded(const char* name) {
    void* h = dlopen(File(name).c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
  }

  std::vector<String> Palette;
};

TEST_F(PackageLoading, RunsAttachInitializeRegisterFinalizeDetachInOrderEveryTime) {
  for (int round = 0; round < 3; ++round) {
    Palette.clear();
    HMODULE m = LoadPackage("ZvTestPackage");
    ASSERT_NE(m, 0u);
    TProcedure reg = FindRegisterProc(m, "ZvTestUnitA");
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(FindRegisterProc(m, "ZvTestUnitB"), nullptr);
    reg();
    UnloadPackage(m);
    EXPECT_THAT(ZvTestTrace::Take(),
                ElementsAre("attach ZvTestPackage", "Initialize ZvTestPackage", "initialization ZvTestRuntimeUnit",
                            "Register ZvTestUnitA", "Finalize ZvTestPackage", "Finalization ZvTestRuntimeUnit",
                            "detach ZvTestPackage"))
        << "round " << round;
    EXPECT_THAT(Palette, ElementsAre("Test Widgets: TZvTestWidget"));
    EXPECT_FALSE(System::IsModuleLoaded(m)) << "the package stayed loaded after UnloadPackage";
  }
}

TEST_F(PackageLoading, ReadsTheManifestOfALoadedPackage) {
  HMODULE m = LoadPackage("ZvTestPackage");
  TPackageInfo info = GetPackageInfo(m);
  UnloadPackage(m);
  EXPECT_EQ(info.Name, "ZvTestPackage");
  EXPECT_EQ(info.Flags & (pfNeverBuild | pfDesignOnly | pfRunOnly | pfModuleTypeMask), pfNeverBuild | pfDesignOnly | pfPackageModule);
  EXPECT_THAT(info.Requires, ElementsAre("rtl.so", "ZvTestRuntime.so"));
  ASSERT_EQ(info.Contains.size(), 4u);
  EXPECT_EQ(info.Contains[0], (TPackageUnit{ufMainUnit | ufPackageUnit, "ZvTestPackage"}));
  EXPECT_EQ(info.Contains[3].Name, "ZvTestUnitB");
}

TEST_F(PackageLoading, RefusesAPackageThatContainsAUnitOfALoadedOne) {
  HMODULE m = LoadPackage("ZvTestPackage");
  try {
    LoadPackage("ZvTestDuplicate");
    ADD_FAILURE() << "the duplicate unit was not noticed";
  } catch (const EPackageError& e) {
    EXPECT_THAT(e.Message(), HasSubstr("'ZvTestDuplicate'"));
    EXPECT_THAT(e.Message(), HasSubstr("'ZvTestUnitB'"));
    EXPECT_THAT(e.Message(), HasSubstr("'ZvTestPackage'"));
  }
  EXPECT_FALSE(IsFileLoaded("ZvTestDuplicate"));
  UnloadPackage(m);
  // Alone, it loads.
  HMODULE d = LoadPackage("ZvTestDuplicate");
  UnloadPackage(d);
}

TEST_F(PackageLoading, BadPackageFilesGiveOneErrorNamingTheFileAndLeaveNothingLoaded) {
  struct Case {
    const char* name;
    const char* says;
  } cases[] = {
      {"ZvTestMissing", "file not found"},
      {"ZvTestNoManifest", "no PACKAGEINFO"},
      {"ZvTestDamaged", "damaged manifest"},
  };
  for (const Case& c : cases) {
    try {
      LoadPackage(c.name);
      ADD_FAILURE() << c.name << " loaded";
    } catch (const EPackageError& e) {
      EXPECT_THAT(e.Message(), HasSubstr(c.name));
      EXPECT_THAT(e.Message(), HasSubstr(c.says));
    }
    EXPECT_FALSE(IsFileLoaded(c.name)) << c.name << " stayed loaded";
  }
}

TEST_F(PackageLoading, AFailingInitializationUnloadsThePackage) {
  ZvTestTrace::FailNextInit();
  EXPECT_THROW(LoadPackage("ZvTestPackage"), Exception);
  EXPECT_THAT(ZvTestTrace::Take(),
              ElementsAre("attach ZvTestPackage", "Initialize ZvTestPackage", "detach ZvTestPackage"));
  EXPECT_FALSE(IsFileLoaded("ZvTestPackage"));
}

TEST_F(PackageLoading, RegisterComponentsWithoutAPaletteFails) {
  Classes::SetRegisterComponentsProc(nullptr);
  HMODULE m = LoadPackage("ZvTestPackage");
  EXPECT_THROW(FindRegisterProc(m, "ZvTestUnitA")(), EComponentError);
  UnloadPackage(m);
}

TEST_F(PackageLoading, PaletteErrorsReachTheRegisteringUnit) {
  Classes::SetRegisterComponentsProc([](const String&, const std::vector<System::TClass>&) {
    throw EComponentError("Class TZvTestWidget is already registered");
  });
  HMODULE m = LoadPackage("ZvTestPackage");
  EXPECT_THROW(FindRegisterProc(m, "ZvTestUnitA")(), EComponentError);
  UnloadPackage(m);
}

TEST_F(PackageLoading, LoadingTwiceCountsAndInitializesOnce) {
  HMODULE a = LoadPackage("ZvTestPackage");
  HMODULE b = LoadPackage(File("ZvTestPackage"));
  EXPECT_EQ(a, b);
  UnloadPackage(b);
  EXPECT_TRUE(System::IsModuleLoaded(a));
  UnloadPackage(a);
  EXPECT_FALSE(System::IsModuleLoaded(a));
  EXPECT_THAT(ZvTestTrace::Take(),
              ElementsAre("attach ZvTestPackage", "Initialize ZvTestPackage", "initialization ZvTestRuntimeUnit",
                          "Finalize ZvTestPackage", "Finalization ZvTestRuntimeUnit", "detach ZvTestPackage"));
  EXPECT_THROW(UnloadPackage(a), EPackageError);
}

}  // namespace
