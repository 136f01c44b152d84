// Standard controls: labels, list boxes, combo boxes, buttons.
#pragma once

#include <functional>
#include <memory>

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
// change, then OnChange. No typing.
// csDropDown: the user types (ZM_CHAR, one message a character): one
// OnKeyPress(key) first; unless it set the key to 0 the character is
// applied at the end of the text in its UTF-8 form (a backspace, code 8,
// deletes the last character; a key that is no Unicode scalar value is
// dropped), then OnChange. A paste
// (ZM_PASTE) or a picked row replaces the text, then OnChange (no key
// press). Text equal to a row's text (letter case counts) selects that
// row, else ItemIndex -1. Typed control characters other than backspace go
// through OnKeyPress but change nothing; an edit that leaves the text as it
// was (a backspace on an empty text, a paste of the same text) raises
// nothing.
// A picked row out of range is ignored.
//
// In code, raising nothing: SetItemIndex sets Text to the row's text ("" for
// -1; out of range is -1); SetText changes only the text and leaves
// ItemIndex as it is, whether or not the text is a row's.
// csDropDownList shows only rows: its Text is the selected row's, or "";
// there SetText selects the row it equals, a text that is no row's selects
// nothing, and the rows changing keep it so.
class ZV_EXPORT TComboBox : public Controls::TWinControl {
  ZV_CLASS(TComboBox)
  explicit TComboBox(Classes::TComponent* owner);
  ~TComboBox() override;
  const char* KindName() const override { return "combobox"; }

  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle style);
  Classes::TStrings* Items() const { return FItems.get(); }
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int index);
  const String& Text() const { return FText; }
  void SetText(const String& text);
  int ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int h) { FItemHeight = h; }
  // Keeps ItemIndex within the rows (the rows call it when they change).
  void RowsChanged();

  Classes::TNotifyEvent OnChange;
  TKeyPressEvent OnKeyPress;

 protected:
  void HandleInput(const Controls::TInputMessage& msg) override;

 private:
  // Text the user gave (typed or pasted): the row it equals, then OnChange.
  void UserText(const String& text);
  // After the user changed FText in place.
  void UserTextChanged();
  int RowOf(const String& text) const;
  std::unique_ptr<TControlRows> FItems;
  TComboBoxStyle FStyle = TComboBoxStyle::csDropDown;
  int FItemIndex = -1;
  String FText;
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
