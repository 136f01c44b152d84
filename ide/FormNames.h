// What both form readers (FormFile.h, FormDesign.h) ask of names and
// classes: identifiers compared as the form file compares them, and where a
// component's design place stands.
#pragma once

#include <string_view>

#include "rtl/Component.h"
#include "rtl/SysUtils.h"

namespace Ide {

// SameText, without its call for the many pairs whose lengths differ or
// whose letters are the same.
inline bool SameIdent(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a == b || SysUtils::SameText(a, b));
}

inline bool IsComponentClass(System::TClass cls) {
  return cls && cls->InheritsFrom(Classes::TComponent::StaticClass());
}

// A class that publishes Left or Top of its own keeps them as properties;
// only other components' places are written under those names.
inline bool HasPlaceProperty(System::TClass cls) { return cls->FindProp("Left") || cls->FindProp("Top"); }

inline bool IsPlaceName(std::string_view name) { return SameIdent(name, "Left") || SameIdent(name, "Top"); }

}  // namespace Ide
