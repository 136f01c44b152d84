// One change on forms of 100 to 100,000 components: a move of one
// component, a property set and its undo, and a paste of one component
// (its undo, which frees it again, untimed). Each iteration times the
// change on the form of the benchmark's size and then on a form of 100
// components, back to back, so the ratio of the two comes from one run.
//
// The goal: every one of them costs the same whatever the size of the form
// (the ratio within 1.5), since a change records only the components it
// touches.
//
// The components are TZvTCPClient of the core run-time package, installed as
// the designer installs it.
#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "ide/Designer.h"
#include "ide/PackageList.h"

namespace {

using Classes::TComponent;
using Clock = std::chrono::steady_clock;
using System::String;

const char* const kClass = "TZvTCPClient";
constexpr int kSmall = 100;

struct TCore {
  Ide::TPalette Palette;
  Ide::TPackageList Packages{Palette};
  TCore() { Packages.Install("ZarvoCoreDesign"); }
};

TCore* gCore = nullptr;

struct TForm {
  explicit TForm(int count) : Designer(std::make_unique<Ide::TDesigner>(gCore->Palette)) {
    for (int i = 0; i < count; ++i) Designer->Place(kClass);
    // The middle one: neither the newest nor the oldest.
    Middle = Designer->GetRoot()->Components(count / 2);
    // As a front end does after every command.
    Designer->TakeTouched();
  }
  std::unique_ptr<Ide::TDesigner> Designer;
  TComponent* Middle = nullptr;
};

double Nanoseconds(Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count(); }

// Times change(form, i) on the form of the benchmark's size and on the
// small one; reports both and their ratio.
template <class F>
void Measure(benchmark::State& state, F&& change) {
  TForm big(static_cast<int>(state.range(0)));
  TForm small(kSmall);
  Clock::duration onBig{}, onSmall{};
  int i = 0;
  for (auto _ : state) {
    ++i;
    Clock::duration d = change(big, i);
    onBig += d;
    onSmall += change(small, i);
    state.SetIterationTime(std::chrono::duration<double>(d).count());
  }
  double n = static_cast<double>(state.iterations());
  state.counters["ns"] = Nanoseconds(onBig) / n;
  state.counters["small_ns"] = Nanoseconds(onSmall) / n;
  state.counters["ratio"] = Nanoseconds(onBig) / Nanoseconds(onSmall);
}

void BM_Move(benchmark::State& state) {
  Measure(state, [](TForm& form, int i) {
    auto t0 = Clock::now();
    form.Designer->Move({{form.Middle, {8 * (i % 1000), 8 * (i % 7)}}});
    return Clock::now() - t0;
  });
}

void BM_SetAndUndo(benchmark::State& state) {
  Measure(state, [](TForm& form, int i) {
    auto t0 = Clock::now();
    form.Designer->SetValue(form.Middle, "Port", SysUtils::IntToStr(1 + i % 60000));
    form.Designer->Undo();
    return Clock::now() - t0;
  });
}

void BM_Paste(benchmark::State& state) {
  Measure(state, [](TForm& form, int) {
    form.Designer->Select({form.Middle});
    const String text = form.Designer->CopyText();
    auto t0 = Clock::now();
    std::vector<TComponent*> pasted = form.Designer->Paste(text);
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(pasted.data());
    form.Designer->Undo();
    return t1 - t0;
  });
}

void FormSizes(benchmark::internal::Benchmark* b) {
  b->Arg(100)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_Move)->Apply(FormSizes);
BENCHMARK(BM_SetAndUndo)->Apply(FormSizes);
BENCHMARK(BM_Paste)->Apply(FormSizes);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  {
    TCore core;
    gCore = &core;
    benchmark::RunSpecifiedBenchmarks();
    gCore = nullptr;
  }
  benchmark::Shutdown();
  return 0;
}
