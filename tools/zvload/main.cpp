// zvload: loads design packages the way the designer does and shows what
// they bring: the manifest, the description, and the palette pages that
// their Register procedures fill. Then it unloads them, newest first.
//
//   zvload PACKAGE ...
#include <iostream>
#include <map>

#include "rtl/Classes.h"
#include "rtl/Packages.h"

using namespace SysUtils;

// Returns 2 for a missing argument, 1 when an Exception stopped the work and 0 otherwise. After a
// failure the packages loaded so far are still unloaded.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: zvload PACKAGE ...\n";
    return 2;
  }
  // A vector of pairs rather than a map, so that pages print in the order they were first
  // registered.
  std::vector<std::pair<String, std::vector<String>>> pages;
  // The callback holds a reference to pages, so it must be withdrawn before pages goes away.
  // Several calls for one page add to the same entry.
  Classes::SetRegisterComponentsProc([&](const String& page, const std::vector<System::TClass>& classes) {
    auto it = std::find_if(pages.begin(), pages.end(), [&](auto& p) { return p.first == page; });
    if (it == pages.end()) it = pages.insert(pages.end(), {page, {}});
    for (System::TClass c : classes) it->second.push_back(c->Name);
  });
  std::vector<HMODULE> loaded;
  int status = 0;
  try {
    for (int i = 1; i < argc; ++i) {
      HMODULE m = LoadPackage(argv[i]);
      // Recorded at once, so that a failure in the steps below still leads to an unload.
      loaded.push_back(m);
      TPackageInfo info = GetPackageInfo(m);
      std::cout << info.Name << ": " << GetPackageDescription(m) << "\n  file: " << System::ModuleFileName(m) << "\n  requires:";
      for (const String& r : info.Requires) std::cout << " " << r;
      std::cout << "\n  contains:";
      for (const TPackageUnit& u : info.Contains) std::cout << " " << u.Name;
      std::cout << "\n";
      for (const TPackageUnit& u : info.Contains)
        if (TProcedure reg = FindRegisterProc(m, u.Name)) {
          std::cout << "  registering " << u.Name << "\n";
          reg();
        }
    }
    std::cout << "palette:\n";
    for (const auto& [page, classes] : pages) {
      std::cout << "  " << page << ":";
      for (size_t i = 0; i < classes.size(); ++i) std::cout << (i ? ", " : " ") << classes[i];
      std::cout << "\n";
    }
  } catch (const Exception& e) {
    std::cerr << "zvload: " << e.ClassName() << ": " << e.Message() << "\n";
    status = 1;
  }
  // Reverse order, because a later package may depend on an earlier one.
  for (auto it = loaded.rbegin(); it != loaded.rend(); ++it) UnloadPackage(*it);
  Classes::SetRegisterComponentsProc(nullptr);
  return status;
}
