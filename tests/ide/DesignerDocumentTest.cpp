// The designer on forms that other IDEs wrote: what it does not design it
// carries, a save without a change writes the file's own bytes, and a change
// touches only its lines; undo gives the earlier bytes back.
#include "ide/Designer.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ide/FormDocumentSupport.h"
#include "support/DesignerSupport.h"

using Classes::TComponent;
using Ide::TDesigner;
using System::String;
using ::testing::ElementsAre;

namespace {

using ZvTest::TTempFile;

const Ide::TPalette& Palette() { return ZvTest::DesignPalette(); }

String ReadAll(const std::filesystem::path& path) { return FormDocumentSupport::ReadBytes(path.string()); }

// The form files of public projects (tests/data/forms), text and binary.
std::vector<std::filesystem::path> RealFormFiles() {
  std::vector<std::filesystem::path> files;
  for (const FormDocumentSupport::TFormFile& file : FormDocumentSupport::AllFiles())
    files.push_back(std::filesystem::path(ZV_FORMS_DIR) / file.Name);
  return files;
}

// What a save of the designer's form writes.
String Saved(TDesigner& designer) {
  TTempFile file;
  designer.Save(file.Path());
  return ReadAll(file.Path());
}

void Open(TDesigner& designer, const String& bytes) {
  TTempFile file;
  file.Put(bytes);
  designer.Load(file.Path());
}

using FormDocumentSupport::DiffLines;
using THunk = FormDocumentSupport::TLineDiff;

class RealForms : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(RealForms, OpenAndSaveWritesTheFileItselfAndAChangeTouchesOnlyItsLines) {
  const String original = ReadAll(GetParam());
  const bool binary = original.rfind("TPF0", 0) == 0;
  TDesigner designer(Palette());
  Open(designer, original);
  EXPECT_FALSE(designer.IsModified());
  EXPECT_EQ(Saved(designer), original);
  EXPECT_FALSE(designer.Carried().empty());

  // A component placed adds its block; a property set then changes its line.
  TComponent* server = designer.Place("TZvTCPServer");
  const String placed = Saved(designer);
  designer.SetValue(server, "DefaultPort", "8080");
  const String set = Saved(designer);
  if (!binary) {
    THunk block = DiffLines(original, placed);
    EXPECT_TRUE(block.Removed.empty());
    ASSERT_FALSE(block.Added.empty());
    EXPECT_THAT(block.Added.front(), ::testing::HasSubstr("object ZvTCPServer1: TZvTCPServer"));
    THunk line = DiffLines(placed, set);
    ASSERT_EQ(line.Removed.size(), 1u);
    ASSERT_EQ(line.Added.size(), 1u);
    EXPECT_THAT(line.Added.front(), ::testing::HasSubstr("DefaultPort = 8080"));
  }
  TDesigner reread(Palette());
  Open(reread, set);
  ASSERT_NE(reread.Find("ZvTCPServer1"), nullptr);
  EXPECT_EQ(reread.GetValue(reread.Find("ZvTCPServer1"), "DefaultPort"), "8080");
  EXPECT_EQ(Saved(reread), set);

  designer.Undo();
  EXPECT_EQ(Saved(designer), placed);
  designer.Undo();
  EXPECT_EQ(Saved(designer), original);
  designer.Redo();
  designer.Redo();
  EXPECT_EQ(Saved(designer), set);
}

// The text form with one of the library's components inserted before the
// root's end, in the file's own line ends, as a developer would have placed
// it in their IDE.
String WithServer(const String& text) {
  std::size_t lineEnd = text.find_first_of("\r\n");
  String eol = lineEnd == String::npos ? "\n" : text.compare(lineEnd, 2, "\r\n") == 0 ? "\r\n" : text.substr(lineEnd, 1);
  std::size_t end = text.rfind(eol + "end");
  if (end == String::npos) return String();
  end += eol.size();
  return text.substr(0, end) + "  object ZvTCPServer1: TZvTCPServer" + eol + "    DefaultPort = 80" + eol +
         "    OnExecute = ServerExecute" + eol + "    Left = 8" + eol + "    Top = 8" + eol + "  end" + eol +
         text.substr(end);
}

TEST_P(RealForms, TheLibrarysComponentInItIsDesignedAndASetChangesItsLineAlone) {
  String text = ReadAll(GetParam());
  const bool binary = text.rfind("TPF0", 0) == 0;
  if (binary) {
    // The binary form's text, converted with the server in it.
    text = Ide::TFormDocument::Read(text).Write(Ide::TFormFormat::Text);
  }
  String form = WithServer(text);
  ASSERT_FALSE(form.empty());
  if (binary) form = Ide::TFormDocument::Read(form).Write(Ide::TFormFormat::Binary);
  TDesigner designer(Palette());
  Open(designer, form);
  TComponent* server = designer.Find("ZvTCPServer1");
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(designer.GetValue(server, "DefaultPort"), "80");
  EXPECT_EQ(Saved(designer), form);
  designer.SetValue(server, "DefaultPort", "8080");
  const String set = Saved(designer);
  if (binary) {
    EXPECT_EQ(set.rfind("TPF0", 0), 0u) << "a binary form is saved as binary";
  } else {
    THunk line = DiffLines(form, set);
    EXPECT_THAT(line.Removed, ElementsAre(::testing::HasSubstr("    DefaultPort = 80")));
    EXPECT_THAT(line.Added, ElementsAre(::testing::HasSubstr("    DefaultPort = 8080")));
  }
  TDesigner reread(Palette());
  Open(reread, set);
  EXPECT_EQ(reread.GetValue(reread.Find("ZvTCPServer1"), "DefaultPort"), "8080");
  designer.Undo();
  EXPECT_EQ(Saved(designer), form);
}

INSTANTIATE_TEST_SUITE_P(Files, RealForms, ::testing::ValuesIn(RealFormFiles()), [](const auto& info) {
  String name = info.param.filename().string();
  std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
});

// A form of another IDE around two of the library's components, with what
// this designer does not design: the form's own properties, a panel with a
// button, an event handler and a property of a newer version on a server,
// a reference to an object it carries.
const char kMixed[] =
    "object MainForm: TMainForm\r\n"
    "  Left = 192\r\n"
    "  Caption = 'Main'#13#10'form'\r\n"
    "  Font.Style = [fsBold]\r\n"
    "  object Panel1: TPanel\r\n"
    "    Left = 8\r\n"
    "    Top = 8\r\n"
    "    Width = 185\r\n"
    "    Height = 41\r\n"
    "    object btnOK: TButton\r\n"
    "      Caption = 'OK'\r\n"
    "      OnClick = btnOKClick\r\n"
    "    end\r\n"
    "  end\r\n"
    "  object ZvTCPServer1: TZvTCPServer\r\n"
    "    Bindings = <\r\n"
    "      item\r\n"
    "        IP = '0.0.0.0'\r\n"
    "        Port = $50\r\n"
    "      end>\r\n"
    "    DefaultPort = 80\r\n"
    "    OnExecute = ServerExecute\r\n"
    "    ReuseSocket = rsTrue\r\n"
    "    Left = 8\r\n"
    "    Top = 56\r\n"
    "  end\r\n"
    "  object ZvSMTP1: TZvSMTP\r\n"
    "    Host = 'mail.' +\r\n"
    "      'example.org'\r\n"
    "    SASLMechanisms = <\r\n"
    "      item\r\n"
    "        SASL = ZvSASLPlain1\r\n"
    "      end>\r\n"
    "    Left = 104\r\n"
    "    Top = 56\r\n"
    "  end\r\n"
    "  object ZvSASLPlain1: TZvSASLPlain\r\n"
    "    Left = 200\r\n"
    "    Top = 56\r\n"
    "  end\r\n"
    "end\r\n";

TEST(DesignerDocument, WhatItDoesNotDesignItCarriesAndWritesBackInItsPlace) {
  TDesigner designer(Palette());
  Open(designer, kMixed);
  EXPECT_EQ(designer.FormName(), "MainForm");
  EXPECT_EQ(designer.FormClassName(), "TMainForm");
  std::vector<String> carried;
  for (const auto& object : designer.Carried()) carried.push_back(object.Path + ": " + object.ClassName);
  EXPECT_THAT(carried, ElementsAre("Panel1: TPanel", "Panel1.btnOK: TButton"));
  EXPECT_TRUE(designer.Carried().front().HasBounds);
  EXPECT_EQ(designer.Carried().front().Width, 185);
  EXPECT_THAT(designer.FormProperties(),
              ElementsAre(std::pair<String, String>{"Left", "192"}, std::pair<String, String>{"Caption", "'Main'#13#10'form'"},
                          std::pair<String, String>{"Font.Style", "[fsBold]"}));
  TComponent* server = designer.Find("ZvTCPServer1");
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(designer.GetValue(server, "Bindings"), "0.0.0.0:80");
  EXPECT_EQ(designer.GetValue(designer.Find("ZvSMTP1"), "Host"), "mail.example.org");
  EXPECT_EQ(Saved(designer), kMixed);

  // A set rewrites its line only, in the file's line ends; the handler and
  // the newer property stay.
  designer.SetValue(server, "DefaultPort", "8080");
  THunk line = DiffLines(kMixed, Saved(designer));
  EXPECT_THAT(line.Removed, ElementsAre("    DefaultPort = 80\r\n"));
  EXPECT_THAT(line.Added, ElementsAre("    DefaultPort = 8080\r\n"));
  // A rename changes the header and the references to it.
  designer.SetValue(designer.Find("ZvSASLPlain1"), "Name", "Plain");
  String renamed = Saved(designer);
  EXPECT_THAT(renamed, ::testing::HasSubstr("        SASL = Plain\r\n"));
  EXPECT_THAT(renamed, ::testing::HasSubstr("  object Plain: TZvSASLPlain\r\n"));
  // A delete takes its block; undo puts every byte back.
  designer.Delete(server);
  EXPECT_THAT(Saved(designer), ::testing::Not(::testing::HasSubstr("ServerExecute")));
  designer.Undo();
  designer.Undo();
  designer.Undo();
  EXPECT_EQ(Saved(designer), kMixed);
}

// The designer keeps who refers to whom as the steps go: whatever made,
// moved or gave back the references to a mechanism, a rename of it then
// rewrites every one of them in the file, and a delete of it clears them
// all and its undo gives them back.
TEST(DesignerDocument, ARenameOrADeleteFindsEveryReferenceThatTheStepsBeforeMade) {
  struct TCase {
    const char* Name;
    std::function<void(TDesigner&)> Before;
    int References;  // to ZvSASLPlain1 after it
  };
  auto paste = [](TDesigner& d) {
    d.Paste("object Extra: TZvSMTP\nSASLMechanisms = <item SASL = ZvSASLPlain1 end>\nend\n");
  };
  // A rename and its undo first: what the designer knows of the references
  // is there before the case's steps.
  auto known = [](TDesigner& d) {
    d.SetValue(d.Find("ZvSASLPlain1"), "Name", "Plain");
    d.Undo();
  };
  const std::vector<TCase> cases = {
      {"nothing", [](TDesigner&) {}, 1},
      {"a paste of a client that refers to it", paste, 2},
      {"a paste, after a rename", [&](TDesigner& d) { known(d), paste(d); }, 2},
      {"its delete undone", [&](TDesigner& d) { known(d), d.Delete(d.Find("ZvSASLPlain1")), d.Undo(); }, 1},
      {"the client's delete undone", [&](TDesigner& d) { known(d), d.Delete(d.Find("ZvSMTP1")), d.Undo(); }, 1},
      {"the form opened again", [&](TDesigner& d) { known(d), Open(d, kMixed); }, 1},
      {"a pasted client's cut undone and redone",
       [&](TDesigner& d) {
         known(d);
         paste(d);
         d.Select({d.Find("Extra")});
         d.Cut();
         d.Undo();
         d.Redo();
         d.Undo();
       },
       2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDesigner designer(Palette());
    Open(designer, kMixed);
    c.Before(designer);
    designer.SetValue(designer.Find("ZvSASLPlain1"), "Name", "Renamed");
    const String renamed = Saved(designer);
    std::size_t count = 0;
    for (std::size_t at = renamed.find("SASL = Renamed\r\n"); at != String::npos;
         at = renamed.find("SASL = Renamed\r\n", at + 1))
      ++count;
    EXPECT_EQ(count, static_cast<std::size_t>(c.References));
    EXPECT_THAT(renamed, ::testing::Not(::testing::HasSubstr("ZvSASLPlain1")));
    designer.Undo();
    const String before = Saved(designer);
    designer.Delete(designer.Find("ZvSASLPlain1"));
    EXPECT_THAT(Saved(designer), ::testing::Not(::testing::HasSubstr("SASL = ")));
    designer.Undo();
    EXPECT_EQ(Saved(designer), before);
  }
}

TEST(DesignerDocument, CopyAndPasteCarryWhatTheDesignerDoesNotDesign) {
  TDesigner designer(Palette());
  Open(designer, kMixed);
  designer.Select({designer.Find("ZvTCPServer1")});
  const String copied = designer.CopyText();
  EXPECT_THAT(copied, ::testing::StartsWith("object ZvTCPServer1: TZvTCPServer\r\n  Bindings = <\r\n"));
  EXPECT_THAT(copied, ::testing::HasSubstr("  OnExecute = ServerExecute\r\n"));
  std::vector<TComponent*> pasted = designer.Paste(copied);
  ASSERT_EQ(pasted.size(), 1u);
  EXPECT_EQ(pasted.front()->Name(), "ZvTCPServer2");
  String saved = Saved(designer);
  EXPECT_THAT(saved, ::testing::HasSubstr("  object ZvTCPServer2: TZvTCPServer\r\n"));
  // Clear of the original and its neighbours, in the first free slot after them.
  EXPECT_THAT(saved, ::testing::HasSubstr("    OnExecute = ServerExecute\r\n    ReuseSocket = rsTrue\r\n    Left = 304\r\n"
                                          "    Top = 16\r\n"));

  // A peer's copied controls are objects the designer carries: they come,
  // renamed where their names are taken, and go with undo.
  designer.Paste("object Panel1: TPanel\n  Left = 8\n  object Button1: TButton\n    Caption = 'Go'\n  end\nend\n");
  std::vector<String> carried;
  for (const auto& object : designer.Carried()) carried.push_back(object.Path);
  EXPECT_THAT(carried, ElementsAre("Panel1", "Panel1.btnOK", "Panel2", "Panel2.Button1"));
  EXPECT_THAT(Saved(designer), ::testing::HasSubstr("  object Panel2: TPanel\r\n    Left = 8\r\n"));
  designer.Undo();
  designer.Undo();
  EXPECT_EQ(Saved(designer), kMixed);
}

// Where each carried object stands in the form's tree: nested in a carried
// object, in a designed component, or between the form's designed
// components; and the revision that tells a front end when to ask again.
TEST(DesignerDocument, CarriedObjectsSayWhereTheyStandAndWhenTheyChange) {
  TDesigner designer(Palette());
  const std::uint64_t fresh = designer.CarriedRevision();
  Open(designer,
       "object F: TF\n"
       "  object Pnl: TPanel\n"
       "    Left = 8\n"
       "    Top = 200\n"
       "    object Btn: TButton\n"
       "      Left = 4\n"
       "      Top = 6\n"
       "      Width = 75\n"
       "      Height = 25\n"
       "    end\n"
       "  end\n"
       "  object ZvTCPServer1: TZvTCPServer\n"
       "    object TLabel\n"
       "      Left = 1\n"
       "    end\n"
       "  end\n"
       "  object ZvTCPServer2: TZvTCPServer\n"
       "  end\n"
       "  object Images: TImageList\n"
       "    Left = 152\n"
       "    Top = 16\n"
       "  end\n"
       "end\n");
  const std::uint64_t opened = designer.CarriedRevision();
  EXPECT_NE(opened, fresh);
  // Path depth parent component before, and P and B for HasPlace and HasBounds.
  std::vector<String> where;
  for (const auto& o : designer.Carried())
    where.push_back(SysUtils::Format("%s %d %d %s %d%s%s", {o.Path, o.Depth, o.Parent, o.Component ? o.Component->Name() : String("-"),
                                                   static_cast<int>(o.Before), o.HasPlace ? " P" : "",
                                                   o.HasBounds ? " B" : ""}));
  EXPECT_THAT(where, ElementsAre("Pnl 1 -1 - 0 P", "Pnl.Btn 2 0 - 0 P B", "ZvTCPServer1.<TLabel> 2 -1 ZvTCPServer1 0",
                                 "Images 1 -1 - 2 P"));
  EXPECT_EQ(designer.Carried()[0].Top, 200);

  // What changes no carried object leaves the revision as it was: a place,
  // a set, a move, a delete of a component with nothing inside, and their
  // undo.
  TComponent* placed = designer.Place("TZvTCPClient");
  designer.SetValue(placed, "Port", "21");
  designer.Move({{placed, {400, 400}}});
  designer.Delete(designer.Find("ZvTCPServer2"));
  for (int i = 0; i < 4; ++i) designer.Undo();
  EXPECT_EQ(designer.CarriedRevision(), opened);
  // A delete of the component that holds one, its undo, a paste of a
  // peer's control and its undo change it, each.
  std::uint64_t last = opened;
  auto changed = [&] {
    const std::uint64_t now = designer.CarriedRevision();
    return std::exchange(last, now) != now;
  };
  designer.Delete(designer.Find("ZvTCPServer1"));
  EXPECT_TRUE(changed());
  EXPECT_EQ(designer.Carried().size(), 3u);
  designer.Undo();
  EXPECT_TRUE(changed());
  EXPECT_EQ(designer.Carried().size(), 4u);
  // A name that an object inside another has is taken too.
  designer.Paste("object Btn: TButton\nend\n");
  EXPECT_TRUE(changed());
  EXPECT_EQ(designer.Carried().back().Path, "Btn1");
  EXPECT_EQ(designer.Carried().back().Before, 2u);
  designer.Undo();
  EXPECT_TRUE(changed());
  EXPECT_EQ(designer.Carried().size(), 4u);
  designer.Redo();
  EXPECT_TRUE(changed());
}

TEST(DesignerDocument, TheFormIsRenamedWithItsClassAndANewFormIsWrittenAsThePlatformWrites) {
  TDesigner designer(Palette());
  TComponent* server = designer.Place("TZvTCPServer");
  designer.SetValue(server, "DefaultPort", "21");
  designer.RenameForm("Main");
  EXPECT_EQ(designer.FormClassName(), "TMain");
  EXPECT_THROW(designer.RenameForm("ZvTCPServer1"), SysUtils::EComponentError);
  EXPECT_THROW(designer.RenameForm("end"), SysUtils::EComponentError);
  // The platform's writer leaves out Tag 0, the empty string and a nil
  // reference, and writes a collection always.
  EXPECT_EQ(Saved(designer),
            "object Main: TMain\n"
            "  object ZvTCPServer1: TZvTCPServer\n"
            "    Bindings = <>\n"
            "    DefaultPort = 21\n"
            "    MaxConnections = 0\n"
            "    Left = 16\n"
            "    Top = 16\n"
            "  end\n"
            "end\n");
  designer.Undo();
  EXPECT_EQ(designer.FormName(), "Form1");
  EXPECT_EQ(designer.FormClassName(), "TForm");
}

}  // namespace
