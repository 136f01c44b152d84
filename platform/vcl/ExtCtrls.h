// Panels, images, radio groups, speed buttons and the rich edit.
#pragma once

#include <memory>

#include "vcl/StdCtrls.h"

namespace ExtCtrls {

using System::String;

enum class TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

// A container. ParentColor is on by default: it takes its parent's colour.
// It has no tab stop: the focus moves through its controls instead.
class ZV_EXPORT TPanel : public Controls::TWinControl {
  ZV_CLASS(TPanel)
  explicit TPanel(Classes::TComponent* owner);
  ~TPanel() override;
  const char* KindName() const override { return "panel"; }
  bool TakesFocusOnClick() const override { return false; }

  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut b) { FBevelOuter = b; Changed(); }
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut b) { FBevelInner = b; Changed(); }

 private:
  TBevelCut FBevelOuter = TBevelCut::bvRaised;
  TBevelCut FBevelInner = TBevelCut::bvNone;
};

// A picture. With AutoSize, it takes the picture's size, keeping its left
// and top, whenever the picture changes and when AutoSize is turned on; an
// empty picture leaves the size alone. A click runs OnClick.
class ZV_EXPORT TImage : public Controls::TGraphicControl {
  ZV_CLASS(TImage)
  explicit TImage(Classes::TComponent* owner);
  ~TImage() override;
  const char* KindName() const override { return "image"; }

  Graphics::TPicture* Picture() const { return FPicture.get(); }
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);

 private:
  void PictureChanged();
  std::unique_ptr<Graphics::TPicture> FPicture;
  bool FAutoSize = false;
};

// A group of radio items, one chosen (ItemIndex, -1 for none); Caption is
// the group's caption.
// ParentColor is on by default, as for a panel.
// Events: the user choosing an item (ZM_CHOOSE), or code setting ItemIndex
// to another item, runs OnClick (its action, when it has one) at once, also
// inside a handler; choosing the item already chosen does not. -1, or an
// index out of range, chooses none (OnClick when an item was chosen); a
// user's choice out of range is ignored. The rows changing raise nothing.
class ZV_EXPORT TRadioGroup : public Controls::TWinControl {
  ZV_CLASS(TRadioGroup)
  explicit TRadioGroup(Classes::TComponent* owner);
  ~TRadioGroup() override;
  const char* KindName() const override { return "radiogroup"; }

  Classes::TStrings* Items() const { return FItems.get(); }
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int index);

 protected:
  void HandleInput(const Controls::TInputMessage& msg) override;

 private:
  void RowsChanged();
  std::unique_ptr<StdCtrls::TControlRows> FItems;
  int FItemIndex = -1;
};

// A button without focus or tab stop, usually bound to an action. Its glyph
// holds NumGlyphs cells side by side (normal, disabled, ...); the glyph's
// bottom-left pixel is its transparent colour. A click runs the action (or
// OnClick) unless the button is disabled.
class ZV_EXPORT TSpeedButton : public Controls::TGraphicControl {
  ZV_CLASS(TSpeedButton)
  explicit TSpeedButton(Classes::TComponent* owner);
  ~TSpeedButton() override;
  const char* KindName() const override { return "speedbutton"; }

  Graphics::TBitmap* Glyph() const { return FGlyph.get(); }
  int NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(int n) { FNumGlyphs = n; Changed(); }
  bool Flat() const { return FFlat; }
  void SetFlat(bool value) { FFlat = value; Changed(); }

 private:
  std::unique_ptr<Graphics::TBitmap> FGlyph;
  int FNumGlyphs = 1;
  bool FFlat = false;
};

}  // namespace ExtCtrls

namespace ComCtrls {

using System::String;

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// Character attributes: of the selection (what text typed or added at the
// caret takes) or the defaults.
struct TTextAttributes {
  String Name = "MS Sans Serif";
  int Size = 8;
  Graphics::TColor Color = Graphics::clWindowText;
  Graphics::TFontStyles Style = 0;
  bool operator==(const TTextAttributes&) const = default;
};

// A rich text: lines, each with the attributes it was added with, one
// paragraph alignment for new paragraphs. SelStart is kept within the text:
// positions count characters, a line break as one.
//
// The rule that decides what an added line looks like: a line added in code
// (AddLine) takes the selection attributes and the paragraph alignment as
// they are at that moment, and adding a line changes neither. So the
// attributes hold for every line added until code sets them again: when the
// selection attributes are set to 14 pt bold before a header line and entry
// lines are then appended without changing the attributes, the entry lines
// are 14 pt bold too, the same attributes as the header. Setting the default
// attributes also sets the selection attributes (as the real control does
// when empty); lines already added keep theirs.
class ZV_EXPORT TRichEdit : public Controls::TWinControl {
  ZV_CLASS(TRichEdit)
  explicit TRichEdit(Classes::TComponent* owner);
  ~TRichEdit() override;
  const char* KindName() const override { return "richedit"; }

  struct TLine {
    String Text;
    TTextAttributes Attributes;
    Controls::TAlignment Alignment;
  };

  void AddLine(const String& text);
  void ClearLines();
  const std::vector<TLine>& Lines() const { return FLines; }
  int LineCount() const { return static_cast<int>(FLines.size()); }

  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value) { FReadOnly = value; }
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle s) { FScrollBars = s; Changed(); }
  int SelStart() const { return FSelStart; }
  void SetSelStart(int pos);
  TTextAttributes& SelAttributes() { return FSelAttributes; }
  const TTextAttributes& DefAttributes() const { return FDefAttributes; }
  void SetDefAttributes(const TTextAttributes& a);
  Controls::TAlignment ParagraphAlignment() const { return FParagraphAlignment; }
  void SetParagraphAlignment(Controls::TAlignment a) { FParagraphAlignment = a; }

 private:
  std::vector<TLine> FLines;
  bool FReadOnly = false;
  TScrollStyle FScrollBars = TScrollStyle::ssNone;
  int FSelStart = 0;
  TTextAttributes FSelAttributes;
  TTextAttributes FDefAttributes;
  Controls::TAlignment FParagraphAlignment = Controls::TAlignment::taLeftJustify;
};

}  // namespace ComCtrls
