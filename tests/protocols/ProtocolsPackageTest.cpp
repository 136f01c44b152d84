// ZarvoProtocolsDesign as the designer installs it beside the core
// package: the shared pages and the SASL page, resources, strings, what it
// takes from the core package, and unloading for real.
#include <algorithm>
#include <set>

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
using ::testing::ElementsAreArray;

namespace {

// Core classes first, then the protocol classes; the SASL page last, as the
// newest page.
const std::vector<String> kBothPalettes = {
    "Zarvo Clients: TZvTCPClient, TZvUDPClient, TZvCmdTCPClient, TZvIcmpClient, "
    "TZvDayTime, TZvDayTimeUDP, TZvDICT, TZvDNSResolver, TZvEcho, TZvEchoUDP, TZvFinger, TZvFTP, TZvGopher, TZvHTTP, TZvIdent, TZvIMAP4, TZvIPMCastClient, TZvIRC, TZvLPR, TZvNNTP, TZvPOP3, TZvQOTD, TZvQOTDUDP, TZvRexec, TZvRSH, TZvSMTP, TZvSMTPRelay, TZvSNMP, TZvSNPP, TZvSNTP, TZvSysLog, TZvSystat, TZvSystatUDP, TZvTelnet, TZvTime, TZvTimeUDP, TZvTrivialFTP, TZvWhois",
    "Zarvo Servers: TZvUDPServer, TZvCmdTCPServer, TZvSimpleServer, TZvTCPServer, "
    "TZvChargenServer, TZvChargenUDPServer, TZvDayTimeServer, TZvDayTimeUDPServer, TZvDICTServer, TZvDISCARDServer, TZvDiscardUDPServer, TZvDNSServer, TZvECHOServer, TZvEchoUDPServer, TZvFingerServer, TZvFTPServer, TZvGopherServer, TZvHTTPProxyServer, TZvHTTPServer, TZvIdentServer, TZvIMAP4Server, TZvIPMCastServer, TZvIRCServer, TZvMappedFTP, TZvMappedPOP3, TZvMappedPortTCP, TZvMappedPortUDP, TZvMappedTelnet, TZvNNTPServer, TZvPOP3Server, TZvQOTDServer, TZvQotdUDPServer, TZvRexecServer, TZvRSHServer, TZvSMTPServer, TZvSocksServer, TZvSyslogServer, TZvSystatServer, TZvSystatUDPServer, TZvTelnetServer, TZvTimeServer, TZvTimeUDPServer, TZvTrivialFTPServer, TZvWhoIsServer",
    "Zarvo I/O Handlers: TZvIOHandlerStack, TZvIOHandlerStream, TZvServerIOHandlerStack, "
    "TZvServerIOHandlerSSLOpenSSL, TZvSSLIOHandlerSocketOpenSSL",
    "Zarvo Intercepts: TZvConnectionIntercept, TZvInterceptSimLog, TZvInterceptThrottler, TZvLogDebug, TZvLogEvent, TZvLogFile, TZvLogStream, "
    "TZvServerInterceptLogEvent, TZvServerInterceptLogFile",
    "Zarvo Misc: TZvSocksInfo, TZvAntiFreeze, TZvSchedulerOfThreadDefault, TZvSchedulerOfThreadPool, TZvThreadComponent, "
    "TZvConnectThroughHttpProxy, TZvCompressorZLibEx, TZvCookieManager, TZvEncoderMIME, TZvEncoderUUE, TZvEncoderXXE, TZvEncoderQuotedPrintable, TZvDateTimeStamp, TZvDecoderMIME, TZvDecoderUUE, TZvDecoderXXE, TZvDecoderQuotedPrintable, TZvIPWatch, TZvMailBox, TZvMessage, TZvMessageDecoderMIME, TZvMessageEncoderMIME, TZvMessageDecoderYenc, TZvMessageEncoderYenc, TZvNetworkCalculator, TZvSysLogMessage, TZvUserManager, TZvVCard",
    "Zarvo SASL: TZvSASLAnonymous, TZvSASLCRAMMD5, TZvSASLExternal, TZvSASLLogin, TZvSASLOTP, TZvSASLPlain, TZvSASLSKey, TZvUserPassProvider",
};

// The pages that remain once the protocols package is uninstalled. Each line is the beginning of
// the matching line in kBothPalettes, in the same page order, with 4 + 4 + 3 + 7 + 5 = 23 classes.
// A class added to the core package has to go into both lists.
const std::vector<String> kCorePalette = {
    "Zarvo Clients: TZvTCPClient, TZvUDPClient, TZvCmdTCPClient, TZvIcmpClient",
    "Zarvo Servers: TZvUDPServer, TZvCmdTCPServer, TZvSimpleServer, TZvTCPServer",
    "Zarvo I/O Handlers: TZvIOHandlerStack, TZvIOHandlerStream, TZvServerIOHandlerStack",
    "Zarvo Intercepts: TZvConnectionIntercept, TZvInterceptSimLog, TZvInterceptThrottler, TZvLogDebug, TZvLogEvent, TZvLogFile, TZvLogStream",
    "Zarvo Misc: TZvSocksInfo, TZvAntiFreeze, TZvSchedulerOfThreadDefault, TZvSchedulerOfThreadPool, TZvThreadComponent",
};

// Palette class names in upper case, one for each protocol class except TZvDICT and
// TZvCompressorZLibEx, which the resource test expects to have no bitmap.
const char* const kRegisteredBitmaps[] = {
    "TZVDAYTIME", "TZVDAYTIMEUDP", "TZVDNSRESOLVER", "TZVECHO",
    "TZVECHOUDP", "TZVFINGER", "TZVFTP", "TZVGOPHER",
    "TZVHTTP", "TZVIDENT", "TZVIMAP4", "TZVIPMCASTCLIENT",
    "TZVIRC", "TZVLPR", "TZVNNTP", "TZVPOP3",
    "TZVQOTD", "TZVQOTDUDP", "TZVREXEC", "TZVRSH",
    "TZVSMTP", "TZVSMTPRELAY", "TZVSNMP", "TZVSNPP",
    "TZVSNTP", "TZVSYSLOG", "TZVSYSTAT", "TZVSYSTATUDP",
    "TZVTELNET", "TZVTIME", "TZVTIMEUDP", "TZVTRIVIALFTP",
    "TZVWHOIS", "TZVCHARGENSERVER", "TZVCHARGENUDPSERVER", "TZVDAYTIMESERVER",
    "TZVDAYTIMEUDPSERVER", "TZVDICTSERVER", "TZVDISCARDSERVER", "TZVDISCARDUDPSERVER",
    "TZVDNSSERVER", "TZVECHOSERVER", "TZVECHOUDPSERVER", "TZVFINGERSERVER",
    "TZVFTPSERVER", "TZVGOPHERSERVER", "TZVHTTPPROXYSERVER", "TZVHTTPSERVER",
    "TZVIDENTSERVER", "TZVIMAP4SERVER", "TZVIPMCASTSERVER", "TZVIRCSERVER",
    "TZVMAPPEDFTP", "TZVMAPPEDPOP3", "TZVMAPPEDPORTTCP", "TZVMAPPEDPORTUDP",
    "TZVMAPPEDTELNET", "TZVNNTPSERVER", "TZVPOP3SERVER", "TZVQOTDSERVER",
    "TZVQOTDUDPSERVER", "TZVREXECSERVER", "TZVRSHSERVER", "TZVSMTPSERVER",
    "TZVSOCKSSERVER", "TZVSYSLOGSERVER", "TZVSYSTATSERVER", "TZVSYSTATUDPSERVER",
    "TZVTELNETSERVER", "TZVTIMESERVER", "TZVTIMEUDPSERVER", "TZVTRIVIALFTPSERVER",
    "TZVWHOISSERVER", "TZVSERVERINTERCEPTLOGEVENT", "TZVSERVERINTERCEPTLOGFILE", "TZVSERVERIOHANDLERSSLOPENSSL",
    "TZVSSLIOHANDLERSOCKETOPENSSL", "TZVSASLANONYMOUS", "TZVSASLCRAMMD5", "TZVSASLEXTERNAL",
    "TZVSASLLOGIN", "TZVSASLOTP", "TZVSASLPLAIN", "TZVSASLSKEY",
    "TZVUSERPASSPROVIDER", "TZVCONNECTTHROUGHHTTPPROXY", "TZVCOOKIEMANAGER", "TZVENCODERMIME",
    "TZVENCODERUUE", "TZVENCODERXXE", "TZVENCODERQUOTEDPRINTABLE", "TZVDATETIMESTAMP",
    "TZVDECODERMIME", "TZVDECODERUUE", "TZVDECODERXXE", "TZVDECODERQUOTEDPRINTABLE",
    "TZVIPWATCH", "TZVMAILBOX", "TZVMESSAGE", "TZVMESSAGEDECODERMIME",
    "TZVMESSAGEENCODERMIME", "TZVMESSAGEDECODERYENC", "TZVMESSAGEENCODERYENC", "TZVNETWORKCALCULATOR",
    "TZVSYSLOGMESSAGE", "TZVUSERMANAGER", "TZVVCARD",
};
// The 109 protocol classes less the two without a bitmap. Adding or dropping an entry stops the
// build here until the count is changed too.
static_assert(std::size(kRegisteredBitmaps) == 107);

// Bitmaps that the package carries although no class of that name is on a page in kBothPalettes.
// They must be listed because the resource test compares the complete contents.
const char* const kExtraBitmaps[] = {
    "TZVBLOCKCIPHERINTERCEPT", "TZVCOMPRESSIONINTERCEPT", "TZVCOMPRESSORKAPZLIB", "TZVHL7",
    "TZVIMFDECODER", "TZVIOHANDLERTHROTTLE", "TZVRAWCLIENT", "TZVRLECOMPRESS",
    "TZVRLEDECOMPRESS", "TZVSASLLIST", "TZVSERVERCOMPRESSIONINTERCEPT", "TZVSERVERIOHANDLERSSL",
};

// Runs the install and uninstall cycle twice on one palette. The first round starts with nothing
// installed, the second with the core package left over from the first, and both must produce the
// same pages.
TEST(ProtocolsPackage, FillsTheSharedPagesAfterTheCoreClassesAndAddsTheSASLPage) {
  Ide::TPalette palette;
  Ide::TPackageList packages(palette);
  for (int round = 0; round < 2; ++round) {
    packages.Install("ZarvoProtocolsDesign");
    // Only the protocols package was asked for, so a count of 2 shows that the core package was
    // brought in with it. This is an ASSERT because the next lines index both entries.
    ASSERT_EQ(packages.Installed().size(), 2u);
    EXPECT_EQ(packages.Installed()[0].Name, "ZarvoCoreDesign") << "required first";
    EXPECT_EQ(packages.Installed()[1].Description, "Zarvo 10 Protocols Design Time");
    EXPECT_THAT(PaletteLines(palette), ElementsAreArray(kBothPalettes)) << "round " << round;
    // The second member of insert's result is false for a name already in the set, so a class
    // registered twice is reported by name, whether on one page or on two.
    std::set<String> seen;
    for (const Ide::TPalettePage& page : palette.Pages())
      for (const auto& c : page.Classes) EXPECT_TRUE(seen.insert(c.Class->Name).second) << c.Class->Name << " twice";
    // 23 core classes and 109 protocol classes: 34 clients, 40 servers, 2 intercepts, 2 I/O
    // handlers, 23 on the Misc page and 8 on the SASL page.
    EXPECT_EQ(seen.size(), 23u + 109u);

    // The core package goes on alone, and the protocols package comes back
    // as it was.
    EXPECT_TRUE(packages.Uninstall("ZarvoProtocolsDesign"));
    EXPECT_FALSE(IsFileLoaded("ZarvoProtocolsDesign"));
    // The uninstall named only the design package, yet the run-time package that it requires must
    // be unloaded with it.
    EXPECT_FALSE(IsFileLoaded("ZarvoProtocols"));
    ASSERT_EQ(packages.Installed().size(), 1u);
    EXPECT_THAT(PaletteLines(palette), ElementsAreArray(kCorePalette)) << "round " << round;
  }
  // The core package stays installed through both rounds, so the palette can become empty only
  // after this call.
  EXPECT_TRUE(packages.Uninstall("ZarvoCoreDesign"));
  EXPECT_TRUE(palette.Pages().empty());
  EXPECT_FALSE(IsFileLoaded("ZarvoCoreDesign"));
}

// Calls the register procedure directly, with a handler in place of the palette that refuses one
// page. The exception must reach the caller, and the registrations made before it must stand.
TEST(ProtocolsPackage, AFailingPaletteLeavesTheEarlierPagesRegisteredAndTheLaterOnesNot) {
  HMODULE m = LoadPackage("ZarvoProtocolsDesign");
  std::vector<String> pages;
  Classes::SetRegisterComponentsProc([&](const String& page, const std::vector<System::TClass>& classes) {
    // Throws before the push_back, so pages records accepted calls only.
    if (page == "Zarvo SASL") throw EComponentError("the palette is full");
    pages.push_back(page + " " + IntToStr(static_cast<std::int64_t>(classes.size())));
  });
  TProcedure reg = FindRegisterProc(m, "ZvRegister");
  ASSERT_NE(reg, nullptr);
  EXPECT_THROW(reg(), EComponentError);
  // These counts cover the protocols package alone: the full Clients page has 38 classes, 4 of
  // them from the core package. Misc is absent because its registration follows the SASL page and
  // is never reached. The order is that of the calls, which differs from the page order in
  // kBothPalettes, where the core package has already created the shared pages.
  EXPECT_THAT(pages, ElementsAre("Zarvo Clients 34", "Zarvo Servers 40", "Zarvo Intercepts 2", "Zarvo I/O Handlers 2"));
  // The second register procedure is only looked up, not run.
  EXPECT_NE(FindRegisterProc(m, "ZvDsnRegister"), nullptr);
  // The handler holds a reference to the local pages, so it must be removed before the test
  // returns.
  Classes::SetRegisterComponentsProc(nullptr);
  UnloadPackage(m);
}

TEST(ProtocolsPackage, ManifestListsTheFourRequiredPackagesAndTheSevenUnitsInOrder) {
  HMODULE m = LoadPackage("ZarvoProtocolsDesign");
  // The manifest is read while the package is loaded; the checks below then work on info alone.
  TPackageInfo info = GetPackageInfo(m);
  UnloadPackage(m);
  EXPECT_EQ(info.Name, "ZarvoProtocolsDesign");
  // The producer bits and the tools-manifest bit are masked out, so they may vary; every other
  // flag bit must match.
  EXPECT_EQ(info.Flags & ~static_cast<std::uint32_t>(pfProducerMask | pfToolsManifest), 0x40000003u);
  EXPECT_THAT(info.Requires, ElementsAre("ZarvoCoreDesign.so", "ZarvoCore.so", "ZarvoSystem.so", "ZarvoProtocols.so"));
  std::vector<String> units;
  // Joining name and flags lets one ordered match check both, as in "ZvRegister/0".
  for (const TPackageUnit& u : info.Contains) units.push_back(u.Name + "/" + IntToStr(u.Flags));
  EXPECT_THAT(units, ElementsAre("ZarvoProtocolsDesign/3", "ZvRegister/0", "ZvDsnRegister/0", "ZvDsnSASLListEditor/0",
                                 "ZvDsnSASLListEditorForm/0", "SysInit/0", "ZvDsnResourceStrings/0"));
}

// Compares the resource tool's listing with a full list of expected entries, so an extra resource
// fails the test just as a missing one does. The expected total is 7 + 107 + 12 + 4 = 130 entries.
TEST(ProtocolsPackage, HoldsExactlyItsResources) {
  auto rows = CommandRows(String(ZVRC_PATH) + " --list " + FindPackageFile("ZarvoProtocolsDesign"));
  // String resources are stored in blocks of 16, numbered id / 16 + 1. The package's texts start
  // at 65520, and 65520 / 16 + 1 = 4096, so one block holds them all.
  std::vector<std::pair<String, String>> expected = {
      {"RCDATA", "PACKAGEINFO"}, {"RCDATA", "DESCRIPTION"}, {"RCDATA", "PACKAGEOPTIONS"}, {"VERSION", "1"},
      {"ICON", "1"}, {"GROUP_ICON", "MAINICON"}, {"STRING", "4096"}};
  for (const char* b : kRegisteredBitmaps) expected.push_back({"BITMAP", b});
  for (const char* b : kExtraBitmaps) expected.push_back({"BITMAP", b});
  for (const char* b : {"ARROWDOWN", "ARROWLEFT", "ARROWRIGHT", "ARROWUP"}) expected.push_back({"BITMAP", b});
  std::vector<std::pair<String, String>> actual;
  for (const auto& r : rows) {
    // The columns are type, name and size in bytes. The row width is asserted first because the
    // lines below index into it.
    ASSERT_EQ(r.size(), 3u);
    actual.push_back({r[0], r[1]});
    // The sizes work out as 40 + 24 * 24 * 3 = 1768 for a class bitmap and 40 + 16 * 4 + 32 * 16 /
    // 2 = 360 for an arrow.
    if (r[0] == "BITMAP") {
      // A 40-byte header and the pixels: 24 x 24 at 24 bits, or the glyphs'
      // 32 x 16 at 4 bits with their 16-colour palette.
      EXPECT_EQ(r[2], r[1].rfind("ARROW", 0) == 0 ? "360" : "1768") << r[1];
    }
    if (r[1] == "DESCRIPTION") {
      // The text has 30 characters; with the terminating zero that makes 31 units of 2 bytes, or
      // 62.
      EXPECT_EQ(r[2], "62") << "\"Zarvo 10 Protocols Design Time\" in UTF-16 with its zero";
    }
    if (r[1] == "PACKAGEINFO") {
      // Only the multiple of 4 is required here, so the manifest may change length without
      // breaking this check.
      EXPECT_EQ(std::stoi(r[2]) % 4, 0);
    }
  }
  // The comparison at the end would catch these two as well, but this names the offending bitmap
  // in the failure.
  for (const char* none : {"TZVDICT", "TZVCOMPRESSORZLIBEX"})
    EXPECT_EQ(std::count(actual.begin(), actual.end(), std::pair<String, String>{"BITMAP", none}), 0) << none;
  // Sorting makes the listing order irrelevant. Vectors rather than sets are compared so that a
  // resource listed twice still fails.
  std::sort(expected.begin(), expected.end());
  std::sort(actual.begin(), actual.end());
  EXPECT_EQ(actual, expected);
}

TEST(ProtocolsPackage, VersionInformationAddsAnEmptyComment) {
  HMODULE m = LoadPackage("ZarvoProtocolsDesign");
  auto block = System::FindModuleResource(m, System::RT_VERSION, 1);
  ASSERT_TRUE(block.has_value());
  // Parsed before the package is unloaded; the checks that follow use only the parsed result.
  System::TVersionInfo v = System::ParseVersionInfo(*block);
  UnloadPackage(m);
  EXPECT_EQ(v.FileVersion, (std::array<std::uint16_t, 4>{1, 0, 0, 0}));
  EXPECT_EQ(v.ProductVersion, (std::array<std::uint16_t, 4>{1, 0, 0, 0}));
  EXPECT_EQ(v.Language, 0x0409);
  EXPECT_EQ(v.CodePage, 1252);
  std::vector<String> texts;
  // An empty value leaves a bare "key=", so the match below covers the keys, their order and which
  // values are empty.
  for (const auto& [key, value] : v.Strings) texts.push_back(key + "=" + value);
  EXPECT_THAT(texts, ElementsAre("CompanyName=", "FileDescription=", "FileVersion=1.0.0.0", "InternalName=",
                                 "LegalCopyright=", "LegalTrademarks=", "OriginalFilename=", "ProductName=",
                                 "ProductVersion=1.0.0.0", "Comments="));
}

TEST(ProtocolsPackage, ExportsItsEntryPointsUnitPairsRegisterProceduresAndOwnStrings) {
  HMODULE m = LoadPackage("ZarvoProtocolsDesign");
  // Symbols are looked up by their mangled C++ names, in which a final "i" stands for an int
  // parameter and "v" for none. The two StaticClass names are written out because they have a
  // class level between the namespace and the function.
  std::vector<String> exported = {"Initialize", "Finalize", "GetPackageInfoTable",
                                  Mangled("ZarvoProtocolsDesign", "PackageLoad"),
                                  Mangled("ZarvoProtocolsDesign", "PackageUnload"),
                                  Mangled("ZarvoProtocolsDesign", "GetPackageInfoTable"),
                                  Mangled("ZarvoProtocolsDesign", "initialization", "i"),
                                  Mangled("ZvRegister", "Register"), Mangled("ZvDsnRegister", "Register"),
                                  "_ZN23ZvDsnSASLListEditorForm18TfrmSASLListEditor11StaticClassEv",
                                  "_ZN19ZvDsnSASLListEditor13TZvPropEdSASL11StaticClassEv"};
  // Each of these units must export both halves of its pair. The package's own unit is covered
  // above by its initialization, which takes an int.
  for (const char* unit :
       {"ZvDsnSASLListEditorForm", "ZvDsnResourceStrings", "ZvDsnSASLListEditor", "ZvDsnRegister", "ZvRegister"}) {
    exported.push_back(Mangled(unit, "initialization"));
    exported.push_back(Mangled(unit, "Finalization"));
  }
  for (const String& name : exported) EXPECT_NE(System::ModuleSymbol(m, name.c_str()), nullptr) << name;

  // Its own eight texts, never shown, numbered from the top block down.
  const char* texts[] = {"Move Up", "Move Down", "Add", "Remove", "Editing SASL List for %s", "&Available",
                         "A&ssigned (tried in order listed)", "Edit &List"};
  const char* names[] = {"RSADlgSLMoveUp", "RSADlgSLMoveDown", "RSADlgSLAdd", "RSADlgSLRemove",
                         "RSADlgSLCaption", "RSADlgSLAvailable", "RSADlgSLAssigned", "RSADlgSLEditList"};
  // Identifiers run from 65520 for "Move Up" to 65527 for "Edit &List", so the two arrays must
  // stay in step. Seven of these names also exist in the core package's ZvDsnCoreResourceStrings,
  // and the Module check shows that each record belongs to this package.
  for (int i = 0; i < 8; ++i) {
    // The empty third argument leaves off the parameter part, since the symbol is a variable and
    // not a function.
    String symbol = Mangled("ZvDsnResourceStrings", names[i], "");
    auto* rec = static_cast<const System::TResStringRec*>(System::ModuleSymbol(m, symbol.c_str()));
    ASSERT_NE(rec, nullptr) << names[i];
    EXPECT_EQ(rec->Identifier, 65520u + i) << names[i];
    EXPECT_EQ(*rec->Module, m) << names[i];
    EXPECT_EQ(System::LoadResString(rec), texts[i]) << names[i];
  }
  // The other eight places of the 16-string block must load as empty text.
  for (std::uint32_t empty = 65528; empty <= 65535; ++empty) EXPECT_EQ(System::LoadStr(m, empty), "") << empty;
  // The name is that of a variable in an unnamed namespace; the package's module record must not
  // be reachable from outside by symbol lookup.
  EXPECT_EQ(System::ModuleSymbol(m, "_ZN20ZarvoProtocolsDesign12_GLOBAL__N_17gModuleE"), nullptr);
  UnloadPackage(m);
}

// Of everything the core package exports, the protocols package binds to
// the fourteen texts that it shows and nothing else.
TEST(ProtocolsPackage, BindsToTheCorePackagesFourteenTextsAndNothingElse) {
  // A defined symbol is listed as address, type and name, so only rows of three columns are taken.
  std::set<String> core;
  for (const auto& r : CommandRows("nm -D --defined-only " + FindPackageFile("ZarvoCoreDesign")))
    if (r.size() == 3) core.insert(r[2]);
  ASSERT_FALSE(core.empty()) << "nm lists the core package's symbols";
  std::set<String> bound;
  // Undefined symbols have no address, so the name is taken from the last column. Keeping only
  // names that the core package defines drops those that other libraries supply.
  for (const auto& r : CommandRows("nm -D --undefined-only " + FindPackageFile("ZarvoProtocolsDesign")))
    if (!r.empty() && core.count(r.back())) bound.insert(r.back());
  std::set<String> expected;
  // Five page names, two button captions and seven texts of the SASL list dialog make the
  // fourteen. Any further use of a core symbol by the protocols package needs an entry here.
  for (const char* name : {"RSRegZarvoClients", "RSRegZarvoServers", "RSRegZarvoIntercepts", "RSRegZarvoIOHandlers",
                           "RSRegZarvoMisc", "RSOk", "RSCancel", "RSADlgSLMoveUp", "RSADlgSLMoveDown", "RSADlgSLAdd",
                           "RSADlgSLRemove", "RSADlgSLCaption", "RSADlgSLAvailable", "RSADlgSLAssigned"})
    expected.insert(Mangled("ZvDsnCoreResourceStrings", name, ""));
  EXPECT_EQ(bound, expected);
}

}  // namespace
