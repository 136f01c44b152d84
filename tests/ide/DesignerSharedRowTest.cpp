// Rows that components of different classes share in the object inspector:
// each component is read and set through its own class's property, never
// through the first selected component's accessors. Run under the
// sanitizers, a bad downcast in a setter is reported as well as seen.
#include "ide/Designer.h"

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "support/DesignerSupport.h"

using Classes::TComponent;
using System::String;
using System::TTypeKind;
using SysUtils::IntToStr;

namespace {

// What to type into a row so that every component of the selection holds a
// value it did not hold before, and the text the row then shows.
String TextFor(const Ide::TInspectorRow& row, TTypeKind kind, int pair) {
  switch (kind) {
    case TTypeKind::tkInteger: return IntToStr(1000 + pair % 5000);
    case TTypeKind::tkString: return "typed " + IntToStr(pair);
    case TTypeKind::tkEnumeration: return row.Values.empty() ? String() : row.Values[pair % row.Values.size()];
    case TTypeKind::tkClass: return String();
  }
  return String();
}

TEST(DesignerSharedRows, EveryPairOfClassesThatShareARowIsSetThroughEachOwnProperty) {
  const Ide::TPalette& palette = ZvTest::DesignPalette();
  Ide::TDesigner designer(palette);
  std::vector<TComponent*> placed;
  for (const Ide::TPalettePage& page : palette.Pages())
    for (const Ide::TPaletteEntry& entry : page.Classes) placed.push_back(designer.Place(entry.Class->Name));
  ASSERT_GT(placed.size(), 100u);

  int pairs = 0, sets = 0;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    for (std::size_t j = i + 1; j < placed.size(); ++j) {
      TComponent* a = placed[i];
      TComponent* b = placed[j];
      designer.Select({a, b});
      bool shared = false;
      for (const Ide::TInspectorRow& row : designer.Inspector()) {
        if (row.Attributes & DesignIntf::paReadOnly) continue;
        TTypeKind kind = a->ClassType()->FindProp(row.Name)->PropType()->Kind;
        String text = TextFor(row, kind, pairs);
        if (text.empty()) continue;
        shared = true;
        String beforeA = designer.GetValue(a, row.Name), beforeB = designer.GetValue(b, row.Name);
        try {
          designer.SetValue({a, b}, row.Name, text);
        } catch (const SysUtils::Exception& e) {
          // A setter may refuse a value; then it refuses it for both.
          EXPECT_EQ(designer.GetValue(a, row.Name), beforeA) << a->ClassName() << "." << row.Name << ": " << e.Message();
          EXPECT_EQ(designer.GetValue(b, row.Name), beforeB) << b->ClassName() << "." << row.Name;
          continue;
        }
        ++sets;
        EXPECT_EQ(designer.GetValue(a, row.Name), text) << a->ClassName() << " with " << b->ClassName() << "." << row.Name;
        EXPECT_EQ(designer.GetValue(b, row.Name), text) << b->ClassName() << " with " << a->ClassName() << "." << row.Name;
      }
      if (shared) ++pairs;
    }
  }
  // The palette has many pairs of classes that share a row and only a few
  // classes that share a setter: the loop above must have met them.
  EXPECT_GT(pairs, 1000);
  EXPECT_GT(sets, pairs);
}

// Two classes of unrelated layouts that share Count, and Caption with an
// editor registered for one of them only.
class TRowA : public TComponent {
  ZV_CLASS(TRowA)
  using TComponent::TComponent;
  int Count() const { return FCount; }
  void SetCount(int v) { FCount = v; }
  const String& Caption() const { return FCaption; }
  void SetCaption(const String& v) { FCaption = v; }

 private:
  int FCount = 0;
  String FCaption;
};

class TRowB : public TComponent {
  ZV_CLASS(TRowB)
  using TComponent::TComponent;
  const String& Caption() const { return FCaption; }
  void SetCaption(const String& v) { FCaption = v; }
  int Count() const { return FCount; }
  void SetCount(int v) { FCount = v; }

 private:
  String FPadding[4];
  String FCaption;
  int FCount = 0;
};

System::TClass TRowA::StaticClass() {
  static const System::TClassInfo info(
      "TRowA", TComponent::StaticClass(), System::CreatorOf<TRowA>(),
      {System::Property<TRowA>("Count", System::TypeInfoInteger, &TRowA::Count, &TRowA::SetCount),
       System::Property<TRowA>("Caption", System::TypeInfoString, &TRowA::Caption, &TRowA::SetCaption)});
  return &info;
}

System::TClass TRowB::StaticClass() {
  static const System::TClassInfo info(
      "TRowB", TComponent::StaticClass(), System::CreatorOf<TRowB>(),
      {System::Property<TRowB>("Caption", System::TypeInfoString, &TRowB::Caption, &TRowB::SetCaption),
       System::Property<TRowB>("Count", System::TypeInfoInteger, &TRowB::Count, &TRowB::SetCount)});
  return &info;
}

class TCaptionProperty : public DesignEditors::TStringProperty {
  ZV_CLASS(TCaptionProperty)
  using TStringProperty::TStringProperty;
};

System::TClass TCaptionProperty::StaticClass() {
  static const System::TClassInfo info("TCaptionProperty", DesignEditors::TStringProperty::StaticClass(), nullptr, {},
                                       DesignIntf::PropertyEditorMethods<TCaptionProperty>());
  return &info;
}

TEST(DesignerSharedRows, ARowNeedsOneTypeAndOneEditorClassAndARefusedSetChangesNothing) {
  Ide::TPalette palette;
  palette.Register("Rows", {TRowA::StaticClass(), TRowB::StaticClass()}, 0);
  DesignIntf::RegisterPropertyEditor(System::TypeInfoString(), TRowB::StaticClass(), "Caption",
                                     TCaptionProperty::StaticClass());
  Ide::TDesigner designer(palette);
  TComponent* a = designer.Place("TRowA");
  TComponent* b = designer.Place("TRowB");
  designer.Select({a, b});
  std::set<String> rows;
  for (const Ide::TInspectorRow& row : designer.Inspector()) rows.insert(row.Name);
  EXPECT_EQ(rows, (std::set<String>{"Count", "Tag"}));

  designer.SetValue({a, b}, "Count", "5");
  EXPECT_EQ(static_cast<TRowA*>(a)->Count(), 5);
  EXPECT_EQ(static_cast<TRowB*>(b)->Count(), 5);
  EXPECT_THROW(designer.SetValue({a, b}, "Caption", "x"), DesignEditors::EPropertyError);
  // Name takes no text for several at once (its editor has no paMultiSelect).
  EXPECT_THROW(designer.SetValue({a, b}, "Name", "Same"), DesignEditors::EPropertyError);
  EXPECT_EQ(static_cast<TRowA*>(a)->Caption(), "");
  EXPECT_EQ(static_cast<TRowB*>(b)->Caption(), "");
  EXPECT_EQ(a->Name(), "RowA1");
  EXPECT_EQ(b->Name(), "RowB1");
  // Neither refusal made an undo step: the last one is still the Count set.
  designer.Undo();
  EXPECT_EQ(static_cast<TRowB*>(b)->Count(), 0);
  EXPECT_TRUE(designer.CanUndo());
}

}  // namespace
