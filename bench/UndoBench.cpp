// Each kind of change on forms of 100 / 10,000 / 100,000 components, and
// its undo and its redo, each timed apart: a property set, a rename, a
// move, a placement, a delete, a paste of one component, a duplicate and a
// cut, of the component in the middle of the form; and a paste of many
// with its undo and redo, per component. Each iteration runs the change,
// its undo and its redo (then an untimed undo, which leaves the form as it
// was) on the form of the benchmark's size and then on a form of 100
// components, back to back, so the ratio of the two comes from one run.
//
// The goal: every one of them costs the same whatever the size of the form
// (each ratio within 1.5), since a change records only the components it
// touches and its undo and redo put back only those.
//
// The components are TZvTCPClient of the core run-time package, installed as
// the designer installs it.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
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
    MiddleName = Middle->Name();
    // As a front end does after every command.
    Designer->TakeTouched();
  }
  std::unique_ptr<Ide::TDesigner> Designer;
  TComponent* Middle = nullptr;
  String MiddleName;
};

double Nanoseconds(Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count(); }

// A kind of change: what it needs first (untimed), and the change itself.
struct TKind {
  const char* Name;
  std::function<void(TForm&)> Prepare;
  std::function<void(TForm&, int)> Change;
};

const std::vector<TKind>& Kinds() {
  static const std::vector<TKind> kinds = {
      {"Set", nullptr,
       [](TForm& f, int i) { f.Designer->SetValue(f.Middle, "Port", SysUtils::IntToStr(1 + i % 60000)); }},
      {"Rename", nullptr,
       [](TForm& f, int i) { f.Designer->SetValue(f.Middle, "Name", "Renamed" + SysUtils::IntToStr(i)); }},
      // Right of the slots' ten columns, where no cell is: a move that lands
      // where it is asked to (one onto others moves on, which may be back
      // where it was, and no step).
      {"Move", nullptr,
       [](TForm& f, int i) { f.Designer->Move({{f.Middle, {2000 + 8 * (i % 1000), 8 * (i % 7)}}}); }},
      {"Place", nullptr, [](TForm& f, int) { f.Designer->Place(kClass); }},
      {"Delete", nullptr, [](TForm& f, int) { f.Designer->Delete(f.Middle); }},
      {"Paste", [](TForm& f) { f.Designer->Select({f.Middle}); },
       [](TForm& f, int) { f.Designer->Paste(f.Designer->CopyText()); }},
      {"Duplicate", [](TForm& f) { f.Designer->Select({f.Middle}); }, [](TForm& f, int) { f.Designer->Duplicate(); }},
      {"Cut", [](TForm& f) { f.Designer->Select({f.Middle}); }, [](TForm& f, int) { f.Designer->Cut(); }},
  };
  return kinds;
}

// The kind's change, its undo and its redo on one form, each timed; then
// the form as it was.
struct TTimes {
  Clock::duration Do{}, Undo{}, Redo{};
};
TTimes Cycle(const TKind& kind, TForm& form, int i) {
  if (kind.Prepare) kind.Prepare(form);
  form.Designer->TakeTouched();
  TTimes t;
  auto t0 = Clock::now();
  kind.Change(form, i);
  auto t1 = Clock::now();
  form.Designer->Undo();
  auto t2 = Clock::now();
  form.Designer->Redo();
  auto t3 = Clock::now();
  form.Designer->Undo();
  t.Do = t1 - t0;
  t.Undo = t2 - t1;
  t.Redo = t3 - t2;
  // A delete's undo makes the component again.
  form.Middle = form.Designer->Find(form.MiddleName);
  form.Designer->Select({});
  form.Designer->TakeTouched();
  return t;
}

void BM_Step(benchmark::State& state, const TKind* kind) {
  TForm big(static_cast<int>(state.range(0)));
  TForm small(kSmall);
  TTimes onBig, onSmall;
  int i = 0;
  for (auto _ : state) {
    ++i;
    const TTimes b = Cycle(*kind, big, i);
    const TTimes s = Cycle(*kind, small, i);
    onBig.Do += b.Do, onBig.Undo += b.Undo, onBig.Redo += b.Redo;
    onSmall.Do += s.Do, onSmall.Undo += s.Undo, onSmall.Redo += s.Redo;
    state.SetIterationTime(std::chrono::duration<double>(b.Do + b.Undo + b.Redo).count());
  }
  const double n = static_cast<double>(state.iterations());
  auto report = [&](const char* name, Clock::duration big, Clock::duration small) {
    state.counters[std::string(name) + "_us"] = Nanoseconds(big) / n / 1000;
    state.counters[std::string(name) + "_ratio"] = Nanoseconds(big) / Nanoseconds(small);
  };
  report("do", onBig.Do, onSmall.Do);
  report("undo", onBig.Undo, onSmall.Undo);
  report("redo", onBig.Redo, onSmall.Redo);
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
BENCHMARK(BM_PasteManyUndoRedo)
    ->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  for (const TKind& kind : Kinds())
    benchmark::RegisterBenchmark((std::string("BM_") + kind.Name).c_str(), BM_Step, &kind)->Apply(FormSizes);
  return ZvBench::RunWithCore(argc, argv);
}
