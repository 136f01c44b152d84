// What keeping a recovery copy costs, on forms of 1,000 / 10,000 / 100,000
// components: on the GUI thread, per change, noting it (TRecoveryWriter::
// Changed, what every change costs) and, once per second of changes, the
// snapshot of the form's text (the document written after one property set,
// what the GUI thread hands to the writer); off it, the writer's thread
// writing the copy (temporary file, flush to the disk, rename). Each change
// is a property set of the middle component, untimed.
//
// The goal: no change that the user can feel, a few milliseconds at most
// on the GUI thread at 100,000 components, whatever the disk.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/CoreBench.h"
#include "ide/Designer.h"
#include "ide/Recovery.h"

namespace {

using Clock = std::chrono::steady_clock;
using System::String;

struct TForm {
  explicit TForm(int count) : Designer(std::make_unique<Ide::TDesigner>(ZvBench::CorePalette())) {
    for (int i = 0; i < count; ++i) Designer->Place("TZvTCPClient");
    Middle = Designer->GetRoot()->Components(count / 2);
    Designer->TakeTouched();
  }
  void Change(int i) { Designer->SetValue(Middle, "Port", SysUtils::IntToStr(1 + i % 60000)); }
  std::unique_ptr<Ide::TDesigner> Designer;
  Classes::TComponent* Middle = nullptr;
};

// A state folder of the benchmark's own, gone at the end.
struct TFolder {
  TFolder() {
    char pattern[] = "/tmp/zv-recovery-bench-XXXXXX";
    Path = mkdtemp(pattern);
  }
  ~TFolder() { std::filesystem::remove_all(Path); }
  String Path;
};

void BM_NoteChange(benchmark::State& state) {
  TForm form(static_cast<int>(state.range(0)));
  TFolder folder;
  Ide::TRecoveryStore store(folder.Path + "/zarvo-ide");
  Ide::TRecoveryWriter writer(store, [] {});
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    form.Change(++i);
    state.ResumeTiming();
    writer.Changed();
    benchmark::DoNotOptimize(writer.Due());
  }
}

void BM_Snapshot(benchmark::State& state) {
  TForm form(static_cast<int>(state.range(0)));
  int i = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    form.Change(++i);
    state.ResumeTiming();
    String text = form.Designer->Document().Write();
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

// The same on the form saved and opened again: the nodes that no change
// touched are written as the bytes read.
void BM_SnapshotOpened(benchmark::State& state) {
  TForm form(static_cast<int>(state.range(0)));
  TFolder folder;
  form.Designer->Save(folder.Path + "/Form1.lfm");
  form.Designer->Load(folder.Path + "/Form1.lfm");
  form.Middle = form.Designer->GetRoot()->Components(static_cast<int>(state.range(0)) / 2);
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    form.Change(++i);
    state.ResumeTiming();
    benchmark::DoNotOptimize(form.Designer->Document().Write());
  }
}

void BM_WriteCopy(benchmark::State& state) {
  TForm form(static_cast<int>(state.range(0)));
  form.Change(1);
  const String text = form.Designer->Document().Write();
  TFolder folder;
  Ide::TRecoveryStore store(folder.Path + "/zarvo-ide");
  for (auto _ : state) store.Write(text, "/forms/Form1.lfm");
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

}  // namespace

BENCHMARK(BM_NoteChange)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(2000)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Snapshot)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapshotOpened)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCopy)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(20)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return ZvBench::RunWithCore(argc, argv); }
