#include "runtime/ZarvoSystem/ZvGlobal.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "runtime/ZarvoSystem/ZvShortFind.h"

namespace ZvGlobal {

EZvException::~EZvException() = default;
const char* EZvException::ClassName() const { return "EZvException"; }

namespace {

int gInitCount = 0;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

String::size_type FindIgnoringCase(const String& text, const String& delim) {
  auto at = std::search(text.begin(), text.end(), delim.begin(), delim.end(),
                        [](char a, char b) { return LowerAscii(a) == LowerAscii(b); });
  return at == text.end() ? String::npos : static_cast<String::size_type>(at - text.begin());
}

// Where the two characters `first` and `second` first stand together in the
// text: each `first` found, the one character after it is compared in place
// (the "]:" of a bracketed address).
String::size_type FindPair(const String& text, char first, char second) {
  if (text.size() < 2) return String::npos;
  const char* p = text.data();
  const std::size_t starts = text.size() - 1;  // a pair cannot start at the last character
  for (std::size_t i = 0; i < starts; ++i) {
    i += FindShort(p + i, starts - i, first);
    if (i == starts) break;
    if (p[i + 1] == second) return i;
  }
  return String::npos;
}

// The longest text a string holds without an allocation of its own.
const String::size_type kShortCapacity = String().capacity();

}  // namespace

const System::TTypeInfo* TypeInfoIPVersion() {
  static const System::TTypeInfo info{System::TTypeKind::tkEnumeration, "TZvIPVersion", nullptr,
                                      {"Id_IPv4", "Id_IPv6"}};
  return &info;
}

std::atomic<std::thread::id> GMainThread{};

String Fetch(String& text, const String& delim, bool deleteFlag, bool caseSensitive) {
  String::size_type at = String::npos;
  if (delim.size() == 1 && caseSensitive) {
    at = FindShort(text.data(), text.size(), delim[0]);  // the common one-character delimiter
    if (at == text.size()) at = String::npos;
  } else if (delim.size() == 2 && caseSensitive) {
    at = FindPair(text, delim[0], delim[1]);
  } else if (!delim.empty()) {
    at = caseSensitive ? text.find(delim) : FindIgnoringCase(text, delim);
  }
  if (at == String::npos) {
    if (!deleteFlag) return text;
    String all = std::move(text);
    text.clear();
    return all;
  }
  if (!deleteFlag) return String(text.data(), at);
  const String::size_type tail = at + delim.size();
  if (at > text.size() - tail && text.size() > kShortCapacity) {
    // A head longer than the tail, cut from a text with storage of its own,
    // keeps that storage and the shorter tail is the part copied out.
    String head = std::move(text);
    text.assign(head, tail);
    head.resize(at);
    return head;
  }
  String head(text.data(), at);
  text.erase(0, tail);
  return head;
}

bool IsNumeric(char c) { return c >= '0' && c <= '9'; }

int Min(int a, int b) { return a < b ? a : b; }

std::span<const std::int32_t> ZvPorts() {
  static constexpr std::int32_t kPorts[] = {
      7,   9,   13,  19,  20,  21,  22,  23,  25,   37,   43,   53,   69,   70,   79,   80,   88,   110, 113,
      119, 123, 143, 161, 179, 194, 389, 443, 445,  465,  513,  514,  515,  543,  544,  548,  554,  587, 631,
      636, 873, 990, 993, 995, 1080, 1433, 1521, 2049, 2628, 3306, 3389, 5060, 5432, 5900, 6000, 6667, 8080};
  return kPorts;
}

void initialization() {
  if (gInitCount++ == 0) GMainThread.store(std::this_thread::get_id(), std::memory_order_release);
}

void Finalization() {
  if (--gInitCount == 0) GMainThread.store(std::thread::id(), std::memory_order_release);
}

}  // namespace ZvGlobal
