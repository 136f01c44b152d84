// Reading (FillHandleList) and writing (GetListValues) binding texts of 10 to
// 100,000 bindings, each against a baseline that does only the unavoidable
// work. Reading: parsing the same addresses with inet_pton (as the address
// factory does) and the same ports with StrToIntDef, from a list already
// split into address and port texts. Writing: formatting the same bindings
// into the same comma text ("ip:port", "[ip]:port" for IPv6) from a plain
// array of address texts and port numbers, with string appends and
// std::to_chars, no collection. Each iteration times the routine and the
// baseline back to back, so the ratios come from one run.
//
// The goals: the reader within 2 times the baseline and the writer within
// 1.5 times, at every size, their costs per binding flat as the count grows.
//
// The routines run inside the loaded design package, as in the designer: the
// package's units are initialized first (which records the main thread).
#include <arpa/inet.h>

#include <charconv>
#include <chrono>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/ZvDsnPropEdBinding.h"
#include "rtl/Packages.h"
#include "rtl/SysUtils.h"

namespace {

using Clock = std::chrono::steady_clock;
using System::String;
using ZvSocketHandle::TZvSocketHandles;

struct TBinding {
  String Address;
  int Port;
  bool V6;
};

struct TSample {
  String Text;                                     // the binding text
  std::vector<std::pair<String, String>> Parts;  // address and port texts
  std::vector<TBinding> Bindings;                  // the same, as values
};

// Mostly IPv4 (wildcard, loopback, private addresses), about a third IPv6 in
// several forms, ports from the well-known to the ephemeral range.
TSample MakeSample(int count) {
  TSample s;
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFF;
  };
  for (int i = 0; i < count; ++i) {
    std::uint32_t kind = next() % 9;
    int port = static_cast<int>(next() % 65536);
    String address;
    bool v6 = false;
    switch (kind) {
      case 0: address = "0.0.0.0"; break;
      case 1: address = "127.0.0.1"; break;
      case 2:
      case 3:
        address = SysUtils::Format("192.168.%d.%d", {static_cast<int>(next() % 256), static_cast<int>(next() % 256)});
        break;
      case 4:
      case 5:
        address = SysUtils::Format("10.%d.%d.%d", {static_cast<int>(next() % 256), static_cast<int>(next() % 256),
                                                   static_cast<int>(next() % 256)});
        break;
      case 6: address = "::1"; v6 = true; break;
      case 7:
        address = SysUtils::Format("2001:db8:%x::%x", {static_cast<int>(next()), static_cast<int>(next())});
        v6 = true;
        break;
      default:
        address = SysUtils::Format("fe80::%x:%x:%x", {static_cast<int>(next()), static_cast<int>(next()),
                                                       static_cast<int>(next())});
        v6 = true;
        break;
    }
    if (i > 0) s.Text += ',';
    s.Text += v6 ? "[" + address + "]:" : address + ":";
    s.Text += SysUtils::IntToStr(port);
    s.Parts.emplace_back(address, SysUtils::IntToStr(port));
    s.Bindings.push_back({address, port, v6});
  }
  return s;
}

// The baseline: parse every address and port, keep the count of the valid ones.
int ParseParts(const std::vector<std::pair<String, String>>& parts) {
  int valid = 0;
  unsigned char bytes[16];
  for (const auto& [address, port] : parts) {
    bool ok = inet_pton(AF_INET, address.c_str(), bytes) == 1 || inet_pton(AF_INET6, address.c_str(), bytes) == 1;
    std::int32_t p = SysUtils::StrToIntDef(port, -1);
    if (ok && p >= 0 && p <= 65535) ++valid;
  }
  return valid;
}

// The writing baseline: the same text, appended piece by piece.
String FormatBindings(const std::vector<TBinding>& bindings) {
  String text;
  char digits[16];
  for (const TBinding& b : bindings) {
    if (!text.empty()) text += ',';
    if (b.V6) {
      text += '[';
      text += b.Address;
      text += "]:";
    } else {
      text += b.Address;
      text += ':';
    }
    const auto end = std::to_chars(digits, digits + sizeof digits, b.Port).ptr;
    text.append(digits, static_cast<std::size_t>(end - digits));
  }
  return text;
}

double Nanoseconds(Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count(); }

void Report(benchmark::State& state, const char* name, Clock::duration routine, Clock::duration baseline) {
  double bindings = static_cast<double>(state.iterations()) * static_cast<double>(state.range(0));
  state.counters[String(name) + "_ns_per_binding"] = Nanoseconds(routine) / bindings;
  state.counters["baseline_ns_per_binding"] = Nanoseconds(baseline) / bindings;
  state.counters["ratio"] = Nanoseconds(routine) / Nanoseconds(baseline);
  state.SetItemsProcessed(static_cast<std::int64_t>(bindings));
}

void BM_Read(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TSample sample = MakeSample(count);
  TZvSocketHandles handles;
  Clock::duration read{}, baseline{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    ZvDsnPropEdBinding::FillHandleList(sample.Text, &handles);
    auto t1 = Clock::now();
    int valid = ParseParts(sample.Parts);
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(valid);
    if (handles.Count() != count || valid != count) {
      state.SkipWithError("the sample did not read back whole");
      break;
    }
    read += t1 - t0;
    baseline += t2 - t1;
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  Report(state, "read", read, baseline);
}

void BM_Write(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TSample sample = MakeSample(count);
  TZvSocketHandles handles;
  ZvDsnPropEdBinding::FillHandleList(sample.Text, &handles);
  Clock::duration write{}, baseline{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    String text = ZvDsnPropEdBinding::GetListValues(&handles);
    auto t1 = Clock::now();
    String formatted = FormatBindings(sample.Bindings);
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(formatted.data());
    if (text != sample.Text || formatted != sample.Text) {
      state.SkipWithError("the writer did not give the sample's text");
      break;
    }
    write += t1 - t0;
    baseline += t2 - t1;
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  Report(state, "write", write, baseline);
}

BENCHMARK(BM_Read)->Arg(10)->Arg(1000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Write)->Arg(10)->Arg(1000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);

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
