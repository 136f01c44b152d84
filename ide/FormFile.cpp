#include "ide/FormFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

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

bool IsComponentClass(TClass cls) { return cls && cls->InheritsFrom(TComponent::StaticClass()); }

bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

String QuoteString(std::string_view s) {
  if (s.empty()) return "''";
  String out;
  bool quoted = false;
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    if ((c >= 32 && c <= 126) || c >= 128) {
      if (!quoted) out += '\'';
      quoted = true;
      out += ch;
      if (ch == '\'') out += '\'';
    } else {
      if (quoted) out += '\'';
      quoted = false;
      out += '#';
      out += IntToStr(c);
    }
  }
  if (quoted) out += '\'';
  return out;
}

// The Name property of a component is not a property in the text: the name
// heads the object.
bool IsComponentName(const TObject& obj, const String& prop) { return obj.Is<TComponent>() && SameText(prop, "Name"); }

// ---- Writer -----------------------------------------------------------------

class TWriter {
 public:
  explicit TWriter(const TComponent& root) : FRoot(root) {}

  String Write() {
    Line(0, "object " + Header(FRoot.Name(), "TForm"));
    for (int i = 0; i < FRoot.ComponentCount(); ++i) {
      const TComponent* c = FRoot.Components(i);
      Line(2, "object " + Header(c->Name(), c->ClassName()));
      Properties(*c, 4, 0);
      Line(2, "end");
    }
    Line(0, "end");
    return std::move(FOut);
  }

 private:
  static String Header(const String& name, const String& className) {
    return name.empty() ? className : name + ": " + className;
  }

  void Line(int indent, const String& text) {
    FOut.append(static_cast<std::size_t>(indent), ' ');
    FOut += text;
    FOut += '\n';
  }

  void Properties(const TObject& obj, int indent, int depth) {
    TClass cls = obj.ClassType();
    for (const TPropInfo* p : cls->AllProps()) {
      // A property that a descendant declares again is read through the
      // descendant's record; writing the hidden one too would give it twice.
      if (cls->FindProp(p->Name) != p || IsComponentName(obj, p->Name)) continue;
      const TTypeInfo* type = p->PropType();
      switch (type->Kind) {
        case TTypeKind::tkInteger:
          if (p->GetOrd && p->SetOrd) Line(indent, p->Name + " = " + IntToStr(p->GetOrd(&obj)));
          break;
        case TTypeKind::tkEnumeration:
          if (p->GetOrd && p->SetOrd) {
            std::int64_t ord = p->GetOrd(&obj);
            if (ord >= 0 && ord < static_cast<std::int64_t>(type->EnumNames.size()))
              Line(indent, p->Name + " = " + type->EnumNames[static_cast<std::size_t>(ord)]);
          }
          break;
        case TTypeKind::tkString:
          if (p->GetStr && p->SetStr) Line(indent, p->Name + " = " + QuoteString(p->GetStr(&obj)));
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
      Line(indent, p.Name + " = nil");
      return;
    }
    auto* target = System::As<TComponent>(value);
    if (target && target->Owner() == &FRoot && !target->Name().empty()) Line(indent, p.Name + " = " + target->Name());
  }

  void Collection(const String& name, const TCollection& collection, int indent, int depth) {
    int count = collection.Count();
    if (count == 0) {
      Line(indent, name + " = <>");
      return;
    }
    if (depth > kMaxItemDepth) throw EFormFileError(TooDeepMessage());
    Line(indent, name + " = <");
    for (int i = 0; i < count; ++i) {
      Line(indent + 2, "item");
      Properties(*collection.Items(i), indent + 4, depth);
      Line(indent + 2, i + 1 == count ? "end>" : "end");
    }
  }

  const TComponent& FRoot;
  String FOut;
};

// ---- Tokenizer --------------------------------------------------------------

enum class TTokenKind { Eof, Ident, Integer, String, Symbol };

struct TToken {
  TTokenKind Kind = TTokenKind::Eof;
  String Text;  // an identifier, an integer's digits with sign, a string's value, a symbol
  int Line = 1;
};

class TLexer {
 public:
  explicit TLexer(std::string_view text) : FText(text) {}

  TToken Next() {
    SkipBlanks();
    TToken t;
    if (FPos == FText.size()) {
      // The end is reported where the last token was, not on a trailing
      // empty line that nobody sees in an editor.
      t.Line = FLastLine;
      return t;
    }
    t.Line = FLastLine = FLine;
    char c = FText[FPos];
    if (IsIdentStart(c)) {
      t.Kind = TTokenKind::Ident;
      std::size_t start = FPos;
      while (FPos < FText.size() && (IsIdentStart(FText[FPos]) || IsDigit(FText[FPos]))) ++FPos;
      t.Text = String(FText.substr(start, FPos - start));
    } else if (IsDigit(c) || c == '+' || c == '-') {
      t.Kind = TTokenKind::Integer;
      std::size_t start = FPos++;
      while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
      t.Text = String(FText.substr(start, FPos - start));
      if (!IsDigit(t.Text.back())) Fail(t.Line, Format("expected digits after %s", {t.Text}));
    } else if (c == '\'' || c == '#') {
      t.Kind = TTokenKind::String;
      t.Text = StringValue(t.Line);
    } else if (c == ':' || c == '=' || c == '<' || c == '>') {
      t.Kind = TTokenKind::Symbol;
      t.Text = String(1, c);
      ++FPos;
    } else {
      // Only printable ASCII is shown as itself: a stray byte of a broken
      // UTF-8 sequence would break the message too.
      auto byte = static_cast<unsigned char>(c);
      String shown = byte < 127 ? QuoteString(std::string_view(&c, 1)) : "#" + IntToStr(byte);
      Fail(t.Line, "unexpected character " + shown);
    }
    return t;
  }

 private:
  void SkipBlanks() {
    while (FPos < FText.size()) {
      char c = FText[FPos];
      if (c == '\n')
        ++FLine;
      else if (c != ' ' && c != '\t' && c != '\r')
        return;
      ++FPos;
    }
  }

  String StringValue(int line) {
    String value;
    while (FPos < FText.size() && (FText[FPos] == '\'' || FText[FPos] == '#')) {
      if (FText[FPos++] == '#') {
        if (FPos == FText.size() || !IsDigit(FText[FPos])) Fail(line, "expected a character code after #");
        int code = 0;
        while (FPos < FText.size() && IsDigit(FText[FPos])) {
          code = code * 10 + (FText[FPos++] - '0');
          if (code > 255) Fail(line, "character code beyond #255");
        }
        value += static_cast<char>(code);
        continue;
      }
      for (;;) {
        if (FPos == FText.size() || FText[FPos] == '\n' || FText[FPos] == '\r') Fail(line, "unterminated string");
        char c = FText[FPos++];
        if (c != '\'') {
          value += c;
        } else if (FPos < FText.size() && FText[FPos] == '\'') {
          value += c;
          ++FPos;
        } else {
          break;
        }
      }
    }
    return value;
  }

  std::string_view FText;
  std::size_t FPos = 0;
  int FLine = 1;
  int FLastLine = 1;
};

// ---- Reader -----------------------------------------------------------------

// One step from an object down into an item of one of its collections. The
// collection and the item's ID, not a pointer to the item, say where to go:
// a setter read later may have cleared the collection, and the item with it,
// or replaced the collection. The item's class guards the accessors against
// a new collection that took the address of the old one.
struct TItemStep {
  const TPropInfo* Prop;
  const TCollection* Collection;
  int ID;
  TClass ItemClass;
};

struct TFixup {
  TComponent* Component;
  std::vector<TItemStep> Path;
  const TPropInfo* Prop;
  String Name;  // empty for nil
  int Line;
};

class TReader {
 public:
  using TResolve = std::function<TClass(const String&)>;

  TReader(std::string_view text, TComponent& root, const TResolve& resolve)
      : FLexer(text), FRoot(root), FResolve(resolve) {}

  void Read() {
    Advance();
    if (!AtKeyword("object")) Unexpected("object");
    int line = FTok.Line;
    Advance();
    THeader header = Header();
    Guard(line, [&] { FRoot.SetName(header.Name); });
    while (!AtKeyword("end")) {
      if (!AtKeyword("object")) Unexpected("object or end");
      Component();
    }
    Advance();
    if (FTok.Kind != TTokenKind::Eof) Unexpected("the end of the text");
    for (const TFixup& f : FFixups) Resolve(f);
  }

 private:
  void Advance() { FTok = FLexer.Next(); }

  bool AtKeyword(const char* keyword) const { return FTok.Kind == TTokenKind::Ident && SameText(FTok.Text, keyword); }
  bool AtSymbol(char symbol) const { return FTok.Kind == TTokenKind::Symbol && FTok.Text[0] == symbol; }

  String Found() const {
    switch (FTok.Kind) {
      case TTokenKind::Eof:
        return "the end of the text";
      case TTokenKind::String:
        return "a string";
      case TTokenKind::Symbol:
        return "'" + FTok.Text + "'";
      case TTokenKind::Ident:
      case TTokenKind::Integer:
        break;
    }
    return FTok.Text;
  }

  [[noreturn]] void Unexpected(const String& expected) const {
    Fail(FTok.Line, Format("expected %s, found %s", {expected, Found()}));
  }

  [[noreturn]] void Mismatch(const String& what, const String& needed) const {
    Fail(FTok.Line, Format("%s needs %s, not %s", {what, needed, Found()}));
  }

  String Ident(const char* what) {
    if (FTok.Kind != TTokenKind::Ident) Unexpected(what);
    String text = std::move(FTok.Text);
    Advance();
    return text;
  }

  struct THeader {
    String Name;
    String ClassName;
  };

  // NAME: CLASS, or just CLASS for an object without a name.
  THeader Header() {
    String first = Ident("a name");
    if (!AtSymbol(':')) return {String(), first};
    Advance();
    return {first, Ident("a class name")};
  }

  void Component() {
    int line = FTok.Line;
    Advance();
    THeader header = Header();
    TClass cls = FResolve(header.ClassName);
    if (!cls) Fail(line, Format("class %s is not installed", {header.ClassName}));
    String cannot = Format("class %s cannot be created", {header.ClassName});
    if (!cls->Create) Fail(line, cannot);
    TComponent* component = nullptr;
    Guard(line, [&] { component = cls->Create(&FRoot); });
    if (!component) Fail(line, cannot);
    Guard(line, [&] {
      component->SetDesigning(true);
      component->SetName(header.Name);
    });
    FComponent = component;
    while (!AtKeyword("end")) {
      if (AtKeyword("object")) Fail(FTok.Line, "an object inside an object");
      Property(*component, 0);
    }
    Advance();
  }

  void Property(TObject& obj, int depth) {
    int line = FTok.Line;
    String name = Ident("a property or end");
    if (!AtSymbol('=')) Unexpected("=");
    Advance();
    TClass cls = obj.ClassType();
    if (IsComponentName(obj, name)) Fail(line, "a component's name belongs on its object line");
    const TPropInfo* p = cls->FindProp(name);
    if (!p) Fail(line, Format("%s has no property %s", {cls->Name, name}));
    const TTypeInfo* type = p->PropType();
    String what = Format("%s.%s", {cls->Name, p->Name});
    switch (type->Kind) {
      case TTypeKind::tkInteger:
        if (!p->SetOrd) Fail(line, what + " is read-only");
        if (FTok.Kind != TTokenKind::Integer) Mismatch(what, "an integer");
        Guard(line, [&] { p->SetOrd(&obj, SysUtils::StrToInt(FTok.Text)); });
        break;
      case TTypeKind::tkEnumeration:
        if (!p->SetOrd) Fail(line, what + " is read-only");
        Enumeration(obj, *p, *type, what);
        break;
      case TTypeKind::tkString:
        if (!p->SetStr) Fail(line, what + " is read-only");
        if (FTok.Kind != TTokenKind::String) Mismatch(what, "a string");
        Guard(line, [&] { p->SetStr(&obj, FTok.Text); });
        break;
      case TTypeKind::tkClass:
        ObjectProperty(obj, *p, *type, what, depth);
        return;
    }
    Advance();
  }

  void Enumeration(TObject& obj, const TPropInfo& p, const TTypeInfo& type, const String& what) {
    String names;
    for (std::size_t i = 0; i < type.EnumNames.size(); ++i) {
      if (FTok.Kind == TTokenKind::Ident && SameText(FTok.Text, type.EnumNames[i])) {
        Guard(FTok.Line, [&] { p.SetOrd(&obj, static_cast<std::int64_t>(i)); });
        return;
      }
      names += (i ? ", " : "") + type.EnumNames[i];
    }
    Mismatch(what, "one of " + names);
  }

  void ObjectProperty(TObject& obj, const TPropInfo& p, const TTypeInfo& type, const String& what, int depth) {
    int line = FTok.Line;
    TObject* value = nullptr;
    if (p.GetObj) Guard(line, [&] { value = p.GetObj(&obj); });
    if (auto* collection = System::As<TCollection>(value)) {
      if (!AtSymbol('<')) Mismatch(what, "a collection");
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
    if (!p.SetObj) Fail(line, what + " is read-only");
    if (!IsComponentClass(type.ClassType)) Fail(line, what + " cannot be read from a form file");
    if (FTok.Kind != TTokenKind::Ident) Mismatch(what, "a component name or nil");
    FFixups.push_back({FComponent, FPath, &p, SameText(FTok.Text, "nil") ? String() : FTok.Text, line});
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
      while (!AtKeyword("end")) Property(*item, depth);
      FPath.pop_back();
      Advance();
    }
  }

  // The object that a reference is set on, or null when it is gone.
  static TObject* Holder(const TFixup& f) {
    TObject* obj = f.Component;
    for (const TItemStep& step : f.Path) {
      if (step.Prop->GetObj(obj) != step.Collection) return nullptr;
      TCollectionItem* item = step.Collection->FindItemID(step.ID);
      if (!item || item->ClassType() != step.ItemClass) return nullptr;
      obj = item;
    }
    return obj;
  }

  void Resolve(const TFixup& f) {
    TComponent* target = nullptr;
    if (!f.Name.empty()) {
      target = FRoot.FindComponent(f.Name);
      if (!target) Fail(f.Line, Format("there is no component %s", {f.Name}));
      TClass wanted = f.Prop->PropType()->ClassType;
      if (!target->InheritsFrom(wanted))
        Fail(f.Line, Format("%s is a %s, not a %s", {target->Name(), target->ClassName(), wanted->Name}));
    }
    Guard(f.Line, [&] {
      if (TObject* holder = Holder(f)) f.Prop->SetObj(holder, target);
    });
  }

  TLexer FLexer;
  TToken FTok;
  TComponent& FRoot;
  const TResolve& FResolve;
  TComponent* FComponent = nullptr;
  std::vector<TItemStep> FPath;
  std::vector<TFixup> FFixups;
};

}  // namespace

String WriteFormFile(const TComponent& root) { return TWriter(root).Write(); }

void ReadFormFile(const String& text, TComponent& root,
                  const std::function<TClass(const String& className)>& resolveClass) {
  TReader(text, root, resolveClass).Read();
}

}  // namespace Ide
