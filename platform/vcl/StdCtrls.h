// Standard controls: labels, list boxes, combo boxes, buttons.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "rtl/StringList.h"
#include "vcl/Controls.h"

namespace StdCtrls {

using System::String;

// The rows of a list box, combo box or radio group. Changing them in code
// raises no event of the control. The rows keep the control's selected row
// (`selected`, -1 for none) on the same row as rows come and go, the way
// the platform's list does: a row inserted or deleted before it moves it, a
// deleted selected row leaves no selection, Clear leaves none. After each
// change (once at the last EndUpdate inside an update) they run
// `rowsChanged` and tell the widgetset.
class ZV_EXPORT TControlRows : public Classes::TStringList {
  ZV_CLASS(TControlRows)
  TControlRows(Controls::TControl* control, int& selected, std::function<void()> rowsChanged);
  ~TControlRows() override;

  void Insert(int index, const String& s) override;
  void Delete(int index) override;
  void Clear() override;

 protected:
  void InsertOwned(int index, String&& s) override;

 private:
  void RowsChanged();
  Controls::TControl* FControl;
  int& FSelected;
  std::function<void()> FRowsChanged;
};

// A text. Its accelerator (& in the caption) focuses FocusControl, if any;
// a click runs OnClick. Takes no focus. FocusControl clears itself when that
// control is freed.
// ParentColor is on by default: it takes its parent's colour until a colour
// of its own is set (Controls.h).
//
// AutoSize (on by default) fits the size to the caption, whenever the
// caption, the bounds or the font change, by the headless widgetset's text
// metric: each character its advance width in "MS Sans Serif" 8 pt (a table
// of the printable ASCII characters, our approximation of that font, in
// StdCtrls.cpp; 6 px for any other character, a multi-byte UTF-8 sequence
// being one character), whatever the font; accelerator marks are left out,
// an empty caption measures as one blank, the widest line counts when the
// caption has line breaks, and |Font.Height| + 2 px per line. A
// word-wrapped label keeps its width and wraps at blanks to fit it; an
// aligned label keeps the side its alignment sets. Without AutoSize the
// bounds stay as set.
class ZV_EXPORT TLabel : public Controls::TGraphicControl {
  ZV_CLASS(TLabel)
  explicit TLabel(Classes::TComponent* owner);
  ~TLabel() override;
  const char* KindName() const override { return "label"; }

  Controls::TWinControl* FocusControl() const { return FFocusControl; }
  void SetFocusControl(Controls::TWinControl* control);
  Controls::TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(Controls::TAlignment a) { FAlignment = a; Changed(); }
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool value) { FTransparent = value; Changed(); }
  void SetCaption(const String& caption) override;
  void SetBounds(int left, int top, int width, int height) override;

 protected:
  void Notification(Classes::TComponent* component, Classes::TOperation operation) override;

 private:
  void AdjustSize();
  Controls::TWinControl* FFocusControl = nullptr;
  Controls::TAlignment FAlignment = Controls::TAlignment::taLeftJustify;
  bool FAutoSize = true;
  bool FWordWrap = false;
  bool FTransparent = false;
};

// A list of rows with one selected row (ItemIndex, -1 for none).
// Events: the user selecting a row (ZM_CHOOSE) sets ItemIndex, then runs
// OnClick (its action, when it has one); a row out of range is ignored.
// Setting ItemIndex or the rows in code, or Clear, raises nothing.
class ZV_EXPORT TListBox : public Controls::TWinControl {
  ZV_CLASS(TListBox)
  explicit TListBox(Classes::TComponent* owner);
  ~TListBox() override;
  const char* KindName() const override { return "listbox"; }

  Classes::TStrings* Items() const { return FItems.get(); }
  int ItemIndex() const { return FItemIndex; }
  // -1 or out of range selects nothing.
  void SetItemIndex(int index);
  int ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int h) { FItemHeight = h; }
  void Clear();
  // Keeps ItemIndex within the rows (the rows call it when they change).
  void RowsChanged();

 protected:
  void HandleInput(const Controls::TInputMessage& msg) override;

 private:
  std::unique_ptr<TControlRows> FItems;
  int FItemIndex = -1;
  int FItemHeight = 13;
};

enum class TComboBoxStyle { csDropDown, csSimple, csDropDownList };

// The key is one whole typed character, its Unicode code point (ASCII
// characters are their own codes); a handler may replace it, or set it to 0
// to discard it.
using TKeyPressEvent = std::function<void(System::TObject* sender, char32_t& key)>;

// A text with a drop-down list of rows.
// csDropDownList: the user picks a row (ZM_CHOOSE): ItemIndex and Text
// change, then OnChange. No typing, no caret.
//
// csDropDown and csSimple have an edit part, a text box with a caret and a
// selection, as the platform's edit has them: SelStart is the caret's
// place, or the selection's start, SelLength the selection's length, both
// in characters (a character is a UTF-8 lead byte with the continuation
// bytes after it; any other byte is one character of its own), SelText the
// selected text. The selection has an anchor, where it started, and the
// caret at its other end.
// The user, in the edit part, each raising exactly what is listed:
// - Types (ZM_CHAR, one message a character): one OnKeyPress(key) first,
//   which may replace the key or set it to 0 to discard it (text, caret and
//   selection stay as they were); then the character, in its UTF-8 form,
//   replaces the selection at the caret (with none, it is inserted there),
//   the caret after it; then OnChange. A backspace (code 8) deletes the
//   selection, else the character before the caret. Other control
//   characters, and a key that is no Unicode scalar value, go through
//   OnKeyPress but change nothing. A character typed while the control does
//   not have the focus first focuses it with the caret at the end of its
//   text and nothing selected, as the click that comes before typing would.
// - Keys (ZM_KEY, while it has the focus; none raises OnKeyPress but
//   Backspace): Left and Right move the caret one character; with a
//   selection they drop it and put the caret at its start (Left) or end
//   (Right). Home and End move it to the start and the end of the text.
//   With Shift these four move the caret and keep the anchor, extending or
//   shrinking the selection. Backspace is the typed backspace above; Delete
//   deletes the selection, else the character after the caret; Ctrl+A
//   selects the whole text, the caret at its end. Ctrl+C puts the selected
//   text on the clipboard (Clipbrd.h), Ctrl+X does so and deletes it, Ctrl+V
//   replaces the selection with the clipboard's text, the caret after it;
//   with nothing selected Ctrl+C and Ctrl+X do nothing. Other keys go to
//   the form.
// - Pastes (ZM_PASTE, no key press): pasteWhole replaces the whole text,
//   the caret at its end; pasteSelection replaces the selection at the
//   caret, the caret after the pasted text.
// - Picks a row (ZM_CHOOSE): the row's text replaces the text and is
//   selected as a whole; a row out of range is ignored.
// - Clicks it (ZM_CLICK): the caret goes to the end of the text, nothing
//   selected (a click to the right of the text); focused by the mouse
//   (ZM_FOCUS) while it had not the focus, likewise.
// - Gets the focus otherwise (Tab, Shift+Tab, an accelerator, SetFocus or
//   ShowModal in code): the whole text is selected, as the platform's combo
//   box does when it takes the focus.
// Every change of the text by the user is followed by OnChange; an edit
// that leaves the text as it was (a backspace at the start, a Delete at
// the end, a paste of the same text) raises nothing. Caret moves and
// selection changes never raise OnChange. Text equal to a row's text
// (letter case counts) selects that row after each change, else ItemIndex
// -1. Pasted text, the clipboard's and SelText go in in their valid UTF-8
// form (each invalid sequence one U+FFFD); typed characters always are.
// A key costs the same whatever the length of the text (besides moving the
// bytes after the caret): the caret keeps its byte offset beside its
// character offset, and the length in characters is kept up to date.
//
// In code, raising nothing: SetItemIndex sets Text to the row's text ("" for
// -1; out of range is -1); SetText changes only the text and leaves
// ItemIndex as it is, whether or not the text is a row's. Either puts the
// caret at the start of the text with nothing selected, as setting an
// edit's text does on the platform. SetSelStart puts the caret there
// (within the text), nothing selected; SetSelLength selects that many
// characters from SelStart (within the text), the caret at the
// selection's end; SetSelText replaces the selection, the caret after the
// new text, and, like the other changes in code, raises no OnChange.
// csDropDownList shows only rows: its Text is the selected row's, or "";
// there SetText selects the row it equals, a text that is no row's selects
// nothing, and the rows changing keep it so; its SelStart and SelLength
// stay 0.
class ZV_EXPORT TComboBox : public Controls::TWinControl {
  ZV_CLASS(TComboBox)
  explicit TComboBox(Classes::TComponent* owner);
  ~TComboBox() override;
  const char* KindName() const override { return "combobox"; }

  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle style);
  // Whether the style has an edit part (csDropDown, csSimple).
  bool HasEdit() const { return FStyle != TComboBoxStyle::csDropDownList; }
  Classes::TStrings* Items() const { return FItems.get(); }
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int index);
  const String& Text() const { return FText; }
  void SetText(const String& text);
  int ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int h) { FItemHeight = h; }
  // Keeps ItemIndex within the rows (the rows call it when they change).
  void RowsChanged();

  int SelStart() const { return std::min(FAnchor.Char, FCaret.Char); }
  void SetSelStart(int start);
  int SelLength() const { return FAnchor.Char < FCaret.Char ? FCaret.Char - FAnchor.Char : FAnchor.Char - FCaret.Char; }
  void SetSelLength(int length);
  String SelText() const;
  void SetSelText(const String& text);
  // The text's length in characters.
  int TextLength() const { return FLength; }
  void SelectAll();

  bool HandleKey(int key, unsigned shift) override;
  void FocusEntered() override;

  Classes::TNotifyEvent OnChange;
  TKeyPressEvent OnKeyPress;

 protected:
  void HandleInput(const Controls::TInputMessage& msg) override;

 private:
  // A place between two characters of the text.
  struct TTextPos {
    int Char = 0;
    std::size_t Byte = 0;
    bool operator==(const TTextPos&) const = default;
  };
  const TTextPos& SelBegin() const { return FAnchor.Char <= FCaret.Char ? FAnchor : FCaret; }
  const TTextPos& SelEnd() const { return FAnchor.Char <= FCaret.Char ? FCaret : FAnchor; }
  TTextPos EndPos() const { return {FLength, FText.size()}; }
  TTextPos PosOfChar(int index) const;
  TTextPos Next(TTextPos pos) const;
  TTextPos Previous(TTextPos pos) const;
  void SetSelection(TTextPos anchor, TTextPos caret);
  // A whole new text in code or by the user; the caret to the start.
  void ReplaceText(const String& text);
  // Replaces the text from `begin` to `end` with valid UTF-8 `with`; the
  // caret after it, nothing selected.
  void ReplaceRange(TTextPos begin, TTextPos end, std::string_view with);
  // A typed character, through OnKeyPress.
  void TypeChar(char32_t key);
  // The user's edit is made: the row it equals, then OnChange.
  void UserTextChanged();
  int RowOf(const String& text) const;
  std::unique_ptr<TControlRows> FItems;
  TComboBoxStyle FStyle = TComboBoxStyle::csDropDown;
  int FItemIndex = -1;
  String FText;
  int FLength = 0;
  TTextPos FAnchor;
  TTextPos FCaret;
  int FItemHeight = 13;
};

// A push button. A click, Space on the focused button, Enter (focused, or
// the default button), Escape (the cancel button) or its accelerator runs
// its action (else OnClick), then puts its ModalResult into its form.
// A disabled or hidden button does nothing.
class ZV_EXPORT TButton : public Controls::TWinControl {
  ZV_CLASS(TButton)
  explicit TButton(Classes::TComponent* owner);
  ~TButton() override;
  const char* KindName() const override { return "button"; }

  bool Default() const { return FDefault; }
  void SetDefault(bool value) { FDefault = value; Changed(); }
  bool Cancel() const { return FCancel; }
  void SetCancel(bool value) { FCancel = value; Changed(); }
  Controls::TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(Controls::TModalResult result) { FModalResult = result; }

  void Click() override;
  // Space and Enter click the focused button.
  bool HandleKey(int key, unsigned shift) override;

 private:
  bool FDefault = false;
  bool FCancel = false;
  Controls::TModalResult FModalResult = Controls::mrNone;
};

}  // namespace StdCtrls
