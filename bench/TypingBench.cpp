// Typing 1,000 to 100,000 characters into an editable combo box, as the
// designer's `type` does it: one ZM_CHAR message per character, posted to the
// control and handled by the form's message loop, each through OnKeyPress
// and OnChange. The goal: typing is linear, so the time per character stays
// flat as the text grows.
//
// And one key press at the caret in the middle of a text of 10 and of 10,000
// characters (every other one of two bytes): a character typed there, then a
// Backspace that takes it out again; and, beside it, a Left and a Right. The
// goal: per_key about the same at both sizes, the caret keeping its place
// without a rescan of the text. What an edit costs beyond a move is the
// string's move of the bytes after the caret, a few kilobytes at 10,000.
#include <memory>

#include <benchmark/benchmark.h>

#include "vcl/Forms.h"
#include "vcl/Input.h"
#include "vcl/StdCtrls.h"

namespace {

void BM_TypeIntoComboBox(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  std::unique_ptr<Forms::TCustomForm> form(Forms::TCustomForm::CreateNew(nullptr));
  auto* combo = new StdCtrls::TComboBox(form.get());
  combo->SetParent(form.get());
  combo->Items()->Add("1");
  combo->Items()->Add("42");
  int keys = 0;
  int changes = 0;
  combo->OnKeyPress = [&keys](System::TObject*, char32_t&) { ++keys; };
  combo->OnChange = [&changes](System::TObject*) { ++changes; };
  form->Show();
  for (auto _ : state) {
    state.PauseTiming();
    combo->SetText("");
    state.ResumeTiming();
    for (int i = 0; i < count; ++i) Controls::PostInput(combo->Handle(), Controls::ZM_CHAR, '0' + i % 10);
    Forms::Application()->ProcessMessages();
    benchmark::DoNotOptimize(combo->Text().size());
  }
  if (static_cast<int>(combo->Text().size()) != count || changes != keys) state.SkipWithError("typing lost characters");
  state.counters["per_char"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_TypeIntoComboBox)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A character and a Backspace (kKeys), or a Left and a Right (kMoves), at
// the middle of the text.
enum TKeys { kKeys, kMoves };

void BM_KeyInTheMiddle(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  const auto keys = static_cast<TKeys>(state.range(1));
  std::unique_ptr<Forms::TCustomForm> form(Forms::TCustomForm::CreateNew(nullptr));
  auto* combo = new StdCtrls::TComboBox(form.get());
  combo->SetParent(form.get());
  combo->Items()->Add("1");
  combo->Items()->Add("42");
  int changes = 0;
  combo->OnKeyPress = [](System::TObject*, char32_t&) {};
  combo->OnChange = [&changes](System::TObject*) { ++changes; };
  form->Show();
  System::String text;
  for (int i = 0; i < count; ++i) text += i % 2 ? "\xC3\xA9" : "0";
  combo->SetFocus();
  combo->SetText(text);
  combo->SetSelStart(count / 2);
  for (auto _ : state) {
    if (keys == kKeys) {
      Controls::PostInput(combo->Handle(), Controls::ZM_CHAR, '7');
      Controls::PostInput(combo->Handle(), Controls::ZM_KEY, Controls::VK_BACK);
    } else {
      Controls::PostInput(combo->Handle(), Controls::ZM_KEY, Controls::VK_LEFT);
      Controls::PostInput(combo->Handle(), Controls::ZM_KEY, Controls::VK_RIGHT);
    }
    Forms::Application()->ProcessMessages();
  }
  if (combo->Text() != text || combo->SelStart() != count / 2 || changes != (keys == kKeys ? 2 * static_cast<int>(state.iterations()) : 0))
    state.SkipWithError("the keys did not act at the caret");
  state.counters["per_key"] =
      benchmark::Counter(2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_KeyInTheMiddle)
    ->ArgNames({"chars", "moves"})
    ->Args({10, kKeys})
    ->Args({10000, kKeys})
    ->Args({10, kMoves})
    ->Args({10000, kMoves})
    ->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
