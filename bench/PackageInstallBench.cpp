// Installing and uninstalling design packages as the designer does (load,
// initialize, register into the palette, finalize, unload), against only
// opening and closing the same shared objects: the core package alone, and
// the protocols package with the core package that it brings. Both are
// timed in the same run, alternately, and the ratio is reported.
#include <dlfcn.h>

#include <chrono>

#include <benchmark/benchmark.h>

#include "ide/PackageList.h"
#include "rtl/Packages.h"

namespace {

using Clock = std::chrono::steady_clock;

// `package` is the one installed; uninstalling the first of `packages`
// removes them all. Opening the last of them opens every other.
void InstallVsOpen(benchmark::State& state, const char* package, std::initializer_list<const char*> opened) {
  Ide::TPalette palette;
  Ide::TPackageList packages(palette);
  System::String file = SysUtils::FindPackageFile(*(opened.end() - 1));
  Clock::duration install{}, open{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    packages.Install(package);
    packages.Uninstall(*opened.begin());
    auto t1 = Clock::now();
    void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      state.SkipWithError(dlerror());
      break;
    }
    dlclose(h);
    auto t2 = Clock::now();
    install += t1 - t0;
    open += t2 - t1;
  }
  auto us = [&](Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count() / static_cast<double>(state.iterations());
  };
  state.counters["install_us"] = us(install);
  state.counters["open_close_us"] = us(open);
  state.counters["ratio"] = us(install) / us(open);
}

void BM_InstallVsOpen(benchmark::State& state) { InstallVsOpen(state, "ZarvoCoreDesign", {"ZarvoCoreDesign"}); }
BENCHMARK(BM_InstallVsOpen)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_InstallBothVsOpen(benchmark::State& state) {
  InstallVsOpen(state, "ZarvoProtocolsDesign", {"ZarvoCoreDesign", "ZarvoProtocolsDesign"});
}
BENCHMARK(BM_InstallBothVsOpen)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
