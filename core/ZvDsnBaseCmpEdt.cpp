/*
 * Adds an About entry to a component's context menu: the designer asks GetVerbCount and GetVerb
 * for the entries, then hands the chosen index to ExecuteVerb.
 */
#include "core/ZvDsnBaseCmpEdt.h"

#include <cstdint>

#include "core/ZvAbout.h"
#include "core/ZvDsnCoreResourceStrings.h"
#include "designide/DesignIntf.h"
#include "rtl/SysUtils.h"

namespace ZvDsnBaseCmpEdt {

using namespace ZvDsnCoreResourceStrings;

namespace {
std::int32_t gInitCount = 0;
}

System::TClass TZvBaseComponentEditor::StaticClass() {
  static const System::TClassInfo info("TZvBaseComponentEditor", DesignEditors::TDefaultEditor::StaticClass(), nullptr,
                                       {}, DesignIntf::ComponentEditorMethods<TZvBaseComponentEditor>());
  return &info;
}

TZvBaseComponentEditor::~TZvBaseComponentEditor() = default;

void TZvBaseComponentEditor::ExecuteVerb(int index) {
  if (index == 0) ZvAbout::ShowAboutBox(System::LoadResString(&RSAAboutBoxCompName), ZvAbout::kZarvoVersion);
}

System::String TZvBaseComponentEditor::GetVerb(int index) {
  if (index != 0) return System::String();
  // The loaded caption is a format pattern; the version filled in is the same constant that
  // ExecuteVerb gives the About box.
  return SysUtils::Format(System::LoadResString(&RSAAboutMenuItemName), {ZvAbout::kZarvoVersion});
}

// Must agree with index 0 in GetVerb and ExecuteVerb.
int TZvBaseComponentEditor::GetVerbCount() { return 1; }

void initialization() { --gInitCount; }
void Finalization() { ++gInitCount; }

}  // namespace ZvDsnBaseCmpEdt
