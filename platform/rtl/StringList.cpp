#include "rtl/StringList.h"

#include <algorithm>
#include <array>
#include <climits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "rtl/UpdateScope.h"

namespace Classes {

using namespace SysUtils;

namespace {

// Characters 1 to 32 separate comma-text items; NUL does not.
bool IsCommaSeparator(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 1 && u <= 32;
}

// Where an unquoted comma-text item ends: a comma or a separator. A table,
// since this test runs for nearly every character of a comma text.
constexpr auto kItemEnds = [] {
  std::array<bool, 256> ends{};
  for (int c = 1; c <= 32; ++c) ends[static_cast<std::size_t>(c)] = true;
  ends[','] = true;
  return ends;
}();

// The capacity hint for a comma text: items end at commas mostly, and quoted
// commas only make the hint too big. Sixteen characters at a time where the
// processor has the instructions for it.
int CommaCount(std::string_view text) {
  std::size_t commas = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Each byte lane counts its commas (a match is -1, subtracted); the lanes
  // are summed before any can pass 255.
  const __m128i comma = _mm_set1_epi8(',');
  while (i + 16 <= text.size()) {
    __m128i lanes = _mm_setzero_si128();
    for (int round = 0; round < 255 && i + 16 <= text.size(); ++round, i += 16) {
      __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(chunk, comma));
    }
    __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    commas += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
              static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
#endif
  for (; i < text.size(); ++i) commas += text[i] == ',' ? 1 : 0;
  return static_cast<int>(std::min<std::size_t>(commas, INT_MAX - 1));
}

// Where the unquoted comma-text item that starts at `i` ends: at the first
// comma or separator, or at the end. Sixteen characters at a time where the
// processor has the instructions for it: a binding text or a list of names
// is mostly such items.
std::size_t UnquotedItemEnd(std::string_view text, std::size_t i) {
  const std::size_t n = text.size();
#if defined(__SSE2__)
  const __m128i comma = _mm_set1_epi8(',');
  const __m128i blank = _mm_set1_epi8(32);
  const __m128i nul = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    // Unsigned c <= 32 exactly when min(c, 32) == c; NUL is no separator.
    __m128i low = _mm_andnot_si128(_mm_cmpeq_epi8(chunk, nul), _mm_cmpeq_epi8(_mm_min_epu8(chunk, blank), chunk));
    int ends = _mm_movemask_epi8(_mm_or_si128(low, _mm_cmpeq_epi8(chunk, comma)));
    if (ends != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(ends)));
  }
#endif
  while (i < n && !kItemEnds[static_cast<unsigned char>(text[i])]) ++i;
  return i;
}

bool NeedsQuotes(const String& s) {
  for (char c : s)
    if (IsCommaSeparator(c) || c == ',' || c == '"') return true;
  return false;
}

}  // namespace

System::TClass TStrings::StaticClass() {
  static const System::TClassInfo info("TStrings", TPersistent::StaticClass(), nullptr, {});
  return &info;
}

TStrings::~TStrings() = default;

int TStrings::Add(const String& s) {
  int index = Count();
  Insert(index, s);
  return index;
}

int TStrings::AddObject(const String& s, System::TObject* obj) {
  int index = Add(s);
  PutObject(index, obj);
  return index;
}

void TStrings::InsertObject(int index, const String& s, System::TObject* obj) {
  Insert(index, s);
  PutObject(index, obj);
}

int TStrings::IndexOf(const String& s) const {
  for (int i = 0, n = Count(); i < n; ++i) {
    String item = Get(i);
    if (FCaseSensitive ? item == s : SameText(item, s)) return i;
  }
  return -1;
}

int TStrings::IndexOfObject(const System::TObject* obj) const {
  for (int i = 0, n = Count(); i < n; ++i)
    if (GetObject(i) == obj) return i;
  return -1;
}

void TStrings::AddStrings(const TStrings& other) {
  UnderUpdate(*this, [&] {
    // Counted once: adding a list to itself doubles it instead of never ending.
    for (int i = 0, n = other.Count(); i < n; ++i) AddObject(other.Get(i), other.GetObject(i));
  });
}

void TStrings::Assign(TPersistent* source) {
  if (TStrings* other = System::As<TStrings>(source)) {
    if (other == this) return;
    UnderUpdate(*this, [&] {
      Clear();
      AddStrings(*other);
    });
    return;
  }
  TPersistent::Assign(source);
}

String TStrings::CommaText() const {
  int n = Count();
  // Nothing would read back as no item at all.
  if (n == 1 && Get(0).empty()) return "\"\"";
  String out;
  for (int i = 0; i < n; ++i) {
    if (i > 0) out += ',';
    String item = Get(i);
    if (NeedsQuotes(item))
      out += QuotedStr(item, '"');
    else
      out += item;
  }
  return out;
}

void ForEachCommaTextItem(std::string_view text, const std::function<void(std::string_view)>& item) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  auto skipSeparators = [&] {
    while (i < n && IsCommaSeparator(text[i])) ++i;
  };
  skipSeparators();
  String quoted;
  while (i < n) {
    if (text[i] == '"') {
      quoted.clear();
      ++i;
      while (i < n) {
        std::size_t quote = text.find('"', i);
        if (quote == std::string_view::npos) {
          quoted.append(text.substr(i));
          i = n;
          break;
        }
        quoted.append(text.substr(i, quote - i));
        i = quote + 1;
        if (i < n && text[i] == '"') {
          quoted += '"';
          ++i;
        } else {
          break;
        }
      }
      item(quoted);
    } else {
      std::size_t start = i;
      i = UnquotedItemEnd(text, i);
      item(text.substr(start, i - start));
    }
    skipSeparators();
    if (i < n && text[i] == ',') {
      if (i + 1 == n) item(std::string_view());
      ++i;
      skipSeparators();
    }
  }
}

void TStrings::SetCommaText(std::string_view text) {
  UnderUpdate(*this, [&] {
    Clear();
    SetCapacity(CommaCount(text) + 1);
    ForEachCommaTextItem(text, [this](std::string_view item) { AddOwned(String(item)); });
  });
}

String TStrings::Text() const {
  String out;
  for (int i = 0, n = Count(); i < n; ++i) {
    out += Get(i);
    out += "\r\n";
  }
  return out;
}

void TStrings::SetText(std::string_view text) {
  UnderUpdate(*this, [&] {
    Clear();
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
      std::size_t start = i;
      while (i < n && text[i] != '\r' && text[i] != '\n') ++i;
      AddOwned(String(text.substr(start, i - start)));
      if (i < n && text[i] == '\r') ++i;
      if (i < n && text[i] == '\n') ++i;
    }
  });
}

void TStrings::BeginUpdate() {
  if (FUpdateCount == 0) SetUpdateState(true);
  ++FUpdateCount;
}

void TStrings::EndUpdate() {
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

void TStrings::InsertOwned(int index, String&& s) { Insert(index, s); }

void TStrings::SetCapacity(int) {}

void TStrings::RaiseIndexError(int index) const {
  throw EStringListError(Format("List index out of bounds (%d)", {index}));
}

System::TClass TStringList::StaticClass() {
  static const System::TClassInfo info("TStringList", TStrings::StaticClass(), nullptr, {});
  return &info;
}

TStringList::TStringList() = default;

TStringList::~TStringList() = default;

String TStringList::Get(int index) const { return StringRef(index); }

void TStringList::Put(int index, const String& s) {
  CheckIndex(index, Size());
  FItems[static_cast<std::size_t>(index)].Text = s;
  Changed();
}

System::TObject* TStringList::GetObject(int index) const {
  CheckIndex(index, Size());
  return FItems[static_cast<std::size_t>(index)].Object;
}

void TStringList::PutObject(int index, System::TObject* obj) {
  CheckIndex(index, Size());
  FItems[static_cast<std::size_t>(index)].Object = obj;
  Changed();
}

void TStringList::Insert(int index, const String& s) { InsertOwned(index, String(s)); }

void TStringList::InsertOwned(int index, String&& s) {
  CheckIndex(index, Size() + 1);
  if (index == Size())
    FItems.emplace_back(std::move(s));  // the readers' case: one move, no shifting
  else
    FItems.emplace(FItems.begin() + index, std::move(s));
  Changed();
}

void TStringList::SetCapacity(int count) { FItems.reserve(static_cast<std::size_t>(count)); }

void TStringList::Delete(int index) {
  CheckIndex(index, Size());
  FItems.erase(FItems.begin() + index);
  Changed();
}

void TStringList::Clear() {
  if (FItems.empty()) return;
  FItems.clear();
  Changed();
}

void TStringList::SetUpdateState(bool updating) {
  if (updating) {
    FChangedInUpdate = false;
    return;
  }
  if (!FChangedInUpdate) return;
  FChangedInUpdate = false;
  if (OnChange) OnChange(this);
}

}  // namespace Classes
