// What the GUI tests share: posting input and pumping the queue, a
// widgetset that records what the model tells it, and a shown form to put
// controls on.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

#include "vcl/Forms.h"
#include "vcl/Input.h"
#include "vcl/Widgetset.h"

namespace VclTest {

inline void Post(const Controls::TControl* control, Windows::UINT message, std::intptr_t value = 0,
                 unsigned shift = 0) {
  ASSERT_TRUE(Controls::PostInput(control->Handle(), message, value, shift));
}
inline void Pump() { Forms::Application()->ProcessMessages(); }

// Counts what the model tells the widgetset, per control.
class TRecordingWidgetset : public Controls::TWidgetset {
 public:
  void ControlChanged(Controls::TControl* control) override { ++Changes[control]; }
  void ControlDestroyed(Controls::TControl* control) override { Destroyed.push_back(control); }
  std::map<const Controls::TControl*, int> Changes;
  std::vector<const Controls::TControl*> Destroyed;
};

class TWidgetsetScope {
 public:
  explicit TWidgetsetScope(Controls::TWidgetset* widgetset) { Controls::SetWidgetset(widgetset); }
  TWidgetsetScope(const TWidgetsetScope&) = delete;
  TWidgetsetScope& operator=(const TWidgetsetScope&) = delete;
  ~TWidgetsetScope() { Controls::SetWidgetset(nullptr); }
};

// A shown form; input reaches its controls only through the message queue.
class TShownFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FForm.reset(Forms::TCustomForm::CreateNew(nullptr));
    Prepare(*FForm);
    FForm->SetBounds(0, 0, 400, 300);
    FForm->Show();
  }
  void TearDown() override {
    FForm.reset();
    Pump();
  }
  virtual void Prepare(Forms::TCustomForm&) {}

  template <class T = Controls::TWinControl>
  T* Add(Controls::TWinControl* parent = nullptr) {
    auto* control = new T(FForm.get());
    control->SetParent(parent ? parent : FForm.get());
    return control;
  }

  std::unique_ptr<Forms::TCustomForm> FForm;
};

// A change to a control that the widgetset must hear of.
struct TChangeCase {
  const char* Name;
  std::function<Controls::TControl*(Forms::TCustomForm*)> Make;  // makes and prepares the control
  std::function<void(Controls::TControl*)> Change;
};
inline void PrintTo(const TChangeCase& c, std::ostream* os) { *os << c.Name; }

template <class T>
TChangeCase ChangeCase(const char* name, std::function<void(T*)> prepare, std::function<void(T*)> change) {
  return {name,
          [prepare](Forms::TCustomForm* form) -> Controls::TControl* {
            auto* control = new T(form);
            control->SetParent(form);
            prepare(control);
            return control;
          },
          [change](Controls::TControl* control) { change(static_cast<T*>(control)); }};
}

}  // namespace VclTest
