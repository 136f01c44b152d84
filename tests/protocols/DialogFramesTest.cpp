// The packages' dialogs as windows: a frame that cannot be resized, and
// controls that draw in the form's font.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "core/ZvDsnPropEdBinding.h"
#include "protocols/ZvDsnSASLListEditorForm.h"
#include "vcl/Forms.h"

namespace {

struct TDialogCase {
  const char* Name;
  std::function<std::unique_ptr<Forms::TCustomForm>()> Make;
  bool SizeConstrained;  // its constraints hold it at its own size, too
};

std::ostream& operator<<(std::ostream& os, const TDialogCase& c) { return os << c.Name; }

class DialogFrameTest : public ::testing::TestWithParam<TDialogCase> {};

TEST_P(DialogFrameTest, HasADialogFrameThatCannotBeResized) {
  std::unique_ptr<Forms::TCustomForm> form = GetParam().Make();
  EXPECT_EQ(form->BorderStyle(), Forms::TFormBorderStyle::bsDialog);
  const Forms::TSizeConstraints& c = form->Constraints();
  if (GetParam().SizeConstrained) {
    EXPECT_EQ(c.MinWidth, form->Width());
    EXPECT_EQ(c.MaxWidth, form->Width());
    EXPECT_EQ(c.MinHeight, form->Height());
    EXPECT_EQ(c.MaxHeight, form->Height());
    const int width = form->Width(), height = form->Height();
    form->SetBounds(form->Left(), form->Top(), width + 40, height - 30);
    EXPECT_EQ(form->Width(), width);
    EXPECT_EQ(form->Height(), height);
  }
}

// Every control follows the form's font, also after the form's font
// changes: none has a font of its own.
TEST_P(DialogFrameTest, EveryControlDrawsInTheFormsFont) {
  std::unique_ptr<Forms::TCustomForm> form = GetParam().Make();
  ASSERT_GT(form->ControlCount(), 0);
  form->Font()->SetName("Courier New");
  form->Font()->SetSize(14);
  form->Font()->SetStyle(Graphics::fsItalic);
  std::function<void(const Controls::TWinControl&)> check = [&](const Controls::TWinControl& parent) {
    for (Controls::TControl* control : parent.Controls()) {
      EXPECT_TRUE(control->ParentFont()) << control->Name();
      EXPECT_TRUE(*control->Font() == *form->Font()) << control->Name() << " draws in " << control->Font()->Name();
      if (auto* inner = System::As<Controls::TWinControl>(control)) check(*inner);
    }
  };
  check(*form);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogFrameTest,
    ::testing::Values(
        TDialogCase{"BindingEditor",
                    [] { return std::make_unique<ZvDsnPropEdBinding::TZvPropEdBindingEntry>(nullptr); }, true},
        TDialogCase{"SASLListEditor",
                    [] { return std::make_unique<ZvDsnSASLListEditorForm::TfrmSASLListEditor>(nullptr); }, false}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
