/*
 * Checks how packages are described, loaded, refused and unloaded. The first tests work in memory,
 * on manifest bytes and a hand-made unit table; the later ones load real shared objects from the
 * build's library folder and compare the lines left in ZvTestTrace with the expected order. Loaded
 * modules, the registration callback, the package path and the trace outlive a single test, so
 * fixtures and tests have to put them back. Missing files deep in a chain of requirements are
 * tried in a separate zvload process, and the last test covers what lookup scopes remember.
 */
#include "rtl/Packages.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "package/ZvTestTrace.h"
#include "rtl/Classes.h"

using namespace SysUtils;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// The tests below index into the bytes written from this sample, so its flags, the number of
// required names and the first name can't change without moving or changing what they expect.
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
  // The top byte of the four-byte flags; with the 0x03 in the lowest byte it shows that all three
  // sample flags were written.
  EXPECT_EQ(bytes[3], 0x40);
  EXPECT_EQ(bytes[4], 2);
  // A required package is a one-byte hash followed by a zero-terminated name. Here the hash is at
  // 8, the twelve letters of "ZarvoCore.so" at 9 to 20 and the zero at 21, which is where the
  // String built below stops.
  EXPECT_EQ(bytes[8], PackageNameHash("ZarvoCore.so"));
  EXPECT_EQ(String(reinterpret_cast<const char*>(&bytes[9])), "ZarvoCore.so");
}

TEST(PackageInfo, HashIgnoresLetterCase) {
  EXPECT_EQ(PackageNameHash("zarvocore"), PackageNameHash("ZARVOCORE"));
  // Shows only that this pair differs. The hash fits in one byte, so other names can share a
  // value.
  EXPECT_NE(PackageNameHash("ZvAbout"), PackageNameHash("ZvAboux"));
}

TEST(PackageInfo, EveryTruncationIsRejected) {
  // Starts at 0, so an empty manifest is tried too, and stops one byte short of the whole, which
  // is valid.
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
    // Edits a copy of the valid bytes in place. Bytes 4 to 7 hold the required count, so FF FF FF
    // 7F makes it 2147483647. Changing b[10] turns the name into "ZXrvoCore.so" while the hash in
    // b[8] stays that of the old name. Four extra zeros keep the size a multiple of four, so
    // neither that rule nor a check for non-zero padding is enough to reject them.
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
    // A fresh copy for each case, so that a rejection comes from this damage and not from an
    // earlier one.
    TBytes bytes = good;
    c.damage(bytes);
    EXPECT_THROW(ReadPackageInfo(bytes), EInvalidManifest) << c.what;
  }
}

TEST(PackageInfo, WriterRefusesEmptyNames) {
  TPackageInfo info = SampleInfo();
  // Added after valid entries, so the writer has to check the contained units as well as the
  // required names. The reader refuses an empty name too.
  info.Contains.push_back({0, ""});
  EXPECT_THROW(WritePackageInfo(info), EInvalidManifest);
}

TEST(UnitTable, InitializesInOrderFinalizesInReverseAndRollsBackOnFailure) {
  // Static, like failThird, so that the lambdas in the table can use it without a capture; a
  // lambda that captures can't convert to a plain function pointer.
  static std::vector<String> log;
  log.clear();
  static bool failThird = false;
  const PackageUnitEntry units[] = {
      {[] { log.push_back("init 1"); }, [] { log.push_back("fin 1"); }},
      {nullptr, nullptr},
      {[] { log.push_back("init 3"); if (failThird) throw Exception("boom"); }, [] { log.push_back("fin 3"); }},
      {[] { log.push_back("init 4"); }, [] { log.push_back("fin 4"); }},
  };
  // The count includes the entry with two null pointers, which takes a place in the table but runs
  // nothing in either direction.
  PackageInfoTable table{4, units};
  PackageLoad(&table, nullptr);
  PackageUnload(&table, nullptr);
  EXPECT_THAT(log, ElementsAre("init 1", "init 3", "init 4", "fin 4", "fin 3", "fin 1"));

  log.clear();
  failThird = true;
  EXPECT_THROW(PackageLoad(&table, nullptr), Exception);
  // Unit 3 logs its line before it throws, but it never finished, so it isn't finalized. Unit 4 is
  // never reached, and only unit 1 is undone before the exception goes on to the caller.
  EXPECT_THAT(log, ElementsAre("init 1", "init 3", "fin 1"));
}

TEST(RegisterProc, MangledNameFollowsTheItaniumScheme) {
  // Each part of the nested name carries its length: 14 for ZvRegisterCore and 8 for Register. N
  // and E enclose the parts, and the final v stands for an empty parameter list.
  EXPECT_EQ(RegisterProcSymbol("ZvRegisterCore"), "_ZN14ZvRegisterCore8RegisterEv");
}

// Loads, initializes, registers, finalizes and unloads the test package and
// records what reached the palette.
class PackageLoading : public ::testing::Test {
 protected:
  // Takes and drops any trace left by an earlier test, then sends registrations to Palette. The
  // callback captures this fixture, so TearDown must remove it before the fixture is destroyed.
  void SetUp() override {
    ZvTestTrace::Take();
    Classes::SetRegisterComponentsProc([this](const String& page, const std::vector<System::TClass>& classes) {
      for (System::TClass c : classes) Palette.push_back(page + ": " + c->Name);
    });
  }
  void TearDown() override { Classes::SetRegisterComponentsProc(nullptr); }

  static String File(const char* name) { return String(ZV_LIB_DIR) + "/" + name + ".so"; }

  static bool IsFileLoaded(const char* name) { return IsPathLoaded(File(name)); }
  static bool IsPathLoaded(const String& path) {
    // RTLD_NOLOAD gives a handle only when the file is already loaded. That handle adds a
    // reference, which has to be closed again or the check itself would keep the package loaded.
    void* h = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
  }

  std::vector<String> Palette;
};

TEST_F(PackageLoading, RunsAttachInitializeRegisterFinalizeDetachInOrderEveryTime) {
  // Later rounds show that the unload was real: a module that had stayed loaded would not attach a
  // second time.
  for (int round = 0; round < 3; ++round) {
    Palette.clear();
    HMODULE m = LoadPackage("ZvTestPackage");
    ASSERT_NE(m, 0u);
    TProcedure reg = FindRegisterProc(m, "ZvTestUnitA");
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(FindRegisterProc(m, "ZvTestUnitB"), nullptr);
    // Must run before UnloadPackage, since the routine's code lies inside the module.
    reg();
    UnloadPackage(m);
    // Taken after the unload so that the detach line is included. Taking also empties the trace,
    // so each round sees only its own lines.
    EXPECT_THAT(ZvTestTrace::Take(),
                ElementsAre("attach ZvTestPackage", "Initialize ZvTestPackage", "initialization ZvTestRuntimeUnit",
                            "Register ZvTestUnitA", "Finalize ZvTestPackage", "Finalization ZvTestRuntimeUnit",
                            "detach ZvTestPackage"))
        << "round " << round;
    EXPECT_THAT(Palette, ElementsAre("Test Widgets: TZvTestWidget"));
    EXPECT_FALSE(System::IsModuleLoaded(m)) << "the package stayed loaded after UnloadPackage";
  }
}

// The library's own design packages too, each with what it brought: a
// package that exports a unique symbol (a static of an inline function of
// the standard library, such as the digit table of std::to_chars) stays
// loaded after its uninstall.
TEST_F(PackageLoading, TheDesignPackagesAreGoneOnceUnloaded) {
  for (const char* name : {"ZarvoCoreDesign", "ZarvoProtocolsDesign"}) {
    HMODULE m = LoadPackage(name);
    // Without this, a wrong path would make the checks after the unload pass for nothing.
    ASSERT_TRUE(IsFileLoaded(name));
    UnloadPackage(m);
    EXPECT_FALSE(IsFileLoaded(name)) << name;
    // Matters in the second round, where the core design package must not remain behind
    // ZarvoProtocolsDesign.
    EXPECT_FALSE(IsFileLoaded("ZarvoCoreDesign")) << "after " << name;
  }
}

TEST_F(PackageLoading, ReadsTheManifestOfALoadedPackage) {
  HMODULE m = LoadPackage("ZvTestPackage");
  TPackageInfo info = GetPackageInfo(m);
  // The manifest is examined only after the module has gone, so info must not point into the
  // module's memory.
  UnloadPackage(m);
  EXPECT_EQ(info.Name, "ZvTestPackage");
  // pfRunOnly is in the mask but not in the expected value, so it must be clear. Flags outside the
  // mask are ignored.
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
    // The message must name all three: the refused package, the unit both contain and the loaded
    // package that already has it.
    EXPECT_THAT(e.Message(), HasSubstr("'ZvTestDuplicate'"));
    EXPECT_THAT(e.Message(), HasSubstr("'ZvTestUnitB'"));
    EXPECT_THAT(e.Message(), HasSubstr("'ZvTestPackage'"));
  }
  EXPECT_FALSE(IsFileLoaded("ZvTestDuplicate"));
  UnloadPackage(m);
  // Alone, it loads.
  HMODULE d = LoadPackage("ZvTestDuplicate");
  // Loading it alone shows that the refusal came from the conflict and not from a fault in the
  // file.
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
      {"ZvTestLibrary", "is not a package: its manifest describes another kind of module"},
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
  // Initialize starts, but the runtime unit's initialization never gets logged, so there is
  // nothing to finalize and the module is only detached.
  EXPECT_THAT(ZvTestTrace::Take(),
              ElementsAre("attach ZvTestPackage", "Initialize ZvTestPackage", "detach ZvTestPackage"));
  EXPECT_FALSE(IsFileLoaded("ZvTestPackage"));
}

TEST_F(PackageLoading, RegisterComponentsWithoutAPaletteFails) {
  Classes::SetRegisterComponentsProc(nullptr);
  HMODULE m = LoadPackage("ZvTestPackage");
  // The load itself succeeds without a palette; the error comes when the unit registers its
  // component, and the package can still be unloaded normally.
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
  // The bare name and the full path lead to the same module, so this only raises its count to two.
  // The first unload lowers it to one, and the second finalizes and closes.
  HMODULE b = LoadPackage(File("ZvTestPackage"));
  EXPECT_EQ(a, b);
  UnloadPackage(b);
  EXPECT_TRUE(System::IsModuleLoaded(a));
  UnloadPackage(a);
  EXPECT_FALSE(System::IsModuleLoaded(a));
  EXPECT_THAT(ZvTestTrace::Take(),
              ElementsAre("attach ZvTestPackage", "Initialize ZvTestPackage", "initialization ZvTestRuntimeUnit",
                          "Finalize ZvTestPackage", "Finalization ZvTestRuntimeUnit", "detach ZvTestPackage"));
  // The count is used up, so a further unload is an error and not a silent no-op.
  EXPECT_THROW(UnloadPackage(a), EPackageError);
}

// A fresh folder, removed with everything in it.
class TTempFolder {
 public:
  TTempFolder() {
    char name[] = "/tmp/zv-packages-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable array. On failure the
    // path stays empty, which users of the class must check.
    if (mkdtemp(name)) FPath = name;
  }
  ~TTempFolder() {
    // Symbolic links are removed without following them, so a folder of links to the build's
    // libraries leaves those libraries alone.
    if (!FPath.empty()) std::filesystem::remove_all(FPath);
  }
  const String& Path() const { return FPath; }

 private:
  String FPath;
};

// ZvTestRequirer requires ZvTestRequired and ZvTestRequired2, which the
// loader finds only where the package path says.
class RequiredPackages : public PackageLoading {
 protected:
  void SetUp() override {
    PackageLoading::SetUp();
    // A fatal failure here makes GoogleTest skip the test body, while TearDown still runs.
    ASSERT_FALSE(Folder.Path().empty());
  }
  void TearDown() override {
    // The path is shared by the whole process, and Folder, which it may name, is deleted after
    // this.
    SetPackagePath({});
    PackageLoading::TearDown();
  }
  static String RequiredFile() { return String(ZV_LIB_DIR) + "/required/ZvTestRequired.so"; }

  TTempFolder Folder;
};

TEST_F(RequiredPackages, AreOpenedBeforeThePackageAndClosedAfterIt) {
  SetPackagePath({String(ZV_LIB_DIR) + "/required"});
  HMODULE m = LoadPackage("ZvTestRequirer");
  EXPECT_TRUE(IsPathLoaded(RequiredFile()));
  UnloadPackage(m);
  // The required packages leave only attach and detach lines; Initialize and Finalize are traced
  // for the requiring package alone.
  EXPECT_THAT(ZvTestTrace::Take(),
              ElementsAre("attach ZvTestRequired", "attach ZvTestRequired2", "attach ZvTestRequirer",
                          "Initialize ZvTestRequirer", "initialization ZvTestRuntimeUnit", "Finalize ZvTestRequirer",
                          "Finalization ZvTestRuntimeUnit", "detach ZvTestRequirer",
                          // Those it required close newest first.
                          "detach ZvTestRequired2", "detach ZvTestRequired"));
  EXPECT_FALSE(IsFileLoaded("ZvTestRequirer"));
  EXPECT_FALSE(IsPathLoaded(RequiredFile()));
}

// Each case puts a different file (or none) where ZvTestRequired is looked
// for. None of the requiring package's code may run: not its attach, not
// its Initialize, not the unit initializations of its unit table.
TEST_F(RequiredPackages, ThatCannotBeFoundOrLoadedStopTheLoadBeforeAnyCodeRuns) {
  const String required = "Cannot load package ZvTestRequirer: it requires ZvTestRequired, which ";
  struct Case {
    const char* what;
    const char* copied;  // the file put there as ZvTestRequired.so, "" for a text file
    const char* load;
    // Compared as the start of the message, since some errors, such as the damaged manifest's, go
    // on with details.
    String says;
  } cases[] = {
      {"none", nullptr, "ZvTestRequirer", required + "cannot be found"},
      {"a text file", "", "ZvTestRequirer",
       required + "cannot be loaded: Can't load package 'ZvTestRequired.so': ELF file: not an ELF file"},
      {"no manifest", "ZvTestNoManifest.so", "ZvTestRequirer",
       required + "cannot be loaded: 'ZvTestRequired.so' is not a package: it has no PACKAGEINFO resource"},
      {"a damaged manifest", "ZvTestDamaged.so", "ZvTestRequirer",
       required + "cannot be loaded: 'ZvTestRequired.so' has a damaged manifest: "},
      {"a library's manifest", "ZvTestLibrary.so", "ZvTestRequirer",
       required + "cannot be loaded: 'ZvTestRequired.so' is not a package: its manifest describes another kind of module"},
      {"a package that requires itself", "ZvTestRequirer.so", "ZvTestRequired", required + "is the package itself"},
  };
  SetPackagePath({Folder.Path()});
  const String target = Folder.Path() + "/ZvTestRequired.so";
  for (const Case& c : cases) {
    // copy_file throws when its target exists, so the previous case's file must go first. Removing
    // a file that isn't there is no error, which covers the first round.
    std::filesystem::remove(target);
    if (c.copied && *c.copied)
      std::filesystem::copy_file(String(ZV_LIB_DIR) + "/" + c.copied, target);
    else if (c.copied)
      std::ofstream(target) << "not a shared object\n";
    try {
      // In the last case the requirer's file lies under the name ZvTestRequired. Its manifest
      // still asks for ZvTestRequired, which is now the very file being loaded, and the message
      // uses the manifest's name, ZvTestRequirer.
      LoadPackage(c.load);
      ADD_FAILURE() << c.what << ": it loaded";
    } catch (const EPackageError& e) {
      EXPECT_THAT(e.Message(), ::testing::StartsWith(c.says)) << c.what;
    }
    EXPECT_THAT(ZvTestTrace::Take(), IsEmpty()) << c.what;
    EXPECT_FALSE(IsFileLoaded("ZvTestRequirer")) << c.what;
    EXPECT_FALSE(IsPathLoaded(target)) << c.what;
  }
}

// The core design package, loaded by zvload from a copy of the build's
// folders that lacks one package file: the loader names the chain of
// requirements down to the missing file, and nothing else is printed.
TEST(CorePackageRequirements, AMissingPackageDownTheChainStopsTheLoad) {
  struct Case {
    const char* missing;
    const char* says;
  } cases[] = {
      {"designide100.so", "Cannot load package ZarvoCoreDesign: it requires designide100, which cannot be found"},
      {"vcl.so",
       "Cannot load package ZarvoCoreDesign: it requires designide100, which cannot be loaded: Cannot load package "
       "designide100: it requires vcl, which cannot be found"},
      {"ZarvoSystem.so",
       "Cannot load package ZarvoCoreDesign: it requires ZarvoCore, which cannot be loaded: Cannot load package "
       "ZarvoCore: it requires ZarvoSystem, which cannot be found"},
  };
  namespace fs = std::filesystem;
  for (const Case& c : cases) {
    TTempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    // The program is copied, since it finds its libraries from where it
    // lies; the libraries are links.
    fs::create_directories(folder.Path() + "/bin");
    fs::create_directories(folder.Path() + "/lib");
    fs::copy_file(ZVLOAD_PATH, folder.Path() + "/bin/zvload");
    for (const fs::directory_entry& entry : fs::directory_iterator(ZV_LIB_DIR))
      if (entry.path().extension() == ".so" && entry.path().filename() != c.missing)
        fs::create_symlink(entry.path(), folder.Path() + "/lib/" + entry.path().filename().string());
    // Joins the error stream to the pipe, since popen reads only standard output; the exact
    // comparison below then covers both.
    String command = folder.Path() + "/bin/zvload ZarvoCoreDesign 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    String output;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    // The pipe has been read to its end by now, so the program isn't stopped by a closed pipe
    // while printing. A failed load must also show in the exit status.
    EXPECT_NE(pclose(pipe), 0) << c.missing;
    EXPECT_EQ(output, String("zvload: EPackageError: ") + c.says + "\n") << c.missing;
  }
}

}  // namespace

namespace {

// Inside a lookup scope a package file is found and read once; a file that
// goes away meanwhile is still answered for, as within one install. Outside
// every scope each call looks again.
TEST(PackageLookupScope, AnswersFromMemoryOnlyWhileTheOutermostScopeLives) {
  TTempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  // Under a name that only this folder holds.
  const String copy = folder.Path() + "/ZvTestLookup.so";
  std::filesystem::copy_file(String(ZV_LIB_DIR) + "/ZvTestPackage.so", copy);
  SetPackagePath({folder.Path()});
  {
    TPackageLookupScope outer;
    {
      TPackageLookupScope inner;
      ASSERT_EQ(FindPackageFile("ZvTestLookup"), copy);
      EXPECT_EQ(ReadPackageInfoOfFile(copy).Name, "ZvTestPackage");
    }
    std::filesystem::remove(copy);
    // The file is gone, so this path can only come from memory, filled while the inner scope was
    // alive and kept by the outer one.
    EXPECT_EQ(FindPackageFile("ZvTestLookup"), copy) << "the inner scope did not end the outer one's memory";
    EXPECT_EQ(ReadPackageInfoOfFile(copy).Name, "ZvTestPackage");
    // What was not found is looked for again.
    EXPECT_EQ(FindPackageFile("ZvTestMissing"), "");
    EXPECT_THROW(ReadPackageInfoOfFile(folder.Path() + "/ZvTestMissing.so"), EPackageError);
  }
  // With the outermost scope ended, the folder is searched again and the deleted file is no longer
  // found.
  EXPECT_EQ(FindPackageFile("ZvTestLookup"), "");
  EXPECT_THROW(ReadPackageInfoOfFile(copy), EPackageError);
  // There is no fixture here to reset the path, which would otherwise go on naming the deleted
  // folder.
  SetPackagePath({});
}

}  // namespace
