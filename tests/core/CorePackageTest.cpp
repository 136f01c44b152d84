// ZarvoCoreDesign as the designer installs it: palette, resources, strings,
// and unloading for real.
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ide/PackageList.h"
#include "rtl/Packages.h"
#include "support/PackageChecks.h"

using namespace SysUtils;
using ::testing::ElementsAre;
using ZvTest::CommandRows;
using ZvTest::IsFileLoaded;
using ZvTest::Mangled;
using ZvTest::PaletteLines;

namespace {

// One string for each palette page, in the "page: class, class" form that PaletteLines returns.
// ElementsAre pins the order of the pages and, inside each string, the order of the classes.
// Adjacent literals with no comma between them join into one page, so the counts are 4, 4, 3, 7
// and 5, which makes 23.
const auto kCorePalette = ElementsAre(
    "Zarvo Clients: TZvTCPClient, TZvUDPClient, TZvCmdTCPClient, TZvIcmpClient",
    "Zarvo Servers: TZvUDPServer, TZvCmdTCPServer, TZvSimpleServer, TZvTCPServer",
    "Zarvo I/O Handlers: TZvIOHandlerStack, TZvIOHandlerStream, TZvServerIOHandlerStack",
    "Zarvo Intercepts: TZvConnectionIntercept, TZvInterceptSimLog, TZvInterceptThrottler, TZvLogDebug, TZvLogEvent, "
    "TZvLogFile, TZvLogStream",
    "Zarvo Misc: TZvSocksInfo, TZvAntiFreeze, TZvSchedulerOfThreadDefault, TZvSchedulerOfThreadPool, "
    "TZvThreadComponent");

// The three rounds share one palette and one package list, so anything an uninstall leaves behind
// shows in the next round as a wrong page list or a second installed package.
TEST(CorePackage, InstallsTheFivePagesWithTheir23ClassesAndAgainAfterAnUninstall) {
  Ide::TPalette palette;
  Ide::TPackageList packages(palette);
  for (int round = 0; round < 3; ++round) {
    packages.Install("ZarvoCoreDesign");
    // An assertion that stops the test, because the next two checks index element 0.
    ASSERT_EQ(packages.Installed().size(), 1u);
    EXPECT_EQ(packages.Installed()[0].Name, "ZarvoCoreDesign");
    EXPECT_EQ(packages.Installed()[0].Description, "Zarvo 10 Core Design Time");
    EXPECT_THAT(PaletteLines(palette), kCorePalette) << "round " << round;
    EXPECT_TRUE(packages.Uninstall("ZarvoCoreDesign"));
    EXPECT_TRUE(palette.Pages().empty());
    // Unloaded for real: no detach that never ran, no state kept for the
    // next install, and the run-time packages went with it.
    EXPECT_FALSE(IsFileLoaded("ZarvoCoreDesign")) << "round " << round;
    // ZarvoCoreDesign requires ZarvoCore, so installing the one loads the other. The check looks
    // at the whole process: a load in another test that is not matched by an UnloadPackage would
    // fail it as well.
    EXPECT_FALSE(IsFileLoaded("ZarvoCore")) << "round " << round;
    EXPECT_FALSE(IsFileLoaded("ZarvoSystem")) << "round " << round;
  }
}

// Registration goes page by page with no rollback. The hook fails on the fourth page, so three
// pages stay recorded and "Zarvo Misc", the fifth, is never reached.
TEST(CorePackage, AFailingPaletteLeavesTheEarlierPagesRegisteredAndTheLaterOnesNot) {
  HMODULE m = LoadPackage("ZarvoCoreDesign");
  std::vector<String> pages;
  Classes::SetRegisterComponentsProc([&](const String& page, const std::vector<System::TClass>& classes) {
    // Throwing before the push_back keeps the failing page out of the record.
    if (page == "Zarvo Intercepts") throw EComponentError("the palette is full");
    pages.push_back(page + " " + IntToStr(static_cast<std::int64_t>(classes.size())));
  });
  TProcedure reg = FindRegisterProc(m, "ZvRegisterCore");
  ASSERT_NE(reg, nullptr);
  // The exception has to pass out of the package's own procedure and keep its type on the way to
  // the caller.
  EXPECT_THROW(reg(), EComponentError);
  EXPECT_THAT(pages, ElementsAre("Zarvo Clients 4", "Zarvo Servers 4", "Zarvo I/O Handlers 3"));
  // The editors' registration is independent and present.
  EXPECT_NE(FindRegisterProc(m, "ZvCoreDsnRegister"), nullptr);
  // The hook holds a reference to the local vector, so it is taken out before the vector goes
  // away; a later registration through it would write to a dead object.
  Classes::SetRegisterComponentsProc(nullptr);
  UnloadPackage(m);
}

TEST(CorePackage, ManifestListsTheRequiredPackagesAndTheNineUnitsInOrder) {
  HMODULE m = LoadPackage("ZarvoCoreDesign");
  TPackageInfo info = GetPackageInfo(m);
  // The checks below read info after the package is gone, so what GetPackageInfo returns must own
  // its strings and not point into the module.
  UnloadPackage(m);
  EXPECT_EQ(info.Name, "ZarvoCoreDesign");
  // The two masks take the producer bits and the tools manifest bit out of the comparison; the
  // remaining bits must match exactly.
  EXPECT_EQ(info.Flags & ~static_cast<std::uint32_t>(pfProducerMask | pfToolsManifest), 0x40000003u)
      << "never rebuilt, design-time only, duplicate check on, a package";
  EXPECT_THAT(info.Requires, ElementsAre("ZarvoCore.so", "designide100.so"));
  std::vector<String> units;
  // Name and flags are joined, such as "ZarvoCoreDesign/3" for flags 3, so that one ordered
  // comparison covers the names, the flags and the sequence of the units.
  for (const TPackageUnit& u : info.Contains) units.push_back(u.Name + "/" + IntToStr(u.Flags));
  EXPECT_THAT(units, ElementsAre("ZarvoCoreDesign/3", "ZvRegisterCore/0", "ZvAntiFreeze/0", "SysInit/0",
                                 "ZvDsnCoreResourceStrings/0", "ZvDsnPropEdBinding/0", "ZvDsnBaseCmpEdt/0",
                                 "ZvAbout/0", "ZvCoreDsnRegister/0"));
}

// The 42 texts, bound by name the way the protocols package binds to them.
class CoreStrings : public ::testing::Test {
 protected:
  // The package is loaded once for the whole suite. Records found through Module point into it and
  // are valid only until TearDownTestSuite.
  static void SetUpTestSuite() { Module = LoadPackage("ZarvoCoreDesign"); }
  static void TearDownTestSuite() { UnloadPackage(Module); }

  // Finds the record by its mangled unit and variable name in the module's exports. The result is
  // null when the symbol is not exported, which the first test checks before it reads a record.
  static const System::TResStringRec* Record(const char* name) {
    String symbol = Mangled("ZvDsnCoreResourceStrings", name, "");
    return static_cast<const System::TResStringRec*>(System::ModuleSymbol(Module, symbol.c_str()));
  }
  // Hands the record on without a check, so the name must be an exported one.
  static String Text(const char* name) { return System::LoadResString(Record(name)); }

  static inline HMODULE Module = 0;
};

// The identifiers fill blocks of sixteen downwards from the top of the 16-bit range: 65520 to
// 65535, then 65504 to 65519, then ten from 65488. With 16 + 16 + 10 that gives the 42 rows.
TEST_F(CoreStrings, EachRecordNamesItsOwnStringWithTheDeclaredIdentifier) {
  struct Case {
    const char* name;
    std::uint32_t ident;
    const char* text;  // nullptr: checked elsewhere
  } cases[] = {
      {"RSAAboutFormCaption", 65520, "About"},
      {"RSAAboutBoxCompName", 65521, "Wirequay (Zarvo)"},
      {"RSAAboutMenuItemName", 65522, "About Wire&quay (Zarvo) %s..."},
      {"RSAAboutBoxVersion", 65523, "Version %s"},
      {"RSAAboutBoxCopyright", 65524, nullptr},
      {"RSAAboutBoxPleaseVisit", 65525, "For the latest updates and information please visit:"},
      {"RSAAboutBoxZarvoWebsite", 65526, nullptr},
      {"RSAAboutCreditsCoordinator", 65527, "Project Coordinator"},
      {"RSAAboutCreditsCoCordinator", 65528, "Project Co-Coordinator"},
      {"RSAAboutCreditsDocumentation", 65529, "Documentation Coordinator"},
      {"RSAAboutCreditsDemos", 65530, "Demos Coordinator"},
      {"RSAAboutCreditsRetiredPast", 65531, "Retired/Past Contributors"},
      {"RSAAboutCreditsZarvoCrew", 65532, "The Zarvo Dockhands"},
      {"RSAAboutKitchenSink", 65533, nullptr},
      {"RSBindingFormCaption", 65534, "Binding Editor"},
      {"RSBindingNewCaption", 65535, "&New"},
      {"RSBindingDeleteCaption", 65504, "&Delete"},
      {"RSBindingRemoveCaption", 65505, "&Remove"},
      {"RSBindingLabelBindings", 65506, "&Bindings"},
      {"RSBindingHostnameLabel", 65507, "&IP Address"},
      {"RSBindingPortLabel", 65508, "&Port"},
      {"RSBindingIPVerLabel", 65509, "IP &Version"},
      {"RSBindingIPV4Item", 65510, "IPv&4 (127.0.0.1)"},
      {"RSBindingIPV6Item", 65511, "IPv&6 (::1)"},
      {"RSADlgSLMoveUp", 65512, "Move Up"},
      {"RSADlgSLMoveDown", 65513, "Move Down"},
      {"RSADlgSLAdd", 65514, "Add"},
      {"RSADlgSLRemove", 65515, "Remove"},
      {"RSADlgSLCaption", 65516, "Editing SASL List for %s"},
      {"RSADlgSLAvailable", 65517, "&Available"},
      {"RSADlgSLAssigned", 65518, "A&ssigned (tried in order listed)"},
      {"RSADlgSLEditList", 65519, "Edit &List"},
      {"RSBindingAll", 65488, "All"},
      {"RSBindingAny", 65489, "Any"},
      {"RSOk", 65490, "OK"},
      {"RSCancel", 65491, "Cancel"},
      {"RSHelp", 65492, "&Help"},
      {"RSRegZarvoClients", 65493, "Zarvo Clients"},
      {"RSRegZarvoServers", 65494, "Zarvo Servers"},
      {"RSRegZarvoIntercepts", 65495, "Zarvo Intercepts"},
      {"RSRegZarvoIOHandlers", 65496, "Zarvo I/O Handlers"},
      {"RSRegZarvoMisc", 65497, "Zarvo Misc"},
  };
  // The array takes its length from its rows, so a row dropped or added by mistake stops the build
  // here.
  static_assert(std::size(cases) == 42);
  for (const Case& c : cases) {
    const System::TResStringRec* rec = Record(c.name);
    ASSERT_NE(rec, nullptr) << c.name << " is not exported";
    EXPECT_EQ(rec->Identifier, c.ident) << c.name;
    // Module in the record is a pointer to a handle. It must lead to this package, or the text
    // would be looked up in another module's resources.
    EXPECT_EQ(*rec->Module, Module) << c.name;
    // Rows with a null text still have their export, identifier and module checked above.
    if (c.text) {
      EXPECT_EQ(Text(c.name), c.text) << c.name;
    }
  }
  // The ten strings of the last block end at 65497; the six places left up to 65503 must load as
  // empty text.
  for (std::uint32_t empty = 65498; empty <= 65503; ++empty) EXPECT_EQ(System::LoadStr(Module, empty), "") << empty;
}

// The line breaks of a text, in order: "CRLF" or "LFCR".
std::vector<String> Breaks(const String& s) {
  std::vector<String> breaks;
  // The test is i + 1 < size and not i < size - 1, because the size is unsigned and an empty text
  // would wrap around to a huge bound.
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    // The extra ++i steps over the second character of a pair. Without it "\r\n\r\n" would read as
    // CRLF, LFCR, CRLF instead of two CRLF breaks.
    if (s[i] == '\r' && s[i + 1] == '\n') breaks.push_back("CRLF"), ++i;
    else if (s[i] == '\n' && s[i + 1] == '\r') breaks.push_back("LFCR"), ++i;
    else if (s[i] == '\r' || s[i] == '\n') breaks.push_back("lone");
  }
  return breaks;
}

TEST_F(CoreStrings, MultiLineTextsKeepTheirExactLineBreaks) {
  String copyright = Text("RSAAboutBoxCopyright");
  EXPECT_THAT(Breaks(copyright), ElementsAre("CRLF", "CRLF", "CRLF"));
  String sink = Text("RSAAboutKitchenSink");
  // The last two breaks really are reversed, LF before CR. A step that normalised line ends would
  // change them and fail here.
  EXPECT_THAT(Breaks(sink), ElementsAre("CRLF", "CRLF", "LFCR", "LFCR"));
  // The team name is the crew header without its leading "The ".
  String crew = Text("RSAAboutCreditsZarvoCrew").substr(4);
  EXPECT_EQ(copyright.substr(copyright.size() - crew.size()), crew);
  EXPECT_NE(sink.find("\r\nand the\r\n" + crew + "\n\rpresent the\n\rKitchen Sink"), String::npos);
  EXPECT_NE(copyright.find("\r\nand the\r\n" + crew), String::npos);
}

TEST_F(CoreStrings, TheMenuItemFormatPutsTheVersionAfterTheParenthesis) {
  // The three dots belong to the format string and the ampersand passes through Format unchanged,
  // so the version lands between the parenthesis and the dots.
  EXPECT_EQ(Format(Text("RSAAboutMenuItemName"), {"10.0.52"}), "About Wire&quay (Zarvo) 10.0.52...");
  // With an empty version the space before the placeholder stays.
  EXPECT_EQ(Format(Text("RSAAboutBoxVersion"), {""}), "Version ");
}

}  // namespace

namespace {

// `zvrc --list` of the built package: exactly these resources, in this order.
TEST(CorePackage, HoldsExactlyItsResources) {
  // Starts as a failure value, so a status that was never filled in cannot pass for success.
  int status = -1;
  auto rows = CommandRows(String(ZVRC_PATH) + " --list " + FindPackageFile("ZarvoCoreDesign"), &status);
  ASSERT_EQ(status, 0);

  // One picture for each of the 23 palette classes, named after the class in capitals and listed
  // in palette order.
  const char* bitmaps[] = {"TZVTCPCLIENT", "TZVUDPCLIENT", "TZVCMDTCPCLIENT", "TZVICMPCLIENT", "TZVUDPSERVER",
                           "TZVCMDTCPSERVER", "TZVSIMPLESERVER", "TZVTCPSERVER", "TZVIOHANDLERSTACK",
                           "TZVIOHANDLERSTREAM", "TZVSERVERIOHANDLERSTACK", "TZVCONNECTIONINTERCEPT",
                           "TZVINTERCEPTSIMLOG", "TZVINTERCEPTTHROTTLER", "TZVLOGDEBUG", "TZVLOGEVENT", "TZVLOGFILE",
                           "TZVLOGSTREAM", "TZVSOCKSINFO", "TZVANTIFREEZE", "TZVSCHEDULEROFTHREADDEFAULT",
                           "TZVSCHEDULEROFTHREADPOOL", "TZVTHREADCOMPONENT"};
  std::vector<std::pair<String, String>> expected = {
      {"RCDATA", "PACKAGEINFO"}, {"RCDATA", "DESCRIPTION"}, {"RCDATA", "PACKAGEOPTIONS"}, {"VERSION", "1"}};
  for (const char* b : bitmaps) expected.push_back({"BITMAP", b});
  // A string resource holds sixteen strings and is numbered identifier / 16 + 1. So 65520 falls in
  // 4096, 65504 in 4095 and 65488 in 4094, which are the three blocks that the string test walks
  // through.
  expected.insert(expected.end(), {{"BITMAP", "TZVABOUTPICTURE"}, {"BITMAP", "TZVKITCHENSINK"}, {"WAVE", "TZVDRAIN"},
                                   {"ICON", "1"}, {"GROUP_ICON", "MAINICON"}, {"STRING", "4096"}, {"STRING", "4095"},
                                   {"STRING", "4094"}});
  // The About box's pictures (40-byte headers, 24-bit rows padded to four
  // bytes: 215 x 133 and 419 x 221) and its sound (a RIFF WAVE file).
  const std::map<String, String> sizes = {
      {"TZVABOUTPICTURE", "86224"}, {"TZVKITCHENSINK", "278500"}, {"TZVDRAIN", "45725"}};
  std::vector<std::pair<String, String>> actual;
  for (const auto& r : rows) {
    // A row is type, name and size. The test stops on any other shape because the code below
    // indexes all three columns.
    ASSERT_EQ(r.size(), 3u);
    actual.push_back({r[0], r[1]});
    if (auto it = sizes.find(r[1]); it != sizes.end()) {
      EXPECT_EQ(r[2], it->second) << r[1];
    } else if (r[0] == "BITMAP") {
      // Bitmaps without an entry in sizes, which are the palette pictures, must share one size.
      EXPECT_EQ(r[2], "1768") << r[1];
    }
    if (r[1] == "DESCRIPTION") {
      // The text has 25 characters; with the closing zero that is 26 units of two bytes, or 52.
      EXPECT_EQ(r[2], "52") << "\"Zarvo 10 Core Design Time\" in UTF-16 with its zero";
    }
    if (r[1] == "PACKAGEINFO") {
      // The table's length is not pinned, only that it is a multiple of four bytes.
      EXPECT_EQ(std::stoi(r[2]) % 4, 0);
    }
  }
  // Both lists are sorted before they are compared, so the order of the listing does not matter,
  // while a missing, extra or doubled resource still fails.
  std::sort(expected.begin(), expected.end());
  std::sort(actual.begin(), actual.end());
  EXPECT_EQ(actual, expected);
}

TEST(CorePackage, VersionInformationIsOneZeroZeroZeroWithTheStandardTexts) {
  HMODULE m = LoadPackage("ZarvoCoreDesign");
  auto block = System::FindModuleResource(m, System::RT_VERSION, 1);
  ASSERT_TRUE(block.has_value());
  System::TVersionInfo v = System::ParseVersionInfo(*block);
  // Parsing happens while the package is loaded. From here on only v is read, so it must hold
  // copies of the texts.
  UnloadPackage(m);
  EXPECT_EQ(v.FileVersion, (std::array<std::uint16_t, 4>{1, 0, 0, 0}));
  EXPECT_EQ(v.ProductVersion, (std::array<std::uint16_t, 4>{1, 0, 0, 0}));
  EXPECT_EQ(v.Language, 0x0409);
  EXPECT_EQ(v.CodePage, 1252);
  std::vector<String> texts;
  // Empty values are kept as "key=", so a key that is absent fails differently from one that is
  // present and blank.
  for (const auto& [key, value] : v.Strings) texts.push_back(key + "=" + value);
  EXPECT_THAT(texts, ElementsAre("CompanyName=", "FileDescription=", "FileVersion=1.0.0.0", "InternalName=",
                                 "LegalCopyright=", "LegalTrademarks=", "OriginalFilename=", "ProductName=",
                                 "ProductVersion=1.0.0.0"));
}

}  // namespace

namespace {

TEST(CorePackage, ExportsItsEntryPointsUnitPairsAndRegisterProcedures) {
  HMODULE m = LoadPackage("ZarvoCoreDesign");
  std::vector<String> exported = {"Initialize", "Finalize", "GetPackageInfoTable",
                                  Mangled("ZarvoCoreDesign", "PackageLoad"), Mangled("ZarvoCoreDesign", "PackageUnload"),
                                  Mangled("ZarvoCoreDesign", "GetPackageInfoTable"),
                                  Mangled("ZarvoCoreDesign", "initialization", "i"),
                                  Mangled("ZvRegisterCore", "Register"), Mangled("ZvCoreDsnRegister", "Register")};
  // Each of these units must export both its initialization and its finalization.
  for (const char* unit : {"ZvDsnCoreResourceStrings", "ZvAbout", "ZvAntiFreeze", "ZvDsnPropEdBinding", "ZvDsnBaseCmpEdt",
                           "ZvCoreDsnRegister", "ZvRegisterCore"}) {
    exported.push_back(Mangled(unit, "initialization"));
    exported.push_back(Mangled(unit, "Finalization"));
  }
  // Written out by hand as the Itanium mangling of ZvAntiFreeze::TZvAntiFreeze::StaticClass(). The
  // numbers are the lengths of the names: 12, 13 and 11.
  exported.push_back("_ZN12ZvAntiFreeze13TZvAntiFreeze11StaticClassEv");
  for (const String& name : exported) EXPECT_NE(System::ModuleSymbol(m, name.c_str()), nullptr) << name;
  // Everything else stays inside: the module record, for one.
  EXPECT_EQ(System::ModuleSymbol(m, "_ZN15ZarvoCoreDesign12_GLOBAL__N_17gModuleE"), nullptr);
  UnloadPackage(m);
}

}  // namespace

namespace {

// Reads four bytes, lowest first, whatever the byte order of the machine: 28 00 00 00 in hex gives
// 40. The top byte is cast to unsigned because shifting 0x80 or more by 24 would run into the sign
// bit of int. There is no bounds check, so at + 3 must lie inside the span.
std::uint32_t U32At(System::TByteSpan b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t U16At(System::TByteSpan b, size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }

// The About box's pictures: 24-bit bottom-up BI_RGB bitmaps without a
// palette; its sound: PCM, one channel, 22,050 samples a second, 8 bits.
TEST(CorePackage, TheAboutPicturesAndSoundHaveTheirExactFormats) {
  HMODULE m = LoadPackage("ZarvoCoreDesign");
  struct Case {
    const char* name;
    std::int32_t width, height;
  } pictures[] = {{"TZVABOUTPICTURE", 215, 133}, {"TZVKITCHENSINK", 419, 221}};
  for (const Case& c : pictures) {
    SCOPED_TRACE(c.name);
    auto dib = System::FindModuleResource(m, System::RT_BITMAP, c.name);
    ASSERT_TRUE(dib.has_value());
    EXPECT_EQ(U32At(*dib, 0), 40u) << "header size";
    EXPECT_EQ(static_cast<std::int32_t>(U32At(*dib, 4)), c.width);
    // Read as signed because a bitmap header marks top-down rows with a negative height.
    EXPECT_EQ(static_cast<std::int32_t>(U32At(*dib, 8)), c.height) << "positive: bottom-up";
    EXPECT_EQ(U16At(*dib, 12), 1) << "planes";
    EXPECT_EQ(U16At(*dib, 14), 24) << "bits per pixel";
    EXPECT_EQ(U32At(*dib, 16), 0u) << "BI_RGB";
    EXPECT_EQ(U32At(*dib, 32), 0u) << "no palette";
    // Rounds the three bytes per pixel up to a multiple of four. A width of 215 gives 645 and then
    // 648, so 133 rows and the 40-byte header make 86224. A width of 419 gives 1257 and then 1260,
    // and 221 rows make 278500.
    const size_t row = (static_cast<size_t>(c.width) * 3 + 3) / 4 * 4;
    EXPECT_EQ(dib->size(), 40 + row * static_cast<size_t>(c.height));
  }
  auto wave = System::FindModuleResource(m, System::TResId("WAVE"), "TZVDRAIN");
  ASSERT_TRUE(wave.has_value());
  // Stops on a wrong size, since the fixed offsets below assume a full header.
  ASSERT_EQ(wave->size(), 45725u);
  EXPECT_EQ(String(reinterpret_cast<const char*>(wave->data()), 4), "RIFF");
  // The RIFF length leaves out its own eight bytes, the tag and the length field.
  EXPECT_EQ(U32At(*wave, 4), 45725u - 8);
  EXPECT_EQ(String(reinterpret_cast<const char*>(wave->data()) + 8, 8), "WAVEfmt ");
  // A format chunk of 16 bytes starting at offset 20 puts the data tag at offset 36, where it is
  // read below.
  EXPECT_EQ(U32At(*wave, 16), 16u);
  EXPECT_EQ(U16At(*wave, 20), 1) << "PCM";
  EXPECT_EQ(U16At(*wave, 22), 1) << "one channel";
  EXPECT_EQ(U32At(*wave, 24), 22050u);
  EXPECT_EQ(U32At(*wave, 28), 22050u) << "bytes a second";
  EXPECT_EQ(U16At(*wave, 32), 1) << "block align";
  EXPECT_EQ(U16At(*wave, 34), 8) << "bits per sample";
  EXPECT_EQ(String(reinterpret_cast<const char*>(wave->data()) + 36, 4), "data");
  // 45725 less the 44 bytes of headers, so the samples run to the very end of the resource.
  EXPECT_EQ(U32At(*wave, 40), 45681u);
  UnloadPackage(m);
}

}  // namespace
