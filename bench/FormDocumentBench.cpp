// The form-file document (ide/FormDocument.h) on forms of 1,000 / 10,000 /
// 100,000 components made here in the platform's style: reading text,
// reading binary, writing an unchanged document, one edit and its write,
// and converting text to binary and binary to text (each a read and a
// write), in bytes of the form per second. At 100,000 components (about 15
// MB of text) the same conversions run as programs on the same file in the
// same run, timed from start to end (reading and writing the files
// included): zarvo-ide convert, and Free Pascal's converter (its Classes
// unit's ObjectTextToBinary and ObjectBinaryToText, tests/fpc/formconv.pas).
//
// The goal: converting at 200 MB/s or more both ways.
//
// The forms: a form holding panels of 10 components each (buttons, labels,
// edits, check boxes, memos with two lines, one of them Cyrillic, combo
// boxes with items), every 25th panel a list view with a collection of
// columns, every 50th an image with 48 bytes of picture data and a float;
// names, captions with quotes, event handlers and sets, as a designer writes
// them: about 155 bytes a component, 15.5 MB at 100,000.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "ide/FormDocument.h"

namespace {

using Ide::TFormDocument;
using Ide::TFormFormat;

std::string Num(long long v) { return std::to_string(v); }

void Component(std::string& out, int i, const std::string& indent) {
  const std::string in = indent + "  ";
  std::string n = Num(i);
  switch (i % 10) {
    case 0:
    case 5: {
      std::string name = "Button" + n;
      out += indent + "object " + name + ": TButton\n";
      out += in + "Left = " + Num(8 + i % 7 * 88) + "\n" + in + "Top = " + Num(8 + i % 13 * 32) + "\n";
      out += in + "Caption = '&Apply " + n + "'\n" + in + "TabOrder = " + Num(i % 10) + "\n";
      out += in + "OnClick = " + name + "Click\n";
      break;
    }
    case 1:
    case 6:
      out += indent + "object Label" + n + ": TLabel\n";
      out += in + "Left = " + Num(8 + i % 5 * 120) + "\n" + in + "Top = " + Num(4 + i % 11 * 24) + "\n";
      out += in + "Width = 120\n" + in + "Height = 13\n";
      out += in + "Caption = 'Field " + n + " '#39'quoted'#39':'\n";
      break;
    case 2:
    case 7:
      out += indent + "object Edit" + n + ": TEdit\n";
      out += in + "Left = 136\n" + in + "Top = " + Num(i % 17 * 24) + "\n" + in + "Anchors = [akLeft, akRight]\n";
      out += in + "Text = ''\n";
      break;
    case 3:
      out += indent + "object Memo" + n + ": TMemo\n";
      out += in + "Left = 8\n" + in + "Top = 96\n" + in + "Width = 305\n" + in + "Height = 89\n";
      out += in + "Lines.Strings = (\n" + in + "  'First line of memo " + n + "'\n" + in +
             "  #1055#1088#1080#1074#1077#1090' '#1084#1080#1088)\n";
      out += in + "TabOrder = 3\n";
      break;
    case 4:
    case 9:
      out += indent + "object CheckBox" + n + ": TCheckBox\n";
      out += in + "Left = 8\n" + in + "Top = " + Num(200 + i % 9 * 20) + "\n";
      out += in + "Caption = 'Option " + n + "'\n";
      out += in + "Checked = True\n";
      break;
    case 8:
      out += indent + "object ComboBox" + n + ": TComboBox\n";
      out += in + "Left = 136\n" + in + "Top = 48\n" + in + "Width = 145\n" + in + "Height = 21\n";
      out += in + "ItemIndex = 0\n";
      out += in + "Items.Strings = (\n" + in + "  'Red'\n" + in + "  'Green'\n" + in + "  'Blue')\n";
      break;
  }
  out += indent + "end\n";
}

// A text form of `count` components (panels counted among them).
std::string MakeForm(int count) {
  std::string out;
  out.reserve(static_cast<std::size_t>(count) * 160 + 1024);
  out +=
      "object MainForm: TMainForm\n  Left = 0\n  Top = 0\n  Caption = 'Benchmark form'\n"
      "  ClientHeight = 600\n  ClientWidth = 800\n  Color = clBtnFace\n  Font.Charset = DEFAULT_CHARSET\n"
      "  Font.Color = clWindowText\n  Font.Height = -11\n  Font.Name = 'Tahoma'\n  Font.Style = []\n"
      "  OnCreate = FormCreate\n  PixelsPerInch = 96\n  TextHeight = 13\n";
  int made = 0;
  for (int panel = 0; made < count; ++panel) {
    std::string p = Num(panel);
    out += "  object Panel" + p + ": TPanel\n    Left = 0\n    Top = " + Num(panel % 20 * 30) +
           "\n    Width = 800\n    Height = 300\n    Align = alTop\n    BevelOuter = bvNone\n    TabOrder = " +
           Num(panel % 50) + "\n";
    ++made;
    for (int k = 0; k < 10 && made < count; ++k, ++made) Component(out, made, "    ");
    if (panel % 25 == 0 && made < count) {
      out += "    object ListView" + p + ": TListView\n      Left = 8\n      Top = 240\n";
      out += "      Columns = <\n        item\n          Caption = 'Name'\n          Width = 150\n        end\n";
      out += "        item\n          Alignment = taRightJustify\n          Caption = 'Size'\n        end>\n";
      out += "      ViewStyle = vsReport\n    end\n";
      ++made;
    }
    if (panel % 50 == 0 && made < count) {
      out += "    object Image" + p + ": TImage\n      Left = 320\n      Top = 8\n      Proportional = True\n";
      out += "      Stretch = 1.5\n      Picture.Data = {\n";
      out += "        0954506E67496D61676589504E470D0A1A0A0000000D49484452000000100000\n";
      out += "        00100806000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF}\n";
      out += "    end\n";
      ++made;
    }
    out += "  end\n";
  }
  out += "end\n";
  return out;
}

struct TForms {
  std::shared_ptr<const std::string> Text, Binary;
};

const TForms& Forms(int count) {
  static std::map<int, TForms> forms;
  TForms& f = forms[count];
  if (!f.Text) {
    f.Text = std::make_shared<const std::string>(MakeForm(count));
    f.Binary = std::make_shared<const std::string>(TFormDocument::Read(f.Text).Write(TFormFormat::Binary));
  }
  return f;
}

void Report(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_ReadText(benchmark::State& state) {
  const TForms& f = Forms(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TFormDocument doc = TFormDocument::Read(f.Text);
    benchmark::DoNotOptimize(&doc);
  }
  Report(state, f.Text->size());
}

void BM_ReadBinary(benchmark::State& state) {
  const TForms& f = Forms(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TFormDocument doc = TFormDocument::Read(f.Binary);
    benchmark::DoNotOptimize(&doc);
  }
  Report(state, f.Binary->size());
}

void BM_WriteUnchanged(benchmark::State& state) {
  const TForms& f = Forms(static_cast<int>(state.range(0)));
  TFormDocument doc = TFormDocument::Read(f.Text);
  for (auto _ : state) {
    std::string out = doc.Write();
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, f.Text->size());
}

// One property set on a component in the middle of the form, and the
// document written: the root and one panel are copied piece by piece, every
// other node whole.
void BM_WriteOneEdit(benchmark::State& state) {
  const TForms& f = Forms(static_cast<int>(state.range(0)));
  TFormDocument doc = TFormDocument::Read(f.Text);
  Ide::TFormNode& panel = doc.Root().Child(doc.Root().ChildCount() / 2);
  panel.Child(0).SetProperty("Caption", Ide::TFormValue::String("Changed"));
  for (auto _ : state) {
    std::string out = doc.Write();
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, f.Text->size());
}

void BM_TextToBinary(benchmark::State& state) {
  const TForms& f = Forms(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string out = TFormDocument::Read(f.Text).Write(TFormFormat::Binary);
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, f.Text->size());
}

void BM_BinaryToText(benchmark::State& state) {
  const TForms& f = Forms(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string out = TFormDocument::Read(f.Binary).Write(TFormFormat::Text);
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, f.Text->size());
}

// A converter run as a program on the same form, written to a file for it,
// timed from its start to its end: Free Pascal's (formconv t2b|b2t) and
// zarvo-ide convert (whose OUT is written atomically: flushed to the disk
// before it is renamed).
void Program(benchmark::State& state, const char* exe, bool toBinary) {
  const TForms& f = Forms(static_cast<int>(state.range(0)));
  char folder[] = "/tmp/zv-formbench-XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::string in = std::string(folder) + (toBinary ? "/form.dfm" : "/form.bin");
  std::string out = std::string(folder) + (toBinary ? "/out.bin" : "/out.dfm");
  std::ofstream(in, std::ios::binary) << (toBinary ? *f.Text : *f.Binary);
  bool fpc = std::string(exe).ends_with("formconv");
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
      if (fpc)
        execl(exe, "formconv", toBinary ? "t2b" : "b2t", in.c_str(), out.c_str(), static_cast<char*>(nullptr));
      else
        execl(exe, "zarvo-ide", "convert", in.c_str(), out.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the converter failed");
  }
  std::remove(in.c_str());
  std::remove(out.c_str());
  rmdir(folder);
  Report(state, f.Text->size());
}

#ifdef ZV_FORMCONV
void BM_FpcTextToBinary(benchmark::State& state) { Program(state, ZV_FORMCONV, true); }
void BM_FpcBinaryToText(benchmark::State& state) { Program(state, ZV_FORMCONV, false); }
#endif
void BM_ConvertCommandTextToBinary(benchmark::State& state) { Program(state, ZARVO_IDE_EXE, true); }
void BM_ConvertCommandBinaryToText(benchmark::State& state) { Program(state, ZARVO_IDE_EXE, false); }

void Sizes(benchmark::internal::Benchmark* b) { b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond); }
BENCHMARK(BM_ReadText)->Apply(Sizes);
BENCHMARK(BM_ReadBinary)->Apply(Sizes);
BENCHMARK(BM_WriteUnchanged)->Apply(Sizes);
BENCHMARK(BM_WriteOneEdit)->Apply(Sizes);
BENCHMARK(BM_TextToBinary)->Apply(Sizes);
BENCHMARK(BM_BinaryToText)->Apply(Sizes);
BENCHMARK(BM_ConvertCommandTextToBinary)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertCommandBinaryToText)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
#ifdef ZV_FORMCONV
BENCHMARK(BM_FpcTextToBinary)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FpcBinaryToText)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
