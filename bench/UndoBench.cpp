// One change on forms of 100 to 100,000 components: a move of one
// component, a property set and its undo, and a paste of one component
// (its undo, which frees it again, untimed); and a paste of many with its
// undo and redo, per component. Each iteration times the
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

#include "bench/CoreBench.h"
#include "ide/Designer.h"

namespace {

using Classes::TComponent;
using Clock = std::chrono::steady_clock;
using System::String;

const char* const kClass = "TZvTCPClient";
constexpr int kSmall = 100;

using ZvBench::CorePalette;

struct TForm {
  explicit TForm(int count) : Designer(std::make_unique<Ide::TDesigner>(CorePalette())) {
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

// A paste of a whole form's worth of components onto an empty form, its
// undo (which frees them all) and its redo, per component: a change of many
// costs each of them the same however many they are (freeing or moving them
// oldest first would search the form's list for each).
void BM_PasteManyUndoRedo(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  String text;
  {
    TForm source(count);
    source.Designer->Select([&] {
      std::vector<TComponent*> all;
      for (int i = 0; i < count; ++i) all.push_back(source.Designer->GetRoot()->Components(i));
      return all;
    }());
    text = source.Designer->CopyText();
  }
  Clock::duration total{};
  for (auto _ : state) {
    Ide::TDesigner designer(CorePalette());
    auto t0 = Clock::now();
    designer.Paste(text);
    designer.Undo();
    designer.Redo();
    auto d = Clock::now() - t0;
    total += d;
    state.SetIterationTime(std::chrono::duration<double>(d).count());
  }
  state.counters["ns_per_component"] = Nanoseconds(total) / static_cast<double>(state.iterations()) / count;
}

void FormSizes(benchmark::internal::Benchmark* b) {
  b->Arg(100)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_Move)->Apply(FormSizes);
BENCHMARK(BM_SetAndUndo)->Apply(FormSizes);
BENCHMARK(BM_Paste)->Apply(FormSizes);
BENCHMARK(BM_PasteManyUndoRedo)
    ->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return ZvBench::RunWithCore(argc, argv); }
