/*
 * Compiles a resource script into a list of resources in memory, reading it one line at a time.
 * Each line becomes tokens, and the compiler hands them to one of two statement handlers,
 * depending on whether a version block is open. Statements add their resources at once, except for
 * strings: these are numbered as their lists are read and packed into blocks after the last line.
 * Duplicate checks, string numbers and icon numbers are shared by the whole run, so the order of
 * statements affects the numbering. The first error ends the run with an exception that carries a
 * file and a line.
 */
#include "Script.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <type_traits>

namespace Zvrc {

namespace fs = std::filesystem;
using namespace System;
using SysUtils::Format;

namespace {

// String identifiers are given out in blocks of 16 from the top of the 16-bit range downwards.
// 65520 is 16 * 4095, the first identifier of the highest block, and the 65536 strings allowed use
// up the range exactly, ending in block 0.
constexpr std::uint32_t FirstStringIdent = 65520;
constexpr std::size_t MaxStrings = 65536;

struct TWhere {
  String File;
  int Line = 0;
};

[[noreturn]] void Fail(const TWhere& at, const String& message) { throw TScriptError(at.File, at.Line, message); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || IsDigit(c); }

// Returns -1 for anything that is not a hex digit; callers test for a negative value.
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

String Quoted(const std::u16string& s) { return "\"" + SysUtils::Utf16ToUtf8(s) + "\""; }

enum class TTokenKind { Ident, Number, ResNumber, Text, Comma };

// Word is filled for everything but strings, and Text for strings alone, so an empty string is
// told from other tokens by its Kind.
struct TToken {
  TTokenKind Kind;
  String Word;          // identifier, number or "#NUMBER" as written
  std::u16string Text;  // a string's value
};

// Splits a single line. It keeps a view of the line and a reference to the position, so both must
// outlive it. With numericNames set, a # directly before a digit starts a resource number;
// otherwise a # at the start of a line always makes it a comment.
class TTokenizer {
 public:
  TTokenizer(std::string_view line, const TWhere& at, bool numericNames)
      : FLine(line), FAt(at), FNumericNames(numericNames) {}

  // No tokens for a blank or comment line.
  std::vector<TToken> Run() {
    SkipBlanks();
    // Only a # that comes first on the line opens a comment. One further on is an unexpected
    // character, unless it starts a resource number.
    if (FPos < FLine.size() && FLine[FPos] == '#' && !StartsResNumber()) return {};
    std::vector<TToken> tokens;
    for (SkipBlanks(); FPos < FLine.size(); SkipBlanks()) tokens.push_back(Next());
    return tokens;
  }

 private:
  void SkipBlanks() {
    while (FPos < FLine.size() && (FLine[FPos] == ' ' || FLine[FPos] == '\t' || FLine[FPos] == '\r')) ++FPos;
  }
  bool StartsResNumber() const {
    return FNumericNames && FPos + 1 < FLine.size() && FLine[FPos] == '#' && IsDigit(FLine[FPos + 1]);
  }
  String Word(std::size_t start) const { return String(FLine.substr(start, FPos - start)); }

  TToken Next() {
    char c = FLine[FPos];
    std::size_t start = FPos;
    if (c == ',') {
      ++FPos;
      return {TTokenKind::Comma, ",", {}};
    }
    if (c == '"') return {TTokenKind::Text, {}, ReadString()};
    if (StartsResNumber()) {
      // Takes letters as well as digits, so #12ab becomes one token that ParseNumber later refuses
      // whole, instead of a number followed by a stray word. It also lets #0x10 through, which
      // means 16.
      for (++FPos; FPos < FLine.size() && IsIdentChar(FLine[FPos]);) ++FPos;
      return {TTokenKind::ResNumber, Word(start), {}};
    }
    if (IsIdentStart(c) || IsDigit(c)) {
      while (FPos < FLine.size() && IsIdentChar(FLine[FPos])) ++FPos;
      return {IsDigit(c) ? TTokenKind::Number : TTokenKind::Ident, Word(start), {}};
    }
    // Without the cast a byte above 0x7F could be negative where char is signed, and it would not
    // print as two hex digits.
    unsigned char u = static_cast<unsigned char>(c);
    Fail(FAt, u > 0x20 && u < 0x7F ? Format("unexpected character '%s'", {String(1, c)})
                                   : Format("unexpected character 0x%.2x", {unsigned(u)}));
  }

  // Raw text is UTF-8; each escape is one UTF-16 code unit.
  std::u16string ReadString() {
    std::u16string out;
    String raw;
    auto flush = [&] {
      std::u16string units = SysUtils::Utf8ToUtf16(raw);
      if (SysUtils::Utf16ToUtf8(units) != raw) Fail(FAt, "a string is not valid UTF-8");
      out += units;
      raw.clear();
    };
    for (++FPos;;) {
      // The tokenizer sees one line, so a string cannot continue on the next.
      if (FPos >= FLine.size()) Fail(FAt, "a string has no closing quote");
      char c = FLine[FPos++];
      if (c == '"') break;
      if (c != '\\') {
        raw += c;
        continue;
      }
      // The text before the escape has to be appended first, or the escape would land ahead of it.
      flush();
      if (FPos >= FLine.size()) Fail(FAt, "a string has no closing quote");
      char e = FLine[FPos++];
      switch (e) {
        case '\\': out += u'\\'; break;
        case '"': out += u'"'; break;
        case 'r': out += u'\r'; break;
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        // Exactly two digits are read and they name a UTF-16 unit, not a UTF-8 byte: \xE9 is one
        // character, and \x41B is A followed by B.
        case 'x': out += HexUnit(2, "\\x"); break;
        case 'u': out += HexUnit(4, "\\u"); break;
        default: Fail(FAt, Format("unknown escape '\\%s' in a string", {String(1, e)}));
      }
    }
    flush();
    return out;
  }

  // Requires exactly the given number of digits and leaves FPos behind the last one. Callers ask
  // for at most four, so the value fits in 16 bits.
  char16_t HexUnit(int digits, const char* escape) {
    std::uint32_t v = 0;
    for (int i = 0; i < digits; ++i, ++FPos) {
      int d = FPos < FLine.size() ? HexValue(FLine[FPos]) : -1;
      if (d < 0) Fail(FAt, Format("%s takes %d hex digits", {escape, digits}));
      v = v << 4 | static_cast<std::uint32_t>(d);
    }
    return static_cast<char16_t>(v);
  }

  std::string_view FLine;
  const TWhere& FAt;
  bool FNumericNames;
  std::size_t FPos = 0;
};

// Accepts decimal, or hex after 0x. A leading zero does not mean octal, so 010 is 10, and a bare
// 0x fails because its x is read as a decimal digit.
std::uint32_t ParseNumber(const TToken& t, std::uint32_t max, const char* what, const TWhere& at) {
  std::string_view w = t.Word;
  unsigned base = 10;
  if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
    base = 16;
    w.remove_prefix(2);
  }
  std::uint64_t v = 0;
  bool ok = t.Kind == TTokenKind::Number && !w.empty();
  for (char c : w) {
    int d = base == 16 ? HexValue(c) : IsDigit(c) ? c - '0' : -1;
    // The limit is tested after each digit, so v never exceeds a 32-bit value before the next
    // multiplication and cannot overflow. With a max of 65535, the text 65536 fails at its last
    // digit: 6553 * 10 + 6.
    if (d < 0 || (v = v * base + static_cast<unsigned>(d)) > max) ok = false;
    if (!ok) break;
  }
  if (!ok) Fail(at, Format("%s must be a number from 0 to %u, not '%s'", {what, max, t.Word}));
  return static_cast<std::uint32_t>(v);
}

// Keywords match in either case, but a quoted word is a Text token and never matches.
bool Is(const TToken& t, const char* keyword) {
  return t.Kind == TTokenKind::Ident && SysUtils::SameText(t.Word, keyword);
}

// True when the tokens are of exactly these kinds.
bool Shape(const std::vector<TToken>& tokens, std::initializer_list<TTokenKind> kinds) {
  if (tokens.size() != kinds.size()) return false;
  std::size_t i = 0;
  for (TTokenKind k : kinds)
    if (tokens[i++].Kind != k) return false;
  return true;
}

// Several lines of a file; the last line need not end with a line feed, and
// a UTF-8 byte order mark is skipped.
std::vector<String> SplitLines(const TBytes& bytes) {
  String text(bytes.begin(), bytes.end());
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  std::vector<String> lines;
  std::size_t start = 0;
  // An empty file gives no lines, and a final line feed adds no blank one. A carriage return stays
  // at the end of its line, where the tokenizer skips it as a blank.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == String::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Low byte first, then a zero unit as terminator: the text A becomes 41 00 00 00.
TBytes Utf16Z(const std::u16string& s) {
  TBytes b;
  for (char16_t c : s) {
    b.push_back(static_cast<std::uint8_t>(c));
    b.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  b.push_back(0);
  b.push_back(0);
  return b;
}

// Collects the statements between VERSIONINFO and END. The flags are needed because the values
// alone cannot show whether a statement was already given.
struct TVersionBlock {
  int StartLine;
  TVersionInfo Info;
  bool HaveFile = false, HaveProduct = false, HaveLanguage = false;
  std::set<String> Keys;  // upper case
};

// Serves for one run: Run moves the result out, while the tables of names and the counters keep
// what they have gathered.
class TCompiler {
 public:
  TCompiler(const String& script, const std::vector<String>& includeDirs)
      : FScript(script), FScriptDir(fs::absolute(fs::path(script)).parent_path()) {
    for (const String& d : includeDirs) FIncludeDirs.emplace_back(d);
  }

  TCompiledScript Run() {
    TWhere at{FScript, 0};
    TBytes script = ReadInput(fs::absolute(fs::path(FScript)).lexically_normal(), at);
    std::vector<String> lines = SplitLines(script);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      at.Line = static_cast<int>(i + 1);
      std::vector<TToken> tokens = TTokenizer(lines[i], at, true).Run();
      if (tokens.empty()) continue;
      // An open version block takes each line until its END; ordinary statements are not
      // recognised inside it.
      if (FVersion)
        VersionStatement(tokens, at);
      else
        Statement(tokens, at);
    }
    // Reported at the opening line, since the position has by now moved to the end of the script.
    if (FVersion) Fail({FScript, FVersion->StartLine}, "VERSIONINFO has no END");
    AddStringBlocks();
    return std::move(FResult);
  }

 private:
  // The keywords are tested before names, so STRINGTABLE, VERSIONINFO and END cannot serve as
  // identifier names of resources.
  void Statement(const std::vector<TToken>& t, const TWhere& at) {
    if (Is(t[0], "STRINGTABLE")) {
      if (!Shape(t, {TTokenKind::Ident, TTokenKind::Text})) Fail(at, "STRINGTABLE takes one file name: STRINGTABLE \"unit.rsd\"");
      StringTable(t[1].Text, at);
      return;
    }
    if (Is(t[0], "VERSIONINFO")) {
      if (t.size() != 1) Fail(at, "VERSIONINFO stands alone on its line");
      if (FHaveVersion) Fail(at, "a second VERSIONINFO");
      // FVersion is emptied at END, so this separate flag is what remembers that a block was
      // already seen.
      FHaveVersion = true;
      FVersion = TVersionBlock{at.Line, {}, false, false, false, {}};
      return;
    }
    if (Is(t[0], "END")) Fail(at, "END without VERSIONINFO");
    if (t.size() < 2 || t[1].Kind != TTokenKind::Ident)
      Fail(at, "expected a statement: NAME TYPE \"file\", STRINGTABLE or VERSIONINFO");
    TResId name = ResourceName(t[0], at);
    const TToken& type = t[1];
    // The first kind is compared with itself, because ResourceName has already refused anything
    // but an identifier or a #NUMBER.
    bool oneFile = Shape(t, {t[0].Kind, TTokenKind::Ident, TTokenKind::Text});

    // This form holds its text in the script instead of naming a file. It has four tokens, so it
    // must be tried before the one-file check rejects it.
    if (Is(type, "RCDATA") && Shape(t, {t[0].Kind, TTokenKind::Ident, TTokenKind::Ident, TTokenKind::Text}) &&
        Is(t[2], "UTF16Z")) {
      Add(RT_RCDATA, name, Utf16Z(t[3].Text), at);
      return;
    }
    if (!oneFile) Fail(at, Format("%s takes one file name: NAME %s \"file\"", {type.Word, SysUtils::UpperCase(type.Word)}));
    const std::u16string& file = t[2].Text;
    if (Is(type, "BITMAP")) {
      Add(RT_BITMAP, name, Decode(file, at, [](TByteSpan b) { return DibFromBmpFile(b); }), at);
    } else if (Is(type, "ICON")) {
      // The group refers to its images by number, so the number passed in here must be the one the
      // first image gets below, and the images must be added in the order returned. The counter
      // runs on across ICON statements, which keeps their images apart.
      TIconResources icons = Decode(file, at, [this](TByteSpan b) { return IconResourcesFromIcoFile(b, FNextIconId); });
      for (TBytes& image : icons.Images) Add(RT_ICON, FNextIconId++, std::move(image), at);
      Add(RT_GROUP_ICON, name, std::move(icons.Group), at);
    } else if (Is(type, "RCDATA")) {
      Add(RT_RCDATA, name, ReadInput(Resolve(file, at), at), at);
    } else if (Is(type, "STRING") || Is(type, "VERSION") || Is(type, "GROUP_ICON")) {
      Fail(at, Format("the type %s is made by %s only", {SysUtils::UpperCase(type.Word),
                                                         Is(type, "STRING")    ? "STRINGTABLE"
                                                         : Is(type, "VERSION") ? "VERSIONINFO"
                                                                               : "ICON"}));
    } else {
      // Any other word becomes a type of its own, and the file's bytes go in unchanged.
      Add(TResId(type.Word), name, ReadInput(Resolve(file, at), at), at);
    }
  }

  TResId ResourceName(const TToken& t, const TWhere& at) {
    if (t.Kind == TTokenKind::Ident) return TResId(t.Word);
    if (t.Kind == TTokenKind::ResNumber) {
      // The # is cut off so that ParseNumber can handle the rest as a plain number. Its range
      // starts at 0, hence the separate test for zero.
      TToken digits{TTokenKind::Number, t.Word.substr(1), {}};
      std::uint32_t n = ParseNumber(digits, 65535, "a resource number", at);
      if (n == 0) Fail(at, "a resource number must be from 1 to 65535, not #0");
      return TResId(static_cast<int>(n));
    }
    Fail(at, "expected a resource name (an identifier or #NUMBER)");
  }

  template <class F>
  std::invoke_result_t<F, TByteSpan> Decode(const std::u16string& file, const TWhere& at, F decode) {
    fs::path path = Resolve(file, at);
    TBytes bytes = ReadInput(path, at);
    // Only a complaint about the file's content is caught and given the script position. Resolve
    // and ReadInput stay outside because they report their own errors through Fail.
    try {
      return decode(bytes);
    } catch (const SysUtils::EInvalidResource& e) {
      Fail(at, path.string() + ": " + e.Message());
    }
  }

  void Add(TResId type, TResId name, TBytes data, const TWhere& at) {
    // Type and name each count by number and by text, so a resource named 1 and one with a textual
    // name never collide. The tuple holds copies, which is why type and name can be moved away
    // further down.
    auto key = std::make_tuple(type.Id, type.Name, name.Id, name.Name);
    auto [it, added] = FLines.emplace(key, at.Line);
    if (!added)
      Fail(at, Format("the resource %s %s is already defined on line %d", {type.TypeText(), name.Text(), it->second}));
    FResult.Resources.push_back({std::move(type), std::move(name), std::move(data)});
  }

  void VersionStatement(const std::vector<TToken>& t, const TWhere& at) {
    TVersionBlock& v = *FVersion;
    using K = TTokenKind;
    if (Is(t[0], "END")) {
      if (t.size() != 1) Fail(at, "END stands alone on its line");
      TBytes block;
      try {
        block = WriteVersionInfo(v.Info);
      } catch (const SysUtils::EInvalidResource& e) {
        Fail(at, e.Message());
      }
      // This destroys the object v refers to, so v must not be used after it; block already holds
      // what is needed. It also returns Run to ordinary statements.
      FVersion.reset();
      // Windows expects the version resource under the number 1.
      Add(RT_VERSION, 1, std::move(block), at);
    } else if (Is(t[0], "FILEVERSION") || Is(t[0], "PRODUCTVERSION")) {
      bool file = Is(t[0], "FILEVERSION");
      String keyword = SysUtils::UpperCase(t[0].Word);
      if (!Shape(t, {K::Ident, K::Number, K::Comma, K::Number, K::Comma, K::Number, K::Comma, K::Number}))
        Fail(at, keyword + " takes four numbers: " + keyword + " 1,0,0,0");
      // The references pick the flag and the array of the statement at hand, so one body serves
      // both keywords.
      bool& seen = file ? v.HaveFile : v.HaveProduct;
      if (seen) Fail(at, "a second " + keyword);
      seen = true;
      std::array<std::uint16_t, 4>& version = file ? v.Info.FileVersion : v.Info.ProductVersion;
      // The numbers are tokens 1, 3, 5 and 7, with commas between them.
      for (int i = 0; i < 4; ++i)
        version[i] = static_cast<std::uint16_t>(ParseNumber(t[1 + 2 * i], 65535, "a version part", at));
    } else if (Is(t[0], "LANGUAGE")) {
      if (!Shape(t, {K::Ident, K::Number, K::Number}) && !Shape(t, {K::Ident, K::Number, K::Comma, K::Number}))
        Fail(at, "LANGUAGE takes a language and a code page: LANGUAGE 0x0409 1252");
      if (v.HaveLanguage) Fail(at, "a second LANGUAGE");
      v.HaveLanguage = true;
      v.Info.Language = static_cast<std::uint16_t>(ParseNumber(t[1], 65535, "the language", at));
      // The comma is optional, so the code page is token 2 or 3; back() finds it in both shapes.
      v.Info.CodePage = static_cast<std::uint16_t>(ParseNumber(t.back(), 65535, "the code page", at));
    } else if (Is(t[0], "VALUE")) {
      if (!Shape(t, {K::Ident, K::Text, K::Text}) && !Shape(t, {K::Ident, K::Text, K::Comma, K::Text}))
        Fail(at, "VALUE takes a name and a text: VALUE \"CompanyName\" \"Zarvo\"");
      const std::u16string& key = t[1].Text;
      const std::u16string& text = t.back().Text;
      if (key.empty()) Fail(at, "a VALUE has no name");
      // Version strings end at a zero character, so one inside the text would cut it short.
      if (key.find(u'\0') != std::u16string::npos || text.find(u'\0') != std::u16string::npos)
        Fail(at, "a VALUE cannot hold the character \\x00");
      String name = SysUtils::Utf16ToUtf8(key);
      // Names are compared in upper case, so CompanyName and COMPANYNAME count as the same value.
      if (!v.Keys.insert(SysUtils::UpperCase(name)).second) Fail(at, Format("a second VALUE %s", {Quoted(key)}));
      v.Info.Strings.emplace_back(name, SysUtils::Utf16ToUtf8(text));
    } else {
      Fail(at, Format("unknown VERSIONINFO statement '%s' (FILEVERSION, PRODUCTVERSION, LANGUAGE, VALUE or END)",
                      {t[0].Word}));
    }
  }

  // Reads one unit's list: a line with the unit's name, then one string a line. A missing file is
  // reported at the script line, and a mistake inside the list at its own line.
  void StringTable(const std::u16string& file, const TWhere& at) {
    fs::path path = Resolve(file, at);
    TWhere in{path.string(), 0};
    std::vector<String> lines = SplitLines(ReadInput(path, at));
    TUnitStrings unit;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      in.Line = static_cast<int>(i + 1);
      std::vector<TToken> t = TTokenizer(lines[i], in, false).Run();
      if (t.empty()) continue;
      if (unit.Unit.empty()) {
        if (!Shape(t, {TTokenKind::Ident, TTokenKind::Ident}) || !Is(t[0], "unit"))
          Fail(in, "a resource-string list starts with: unit NAME");
        unit.Unit = t[1].Word;
        auto [it, added] = FUnits.emplace(SysUtils::UpperCase(unit.Unit), in.File);
        if (!added) Fail(in, Format("the unit %s already has strings in %s", {unit.Unit, it->second}));
        continue;
      }
      if (!Shape(t, {TTokenKind::Ident, TTokenKind::Text})) Fail(in, "expected a resource string: IDENT \"text\"");
      const String& ident = t[0].Word;
      // Identifiers must be unique across all lists of the script, not just within their unit.
      auto [it, added] = FIdents.emplace(SysUtils::UpperCase(ident), Format("%s:%d", {in.File, in.Line}));
      if (!added) Fail(in, Format("the resource string %s is already declared at %s", {ident, it->second}));
      // A string block stores each length in 16 bits.
      if (t[1].Text.size() > 0xFFFF) Fail(in, "a resource string is longer than 65535 UTF-16 code units");
      if (FStringCount == MaxStrings) Fail(in, Format("more than %u resource strings", {unsigned(MaxStrings)}));
      std::uint32_t block = static_cast<std::uint32_t>(FStringCount / 16);
      std::uint32_t slot = static_cast<std::uint32_t>(FStringCount % 16);
      // The first string gets 65520 and the sixteenth 65535. The seventeenth has block 1 and slot
      // 0, which gives 65520 - 16 = 65504.
      unit.Strings.push_back({ident, t[1].Text, FirstStringIdent - 16 * block + slot});
      ++FStringCount;
    }
    // Catches a list with nothing but blanks and comments. A unit line without strings is accepted
    // and gives an empty unit.
    if (unit.Unit.empty()) Fail(in, "a resource-string list starts with: unit NAME");
    FResult.Units.push_back(std::move(unit));
  }

  // Runs after the last line because a block can hold strings from several lists. Unused slots
  // stay empty strings. The blocks skip Add and its duplicate check, as Statement lets no script
  // define a STRING resource itself.
  void AddStringBlocks() {
    std::map<std::uint32_t, std::array<std::u16string, 16>, std::greater<>> blocks;
    for (const TUnitStrings& u : FResult.Units)
      for (const TResString& s : u.Strings) blocks[StringBlockOf(s.Identifier)][s.Identifier % 16] = s.Text;
    for (const auto& [number, strings] : blocks)
      FResult.Resources.push_back({RT_STRING, static_cast<int>(number), WriteStringBlock(strings)});
  }

  // Tries the script's folder first, then the include folders in the order given, and takes the
  // first regular file. An absolute name is tried only as it stands.
  fs::path Resolve(const std::u16string& name, const TWhere& at) {
    if (name.empty()) Fail(at, "an empty file name");
    fs::path rel(SysUtils::Utf16ToUtf8(name));
    std::vector<fs::path> candidates;
    if (rel.is_absolute()) {
      candidates.push_back(rel);
    } else {
      candidates.push_back(FScriptDir / rel);
      for (const fs::path& d : FIncludeDirs) candidates.push_back(d / rel);
    }
    for (const fs::path& c : candidates) {
      // With an error code, a candidate that cannot be examined is passed over instead of throwing
      // and ending the search.
      std::error_code ec;
      if (fs::is_regular_file(c, ec)) return fs::absolute(c).lexically_normal();
    }
    Fail(at, Format(rel.is_absolute() ? "cannot find %s" : "cannot find %s beside the script or in the include folders",
                    {Quoted(name)}));
  }

  TBytes ReadInput(const fs::path& path, const TWhere& at) {
    std::ifstream f(path, std::ios::binary);
    if (!f) Fail(at, Format("cannot read %s: %s", {path.string(), String(std::strerror(errno))}));
    TBytes bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    if (f.bad()) Fail(at, Format("cannot read %s", {path.string()}));
    String p = path.string();
    // Lists each file once, in the order of first reading, which puts the script itself at the
    // front. Resolve normalises its paths, so different spellings such as a/../b and b give one
    // entry.
    if (std::find(FResult.Inputs.begin(), FResult.Inputs.end(), p) == FResult.Inputs.end()) FResult.Inputs.push_back(p);
    return bytes;
  }

  String FScript;
  fs::path FScriptDir;
  std::vector<fs::path> FIncludeDirs;
  TCompiledScript FResult;
  std::map<std::tuple<std::uint16_t, String, std::uint16_t, String>, int> FLines;
  std::optional<TVersionBlock> FVersion;
  bool FHaveVersion = false;
  std::uint16_t FNextIconId = 1;
  std::map<String, String> FUnits;   // upper-case unit -> its list
  std::map<String, String> FIdents;  // upper-case identifier -> where declared
  std::size_t FStringCount = 0;
};

}  // namespace

// Each call builds a new compiler, so no numbers or names carry over from one script to the next.
TCompiledScript CompileScript(const String& script, const std::vector<String>& includeDirs) {
  return TCompiler(script, includeDirs).Run();
}

}  // namespace Zvrc
