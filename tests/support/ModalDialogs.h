// What the tests of the packages' editors and dialogs share: a designer that
// only counts, and answers for a modal dialog's waits for input, so that a
// dialog can be shown modally and driven the way the designer drives it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "designide/DesignIntf.h"
#include "vcl/Forms.h"

namespace ZvTest {

// Counts Modified and keeps the last component selected.
class TStubDesigner : public DesignIntf::IDesigner {
 public:
  void Modified() override { ++ModifiedCount; }
  Classes::TComponent* GetRoot() override { return nullptr; }
  std::vector<Classes::TComponent*> GetSelections() override { return {}; }
  void SelectComponent(Classes::TComponent* c) override { Selected = c; }
  int ModifiedCount = 0;
  Classes::TComponent* Selected = nullptr;
};

// Answers the modal loop's waits for input, one function per wait, on the
// dialog that is showing; a wait after the last fails the test.
class TInputScope {
 public:
  using TInput = std::function<void(Forms::TCustomForm*)>;
  explicit TInputScope(TInput input) : TInputScope(std::vector<TInput>{std::move(input)}) {}
  explicit TInputScope(std::vector<TInput> inputs) {
    Forms::Application()->OnInputWanted = [inputs = std::move(inputs), next = size_t{0}]() mutable {
      Forms::TCustomForm* dialog = Forms::Screen()->ActiveForm();
      ASSERT_NE(dialog, nullptr);
      ASSERT_LT(next, inputs.size()) << "the dialog asked for input after its last";
      inputs[next++](dialog);
    };
  }
  TInputScope(const TInputScope&) = delete;
  TInputScope& operator=(const TInputScope&) = delete;
  ~TInputScope() { Forms::Application()->OnInputWanted = nullptr; }
};

}  // namespace ZvTest
