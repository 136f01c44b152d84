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
#include <unistd.h>

#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/CoreBench.h"
#include "ide/Designer.h"
#include "ide/FileStore.h"
#include "ide/FormDocument.h"
#include "ide/FormFile.h"

namespace {

using Classes::TComponent;
using Clock = std::chrono::steady_clock;
using System::String;

const char* const kClass = "TZvTCPClient";

using ZvBench::CorePalette;

// A file of the benchmark's own, removed after it.
struct TBenchFile {
  String Path;
  TBenchFile() {
    char pattern[] = "/tmp/zv-form-bench-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd >= 0) close(fd);
    Path = pattern;
  }
  ~TBenchFile() { unlink(Path.c_str()); }
  void Put(const String& text) const { Ide::WriteTextFile(Path, text); }
};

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

// Opening a form file in the designer (reading the file, its document, the
// components made) against what opening cost before the designer kept the
// document: the file read and the components read from its text by the form
// reader alone. The file is written by the designer's own writer of every
// property, as the forms of earlier versions are.
void BM_Open(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TBenchFile file;
  file.Put(Ide::WriteFormFile(*PlacedForm(count)->GetRoot()));
  auto resolve = [](const String& className) -> System::TClass {
    const Ide::TPaletteEntry* entry = CorePalette().Find(className);
    return entry ? entry->Class : nullptr;
  };
  Clock::duration opened{}, readAlone{};
  for (auto _ : state) {
    auto designer = std::make_unique<Ide::TDesigner>(CorePalette());
    auto t0 = Clock::now();
    designer->Load(file.Path);
    auto t1 = Clock::now();
    if (designer->GetRoot()->ComponentCount() != count) state.SkipWithError("the form did not open whole");
    designer.reset();
    TComponent root(nullptr);
    root.SetDesigning(true);
    auto t2 = Clock::now();
    Ide::ReadFormFile(Ide::ReadTextFile(file.Path, Ide::kMaxFormFileSize), root, resolve);
    auto t3 = Clock::now();
    opened += t1 - t0;
    readAlone += t3 - t2;
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  double components = static_cast<double>(state.iterations()) * count;
  state.counters["ns_per_component"] = Nanoseconds(opened) / components;
  state.counters["reader_ns_per_component"] = Nanoseconds(readAlone) / components;
  state.counters["ratio"] = Nanoseconds(opened) / Nanoseconds(readAlone);
  state.counters["MB"] = static_cast<double>(Ide::ReadTextFile(file.Path, Ide::kMaxFormFileSize).size()) / 1e6;
}

// A save without a change against writing the same bytes to the file.
void BM_SaveUnchanged(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TBenchFile file, copy;
  file.Put(Ide::WriteFormFile(*PlacedForm(count)->GetRoot()));
  Ide::TDesigner designer(CorePalette());
  designer.Load(file.Path);
  const String bytes = Ide::ReadTextFile(file.Path, Ide::kMaxFormFileSize);
  Clock::duration saved{}, written{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    designer.Save(copy.Path);
    auto t1 = Clock::now();
    Ide::WriteTextFile(copy.Path, bytes);
    auto t2 = Clock::now();
    saved += t1 - t0;
    written += t2 - t1;
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["ratio"] = Nanoseconds(saved) / Nanoseconds(written);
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
BENCHMARK(BM_Open)->Apply(FormSizes);
BENCHMARK(BM_SaveUnchanged)->Apply(FormSizes);

}  // namespace

int main(int argc, char** argv) { return ZvBench::RunWithCore(argc, argv); }
