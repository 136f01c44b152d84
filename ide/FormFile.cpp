#include "ide/FormFile.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ide/FormItemPath.h"
#include "ide/FormNames.h"
#include "rtl/UpdateScope.h"

namespace Ide {

using Classes::TCollection;
using Classes::TCollectionItem;
using Classes::TComponent;
using System::TClass;
using System::TObject;
using System::TPropInfo;
using System::TTypeInfo;
using System::TTypeKind;
using SysUtils::Excerpt;
using SysUtils::Format;
using SysUtils::IntToStr;
using SysUtils::SameText;

EFormFileError::~EFormFileError() = default;

const char* EFormFileError::ClassName() const { return "EFormFileError"; }

namespace {

// Keeps the reader's recursion (item in collection in item ...) bounded on
// hostile text; the writer holds to it so that what it writes reads back. An
// empty collection one level further down is fine: it holds nothing to read.
constexpr int kMaxItemDepth = 16;

[[noreturn]] void Fail(int line, const String& message) {
  throw EFormFileError(Format("line %d: %s", {line, message}));
}

String TooDeepMessage() { return Format("items nest deeper than %d collections", {kMaxItemDepth}); }

// Runs a class's own code (constructor, setter, getter) so that the errors it
// raises name the line of the text that made it run.
template <class F>
void Guard(int line, F&& f) {
  try {
    f();
  } catch (const EFormFileError&) {
    throw;
  } catch (const SysUtils::Exception& e) {
    Fail(line, e.Message());
  }
}

// The tokenizer's classes of bytes, one table look-up each.
enum : unsigned char { kBlank = 1, kIdentStart = 2, kDigit = 4 };

constexpr std::array<unsigned char, 256> MakeCharClasses() {
  std::array<unsigned char, 256> classes{};
  for (unsigned char c : {' ', '\t', '\r', '\n'}) classes[c] = kBlank;
  for (int c = 'A'; c <= 'Z'; ++c) classes[static_cast<std::size_t>(c)] = kIdentStart;
  for (int c = 'a'; c <= 'z'; ++c) classes[static_cast<std::size_t>(c)] = kIdentStart;
  classes['_'] = kIdentStart;
  for (int c = '0'; c <= '9'; ++c) classes[static_cast<std::size_t>(c)] = kDigit;
  return classes;
}
constexpr std::array<unsigned char, 256> kCharClasses = MakeCharClasses();

bool Is(char c, unsigned char classes) { return (kCharClasses[static_cast<unsigned char>(c)] & classes) != 0; }
bool IsIdentStart(char c) { return Is(c, kIdentStart); }
bool IsDigit(char c) { return Is(c, kDigit); }

void AppendQuoted(String& out, std::string_view s) {
  if (s.empty()) {
    out += "''";
    return;
  }
  bool quoted = false;
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if ((c >= 32 && c <= 126) || c >= 128) {
      if (!quoted) out += '\'';
      quoted = true;
      // The run up to the next quote or control byte goes in as it is.
      std::size_t run = i;
      while (run < s.size() && s[run] != '\'') {
        auto r = static_cast<unsigned char>(s[run]);
        if (r < 32 || r == 127) break;
        ++run;
      }
      out.append(s, i, run - i);
      if (run < s.size() && s[run] == '\'') {
        out += "''";
        ++run;
      }
      i = run;
    } else {
      if (quoted) out += '\'';
      quoted = false;
      out += '#';
      out += IntToStr(c);
      ++i;
    }
  }
  if (quoted) out += '\'';
}

String QuoteString(std::string_view s) {
  String out;
  AppendQuoted(out, s);
  return out;
}

// The Name property of a component is not a property in the text: the name
// heads the object.
bool IsComponentName(const TObject& obj, std::string_view prop) {
  return obj.Is<TComponent>() && SameIdent(prop, "Name");
}


// ---- Property plans ---------------------------------------------------------

// The properties of a class that the text can hold, in class-record order:
// those that a descendant does not declare again (the descendant's record
// is the one read and written), without a component's Name (it heads the
// object). No two of them have the same name, letter case ignored.
struct TPlannedProp {
  const TPropInfo* Prop;
  const TTypeInfo* Type;
};
using TPlan = std::vector<TPlannedProp>;

// The plans of the classes met in one read or write, each worked out once:
// class records do not change while a program runs.
class TPlans {
 public:
  const TPlan& Of(TClass cls) {
    if (cls != FLastClass) {
      auto [it, added] = FPlans.try_emplace(cls);
      if (added) it->second = Build(cls);
      FLastClass = cls;
      FLast = &it->second;
    }
    return *FLast;
  }

 private:
  static TPlan Build(TClass cls) {
    bool component = IsComponentClass(cls);
    TPlan plan;
    for (const TPropInfo* p : cls->AllProps())
      if (cls->FindProp(p->Name) == p && !(component && SameIdent(p->Name, "Name")))
        plan.push_back({p, p->PropType()});
    return plan;
  }

  std::unordered_map<TClass, TPlan> FPlans;
  TClass FLastClass = nullptr;
  const TPlan* FLast = nullptr;
};

// ---- Writer -----------------------------------------------------------------

class TWriter {
 public:
  explicit TWriter(const TComponent& root) : FRoot(root) {}

  String Write() {
    Object(0, FRoot.Name(), "TForm");
    for (int i = 0; i < FRoot.ComponentCount(); ++i) Block(*FRoot.Components(i), 2);
    Line(0, "end");
    return std::move(FOut);
  }

  String WriteObjects(const std::vector<const TComponent*>& components) {
    for (const TComponent* c : components) Block(*c, 0);
    return std::move(FOut);
  }

 private:
  void Block(const TComponent& c, int indent) {
    Object(indent, c.Name(), c.ClassName());
    Properties(c, indent + 2, 0);
    if (c.HasDesignPlace() && !HasPlaceProperty(c.ClassType())) {
      Assign(indent + 2, "Left");
      AppendInteger(c.DesignLeft());
      FOut += '\n';
      Assign(indent + 2, "Top");
      AppendInteger(c.DesignTop());
      FOut += '\n';
    }
    Line(indent, "end");
  }

  void Object(int indent, const String& name, std::string_view className) {
    FOut.append(static_cast<std::size_t>(indent), ' ');
    FOut += "object ";
    if (!name.empty()) {
      FOut += name;
      FOut += ": ";
    }
    FOut += className;
    FOut += '\n';
  }

  void Line(int indent, std::string_view text) {
    FOut.append(static_cast<std::size_t>(indent), ' ');
    FOut += text;
    FOut += '\n';
  }

  // "NAME = ", the value to follow.
  void Assign(int indent, const String& name) {
    FOut.append(static_cast<std::size_t>(indent), ' ');
    FOut += name;
    FOut += " = ";
  }

  void AppendInteger(std::int64_t value) {
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    FOut.append(digits, end);
  }

  void Properties(const TObject& obj, int indent, int depth) {
    for (const TPlannedProp& planned : FPlans.Of(obj.ClassType())) {
      const TPropInfo* p = planned.Prop;
      const TTypeInfo* type = planned.Type;
      switch (type->Kind) {
        case TTypeKind::tkInteger:
          if (p->GetOrd && p->SetOrd) {
            std::int64_t value = p->GetOrd(&obj);
            Assign(indent, p->Name);
            AppendInteger(value);
            FOut += '\n';
          }
          break;
        case TTypeKind::tkEnumeration:
          if (p->GetOrd && p->SetOrd) {
            std::int64_t ord = p->GetOrd(&obj);
            if (ord >= 0 && ord < static_cast<std::int64_t>(type->EnumNames.size())) {
              Assign(indent, p->Name);
              FOut += type->EnumNames[static_cast<std::size_t>(ord)];
              FOut += '\n';
            }
          }
          break;
        case TTypeKind::tkString:
          if (p->GetStr && p->SetStr) {
            String value = p->GetStr(&obj);
            Assign(indent, p->Name);
            AppendQuoted(FOut, value);
            FOut += '\n';
          }
          break;
        case TTypeKind::tkClass:
          if (p->GetObj) ObjectProperty(*p, *type, p->GetObj(&obj), indent, depth);
          break;
      }
    }
  }

  void ObjectProperty(const TPropInfo& p, const TTypeInfo& type, TObject* value, int indent, int depth) {
    if (auto* collection = System::As<TCollection>(value)) {
      Collection(p.Name, *collection, indent, depth + 1);
      return;
    }
    if (!p.SetObj || !IsComponentClass(type.ClassType)) return;
    if (!value) {
      Assign(indent, p.Name);
      FOut += "nil\n";
      return;
    }
    auto* target = System::As<TComponent>(value);
    if (target && target->Owner() == &FRoot && !target->Name().empty()) {
      Assign(indent, p.Name);
      FOut += target->Name();
      FOut += '\n';
    }
  }

  void Collection(const String& name, const TCollection& collection, int indent, int depth) {
    int count = collection.Count();
    if (count == 0) {
      Assign(indent, name);
      FOut += "<>\n";
      return;
    }
    if (depth > kMaxItemDepth) throw EFormFileError(TooDeepMessage());
    Assign(indent, name);
    FOut += "<\n";
    for (int i = 0; i < count; ++i) {
      Line(indent + 2, "item");
      Properties(*collection.Items(i), indent + 4, depth);
      Line(indent + 2, i + 1 == count ? "end>" : "end");
    }
  }

  const TComponent& FRoot;
  TPlans FPlans;
  String FOut;
};

// ---- Tokenizer --------------------------------------------------------------

enum class TTokenKind { Eof, Ident, Integer, String, Symbol };

// Identifiers, integers and symbols view the text; a string's value is
// the lexer's, valid until the next token.
struct TToken {
  TTokenKind Kind = TTokenKind::Eof;
  std::string_view Text;  // an identifier, an integer's digits with sign, a string's value, a symbol
  int Line = 1;
};

class TLexer {
 public:
  explicit TLexer(std::string_view text) : FPos(text.data()), FEnd(text.data() + text.size()) {}

  // The value of the current string token.
  const String& Value() const { return FValue; }

  // Reads the next token into t, in place: a token returned by value and
  // copied over the current one costs more than the scanning. Works on local
  // copies of the position and the line, which stay in registers.
  void Next(TToken& t) {
    const char* p = FPos;
    const char* const end = FEnd;
    int line = FLine;
    for (; p != end && Is(*p, kBlank); ++p)
      if (*p == '\n') ++line;
    FLine = line;
    FPos = p;
    if (p == end) {
      // The end is reported where the last token was, not on a trailing
      // empty line that nobody sees in an editor.
      t.Kind = TTokenKind::Eof;
      t.Text = std::string_view();
      t.Line = FLastLine;
      return;
    }
    t.Line = FLastLine = line;
    const char* start = p;
    char c = *p;
    if (IsIdentStart(c)) {
      t.Kind = TTokenKind::Ident;
      do ++p;
      while (p != end && Is(*p, kIdentStart | kDigit));
    } else if (IsDigit(c) || c == '+' || c == '-') {
      t.Kind = TTokenKind::Integer;
      do ++p;
      while (p != end && IsDigit(*p));
      if (!IsDigit(p[-1])) Fail(line, Format("expected digits after %s", {std::string_view(start, 1)}));
    } else if (c == '\'' || c == '#') {
      t.Kind = TTokenKind::String;
      StringValue(line);
      t.Text = FValue;
      return;
    } else if (c == ':' || c == '=' || c == '<' || c == '>') {
      t.Kind = TTokenKind::Symbol;
      ++p;
    } else {
      // Only printable ASCII is shown as itself: a stray byte of a broken
      // UTF-8 sequence would break the message too.
      auto byte = static_cast<unsigned char>(c);
      String shown = byte < 127 ? QuoteString(std::string_view(&c, 1)) : "#" + IntToStr(byte);
      Fail(line, "unexpected character " + shown);
    }
    t.Text = std::string_view(start, static_cast<std::size_t>(p - start));
    FPos = p;
  }

 private:
  // From FPos, at a ' or #, to the end of the string.
  void StringValue(int line) {
    const char* p = FPos;
    const char* const end = FEnd;
    FValue.clear();
    while (p != end && (*p == '\'' || *p == '#')) {
      if (*p++ == '#') {
        if (p == end || !IsDigit(*p)) Fail(line, "expected a character code after #");
        int code = 0;
        while (p != end && IsDigit(*p)) {
          code = code * 10 + (*p++ - '0');
          if (code > 255) Fail(line, "character code beyond #255");
        }
        FValue += static_cast<char>(code);
        continue;
      }
      for (;;) {
        const char* run = p;
        while (run != end && *run != '\'' && *run != '\n' && *run != '\r') ++run;
        FValue.append(p, static_cast<std::size_t>(run - p));
        p = run;
        if (p == end || *p != '\'') Fail(line, "unterminated string");
        ++p;
        if (p == end || *p != '\'') break;
        FValue += '\'';
        ++p;
      }
    }
    FPos = p;
  }

  const char* FPos;
  const char* FEnd;
  int FLine = 1;
  int FLastLine = 1;
  String FValue;
};

// ---- Reader -----------------------------------------------------------------

struct TFixup {
  TComponent* Component;
  TItemPath Path;
  const TPropInfo* Prop;
  String Name;  // empty for nil
  int Line;
};

class TReader {
 public:
  using TResolve = std::function<TClass(const String&)>;

  TReader(std::string_view text, TComponent& root, const TResolve& resolve, const TObjectReading* objects = nullptr)
      : FLexer(text), FRoot(root), FResolve(resolve), FObjects(objects) {}

  // Object blocks one after the other, or a whole form file whose root
  // line is passed over (its class TForm, or an object next).
  std::vector<TComponent*> ReadObjects() {
    Advance();
    if (!AtKeyword("object")) Unexpected("object");
    TToken first = FTok;
    TLexer start = FLexer;
    Advance();
    THeader header = Header();
    if (SameIdent(header.ClassName, "TForm") || AtKeyword("object")) {
      while (!AtKeyword("end")) {
        if (!AtKeyword("object")) Unexpected("object or end");
        Component();
      }
      Advance();
    } else {
      FTok = first;
      FLexer = start;
      while (FTok.Kind != TTokenKind::Eof) {
        if (!AtKeyword("object")) Unexpected("object");
        Component();
      }
    }
    if (FTok.Kind != TTokenKind::Eof) Unexpected("the end of the text");
    for (const TFixup& f : FFixups) Resolve(f);
    return std::move(FRead);
  }

  void Read() {
    Advance();
    if (!AtKeyword("object")) Unexpected("object");
    int line = FTok.Line;
    Advance();
    THeader header = Header();
    Guard(line, [&] { FRoot.SetName(String(header.Name)); });
    while (!AtKeyword("end")) {
      if (!AtKeyword("object")) Unexpected("object or end");
      Component();
    }
    Advance();
    if (FTok.Kind != TTokenKind::Eof) Unexpected("the end of the text");
    for (const TFixup& f : FFixups) Resolve(f);
  }

 private:
  void Advance() { FLexer.Next(FTok); }

  bool AtKeyword(std::string_view keyword) const {
    return FTok.Kind == TTokenKind::Ident && SameIdent(FTok.Text, keyword);
  }
  bool AtSymbol(char symbol) const { return FTok.Kind == TTokenKind::Symbol && FTok.Text[0] == symbol; }

  // The token as an error shows it: an identifier or an integer of the text
  // as an excerpt, so that a text of one huge token gives a short message.
  String Found() const {
    switch (FTok.Kind) {
      case TTokenKind::Eof:
        return "the end of the text";
      case TTokenKind::String:
        return "a string";
      case TTokenKind::Symbol:
        return "'" + String(FTok.Text) + "'";
      case TTokenKind::Ident:
      case TTokenKind::Integer:
        break;
    }
    return Excerpt(FTok.Text);
  }

  [[noreturn]] void Unexpected(const String& expected) const {
    Fail(FTok.Line, Format("expected %s, found %s", {expected, Found()}));
  }

  [[noreturn]] void Mismatch(const String& what, const String& needed) const {
    Fail(FTok.Line, Format("%s needs %s, not %s", {what, needed, Found()}));
  }

  // How errors about a property name it: "CLASS.PROPERTY".
  static String What(TClass cls, const TPropInfo& p) { return Format("%s.%s", {cls->Name, p.Name}); }

  // The identifier, a view of the text.
  std::string_view Ident(const char* what) {
    if (FTok.Kind != TTokenKind::Ident) Unexpected(what);
    std::string_view text = FTok.Text;
    Advance();
    return text;
  }

  struct THeader {
    std::string_view Name;
    std::string_view ClassName;
  };

  // NAME: CLASS, or just CLASS for an object without a name.
  THeader Header() {
    std::string_view first = Ident("a name");
    if (!AtSymbol(':')) return {std::string_view(), first};
    Advance();
    return {first, Ident("a class name")};
  }

  [[noreturn]] void CannotCreate(int line) const {
    Fail(line, Format("class %s cannot be created", {Excerpt(FClassName)}));
  }

  void Component() {
    int line = FTok.Line;
    Advance();
    THeader header = Header();
    FClassName.assign(header.ClassName);
    TClass cls = FResolve(FClassName);
    if (!cls) Fail(line, Format("class %s is not installed", {Excerpt(FClassName)}));
    FName.assign(header.Name);
    TComponent* component = FObjects && FObjects->Existing ? FObjects->Existing(FName) : nullptr;
    if (component) {
      if (component->ClassType() != cls)
        Fail(line, Format("%s is a %s, not a %s", {Excerpt(FName), component->ClassName(), cls->Name}));
    } else {
      if (!cls->Create) CannotCreate(line);
      Guard(line, [&] { component = cls->Create(&FRoot); });
      if (!component) CannotCreate(line);
      Guard(line, [&] {
        component->SetDesigning(true);
        component->SetName(FName);
      });
    }
    FComponent = component;
    FRead.push_back(component);
    std::size_t next = 0;
    while (!AtKeyword("end")) {
      if (AtKeyword("object")) Fail(FTok.Line, "an object inside an object");
      Property(*component, next, 0);
    }
    Advance();
  }

  // The planned property `name` of obj. Text as written gives the
  // properties in plan order: `next`, where the last one found was followed,
  // is tried first.
  const TPlannedProp& FindProperty(const TObject& obj, std::string_view name, std::size_t& next, int line) {
    TClass cls = obj.ClassType();
    const TPlan& plan = FPlans.Of(cls);
    if (next < plan.size() && SameIdent(plan[next].Prop->Name, name)) return plan[next++];
    for (std::size_t i = 0; i < plan.size(); ++i)
      if (SameIdent(plan[i].Prop->Name, name)) {
        next = i + 1;
        return plan[i];
      }
    if (IsComponentName(obj, name)) Fail(line, "a component's name belongs on its object line");
    Fail(line, Format("%s has no property %s", {cls->Name, Excerpt(name)}));
  }

  void Property(TObject& obj, std::size_t& next, int depth) {
    int line = FTok.Line;
    std::string_view name = Ident("a property or end");
    if (!AtSymbol('=')) Unexpected("=");
    Advance();
    if (&obj == FComponent && IsPlaceName(name) && !HasPlaceProperty(obj.ClassType())) {
      if (FTok.Kind != TTokenKind::Integer) Mismatch(String(name), "an integer");
      int value = 0;
      Guard(line, [&] { value = static_cast<int>(SysUtils::StrToInt(FTok.Text)); });
      bool left = SameIdent(name, "Left");
      FComponent->SetDesignPlace(left ? value : FComponent->DesignLeft(), left ? FComponent->DesignTop() : value);
      Advance();
      return;
    }
    const TPlannedProp& planned = FindProperty(obj, name, next, line);
    const TPropInfo* p = planned.Prop;
    TClass cls = obj.ClassType();
    switch (planned.Type->Kind) {
      case TTypeKind::tkInteger:
        if (!p->SetOrd) Fail(line, What(cls, *p) + " is read-only");
        if (FTok.Kind != TTokenKind::Integer) Mismatch(What(cls, *p), "an integer");
        Guard(line, [&] { p->SetOrd(&obj, SysUtils::StrToInt(FTok.Text)); });
        break;
      case TTypeKind::tkEnumeration:
        if (!p->SetOrd) Fail(line, What(cls, *p) + " is read-only");
        Enumeration(obj, cls, *p, *planned.Type);
        break;
      case TTypeKind::tkString:
        if (!p->SetStr) Fail(line, What(cls, *p) + " is read-only");
        if (FTok.Kind != TTokenKind::String) Mismatch(What(cls, *p), "a string");
        Guard(line, [&] { p->SetStr(&obj, FLexer.Value()); });
        break;
      case TTypeKind::tkClass:
        ObjectProperty(obj, cls, *p, *planned.Type, depth);
        return;
    }
    Advance();
  }

  void Enumeration(TObject& obj, TClass cls, const TPropInfo& p, const TTypeInfo& type) {
    if (FTok.Kind == TTokenKind::Ident)
      for (std::size_t i = 0; i < type.EnumNames.size(); ++i)
        if (SameIdent(FTok.Text, type.EnumNames[i])) {
          Guard(FTok.Line, [&] { p.SetOrd(&obj, static_cast<std::int64_t>(i)); });
          return;
        }
    String names;
    for (std::size_t i = 0; i < type.EnumNames.size(); ++i) names += (i ? ", " : "") + type.EnumNames[i];
    Mismatch(What(cls, p), "one of " + names);
  }

  void ObjectProperty(TObject& obj, TClass cls, const TPropInfo& p, const TTypeInfo& type, int depth) {
    int line = FTok.Line;
    TObject* value = nullptr;
    if (p.GetObj) Guard(line, [&] { value = p.GetObj(&obj); });
    if (auto* collection = System::As<TCollection>(value)) {
      if (!AtSymbol('<')) Mismatch(What(cls, p), "a collection");
      Advance();
      Guard(line, [&] {
        Classes::UnderUpdate(*collection, [&] {
          collection->Clear();
          Items(p, *collection, depth + 1);
        });
      });
      Advance();
      return;
    }
    if (!p.SetObj) Fail(line, What(cls, p) + " is read-only");
    if (!IsComponentClass(type.ClassType)) Fail(line, What(cls, p) + " cannot be read from a form file");
    if (FTok.Kind != TTokenKind::Ident) Mismatch(What(cls, p), "a component name or nil");
    FFixups.push_back({FComponent, FPath, &p, SameIdent(FTok.Text, "nil") ? String() : String(FTok.Text), line});
    Advance();
  }

  void Items(const TPropInfo& p, TCollection& collection, int depth) {
    while (!AtSymbol('>')) {
      if (!AtKeyword("item")) Unexpected("item or '>'");
      int line = FTok.Line;
      if (depth > kMaxItemDepth) Fail(line, TooDeepMessage());
      Advance();
      TCollectionItem* item = nullptr;
      Guard(line, [&] { item = collection.Add(); });
      FPath.push_back({&p, &collection, item->ID(), item->ClassType()});
      std::size_t next = 0;
      while (!AtKeyword("end")) Property(*item, next, depth);
      FPath.pop_back();
      Advance();
    }
  }

  void Resolve(const TFixup& f) {
    TComponent* target = nullptr;
    if (!f.Name.empty()) {
      target = FRoot.FindComponent(f.Name);
      if (!target && FObjects && FObjects->ResolveReference) {
        target = FObjects->ResolveReference(f.Name, f.Prop->PropType()->ClassType);
        Guard(f.Line, [&] {
          if (TObject* holder = ItemHolder(f.Component, f.Path)) f.Prop->SetObj(holder, target);
        });
        return;
      }
      if (!target) Fail(f.Line, Format("there is no component %s", {Excerpt(f.Name)}));
      TClass wanted = f.Prop->PropType()->ClassType;
      if (!target->InheritsFrom(wanted))
        Fail(f.Line, Format("%s is a %s, not a %s", {Excerpt(target->Name()), target->ClassName(), wanted->Name}));
    }
    Guard(f.Line, [&] {
      if (TObject* holder = ItemHolder(f.Component, f.Path)) f.Prop->SetObj(holder, target);
    });
  }

  TLexer FLexer;
  TToken FTok;
  TComponent& FRoot;
  const TResolve& FResolve;
  const TObjectReading* FObjects;
  std::vector<TComponent*> FRead;
  TPlans FPlans;
  // The class and the name of the object being read, kept to reuse their
  // memory from one object to the next.
  String FClassName;
  String FName;
  TComponent* FComponent = nullptr;
  std::vector<TItemStep> FPath;
  std::vector<TFixup> FFixups;
};

}  // namespace

String WriteFormFile(const TComponent& root) { return TWriter(root).Write(); }

String WriteFormObjects(const TComponent& root, const std::vector<const TComponent*>& components) {
  return TWriter(root).WriteObjects(components);
}

std::vector<TComponent*> ReadFormObjects(const String& text, TComponent& root, const TObjectReading& how) {
  return TReader(text, root, how.ResolveClass, &how).ReadObjects();
}

void ReadFormFile(const String& text, TComponent& root,
                  const std::function<TClass(const String& className)>& resolveClass) {
  TReader(text, root, resolveClass).Read();
}

}  // namespace Ide
