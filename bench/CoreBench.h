// What the designer's benchmarks share: the core design package installed
// as the designer installs it, once for the whole run, and the main that
// installs it around the benchmarks (and uninstalls it after them).
#pragma once

#include <benchmark/benchmark.h>

#include "ide/PackageList.h"
#include "ide/Palette.h"

namespace ZvBench {

struct TCore {
  Ide::TPalette Palette;
  Ide::TPackageList Packages{Palette};
  TCore() { Packages.Install("ZarvoCoreDesign"); }
};

inline TCore*& CurrentCore() {
  static TCore* core = nullptr;
  return core;
}

// The palette of the installed core package; only while RunWithCore runs.
inline const Ide::TPalette& CorePalette() { return CurrentCore()->Palette; }

inline int RunWithCore(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  {
    TCore core;
    CurrentCore() = &core;
    benchmark::RunSpecifiedBenchmarks();
    CurrentCore() = nullptr;
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace ZvBench
