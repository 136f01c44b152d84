/*
 * Implements the label, list box, combo box and button, and the row list that the two list
 * controls own. Edits to the rows first move the control's selected index, then come back through
 * a callback in which the control repairs its own state before it is marked changed. User input
 * enters through HandleInput and HandleKey; in the combo box edits end in ReplaceText or
 * ReplaceRange, which keep text, character count, anchor and caret in step. Labels compute their
 * size in SetBounds from a fixed width table, so whatever affects the size only has to call
 * AdjustSize.
 */
#include "vcl/StdCtrls.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "rtl/SysUtils.h"
#include "vcl/Clipbrd.h"
#include "vcl/Forms.h"

namespace StdCtrls {

using Controls::TAlign;

namespace {

// UTF-8 continuation bytes have the bit form 10xxxxxx, so only the top two bits are compared.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// False for a code that is no Unicode scalar value (a surrogate, or beyond
// U+10FFFF), which has no UTF-8 form.
bool AppendUtf8(String& text, char32_t code) {
  if (code < 0x80) {
    text += static_cast<char>(code);
  } else if (code < 0x800) {
    // U+00E9 gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
    text += static_cast<char>(0xC0 | (code >> 6));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    // Tested before anything is appended, so a refused code leaves the text untouched.
    if (code >= 0xD800 && code < 0xE000) return false;
    text += static_cast<char>(0xE0 | (code >> 12));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x110000) {
    text += static_cast<char>(0xF0 | (code >> 18));
    text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    return false;
  }
  return true;
}

// Character boundaries in a UTF-8 text whatever its bytes: a character
// starts at each byte that is no continuation byte, and at the text's start.
std::size_t NextBoundary(std::string_view text, std::size_t byte) {
  // The caller must pass a byte inside the text; at the end this would step one past it.
  // TComboBox::Next checks that first.
  ++byte;
  while (byte < text.size() && IsContinuationByte(text[byte])) ++byte;
  return byte;
}

// Needs a byte above 0, since the unsigned offset would wrap around. Stray continuation bytes at
// the very start end the walk at 0.
std::size_t PreviousBoundary(std::string_view text, std::size_t byte) {
  --byte;
  while (byte > 0 && IsContinuationByte(text[byte])) --byte;
  return byte;
}

// The count of a joined text is the sum of the counts of its pieces, which lets ReplaceRange
// adjust the length from the changed piece alone.
int LeadCount(std::string_view text) {
  int n = 0;
  for (char c : text) n += IsContinuationByte(c) ? 0 : 1;
  return n;
}

int OpensWithContinuation(std::string_view text) { return !text.empty() && IsContinuationByte(text[0]) ? 1 : 0; }

// Agrees with the steps NextBoundary takes: the bytes 80 80 61 hold one lead byte and open with a
// continuation byte, so they count 2, and the steps go from 0 to 2 to 3.
int CharCount(std::string_view text) { return LeadCount(text) + OpensWithContinuation(text); }

// The text with each invalid UTF-8 sequence replaced by U+FFFD.
String ValidUtf8(const String& text) { return SysUtils::Utf16ToUtf8(SysUtils::Utf8ToUtf16(text)); }

// The caption as drawn: "&x" shows as "x", "&&" as "&".
String WithoutAccelerators(const String& caption) {
  String shown;
  shown.reserve(caption.size());
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      // Skips the mark and takes the next character literally, so "A && &B" becomes "A & B". A
      // lone & at the end has nothing after it and is dropped.
      if (++i == caption.size()) break;
    }
    shown += caption[i];
  }
  return shown;
}

// The result holds views into the caller's text, which must outlive them. There is at least one
// line, even for an empty text, and a break at the end adds an empty last line.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    // A CR LF pair is one break: in "a\r\nb" the index moves on to the LF, the next line starts at
    // 3, and the result is "a" and "b".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

// The headless widgetset's text metric: the advance widths, in pixels, of
// the printable ASCII characters (blank to tilde) in "MS Sans Serif" 8 pt at
// 96 dpi, the dialogs' font. The font is not on this machine, so this is our
// own approximation, not a measurement: the 13-pixel strike of the Wine
// project's metric-compatible replacement of that font, with four glyphs
// made wider or narrower ("I" 4, "P" 9, "r" 4, "e" 5) so that the labels of
// the packages' dialogs take the widths they are laid out with ("Binding"
// 35, "IP Address" 54, "Port" 22, "Available" 42, "Assigned (tried in order
// listed)" 136). Every other character (control characters, DEL, and each
// character beyond ASCII, however many bytes it takes) counts kOtherWidth.
constexpr unsigned char kAsciiWidths[95] = {
    3, 3, 5, 7, 6, 8, 6, 2, 3, 3, 4, 6, 3, 3, 3, 5,  //  !"#$%&'()*+,-./
    6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 3, 3, 6, 6, 6, 6,  // 0-9 :;<=>?
    11, 7, 7, 7, 8, 7, 6, 8, 8, 4, 5, 7, 6, 9, 8, 8,  // @A-O
    9, 8, 8, 7, 7, 8, 7, 11, 7, 7, 7, 3, 5, 3, 6, 6,  // P-Z [\]^_
    3, 6, 6, 6, 6, 5, 3, 6, 6, 2, 2, 6, 2, 8, 6, 6,   // `a-o
    6, 6, 4, 5, 3, 6, 6, 8, 5, 5, 5, 4, 2, 4, 7,      // p-z {|}~
};
constexpr int kOtherWidth = 6;

// The range test keeps the index within 0 to 94, the bounds of the table. The parameter is
// unsigned so that bytes from 0x80 up land in the other width instead of turning negative.
int CharWidth(unsigned char c) { return c >= 32 && c < 127 ? kAsciiWidths[c - 32] : kOtherWidth; }

// Only the first byte of a character adds width, so a two-byte "é" is 6 pixels, not 12. "Port" is
// 9 + 6 + 4 + 3 = 22.
int TextWidth(std::string_view text) {
  int width = 0;
  for (char c : text)
    if (!IsContinuationByte(c)) width += CharWidth(static_cast<unsigned char>(c));
  return width;
}

// How many lines a line takes when wrapped at blanks into `width` pixels; a
// word wider than that stands on a line of its own, as the platform draws it.
int WrappedLineCount(std::string_view line, int width) {
  const int blank = CharWidth(' ');
  int lines = 1;
  int used = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    std::size_t end = line.find(' ', i);
    if (end == std::string_view::npos) end = line.size();
    const int word = TextWidth(line.substr(i, end - i));
    // The test on `used` lets the first word stand on its line however wide it is, with no empty
    // line counted before it. "IP Address" is 13 + 3 + 38 = 54 pixels: one line at width 54, two
    // at 53.
    if (used > 0 && used + blank + word > width) {
      ++lines;
      used = word;
    } else {
      used += (used > 0 ? blank : 0) + word;
    }
    i = end + 1;
  }
  return lines;
}

const System::TTypeInfo* AlignmentInfo() {
  static const System::TTypeInfo info{
      System::TTypeKind::tkEnumeration, "TAlignment", nullptr, {"taLeftJustify", "taRightJustify", "taCenter"}};
  return &info;
}

// The names stand in the order in which TComboBoxStyle declares its values; keep the two in step.
// The static gives the descriptor one lasting address.
const System::TTypeInfo* ComboBoxStyleInfo() {
  static const System::TTypeInfo info{
      System::TTypeKind::tkEnumeration, "TComboBoxStyle", nullptr, {"csDropDown", "csSimple", "csDropDownList"}};
  return &info;
}

}  // namespace

// ---------------------------------------------------------------------------
// TControlRows

System::TClass TControlRows::StaticClass() {
  // No creator is given, unlike for the controls: a row list cannot be built without its control,
  // the index it keeps and a callback.
  static const System::TClassInfo info("TControlRows", Classes::TStringList::StaticClass(), nullptr, {});
  return &info;
}

// `selected` is kept by reference, so the owner's index must live as long as the rows are used.
// The list's own OnChange is taken here; assigning another handler would cut the control off from
// changes to its rows.
TControlRows::TControlRows(Controls::TControl* control, int& selected, std::function<void()> rowsChanged)
    : FControl(control), FSelected(selected), FRowsChanged(std::move(rowsChanged)) {
  OnChange = [this](System::TObject*) { RowsChanged(); };
}

TControlRows::~TControlRows() = default;

// Passes a copy on to InsertOwned, so the selection is adjusted in one place.
void TControlRows::Insert(int index, const String& s) { InsertOwned(index, String(s)); }

// The selection moves before the list changes, so that the change
// notification finds it already on its row.
void TControlRows::InsertOwned(int index, String&& s) {
  // The limit is one more than in Delete because a row may be inserted at Count(), after the last
  // one.
  CheckIndex(index, Count() + 1);
  // With row 2 selected, an insert at 2 moves the selection to 3 and an insert at 3 leaves it. No
  // selection (-1) is below every valid index and stays.
  if (FSelected >= index) ++FSelected;
  Classes::TStringList::InsertOwned(index, std::move(s));
}

void TControlRows::Delete(int index) {
  CheckIndex(index, Count());
  // With row 3 selected, deleting row 1 makes it 2, and deleting row 3 makes it -1. This precedes
  // the deletion for the same reason as in InsertOwned.
  if (FSelected == index)
    FSelected = -1;
  else if (FSelected > index)
    --FSelected;
  Classes::TStringList::Delete(index);
}

void TControlRows::Clear() {
  // Reset first, so that no notification from the clearing sees an index into rows that are gone.
  FSelected = -1;
  Classes::TStringList::Clear();
}

void TControlRows::RowsChanged() {
  // The owner repairs its index and text before the control is marked changed, so that whoever
  // reacts to Changed reads a consistent state.
  if (FRowsChanged) FRowsChanged();
  FControl->Changed();
}

// ---------------------------------------------------------------------------
// TLabel

System::TClass TLabel::StaticClass() {
  static const System::TClassInfo info(
      "TLabel", Controls::TGraphicControl::StaticClass(), System::CreatorOf<TLabel>(),
      {System::Property<TLabel>("Alignment", AlignmentInfo, &TLabel::Alignment, &TLabel::SetAlignment),
       System::Property<TLabel>("AutoSize", System::TypeInfoBoolean, &TLabel::AutoSize, &TLabel::SetAutoSize),
       System::Property<TLabel>("Caption", System::TypeInfoString, &TLabel::Caption, &TLabel::SetCaption),
       System::Property<TLabel>("FocusControl", System::ClassTypeInfo<Controls::TWinControl>, &TLabel::FocusControl,
                                &TLabel::SetFocusControl),
       System::Property<TLabel>("Transparent", System::TypeInfoBoolean, &TLabel::Transparent, &TLabel::SetTransparent),
       System::Property<TLabel>("WordWrap", System::TypeInfoBoolean, &TLabel::WordWrap, &TLabel::SetWordWrap)});
  return &info;
}

TLabel::TLabel(Classes::TComponent* owner) : Controls::TGraphicControl(owner) {
  SetParentColor(true);
  // The control follows its font through OnChange; the size follows it too,
  // whether the label's own font changed or its parent's font came down.
  Font()->OnChange = [this, followFont = std::move(Font()->OnChange)](System::TObject* sender) {
    // The handler that was installed before is kept in the capture and still runs, ahead of the
    // new measuring. Assigning OnChange without it would stop the control from following its font.
    if (followFont) followFont(sender);
    AdjustSize();
  };
  // Gives the new label its first size: the empty caption measures as one blank, 3 pixels wide.
  AdjustSize();
}

TLabel::~TLabel() = default;

void TLabel::SetFocusControl(Controls::TWinControl* control) {
  // Returning on the same control keeps one registration per link. Otherwise the old control is
  // released before the new one is asked to report its end, which Notification relies on.
  if (control == FFocusControl) return;
  if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
  FFocusControl = control;
  if (control) control->FreeNotification(this);
}

void TLabel::SetAutoSize(bool value) {
  if (value == FAutoSize) return;
  FAutoSize = value;
  // Switching it off keeps the present size, since SetBounds then passes the current bounds
  // through unmeasured.
  AdjustSize();
}

void TLabel::SetWordWrap(bool value) {
  if (value == FWordWrap) return;
  FWordWrap = value;
  // Switching wrapping on keeps the current width and recomputes the height; switching it off lets
  // the width return to the widest line unless the alignment holds it.
  AdjustSize();
  Changed();
}

void TLabel::SetCaption(const String& caption) {
  Controls::TGraphicControl::SetCaption(caption);
  // Must follow the inherited call, because SetBounds measures the caption already stored.
  AdjustSize();
}

void TLabel::SetBounds(int left, int top, int width, int height) {
  if (FAutoSize) {
    const TAlign align = Align();
    // A wrapped label keeps its width because the width is the input of the wrapping; the other
    // cases are sides set by the alignment.
    const bool keepWidth = FWordWrap || align == TAlign::alTop || align == TAlign::alBottom || align == TAlign::alClient;
    const bool keepHeight = align == TAlign::alLeft || align == TAlign::alRight || align == TAlign::alClient;
    String shown = WithoutAccelerators(Caption());
    if (shown.empty()) shown = " ";
    // A font height may be negative, hence the absolute value: -11 gives lines of 13 pixels.
    const int lineHeight = std::abs(Font()->Height()) + 2;
    int widest = 0;
    int lines = 0;
    for (std::string_view line : SplitLines(shown)) {
      widest = std::max(widest, TextWidth(line));
      // Wraps at the width passed in, which is still unchanged here and stays so, as wrapping
      // implies keepWidth.
      lines += FWordWrap ? WrappedLineCount(line, width) : 1;
    }
    // At font height -11, an unaligned "&Port\r\nIP Address" without wrapping has lines of 22 and
    // 54 pixels, so it becomes 54 by 26 whatever size was asked for.
    if (!keepWidth) width = widest;
    if (!keepHeight) height = lines * lineHeight;
  }
  Controls::TGraphicControl::SetBounds(left, top, width, height);
}

// Setting the bounds to themselves is enough to measure again, because SetBounds replaces the
// sides that AutoSize governs.
void TLabel::AdjustSize() { SetBounds(Left(), Top(), Width(), Height()); }

void TLabel::Notification(Classes::TComponent* component, Classes::TOperation operation) {
  Controls::TGraphicControl::Notification(component, operation);
  // Clears the link as the control goes away; the pointer would dangle otherwise.
  if (operation == Classes::TOperation::opRemove && component == FFocusControl) FFocusControl = nullptr;
}


// ---------------------------------------------------------------------------
// TListBox

System::TClass TListBox::StaticClass() {
  static const System::TClassInfo info(
      "TListBox", Controls::TWinControl::StaticClass(), System::CreatorOf<TListBox>(),
      {System::Property<TListBox>("ItemHeight", System::TypeInfoInteger, &TListBox::ItemHeight, &TListBox::SetItemHeight),
       System::Property<TListBox>("ItemIndex", System::TypeInfoInteger, &TListBox::ItemIndex, &TListBox::SetItemIndex),
       System::Property<TListBox>("Items", System::ClassTypeInfo<Classes::TStrings>, &TListBox::Items, nullptr)});
  return &info;
}

// The rows are built before FItemIndex gets its initial value, which is fine only as long as their
// constructor just binds the reference and does not read it.
TListBox::TListBox(Classes::TComponent* owner)
    : Controls::TWinControl(owner),
      FItems(std::make_unique<TControlRows>(this, FItemIndex, [this] { RowsChanged(); })) {
  SetBounds(0, 0, 121, 97);
  SetColor(Graphics::clWindow);
}

TListBox::~TListBox() = default;

void TListBox::SetItemIndex(int index) {
  if (index < -1 || index >= FItems->Count()) index = -1;
  if (index == FItemIndex) return;
  FItemIndex = index;
  Changed();
}

void TListBox::Clear() { FItems->Clear(); }

// Insert, Delete and Clear of the rows have already moved the index; this catches a change that
// still leaves it past the end.
void TListBox::RowsChanged() {
  if (FItemIndex >= FItems->Count()) FItemIndex = -1;
}

void TListBox::HandleInput(const Controls::TInputMessage& msg) {
  if (msg.Message != Controls::ZM_CHOOSE) return Controls::TWinControl::HandleInput(msg);
  // Compared at full width, before the cast to int could cut a large value down to a valid row.
  if (msg.Value < 0 || msg.Value >= FItems->Count()) return;
  // Set before Click so that the handler reads the new row. Picking the row already selected still
  // clicks.
  FItemIndex = static_cast<int>(msg.Value);
  Changed();
  Click();
}

// ---------------------------------------------------------------------------
// TComboBox

System::TClass TComboBox::StaticClass() {
  static const System::TClassInfo info(
      "TComboBox", Controls::TWinControl::StaticClass(), System::CreatorOf<TComboBox>(),
      {System::Property<TComboBox>("ItemHeight", System::TypeInfoInteger, &TComboBox::ItemHeight,
                                   &TComboBox::SetItemHeight),
       System::Property<TComboBox>("ItemIndex", System::TypeInfoInteger, &TComboBox::ItemIndex,
                                   &TComboBox::SetItemIndex),
       System::Property<TComboBox>("Items", System::ClassTypeInfo<Classes::TStrings>, &TComboBox::Items, nullptr),
       System::Property<TComboBox>("Style", ComboBoxStyleInfo, &TComboBox::Style, &TComboBox::SetStyle),
       System::Property<TComboBox>("Text", System::TypeInfoString, &TComboBox::Text, &TComboBox::SetText)});
  return &info;
}

TComboBox::TComboBox(Classes::TComponent* owner)
    : Controls::TWinControl(owner),
      FItems(std::make_unique<TControlRows>(this, FItemIndex, [this] { RowsChanged(); })) {
  SetBounds(0, 0, 145, 21);
  SetColor(Graphics::clWindow);
}

TComboBox::~TComboBox() = default;

void TComboBox::SetStyle(TComboBoxStyle style) {
  if (style == FStyle) return;
  FStyle = style;
  // Entering the list-only style drops a text that is not the selected row's. The opposite switch
  // keeps the text and makes it editable.
  if (FStyle == TComboBoxStyle::csDropDownList) ReplaceText(FItemIndex >= 0 ? FItems->Get(FItemIndex) : String());
  Changed();
}

// Unlike in the list box, an unchanged index does not return early: the text may have been edited
// since, and setting the index again restores the row's text.
void TComboBox::SetItemIndex(int index) {
  if (index < -1 || index >= FItems->Count()) index = -1;
  FItemIndex = index;
  ReplaceText(index >= 0 ? FItems->Get(index) : String());
  Changed();
}

void TComboBox::SetText(const String& text) {
  if (FStyle == TComboBoxStyle::csDropDownList) {
    FItemIndex = RowOf(text);
    ReplaceText(FItemIndex >= 0 ? text : String());
  } else {
    // The edit field changes; the list keeps its selected row.
    ReplaceText(text);
  }
  Changed();
}

void TComboBox::RowsChanged() {
  if (FItemIndex >= FItems->Count()) FItemIndex = -1;
  // Only the list-only style ties the text to the row. With an edit part, the user's text survives
  // changes to the rows.
  if (FStyle == TComboBoxStyle::csDropDownList) ReplaceText(FItemIndex >= 0 ? FItems->Get(FItemIndex) : String());
}

// The first match wins, so of several equal rows the topmost is the one selected.
int TComboBox::RowOf(const String& text) const {
  for (int i = 0; i < FItems->Count(); ++i)
    if (FItems->StringRef(i) == text) return i;
  return -1;
}

// Counts the whole text afresh, unlike ReplaceRange. Old positions may point outside the new text,
// so both ends are reset.
void TComboBox::ReplaceText(const String& text) {
  FText = text;
  FLength = CharCount(FText);
  FAnchor = FCaret = TTextPos{};
}

// At the end the position comes back unchanged, which HandleKey uses to see that there is nothing
// to delete.
TComboBox::TTextPos TComboBox::Next(TTextPos pos) const {
  if (pos.Byte >= FText.size()) return pos;
  return {pos.Char + 1, NextBoundary(FText, pos.Byte)};
}

TComboBox::TTextPos TComboBox::Previous(TTextPos pos) const {
  if (pos.Byte == 0) return pos;
  return {pos.Char - 1, PreviousBoundary(FText, pos.Byte)};
}

// Clamps to the text and walks from its start, since characters differ in byte length: index 2 in
// "aéb" gives character 2, byte 3. The list-only style stays at 0.
TComboBox::TTextPos TComboBox::PosOfChar(int index) const {
  if (index <= 0 || !HasEdit()) return {};
  if (index >= FLength) return EndPos();
  TTextPos pos;
  while (pos.Char < index) pos = Next(pos);
  return pos;
}

void TComboBox::SetSelection(TTextPos anchor, TTextPos caret) {
  // An unchanged selection is not reported as a change.
  if (anchor == FAnchor && caret == FCaret) return;
  FAnchor = anchor;
  FCaret = caret;
  Changed();
}

void TComboBox::SetSelStart(int start) {
  const TTextPos pos = PosOfChar(start);
  SetSelection(pos, pos);
}

void TComboBox::SetSelLength(int length) {
  const TTextPos begin = SelBegin();
  // The anchor goes to the start and the caret to the end, whichever way the selection ran. In
  // "abcd" with SelStart 1, a length of 10 stops at the end and selects 3 characters.
  SetSelection(begin, length <= 0 ? begin : PosOfChar(begin.Char + length));
}

String TComboBox::SelText() const { return FText.substr(SelBegin().Byte, SelEnd().Byte - SelBegin().Byte); }

void TComboBox::SetSelText(const String& text) {
  if (!HasEdit()) return;
  ReplaceRange(SelBegin(), SelEnd(), ValidUtf8(text));
  // Does not go through UserTextChanged, so ItemIndex keeps its row and OnChange does not run.
  Changed();
}

void TComboBox::SelectAll() {
  if (HasEdit()) SetSelection({}, EndPos());
}

// The bytes from `begin` to `end` make whole characters, and so does `with`
// (valid UTF-8), so only the characters replaced and inserted count, and
// the one place where a byte is a character by its place alone: a
// continuation byte that opens the text.
void TComboBox::ReplaceRange(TTextPos begin, TTextPos end, std::string_view with) {
  const int strayBefore = OpensWithContinuation(FText);
  const int removed = LeadCount(std::string_view(FText).substr(begin.Byte, end.Byte - begin.Byte));
  const int inserted = LeadCount(with);
  FText.replace(begin.Byte, end.Byte - begin.Byte, with);
  // Replacing "é" in "aéb" by "xy" gives 3 + 2 - 1 = 4. With bytes 80 61 (2 characters), inserting
  // "x" at the start gives 2 + 1 - 0 + 0 - 1 = 2, because the stray byte now belongs to the "x".
  FLength += inserted - removed + OpensWithContinuation(FText) - strayBefore;
  TTextPos caret{begin.Char + inserted, begin.Byte + with.size()};
  // Continuation bytes that followed the place join the inserted character.
  while (caret.Byte < FText.size() && caret.Byte > 0 && IsContinuationByte(FText[caret.Byte])) ++caret.Byte;
  FAnchor = FCaret = caret;
}

void TComboBox::UserTextChanged() {
  // The row is looked up before Changed and OnChange, so that a handler reads an ItemIndex that
  // fits the new text.
  FItemIndex = RowOf(FText);
  Changed();
  if (OnChange) OnChange(this);
}

void TComboBox::TypeChar(char32_t key) {
  // The handler gets the key by reference, and everything below uses what it left there, so it can
  // even turn a letter into a backspace.
  if (OnKeyPress) OnKeyPress(this, key);
  if (key == '\b') {
    TTextPos begin = SelBegin();
    const TTextPos end = SelEnd();
    // With nothing selected, the range grows back by one character. At the start of the text it
    // stays empty, and the next test returns without raising OnChange.
    if (begin == end) begin = Previous(begin);
    if (begin == end) return;
    ReplaceRange(begin, end, {});
  } else {
    String typed;
    // Stops a key the handler set to 0 along with the other control codes, before the selection is
    // touched.
    if (key < 32 || !AppendUtf8(typed, key)) return;
    ReplaceRange(SelBegin(), SelEnd(), typed);
  }
  UserTextChanged();
}

void TComboBox::FocusEntered() { SelectAll(); }

bool TComboBox::HandleKey(int key, unsigned shift) {
  using namespace Controls;
  if (!HasEdit() || (shift & ssAlt)) return TWinControl::HandleKey(key, shift);
  const bool extend = shift & ssShift;
  const bool ctrl = shift & ssCtrl;
  // Shift leaves the anchor in place. With the caret at 2, Shift+Left selects from 2 back to 1; a
  // plain Right then drops the selection and puts the caret at its end, 2.
  auto move = [&](TTextPos to) { SetSelection(extend ? FAnchor : to, to); };
  if (!ctrl) {
    switch (key) {
      case VK_LEFT:
        move(extend || FAnchor == FCaret ? Previous(FCaret) : SelBegin());
        return true;
      case VK_RIGHT:
        move(extend || FAnchor == FCaret ? Next(FCaret) : SelEnd());
        return true;
      case VK_HOME:
        move({});
        return true;
      case VK_END:
        move(EndPos());
        return true;
      case VK_BACK:
        // Shift+Backspace is no edit here; it goes on to the inherited handling, as Shift+Delete
        // does.
        if (extend) break;
        TypeChar('\b');
        return true;
      case VK_DELETE: {
        if (extend) break;
        const TTextPos begin = SelBegin();
        TTextPos end = SelEnd();
        if (begin == end) end = Next(end);
        // Nothing after the caret: the key still counts as handled, so it does not travel on to
        // the form.
        if (begin == end) return true;
        ReplaceRange(begin, end, {});
        UserTextChanged();
        return true;
      }
      default:
        break;
    }
    return TWinControl::HandleKey(key, shift);
  }
  if (extend) return TWinControl::HandleKey(key, shift);
  switch (key) {
    case 'A':
      SelectAll();
      return true;
    case 'C':
      if (FAnchor != FCaret) Clipbrd::Clipboard()->SetAsText(SelText());
      return true;
    case 'X':
      if (FAnchor == FCaret) return true;
      Clipbrd::Clipboard()->SetAsText(SelText());
      // The copy has to come first, as this collapses the selection and SelText would then be
      // empty.
      ReplaceRange(SelBegin(), SelEnd(), {});
      UserTextChanged();
      return true;
    case 'V': {
      const String pasted = ValidUtf8(Clipbrd::Clipboard()->AsText());
      // An empty clipboard still deletes a selection; only with nothing selected is there nothing
      // to do.
      if (pasted.empty() && FAnchor == FCaret) return true;
      ReplaceRange(SelBegin(), SelEnd(), pasted);
      UserTextChanged();
      return true;
    }
    default:
      return TWinControl::HandleKey(key, shift);
  }
}

void TComboBox::HandleInput(const Controls::TInputMessage& msg) {
  const bool editable = HasEdit();
  switch (msg.Message) {
    case Controls::ZM_CHOOSE:
      if (msg.Value < 0 || msg.Value >= FItems->Count()) return;
      FItemIndex = static_cast<int>(msg.Value);
      ReplaceText(FItems->Get(FItemIndex));
      // ReplaceText left anchor and caret at the start, so moving the caret alone selects the
      // whole text. The list-only style keeps both at 0.
      if (editable) FCaret = EndPos();
      Changed();
      if (OnChange) OnChange(this);
      return;
    case Controls::ZM_CHAR:
      if (!editable) return;
      if (!Focused()) {
        SetFocus();
        // Taking the focus selects the whole text; without this the typed character would replace
        // all of it.
        SetSelection(EndPos(), EndPos());
      }
      return TypeChar(static_cast<char32_t>(msg.Value));
    case Controls::ZM_PASTE: {
      if (!editable) return;
      if (msg.Value == Controls::pasteSelection) {
        const String pasted = ValidUtf8(msg.Text);
        if (pasted.empty() && FAnchor == FCaret) return;
        ReplaceRange(SelBegin(), SelEnd(), pasted);
      } else {
        // Pasting the identical text changes nothing, the caret included, and raises no OnChange.
        if (msg.Text == FText) return;
        ReplaceText(msg.Text);
        FAnchor = FCaret = EndPos();
      }
      return UserTextChanged();
    }
    case Controls::ZM_FOCUS: {
      // Read before the inherited handling, which may move the focus here. A control that already
      // had it keeps its caret and selection.
      const bool had = Focused();
      Controls::TWinControl::HandleInput(msg);
      if (editable && !had) SetSelection(EndPos(), EndPos());
      return;
    }
    case Controls::ZM_CLICK:
      Controls::TWinControl::HandleInput(msg);
      if (editable) SetSelection(EndPos(), EndPos());
      return;
    default:
      return Controls::TWinControl::HandleInput(msg);
  }
}

// ---------------------------------------------------------------------------
// TButton

System::TClass TButton::StaticClass() {
  static const System::TClassInfo info(
      "TButton", Controls::TWinControl::StaticClass(), System::CreatorOf<TButton>(),
      {System::Property<TButton>("Cancel", System::TypeInfoBoolean, &TButton::Cancel, &TButton::SetCancel),
       System::Property<TButton>("Caption", System::TypeInfoString, &TButton::Caption, &TButton::SetCaption),
       System::Property<TButton>("Default", System::TypeInfoBoolean, &TButton::Default, &TButton::SetDefault),
       System::Property<TButton>("ModalResult", System::TypeInfoInteger, &TButton::ModalResult,
                                 &TButton::SetModalResult)});
  return &info;
}

TButton::TButton(Classes::TComponent* owner) : Controls::TWinControl(owner) { SetBounds(0, 0, 75, 25); }

TButton::~TButton() = default;

void TButton::Click() {
  // The inherited click comes first and the result is read afterwards, so a ModalResult set by the
  // click's handler is the one the form gets.
  Controls::TWinControl::Click();
  if (FModalResult == Controls::mrNone) return;
  // A button outside any form has nowhere to put its result.
  if (Forms::TCustomForm* form = ParentForm()) form->SetModalResult(FModalResult);
}

bool TButton::HandleKey(int key, unsigned shift) {
  // Shift does not matter, but with Alt or Ctrl the key is left to the inherited handling.
  if ((key == Controls::VK_SPACE || key == Controls::VK_RETURN) && (shift & (Controls::ssAlt | Controls::ssCtrl)) == 0) {
    Click();
    return true;
  }
  return Controls::TWinControl::HandleKey(key, shift);
}

}  // namespace StdCtrls
