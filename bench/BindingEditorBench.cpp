// One keystroke in the Binding Editor's port box with 10 to 10,000 bindings
// listed: the key press and change handlers (which rewrite the list through
// UpdateBindingList), against a baseline of formatting every binding's row
// once, as a list rebuilt from scratch would. The keystrokes alternate
// between a digit and a backspace on the middle binding, so each one changes
// that binding's port (8 and 80) and its row. Each iteration times the
// keystroke and the baseline back to back, so the ratio comes from one run.
//
// The goals: the ratio under 1.5 at every size, the cost per binding flat,
// and exactly one row rewritten per keystroke (the rows_rewritten_per_keystroke counter).
#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/ZvDsnPropEdBinding.h"
#include "rtl/Packages.h"
#include "rtl/SysUtils.h"

namespace {

using Clock = std::chrono::steady_clock;
using System::String;
using ZvDsnPropEdBinding::TZvPropEdBindingEntry;
using ZvSocketHandle::TZvSocketHandles;

// Bindings of both versions over a few addresses, ports from 1 up.
String MakeText(int count) {
  String text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += i % 3 == 2 ? SysUtils::Format("[::1]:%d", {i + 1}) : SysUtils::Format("127.0.0.1:%d", {i + 1});
  }
  return text;
}

// The baseline: every row's text, formatted once.
std::vector<String> FormatRows(const TZvSocketHandles& handles) {
  std::vector<String> rows;
  rows.reserve(static_cast<std::size_t>(handles.Count()));
  for (int i = 0, n = handles.Count(); i < n; ++i) {
    const ZvSocketHandle::TZvSocketHandle* h = handles.Items(i);
    rows.push_back(h->IPVersion() == ZvGlobal::TZvIPVersion::Id_IPv6 ? SysUtils::Format("[%s]:%d", {h->IP(), h->Port()})
                                                                     : SysUtils::Format("%s:%d", {h->IP(), h->Port()}));
  }
  return rows;
}

// A typed character as the port box handles it: the key press handler may
// discard it, else it changes the text at its end, then the change handler.
void Keystroke(TZvPropEdBindingEntry& dialog, char32_t key) {
  dialog.edtPortKeyPress(dialog.edtPort, key);
  if (key == 0) return;
  String text = dialog.edtPort->Text();
  if (key == '\b') {
    if (!text.empty()) text.pop_back();
  } else {
    text += static_cast<char>(key);  // digits only
  }
  dialog.edtPort->SetText(text);
  dialog.edtPortChange(dialog.edtPort);
}

int RowsDiffering(const Classes::TStrings& rows, const std::vector<String>& before) {
  int n = 0;
  for (int i = 0, count = rows.Count(); i < count; ++i) n += rows.Get(i) != before[static_cast<std::size_t>(i)];
  return n;
}

double Nanoseconds(Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count(); }

void BM_PortKeystroke(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  auto dialog = std::make_unique<TZvPropEdBindingEntry>(nullptr);
  dialog->SetList(MakeText(count));
  dialog->lbBindings->SetItemIndex(count / 2);
  dialog->lbBindingsClick(dialog->lbBindings);
  dialog->edtPort->SetText("8");
  dialog->edtPortChange(dialog->edtPort);
  TZvSocketHandles handles;
  ZvDsnPropEdBinding::FillHandleList(dialog->GetList(), &handles);
  Clock::duration keystrokes{}, baseline{};
  double rewritten = 0;
  bool digit = true;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<String> before;
    before.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) before.push_back(dialog->lbBindings->Items()->Get(i));
    state.ResumeTiming();
    auto t0 = Clock::now();
    Keystroke(*dialog, digit ? U'0' : U'\b');
    auto t1 = Clock::now();
    std::vector<String> rows = FormatRows(handles);
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(rows);
    state.PauseTiming();
    const int differing = RowsDiffering(*dialog->lbBindings->Items(), before);
    state.ResumeTiming();
    if (differing != 1) {
      state.SkipWithError("a keystroke did not rewrite exactly one row");
      break;
    }
    rewritten += differing;
    digit = !digit;
    keystrokes += t1 - t0;
    baseline += t2 - t1;
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["keystroke_ns_per_binding"] = Nanoseconds(keystrokes) / (iterations * count);
  state.counters["baseline_ns_per_binding"] = Nanoseconds(baseline) / (iterations * count);
  state.counters["ratio"] = Nanoseconds(keystrokes) / Nanoseconds(baseline);
  state.counters["rows_rewritten_per_keystroke"] = rewritten / iterations;
}

BENCHMARK(BM_PortKeystroke)->Arg(10)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  System::HMODULE package = SysUtils::LoadPackage("ZarvoCoreDesign");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  SysUtils::UnloadPackage(package);
  return 0;
}
