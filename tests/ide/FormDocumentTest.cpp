// The form-file document on real form files of public projects and on
// tables of values, edits and broken inputs.
#include "ide/FormDocument.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/ide/FormDocumentSupport.h"

namespace {

using FormDocumentSupport::AllFiles;
using FormDocumentSupport::BinaryFiles;
using FormDocumentSupport::DiffLines;
using FormDocumentSupport::TLineDiff;
using FormDocumentSupport::TextFiles;
using Ide::EFormFileError;
using Ide::TFormDocument;
using Ide::TFormFloatType;
using Ide::TFormFormat;
using Ide::TFormItem;
using Ide::TFormNode;
using Ide::TFormNodeKind;
using Ide::TFormStringType;
using Ide::TFormValue;
using Ide::TFormValueKind;

// Checks that Ide::TFormDocument reads, edits, writes and converts form files without disturbing
// what was not touched. The first tests take the real files of the forms folder and compare
// written bytes with the bytes read. The later ones use small sources built in place, mostly as
// tables whose rows hold a source or value and the exact text, bytes or error message expected.
// Small helpers wrap one value in a minimal object, so that a row needs to state just the value.
// Edits go through the nodes under Root(), and the following Write() shows their effect. Expected
// texts are often made by editing a copy of the source, so any stray change elsewhere fails too.
std::shared_ptr<const std::string> Shared(std::string s) { return std::make_shared<const std::string>(std::move(s)); }

// Bytes of a literal, NUL bytes included.
#define BYTES(s) std::string(s, sizeof(s) - 1)

// The message of the error that reading raises, or "no error".
std::string ReadError(const std::string& source) {
  try {
    // The document is dropped, as the outcome of interest is whether Read throws. An exception of
    // another type is not caught here and fails the calling test.
    TFormDocument::Read(source);
  } catch (const EFormFileError& e) {
    return e.Message();
  }
  return "no error";
}

void ForEachNode(TFormNode& n, const std::function<void(TFormNode&)>& f) {
  // The node comes before its children, and ChildCount() is asked again on each turn. A callback
  // may therefore take out and put back children of the node it is given, as long as the tree is
  // whole again when it returns.
  f(n);
  for (std::size_t i = 0; i < n.ChildCount(); ++i) ForEachNode(n.Child(i), f);
}

// The tree as a list of lines: kind, name, class, order, and each
// property's name and meaning, so that two trees compare by meaning.
void Describe(const TFormNode& n, std::vector<std::string>& out, int depth) {
  std::string head = std::string(static_cast<std::size_t>(depth) * 2, ' ') + std::to_string(static_cast<int>(n.Kind())) +
                     " " + std::string(n.Name()) + ":" + std::string(n.ClassName());
  if (n.Order()) head += " [" + std::to_string(*n.Order()) + "]";
  out.push_back(head);
  for (std::size_t i = 0; i < n.PropertyCount(); ++i) {
    const auto& p = n.Property(i);
    out.push_back(std::string(static_cast<std::size_t>(depth) * 2 + 2, ' ') + std::string(p.Name()));
  }
  for (std::size_t i = 0; i < n.ChildCount(); ++i) Describe(n.Child(i), out, depth + 1);
}

bool SameMeaning(const TFormNode& a, const TFormNode& b) {
  // The counts are compared before the loops, so that both trees can be indexed with the same i.
  // Order matters: the same properties or children in another order count as a different meaning.
  if (a.Kind() != b.Kind() || a.Name() != b.Name() || a.ClassName() != b.ClassName() || a.Order() != b.Order() ||
      a.PropertyCount() != b.PropertyCount() || a.ChildCount() != b.ChildCount())
    return false;
  for (std::size_t i = 0; i < a.PropertyCount(); ++i)
    if (a.Property(i).Name() != b.Property(i).Name() || !(a.Property(i).Value() == b.Property(i).Value())) return false;
  for (std::size_t i = 0; i < a.ChildCount(); ++i)
    if (!SameMeaning(a.Child(i), b.Child(i))) return false;
  return true;
}

// ---- Real files -------------------------------------------------------------------

TEST(FormDocumentFiles, ThereAreRealFilesOfEveryForm) {
  // The other tests loop over these files, and a loop over an empty folder would pass without
  // checking anything. These minimums make a missing or wrong folder show up as a failure.
  EXPECT_GE(TextFiles().size(), 12u);
  EXPECT_GE(BinaryFiles().size(), 4u);
}

TEST(FormDocumentFiles, WritingUnchangedGivesTheBytesRead) {
  for (const auto& f : AllFiles()) {
    SCOPED_TRACE(f.Name);
    TFormDocument doc = TFormDocument::Read(f.Bytes);
    // The format is found from the bytes read, as Read gets no name. The expected one comes from
    // the "binary/" prefix that the support header puts before the names of binary files.
    EXPECT_EQ(doc.Format(), f.Name.starts_with("binary/") ? TFormFormat::Binary : TFormFormat::Text);
    EXPECT_EQ(doc.Write(), f.Bytes);
    // Asking for the document's own format must give the bytes read as well, not a text or binary
    // made anew from the tree.
    EXPECT_EQ(doc.Write(doc.Format()), f.Bytes);
  }
}

// The other form read back holds the same tree, and converting again gives
// the same bytes again.
TEST(FormDocumentFiles, ConvertingKeepsTheTreeAndIsStable) {
  for (const auto& f : AllFiles()) {
    SCOPED_TRACE(f.Name);
    TFormDocument doc = TFormDocument::Read(f.Bytes);
    TFormFormat other = doc.Format() == TFormFormat::Text ? TFormFormat::Binary : TFormFormat::Text;
    std::string converted = doc.Write(other);
    TFormDocument back = TFormDocument::Read(converted);
    EXPECT_EQ(back.Format(), other);
    EXPECT_TRUE(SameMeaning(doc.Root(), back.Root()));
    // This text or binary may differ from f.Bytes, since converting drops what the other form has
    // no place for, such as line ends or the spelling of a number. So it is not compared with the
    // file: it is converted once more and must give the same bytes as the first conversion.
    std::string again = back.Write(doc.Format());
    EXPECT_EQ(TFormDocument::Read(again).Write(other), converted);
  }
}

// The real .dfm files were written by the platform's IDE: every property
// set anew to its own value (a number keeps its spelling) is written as the
// IDE wrote it, split strings, #39, lists and binary data included.
TEST(FormDocumentFiles, EveryValueSetAgainIsWrittenAsTheIdeWroteIt) {
  int total = 0;
  for (const auto& f : TextFiles()) {
    SCOPED_TRACE(f.Name);
    TFormDocument doc = TFormDocument::Read(f.Bytes);
    int count = 0;
    ForEachNode(doc.Root(), [&](TFormNode& n) {
      for (std::size_t i = 0; i < n.PropertyCount(); ++i) {
        // The name is copied into a string of its own before the call, because SetProperty changes
        // the very property that the name was taken from.
        std::string name(n.Property(i).Name());
        // Setting a property that exists replaces its value in place. The loop depends on that:
        // its index and PropertyCount() must mean the same after the call.
        n.SetProperty(name, n.Property(i).Value());
        ++count;
      }
    });
    total += count;
    // Without a count above zero, a file whose properties were not visited would still give its
    // own bytes back and pass.
    EXPECT_GT(count, 0);
    EXPECT_EQ(doc.Write(), f.Bytes);
  }
  EXPECT_GT(total, 500);
}

// Setting one property (each in turn, in every file) changes that
// property's lines and nothing else.
TEST(FormDocumentFiles, SettingAPropertyChangesOnlyItsLines) {
  for (const auto& f : TextFiles()) {
    SCOPED_TRACE(f.Name);
    TFormDocument probe = TFormDocument::Read(f.Bytes);
    // Each place is kept as a list of child indexes and not as a pointer, because the loop below
    // reads the file afresh for each edit and pointers into the probe's tree would not belong to
    // the new one. The path {2, 0} with property 3 means root, third child, its first child,
    // fourth property.
    std::vector<std::pair<std::vector<std::size_t>, std::size_t>> where;  // child path, property
    std::function<void(TFormNode&, std::vector<std::size_t>&)> collect = [&](TFormNode& n, std::vector<std::size_t>& path) {
      // Takes properties 0, 3, 6 and so on of each node. Each place costs a full read, write and
      // comparison of the file.
      for (std::size_t i = 0; i < n.PropertyCount(); i += 3) where.push_back({path, i});
      for (std::size_t i = 0; i < n.ChildCount(); ++i) {
        // One path vector is shared by the whole walk. The index is pushed before going down and
        // popped after, so the path is that of n again when the next child is reached.
        path.push_back(i);
        collect(n.Child(i), path);
        path.pop_back();
      }
    };
    std::vector<std::size_t> path;
    collect(probe.Root(), path);
    for (const auto& [nodePath, index] : where) {
      TFormDocument doc = TFormDocument::Read(f.Bytes);
      TFormNode* n = &doc.Root();
      for (std::size_t c : nodePath) n = &n->Child(c);
      const auto& p = n->Property(index);
      std::string name(p.Name());
      // The name and the source text are used as views into one buffer, the text that was read.
      // Line feeds counted from the start of the name to the end of the value, plus one, give the
      // lines the property takes: 'Left = 1' has none and takes 1 line, and a string split over
      // three lines has 2 or more. The count must be taken before SetProperty replaces the value.
      std::string_view old = p.SourceText();
      // The property's lines: from its name's to its value's last.
      std::size_t valueLines =
          static_cast<std::size_t>(std::count(p.Name().data(), old.data() + old.size(), '\n')) + 1;
      // The number fits on one line whatever the old value was. If a file already held 424242 in
      // that property, the texts would not differ and the check of Added would fail.
      n->SetProperty(name, TFormValue::Integer(424242));
      std::string out = doc.Write();
      TLineDiff d = DiffLines(f.Bytes, out);
      // DiffLines strips the common first and last lines, so one added line means that the texts
      // before and after the property are unchanged.
      ASSERT_EQ(d.Added.size(), 1u) << name;
      EXPECT_EQ(d.Removed.size(), valueLines) << name;
      // front() and back() below need at least one line, so the test stops here if there is none.
      ASSERT_FALSE(d.Removed.empty());
      // The same line, its indentation and name kept, its end too.
      std::string first = d.Removed.front();
      std::string added = d.Added.front();
      std::string indent = first.substr(0, first.find_first_not_of(" \t"));
      std::string lineEnd = first.ends_with("\r\n") ? "\r\n" : "\n";
      // The new line ends where the old value ended. For a value of several lines that is the end
      // of its last line, which can differ from the end of the first in a file of mixed line ends.
      if (d.Removed.size() > 1) lineEnd = d.Removed.back().ends_with("\r\n") ? "\r\n" : "\n";
      EXPECT_EQ(added, indent + name + " = 424242" + lineEnd) << name;
    }
  }
}

TEST(FormDocumentFiles, RemovingAChildAndPuttingItBackGivesTheBytesRead) {
  for (const auto& f : AllFiles()) {
    SCOPED_TRACE(f.Name);
    TFormDocument doc = TFormDocument::Read(f.Bytes);
    int count = 0;
    ForEachNode(doc.Root(), [&](TFormNode& n) {
      for (std::size_t i = 0; i < n.ChildCount(); ++i) {
        // Copied while the child is still in the tree, since the checks below use it after the
        // child was taken out.
        std::string name(n.Child(i).Name());
        std::unique_ptr<TFormNode> child = n.RemoveChild(i);
        std::string without = doc.Write();
        EXPECT_LT(without.size(), f.Bytes.size()) << name;
        // A text header reads 'object Name: TClass', so the name with a blank before and a colon
        // after finds the header and not mere mentions of the name. A node without a name has no
        // such mark and is left out of this check.
        if (doc.Format() == TFormFormat::Text && !name.empty()) {
          EXPECT_EQ(without.find(" " + name + ":"), std::string::npos) << name;
        }
        // The child goes back to its old index before the callback returns, because ForEachNode
        // then walks the children of n and the next turn of this loop expects the whole file
        // again.
        n.InsertChild(i, std::move(child));
        EXPECT_EQ(doc.Write(), f.Bytes) << name;
        ++count;
      }
    });
    EXPECT_GT(count, 0);
  }
}

// Taken out as text lines: a text child removed leaves exactly its lines out.
TEST(FormDocumentFiles, RemovingAChildTakesOutExactlyItsLines) {
  for (const auto& f : TextFiles()) {
    SCOPED_TRACE(f.Name);
    TFormDocument doc = TFormDocument::Read(f.Bytes);
    TFormNode& root = doc.Root();
    if (root.ChildCount() == 0) continue;
    // The last child is followed by the root's own 'end' line, which differs from the child's
    // header. The lines in common therefore stop right at the header, and Removed begins with it.
    std::size_t last = root.ChildCount() - 1;
    std::string name(root.Child(last).Name());
    std::unique_ptr<TFormNode> child = root.RemoveChild(last);
    TLineDiff d = DiffLines(f.Bytes, doc.Write());
    EXPECT_TRUE(d.Added.empty());
    ASSERT_FALSE(d.Removed.empty());
    EXPECT_NE(d.Removed.front().find(name), std::string::npos);
    // Skips the indentation and takes three characters, so the last line taken out must be the
    // child's closing 'end', whatever its line end is.
    EXPECT_EQ(d.Removed.back().substr(d.Removed.back().find_first_not_of(' '), 3), "end");
  }
}

// ---- Values read -------------------------------------------------------------------

TFormValue ValueOf(const std::string& valueText) {
  TFormDocument doc = TFormDocument::Read("object A: TA\n  P = " + valueText + "\nend\n");
  return doc.Root().Property(0).Value();
}

TEST(FormDocumentValues, IntegersAndFloats) {
  struct TCase {
    const char* Text;
    TFormValueKind Kind;
    // The comparisons below are exact, so long double must hold 64-bit integers without rounding.
    // The 80-bit type of x86 does, having 64 bits of precision: 18446744073709551615 is held as it
    // is, where a double would round it up to 18446744073709551616.
    long double Value;
    bool Unsigned = false;
    TFormFloatType Type = TFormFloatType::Extended;
  };
  // A decimal number above 9223372036854775807 becomes unsigned, while sixteen hex digits are
  // taken as the bits of a signed number, so $FFFFFFFFFFFFFFFF is -1. A point or an exponent makes
  // a float, even with nothing after the point, as in '1.'. The letters s, d and c choose the
  // float type, in either case, and make a float of whole digits too: 45576d is a Date.
  const TCase cases[] = {
      {"0", TFormValueKind::Integer, 0},
      {"-5", TFormValueKind::Integer, -5},
      {"+7", TFormValueKind::Integer, 7},
      {"2147483648", TFormValueKind::Integer, 2147483648.0L},
      {"-9223372036854775808", TFormValueKind::Integer, -9223372036854775808.0L},
      {"9223372036854775807", TFormValueKind::Integer, 9223372036854775807.0L},
      {"18446744073709551615", TFormValueKind::Integer, 18446744073709551615.0L, true},
      {"$FF", TFormValueKind::Integer, 255},
      {"$FFFFFFFFFFFFFFFF", TFormValueKind::Integer, -1},
      {"1.5", TFormValueKind::Float, 1.5L},
      {"1E-5", TFormValueKind::Float, 1e-5L},
      {"-1.5E+10", TFormValueKind::Float, -1.5e10L},
      {"66.1458333333333", TFormValueKind::Float, 66.1458333333333L},
      {"1.", TFormValueKind::Float, 1.0L},
      {"0s", TFormValueKind::Float, 0, false, TFormFloatType::Single},
      {"45576d", TFormValueKind::Float, 45576, false, TFormFloatType::Date},
      {"12.5c", TFormValueKind::Float, 12.5L, false, TFormFloatType::Currency},
      {"2.5S", TFormValueKind::Float, 2.5L, false, TFormFloatType::Single},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    TFormValue v = ValueOf(c.Text);
    ASSERT_EQ(v.Kind(), c.Kind);
    // The spelling is kept beside the number, so '+7' and '$FF' come back as they were typed and
    // not as 7 and 255.
    EXPECT_EQ(v.Text(), c.Text);
    if (c.Kind == TFormValueKind::Integer) {
      EXPECT_EQ(v.IsUnsigned(), c.Unsigned);
      // IsUnsigned() tells which accessor fits. Reading 18446744073709551615 as a signed number
      // could not give the expected value.
      if (c.Unsigned)
        EXPECT_EQ(static_cast<long double>(v.AsUnsigned()), c.Value);
      else
        EXPECT_EQ(static_cast<long double>(v.AsInteger()), c.Value);
    } else {
      EXPECT_EQ(v.AsFloat(), c.Value);
      EXPECT_EQ(v.FloatType(), c.Type);
    }
  }
}

TEST(FormDocumentValues, Strings) {
  struct TCase {
    const char* Text;
    TFormStringType Type;
    std::string Utf8;
  };
  // A character code above 127 makes the whole string Wide: '#233' is Wide, while the quoted UTF-8
  // bytes of 'café' alone stay Ansi. When a string holds both, the quoted bytes are decoded as
  // UTF-8 and joined with the codes. Codes are UTF-16 units, so #55357#56832, which is $D83D
  // $DE00, is one character, U+1F600, of four UTF-8 bytes. A doubled quote stands for one quote,
  // and + joins pieces across blanks, tabs and line ends.
  const TCase cases[] = {
      {"''", TFormStringType::Ansi, ""},
      {"'it''s'", TFormStringType::Ansi, "it's"},
      {"'a'#13#10'b'", TFormStringType::Ansi, "a\r\nb"},
      {"#39#39", TFormStringType::Ansi, "''"},
      {"'one ' +\n    'two'", TFormStringType::Ansi, "one two"},
      {"'one'\t+   #32'two'", TFormStringType::Ansi, "one two"},
      {"#1055#1088#1080#1074#1077#1090", TFormStringType::Wide, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {"'23'#959#962' x'", TFormStringType::Wide, "23\xCE\xBF\xCF\x82 x"},
      {"#233", TFormStringType::Wide, "\xC3\xA9"},
      {"#55357#56832", TFormStringType::Wide, "\xF0\x9F\x98\x80"},
      {"'caf\xC3\xA9'", TFormStringType::Ansi, "caf\xC3\xA9"},
      {"'caf\xC3\xA9'#1058", TFormStringType::Wide, "caf\xC3\xA9\xD0\xA2"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    TFormValue v = ValueOf(c.Text);
    ASSERT_EQ(v.Kind(), TFormValueKind::String);
    EXPECT_EQ(v.StringType(), c.Type);
    EXPECT_EQ(v.Utf8(), c.Utf8);
  }
}

TEST(FormDocumentValues, IdentifiersSetsListsCollectionsBinary) {
  EXPECT_EQ(ValueOf("clBtnFace"), TFormValue::Ident("clBtnFace"));
  EXPECT_EQ(ValueOf("Form1.Button1"), TFormValue::Ident("Form1.Button1"));
  EXPECT_EQ(ValueOf("[]"), TFormValue::Set({}));
  EXPECT_EQ(ValueOf("[ akLeft ,akTop]"), TFormValue::Set({"akLeft", "akTop"}));
  // Set elements are held as strings, numbers included, so 0 and 31 are the texts "0" and "31".
  EXPECT_EQ(ValueOf("[0, 31]"), TFormValue::Set({"0", "31"}));
  EXPECT_EQ(ValueOf("()"), TFormValue::List({}));
  // List values are parted by blanks or line ends without commas, and a list may hold lists and
  // sets.
  EXPECT_EQ(ValueOf("(\n  1 'a'\n  (2) [x]\n  )"),
            TFormValue::List({TFormValue::Integer(1), TFormValue::String("a"),
                              TFormValue::List({TFormValue::Integer(2)}), TFormValue::Set({"x"})}));
  // Lazarus closes a list on a line of its own.
  std::string lazarusList = "(\n    'Memo1'\n  )";
  EXPECT_EQ(ValueOf(lazarusList), TFormValue::List({TFormValue::String("Memo1")}));
  std::string lazarusForm = "object A: TA\n  Lines.Strings = " + lazarusList + "\nend\n";
  // The value is equal however the list is closed, so this checks the other half: an unchanged
  // document keeps the closing bracket on its own line.
  EXPECT_EQ(TFormDocument::Read(lazarusForm).Write(), lazarusForm);
  EXPECT_EQ(ValueOf("<>"), TFormValue::Collection({}));
  TFormItem first{std::nullopt, {{"Caption", TFormValue::String("x")}, {"Font.Style", TFormValue::Set({"fsBold"})}}};
  TFormItem second{3, {{"Items", TFormValue::Collection({TFormItem{}})}}};
  // The words item and end are recognised in any case, and an item may carry an index, here 3. The
  // collection inside the second item has one item with neither an index nor properties.
  EXPECT_EQ(ValueOf("<\n item\n  Caption = 'x'\n  Font.Style = [fsBold]\n end\n ITEM [3]\n  Items = <item end>\n End>"),
            TFormValue::Collection({first, second}));
  EXPECT_EQ(ValueOf("{}"), TFormValue::Binary(""));
  // Blanks and line ends may stand anywhere between hex digits, even inside a byte: '3 D' is the
  // one byte 3D.
  EXPECT_EQ(ValueOf("{0a 1B\n\t2c\r\n3 D}"), TFormValue::Binary("\x0A\x1B\x2C\x3D"));
}

// ---- Written new -----------------------------------------------------------------

// A value set on a new node, written as the platform's writer writes it.
std::string Written(const TFormValue& v) {
  // The node is made in code and has no source text, so what Write() gives comes from the writer's
  // own layout: two blanks for each level and LF line ends.
  auto root = TFormNode::Create(TFormNodeKind::Object, "A", "TA");
  root->SetProperty("P", v);
  return TFormDocument::Create(std::move(root)).Write();
}

TEST(FormDocumentWriting, ValuesAsThePlatformWritesThem) {
  // A string of 64 characters stays on the property's line. With 36 more it starts on a new line
  // and is split after the 64th. Characters written as codes count as one each: 63 letters and a
  // CR make 64, so #13 ends the first line and #10 stands alone on the second.
  std::string a64(64, 'a'), b36(36, 'b');
  std::vector<char> forty;
  // Forty bytes are more than one line of binary data takes. The expected text has 32 bytes, 00 to
  // 1F, on the first line and the last 8 on the second, where three bytes stay on the property's
  // line.
  for (int i = 0; i < 40; ++i) forty.push_back(static_cast<char>(i));
  struct TCase {
    TFormValue Value;
    std::string Text;  // after "P = ", before the final line end
    bool ReadsBack = true;  // the text reads back as the same value (a Double reads as Extended, ...)
  };
  // Floats are written plainly from 0.0001 up to below 1E15 and with an exponent outside that, as
  // 1E-5 and 1E15 show. A whole float gets '.0' so that it does not read back as an integer: 1500
  // gives 1500.0. With a type letter that is not needed, so a Date gives 45576d. The number of
  // digits follows the type: a third as Extended has 20, the sum of 0.1 and 0.2 as Double has 17,
  // and 0.1 as Single is just 0.1s.
  const TCase cases[] = {
      {TFormValue::Integer(5), "5"},
      {TFormValue::Integer(-130), "-130"},
      {TFormValue::Unsigned(18446744073709551615u), "18446744073709551615"},
      {TFormValue::Float(1.5L), "1.5"},
      {TFormValue::Float(1500), "1500.0"},
      {TFormValue::Float(0), "0.0"},
      {TFormValue::Float(-0.25L), "-0.25"},
      {TFormValue::Float(0.0001L), "0.0001"},
      {TFormValue::Float(0.00001L), "1E-5"},
      {TFormValue::Float(1.5e20L), "1.5E20"},
      {TFormValue::Float(1e15L), "1E15"},
      {TFormValue::Float(123456789012345.0L), "123456789012345.0"},
      {TFormValue::Float(66.1458333333333L), "66.1458333333333"},
      {TFormValue::Float(0.1L), "0.1"},
      {TFormValue::Float(1.0L / 3), "0.33333333333333333334"},
      {TFormValue::Float(0.1 + 0.2, TFormFloatType::Double), "0.30000000000000004", false},
      {TFormValue::Float(0.5L, TFormFloatType::Single), "0.5s"},
      {TFormValue::Float(0.1L, TFormFloatType::Single), "0.1s"},
      {TFormValue::Float(45576, TFormFloatType::Date), "45576d"},
      {TFormValue::Float(125, TFormFloatType::Currency), "125c"},
      {TFormValue::Float(12.5L, TFormFloatType::Currency), "12.5c"},
      {TFormValue::Float(0.1L, TFormFloatType::Double), "0.1", false},
      {TFormValue::String(""), "''"},
      {TFormValue::String("it's"), "'it'#39's'"},
      {TFormValue::String("a\r\nb"), "'a'#13#10'b'"},
      {TFormValue::String("tab\there~"), "'tab'#9'here~'"},
      {TFormValue::String("\x7F"), "#127"},
      {TFormValue::String("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"), "#1055#1088#1080#1074#1077#1090"},
      {TFormValue::String("\xF0\x9F\x98\x80"), "#55357#56832"},
      {TFormValue::AnsiString("caf\xE9"), "'caf'#233", false},
      {TFormValue::Utf8String("caf\xC3\xA9"), "'caf'#233", false},
      {TFormValue::String(a64), "'" + a64 + "'"},
      {TFormValue::String(a64 + b36), "\n    '" + a64 + "' +\n    '" + b36 + "'"},
      {TFormValue::String(std::string(63, 'a') + "\r\n"), "\n    '" + std::string(63, 'a') + "'#13 +\n    #10"},
      {TFormValue::Ident("clBtnFace"), "clBtnFace"},
      {TFormValue::Ident("Form1.Button1"), "Form1.Button1"},
      {TFormValue::Set({}), "[]"},
      {TFormValue::Set({"akLeft", "akTop"}), "[akLeft, akTop]"},
      {TFormValue::List({}), "()"},
      {TFormValue::List({TFormValue::Integer(1), TFormValue::String("a")}), "(\n    1\n    'a')"},
      {TFormValue::List({TFormValue::List({TFormValue::Integer(1)}), TFormValue::Integer(2)}),
       "(\n    (\n      1)\n    2)"},
      {TFormValue::List({TFormValue::String(a64 + b36)}), "(\n    \n      '" + a64 + "' +\n      '" + b36 + "')"},
      {TFormValue::Collection({}), "<>"},
      {TFormValue::Collection({TFormItem{std::nullopt, {{"Caption", TFormValue::String("x")}}},
                               TFormItem{3, {{"Width", TFormValue::Integer(5)}}}}),
       "<\n    item\n      Caption = 'x'\n    end\n    item [3]\n      Width = 5\n    end>"},
      {TFormValue::Collection({TFormItem{}}), "<\n    item\n    end>"},
      {TFormValue::Binary(""), "{}"},
      {TFormValue::Binary("\x0A\x0B\xFF"), "{0A0BFF}"},
      {TFormValue::Binary(std::string(forty.begin(), forty.end())),
       "{\n    000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F\n    2021222324252627}"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    // A value that starts on a new line has a row text beginning with the line break, so the
    // expected line still ends in '= ' with the blank after the equals sign.
    EXPECT_EQ(Written(c.Value), "object A: TA\n  P = " + c.Text + "\nend\n");
    // And what is written reads back as the same value.
    if (c.ReadsBack) {
      // Rows marked false keep their meaning but not their type. A Double has no letter of its own
      // and reads as Extended, and 'caf'#233 reads as a Wide string whichever byte string it was
      // written from.
      EXPECT_EQ(ValueOf(c.Text), c.Value);
    }
  }
}

// Split strings as the platform's IDE split them in a real form file
// (tokenuniverse-UI.New.Safer.dfm): the Hint's value written anew.
TEST(FormDocumentWriting, LongStringsSplitAsTheIdeSplitsThem) {
  std::string file = FormDocumentSupport::ReadBytes(std::string(ZV_FORMS_DIR) + "/tokenuniverse-UI.New.Safer.dfm");
  TFormDocument doc = TFormDocument::Read(file);
  // Points into doc, so doc must stay alive and unedited until the value and its source text have
  // been used.
  const Ide::TFormProperty* hint = nullptr;
  ForEachNode(doc.Root(), [&](TFormNode& n) {
    // The file spells the property Hint. Looking for "hint" finds it because property names are
    // compared without regard to case.
    if (n.Name() == "CheckBoxSandboxInert") hint = n.FindProperty("hint");
  });
  ASSERT_NE(hint, nullptr);
  std::string expected(hint->SourceText());
  // Makes sure that the value really is split in the file, with LF line ends. Otherwise the
  // comparison below would show nothing about splitting.
  ASSERT_NE(expected.find(" +\n"), std::string::npos);
  auto node = TFormNode::Create(TFormNodeKind::Object, "C", "TCheckBox");
  node->SetProperty("Hint", hint->Value());
  auto root = TFormNode::Create(TFormNodeKind::Object, "F", "TForm");
  // The node must sit one level below the root. The expected text holds the file's own
  // continuation lines, whose six blanks match a property at that depth.
  root->InsertChild(0, std::move(node));
  EXPECT_EQ(TFormDocument::Create(std::move(root)).Write(),
            "object F: TForm\n  object C: TCheckBox\n    Hint = \n      " + expected + "\n  end\nend\n");
}

TEST(FormDocumentWriting, NodesAsThePlatformWritesThem) {
  auto root = TFormNode::Create(TFormNodeKind::Inherited, "Form2", "TForm2");
  root->SetProperty("Caption", TFormValue::String("Form2"));
  // The last argument is the order index, which the header shows in brackets, here [2].
  auto panel = TFormNode::Create(TFormNodeKind::Object, "Panel1", "TPanel", 2);
  panel->SetProperty("Align", TFormValue::Ident("alTop"));
  // An empty name leaves out the colon as well, so the header is 'object TTimer'.
  panel->InsertChild(0, TFormNode::Create(TFormNodeKind::Object, "", "TTimer"));
  root->InsertChild(0, std::move(panel));
  root->InsertChild(1, TFormNode::Create(TFormNodeKind::Inline, "Frame1", "TFrame1"));
  TFormDocument doc = TFormDocument::Create(std::move(root));
  EXPECT_EQ(doc.Write(),
            "inherited Form2: TForm2\n"
            "  Caption = 'Form2'\n"
            "  object Panel1: TPanel [2]\n"
            "    Align = alTop\n"
            "    object TTimer\n"
            "    end\n"
            "  end\n"
            "  inline Frame1: TFrame1\n"
            "  end\n"
            "end\n");
  // The nodes were made in code and have no line ends of their own, so the new setting applies to
  // all of their lines at the next Write().
  doc.SetLineBreak("\r\n");
  EXPECT_TRUE(doc.Write().starts_with("inherited Form2: TForm2\r\n  Caption = 'Form2'\r\n  object Panel1"));
  // The same tree in binary, and back.
  std::string binary = doc.Write(TFormFormat::Binary);
  // The high half $F marks a flag byte before the class name, and its lowest bit says inherited.
  // An ordinary object without an index needs no such byte.
  EXPECT_EQ(binary.substr(0, 5), BYTES("TPF0\xF1"));
  TFormDocument back = TFormDocument::Read(binary);
  // Binary holds no line ends, so a document read from it starts with LF. It needs the same
  // setting as doc before the two texts can be equal.
  back.SetLineBreak("\r\n");
  EXPECT_EQ(back.Write(TFormFormat::Text), doc.Write(TFormFormat::Text));
}

// ---- Edits ------------------------------------------------------------------------

const std::string kCrlfForm =
    "\xEF\xBB\xBFobject Form1: TForm1\r\n"
    "  Left = 0\r\n"
    "  Caption = 'Form1'\r\n"
    "\r\n"
    "  object Panel1: TPanel\r\n"
    "    Width = 100\r\n"
    "  end\r\n"
    "  object Button1: TButton\r\n"
    "  end\r\n"
    "end\r\n"
    "trailing text";

TEST(FormDocumentEdits, NewPropertyGoesAfterTheLastPropertyInTheFilesStyle) {
  TFormDocument doc = TFormDocument::Read(kCrlfForm);
  doc.Root().SetProperty("Font.Style", TFormValue::Set({"fsBold"}));
  doc.Root().Child(1).SetProperty("OnClick", TFormValue::Ident("Button1Click"));
  std::string expected = kCrlfForm;
  // The first double line break comes right after the Caption line, so position + 2 is the start
  // of the blank line. The new property goes before that blank line and not after it.
  expected.insert(expected.find("\r\n\r\n") + 2, "  Font.Style = [fsBold]\r\n");
  // Button1 has no property to follow, so the new one goes right after its header, which is 27
  // characters long with its CRLF, and is indented one level deeper than the header.
  expected.insert(expected.find("  object Button1: TButton\r\n") + 27, "    OnClick = Button1Click\r\n");
  EXPECT_EQ(doc.Write(), expected);
}

TEST(FormDocumentEdits, SetAndRemoveKeepEverythingElse) {
  TFormDocument doc = TFormDocument::Read(kCrlfForm);
  doc.Root().SetProperty("caption", TFormValue::String("first"));
  // Replaces a value that was itself set a line earlier and not yet written. No trace of 'first'
  // may be left in the text.
  doc.Root().SetProperty("caption", TFormValue::String(std::string(70, 'x')));
  EXPECT_TRUE(doc.Root().RemoveProperty("LEFT"));
  // Removing a property that is not there changes nothing and is reported by the result, not by an
  // exception.
  EXPECT_FALSE(doc.Root().RemoveProperty("Top"));
  std::string expected = kCrlfForm;
  expected.replace(expected.find("  Left = 0\r\n"), 12, "");
  // The 70 letters are split into 64 and 6. The value moves to new lines, while 'Caption = '
  // before it keeps its spelling and its blank.
  expected.replace(expected.find("'Form1'"), 7, "\r\n    '" + std::string(64, 'x') + "' +\r\n    'xxxxxx'");
  EXPECT_EQ(doc.Write(), expected);
  // With Left gone, Caption has moved to index 0. It keeps the file's spelling although it was set
  // as "caption".
  EXPECT_EQ(doc.Root().Property(0).Name(), "Caption");
  EXPECT_EQ(doc.Root().Property(0).Value().Utf8(), std::string(70, 'x'));
}

// In a file of mixed line ends a new line ends as the lines around it, not
// as the file's first.
TEST(FormDocumentEdits, AValueWithTextRightAfterItDoesNotRunOnIntoIt) {
  // Found by fuzzing: a string and the next property with nothing between.
  Ide::TFormDocument doc = Ide::TFormDocument::Read(std::string("object A: TA\n  Caption = ''der = False\nend\n"));
  // The empty string can touch the next name because its quote ends it, but a number cannot.
  // Written straight before 'der' it would give '-7der', in which -7d has the form of a Date
  // float, so the writer must part the two.
  doc.Root().SetProperty("Caption", Ide::TFormValue::Integer(-7));
  Ide::TFormDocument back = Ide::TFormDocument::Read(doc.Write());
  ASSERT_NE(back.Root().FindProperty("Caption"), nullptr);
  EXPECT_EQ(back.Root().FindProperty("Caption")->Value(), Ide::TFormValue::Integer(-7));
  ASSERT_NE(back.Root().FindProperty("der"), nullptr);
  EXPECT_EQ(back.Root().FindProperty("der")->Value(), Ide::TFormValue::Ident("False"));
}

TEST(FormDocumentEdits, NewLinesEndAsTheirNeighbours) {
  const std::string form =
      "object F: TF\n"
      "  object P: TP\r\n"
      "    Left = 1\r\n"
      "  end\r\n"
      "  object Q: TQ\r\n"
      "  end\r\n"
      "end\n";
  TFormDocument doc = TFormDocument::Read(form);
  // The document's line break is that of its first line. The edits below fall among CRLF lines, so
  // using this one for them would show at once.
  EXPECT_EQ(doc.LineBreak(), "\n");
  doc.Root().Child(0).SetProperty("Top", TFormValue::Integer(2));
  // Q has no property, so its header is the neighbour that gives the line end. All three lines of
  // the value must take it: the one with the name, and the two that hold 64 letters and 1.
  doc.Root().Child(1).SetProperty("Caption", TFormValue::String(std::string(65, 'c')));
  // The clip has LF line ends of its own, which must turn into CRLF in its new place.
  auto clip = TFormDocument::ReadNodes(Shared("object R: TR\nend\n"));
  doc.Root().Child(1).InsertChild(0, std::move(clip[0]));
  EXPECT_EQ(doc.Write(),
            "object F: TF\n"
            "  object P: TP\r\n"
            "    Left = 1\r\n"
            "    Top = 2\r\n"
            "  end\r\n"
            "  object Q: TQ\r\n"
            "    Caption = \r\n"
            "      '" + std::string(64, 'c') + "' +\r\n"
            "      'c'\r\n"
            "    object R: TR\r\n"
            "    end\r\n"
            "  end\r\n"
            "end\n");
}

TEST(FormDocumentEdits, RenamingRewritesTheHeaderOnly) {
  TFormDocument doc = TFormDocument::Read(kCrlfForm);
  doc.Root().Child(0).SetName("Panel2");
  doc.Root().Child(1).SetClassName("TBitBtn");
  // An empty name is allowed and takes the colon out of the header with it, giving 'object
  // TForm1'. The byte order mark before the header stays.
  doc.Root().SetName("");
  std::string expected = kCrlfForm;
  expected.replace(expected.find("Panel1: TPanel"), 14, "Panel2: TPanel");
  expected.replace(expected.find("TButton"), 7, "TBitBtn");
  expected.replace(expected.find("object Form1: TForm1"), 20, "object TForm1");
  EXPECT_EQ(doc.Write(), expected);
  // A refused name must throw before anything is changed. The last check compares with the same
  // expected text to show that the earlier edits still stand and nothing was added.
  EXPECT_THROW(doc.Root().SetName("two words"), EFormFileError);
  EXPECT_THROW(doc.Root().SetClassName(""), EFormFileError);
  EXPECT_EQ(doc.Write(), expected);
}

TEST(FormDocumentEdits, NodesFromOtherTextTakeTheirNewPlace) {
  // A clipboard's text: LF, unindented, two blocks.
  auto clip = TFormDocument::ReadNodes(Shared(
      "\nobject Label1: TLabel\n  Caption = 'a'\n  object Sub: TSub\n  end\nend\nobject Label2: TLabel\nend\n"));
  // ReadNodes takes several objects one after the other and skips the empty line before the first.
  // TFormDocument::Read has a single root instead.
  ASSERT_EQ(clip.size(), 2u);
  TFormDocument doc = TFormDocument::Read(kCrlfForm);
  doc.Root().Child(0).InsertChild(0, std::move(clip[0]));
  // The root has two children, so index 2 is one past the last and appends. The same index would
  // be refused by RemoveChild.
  doc.Root().InsertChild(2, std::move(clip[1]));
  std::string expected = kCrlfForm;
  // The position is after Panel1's Width line, 17 characters long with its CRLF, as children
  // follow properties. Label1 had no indentation and gets 4 blanks, and its child Sub goes from 2
  // to 6.
  expected.insert(expected.find("    Width = 100\r\n") + 17,
                  "    object Label1: TLabel\r\n      Caption = 'a'\r\n      object Sub: TSub\r\n      end\r\n    end\r\n");
  expected.insert(expected.find("end\r\ntrailing"), "  object Label2: TLabel\r\n  end\r\n");
  EXPECT_EQ(doc.Write(), expected);
}

TEST(FormDocumentEdits, NodesMovedWithinTheFileKeepTheirBytesReindented) {
  const std::string form =
      "object F: TF\n"
      "  object P: TP\n"
      "    object B: TB\n"
      "      Caption = \n"
      "        'long' +\n"
      "        'er'\n"
      "    end\n"
      "  end\n"
      "end\n";
  TFormDocument doc = TFormDocument::Read(form);
  // The node leaves the tree and its owner becomes b, and with it goes the text it was read from.
  // That text keeps the layout of the split Caption when the node is put in elsewhere.
  std::unique_ptr<TFormNode> b = doc.Root().Child(0).RemoveChild(0);
  // B moves up one level, so each of its lines loses two blanks, the continuation lines of the
  // string included: their 8 become 6.
  doc.Root().InsertChild(0, std::move(b));
  EXPECT_EQ(doc.Write(),
            "object F: TF\n"
            "  object B: TB\n"
            "    Caption = \n"
            "      'long' +\n"
            "      'er'\n"
            "  end\n"
            "  object P: TP\n"
            "  end\n"
            "end\n");
  // And back where it was: its bytes again.
  std::unique_ptr<TFormNode> back = doc.Root().RemoveChild(0);
  doc.Root().Child(0).InsertChild(0, std::move(back));
  // Moving the node back must undo the change of indentation exactly, without blanks gained or
  // lost on the way.
  EXPECT_EQ(doc.Write(), form);
}

// A node taken out of one document as the root of another.
TEST(FormDocumentEdits, AChildBecomesARoot) {
  TFormDocument doc = TFormDocument::Read(kCrlfForm);
  // As a root the node loses its two blanks of indentation. It keeps the CRLF of the file it came
  // from, and the property set later follows its neighbour in that.
  TFormDocument panel = TFormDocument::Create(doc.Root().RemoveChild(0));
  EXPECT_EQ(panel.Write(), "object Panel1: TPanel\r\n  Width = 100\r\nend\r\n");
  panel.Root().SetProperty("Height", TFormValue::Integer(5));
  EXPECT_EQ(panel.Write(), "object Panel1: TPanel\r\n  Width = 100\r\n  Height = 5\r\nend\r\n");
  // Going through binary loses the line ends, so the text made from it has LF.
  EXPECT_EQ(TFormDocument::Read(panel.Write(TFormFormat::Binary)).Write(TFormFormat::Text),
            "object Panel1: TPanel\n  Width = 100\n  Height = 5\nend\n");
}

TEST(FormDocumentEdits, TextNodesGoIntoBinaryDocumentsAndBack) {
  std::string file = FormDocumentSupport::ReadBytes(std::string(ZV_FORMS_DIR) + "/binary/zlog-UDateDialog.bin");
  TFormDocument doc = TFormDocument::Read(file);
  auto clip = TFormDocument::ReadNodes(Shared("object Edit9: TEdit\n  Text = #1058'x'\n  Tag = 70000\nend\n"));
  doc.Root().InsertChild(1, std::move(clip[0]));
  std::string binary = doc.Write();
  EXPECT_EQ(binary.substr(0, 4), "TPF0");
  TFormDocument back = TFormDocument::Read(binary);
  const TFormNode& edit = back.Root().Child(1);
  EXPECT_EQ(edit.Name(), "Edit9");
  // The code 1058 is $0422, above 127, so the string was stored as a wide one and reads back so.
  EXPECT_EQ(edit.Property(0).Value(), TFormValue::WideString(u"\u0422x"));
  EXPECT_EQ(edit.Property(1).Value(), TFormValue::Integer(70000));
  // Taking the node out again must leave the file's own bytes, which shows that inserting it did
  // not cause the rest to be written anew.
  std::unique_ptr<TFormNode> taken = doc.Root().RemoveChild(1);
  EXPECT_EQ(doc.Write(), file);
  // A node of binary into a text document is written anew.
  TFormDocument text = TFormDocument::Read(kCrlfForm);
  // A node read from binary has no text to reuse. Its lines are made from its values, and take the
  // CRLF and the indentation of the place it goes to.
  text.Root().InsertChild(0, back.Root().RemoveChild(1));
  std::string out = text.Write();
  EXPECT_NE(out.find("  object Edit9: TEdit\r\n    Text = #1058'x'\r\n    Tag = 70000\r\n  end\r\n"), std::string::npos)
      << out;
}

// Writing again reuses the text of nodes written anew: after each edit
// below (any depth, a move to another indentation, a node replaced by
// Assign) the text must be what a document that was never written before
// gives after the same edits.
TEST(FormDocumentEdits, WritingAgainAfterEachEditGivesWhatAFirstWriteGives) {
  // Gives the same starting tree at each call, as a document not yet written. The root's children
  // are Lone, Panel1, Outer and Button1. Panel1 holds Pasted, read from text, and Made, created in
  // code, while Outer holds Inner, which holds Deep. So nodes with source text and nodes without
  // are found inside each other.
  const auto build = [] {
    TFormDocument doc = TFormDocument::Read(kCrlfForm);
    auto outer = TFormNode::Create(TFormNodeKind::Object, "Outer", "TOuter");
    outer->SetProperty("Tag", TFormValue::Integer(1));
    auto inner = TFormNode::Create(TFormNodeKind::Object, "Inner", "TInner");
    inner->SetProperty("Caption", TFormValue::String("in"));
    inner->InsertChild(0, TFormNode::Create(TFormNodeKind::Inherited, "Deep", "TDeep", 3));
    outer->InsertChild(0, std::move(inner));
    doc.Root().InsertChild(1, std::move(outer));
    doc.Root().InsertChild(0, TFormNode::Create(TFormNodeKind::Object, "Lone", "TLone"));
    auto clip = TFormDocument::ReadNodes(Shared("object Pasted: TP\n  Left = 8\nend\n"));
    doc.Root().Child(1).InsertChild(0, std::move(clip[0]));  // into Panel1
    doc.Root().Child(1).InsertChild(1, TFormNode::Create(TFormNodeKind::Object, "Made", "TM"));
    return doc;
  };
  using TEdit = std::function<void(TFormDocument&)>;
  // Index 2 holds as long as Lone stands before Panel1. The two edits that move Lone therefore
  // come as a pair, and the second puts it back.
  const auto outer = [](TFormDocument& d) -> TFormNode& { return d.Root().Child(2); };
  // The edits build on each other and depend on this order. In the move deeper, outer(d) is
  // evaluated before the argument takes Lone out, as C++17 requires for the object of a call, so
  // index 2 still means Outer. After that move Outer is at index 1, which is why the next edit
  // uses Child(1).
  const std::vector<std::pair<const char*, TEdit>> edits = {
      {"a property two levels down", [&](TFormDocument& d) { outer(d).Child(0).Child(0).SetProperty("Top", TFormValue::Integer(7)); }},
      {"a rename one level down", [&](TFormDocument& d) { outer(d).Child(0).SetName("Renamed"); }},
      {"a class name", [&](TFormDocument& d) { outer(d).SetClassName("TOther"); }},
      {"a property removed", [&](TFormDocument& d) { outer(d).RemoveProperty("Tag"); }},
      {"a child added to a new node", [&](TFormDocument& d) { outer(d).InsertChild(1, TFormNode::Create(TFormNodeKind::Object, "Added", "TA")); }},
      {"a new node moved deeper", [&](TFormDocument& d) { outer(d).InsertChild(0, d.Root().RemoveChild(0)); }},
      {"and back up", [&](TFormDocument& d) { d.Root().InsertChild(0, d.Root().Child(1).RemoveChild(0)); }},
      {"a pasted node's property", [&](TFormDocument& d) { d.Root().Child(1).Child(0).SetProperty("Left", TFormValue::Integer(9)); }},
      {"a new node under one of text", [&](TFormDocument& d) { d.Root().Child(1).Child(1).SetProperty("Width", TFormValue::Integer(2)); }},
      {"a node replaced by another's copy", [&](TFormDocument& d) { outer(d).Child(0).Assign(d.Root().Child(0)); }},
      {"the copy's own change", [&](TFormDocument& d) { outer(d).Child(0).SetProperty("Tag", TFormValue::Integer(5)); }},
  };
  TFormDocument doc = build();
  std::string before = doc.Write();
  // A second write with no edit between must give the same text. It also leaves doc with text to
  // reuse when the first edit comes.
  EXPECT_EQ(doc.Write(), before);
  for (std::size_t i = 0; i < edits.size(); ++i) {
    edits[i].second(doc);
    TFormDocument fresh = build();
    // The new document gets all the edits up to this one with no write between them, so nothing in
    // it can be left over from an earlier text. A node whose old text was reused by mistake in doc
    // makes the two differ.
    for (std::size_t j = 0; j <= i; ++j) edits[j].second(fresh);
    const std::string written = doc.Write();
    EXPECT_EQ(written, fresh.Write()) << edits[i].first;
    // Comparing with fresh alone would also pass if an edit did nothing in either document. Each
    // edit must therefore change the text.
    EXPECT_NE(written, before) << edits[i].first << ": the edit changed nothing written";
    before = written;
  }
}

TEST(FormDocumentEdits, WhatNoFormCouldHoldIsRefused) {
  TFormDocument doc = TFormDocument::Read(kCrlfForm);
  TFormNode& root = doc.Root();
  // The word end closes an object in text, so a property of that name could not be read back.
  EXPECT_THROW(root.SetProperty("end", TFormValue::Integer(1)), EFormFileError);
  EXPECT_THROW(root.SetProperty("Two Words", TFormValue::Integer(1)), EFormFileError);
  EXPECT_THROW(root.SetProperty("A..B", TFormValue::Integer(1)), EFormFileError);
  EXPECT_THROW(root.SetProperty("P", TFormValue::Ident("not one")), EFormFileError);
  EXPECT_THROW(root.SetProperty("P", TFormValue::Set({"a b"})), EFormFileError);
  EXPECT_THROW(TFormNode::Create(TFormNodeKind::Object, "1x", "TA"), EFormFileError);
  EXPECT_THROW(root.InsertChild(9, TFormNode::Create(TFormNodeKind::Object, "X", "TX")), SysUtils::EListError);
  // The root has two children, so 0 and 1 can be removed and 2 is past the end. A wrong index
  // raises the list error and not the form file error.
  EXPECT_THROW(root.RemoveChild(2), SysUtils::EListError);
  EXPECT_EQ(doc.Write(), kCrlfForm);
  // Nesting: a chain of nodes as deep as the readers allow, and no deeper.
  auto top = TFormNode::Create(TFormNodeKind::Object, "N0", "TN");
  // A plain pointer to the deepest node so far. The nodes stay owned by the tree, with top as
  // owner of the whole chain.
  TFormNode* bottom = top.get();
  // Starts at 1 because N0 exists already, so the chain has kFormMaxDepth nodes when the loop
  // ends.
  for (int i = 1; i < Ide::kFormMaxDepth; ++i) {
    bottom->InsertChild(0, TFormNode::Create(TFormNodeKind::Object, "N" + std::to_string(i), "TN"));
    bottom = &bottom->Child(0);
  }
  // An integer fits in the deepest node, but a list, even an empty one, adds a level of its own
  // and is refused.
  bottom->SetProperty("P", TFormValue::Integer(1));
  EXPECT_THROW(bottom->SetProperty("Q", TFormValue::List({})), EFormFileError);
  auto withProperty = TFormNode::Create(TFormNodeKind::Object, "X", "TX");
  withProperty->SetProperty("P", TFormValue::Integer(1));
  // Below the deepest node, a node with a property is one level too deep, while one without
  // properties is still accepted, as the next insert shows. The depth of what is inserted counts,
  // not just that of its new parent.
  EXPECT_THROW(bottom->InsertChild(0, std::move(withProperty)), EFormFileError);
  bottom->InsertChild(0, TFormNode::Create(TFormNodeKind::Object, "Y", "TY"));
  TFormDocument deep = TFormDocument::Create(std::move(top));
  EXPECT_NO_THROW(TFormDocument::Read(deep.Write()));
  EXPECT_NO_THROW(TFormDocument::Read(deep.Write(TFormFormat::Binary)));
}

// What one form cannot hold stops its writing with where it was read.
TEST(FormDocumentEdits, ConvertingWhatTheOtherFormCannotHoldIsAnError) {
  // One more than the 255 that a length byte can hold, and so the shortest name that binary must
  // refuse. Messages show its first 40 characters and then its full length.
  std::string longName(256, 'N');
  struct TCase {
    std::string Source;
    TFormFormat To;
    std::string Message;
  };
  // An offset points at the start of the item in the source. In 'TPF0', then 1 and 'A', then 0,
  // the class name takes offsets 4 and 5 and the empty object name offset 6, so the first property
  // starts at 7. Names such as 'a b' or '1xy' are valid in binary, which stores a length, but
  // could not be read back from text. The last row has the largest float exponent, which marks a
  // NaN or an infinity.
  const TCase cases[] = {
      {"object A: TA\n  " + longName + " = 1\nend\n", TFormFormat::Binary,
       "line 2: " + longName.substr(0, 40) + "...: the property name '" + longName.substr(0, 40) +
           "...' of 256 bytes is longer than a binary form file holds (255)"},
      {"object A: TA\n  P = " + longName + "\nend\n", TFormFormat::Binary,
       "line 2: P: an identifier '" + longName.substr(0, 40) + "...' of 256 bytes is longer than a binary form file holds (255)"},
      {BYTES("TPF0\x01" "A\x00\x01" "P\x07\x03" "a b\x00\x00"), TFormFormat::Text,
       "offset 7: P: identifier 'a b' cannot be written in text"},
      {BYTES("TPF0\x01" "A\x00\x03" "1xy\x02\x01\x00\x00"), TFormFormat::Text,
       "offset 7: 1xy: the name cannot be written in text"},
      {BYTES("TPF0\x03" "A B\x00\x00\x00"), TFormFormat::Text, "offset 4: class name 'A B' cannot be written in text"},
      {BYTES("TPF0\x01" "A\x00\x01" "P\x05\x00\x00\x00\x00\x00\x00\x00\xC0\xFF\x7F\x00\x00"), TFormFormat::Text,
       "offset 7: P: a NaN or an infinity cannot be written in text"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Message);
    TFormDocument doc = TFormDocument::Read(c.Source);
    try {
      doc.Write(c.To);
      // Reached when Write returns without throwing, which would otherwise let the row pass
      // unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const EFormFileError& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
    // The document itself is fine in its own form.
    EXPECT_EQ(doc.Write(), c.Source);
  }
}

// ---- Errors ---------------------------------------------------------------------

std::string Nested(int depth, const std::string& open, const std::string& close) {
  std::string s;
  // All the openings come first and then as many closings: depth 2 with '(' and ')' gives '(())'.
  for (int i = 0; i < depth; ++i) s += open;
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}

TEST(FormDocumentErrors, BrokenTextSaysWhereAndWhat) {
  std::string huge(100, '9');
  std::string objects;
  for (int i = 0; i <= Ide::kFormMaxDepth + 1; ++i) objects += "object A" + std::to_string(i) + ": TA\n";
  for (int i = 0; i <= Ide::kFormMaxDepth + 1; ++i) objects += "end\n";
  struct TCase {
    std::string Source, Message;
  };
  const TCase cases[] = {
      {"", "line 1: expected object, inherited or inline, found the end of the text"},
      {"\xEF\xBB\xBF  \r\n", "line 1: expected object, inherited or inline, found the end of the text"},
      {"objects A: TA\nend\n", "line 1: expected object, inherited or inline, found objects"},
      {"object\n", "line 1: expected a name or a class name, found the end of the text"},
      {"object A:\n", "line 1: expected a class name, found the end of the text"},
      {"object A: TA [x]\nend\n", "line 1: expected an index, found x"},
      {"object A: TA [1\nend\n", "line 2: expected ']', found end"},
      {"object A: TA\n  Left = 1\n", "line 2: expected a property, object or end, found the end of the text"},
      {"object A: TA\r\n  Left =\r\n", "line 2: expected a value, found the end of the text"},
      {"object A: TA\r  Left 1\rend\r", "line 2: expected '=', found 1"},
      {"object A: TA\n  Caption = 'abc\nend\n", "line 2: unterminated string"},
      {"object A: TA\n  Caption = 'abc", "line 2: unterminated string"},
      {"object A: TA\n  Caption = 'a' +\n  Left = 1\nend\n", "line 3: expected a string after +, found Left"},
      {"object A: TA\n  Caption = #\nend\n", "line 2: expected a character code after #"},
      {"object A: TA\n  Caption = #70000\nend\n", "line 2: character #70000 is beyond #65535"},
      {"object A: TA\n  Data = {0G}\nend\n", "line 2: expected a hex digit or '}', found G"},
      {"object A: TA\n  Data = {\n  ABC}\nend\n", "line 3: binary data with an odd number of hex digits"},
      {"object A: TA\n  Data = {\n  AB\n  Left = 1\nend\n", "line 4: expected a hex digit or '}', found Left"},
      {"object A: TA\n  Data = {AB", "line 2: binary data without '}'"},
      {"object A: TA\n  Left = " + huge + "\nend\n", "line 2: integer " + huge.substr(0, 40) + "... is out of range"},
      {"object A: TA\n  Left = -9223372036854775809\nend\n", "line 2: integer -9223372036854775809 is out of range"},
      {"object A: TA\n  Left = $10000000000000000\nend\n", "line 2: integer $10000000000000000 is out of range"},
      {"object A: TA\n  Left = $\nend\n", "line 2: expected hex digits after $"},
      {"object A: TA\n  Left = -x\nend\n", "line 2: expected digits after -x"},
      {"object A: TA\n  X = 1E5000\nend\n", "line 2: float 1E5000 is out of range"},
      {"object A: TA\n  X = 1E40s\nend\n", "line 2: float 1E40s is out of range"},
      {"object A: TA\n  X = 1E+\nend\n", "line 2: invalid float 1E+"},
      {"object A: TA\n  X = [a b]\nend\n", "line 2: expected ',' or ']', found b"},
      {"object A: TA\n  X = [a,]\nend\n", "line 2: expected a set element, found ']'"},
      {"object A: TA\n  X = (1 2\nend\n", "line 3: expected a value or ')', found the end of the text"},
      {"object A: TA\n  X = <\n    Caption = 'x'\n  >\nend\n", "line 3: expected item or '>', found Caption"},
      {"object A: TA\n  X = <item 1 end>\nend\n", "line 2: expected a property or end, found 1"},
      {"object A: TA\n  X = ;\nend\n", "line 2: expected a value, found ';'"},
      {"object A: TA\n  X = \x01\nend\n", "line 2: expected a value, found #1"},
      {"object A: TA\n  X = 1\n  object B: TB\n  end\n  Y = 2\nend\n", "line 5: expected object or end, found Y"},
      {objects, "line 1002: nesting deeper than 1000 levels"},
      {"object A: TA\n  X = " + Nested(1001, "(", ")") + "\nend\n", "line 2: nesting deeper than 1000 levels"},
      {"object A: TA\n  X = " + Nested(600, "<item X = ", " end>") + "\nend\n", "line 2: nesting deeper than 1000 levels"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Source.substr(0, 80));
    EXPECT_EQ(ReadError(c.Source), c.Message);
  }
  // Up to the limit reads.
  EXPECT_EQ(ReadError("object A: TA\n  X = " + Nested(1000, "(", ")") + "\nend\n"), "no error");
}

TEST(FormDocumentErrors, BrokenBinarySaysWhereAndWhat) {
  // Puts the signature before the bytes, so the first byte listed is at offset 4. Numbers above
  // 127, such as 0xFF, are turned into single bytes by the cast.
  auto bin = [](std::initializer_list<int> bytes) {
    std::string s = "TPF0";
    for (int b : bytes) s += static_cast<char>(b);
    return s;
  };
  std::string deepList = "TPF0";
  deepList += std::string("\x01" "A\x00\x01" "P", 5);
  // Each byte of value 1 opens a list inside the one before. The first stands at offset 9, after
  // the signature and 5 bytes of object and property name, so the 1001st is at 1009, where the
  // limit of 1000 is passed.
  deepList += std::string(1001, '\x01');
  struct TCase {
    std::string Source, Message;
  };
  // The lengths claim far more than the source holds, and the message must name both numbers. A
  // wide string of $FFFFFFFF characters needs 8589934590 bytes, so doubling the count must not be
  // done in 32 bits, where it would wrap. Length bytes themselves are counted as read: with 5,
  // 'T', 'A' the name starts at offset 5 and has 2 bytes left.
  const TCase cases[] = {
      {"TPF0", "offset 4: an object runs past the end (needs 1 byte, 0 left)"},
      {bin({5, 'T', 'A'}), "offset 5: a class name runs past the end (needs 5 bytes, 2 left)"},
      {bin({1, 'A', 0}), "offset 7: an object's property list runs past the end (needs 1 byte, 0 left)"},
      {bin({1, 'A', 0, 1, 'P'}), "offset 9: a value runs past the end (needs 1 byte, 0 left)"},
      {bin({1, 'A', 0, 1, 'P', 23}), "offset 9: unknown value type 23"},
      {bin({1, 'A', 0, 1, 'P', 0}), "offset 9: expected a value, found the end of a list (vaNull)"},
      {bin({1, 'A', 0, 1, 'P', 12, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'}),
       "offset 14: a string runs past the end (needs 4294967295 bytes, 3 left)"},
      {bin({1, 'A', 0, 1, 'P', 18, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'}),
       "offset 14: a wide string runs past the end (needs 8589934590 bytes, 2 left)"},
      {bin({1, 'A', 0, 1, 'P', 10, 0xFF, 0xFF, 0xFF, 0x7F}),
       "offset 14: binary data runs past the end (needs 2147483647 bytes, 0 left)"},
      {bin({1, 'A', 0, 1, 'P', 6, 200, 'x'}), "offset 11: a string runs past the end (needs 200 bytes, 1 left)"},
      {bin({1, 'A', 0, 1, 'P', 5, 1, 2, 3}), "offset 10: an extended float runs past the end (needs 10 bytes, 3 left)"},
      {bin({1, 'A', 0, 1, 'P', 4, 1, 2}), "offset 10: an integer runs past the end (needs 4 bytes, 2 left)"},
      {bin({1, 'A', 0, 1, 'P', 14, 6}), "offset 10: expected an item, found value type 6"},
      {bin({1, 'A', 0, 1, 'P', 14, 2, 1, 0}), "offset 12: expected the list of an item's properties"},
      {bin({1, 'A', 0, 1, 'P', 11, 1, 'a'}), "offset 12: a set element runs past the end (needs 1 byte, 0 left)"},
      {bin({0xF2, 6, 0, 1, 'A', 0, 0, 0}), "offset 5: an object's order index must be an integer, not value type 6"},
      {bin({1, 'A', 0, 0, 1, 'B', 0, 0}), "offset 12: an object's child list runs past the end (needs 1 byte, 0 left)"},
      {deepList, "offset 1009: nesting deeper than 1000 levels"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Message);
    EXPECT_EQ(ReadError(c.Source), c.Message);
  }
}

// Every value type of the platform's streams: read, written back as they
// were, and converted to text and back to the same meaning.
TEST(FormDocumentBinary, EveryValueType) {
  auto le = [](std::uint64_t v, int size) {
    std::string s;
    // Gives the lowest bytes of v, least significant first: le(0x8000, 2) is 00 80. The shift is
    // done before the mask, as >> binds more tightly than &.
    for (int i = 0; i < size; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
    return s;
  };
  double dbl = 45576.25;
  std::uint64_t dblBits;
  // Copies the bits of the float into an integer of the same size, so that le can put them out in
  // little-endian order on any host.
  std::memcpy(&dblBits, &dbl, 8);
  float sgl = 0.5f;
  std::uint32_t sglBits;
  std::memcpy(&sglBits, &sgl, 4);
  struct TCase {
    std::string Encoding;  // the value, from its type byte
    std::string Text;
    bool SameType = true;  // the text reads back as the same type (a Double reads as Extended, ...)
  };
  // Some literals are cut in two because a hex escape takes all the hex digits that follow: "\x09"
  // and "clBtnFace" in one piece would read \x09c. Literals with NUL bytes are given their length,
  // as they would otherwise end at the first one. The eight bytes of a Currency are shown as the
  // whole number they hold, so 125000 gives 125000c.
  const TCase cases[] = {
      {"\x02\xFE", "-2"},
      {"\x03" + le(0x8000, 2), "-32768"},
      {"\x04" + le(0x12345678, 4), "305419896"},
      {"\x13" + le(0x123456789ABCull, 8), "20015998343868"},
      {"\x16" + le(0xFFFFFFFFFFFFFFFFull, 8), "18446744073709551615"},
      {std::string("\x05\x00\x00\x00\x00\x00\x00\x00\xC0\xFF\x3F", 11), "1.5"},
      {"\x0F" + le(sglBits, 4), "0.5s"},
      {"\x10" + le(125000, 8), "125000c"},
      {"\x10" + le(0x8000000000000000ull, 8), "-9223372036854775808c"},
      {"\x11" + le(dblBits, 8), "45576.25d"},
      {"\x15" + le(dblBits, 8), "45576.25", false},
      {BYTES("\x06\x04it's"), "'it'#39's'"},
      {"\x0C" + le(3, 4) + "abc", "'abc'"},
      {"\x12" + le(2, 4) + std::string("\x22\x04x\x00", 4), "#1058'x'"},
      {"\x14" + le(3, 4) + "\xD0\xA2x", "#1058'x'", false},
      {"\x07\x09" "clBtnFace", "clBtnFace"},
      {"\x08", "False"},
      {"\x09", "True"},
      {"\x0D", "nil"},
      {"\x0A" + le(3, 4) + "\x01\x02\x03", "{010203}"},
      {std::string("\x0B\x06" "akLeft\x05" "akTop\x00", 15), "[akLeft, akTop]"},
      {std::string("\x0B\x00", 2), "[]"},
      {std::string("\x01\x02\x01\x06\x01" "a\x00", 7), "(\n    1\n    'a')"},
      {std::string("\x0E\x01\x01" "P\x02\x05\x00\x02\x03\x01\x00\x00", 12),
       "<\n    item\n      P = 5\n    end\n    item [3]\n    end>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    // The smallest object around a value: class name A, an empty object name and the property P.
    // The two NUL bytes after it end the list of properties and the list of children.
    std::string source = "TPF0" + std::string("\x01" "A\x00\x01" "P", 5) + c.Encoding + std::string(2, '\0');
    TFormDocument doc = TFormDocument::Read(source);
    EXPECT_EQ(doc.Write(), source);
    std::string text = doc.Write(TFormFormat::Text);
    // The object name is empty, so the header is 'object A' with A as the class.
    EXPECT_EQ(text, "object A\n  P = " + c.Text + "\nend\n");
    TFormValue back = TFormDocument::Read(text).Root().Property(0).Value();
    if (c.SameType) {
      EXPECT_EQ(back, doc.Root().Property(0).Value());
    } else {
      // The types differ in these rows, so the values themselves would not be equal. The UTF-8
      // text and the number as a double are joined into one string on each side and compared
      // instead.
      EXPECT_EQ(back.Utf8() + std::to_string(static_cast<double>(back.AsFloat())),
                doc.Root().Property(0).Value().Utf8() + std::to_string(static_cast<double>(doc.Root().Property(0).Value().AsFloat())));
    }
  }
}

// Text to binary picks the value types as the platform's converter does.
TEST(FormDocumentBinary, TextValuesTakeThePlatformsValueTypes) {
  auto le = [](std::uint64_t v, int size) {
    std::string s;
    for (int i = 0; i < size; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
    return s;
  };
  double date = 45576;
  std::uint64_t dateBits;
  std::memcpy(&dateBits, &date, 8);
  // A string of up to 255 bytes has a length of one byte after type 06. The 256th byte calls for
  // type 0C, with a length of four bytes.
  std::string s255(255, 's'), s256(256, 's');
  struct TCase {
    std::string Text, Encoding;
  };
  // An integer takes the smallest type that holds it: 127 fits in one byte, 128 needs two, 32768
  // four and 2147483648 eight, and one beyond the signed range has type 16. Hex follows its value,
  // so $FF is 255 in two bytes. A Currency is stored as a whole number with halves going to the
  // even one: 12.5c gives 12 and 13.5c gives 14. Code 127 still fits a byte string, while 128
  // makes a wide one. True, False and nil, in any case, become a type byte with nothing after it.
  const TCase cases[] = {
      {"5", BYTES("\x02\x05")},
      {"-128", BYTES("\x02\x80")},
      {"127", BYTES("\x02\x7F")},
      {"128", BYTES("\x03\x80\x00")},
      {"-129", BYTES("\x03\x7F\xFF")},
      {"32767", BYTES("\x03\xFF\x7F")},
      {"32768", "\x04" + le(32768, 4)},
      {"-2147483648", "\x04" + le(0x80000000u, 4)},
      {"2147483648", "\x13" + le(2147483648u, 8)},
      {"18446744073709551615", "\x16" + le(~0ull, 8)},
      {"$FF", BYTES("\x03\xFF\x00")},
      {"1.5", BYTES("\x05\x00\x00\x00\x00\x00\x00\x00\xC0\xFF\x3F")},
      {"0.5s", BYTES("\x0F\x00\x00\x00\x3F")},
      {"45576d", "\x11" + le(dateBits, 8)},
      {"12c", "\x10" + le(12, 8)},
      {"12.5c", "\x10" + le(12, 8)},
      {"13.5c", "\x10" + le(14, 8)},
      {"''", BYTES("\x06\x00")},
      {"'abc'", BYTES("\x06\x03" "abc")},
      {"'" + s255 + "'", "\x06\xFF" + s255},
      {"'" + s256 + "'", "\x0C" + le(256, 4) + s256},
      {"'caf\xC3\xA9'", BYTES("\x06\x05" "caf\xC3\xA9")},
      {"#127", BYTES("\x06\x01\x7F")},
      {"#128", "\x12" + le(1, 4) + BYTES("\x80\x00")},
      {"'x'#1058", "\x12" + le(2, 4) + BYTES("x\x00\x22\x04")},
      {"True", BYTES("\x09")},
      {"false", BYTES("\x08")},
      {"NIL", BYTES("\x0D")},
      {"clRed", BYTES("\x07\x05" "clRed")},
      {"Form1.Button1", BYTES("\x07\x0D" "Form1.Button1")},
      {"[]", BYTES("\x0B\x00")},
      {"[a, b]", BYTES("\x0B\x01" "a\x01" "b\x00")},
      {"()", BYTES("\x01\x00")},
      {"(1 'a')", BYTES("\x01\x02\x01\x06\x01" "a\x00")},
      {"<>", BYTES("\x0E\x00")},
      {"<item A = 1 end item [2] end>", BYTES("\x0E\x01\x01" "A\x02\x01\x00\x02\x02\x01\x00\x00")},
      {"{}", "\x0A" + le(0, 4)},
      {"{0102}", "\x0A" + le(2, 4) + BYTES("\x01\x02")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text.substr(0, 40));
    std::string binary = TFormDocument::Read("object A: TA\n  P = " + c.Text + "\nend\n").Write(TFormFormat::Binary);
    // The class name is stored before the object name, the other way round from the text header
    // 'A: TA'.
    EXPECT_EQ(binary, BYTES("TPF0\x02" "TA\x01" "A\x01" "P") + c.Encoding + std::string(2, '\0'));
  }
}

// The binary forms in the folder were made by the platform's converter of
// Free Pascal from the text files: ours are the same bytes.
TEST(FormDocumentBinary, TheRealFilesConvertToThePlatformConvertersBytes) {
  for (const auto& f : BinaryFiles()) {
    SCOPED_TRACE(f.Name);
    // Takes off 'binary/' at the front, 7 characters, and '.bin' at the end, 4 more, so
    // 'binary/x.bin' gives 'x'.
    std::string stem = f.Name.substr(7, f.Name.size() - 11);
    std::string text;
    for (const char* ext : {".dfm", ".lfm"}) {
      // ReadBytes gives an empty string for a file that cannot be opened, so trying both endings
      // needs no check that the file exists. If both were there, the .lfm would be used.
      std::string candidate = FormDocumentSupport::ReadBytes(std::string(ZV_FORMS_DIR) + "/" + stem + ext);
      if (!candidate.empty()) text = candidate;
    }
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(TFormDocument::Read(text).Write(TFormFormat::Binary), f.Bytes);
  }
}

TEST(FormDocumentBinary, FlagsOrderAndTrailingBytesAreKept) {
  // In the child's flag byte F6, bit 2 says that an order index follows and bit 4 that the node is
  // inline. The index is stored as a value, type 02 and then 5, before the class name. The single
  // NUL ends the root's children, and 'tail' lies after the whole tree.
  std::string source = "TPF0" + std::string("\xF1\x03" "TF2\x02" "F2" "\x00", 9) + std::string("\xF6\x02\x05\x03" "TFr\x02" "Fr\x00\x00", 12) +
                       std::string("\x00", 1) + "tail";
  TFormDocument doc = TFormDocument::Read(source);
  EXPECT_EQ(doc.Root().Kind(), TFormNodeKind::Inherited);
  ASSERT_EQ(doc.Root().ChildCount(), 1u);
  EXPECT_EQ(doc.Root().Child(0).Kind(), TFormNodeKind::Inline);
  EXPECT_EQ(doc.Root().Child(0).Order(), 5);
  EXPECT_EQ(doc.Write(), source);
  // The text has the kind and the order index, but the bytes after the tree belong to the binary
  // source and are not carried over.
  EXPECT_EQ(doc.Write(TFormFormat::Text), "inherited F2: TF2\n  inline Fr: TFr [5]\n  end\nend\n");
  doc.Root().SetProperty("Tag", TFormValue::Integer(1));
  std::string edited = doc.Write();
  // The new property stands before the NUL that ends the root's property list. The flag byte, the
  // child and the tail are the bytes read.
  EXPECT_EQ(edited, "TPF0" + std::string("\xF1\x03" "TF2\x02" "F2" "\x03" "Tag\x02\x01\x00", 15) +
                        std::string("\xF6\x02\x05\x03" "TFr\x02" "Fr\x00\x00", 12) + std::string("\x00", 1) + "tail");
}

// A header written anew keeps the flag bits it does not know, and puts the
// flag byte first whenever the class name's length byte alone would be
// misread (0 ends a list of children, $F0 and up is a flag byte).
TEST(FormDocumentBinary, HeadersWrittenAnewReadBackTheSame) {
  // The child has flag byte F8, whose bit 8 stands for none of the kinds, followed by an empty
  // class name, an empty name and two list ends. Without its flag byte, the child would start with
  // the 0 of the class name length, which would be read as the end of the root's children.
  std::string source = "TPF0" + BYTES("\x01" "A\x00\x00") + BYTES("\xF8\x00\x00\x00\x00") + BYTES("\x00");
  TFormDocument doc = TFormDocument::Read(source);
  ASSERT_EQ(doc.Root().ChildCount(), 1u);
  EXPECT_EQ(doc.Root().Child(0).ClassName(), "");
  // Renaming forces a new header for the child. The unknown bit must come through, and the flag
  // byte must stay in front.
  doc.Root().Child(0).SetName("B");
  std::string edited = doc.Write();
  EXPECT_EQ(edited, "TPF0" + BYTES("\x01" "A\x00\x00") + BYTES("\xF8\x00\x01" "B\x00\x00") + BYTES("\x00"));
  ASSERT_EQ(TFormDocument::Read(edited).Root().ChildCount(), 1u);
  EXPECT_EQ(TFormDocument::Read(edited).Root().Child(0).Name(), "B");

  // Lengths around the boundary: 239 is $EF and can start a header by itself, 240 is $F0 and would
  // be taken for a flag byte, and 255 is the longest name that fits.
  for (std::size_t length : {239u, 240u, 255u}) {
    SCOPED_TRACE(length);
    std::string className(length, 'T');
    std::string binary =
        TFormDocument::Read("object A: TA\n  object B: " + className + "\n  end\nend\n").Write(TFormFormat::Binary);
    TFormDocument back = TFormDocument::Read(binary);
    ASSERT_EQ(back.Root().ChildCount(), 1u);
    EXPECT_EQ(back.Root().Child(0).ClassName(), className);
    // Looks for an empty flag byte F0 followed by the length. It must be there from 240 up and
    // must be missing at 239, where it is not needed.
    EXPECT_EQ(binary.find(std::string("\xF0", 1) + static_cast<char>(length)) != std::string::npos, length >= 240);
  }
}

TEST(FormDocumentText, LineEndsMixedTabsAndTrailingTextAreKept) {
  // Holds what a strict reader could trip over: tabs, CR, LF and CRLF mixed, an object written on
  // a single line, blanks after the last 'end' and then bytes that are not text. Reading stops at
  // the root's end, and what follows is kept as it is.
  const std::string source =
      "object A: TA\r\n\tLeft = 1\n  Caption = 'x'\r\r\n\n  Lines.Strings = (\r\n\t\t'a'\n    'b')\r"
      "  object B: TB Top = 2 end\nend   \n\nanything at all \x01\xFF";
  TFormDocument doc = TFormDocument::Read(source);
  EXPECT_EQ(doc.Write(), source);
  EXPECT_EQ(doc.Root().PropertyCount(), 3u);
  EXPECT_EQ(doc.Root().Child(0).Property(0).Value(), TFormValue::Integer(2));
  EXPECT_EQ(doc.LineBreak(), "\r\n");
  // An edit in a tab-indented, mixed file keeps each line's own indentation and end.
  doc.Root().SetProperty("left", TFormValue::Integer(5));
  // The property shares its line with the header and the 'end' of its object. Just the value may
  // change there, with no line break added.
  doc.Root().Child(0).SetProperty("Top", TFormValue::Integer(3));
  std::string expected = source;
  expected.replace(expected.find("Left = 1"), 8, "Left = 5");
  expected.replace(expected.find("Top = 2"), 7, "Top = 3");
  EXPECT_EQ(doc.Write(), expected);
}

TEST(FormDocumentText, LinesAreCountedWhateverTheirEnds) {
  EXPECT_EQ(ReadError("object A: TA\r\n\r  \n  X = ;\nend\n"), "line 4: expected a value, found ';'");
}

}  // namespace
