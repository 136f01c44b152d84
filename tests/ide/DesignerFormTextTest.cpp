// The form as text: what the designer hands to a text editor and takes
// back as one undo step, for text and binary forms, and what it refuses.
#include "ide/Designer.h"

#include <algorithm>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ide/FormDocumentSupport.h"
#include "support/DesignerSupport.h"

using Classes::TComponent;
using Ide::TDesigner;
using System::String;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

using ZvTest::TTempFile;

const Ide::TPalette& Palette() { return ZvTest::DesignPalette(); }

String Saved(TDesigner& designer) {
  TTempFile file;
  designer.Save(file.Path());
  return FormDocumentSupport::ReadBytes(file.Path());
}

// Load and Save work on paths, so both helpers go through a temporary file of their own, and the
// tests can compare whole forms as byte strings.
void Open(TDesigner& designer, const String& bytes) {
  TTempFile file;
  file.Put(bytes);
  designer.Load(file.Path());
}

const char kForm[] =
    "object MainForm: TMainForm\n"
    "  Caption = 'Main'\n"
    "  object Panel1: TPanel\n"
    "    Caption = 'Tools'\n"
    "    object btnOK: TButton\n"
    "      Caption = 'OK'\n"
    "    end\n"
    "  end\n"
    "  object ZvTCPServer1: TZvTCPServer\n"
    "    DefaultPort = 80\n"
    "    Left = 8\n"
    "    Top = 56\n"
    "  end\n"
    "  object ZvSMTP1: TZvSMTP\n"
    "    Host = 'mail.example.org'\n"
    "    Left = 104\n"
    "    Top = 56\n"
    "  end\n"
    "end\n";

// Replaces the first match only, so the pattern must be long enough to hit the intended line. A
// pattern that is missing fails the test but returns the text unchanged; the check is an EXPECT
// because an ASSERT cannot be used in a function that returns a value.
String Replaced(String text, const String& from, const String& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, String::npos) << from;
  if (at != String::npos) text.replace(at, from.size(), to);
  return text;
}

// Names, unlike component pointers, can still be compared after an apply or an undo has replaced
// components.
std::vector<String> SelectionNames(const TDesigner& designer) {
  std::vector<String> names;
  for (const TComponent* c : designer.Selection()) names.push_back(c->Name());
  return names;
}

TEST(DesignerFormText, AnAppliedTextIsOneStepThatUndoesToTheBytesAndRedoesToTheText) {
  TDesigner designer(Palette());
  Open(designer, kForm);
  EXPECT_EQ(designer.FormText(), kForm);
  // A step of its own below the applied text, which is why two undos are needed at the end to
  // reach kForm.
  designer.SetValue(designer.Find("ZvTCPServer1"), "DefaultPort", "81");
  const String before = Saved(designer);
  // One of the two selected components is removed by the edited text, so the selection has to
  // shrink to the one that is left.
  designer.Select({designer.Find("ZvTCPServer1"), designer.Find("ZvSMTP1")});
  const std::uint64_t serial = designer.FormSerial();

  // A carried object's property, a designed one's, and a component gone.
  String text = Replaced(designer.FormText(), "Caption = 'OK'", "Caption = 'Go'");
  text = Replaced(text, "DefaultPort = 81", "DefaultPort = 8080");
  text = Replaced(text,
                  "  object ZvSMTP1: TZvSMTP\n    Host = 'mail.example.org'\n    Left = 104\n    Top = 56\n  end\n", "");
  ASSERT_TRUE(designer.ApplyFormText(text));
  EXPECT_NE(designer.FormSerial(), serial);
  EXPECT_TRUE(designer.IsModified());
  EXPECT_EQ(designer.Document().Write(), text);
  EXPECT_EQ(designer.GetValue(designer.Find("ZvTCPServer1"), "DefaultPort"), "8080");
  EXPECT_EQ(designer.Find("ZvSMTP1"), nullptr);
  // Index 1 because a carried object comes after the one that holds it: Panel1 first, then its
  // button.
  EXPECT_EQ(designer.Carried().at(1).Path, "Panel1.btnOK");
  EXPECT_THAT(SelectionNames(designer), ElementsAre("ZvTCPServer1"));

  // One step: a single undo gives the form of before, byte for byte.
  designer.Undo();
  EXPECT_EQ(Saved(designer), before);
  EXPECT_EQ(designer.GetValue(designer.Find("ZvSMTP1"), "Host"), "mail.example.org");
  // The undo brings back the selection too, including the component that the text had removed.
  EXPECT_THAT(SelectionNames(designer), ElementsAre("ZvTCPServer1", "ZvSMTP1"));
  designer.Redo();
  EXPECT_EQ(Saved(designer), text);
  EXPECT_THAT(SelectionNames(designer), ElementsAre("ZvTCPServer1"));
  designer.Undo();
  designer.Undo();
  EXPECT_EQ(Saved(designer), kForm);
  EXPECT_FALSE(designer.IsModified());
  EXPECT_FALSE(designer.CanUndo());

  // The text as it stands is no step.
  EXPECT_FALSE(designer.ApplyFormText(designer.FormText()));
  EXPECT_FALSE(designer.CanUndo());
  EXPECT_FALSE(designer.IsModified());
}

TEST(DesignerFormText, ABinaryFormIsEditedAsTextAndStaysBinary) {
  const auto path = std::filesystem::path(ZV_FORMS_DIR) / "binary" / "heidisql-change_password.bin";
  const String original = FormDocumentSupport::ReadBytes(path.string());
  ASSERT_TRUE(original.starts_with("TPF0"));
  TDesigner designer(Palette());
  Open(designer, original);
  const String text = designer.FormText();
  ASSERT_THAT(text, ::testing::StartsWith("object "));
  // The last "end" closes the root object, so text inserted there becomes the root's last child.
  const std::size_t end = text.rfind("end");
  ASSERT_NE(end, String::npos);
  String edited = text;
  // A binary form's errors name the text's lines too, not the offsets of
  // the binary it would write.
  String bad = text;
  bad.insert(end, "  object ZvTCPServer9: TZvTCPServer\n    DefaultPort = 'x'\n  end\n");
  const std::size_t badLine = std::count(text.begin(), text.begin() + end, '\n') + 2;
  try {
    designer.ApplyFormText(bad);
    ADD_FAILURE() << "applied";
  } catch (const Ide::EFormFileError& e) {
    EXPECT_THAT(e.Message(), ::testing::StartsWith("line " + std::to_string(badLine) + ": ")) << e.Message();
  }
  // The refused text left no step, so the single undo at the end of the test takes back the good
  // edit alone.
  EXPECT_FALSE(designer.CanUndo());
  edited.insert(end, "  object ZvTCPClient1: TZvTCPClient\n    Host = 'example.org'\n  end\n");
  ASSERT_TRUE(designer.ApplyFormText(edited));
  EXPECT_EQ(designer.FileFormat(), Ide::TFormFormat::Binary);
  const String saved = Saved(designer);
  EXPECT_TRUE(saved.starts_with("TPF0"));
  // A second designer reads the saved bytes, which shows that the new component is in the file and
  // not just in the first designer's memory.
  TDesigner reread(Palette());
  Open(reread, saved);
  ASSERT_NE(reread.Find("ZvTCPClient1"), nullptr);
  EXPECT_EQ(reread.GetValue(reread.Find("ZvTCPClient1"), "Host"), "example.org");
  designer.Undo();
  EXPECT_EQ(Saved(designer), original);
}

// Each error names its line as Load's would, and the form, the document,
// the stack and the selection stay as they were.
TEST(DesignerFormText, AnErrorNamesItsLineAndChangesNothing) {
  struct TCase {
    const char* Name;
    String From, To, Message;
  };
  const TCase cases[] = {
      {"syntax", "  Caption = 'Main'\n", "  Caption = \n", "line 3: "},
      {"unterminated", "    Caption = 'Tools'\n", "    Caption = 'Tools\n", "line 4: "},
      {"wrong kind", "DefaultPort = 80", "DefaultPort = 'x'", "line 10: "},
      {"duplicate name", "object ZvSMTP1: TZvSMTP", "object ZvTCPServer1: TZvSMTP", "line 14: "},
      {"read-only", "Host = 'mail.example.org'", "Host = 'mail.example.org'\n    Name = 'Other'", "line 16: "},
      {"missing end", "    Top = 56\n  end\nend\n", "    Top = 56\n  end\n", "line "},
      {"binary look", "object MainForm", "TPF0object MainForm", "line 1: "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDesigner designer(Palette());
    Open(designer, kForm);
    // The port is 80 already, so this set makes no step: the checks after the error still expect
    // an empty undo stack and the bytes of kForm.
    designer.SetValue(designer.Find("ZvTCPServer1"), "DefaultPort", "80");
    designer.Select({designer.Find("ZvSMTP1")});
    const String text = Replaced(designer.FormText(), c.From, c.To);
    const std::uint64_t revision = designer.Revision();
    // Kept to show that after the error Find gives the very same object, not an equal one built
    // anew.
    TComponent* smtp = designer.Find("ZvSMTP1");
    try {
      designer.ApplyFormText(text);
      ADD_FAILURE() << "applied";
    } catch (const Ide::EFormFileError& e) {
      EXPECT_THAT(e.Message(), ::testing::StartsWith(c.Message));
    }
    EXPECT_EQ(designer.Revision(), revision);
    EXPECT_EQ(designer.Find("ZvSMTP1"), smtp);
    EXPECT_THAT(SelectionNames(designer), ElementsAre("ZvSMTP1"));
    EXPECT_EQ(Saved(designer), kForm);
    EXPECT_FALSE(designer.CanUndo());
  }
}

}  // namespace
