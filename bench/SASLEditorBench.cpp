// Rebuilding the SASL list editor's two lists (UpdateList, what every Add,
// Remove and move runs) with 100, 1,000 and 10,000 mechanisms on the form,
// half of them assigned, per mechanism. The goal: the cost per mechanism
// flat as the form grows (items_per_second counts mechanisms).
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "protocols/ZvDsnSASLListEditorForm.h"
#include "runtime/ZarvoProtocols/ZvProtocolClasses.h"

namespace {

void BM_UpdateList(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Classes::TComponent form(nullptr);
  ZvSASLCollection::TZvSASLEntries entries(&form);
  for (int i = 0; i < count; ++i) {
    auto* m = new ZvSASLPlain::TZvSASLPlain(&form);
    m->SetName("Plain" + std::to_string(i));
    if (i % 2 == 0) entries.Add()->SetSASL(m);
  }
  ZvDsnSASLListEditorForm::TfrmSASLListEditor dialog(nullptr);
  dialog.SetList(&entries);
  for (auto _ : state) dialog.UpdateList();
  if (dialog.lbAvailable->Items()->Count() != count / 2) state.SkipWithError("wrong available rows");
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_UpdateList)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
