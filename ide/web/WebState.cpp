/*
 * Turns live forms and their controls into the JSON text that the page draws. WriteFormText makes
 * a TFormWriter for one form; its Form writes the head first, then gives each top-level control a
 * JSON writer of its own, and Control and Children recurse, so that nested controls end up in the
 * text of their top-level ancestor. Keeping these texts apart lets a caller compare or replace one
 * control's text without touching the rest, while TFormText::Whole joins them into one object.
 * Bitmaps are not embedded: the text holds the URL that the TImageCollector gives for them.
 */
#include "ide/web/WebState.h"

#include <algorithm>
#include <optional>

#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"
#include "vcl/Widgetset.h"

namespace Ide::Web {

using Controls::TControl;

namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new one; a value outside the enumeration gets the name after the switch. The other name
// functions below work the same way.
const char* BorderStyleName(Forms::TFormBorderStyle style) {
  using Forms::TFormBorderStyle;
  switch (style) {
    case TFormBorderStyle::bsNone: return "bsNone";
    case TFormBorderStyle::bsSingle: return "bsSingle";
    case TFormBorderStyle::bsSizeable: return "bsSizeable";
    case TFormBorderStyle::bsDialog: return "bsDialog";
    case TFormBorderStyle::bsToolWindow: return "bsToolWindow";
    case TFormBorderStyle::bsSizeToolWin: return "bsSizeToolWin";
  }
  return "bsSizeable";
}

const char* AlignName(Controls::TAlign align) {
  using Controls::TAlign;
  switch (align) {
    case TAlign::alNone: return "alNone";
    case TAlign::alTop: return "alTop";
    case TAlign::alBottom: return "alBottom";
    case TAlign::alLeft: return "alLeft";
    case TAlign::alRight: return "alRight";
    case TAlign::alClient: return "alClient";
  }
  return "alNone";
}

// Gives plain words instead of the enumerators' names. Labels and the lines of a rich edit share
// them.
const char* AlignmentName(Controls::TAlignment alignment) {
  using Controls::TAlignment;
  switch (alignment) {
    case TAlignment::taLeftJustify: return "left";
    case TAlignment::taRightJustify: return "right";
    case TAlignment::taCenter: return "center";
  }
  return "left";
}

const char* ComboStyleName(StdCtrls::TComboBoxStyle style) {
  using StdCtrls::TComboBoxStyle;
  switch (style) {
    case TComboBoxStyle::csDropDown: return "csDropDown";
    case TComboBoxStyle::csSimple: return "csSimple";
    case TComboBoxStyle::csDropDownList: return "csDropDownList";
  }
  return "csDropDown";
}

const char* BevelName(ExtCtrls::TBevelCut bevel) {
  using ExtCtrls::TBevelCut;
  switch (bevel) {
    case TBevelCut::bvNone: return "bvNone";
    case TBevelCut::bvLowered: return "bvLowered";
    case TBevelCut::bvRaised: return "bvRaised";
    case TBevelCut::bvSpace: return "bvSpace";
  }
  return "bvNone";
}

const char* ScrollStyleName(ComCtrls::TScrollStyle style) {
  using ComCtrls::TScrollStyle;
  switch (style) {
    case TScrollStyle::ssNone: return "ssNone";
    case TScrollStyle::ssHorizontal: return "ssHorizontal";
    case TScrollStyle::ssVertical: return "ssVertical";
    case TScrollStyle::ssBoth: return "ssBoth";
  }
  return "ssNone";
}

// An empty list still writes its key, with an empty array, so a reader of the state need not
// handle a missing one.
void WriteRows(TJsonWriter& out, std::string_view name, const Classes::TStrings& rows) {
  out.Key(name).Array();
  for (int i = 0; i < rows.Count(); ++i) out.String(rows.Get(i));
  out.End();
}

// Characters as the page counts them: UTF-16 code units.
std::size_t Utf16Length(const std::string& text) { return SysUtils::Utf8ToUtf16(text).size(); }

// A line has one set of attributes, so its "attributes" array holds a single run that starts at 0
// and covers the whole line. The length is in UTF-16 units, not bytes: "é€" is five bytes of UTF-8
// but has length 2, and a single emoji outside the basic plane also counts as 2.
void WriteRichEditLines(TJsonWriter& out, const ComCtrls::TRichEdit& rich) {
  out.Key("lines").Array();
  for (const ComCtrls::TRichEdit::TLine& line : rich.Lines()) {
    const ComCtrls::TTextAttributes& a = line.Attributes;
    out.Object().Field("text", line.Text).Field("alignment", AlignmentName(line.Alignment));
    out.Key("attributes").Array().Object();
    out.Field("start", 0)
        .Field("length", static_cast<std::int64_t>(Utf16Length(line.Text)))
        .Field("bold", (a.Style & Graphics::fsBold) != 0)
        .Field("italic", (a.Style & Graphics::fsItalic) != 0)
        .Field("underline", (a.Style & Graphics::fsUnderline) != 0)
        .Field("size", a.Size)
        .Field("color", ColorText(a.Color))
        .Field("name", a.Name);
    // Closes the run, the "attributes" array and the line's object, in that order.
    out.End().End().End();
  }
  out.End();
}

// Writes one form: its head, then each of its top-level controls, each to a
// text of its own. Controls mostly share their form's font: the text of the
// font written last is kept and written again while the font is the same.
class TFormWriter {
 public:
  explicit TFormWriter(TImageCollector& images) : FImages(images) {}
  TFormText Form(const Forms::TCustomForm& form);

 private:
  void Control(TControl& c);
  void Children(const Controls::TWinControl& parent);
  void Font(const Graphics::TFont& font);

  // Where Font, Children and Control write. Form points it at a writer on its own stack before
  // calling them and clears it at the end, so they can only be used while Form runs.
  TJsonWriter* FWriter = nullptr;
  TJsonWriter& Out() { return *FWriter; }
  TImageCollector& FImages;
  // Has to hold every value that Font writes: one that was in the text but not in the key could
  // change without the kept text being made again.
  struct TFontKey {
    std::string Name;
    int Size = 0;
    Graphics::TFontStyles Style = 0;
    Graphics::TColor Color = 0;
    bool operator==(const TFontKey&) const = default;
  };
  // Empty until the first font is written; FFontText belongs to this key, and the two are replaced
  // together.
  std::optional<TFontKey> FFont;
  std::string FFontText;
};

// Writes the "font" field of whatever object is open. For a form and ten controls that all use one
// font, the JSON is built once and copied ten times; a control with another font replaces the kept
// text, and the next one with the form's font builds it again.
void TFormWriter::Font(const Graphics::TFont& font) {
  TFontKey key{font.Name(), font.Size(), font.Style(), font.Color()};
  // An empty optional compares unequal to a key, so the first call takes this branch too.
  if (key != FFont) {
    TJsonWriter text(128);
    text.Object()
        .Field("name", font.Name())
        .Field("size", key.Size)
        .Field("bold", (key.Style & Graphics::fsBold) != 0)
        .Field("italic", (key.Style & Graphics::fsItalic) != 0)
        .Field("underline", (key.Style & Graphics::fsUnderline) != 0)
        .Field("color", ColorText(key.Color))
        .End();
    FFontText = text.Take();
    FFont = std::move(key);
  }
  Out().Key("font").Raw(FFontText);
}

// The entries follow the order of the parent's own list, and a parent without controls gets an
// empty array.
void TFormWriter::Children(const Controls::TWinControl& parent) {
  Out().Key("controls").Array();
  for (TControl* child : parent.Controls()) Control(*child);
  Out().End();
}

// Writes one control as an object: the fields common to all of them, then those of its kind, then
// its children if it is a window control. The kinds are tested from top to bottom and the first
// match wins, so a new kind that derives from one already listed has to be tested before it. A
// control that matches none still gets its common fields and any children.
void TFormWriter::Control(TControl& c) {
  TJsonWriter& out = Out();
  out.Object()
      .Field("name", c.Name())
      .Field("kind", c.KindName())
      .Field("left", c.Left())
      .Field("top", c.Top())
      .Field("width", c.Width())
      .Field("height", c.Height())
      .Field("enabled", c.Enabled())
      .Field("visible", c.Visible())
      .Field("color", ColorText(c.Color()));
  Font(*c.Font());
  out.TextOrNull("hint", c.Hint()).Field("showHint", c.ShowHint()).Field("align", AlignName(c.Align()));
  // Only the hand is reported by name; any other cursor is passed as an empty text.
  out.TextOrNull("cursor", c.Cursor() == Controls::crHandPoint ? "crHandPoint" : "");
  auto* win = System::As<Controls::TWinControl>(&c);
  if (win) {
    // A window control has this key even when it cannot be reached with the Tab key or takes no
    // focus on a click: the value is then null. Other controls have no such key at all.
    out.Key("tabOrder");
    if (win->TabStop() && win->TakesFocusOnClick())
      out.Int(win->TabOrder());
    else
      out.Null();
  }
  if (auto* label = System::As<StdCtrls::TLabel>(&c)) {
    out.Field("caption", label->Caption())
        .Field("alignment", AlignmentName(label->Alignment()))
        .Field("wordWrap", label->WordWrap())
        .Field("transparent", label->Transparent());
  } else if (auto* button = System::As<StdCtrls::TButton>(&c)) {
    out.Field("caption", button->Caption()).Field("default", button->Default()).Field("cancel", button->Cancel());
  } else if (auto* list = System::As<StdCtrls::TListBox>(&c)) {
    WriteRows(out, "items", *list->Items());
    out.Field("index", list->ItemIndex()).Field("itemHeight", list->ItemHeight());
  } else if (auto* combo = System::As<StdCtrls::TComboBox>(&c)) {
    WriteRows(out, "items", *combo->Items());
    out.Field("index", combo->ItemIndex())
        .Field("text", combo->Text())
        .Field("selStart", combo->SelStart())
        .Field("selLength", combo->SelLength())
        .Field("style", ComboStyleName(combo->Style()));
  } else if (auto* group = System::As<ExtCtrls::TRadioGroup>(&c)) {
    out.Field("caption", group->Caption());
    WriteRows(out, "items", *group->Items());
    out.Field("index", group->ItemIndex());
  } else if (auto* speed = System::As<ExtCtrls::TSpeedButton>(&c)) {
    out.Field("caption", speed->Caption()).Field("flat", speed->Flat());
    const Graphics::TBitmap& glyph = *speed->Glyph();
    // Without a bitmap the "glyph" key is left out, not written as null; "picture" of an image
    // below follows the same rule.
    if (!glyph.Empty()) {
      // The cells are normal, disabled, ...: a disabled button shows its
      // second cell when it has one.
      const int cells = std::max(1, speed->NumGlyphs());
      // The count was raised to at least 1, so the page can divide the bitmap's width by it. A
      // disabled button with two cells gets cell 1; with a single cell it stays at 0, the only one
      // there is. The transparent colour passes through RGBToColor because ColorText takes a
      // TColor.
      out.Key("glyph")
          .Object()
          .Field("url", FImages.Url(glyph))
          .Field("cells", cells)
          .Field("cell", !c.IsEnabledAll() && cells > 1 ? 1 : 0)
          .Field("transparent", ColorText(Graphics::RGBToColor(glyph.TransparentColor())))
          .End();
    }
  } else if (auto* panel = System::As<ExtCtrls::TPanel>(&c)) {
    out.Field("caption", panel->Caption())
        .Field("bevelOuter", BevelName(panel->BevelOuter()))
        .Field("bevelInner", BevelName(panel->BevelInner()));
  } else if (auto* image = System::As<ExtCtrls::TImage>(&c)) {
    const Graphics::TBitmap& bitmap = *image->Picture()->Bitmap();
    if (!bitmap.Empty())
      out.Key("picture")
          .Object()
          .Field("url", FImages.Url(bitmap))
          .Field("width", bitmap.Width())
          .Field("height", bitmap.Height())
          .Field("stretch", false)
          .Field("center", false)
          .End();
  } else if (auto* rich = System::As<ComCtrls::TRichEdit>(&c)) {
    WriteRichEditLines(out, *rich);
    out.Field("readOnly", rich->ReadOnly()).Field("scrollBars", ScrollStyleName(rich->ScrollBars()));
  }
  // A radio group's items are drawn from its rows, not from controls.
  if (win && !System::As<ExtCtrls::TRadioGroup>(&c)) Children(*win);
  out.End();
}

}  // namespace

// Takes the low 24 bits four at a time, the lowest digit going to the last place: for an RGB value
// of 0x1a2b3c, i = 0 puts 'c' at index 6 and i = 5 puts '1' at index 1, which gives "#1a2b3c".
// Higher bits are ignored.
std::string ColorText(Graphics::TColor color) {
  static const char digits[] = "0123456789abcdef";
  const std::uint32_t rgb = Graphics::ColorToRGB(color);
  std::string text = "#000000";
  for (int i = 0; i < 6; ++i) text[6 - i] = digits[(rgb >> (4 * i)) & 15];
  return text;
}

std::uintptr_t FormId(const Forms::TCustomForm& form) { return form.Handle(); }

// Expects Head to be a complete object with at least one field: its closing brace is dropped and
// the controls are added after a comma. A head {"id":7} with the controls A and B becomes
// {"id":7,"controls":[A,B]}.
std::string TFormText::Whole() const {
  // Room for the whole text in one allocation: the added key and brackets need 14 characters net,
  // and each control its own length and a comma.
  std::size_t size = Head.size() + 16;
  for (const std::string& c : Controls) size += c.size() + 1;
  std::string text;
  text.reserve(size);
  text.append(Head, 0, Head.size() - 1).append(",\"controls\":[");
  for (std::size_t i = 0; i < Controls.size(); ++i) text.append(i ? "," : "").append(Controls[i]);
  return text += "]}";
}

// The writer lives for this call only, so the font text it keeps does not pass from one form to
// the next.
TFormText WriteFormText(const Forms::TCustomForm& form, TImageCollector& images) {
  return TFormWriter(images).Form(form);
}

void WriteForm(TJsonWriter& out, const Forms::TCustomForm& form, TImageCollector& images) {
  out.Raw(WriteFormText(form, images).Whole());
}

// The head has to be finished and taken before FWriter moves on to the controls, because Font
// writes to wherever FWriter points. The font kept from the head stays in use for the controls.
TFormText TFormWriter::Form(const Forms::TCustomForm& form) {
  TJsonWriter head;
  FWriter = &head;
  TJsonWriter& out = head;
  const Controls::TFrameMetrics frame = Controls::Widgetset()->FrameMetrics(form.BorderStyle());
  out.Object()
      .Field("id", static_cast<std::uint64_t>(FormId(form)))
      .Field("class", form.ClassName())
      .Field("name", form.Name())
      .Field("caption", form.Caption())
      .Field("modal", form.IsModal())
      .Field("left", form.Left())
      .Field("top", form.Top())
      .Field("width", form.Width())
      .Field("height", form.Height())
      .Field("clientWidth", form.ClientWidth())
      .Field("clientHeight", form.ClientHeight());
  out.Key("frame")
      .Object()
      .Field("left", frame.Left)
      .Field("top", frame.Top)
      .Field("right", frame.Right)
      .Field("bottom", frame.Bottom)
      .End();
  out.Field("borderStyle", BorderStyleName(form.BorderStyle()));
  out.Key("borderIcons").Array();
  // These are the icons the form really shows, and several may be set at once, so each bit is
  // tested separately.
  const Forms::TBorderIcons icons = form.VisibleBorderIcons();
  if (icons & Forms::biSystemMenu) out.String("systemMenu");
  if (icons & Forms::biMinimize) out.String("minimize");
  if (icons & Forms::biMaximize) out.String("maximize");
  if (icons & Forms::biHelp) out.String("help");
  out.End();
  out.Field("color", ColorText(form.Color()));
  Font(*form.Font());
  const Controls::TWinControl* focused = form.FocusedControl();
  out.TextOrNull("focused", focused ? std::string_view(focused->Name()) : std::string_view());
  // The head is closed here without a "controls" field; Whole adds it when the full text is
  // wanted.
  TFormText text{out.End().Take(), {}};
  for (TControl* child : form.Controls()) {
    TJsonWriter control;
    // A fresh writer for each top-level control keeps its text separate, with its nested controls
    // inside.
    FWriter = &control;
    Control(*child);
    text.Controls.push_back(control.Take());
  }
  FWriter = nullptr;
  return text;
}

}  // namespace Ide::Web
