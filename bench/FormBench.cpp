// Forms of 1,000 to 100,000 components: placing them in the designer,
// loading the form file text (the reader, as the designer loads), saving it
// and closing the form, against a baseline of creating and freeing the same
// components without a form. Each iteration times the operation and the
// baseline back to back, so the ratios come from one run. BM_ReadDocument
// reads the text that BM_Load loads as a form-file document, which the
// designer is to do before it makes the components.
//
// Like is compared with like: placing, loading and saving free nothing in
// their timed part (the form is freed after it), and they are compared with
// the baseline's creating alone; closing frees and nothing else, and it is
// compared with the baseline's freeing alone (newest first, as an owner
// frees its components). The heap is left as the designer leaves it (it
// tunes nothing).
//
// The goals: each operation's cost per component flat as the form grows
// (within 1.5 times from 1,000 to 100,000) and within 3 times the baseline.
//
// The components are TZvTCPClient of the core run-time package, installed as
// the designer installs it.
#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/CoreBench.h"
#include "ide/Designer.h"
#include "ide/FormDocument.h"
#include "ide/FormFile.h"

namespace {

using Classes::TComponent;
using Clock = std::chrono::steady_clock;
using System::String;

const char* const kClass = "TZvTCPClient";

using ZvBench::CorePalette;

std::unique_ptr<Ide::TDesigner> PlacedForm(int count) {
  auto designer = std::make_unique<Ide::TDesigner>(CorePalette());
  for (int i = 0; i < count; ++i) designer->Place(kClass);
  return designer;
}

// The baseline: the same components made, then freed newest first, with no
// owner; how long each half took.
struct TBaseline {
  Clock::duration Create{}, Free{};
};

TBaseline CreateAndFree(System::TClass cls, int count, std::vector<TComponent*>& made) {
  auto t0 = Clock::now();
  for (int i = 0; i < count; ++i) made.push_back(cls->Create(nullptr));
  auto t1 = Clock::now();
  while (!made.empty()) {
    delete made.back();
    made.pop_back();
  }
  auto t2 = Clock::now();
  return {t1 - t0, t2 - t1};
}

enum class TCompare { Create, Free };

double Nanoseconds(Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count(); }

// Times `operation` (which returns how long its timed part took) and the
// baseline in each iteration; reports both per component and the ratio to
// the baseline's creating or freeing.
template <class F>
void Measure(benchmark::State& state, TCompare compare, F&& operation) {
  const int count = static_cast<int>(state.range(0));
  System::TClass cls = CorePalette().Find(kClass)->Class;
  std::vector<TComponent*> made;
  made.reserve(static_cast<std::size_t>(count));
  Clock::duration timed{}, create{}, free{};
  for (auto _ : state) {
    Clock::duration d = operation(count);
    timed += d;
    const TBaseline b = CreateAndFree(cls, count, made);
    create += b.Create;
    free += b.Free;
    state.SetIterationTime(std::chrono::duration<double>(d).count());
  }
  double components = static_cast<double>(state.iterations()) * count;
  state.counters["ns_per_component"] = Nanoseconds(timed) / components;
  state.counters["create_ns_per_component"] = Nanoseconds(create) / components;
  state.counters["free_ns_per_component"] = Nanoseconds(free) / components;
  state.counters["ratio"] = Nanoseconds(timed) / Nanoseconds(compare == TCompare::Create ? create : free);
  state.SetItemsProcessed(static_cast<std::int64_t>(components));
}

void BM_Place(benchmark::State& state) {
  Measure(state, TCompare::Create, [&](int count) {
    Ide::TDesigner designer(CorePalette());
    auto t0 = Clock::now();
    for (int i = 0; i < count; ++i) designer.Place(kClass);
    auto t1 = Clock::now();
    if (designer.GetRoot()->ComponentCount() != count) state.SkipWithError("not every component was placed");
    return t1 - t0;
  });
}

void BM_Load(benchmark::State& state) {
  String text = Ide::WriteFormFile(*PlacedForm(static_cast<int>(state.range(0)))->GetRoot());
  auto resolve = [](const String& className) -> System::TClass {
    const Ide::TPaletteEntry* entry = CorePalette().Find(className);
    return entry ? entry->Class : nullptr;
  };
  Measure(state, TCompare::Create, [&](int count) {
    TComponent root(nullptr);
    root.SetDesigning(true);
    auto t0 = Clock::now();
    Ide::ReadFormFile(text, root, resolve);
    auto t1 = Clock::now();
    if (root.ComponentCount() != count) state.SkipWithError("the form did not read back whole");
    return t1 - t0;
  });
}

// The same text as BM_Load read as a form-file document (ide/FormDocument.h),
// which the designer is to read before it makes the components: what that
// reading adds to a load.
void BM_ReadDocument(benchmark::State& state) {
  auto text = std::make_shared<const std::string>(
      Ide::WriteFormFile(*PlacedForm(static_cast<int>(state.range(0)))->GetRoot()));
  for (auto _ : state) {
    auto t0 = Clock::now();
    Ide::TFormDocument doc = Ide::TFormDocument::Read(text);
    auto t1 = Clock::now();
    if (doc.Root().ChildCount() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("not every component");
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["ns_per_component"] =
      benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
  state.counters["MB"] = static_cast<double>(text->size()) / 1e6;
}

void BM_Save(benchmark::State& state) {
  auto designer = PlacedForm(static_cast<int>(state.range(0)));
  Measure(state, TCompare::Create, [&](int) {
    auto t0 = Clock::now();
    String text = Ide::WriteFormFile(*designer->GetRoot());
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(text.data());
    return t1 - t0;
  });
}

// Also times freeing the same components, named as placed, newest first
// with no form: what freeing named components costs by itself.
void BM_Close(benchmark::State& state) {
  System::TClass cls = CorePalette().Find(kClass)->Class;
  Clock::duration freeing{};
  Measure(state, TCompare::Free, [&](int count) {
    std::vector<TComponent*> made;
    for (int i = 1; i <= count; ++i) {
      made.push_back(cls->Create(nullptr));
      made.back()->SetName("ZvTCPClient" + SysUtils::IntToStr(i));
    }
    auto t0 = Clock::now();
    while (!made.empty()) {
      delete made.back();
      made.pop_back();
    }
    freeing += Clock::now() - t0;
    auto designer = PlacedForm(count);
    auto t1 = Clock::now();
    designer.reset();
    return Clock::now() - t1;
  });
  double components = static_cast<double>(state.iterations()) * static_cast<double>(state.range(0));
  state.counters["free_named_ns_per_component"] = Nanoseconds(freeing) / components;
}

void FormSizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_Place)->Apply(FormSizes);
BENCHMARK(BM_Load)->Apply(FormSizes);
BENCHMARK(BM_ReadDocument)->Apply(FormSizes);
BENCHMARK(BM_Save)->Apply(FormSizes);
BENCHMARK(BM_Close)->Apply(FormSizes);

}  // namespace

int main(int argc, char** argv) { return ZvBench::RunWithCore(argc, argv); }
