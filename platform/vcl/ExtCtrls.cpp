/*
 * Gives the panel, image, radio group, speed button and rich edit their starting state, their
 * published property tables and the setters that do more than store a value. State stays in the
 * control, and Changed() passes the news to the widgetset. The picture, the glyph and the radio
 * rows belong to their control and report back through callbacks set up in the constructors. A
 * radio choice, by the user or by code, ends in SetItemIndex, which raises the click.
 */
#include "vcl/ExtCtrls.h"

#include <algorithm>

namespace ExtCtrls {

namespace {

// The names stand in the order of the TBevelCut enumerators, so a name's position is its value:
// bvRaised is third in both, value 2. A new enumerator needs its name at the same place here.
const System::TTypeInfo* BevelCutInfo() {
  static const System::TTypeInfo info{
      System::TTypeKind::tkEnumeration, "TBevelCut", nullptr, {"bvNone", "bvLowered", "bvRaised", "bvSpace"}};
  return &info;
}

}  // namespace

// ---------------------------------------------------------------------------
// TPanel

System::TClass TPanel::StaticClass() {
  static const System::TClassInfo info(
      "TPanel", Controls::TWinControl::StaticClass(), System::CreatorOf<TPanel>(),
      {System::Property<TPanel>("BevelInner", BevelCutInfo, &TPanel::BevelInner, &TPanel::SetBevelInner),
       System::Property<TPanel>("BevelOuter", BevelCutInfo, &TPanel::BevelOuter, &TPanel::SetBevelOuter),
       System::Property<TPanel>("Caption", System::TypeInfoString, &TPanel::Caption, &TPanel::SetCaption)});
  return &info;
}

TPanel::TPanel(Classes::TComponent* owner) : Controls::TWinControl(owner) {
  SetBounds(0, 0, 185, 41);
  SetParentColor(true);
  // A windowed control starts with its tab stop on. With it off, Tab passes over the panel but
  // still reaches the controls inside, because the form collects its tab order through containers
  // whatever their own tab stop.
  SetTabStop(false);
}

TPanel::~TPanel() = default;

// ---------------------------------------------------------------------------
// TImage

System::TClass TImage::StaticClass() {
  // Picture has a getter but no setter: the control keeps one picture object, and callers change
  // that object in place.
  static const System::TClassInfo info(
      "TImage", Controls::TGraphicControl::StaticClass(), System::CreatorOf<TImage>(),
      {System::Property<TImage>("AutoSize", System::TypeInfoBoolean, &TImage::AutoSize, &TImage::SetAutoSize),
       System::Property<TImage>("Picture", System::ClassTypeInfo<Graphics::TPicture>, &TImage::Picture, nullptr)});
  return &info;
}

TImage::TImage(Classes::TComponent* owner)
    : Controls::TGraphicControl(owner), FPicture(std::make_unique<Graphics::TPicture>()) {
  SetBounds(0, 0, 105, 105);
  FPicture->OnChange = [this](System::TObject*) { PictureChanged(); };
}

TImage::~TImage() = default;

void TImage::SetAutoSize(bool value) {
  if (value == FAutoSize) return;
  FAutoSize = value;
  // Turning AutoSize on fits the control to the picture it already holds; turning it off keeps the
  // size last taken.
  if (FAutoSize) PictureChanged();
}

// An empty picture leaves the size alone: a control of no size could not
// be seen or clicked to load another.
void TImage::PictureChanged() {
  // Both dimensions must be positive. An image at 10, 20 that loads a 64 by 48 picture gets the
  // bounds 10, 20, 64, 48; a picture 64 wide and 0 high changes nothing.
  if (FAutoSize && FPicture->Width() > 0 && FPicture->Height() > 0)
    SetBounds(Left(), Top(), FPicture->Width(), FPicture->Height());
  // Needed even when the size stays the same, since the content may differ.
  Changed();
}

// ---------------------------------------------------------------------------
// TRadioGroup

System::TClass TRadioGroup::StaticClass() {
  static const System::TClassInfo info(
      "TRadioGroup", Controls::TWinControl::StaticClass(), System::CreatorOf<TRadioGroup>(),
      {System::Property<TRadioGroup>("Caption", System::TypeInfoString, &TRadioGroup::Caption, &TRadioGroup::SetCaption),
       System::Property<TRadioGroup>("ItemIndex", System::TypeInfoInteger, &TRadioGroup::ItemIndex,
                                     &TRadioGroup::SetItemIndex),
       System::Property<TRadioGroup>("Items", System::ClassTypeInfo<Classes::TStrings>, &TRadioGroup::Items, nullptr)});
  return &info;
}

TRadioGroup::TRadioGroup(Classes::TComponent* owner)
    : Controls::TWinControl(owner),
      FItems(std::make_unique<StdCtrls::TControlRows>(this, FItemIndex, [this] { RowsChanged(); })) {
  SetBounds(0, 0, 185, 105);
  SetParentColor(true);
}

TRadioGroup::~TRadioGroup() = default;

// The new item is chosen before OnClick runs, so that a handler choosing it
// again finds it chosen and raises nothing.
void TRadioGroup::SetItemIndex(int index) {
  // With three items, 3 and -5 both become -1. This comes before the comparison below, so an
  // invalid index raises nothing when no item was chosen.
  if (index < -1 || index >= FItems->Count()) index = -1;
  if (index == FItemIndex) return;
  FItemIndex = index;
  Changed();
  // Last, because the handler may choose again: if choosing 1 makes it choose 2, the nested call
  // finishes completely and FItemIndex is still 2 when this one returns.
  Click();
}

void TRadioGroup::RowsChanged() {
  // With item 2 of three chosen, removing a row leaves a count of 2, so the index falls back to
  // -1. The field is set directly because SetItemIndex would raise a click.
  if (FItemIndex >= FItems->Count()) FItemIndex = -1;
}

void TRadioGroup::HandleInput(const Controls::TInputMessage& msg) {
  if (msg.Message != Controls::ZM_CHOOSE) return Controls::TWinControl::HandleInput(msg);
  // Tested here although SetItemIndex checks too: there an invalid index means no choice, so a
  // stray message would clear the user's item and raise a click. It also keeps the cast to int
  // within range.
  if (msg.Value >= 0 && msg.Value < FItems->Count()) SetItemIndex(static_cast<int>(msg.Value));
}

// ---------------------------------------------------------------------------
// TSpeedButton

System::TClass TSpeedButton::StaticClass() {
  static const System::TClassInfo info(
      "TSpeedButton", Controls::TGraphicControl::StaticClass(), System::CreatorOf<TSpeedButton>(),
      {System::Property<TSpeedButton>("Caption", System::TypeInfoString, &TSpeedButton::Caption,
                                      &TSpeedButton::SetCaption),
       System::Property<TSpeedButton>("Flat", System::TypeInfoBoolean, &TSpeedButton::Flat, &TSpeedButton::SetFlat),
       System::Property<TSpeedButton>("Glyph", System::ClassTypeInfo<Graphics::TBitmap>, &TSpeedButton::Glyph, nullptr),
       System::Property<TSpeedButton>("NumGlyphs", System::TypeInfoInteger, &TSpeedButton::NumGlyphs,
                                      &TSpeedButton::SetNumGlyphs)});
  return &info;
}

TSpeedButton::TSpeedButton(Classes::TComponent* owner)
    : Controls::TGraphicControl(owner), FGlyph(std::make_unique<Graphics::TBitmap>()) {
  SetBounds(0, 0, 23, 22);
  // Drawing into the glyph or loading it changes the button's look but not its size, so unlike an
  // image it needs no new bounds.
  FGlyph->OnChange = [this](System::TObject*) { Changed(); };
}

TSpeedButton::~TSpeedButton() = default;

}  // namespace ExtCtrls

namespace ComCtrls {

namespace {

const System::TTypeInfo* ScrollStyleInfo() {
  static const System::TTypeInfo info{
      System::TTypeKind::tkEnumeration, "TScrollStyle", nullptr, {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"}};
  return &info;
}

// Counts UTF-8 characters by leaving out continuation bytes, whose top two bits are 10. An "é" is
// stored as C3 A9: C3 counts, A9 does not, so "né" is three bytes but 2.
int CharCount(const String& text) {
  return static_cast<int>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

System::TClass TRichEdit::StaticClass() {
  static const System::TClassInfo info(
      "TRichEdit", Controls::TWinControl::StaticClass(), System::CreatorOf<TRichEdit>(),
      {System::Property<TRichEdit>("ReadOnly", System::TypeInfoBoolean, &TRichEdit::ReadOnly, &TRichEdit::SetReadOnly),
       System::Property<TRichEdit>("ScrollBars", ScrollStyleInfo, &TRichEdit::ScrollBars, &TRichEdit::SetScrollBars)});
  return &info;
}

TRichEdit::TRichEdit(Classes::TComponent* owner) : Controls::TWinControl(owner) {
  SetBounds(0, 0, 185, 89);
  // An own colour, so that the edit does not follow its parent's.
  SetColor(Graphics::clWindow);
}

TRichEdit::~TRichEdit() = default;

void TRichEdit::AddLine(const String& text) {
  // The line gets copies of the attributes, so changing SelAttributes later affects new lines and
  // leaves this one as it is.
  FLines.push_back({text, FSelAttributes, FParagraphAlignment});
  Changed();
}

void TRichEdit::ClearLines() {
  if (FLines.empty()) return;
  FLines.clear();
  // The old position would lie beyond the now empty text. The selection attributes stay, so the
  // next added line still takes them.
  FSelStart = 0;
  Changed();
}

// Positions count characters, and each line break as one (the control's
// paragraph mark).
void TRichEdit::SetSelStart(int pos) {
  int length = 0;
  for (const TLine& line : FLines) length += CharCount(line.Text);
  // Lines "abc" and "de" give 5 characters plus 1 break, so 10 is clamped to 6. Without the test
  // an empty text would have length -1, and std::clamp is undefined when its upper bound is below
  // the lower one.
  if (!FLines.empty()) length += LineCount() - 1;
  FSelStart = std::clamp(pos, 0, length);
  Changed();
}

void TRichEdit::SetDefAttributes(const TTextAttributes& a) {
  FDefAttributes = a;
  FSelAttributes = a;
  Changed();
}

}  // namespace ComCtrls
