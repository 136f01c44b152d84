// The Binding Editor and the bindings property editor, driven as the
// designer drives them: the dialog shown modally, its input posted when its
// loop waits for some.
#include "core/ZvDsnPropEdBinding.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "core/ZvCoreDsnRegister.h"
#include "designide/DesignIntf.h"
#include "runtime/ZarvoCore/ZvServers.h"
#include "runtime/ZarvoSystem/ZvStack.h"
#include "support/ModalDialogs.h"
#include "vcl/Forms.h"
#include "vcl/Input.h"
#include "vcl/StdCtrls.h"

namespace {

using ZvTest::TInputScope;
using ZvTest::TStubDesigner;

using System::String;
using ZvDsnPropEdBinding::GetListValues;
using ZvDsnPropEdBinding::TZvPropEdBindingEntry;
using ZvSocketHandle::TZvSocketHandle;
using ZvSocketHandle::TZvSocketHandles;

void AddBinding(TZvSocketHandles* handles, const String& ip, int port) {
  TZvSocketHandle* handle = handles->Add();
  handle->SetIP(ip);
  handle->SetPort(port);
}

struct TEditCase {
  const char* Name;
  int Key;
  const char* After;  // the server's bindings after the dialog
};

std::ostream& operator<<(std::ostream& os, const TEditCase& c) { return os << c.Name; }

class EditTest : public ::testing::TestWithParam<TEditCase> {};

// A binding that the text reader would drop (port 70000) is not listed by the
// dialog; Cancel keeps it on the server, OK keeps what the dialog listed.
TEST_P(EditTest, ServerKeepsItsBindingsUntilOk) {
  ZvCoreDsnRegister::Register();
  ZvCustomTCPServer::TZvTCPServer server(nullptr);
  AddBinding(server.Bindings(), "0.0.0.0", 70000);
  AddBinding(server.Bindings(), "127.0.0.1", 80);
  TStubDesigner designer;
  const System::TPropInfo* prop = server.ClassType()->FindProp("Bindings");
  auto editor = DesignIntf::CreatePropertyEditor(
      DesignIntf::GetPropertyEditorClass(prop, server.ClassType()), &designer, {&server}, prop);
  ASSERT_TRUE(editor->InheritsFrom(ZvCoreDsnRegister::TZvPropEdBinding::StaticClass()));

  String listed;
  TInputScope input([&](Forms::TCustomForm* dialog) {
    listed = static_cast<TZvPropEdBindingEntry*>(dialog)->lbBindings->Items()->CommaText();
    ASSERT_TRUE(Controls::PostInput(dialog->Handle(), Controls::ZM_KEY, GetParam().Key));
  });
  editor->Edit();

  EXPECT_EQ(listed, "127.0.0.1:80");
  EXPECT_EQ(GetListValues(server.Bindings()), GetParam().After);
}

INSTANTIATE_TEST_SUITE_P(Bindings, EditTest,
                         ::testing::Values(TEditCase{"Cancel", Controls::VK_ESCAPE, "0.0.0.0:70000,127.0.0.1:80"},
                                           TEditCase{"Ok", Controls::VK_RETURN, "127.0.0.1:80"}),
                         [](const auto& info) { return String(info.param.Name); });

using TDialogStep = std::function<void(TZvPropEdBindingEntry*)>;

// Runs the Bindings editor of `server` modally: `edit` posts input to the
// shown dialog, `beforeOk` looks at it once that is handled, then OK is
// clicked; the binding text of the server after it.
String EditAndOk(Classes::TComponent& server, const TDialogStep& edit, const TDialogStep& beforeOk) {
  ZvCoreDsnRegister::Register();
  TStubDesigner designer;
  const System::TPropInfo* prop = server.ClassType()->FindProp("Bindings");
  auto editor = DesignIntf::CreatePropertyEditor(
      DesignIntf::GetPropertyEditorClass(prop, server.ClassType()), &designer, {&server}, prop);
  TInputScope input({[&](Forms::TCustomForm* d) { edit(static_cast<TZvPropEdBindingEntry*>(d)); },
                     [&](Forms::TCustomForm* d) {
                       auto* dialog = static_cast<TZvPropEdBindingEntry*>(d);
                       beforeOk(dialog);
                       ASSERT_TRUE(Controls::PostInput(dialog->btnOk->Handle(), Controls::ZM_CLICK));
                     }});
  editor->Edit();
  return GetListValues(static_cast<ZvCustomTCPServer::TZvTCPServer&>(server).Bindings());
}

// The port box judges a key by the text it would leave at the caret, the
// selection replaced (a backspace: deleted).
struct TPortKeyCase {
  const char* Name;
  int Port;                   // the binding's port; its text is the box's
  int SelStart, SelLength;    // set on the focused box
  std::function<void(StdCtrls::TComboBox*)> Input;
  const char* Text;           // the box's text after it
  const char* After;          // the server's bindings after OK
};
std::ostream& operator<<(std::ostream& os, const TPortKeyCase& c) { return os << c.Name; }

class PortKeyTest : public ::testing::TestWithParam<TPortKeyCase> {};

void TypeInto(StdCtrls::TComboBox* box, const char* text) { ASSERT_TRUE(Controls::PostTyped(box->Handle(), text)); }
void KeyInto(StdCtrls::TComboBox* box, int key, unsigned shift = 0) {
  ASSERT_TRUE(Controls::PostInput(box->Handle(), Controls::ZM_KEY, key, shift));
}

TEST_P(PortKeyTest, KeepsThePortWithinTheRange) {
  const TPortKeyCase& c = GetParam();
  ZvCustomTCPServer::TZvTCPServer server(nullptr);
  AddBinding(server.Bindings(), "0.0.0.0", c.Port);
  String text;
  const String after = EditAndOk(server, [&](TZvPropEdBindingEntry* dialog) {
    dialog->lbBindings->SetItemIndex(0);
    dialog->lbBindingsClick(dialog->lbBindings);
    StdCtrls::TComboBox* box = dialog->edtPort;
    box->SetFocus();
    box->SetSelStart(c.SelStart);
    box->SetSelLength(c.SelLength);
    c.Input(box);
  }, [&](TZvPropEdBindingEntry* dialog) { text = dialog->edtPort->Text(); });
  EXPECT_EQ(text, c.Text);
  EXPECT_EQ(after, c.After);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortKeyTest,
    ::testing::Values(
        TPortKeyCase{"SelectAllThenTyping", 65535, 1, 0,
                     [](StdCtrls::TComboBox* b) {
                       KeyInto(b, 'A', Controls::ssCtrl);
                       TypeInto(b, "8443");
                     },
                     "8443", "0.0.0.0:8443"},
        TPortKeyCase{"DigitInTheMiddleBeyondTheLimit", 6553, 2, 0, [](StdCtrls::TComboBox* b) { TypeInto(b, "9"); },
                     "6553", "0.0.0.0:6553"},
        TPortKeyCase{"DigitInTheMiddleOfASmallerNumberBeyondTheLimit", 6501, 1, 0,
                     [](StdCtrls::TComboBox* b) { TypeInto(b, "9"); }, "6501", "0.0.0.0:6501"},
        TPortKeyCase{"DigitInTheMiddleWithinTheLimit", 6600, 1, 0, [](StdCtrls::TComboBox* b) { TypeInto(b, "0"); },
                     "60600", "0.0.0.0:60600"},
        TPortKeyCase{"DigitInFrontBeyondTheLimit", 6501, 0, 0, [](StdCtrls::TComboBox* b) { TypeInto(b, "7"); },
                     "6501", "0.0.0.0:6501"},
        TPortKeyCase{"DigitReplacingASelectionBeyondTheLimit", 65535, 1, 1,
                     [](StdCtrls::TComboBox* b) { TypeInto(b, "9"); }, "65535", "0.0.0.0:65535"},
        TPortKeyCase{"DigitReplacingASelectionWithinTheLimit", 65535, 4, 1,
                     [](StdCtrls::TComboBox* b) { TypeInto(b, "0"); }, "65530", "0.0.0.0:65530"},
        TPortKeyCase{"LetterAtTheCaret", 6553, 1, 0, [](StdCtrls::TComboBox* b) { TypeInto(b, "x"); }, "6553",
                     "0.0.0.0:6553"},
        TPortKeyCase{"Backspace", 65535, 5, 0, [](StdCtrls::TComboBox* b) { KeyInto(b, Controls::VK_BACK); }, "6553",
                     "0.0.0.0:6553"},
        // A well-known port shows as its row; the number is still its start.
        TPortKeyCase{"DigitBeforeARowsName", 80, 2, 0, [](StdCtrls::TComboBox* b) { TypeInto(b, "8"); },
                     "808: http", "0.0.0.0:808"},
        // A character beyond ASCII passes; deleting it must not join the
        // digits around it into a number beyond the limit.
        TPortKeyCase{"BackspaceJoiningDigitsBeyondTheLimit", 65, 2, 0,
                     [](StdCtrls::TComboBox* b) {
                       TypeInto(b, "\xC3\xA9" "5535");
                       for (int i = 0; i < 4; ++i) KeyInto(b, Controls::VK_LEFT);
                       KeyInto(b, Controls::VK_BACK);
                     },
                     "65\xC3\xA9" "5535", "0.0.0.0:65"}),
    [](const auto& info) { return String(info.param.Name); });

// A default port beyond the ports: New lists a binding that OK keeps.
TEST(BindingEditorTest, NewWithADefaultPortBeyondThePortsKeepsTheBinding) {
  ZvCustomTCPServer::TZvTCPServer server(nullptr);
  server.SetDefaultPort(70000);
  String listed;
  const String after = EditAndOk(
      server,
      [](TZvPropEdBindingEntry* dialog) {
        ASSERT_TRUE(Controls::PostInput(dialog->btnNew->Handle(), Controls::ZM_CLICK));
      },
      [&](TZvPropEdBindingEntry* dialog) { listed = dialog->lbBindings->Items()->CommaText(); });
  EXPECT_EQ(listed, "0.0.0.0:0");
  EXPECT_EQ(after, "0.0.0.0:0");
}

// A copy replaces every binding, the current one too: none is current after
// it, and the edit side says so.
TEST(BindingEditorTest, SetHandlesLeavesNoBindingCurrent) {
  TZvPropEdBindingEntry dialog(nullptr);
  dialog.SetList("0.0.0.0:80,127.0.0.1:81");
  dialog.lbBindings->SetItemIndex(1);
  dialog.lbBindingsClick(dialog.lbBindings);
  ASSERT_TRUE(dialog.edtPort->Enabled());

  TZvSocketHandles other;
  AddBinding(&other, "127.0.0.1", 21);
  dialog.SetHandles(&other);
  dialog.edtPortChange(dialog.edtPort);

  EXPECT_EQ(dialog.GetList(), "127.0.0.1:21");
  EXPECT_EQ(dialog.lbBindings->ItemIndex(), 0);
  EXPECT_FALSE(dialog.edtPort->Enabled());
}

// The dialog makes the global stack only when there is none, and frees only
// the one it made.
TEST(BindingEditorTest, FreesOnlyTheStackItMade) {
  ASSERT_EQ(ZvStack::GStack, nullptr);
  {
    TZvPropEdBindingEntry dialog(nullptr);
    EXPECT_NE(ZvStack::GStack, nullptr);
  }
  EXPECT_EQ(ZvStack::GStack, nullptr);

  std::unique_ptr<ZvStack::TZvStack> stack = ZvStack::TZvStack::Make();
  { TZvPropEdBindingEntry dialog(nullptr); }
  EXPECT_EQ(ZvStack::GStack, stack.get());
}

}  // namespace
