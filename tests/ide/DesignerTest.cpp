// The designed form with the core package installed as the designer installs
// it: placing, naming, numbering and selecting components.
#include "ide/Designer.h"

#include <unistd.h>

#include <fstream>
#include <functional>
#include <ostream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ide/FormFile.h"
#include "ide/PackageList.h"
#include "support/DesignerSupport.h"
#include "runtime/ZarvoSystem/ZvAntiFreezeBase.h"

using Classes::TComponent;
using SysUtils::EComponentError;
using System::String;
using ::testing::ElementsAre;

namespace {

using ZvTest::CorePalette;
using ZvTest::TTempFile;

// Keeps the order of the given list, so the selection tests check order as well as membership, and
// a failed check prints names instead of pointers.
std::vector<String> Names(const std::vector<TComponent*>& components) {
  std::vector<String> names;
  for (TComponent* c : components) names.push_back(c->Name());
  return names;
}

// Walks the root's list by index, so the names come in the form's own order and the form itself is
// not among them.
std::vector<String> PlacedNames(Ide::TDesigner& designer) {
  std::vector<String> names;
  TComponent* form = designer.GetRoot();
  for (int i = 0; i < form->ComponentCount(); ++i) names.push_back(form->Components(i)->Name());
  return names;
}

// The message of the EComponentError that f raises, or "" when it raises none.
template <class F>
String ComponentError(F&& f) {
  // Only EComponentError is turned into text. An exception of another class leaves f and fails the
  // test, so a refusal of the wrong kind cannot pass for the expected one.
  try {
    f();
  } catch (const EComponentError& e) {
    return e.Message();
  }
  return "";
}

// The global is read after both placements: had either component made itself the active one during
// construction, the load would return it instead of null. The second placement also has to succeed
// beside the first.
TEST(DesignerPlace, AnAntiFreezeIsDesigningFromItsConstructionSoTwoCanBePlacedAndNeitherIsActive) {
  Ide::TDesigner designer(CorePalette());
  TComponent* first = designer.Place("TZvAntiFreeze");
  TComponent* second = designer.Place("TZvAntiFreeze");
  EXPECT_TRUE(first->IsDesigning());
  EXPECT_TRUE(second->IsDesigning());
  EXPECT_EQ(ZvAntiFreezeBase::GAntiFreeze.load(), nullptr);
  EXPECT_THAT(PlacedNames(designer), ElementsAre("ZvAntiFreeze1", "ZvAntiFreeze2"));
}

// One table of these serves placing, renaming and loading. The pointers are borrowed, so what they
// point at has to live as long as the tests run: literals, or the constants at namespace level.
struct TNameCase {
  const char* Name;
  // What Place and a rename through the inspector raise; empty when the
  // name is taken. Place names a component itself when given no name.
  const char* PlaceError;
  // Differs from PlaceError for the empty name: a placement then picks a name itself, while a
  // rename to nothing is refused.
  const char* RenameError;
};

class DesignerNames : public ::testing::TestWithParam<TNameCase> {};

// The component that already holds ZvTCPClient2 gives the table's zvtcpclient2 something to clash
// with, and it is also the selection that a refused placement has to leave alone.
TEST_P(DesignerNames, PlaceRefusesWhatAComponentCannotBeNamedBeforeMakingIt) {
  Ide::TDesigner designer(CorePalette());
  const TNameCase& c = GetParam();
  TComponent* existing = designer.Place("TZvTCPClient", "ZvTCPClient2");
  TTempFile file;
  // The first placement modified the form. Saving clears the mark, so a mark found after the
  // refusal could only come from the refused placement.
  designer.Save(file.Path());
  TComponent* placed = nullptr;
  EXPECT_EQ(ComponentError([&] { placed = designer.Place("TZvTCPClient", c.Name); }), c.PlaceError);
  // Tests the first character: an empty message means that the placement is expected to succeed.
  if (*c.PlaceError) {
    EXPECT_THAT(PlacedNames(designer), ElementsAre("ZvTCPClient2"));
    EXPECT_FALSE(designer.IsModified());
    EXPECT_THAT(designer.Selection(), ElementsAre(existing));
  } else {
    ASSERT_NE(placed, nullptr);
    // With no name given the number is 1, not 3: ZvTCPClient2 is taken, but the first free number
    // wins over the one after the highest.
    EXPECT_EQ(placed->Name(), *c.Name ? c.Name : "ZvTCPClient1");
    EXPECT_EQ(designer.Find(placed->Name()), placed);
  }
}

// Two components are placed so that the table's zvtcpclient2 clashes here too, this time with the
// second one's automatic name.
TEST_P(DesignerNames, TheInspectorsNameRowRefusesTheSameNamesAndChangesNothing) {
  Ide::TDesigner designer(CorePalette());
  const TNameCase& c = GetParam();
  TComponent* client = designer.Place("TZvTCPClient");
  TComponent* other = designer.Place("TZvTCPClient");
  EXPECT_EQ(ComponentError([&] { designer.SetValue(client, "Name", c.Name); }), c.RenameError);
  if (*c.RenameError) {
    EXPECT_EQ(client->Name(), "ZvTCPClient1");
    EXPECT_EQ(designer.Find("ZvTCPClient1"), client);
    // A refused name may still find something else: zvtcpclient2 is the other client's name. So
    // the check is only that it does not find the client whose rename failed. The empty name is no
    // name to look up.
    if (*c.Name) {
      EXPECT_NE(designer.Find(c.Name), client);
    }
  } else {
    EXPECT_EQ(client->Name(), c.Name);
    EXPECT_EQ(designer.Find(c.Name), client);
    // The lookup has to follow the rename in both directions: the new name finds the component and
    // the old one finds nothing.
    EXPECT_EQ(designer.Find("ZvTCPClient1"), nullptr);
  }
  EXPECT_EQ(other->Name(), "ZvTCPClient2");
}

class DesignerLoadNames : public ::testing::TestWithParam<TNameCase> {};

// The form holds one component before the load. It has to be the same object afterwards, which
// shows that a file refused halfway has not replaced any part of the form.
TEST_P(DesignerLoadNames, AFormFileWithARefusedNameDoesNotLoadAndTheFormStaysAsItWas) {
  const TNameCase& c = GetParam();
  // An empty name is an object line without one.
  String header = *c.Name ? String(c.Name) + ": TZvTCPClient" : String("TZvTCPClient");
  TTempFile file;
  file.Put("object Form1: TForm\n  object ZvTCPClient2: TZvTCPClient\n  end\n  object " + header + "\n  end\nend\n");
  Ide::TDesigner designer(CorePalette());
  TComponent* client = designer.Place("TZvTCPClient");
  try {
    designer.Load(file.Path());
    ADD_FAILURE() << "loaded";
  } catch (const Ide::EFormFileError& e) {
    // RenameError is the text to expect, not PlaceError: an object line without a name is refused,
    // where a placement would have numbered it.
    EXPECT_EQ(e.Message(), String("line 4: ") + c.RenameError);
  }
  EXPECT_THAT(PlacedNames(designer), ElementsAre("ZvTCPClient1"));
  EXPECT_EQ(designer.Find("ZvTCPClient1"), client);
  // The mark is that of the placement above; a load that went through would have cleared it.
  EXPECT_TRUE(designer.IsModified());
}

// The longest name a form keeps (the binary form file gives a name one length
// byte), and one more.
const String kLongestName(Ide::kMaxNameLength, 'n');
const String kTooLongName(Ide::kMaxNameLength + 1, 'n');
// The message quotes 40 characters and three dots, however long the name is.
const String kTooLongError = "'" + String(40, 'n') + "...' is not a valid component name";

// Has to stay below the three strings: objects at namespace level in one file are initialized in
// order, and the last rows take c_str() of them. END and Object show that reserved words are
// refused in any case, Ending that only the whole word counts, and Form1 that the form's own name
// is taken as well.
const TNameCase kNameCases[] = {
    {"", "", "'' is not a valid component name"},
    {"nil", "'nil' is not a valid component name", "'nil' is not a valid component name"},
    {"END", "'END' is not a valid component name", "'END' is not a valid component name"},
    {"Object", "'Object' is not a valid component name", "'Object' is not a valid component name"},
    {"item", "'item' is not a valid component name", "'item' is not a valid component name"},
    {"Form1", "A component named Form1 already exists", "A component named Form1 already exists"},
    {"form1", "A component named form1 already exists", "A component named form1 already exists"},
    {"zvtcpclient2", "A component named zvtcpclient2 already exists", "A component named zvtcpclient2 already exists"},
    {"1abc", "'1abc' is not a valid component name", "'1abc' is not a valid component name"},
    {"Ending", "", ""},
    {kLongestName.c_str(), "", ""},
    {kTooLongName.c_str(), kTooLongError.c_str(), kTooLongError.c_str()},
};

// GoogleTest wants a suffix that is not empty, is unique and holds only letters, digits and
// underscores. Long names become Long and their length, which keeps the two long rows apart.
String CaseName(const ::testing::TestParamInfo<TNameCase>& info) {
  String name = info.param.Name;
  if (name.size() > 40) return "Long" + SysUtils::IntToStr(static_cast<int>(name.size()));
  return name.empty() ? "Empty" : name;
}

// The refused names that a form file can hold (an identifier, or none).
std::vector<TNameCase> LoadCases() {
  std::vector<TNameCase> cases;
  // Rows with an empty RenameError drop out because a load would accept them. 1abc drops out
  // because it is no identifier, so the reader would stop at it before the name is checked as a
  // name.
  for (const TNameCase& c : kNameCases)
    if (*c.RenameError && (!*c.Name || SysUtils::IsValidIdent(c.Name))) cases.push_back(c);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, DesignerNames, ::testing::ValuesIn(kNameCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Cases, DesignerLoadNames, ::testing::ValuesIn(LoadCases()), CaseName);

TEST(DesignerErrors, AnErrorQuotesOnlyTheStartOfALongName) {
  Ide::TDesigner designer(CorePalette());
  // A megabyte of name ending in an exclamation mark, so the name is invalid by its characters as
  // well as by its length.
  String name = "Long" + String(1 << 20, 'x') + "!";
  String error = ComponentError([&] { designer.Place("TZvTCPClient", name); });
  EXPECT_EQ(error, "'" + SysUtils::Excerpt(name) + "' is not a valid component name");
}

// Whatever the designer is given a long name through (the palette, the form,
// the inspector, a form file), its error quotes the name's excerpt, shown as
// @ in the message.
struct TLongNameCase {
  const char* Name;
  // The file is there for the load cases; the other actions leave it unnamed. An action may place
  // components first, but its last call has to be the one that raises.
  std::function<void(Ide::TDesigner&, const String& name, const TTempFile& file)> Action;
  const char* Message;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
// failure would dump the bytes of the struct.
void PrintTo(const TLongNameCase& c, std::ostream* os) { *os << c.Name; }

class DesignerLongNames : public ::testing::TestWithParam<TLongNameCase> {};

TEST_P(DesignerLongNames, TheErrorQuotesAnExcerpt) {
  const TLongNameCase& c = GetParam();
  const String name = "Long" + String(1 << 20, 'x');
  Ide::TDesigner designer(CorePalette());
  TTempFile file;
  // Stays in place when the action raises nothing, so a missing error fails the comparison below
  // instead of passing unnoticed.
  String message = "no error";
  try {
    // The cases raise different exception classes, so the handler takes their common base.
    c.Action(designer, name, file);
  } catch (const SysUtils::Exception& e) {
    message = e.Message();
  }
  String expected = c.Message;
  // Only the first @ is replaced, and a message without one would make replace raise out_of_range,
  // so each row's message needs exactly one.
  expected.replace(expected.find('@'), 1, SysUtils::Excerpt(name));
  EXPECT_EQ(message, expected) << message.substr(0, 200);
  // A bound apart from the exact text: the name is over a million characters, so a message under
  // 150 cannot hold it whole.
  EXPECT_LT(message.size(), 150u);
}

const TLongNameCase kLongNameCases[] = {
    {"PlaceOfAnUnknownClass", [](Ide::TDesigner& d, const String& name, const TTempFile&) { d.Place(name); },
     "Class @ is not on the palette"},
    {"PlaceUnderATakenName",
     [](Ide::TDesigner& d, const String& name, const TTempFile&) {
       // The longest name a component can have: its excerpt is the same.
       d.Place("TZvTCPClient", name.substr(0, Ide::kMaxNameLength));
       // This second placement is the one that raises; the first only takes the name.
       d.Place("TZvTCPClient", name.substr(0, Ide::kMaxNameLength));
     },
     "A component named @ already exists"},
    {"RenameToAnInvalidName",
     [](Ide::TDesigner& d, const String& name, const TTempFile&) {
       // The component is placed without a name and becomes ZvTCPClient1, so the rename is the
       // first call to see the long text.
       d.SetValue(d.Place("TZvTCPClient"), "Name", name + "!");
     },
     "'@' is not a valid component name"},
    {"GetOfAnUnknownProperty",
     [](Ide::TDesigner& d, const String& name, const TTempFile&) { d.GetValue(d.Place("TZvTCPClient"), name); },
     "ZvTCPClient1 has no property @"},
    {"SetOfAnUnknownProperty",
     [](Ide::TDesigner& d, const String& name, const TTempFile&) { d.SetValue(d.Place("TZvTCPClient"), name, "1"); },
     "ZvTCPClient1 has no property @"},
    {"EditOfAnUnknownProperty",
     [](Ide::TDesigner& d, const String& name, const TTempFile&) { d.Edit(d.Place("TZvTCPClient"), name); },
     "ZvTCPClient1 has no property @"},
    {"UnknownPropertyOfALongNamedComponent",
     [](Ide::TDesigner& d, const String& name, const TTempFile&) {
       // Here the component's name is the long part and the property's is short, so the excerpt
       // has to be applied to the subject of the message too.
       d.GetValue(d.Place("TZvTCPClient", name.substr(0, Ide::kMaxNameLength)), "Nope");
     },
     "@ has no property Nope"},
    {"LoadOfAHugeFileOfOneIdentifier",
     [](Ide::TDesigner& d, const String& name, const TTempFile& file) {
       // The file is one identifier of about 33 MiB. Its excerpt equals that of name because both
       // begin with the same characters and only the start is quoted.
       file.Put(name + String(32 << 20, 'y'));
       d.Load(file.Path());
     },
     "line 1: expected object, inherited or inline, found @"},
    {"LoadOfAComponentNamedTooLong",
     [](Ide::TDesigner& d, const String& name, const TTempFile& file) {
       file.Put("object Form1: TForm\n  object " + name + ": TZvTCPServer\n  end\nend\n");
       d.Load(file.Path());
     },
     "line 2: '@' is not a valid component name"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DesignerLongNames, ::testing::ValuesIn(kLongNameCases),
                         [](const auto& info) { return String(info.param.Name); });

// Placing without a name after each change that frees or takes a number.
TEST(DesignerNumbering, PlaceAlwaysGivesTheFirstFreeNumber) {
  Ide::TDesigner designer(CorePalette());
  auto place = [&] { return designer.Place("TZvTCPClient")->Name(); };
  // Takes the numbers 1 to 4.
  for (int i = 0; i < 4; ++i) place();
  // The higher number is freed first, so the next placement tells the lowest free number, 2, from
  // the one freed first, 3.
  designer.Delete(designer.Find("ZvTCPClient3"));
  designer.Delete(designer.Find("ZvTCPClient2"));
  EXPECT_EQ(place(), "ZvTCPClient2");
  // Renamed away, its number is free; renamed onto, it is taken.
  designer.SetValue(designer.Find("ZvTCPClient1"), "Name", "Renamed");
  // Frees 4 and takes 3, although the new name is in lower case. With 1 freed above and 5 taken
  // below, the next three placements get 1, 4 and 6.
  designer.SetValue(designer.Find("ZvTCPClient4"), "Name", "zvtcpclient3");
  designer.SetValue(designer.Place("TZvTCPClient", "Other"), "Name", "ZVTCPCLIENT5");
  EXPECT_EQ(place(), "ZvTCPClient1");
  EXPECT_EQ(place(), "ZvTCPClient4");
  EXPECT_EQ(place(), "ZvTCPClient6");
  // A number a placement was about to take stays free when it fails.
  EXPECT_THROW(designer.Place("TZvTCPClient", "end"), EComponentError);
  designer.Delete(designer.Find("ZvTCPClient4"));
  EXPECT_EQ(place(), "ZvTCPClient4");
  // Other bases, and numbers with a leading zero, are not this base's.
  designer.Place("TZvTCPClient", "ZvTCPClient07");
  // Deleting 07 must not be counted as a change to number 7. The numbers 1 to 6 are in use by now,
  // so the last placement gets 7.
  designer.Delete(designer.Find("ZvTCPClient07"));
  EXPECT_EQ(designer.Place("TZvUDPClient")->Name(), "ZvUDPClient1");
  EXPECT_EQ(place(), "ZvTCPClient7");
}

TEST(DesignerNumbering, AfterALoadNumbersFollowTheLoadedNames) {
  TTempFile file;
  file.Put("object Form1: TForm\n  object ZvTCPClient1: TZvTCPClient\n  end\n"
           "  object ZvTCPClient3: TZvTCPClient\n  end\nend\n");
  Ide::TDesigner designer(CorePalette());
  // Five names are taken before the load. Numbering that still remembered them would go on with 6
  // instead of filling the gap at 2 in the loaded form.
  for (int i = 0; i < 5; ++i) designer.Place("TZvTCPClient");
  designer.Load(file.Path());
  EXPECT_EQ(designer.Place("TZvTCPClient")->Name(), "ZvTCPClient2");
  EXPECT_EQ(designer.Place("TZvTCPClient")->Name(), "ZvTCPClient4");
}

TEST(DesignerSelect, AComponentNamedTwiceIsSelectedOnceWhereFirstNamed) {
  Ide::TDesigner designer(CorePalette());
  TComponent* a = designer.Place("TZvTCPClient");
  TComponent* b = designer.Place("TZvTCPClient");
  designer.Select({a, a});
  EXPECT_THAT(Names(designer.Selection()), ElementsAre("ZvTCPClient1"));
  designer.Select({b, a, b, a});
  EXPECT_THAT(Names(designer.Selection()), ElementsAre("ZvTCPClient2", "ZvTCPClient1"));
  // The designer's own selection is handed back to it as the argument, and that has to leave the
  // selection and its order as they were.
  designer.Select(designer.Selection());
  EXPECT_THAT(Names(designer.Selection()), ElementsAre("ZvTCPClient2", "ZvTCPClient1"));
}

// The row of each property of the selection, by name.
const Ide::TInspectorRow& RowOf(const std::vector<Ide::TInspectorRow>& rows, const String& name) {
  // Static because a reference to it is returned. A row that is found is a reference into the
  // caller's vector, so with a temporary from Inspector() it may be used only within the same
  // statement; keep the vector in a variable to hold on to a row.
  static const Ide::TInspectorRow none;
  for (const Ide::TInspectorRow& row : rows)
    if (row.Name == name) return row;
  ADD_FAILURE() << "no row " << name;
  return none;
}

TEST(DesignerInspector, ARowWhoseValuesDifferShowsNoValueAndTypingSetsEveryComponent) {
  Ide::TDesigner designer(CorePalette());
  TComponent* a = designer.Place("TZvTCPClient");
  TComponent* b = designer.Place("TZvTCPClient");
  designer.SetValue(a, "Port", "587");
  designer.SetValue(b, "Port", "2525");
  designer.SetValue(a, "Host", "mail.example.com");
  designer.SetValue(b, "Host", "mail.example.com");

  designer.Select({a, b});
  std::vector<Ide::TInspectorRow> rows = designer.Inspector();
  // An empty text alone could also be a value that both components share, so Mixed is what tells
  // the two cases apart.
  EXPECT_EQ(RowOf(rows, "Port").Value, "");
  EXPECT_TRUE(RowOf(rows, "Port").Mixed);
  EXPECT_EQ(RowOf(rows, "Host").Value, "mail.example.com");
  EXPECT_FALSE(RowOf(rows, "Host").Mixed);
  // Alone, each shows its own.
  designer.Select({b});
  EXPECT_EQ(RowOf(designer.Inspector(), "Port").Value, "2525");
  EXPECT_FALSE(RowOf(designer.Inspector(), "Port").Mixed);

  // One call for both components makes one undo step, which is why a single Undo below brings back
  // two different values.
  designer.SetValue({a, b}, "Port", "25");
  EXPECT_EQ(designer.GetValue(a, "Port"), "25");
  EXPECT_EQ(designer.GetValue(b, "Port"), "25");
  designer.Select({a, b});
  EXPECT_EQ(RowOf(designer.Inspector(), "Port").Value, "25");
  EXPECT_FALSE(RowOf(designer.Inspector(), "Port").Mixed);
  // One step, both back.
  designer.Undo();
  EXPECT_EQ(designer.GetValue(a, "Port"), "587");
  EXPECT_EQ(designer.GetValue(b, "Port"), "2525");
  // Undo also puts back the selection of before the change, which was b alone, so both have to be
  // selected again for the mixed row.
  designer.Select({a, b});
  EXPECT_TRUE(RowOf(designer.Inspector(), "Port").Mixed);
}

TEST(DesignerInspector, AValueListRowWhoseValuesDifferShowsNoValueButKeepsItsList) {
  Ide::TDesigner designer(CorePalette());
  TComponent* a = designer.Place("TZvAntiFreeze");
  TComponent* b = designer.Place("TZvAntiFreeze");
  // Gives b the opposite of whatever a holds, so the two differ without the test relying on the
  // property's default.
  designer.SetValue(b, "ProcessAllMessages", designer.GetValue(a, "ProcessAllMessages") == "True" ? "False" : "True");
  designer.Select({a, b});
  std::vector<Ide::TInspectorRow> rows = designer.Inspector();
  // Refers into rows, which therefore has to stay unchanged while mixed is in use.
  const Ide::TInspectorRow& mixed = RowOf(rows, "ProcessAllMessages");
  EXPECT_EQ(mixed.Value, "");
  EXPECT_TRUE(mixed.Mixed);
  EXPECT_THAT(mixed.Values, ElementsAre("False", "True"));
  EXPECT_FALSE(RowOf(rows, "Enabled").Mixed);
  EXPECT_NE(RowOf(rows, "Enabled").Value, "");

  designer.SetValue({a, b}, "ProcessAllMessages", "True");
  // Both components are still selected, and now that they agree the row shows their value again.
  EXPECT_EQ(RowOf(designer.Inspector(), "ProcessAllMessages").Value, "True");
}

}  // namespace
