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
