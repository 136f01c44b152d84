/*
 * Checks that component trees written as form text come out exactly as expected, and that text
 * read back gives the same components, values and references. Trees are built in memory by
 * BuildSample and AddNode, or as text by Form and NestedTree; Read and ReadError then pass text to
 * the reader with the fixture's class resolver. Table-driven suites cover string quoting, accepted
 * spellings, malformed input and very long tokens. Line numbers in the expected messages count
 * from the first line of the text, so a change to the layout that Form or NestedTree produces
 * shifts them. The last tests cover design positions and reading object blocks into components
 * that already exist.
 */
#include "ide/FormFile.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <utility>
#include <vector>

#include "tests/ide/FormFileFixture.h"

namespace {

using Classes::TComponent;
using FormFileFixture::TFamily;
using FormFileFixture::TTestEndpoint;
using FormFileFixture::TTestLabel;
using FormFileFixture::TTestNode;
using FormFileFixture::TTestNodes;
using FormFileFixture::TTestServer;
using FormFileFixture::TTestTree;
using Ide::EFormFileError;
using System::String;

// Binds the fixture's Resolve, through which the reader finds the test classes that a text names.
// Components that are read end up owned by `root`, so it has to outlive all use of them.
void Read(const String& text, TComponent& root) { Ide::ReadFormFile(text, root, FormFileFixture::Resolve); }

// The message of the error that reading raises, or "no error".
String ReadError(const String& text) {
  // A fresh root for each call keeps components left over from one failed read out of the next
  // one, where they could cause duplicate names.
  TComponent root(nullptr);
  try {
    Read(text, root);
  } catch (const EFormFileError& e) {
    // Exceptions of other types are not caught here. They end the calling test as a failure
    // instead of being compared as a message.
    return e.Message();
  }
  return "no error";
}

// A form with one server S whose body is `body`: its lines start at line 3.
String Form(const String& body) { return "object Form1: TForm\n  object S: TTestServer\n" + body + "  end\nend\n"; }

// A tree T whose nodes nest `levels` deep: level k opens on line 1 + 2k and
// its item is on the line after.
String NestedTree(int levels) {
  String text = "object F: TForm\n  object T: TTestTree\n";
  String indent = "    ";
  for (int level = 1; level <= levels; ++level) {
    // The outermost collection is a property of the tree and the deeper ones are properties of a
    // node, hence the two names.
    text += indent + (level == 1 ? "Nodes" : "Children") + " = <\n" + indent + "  item\n";
    indent += "    ";
  }
  for (int level = levels; level >= 1; --level) {
    // The opening loop leaves the indent one step beyond the innermost level, so it has to shrink
    // before the line is written. With two levels it is 12 blanks after the loop, and the closing
    // lines use 8 and then 4, plus the 2 of the item.
    indent.resize(indent.size() - 4);
    // One `end>` closes both the item and the collection around it, so each level needs a single
    // closing line.
    text += indent + "  end>\n";
  }
  return text + "  end\nend\n";
}

// Returns the new node so that a caller can go on to its Children and nest further. A null
// `target` is allowed and is written as nil.
TTestNode* AddNode(TTestNodes* nodes, const String& caption, TComponent* target) {
  auto* node = static_cast<TTestNode*>(nodes->Add());
  node->SetCaption(caption);
  node->SetTarget(target);
  return node;
}

// Fills `root` with the tree whose text is kSampleText. The two have to change together:
// components appear in the text in the order they are created here, and so do collection items.
void BuildSample(TComponent& root) {
  root.SetName("Form1");
  // The root is passed as owner, so the tests that use this sample never delete the components
  // themselves.
  auto* server1 = new TTestServer(&root);
  server1->SetName("Server1");
  auto* server2 = new TTestServer(&root);
  server2->SetName("Server2");
  auto* label = new TTestLabel(&root);
  label->SetName("Label1");
  auto* tree = new TTestTree(&root);
  tree->SetName("Tree1");

  // Server1 gets values that differ from those of the untouched Server2, so a property that is
  // lost in writing or reading shows up as a difference.
  server1->SetTag(7);
  server1->SetPort(80);
  server1->SetHost("local host");
  server1->SetActive(true);
  server1->SetFamily(TFamily::fmIPv6);
  // Family is left alone on this endpoint. The expected text still has `Family = fmIPv4` for it,
  // which shows that untouched values are written too.
  auto* any = static_cast<TTestEndpoint*>(server1->Bindings()->Add());
  any->SetIP("0.0.0.0");
  any->SetPort(80);
  auto* v6 = static_cast<TTestEndpoint*>(server1->Bindings()->Add());
  v6->SetIP("::");
  v6->SetPort(8080);
  v6->SetFamily(TFamily::fmIPv6);
  // Server2 comes after Server1 in the text, so reading this sample back includes a reference to
  // an object that is defined further down.
  server1->SetBuddy(server2);

  // The apostrophe makes the sample include a doubled quote: It's is written as 'It''s'.
  label->SetCaption("It's");
  label->SetTarget(server1);

  // The target lies outside the tree, so a reference held by a collection item has to be resolved
  // among the components of the form.
  TTestNode* a = AddNode(tree->Nodes(), "a", label);
  AddNode(a->Children(), "a1", nullptr);
  AddNode(tree->Nodes(), "b", nullptr);
}

// The exact text for BuildSample. Each level is indented by two blanks, an empty collection is
// `<>`, and the last item closes its collection with `end>`. NodeCount stands before Nodes, so on
// reading the count is set first and the items that follow decide the final content; the reverse
// order would discard what the items had set.
constexpr const char* kSampleText =
    "object Form1: TForm\n"
    "  object Server1: TTestServer\n"
    "    Tag = 7\n"
    "    Port = 80\n"
    "    Host = 'local host'\n"
    "    Active = True\n"
    "    Family = fmIPv6\n"
    "    Bindings = <\n"
    "      item\n"
    "        IP = '0.0.0.0'\n"
    "        Port = 80\n"
    "        Family = fmIPv4\n"
    "      end\n"
    "      item\n"
    "        IP = '::'\n"
    "        Port = 8080\n"
    "        Family = fmIPv6\n"
    "      end>\n"
    "    Buddy = Server2\n"
    "  end\n"
    "  object Server2: TTestServer\n"
    "    Tag = 0\n"
    "    Port = 0\n"
    "    Host = ''\n"
    "    Active = False\n"
    "    Family = fmIPv4\n"
    "    Bindings = <>\n"
    "    Buddy = nil\n"
    "  end\n"
    "  object Label1: TTestLabel\n"
    "    Tag = 0\n"
    "    Caption = 'It''s'\n"
    "    Target = Server1\n"
    "  end\n"
    "  object Tree1: TTestTree\n"
    "    Tag = 0\n"
    "    Recreate = False\n"
    "    NodeCount = 2\n"
    "    Nodes = <\n"
    "      item\n"
    "        Caption = 'a'\n"
    "        Target = Label1\n"
    "        Children = <\n"
    "          item\n"
    "            Caption = 'a1'\n"
    "            Target = nil\n"
    "            Children = <>\n"
    "          end>\n"
    "      end\n"
    "      item\n"
    "        Caption = 'b'\n"
    "        Target = nil\n"
    "        Children = <>\n"
    "      end>\n"
    "  end\n"
    "end\n";

// ---- Writing ----------------------------------------------------------------

TEST(FormFileWriteTest, WritesEveryReadableAndWritablePropertyInClassOrder) {
  // The comparison covers the whole text, so an extra line fails as well as a missing one.
  // TTestServer's Connections and Lines, which the reader refuses, do not appear, and the
  // component names stand on the object lines instead of among the properties.
  TComponent root(nullptr);
  BuildSample(root);
  EXPECT_EQ(Ide::WriteFormFile(root), kSampleText);
}

TEST(FormFileWriteTest, AnEmptyFormIsItsObjectLineAndEnd) {
  // The root is a plain TComponent, yet its line says TForm: the class written for the root does
  // not come from the object itself.
  TComponent root(nullptr);
  root.SetName("Form1");
  EXPECT_EQ(Ide::WriteFormFile(root), "object Form1: TForm\nend\n");
}

// Without a name the colon goes too, so the single word after `object` is the class. The reader
// takes a lone word the same way.
TEST(FormFileWriteTest, ObjectsWithoutNameGiveTheirClassOnly) {
  TComponent root(nullptr);
  new TTestLabel(&root);
  EXPECT_EQ(Ide::WriteFormFile(root),
            "object TForm\n"
            "  object TTestLabel\n"
            "    Tag = 0\n"
            "    Caption = ''\n"
            "    Target = nil\n"
            "  end\n"
            "end\n");
}

TEST(FormFileWriteTest, LeavesOutReferencesThatNoNameInTheFormReaches) {
  // Declared before `root` and therefore destroyed after it, so the label's target is still alive
  // for as long as the label refers to it.
  TComponent other(nullptr);
  auto* elsewhere = new TTestServer(&other);
  elsewhere->SetName("Elsewhere");
  TComponent root(nullptr);
  root.SetName("Form1");
  // Stays unnamed on purpose: it belongs to the form, but there is no name by which the text could
  // refer to it.
  auto* unnamed = new TTestServer(&root);
  auto* toElsewhere = new TTestLabel(&root);
  toElsewhere->SetName("ToElsewhere");
  toElsewhere->SetTarget(elsewhere);
  auto* toUnnamed = new TTestLabel(&root);
  toUnnamed->SetName("ToUnnamed");
  toUnnamed->SetTarget(unnamed);
  auto* toRoot = new TTestLabel(&root);
  toRoot->SetName("ToRoot");
  // The root does have a name here, so a missing name is not the reason for leaving this reference
  // out. The reader agrees with the writer: a reference to the root's name gives "there is no
  // component F".
  toRoot->SetTarget(&root);
  String text = Ide::WriteFormFile(root);
  // The line has to be missing altogether. Writing `Target = nil` would turn a reference that
  // cannot be expressed into a plain empty one.
  EXPECT_EQ(text.find("Target"), String::npos) << text;
}

// Port belongs to the server class and is published again by its descendant. It has to appear
// once, at the descendant's position: after Buddy, and not between Tag and Host as for a plain
// TTestServer.
TEST(FormFileWriteTest, WritesAPropertyThatADescendantPublishesAgainOnce) {
  TComponent root(nullptr);
  auto* server = new FormFileFixture::TTestSecureServer(&root);
  server->SetName("S");
  server->SetPort(443);
  EXPECT_EQ(Ide::WriteFormFile(root),
            "object TForm\n"
            "  object S: TTestSecureServer\n"
            "    Tag = 0\n"
            "    Host = ''\n"
            "    Active = False\n"
            "    Family = fmIPv4\n"
            "    Bindings = <>\n"
            "    Buddy = nil\n"
            "    Port = 443\n"
            "  end\n"
            "end\n");
}

TEST(FormFileWriteTest, LeavesOutAnEnumerationValueWithoutName) {
  TComponent root(nullptr);
  auto* server = new TTestServer(&root);
  // The enumeration has the two names fmIPv4 and fmIPv6, and the value 2 matches neither of them.
  server->SetFamily(static_cast<TFamily>(2));
  String text = Ide::WriteFormFile(root);
  EXPECT_EQ(text.find("Family"), String::npos) << text;
  // Active and Bindings normally have Family between them. Finding them on adjacent lines shows
  // that the whole line was dropped, without an empty value or a blank line in its place.
  EXPECT_NE(text.find("    Active = False\n    Bindings = <>\n"), String::npos) << text;
}

// Value holds the raw bytes and Written the literal expected in the text. Both are String rather
// than a char pointer, because one value contains a zero byte.
struct TQuoteCase {
  const char* Name;
  String Value;
  String Written;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of the type. Failures then show the case name instead of a dump of the struct's bytes.
void PrintTo(const TQuoteCase& c, std::ostream* os) { *os << c.Name; }

class FormFileQuoteTest : public testing::TestWithParam<TQuoteCase> {};

TEST_P(FormFileQuoteTest, WritesTheStringQuotedAndReadsItBack) {
  const TQuoteCase& c = GetParam();
  TComponent root(nullptr);
  auto* server = new TTestServer(&root);
  server->SetName("S");
  server->SetHost(c.Value);
  String text = Ide::WriteFormFile(root);
  // The line break and indent in front and the line break behind pin the complete line, so a
  // literal that merely begins or ends as expected does not match.
  EXPECT_NE(text.find("\n    Host = " + c.Written + "\n"), String::npos) << text;

  // The second half reads the text into a separate root, so the value compared below can come from
  // the text alone.
  TComponent back(nullptr);
  Read(text, back);
  EXPECT_EQ(static_cast<TTestServer*>(back.Components(0))->Host(), c.Value);
}

// Quotes inside a string are doubled, so a lone quote becomes four characters. The control bytes
// tried here, and 127, are written as # and their decimal code outside the quotes: a, CR, LF, b
// gives 'a'#13#10'b'. No empty quotes appear beside such codes, while bytes from 128 up stay
// inside the quotes unchanged. The zero-byte case gives its length of 3, since a conversion from a
// char pointer would stop at the zero.
INSTANTIATE_TEST_SUITE_P(
    Strings, FormFileQuoteTest,
    testing::Values(TQuoteCase{"Empty", "", "''"}, TQuoteCase{"Plain", "abc", "'abc'"}, TQuoteCase{"Blank", " ", "' '"},
                    TQuoteCase{"InnerQuote", "it's", "'it''s'"}, TQuoteCase{"OnlyQuote", "'", "''''"},
                    TQuoteCase{"QuotedWord", "'x'", "'''x'''"}, TQuoteCase{"LineBreak", "a\r\nb", "'a'#13#10'b'"},
                    TQuoteCase{"OnlyLineBreak", "\r\n", "#13#10"}, TQuoteCase{"Tab", "\tx", "#9'x'"},
                    TQuoteCase{"ControlAtEnd", "x\x01", "'x'#1"}, TQuoteCase{"Nul", String("a\0b", 3), "'a'#0'b'"},
                    TQuoteCase{"Delete", "\x7f", "#127"}, TQuoteCase{"Escape", "\x1b[0m", "#27'[0m'"},
                    TQuoteCase{"Utf8", "Grüße €", "'Grüße €'"}, TQuoteCase{"LoneHighByte", "\xff", "'\xff'"},
                    TQuoteCase{"Hash", "#1", "'#1'"},
                    TQuoteCase{"Long", String(5000, 'x'), "'" + String(5000, 'x') + "'"}),
    [](const testing::TestParamInfo<TQuoteCase>& info) { return String(info.param.Name); });

// Writer and reader need the same limit, or the writer could produce text that the reader then
// rejects. The test tries the last depth that is allowed and the first that is not.
TEST(FormFileWriteTest, RefusesCollectionsDeeperThanTheReaderReads) {
  for (int levels : {16, 17}) {
    TComponent root(nullptr);
    auto* tree = new TTestTree(&root);
    TTestNodes* nodes = tree->Nodes();
    // Each step adds one node and moves on to that node's Children. With 16 levels the innermost
    // node still has an empty seventeenth collection, which is written as `<>` and does not count
    // against the limit.
    for (int level = 1; level <= levels; ++level) nodes = AddNode(nodes, "", nullptr)->Children();
    if (levels == 16) {
      EXPECT_NO_THROW(Ide::WriteFormFile(root));
    } else {
      // A try block is used rather than EXPECT_THROW so that the message can be compared. It has
      // no line prefix, unlike the reader's message for the same limit.
      try {
        Ide::WriteFormFile(root);
        ADD_FAILURE() << "no error for " << levels << " levels";
      } catch (const EFormFileError& e) {
        EXPECT_EQ(e.Message(), "items nest deeper than 16 collections");
      }
    }
  }
}

// ---- Reading ----------------------------------------------------------------

TEST(FormFileReadTest, RoundTripGivesTheSameTextAndValues) {
  TComponent first(nullptr);
  BuildSample(first);
  String text = Ide::WriteFormFile(first);

  TComponent root(nullptr);
  Read(text, root);
  // Equal texts alone do not prove a correct read, because a value that the writer misrepresents
  // could look the same both times. The checks that follow therefore look at the components
  // themselves.
  EXPECT_EQ(Ide::WriteFormFile(root), text);

  EXPECT_EQ(root.Name(), "Form1");
  ASSERT_EQ(root.ComponentCount(), 4);
  // A dynamic_cast gives null for a component of the wrong class, and the assertion below then
  // stops the test before a pointer is used.
  auto* server1 = dynamic_cast<TTestServer*>(root.Components(0));
  auto* server2 = dynamic_cast<TTestServer*>(root.Components(1));
  auto* label = dynamic_cast<TTestLabel*>(root.Components(2));
  auto* tree = dynamic_cast<TTestTree*>(root.Components(3));
  ASSERT_TRUE(server1 && server2 && label && tree);
  EXPECT_EQ(server1->Name(), "Server1");
  EXPECT_EQ(server1->Tag(), 7);
  EXPECT_EQ(server1->Port(), 80);
  EXPECT_EQ(server1->Host(), "local host");
  EXPECT_TRUE(server1->Active());
  EXPECT_EQ(server1->Family(), TFamily::fmIPv6);
  ASSERT_EQ(server1->Bindings()->Count(), 2);
  EXPECT_EQ(server1->Bindings()->Item(0)->IP(), "0.0.0.0");
  EXPECT_EQ(server1->Bindings()->Item(0)->Port(), 80);
  EXPECT_EQ(server1->Bindings()->Item(0)->Family(), TFamily::fmIPv4);
  EXPECT_EQ(server1->Bindings()->Item(1)->IP(), "::");
  EXPECT_EQ(server1->Bindings()->Item(1)->Port(), 8080);
  EXPECT_EQ(server1->Bindings()->Item(1)->Family(), TFamily::fmIPv6);
  // Compares with the second server of this root. A reference has to lead to the newly read
  // component, not to its counterpart in `first`.
  EXPECT_EQ(server1->Buddy(), server2);
  EXPECT_EQ(server2->Buddy(), nullptr);
  EXPECT_EQ(label->Caption(), "It's");
  EXPECT_EQ(label->Target(), server1);
  ASSERT_EQ(tree->Nodes()->Count(), 2);
  TTestNode* a = tree->Nodes()->Item(0);
  EXPECT_EQ(a->Caption(), "a");
  EXPECT_EQ(a->Target(), label);
  ASSERT_EQ(a->Children()->Count(), 1);
  EXPECT_EQ(a->Children()->Item(0)->Caption(), "a1");
  EXPECT_EQ(a->Children()->Item(0)->Target(), nullptr);
  EXPECT_EQ(tree->Nodes()->Item(1)->Caption(), "b");
}

// The names run B, A, so sorting by name would be noticed. The third object has a class but no
// name, and reads as a component with an empty name.
TEST(FormFileReadTest, CreatesDesigningComponentsOwnedByTheRootInFileOrder) {
  TComponent root(nullptr);
  Read(
      "object F: TForm\n  object B: TTestLabel\n  end\n  object A: TTestServer\n  end\n  object TTestLabel\n  "
      "end\nend\n",
      root);
  EXPECT_EQ(root.Name(), "F");
  ASSERT_EQ(root.ComponentCount(), 3);
  const std::vector<std::pair<String, String>> expected = {
      {"B", "TTestLabel"}, {"A", "TTestServer"}, {"", "TTestLabel"}};
  for (int i = 0; i < 3; ++i) {
    TComponent* c = root.Components(i);
    EXPECT_EQ(c->Name(), expected[static_cast<std::size_t>(i)].first);
    // ClassName gives a character pointer, so EXPECT_STREQ is needed to compare the characters
    // instead of two addresses.
    EXPECT_STREQ(c->ClassName(), expected[static_cast<std::size_t>(i)].second.c_str());
    EXPECT_EQ(c->Owner(), &root);
    // Nothing in this test puts the components into design state, so the flag has to come from
    // reading them.
    EXPECT_TRUE(c->IsDesigning());
  }
}

// Target names S before S has been created, so the reader cannot set it on the spot. Buddy = S
// inside S checks that an object can also refer to itself.
TEST(FormFileReadTest, ReferencesReachObjectsFurtherDown) {
  TComponent root(nullptr);
  Read(
      "object F: TForm\n"
      "  object L: TTestLabel\n    Target = S\n  end\n"
      "  object S: TTestServer\n    Buddy = S\n  end\n"
      "end\n",
      root);
  auto* label = static_cast<TTestLabel*>(root.Components(0));
  auto* server = static_cast<TTestServer*>(root.Components(1));
  EXPECT_EQ(label->Target(), server);
  EXPECT_EQ(server->Buddy(), server);
}

// References are settled after the items that hold them have been read, and a setter further down
// may have removed those items by then. The reader has to forget such a reference, since applying
// it would write to a node that no longer exists.
TEST(FormFileReadTest, DropsAReferenceFromAnItemThatALaterSetterRemoved) {
  // This text stops inside the object T. Each case adds its setter lines and then the two closing
  // ends.
  const String nodes =
      "object F: TForm\n"
      "  object T: TTestTree\n"
      "    Nodes = <\n"
      "      item\n        Target = T\n      end\n"
      "      item\n        Target = T\n      end>\n";
  struct TCase {
    String Setters;
    int Count;  // nodes left
  };
  // With no setter both nodes stay and keep their target. NodeCount = 1 and 3 are expected to
  // leave nodes without a target, even at positions that were filled before, and Recreate leaves
  // none. The last case runs both in file order: Recreate brings the count to 0, then NodeCount
  // brings it to 2.
  for (const TCase& c : {TCase{"", 2}, TCase{"    NodeCount = 1\n", 1}, TCase{"    NodeCount = 3\n", 3},
                         TCase{"    Recreate = True\n", 0}, TCase{"    Recreate = True\n    NodeCount = 2\n", 2}}) {
    SCOPED_TRACE(c.Setters);
    TComponent root(nullptr);
    Read(nodes + c.Setters + "  end\nend\n", root);
    auto* tree = static_cast<TTestTree*>(root.Components(0));
    // An assertion, because the loop below asks for items 0 to Count - 1 and must not run with a
    // wrong count.
    ASSERT_EQ(tree->Nodes()->Count(), c.Count);
    for (int i = 0; i < c.Count; ++i)
      EXPECT_EQ(tree->Nodes()->Item(i)->Target(), c.Setters.empty() ? tree : nullptr) << "node " << i;
  }
}

TEST(FormFileReadTest, FillsACollectionInOneChange) {
  TComponent root(nullptr);
  // The items stand on one line, which also shows that they need no line breaks between them.
  Read(Form("    Bindings = <item end item end item end>\n"), root);
  auto* server = static_cast<TTestServer*>(root.Components(0));
  EXPECT_EQ(server->Bindings()->Count(), 3);
  // Three items give one update, so the reader has to group the additions. Handling them one at a
  // time would raise the count with each item.
  EXPECT_EQ(server->Bindings()->Updates, 1);
}

TEST(FormFileReadTest, ReadsCollectionsNestedAsDeepAsTheLimit) {
  TComponent root(nullptr);
  Read(NestedTree(16), root);
  int depth = 0;
  // Walks down while a collection holds exactly one node and stops at the empty Children of the
  // innermost one, so `depth` counts the filled collections.
  for (TTestNodes* nodes = static_cast<TTestTree*>(root.Components(0))->Nodes(); nodes->Count() == 1;
       nodes = nodes->Item(0)->Children())
    ++depth;
  EXPECT_EQ(depth, 16);
  // Writing what was read at the limit has to succeed and read back again, which ties the two
  // limits together from the reader's side.
  String text = Ide::WriteFormFile(root);
  TComponent back(nullptr);
  Read(text, back);
  EXPECT_EQ(Ide::WriteFormFile(back), text);
}

struct TSpellingCase {
  const char* Name;
  String Text;
  String Written;  // a part of what writing the form read gives
};

void PrintTo(const TSpellingCase& c, std::ostream* os) { *os << c.Name; }

class FormFileSpellingTest : public testing::TestWithParam<TSpellingCase> {};

// Checks the read through the writer: whatever spelling goes in, the normal form has to come out.
// One table can thus cover integers, strings, references and layout without naming a getter for
// each case.
TEST_P(FormFileSpellingTest, ReadsTheOtherSpellingsAsTheWriterWritesThem) {
  const TSpellingCase& c = GetParam();
  TComponent root(nullptr);
  Read(c.Text, root);
  String text = Ide::WriteFormFile(root);
  EXPECT_NE(text.find(c.Written), String::npos) << text;
}

// The expected pieces begin with a line break and indent to pin the start of a line. #39#39 is two
// quotes, written as six: both doubled, plus the outer pair. A property given twice keeps its last
// value, and a second Bindings block replaces the items of the first instead of adding to them.
// Keywords, classes, properties and references ignore case. The root's class is not looked up:
// TSomethingElse is accepted and written back as TForm.
INSTANTIATE_TEST_SUITE_P(
    Spellings, FormFileSpellingTest,
    testing::Values(
        TSpellingCase{"PlusSign", Form("    Port = +5\n"), "\n    Port = 5\n"},
        TSpellingCase{"LeadingZeros", Form("    Port = 0080\n"), "\n    Port = 80\n"},
        TSpellingCase{"SmallestInteger", Form("    Tag = -2147483648\n"), "\n    Tag = -2147483648\n"},
        TSpellingCase{"LargestInteger", Form("    Tag = 2147483647\n"), "\n    Tag = 2147483647\n"},
        TSpellingCase{"BooleanInCapitals", Form("    active = TRUE\n"), "\n    Active = True\n"},
        TSpellingCase{"EnumerationInAnyCase", Form("    FAMILY = FMipv6\n"), "\n    Family = fmIPv6\n"},
        TSpellingCase{"StringParts", Form("    Host = 'a'#65'b'\n"), "\n    Host = 'aAb'\n"},
        TSpellingCase{"QuoteCodes", Form("    Host = #39#39\n"), "\n    Host = ''''''\n"},
        TSpellingCase{"CodeWithZeros", Form("    Host = #0065\n"), "\n    Host = 'A'\n"},
        TSpellingCase{"EmptyParts", Form("    Host = ''''#13''\n"), "\n    Host = ''''#13\n"},
        TSpellingCase{"LastValueWins", Form("    Port = 1\n    Port = 2\n"), "\n    Port = 2\n"},
        TSpellingCase{"PropertiesInAnyOrder", Form("    Port = 5\n    Tag = 3\n"), "\n    Tag = 3\n    Port = 5\n"},
        TSpellingCase{"LastReferenceWins", Form("    Buddy = S\n    Buddy = NIL\n"), "\n    Buddy = nil\n"},
        TSpellingCase{"ReferenceInAnyCase", Form("    Buddy = s\n"), "\n    Buddy = S\n"},
        TSpellingCase{"CollectionReplaced",
                      Form("    Bindings = <item Port = 1 end item Port = 2 end>\n"
                           "    Bindings = <item Port = 3 end>\n"),
                      "\n    Bindings = <\n      item\n        IP = ''\n        Port = 3\n"
                      "        Family = fmIPv4\n      end>\n"},
        TSpellingCase{"EmptyItem", Form("    Bindings = <item end>\n"), "\n        Family = fmIPv4\n      end>\n"},
        TSpellingCase{"CrLfAndTabs", "object F: TForm\r\n\tobject S: TTestServer\r\n\t\tPort = 7\r\n\tend\r\nend\r\n",
                      "\n    Port = 7\n"},
        TSpellingCase{"KeywordsInAnyCase", "OBJECT F: TForm\n  Object S: ttestserver\n    Port = 9\n  END\nEnd",
                      "  object S: TTestServer\n    Tag = 0\n    Port = 9\n"},
        TSpellingCase{"AllOnOneLine", "object F: TForm object S: TTestServer Port = 4 end end", "\n    Port = 4\n"},
        TSpellingCase{"RootWithoutName", "object TForm\nend\n", "object TForm\nend\n"},
        TSpellingCase{"RootOfAnyClass", "object F: TSomethingElse\nend\n", "object F: TForm\nend\n"}),
    [](const testing::TestParamInfo<TSpellingCase>& info) { return String(info.param.Name); });

// Message is the complete text of the error, including the line prefix.
struct TErrorCase {
  const char* Name;
  String Text;
  String Message;
};

void PrintTo(const TErrorCase& c, std::ostream* os) { *os << c.Name; }

class FormFileErrorTest : public testing::TestWithParam<TErrorCase> {};

// Text that is accepted by mistake makes ReadError return "no error". That matches no entry, since
// each expected message begins with a line number.
TEST_P(FormFileErrorTest, RaisesEFormFileErrorNamingTheLine) {
  const TErrorCase& c = GetParam();
  EXPECT_EQ(ReadError(c.Text), c.Message);
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, FormFileErrorTest,
    testing::Values(
        TErrorCase{"EmptyText", "", "line 1: expected object, found the end of the text"},
        TErrorCase{"OnlyBlanks", " \n\t\n", "line 1: expected object, found the end of the text"},
        TErrorCase{"NotAnObject", "end\n", "line 1: expected object, found end"},
        TErrorCase{"RootWithoutClass", "object F:\n", "line 1: expected a class name, found the end of the text"},
        TErrorCase{"RootWithoutName", "object : TForm\nend\n", "line 1: expected a name, found ':'"},
        TErrorCase{"RootProperty", "object F: TForm\n  Port = 1\nend\n", "line 2: expected object or end, found Port"},
        TErrorCase{"MissingRootEnd", "object F: TForm\n  object S: TTestServer\n  end\n",
                   "line 3: expected object or end, found the end of the text"},
        TErrorCase{"MissingObjectEnd", "object F: TForm\n  object S: TTestServer\n    Port = 1\n",
                   "line 3: expected a property or end, found the end of the text"},
        TErrorCase{"TextAfterTheEnd", "object F: TForm\nend\nend\n", "line 3: expected the end of the text, found end"},
        TErrorCase{"UnknownClass", "object F: TForm\n  object X: TNope\n  end\nend\n",
                   "line 2: class TNope is not installed"},
        TErrorCase{"ClassWithoutCreate", "object F: TForm\n\n  object X: TTestAbstract\n  end\nend\n",
                   "line 3: class TTestAbstract cannot be created"},
        TErrorCase{"CreateGivesNothing", "object F: TForm\n  object X: TTestRefusing\n  end\nend\n",
                   "line 2: class TTestRefusing cannot be created"},
        TErrorCase{"DuplicateName",
                   "object F: TForm\n  object A: TTestServer\n  end\n  object a: TTestLabel\n  end\nend\n",
                   "line 4: A component named a already exists"},
        TErrorCase{"NestedObject", Form("    Port = 1\n    object Inner: TTestLabel\n    end\n"),
                   "line 4: an object inside an object"},
        TErrorCase{"UnknownProperty", Form("    Speed = 1\n"), "line 3: TTestServer has no property Speed"},
        TErrorCase{"UnknownItemProperty", Form("    Bindings = <\n      item\n        Speed = 1\n      end>\n"),
                   "line 5: TTestEndpoint has no property Speed"},
        TErrorCase{"NameAsProperty", Form("    Name = 'T'\n"), "line 3: a component's name belongs on its object line"},
        TErrorCase{"MissingEquals", Form("    Port 5\n"), "line 3: expected =, found 5"},
        TErrorCase{"MissingValue", Form("    Port =\n"), "line 4: TTestServer.Port needs an integer, not end"},
        TErrorCase{"IntegerAsString", Form("    Port = '80'\n"),
                   "line 3: TTestServer.Port needs an integer, not a string"},
        TErrorCase{"StringAsInteger", Form("    Host = 5\n"), "line 3: TTestServer.Host needs a string, not 5"},
        TErrorCase{"StringAsName", Form("    Host = localhost\n"),
                   "line 3: TTestServer.Host needs a string, not localhost"},
        TErrorCase{"UnknownBoolean", Form("    Active = Maybe\n"),
                   "line 3: TTestServer.Active needs one of False, True, not Maybe"},
        TErrorCase{"EnumerationAsOrdinal", Form("    Family = 1\n"),
                   "line 3: TTestServer.Family needs one of fmIPv4, fmIPv6, not 1"},
        TErrorCase{"ItemEnumerationAsString", Form("    Bindings = <item Family = 'fmIPv4' end>\n"),
                   "line 3: TTestEndpoint.Family needs one of fmIPv4, fmIPv6, not a string"},
        TErrorCase{"CollectionAsString", Form("    Bindings = ''\n"),
                   "line 3: TTestServer.Bindings needs a collection, not a string"},
        TErrorCase{"CollectionAsNil", Form("    Bindings = nil\n"),
                   "line 3: TTestServer.Bindings needs a collection, not nil"},
        TErrorCase{"ReferenceAsString", Form("    Buddy = 'S'\n"),
                   "line 3: TTestServer.Buddy needs a component name or nil, not a string"},
        TErrorCase{"ReferenceAsCollection", Form("    Buddy = <>\n"),
                   "line 3: TTestServer.Buddy needs a component name or nil, not '<'"},
        TErrorCase{"ReadOnlyInteger", Form("    Connections = 1\n"), "line 3: TTestServer.Connections is read-only"},
        TErrorCase{"OtherObject", Form("    Lines = nil\n"),
                   "line 3: TTestServer.Lines cannot be read from a form file"},
        TErrorCase{"IntegerOverflow", Form("    Tag = 2147483648\n"),
                   "line 3: '2147483648' is not a valid integer value"},
        TErrorCase{"IntegerUnderflow", Form("    Tag = -2147483649\n"),
                   "line 3: '-2147483649' is not a valid integer value"},
        TErrorCase{"LongInteger", Form("    Tag = 99999999999999999999999999\n"),
                   "line 3: '99999999999999999999999999' is not a valid integer value"},
        TErrorCase{"SignWithoutDigits", Form("    Tag = -\n"), "line 3: expected digits after -"},
        TErrorCase{"SetterRaises", Form("    Port = 70000\n"), "line 3: port 70000 is out of range"},
        TErrorCase{"CountSetterRaises", "object F: TForm\n  object T: TTestTree\n    NodeCount = 5000\n  end\nend\n",
                   "line 3: node count 5000 is out of range"},
        TErrorCase{"UnterminatedString", Form("    Host = 'abc"), "line 3: unterminated string"},
        TErrorCase{"StringAcrossLines", Form("    Host = 'ab\n cd'\n"), "line 3: unterminated string"},
        TErrorCase{"StringAcrossCr", Form("    Host = 'ab\r'\n"), "line 3: unterminated string"},
        TErrorCase{"UnterminatedSecondPart", Form("    Host = 'ab'#13'cd\n"), "line 3: unterminated string"},
        TErrorCase{"HashWithoutCode", Form("    Host = #\n"), "line 3: expected a character code after #"},
        TErrorCase{"HashAtEnd", "object F: TForm\n  object S: TTestServer\n    Host = #",
                   "line 3: expected a character code after #"},
        TErrorCase{"CodeBeyondAByte", Form("    Host = #256\n"), "line 3: character code beyond #255"},
        TErrorCase{"LongCode", Form("    Host = #99999999999999999999\n"), "line 3: character code beyond #255"},
        TErrorCase{"ItemExpected", Form("    Bindings = < Port = 1 >\n"), "line 3: expected item or '>', found Port"},
        TErrorCase{"UnclosedCollection", Form("    Bindings = <\n      item\n      end\n"),
                   "line 6: expected item or '>', found end"},
        TErrorCase{"CollectionEndsEarly", "object F: TForm\n  object S: TTestServer\n    Bindings = <\n      item\n",
                   "line 4: expected a property or end, found the end of the text"},
        TErrorCase{"UnknownReference", Form("    Buddy = Ghost\n"), "line 3: there is no component Ghost"},
        TErrorCase{"UnknownReferenceInItem",
                   "object F: TForm\n  object T: TTestTree\n    Nodes = <\n      item\n        Target = Ghost\n"
                   "      end>\n  end\nend\n",
                   "line 5: there is no component Ghost"},
        TErrorCase{
            "ReferenceOfTheWrongClass",
            "object F: TForm\n  object S: TTestServer\n    Buddy = L\n  end\n  object L: TTestLabel\n  end\nend\n",
            "line 3: L is a TTestLabel, not a TTestServer"},
        TErrorCase{"ReferenceToTheRoot", "object F: TForm\n  object L: TTestLabel\n    Target = F\n  end\nend\n",
                   "line 3: there is no component F"},
        TErrorCase{"TooDeep", NestedTree(17), "line 36: items nest deeper than 16 collections"},
        TErrorCase{"ControlByte", "object F: TForm\n  \x01\nend\n", "line 2: unexpected character #1"},
        TErrorCase{"HighByte", "object F: TForm\n\n  \xff\nend\n", "line 3: unexpected character #255"},
        TErrorCase{"NulByte", String("object F: TForm\n\0end\n", 21), "line 2: unexpected character #0"},
        TErrorCase{"Punctuation", Form("    Port = 1;\n"), "line 3: unexpected character ';'"},
        TErrorCase{"Utf8Identifier", Form("    Pört = 1\n"), "line 3: unexpected character #195"}),
    [](const testing::TestParamInfo<TErrorCase>& info) { return String(info.param.Name); });

// A name or token of a megabyte: the error quotes its excerpt. In the text
// and the message, @ stands for the long piece (an identifier, or digits).
struct TLongTokenCase {
  const char* Name;
  // 'x' builds an identifier and '1' a number, so the same length is tried on both kinds of token.
  char Fill;
  String Text;
  String Message;
};

void PrintTo(const TLongTokenCase& c, std::ostream* os) { *os << c.Name; }

// Replaces each @ in the pattern, not just the first, so a text with two of them gets the same
// name in both places. The duplicate name and wrong class cases depend on that.
String Substitute(const String& pattern, const String& piece) {
  String out;
  for (char c : pattern) out += c == '@' ? piece : String(1, c);
  return out;
}

class FormFileLongTokenTest : public testing::TestWithParam<TLongTokenCase> {};

TEST_P(FormFileLongTokenTest, TheErrorQuotesAnExcerpt) {
  const TLongTokenCase& c = GetParam();
  // Gives 1,048,576 digits, or an L followed by as many x. The piece holds no line break, so the
  // line numbers in the expected messages stay as they are in the pattern.
  const String piece = (c.Fill == 'x' ? "L" : "") + String(1 << 20, c.Fill);
  const String message = ReadError(Substitute(c.Text, piece));
  EXPECT_EQ(message, Substitute(c.Message, SysUtils::Excerpt(piece))) << message.substr(0, 200);
  // The comparison above builds its expectation with the same Excerpt, so it would also pass if
  // Excerpt returned the full megabyte. This bound makes sure that the message really is short.
  EXPECT_LT(message.size(), 150u);
}

// The patterns repeat situations from the malformed cases, this time with the quoted token a
// megabyte long. They include messages raised while components are named or references settled,
// after the token itself has been read.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormFileLongTokenTest,
    testing::Values(
        TLongTokenCase{"TheWholeText", 'x', "@", "line 1: expected object, found @"},
        TLongTokenCase{"DigitsAsTheWholeText", '1', "@", "line 1: expected object, found @"},
        TLongTokenCase{"RootProperty", 'x', "object F: TForm\n  @ = 1\nend\n", "line 2: expected object or end, found @"},
        TLongTokenCase{"UnknownClass", 'x', "object F: TForm\n  object X: @\n  end\nend\n",
                       "line 2: class @ is not installed"},
        TLongTokenCase{"UnknownClassWithoutName", 'x', "object F: TForm\n  object @\n  end\nend\n",
                       "line 2: class @ is not installed"},
        TLongTokenCase{"UnknownProperty", 'x', Form("    @ = 1\n"), "line 3: TTestServer has no property @"},
        TLongTokenCase{"NameForAnInteger", 'x', Form("    Port = @\n"),
                       "line 3: TTestServer.Port needs an integer, not @"},
        TLongTokenCase{"IntegerForAString", '1', Form("    Host = @\n"), "line 3: TTestServer.Host needs a string, not @"},
        TLongTokenCase{"LongInteger", '1', Form("    Tag = @\n"), "line 3: '@' is not a valid integer value"},
        TLongTokenCase{"UnknownEnumeration", 'x', Form("    Active = @\n"),
                       "line 3: TTestServer.Active needs one of False, True, not @"},
        TLongTokenCase{"MissingEquals", 'x', Form("    Port @\n"), "line 3: expected =, found @"},
        TLongTokenCase{"UnknownReference", 'x', Form("    Buddy = @\n"), "line 3: there is no component @"},
        TLongTokenCase{"ReferenceOfTheWrongClass", 'x',
                       "object F: TForm\n  object S: TTestServer\n    Buddy = @\n  end\n  object @: TTestLabel\n  end\nend\n",
                       "line 3: @ is a TTestLabel, not a TTestServer"},
        TLongTokenCase{"DuplicateName", 'x',
                       "object F: TForm\n  object @: TTestServer\n  end\n  object @: TTestLabel\n  end\nend\n",
                       "line 4: A component named @ already exists"}),
    [](const testing::TestParamInfo<TLongTokenCase>& info) { return String(info.param.Name); });

TEST(FormFileReadTest, ErrorsAreEFormFileErrors) {
  TComponent root(nullptr);
  try {
    Read("", root);
    // FAIL leaves the test at once, so reaching the end without an exception cannot count as a
    // pass.
    FAIL() << "no error";
  } catch (const SysUtils::Exception& e) {
    EXPECT_STREQ(e.ClassName(), "EFormFileError");
  }
}

// A failed read is not undone: A was complete before the unknown class of B raised, and it stays
// with the root. A caller that wants all or nothing has to discard the root.
TEST(FormFileReadTest, ErrorsLeaveTheComponentsReadSoFarWithTheRoot) {
  TComponent root(nullptr);
  EXPECT_THROW(Read("object F: TForm\n  object A: TTestServer\n  end\n  object B: TNope\n  end\nend\n", root),
               EFormFileError);
  ASSERT_EQ(root.ComponentCount(), 1);
  EXPECT_EQ(root.Components(0)->Name(), "A");
}

}  // namespace

namespace {

TEST(FormFilePlaceTest, APlaceIsWrittenAfterThePropertiesAndReadBackAndNoneStaysNone) {
  TComponent root(nullptr);
  root.SetName("Form1");
  auto* placed = new TTestLabel(&root);
  placed->SetName("A");
  // One coordinate is negative and the other is 1 << 20, which is 1048576 in the text, so both
  // sign and size have to survive the round trip.
  placed->SetDesignPlace(-8, 1 << 20);
  (new TTestLabel(&root))->SetName("B");
  const String text = Ide::WriteFormFile(root);
  // Left and Top follow the last property of A, while B, which was given no place, has neither
  // line.
  EXPECT_EQ(text,
            "object Form1: TForm\n  object A: TTestLabel\n    Tag = 0\n    Caption = ''\n    Target = nil\n"
            "    Left = -8\n    Top = 1048576\n  end\n  object B: TTestLabel\n    Tag = 0\n    Caption = ''\n"
            "    Target = nil\n  end\nend\n");
  TComponent again(nullptr);
  Read(text, again);
  EXPECT_EQ(again.Components(0)->DesignLeft(), -8);
  EXPECT_EQ(again.Components(0)->DesignTop(), 1 << 20);
  // A missing place has to stay distinguishable from a place at 0, 0. If it were read as zeros,
  // writing again would add two lines to B.
  EXPECT_FALSE(again.Components(1)->HasDesignPlace());
  EXPECT_EQ(Ide::WriteFormFile(again), text);
  // The message says Left and not TTestServer.Left: the place is handled apart from the properties
  // of the class.
  EXPECT_EQ(ReadError(Form("    Left = x\n")), "line 3: Left needs an integer, not x");
}

// Reads a text whose objects partly exist already. S is matched to `kept` and changed in place,
// whereas T has no match and is created under `root`.
TEST(FormFileObjectsTest, ReadsBlocksOrAWholeFormIntoExistingAndNewComponents) {
  TComponent root(nullptr);
  auto* kept = new TTestServer(&root);
  kept->SetName("S");
  auto* outside = new TTestServer(nullptr);
  // This server has no owner, so the smart pointer frees it. It stands for a component that can be
  // referred to although `root` does not own it.
  const std::unique_ptr<TComponent> owned(outside);
  // The functions are given by position. The first resolves classes, the second turns an object's
  // name into an existing component or null to have one created, and the third finds the target of
  // a reference that the text and the form do not supply, such as Far.
  Ide::TObjectReading how{FormFileFixture::Resolve,
                          [&](const String& name) -> TComponent* { return name == "S" ? kept : nullptr; },
                          [&](const String& name, System::TClass) -> TComponent* {
                            return name == "Far" ? outside : nullptr;
                          }};
  // The same two objects, first as bare blocks and then inside a form. Both texts have to give the
  // same result.
  for (const char* text : {"object S: TTestServer\nPort = 7\nBuddy = Far\nend\nobject T: TTestServer\nBuddy = S\nend\n",
                           "object F: TForm\nobject S: TTestServer\nPort = 7\nBuddy = Far\nend\n"
                           "object T: TTestServer\nBuddy = S\nend\nend\n"}) {
    // The result lists the components in text order, whether they were found or created, so index
    // 0 is S and index 1 is T.
    std::vector<TComponent*> read = Ide::ReadFormObjects(text, root, how);
    ASSERT_EQ(read.size(), 2u) << text;
    EXPECT_EQ(read[0], kept);
    EXPECT_EQ(kept->Port(), 7);
    EXPECT_EQ(kept->Buddy(), outside);
    EXPECT_EQ(static_cast<TTestServer*>(read[1])->Buddy(), kept);
    // The count is `kept` plus the new T. A third component would mean that S had been created
    // again instead of reused.
    EXPECT_EQ(root.ComponentCount(), 2);
    // Writes T alone, without a form around it and therefore without outer indent. Buddy = S is
    // still written although S is not in the list, because the name is looked up in `root`.
    EXPECT_EQ(Ide::WriteFormObjects(root, {read[1]}), "object T: TTestServer\n  Tag = 0\n  Port = 0\n  Host = ''\n"
                                                      "  Active = False\n  Family = fmIPv4\n  Bindings = <>\n"
                                                      "  Buddy = S\nend\n");
    // Removes T from `root` again, so that the second text also finds S alone and ends with two
    // components.
    delete read[1];
  }
  // The name S leads to an existing TTestServer, and a block that calls it a TTestLabel has to be
  // refused instead of being applied to the wrong class.
  EXPECT_THROW(Ide::ReadFormObjects("object S: TTestLabel\nend\n", root, how), EFormFileError);
  // A text without any object is an error here too, and does not give an empty list.
  EXPECT_THROW(Ide::ReadFormObjects("", root, how), EFormFileError);
}

}  // namespace
