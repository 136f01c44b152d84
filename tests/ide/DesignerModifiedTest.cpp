// The designer's modified mark after the packages' editors: typed text in a
// server's Bindings row, the Binding Editor and the SASL list editor, each
// through the installed packages as the designer runs them.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "ide/Designer.h"
#include "ide/PackageList.h"
#include "support/DesignerSupport.h"
#include "support/ModalDialogs.h"
#include "vcl/Forms.h"
#include "vcl/Input.h"

namespace {

using System::String;

const Ide::TPalette& Palette() { return ZvTest::DesignPalette(); }

enum class TAction { Type, Ok, Cancel };

// One row of the table at the end. Name becomes the test's suffix, Class and Property pick the
// component and inspector row to edit, and Modified is what IsModified must return after Action.
struct TModifiedCase {
  const char* Name;
  const char* Class;
  const char* Property;
  TAction Action;
  bool Modified;
};

std::ostream& operator<<(std::ostream& os, const TModifiedCase& c) { return os << c.Name; }

class DesignerModifiedTest : public ::testing::TestWithParam<TModifiedCase> {};

TEST_P(DesignerModifiedTest, TheEditorsChangeMarksTheFormAndCancelLeavesItUnmodified) {
  const TModifiedCase& c = GetParam();
  Ide::TDesigner designer(Palette());
  Classes::TComponent* component = designer.Place(c.Class);
  // A save leaves the form unmodified.
  char file[] = "/tmp/zv-modified-XXXXXX";
  // mkstemp creates the file and leaves it open. Only the unique path is wanted, so the descriptor
  // is closed before Save writes there, and the file is removed at once because nothing reads it
  // back.
  const int fd = mkstemp(file);
  ASSERT_GE(fd, 0);
  close(fd);
  designer.Save(file);
  unlink(file);
  // Without this baseline, the mark left by Place could make the cases that expect true pass
  // without any edit.
  ASSERT_FALSE(designer.IsModified());

  if (c.Action == TAction::Type) {
    designer.SetValue(component, c.Property, "127.0.0.1:8080");
  } else {
    int shown = 0;
    // The handler must be in place before Edit is called, because it supplies the key that closes
    // the dialog: Return for Ok, Escape for Cancel.
    ZvTest::TInputScope input([&](Forms::TCustomForm* dialog) {
      ++shown;
      ASSERT_TRUE(Controls::PostInput(dialog->Handle(), Controls::ZM_KEY,
                                      c.Action == TAction::Ok ? Controls::VK_RETURN : Controls::VK_ESCAPE));
    });
    designer.Edit(component, c.Property);
    // A count of zero would mean no dialog opened, and the Cancel cases would then pass without
    // testing anything.
    EXPECT_EQ(shown, 1) << "the dialog showed";
  }
  EXPECT_EQ(designer.IsModified(), c.Modified);
}

INSTANTIATE_TEST_SUITE_P(
    Editors, DesignerModifiedTest,
    ::testing::Values(TModifiedCase{"BindingsTyped", "TZvTCPServer", "Bindings", TAction::Type, true},
                      TModifiedCase{"BindingEditorOk", "TZvTCPServer", "Bindings", TAction::Ok, true},
                      TModifiedCase{"BindingEditorCancel", "TZvTCPServer", "Bindings", TAction::Cancel, false},
                      TModifiedCase{"SASLEditorOk", "TZvSMTP", "SASLMechanisms", TAction::Ok, true},
                      TModifiedCase{"SASLEditorCancel", "TZvIMAP4", "SASLMechanisms", TAction::Cancel, false}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
