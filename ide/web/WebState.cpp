#include "ide/web/WebState.h"

#include <algorithm>
#include <cstdio>

#include "vcl/ExtCtrls.h"
#include "vcl/Widgetset.h"
#include "vcl/StdCtrls.h"

namespace Ide::Web {

using Controls::TControl;

namespace {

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

TJson RowsState(const Classes::TStrings& rows) {
  TJson items = TJson::array();
  for (int i = 0; i < rows.Count(); ++i) items.push_back(rows.Get(i));
  return items;
}

// Characters as the page counts them: UTF-16 code units.
std::size_t Utf16Length(const std::string& text) { return SysUtils::Utf8ToUtf16(text).size(); }

TJson RichEditLines(const ComCtrls::TRichEdit& rich) {
  TJson lines = TJson::array();
  for (const ComCtrls::TRichEdit::TLine& line : rich.Lines()) {
    const ComCtrls::TTextAttributes& a = line.Attributes;
    TJson run = {{"start", 0},
                 {"length", Utf16Length(line.Text)},
                 {"bold", (a.Style & Graphics::fsBold) != 0},
                 {"italic", (a.Style & Graphics::fsItalic) != 0},
                 {"underline", (a.Style & Graphics::fsUnderline) != 0},
                 {"size", a.Size},
                 {"color", ColorText(a.Color)},
                 {"name", a.Name}};
    lines.push_back({{"text", line.Text}, {"alignment", AlignmentName(line.Alignment)}, {"attributes", {run}}});
  }
  return lines;
}

TJson ControlState(TControl& c, TImageCollector& images);

TJson ChildrenState(const Controls::TWinControl& parent, TImageCollector& images) {
  TJson children = TJson::array();
  for (TControl* child : parent.Controls()) children.push_back(ControlState(*child, images));
  return children;
}

TJson ControlState(TControl& c, TImageCollector& images) {
  TJson s = {{"name", c.Name()},
             {"kind", c.KindName()},
             {"left", c.Left()},
             {"top", c.Top()},
             {"width", c.Width()},
             {"height", c.Height()},
             {"enabled", c.Enabled()},
             {"visible", c.Visible()},
             {"color", ColorText(c.Color())},
             {"font", FontState(*c.Font())},
             {"hint", c.Hint().empty() ? TJson() : TJson(c.Hint())},
             {"align", AlignName(c.Align())},
             {"cursor", c.Cursor() == Controls::crHandPoint ? TJson("crHandPoint") : TJson()}};
  auto* win = System::As<Controls::TWinControl>(&c);
  if (win) {
    s["tabOrder"] = win->TabStop() && win->TakesFocusOnClick() ? TJson(win->TabOrder()) : TJson();
  }
  if (auto* label = System::As<StdCtrls::TLabel>(&c)) {
    s["caption"] = label->Caption();
    s["alignment"] = AlignmentName(label->Alignment());
    s["wordWrap"] = label->WordWrap();
    s["transparent"] = label->Transparent();
  } else if (auto* button = System::As<StdCtrls::TButton>(&c)) {
    s["caption"] = button->Caption();
    s["default"] = button->Default();
    s["cancel"] = button->Cancel();
  } else if (auto* list = System::As<StdCtrls::TListBox>(&c)) {
    s["items"] = RowsState(*list->Items());
    s["index"] = list->ItemIndex();
    s["itemHeight"] = list->ItemHeight();
  } else if (auto* combo = System::As<StdCtrls::TComboBox>(&c)) {
    s["items"] = RowsState(*combo->Items());
    s["index"] = combo->ItemIndex();
    s["text"] = combo->Text();
    s["style"] = ComboStyleName(combo->Style());
  } else if (auto* group = System::As<ExtCtrls::TRadioGroup>(&c)) {
    s["caption"] = group->Caption();
    s["items"] = RowsState(*group->Items());
    s["index"] = group->ItemIndex();
  } else if (auto* speed = System::As<ExtCtrls::TSpeedButton>(&c)) {
    s["caption"] = speed->Caption();
    s["flat"] = speed->Flat();
    const Graphics::TBitmap& glyph = *speed->Glyph();
    if (!glyph.Empty()) {
      // The cells are normal, disabled, ...: a disabled button shows its
      // second cell when it has one.
      const int cells = std::max(1, speed->NumGlyphs());
      s["glyph"] = {{"url", images.Url(glyph)},
                    {"cells", cells},
                    {"cell", !c.IsEnabledAll() && cells > 1 ? 1 : 0},
                    {"transparent", ColorText(Graphics::RGBToColor(glyph.TransparentColor()))}};
    }
  } else if (auto* panel = System::As<ExtCtrls::TPanel>(&c)) {
    s["caption"] = panel->Caption();
    s["bevelOuter"] = BevelName(panel->BevelOuter());
    s["bevelInner"] = BevelName(panel->BevelInner());
  } else if (auto* image = System::As<ExtCtrls::TImage>(&c)) {
    const Graphics::TBitmap& bitmap = *image->Picture()->Bitmap();
    if (!bitmap.Empty())
      s["picture"] = {{"url", images.Url(bitmap)},
                      {"width", bitmap.Width()},
                      {"height", bitmap.Height()},
                      {"stretch", false},
                      {"center", false}};
  } else if (auto* rich = System::As<ComCtrls::TRichEdit>(&c)) {
    s["lines"] = RichEditLines(*rich);
    s["readOnly"] = rich->ReadOnly();
    s["scrollBars"] = ScrollStyleName(rich->ScrollBars());
  }
  // A radio group's items are drawn from its rows, not from controls.
  if (win && !System::As<ExtCtrls::TRadioGroup>(&c)) s["controls"] = ChildrenState(*win, images);
  return s;
}

}  // namespace

std::string ColorText(Graphics::TColor color) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(Graphics::ColorToRGB(color) & 0xFFFFFF));
  return text;
}

TJson FontState(const Graphics::TFont& font) {
  return {{"name", font.Name()},
          {"size", font.Size()},
          {"bold", (font.Style() & Graphics::fsBold) != 0},
          {"italic", (font.Style() & Graphics::fsItalic) != 0},
          {"underline", (font.Style() & Graphics::fsUnderline) != 0},
          {"color", ColorText(font.Color())}};
}

std::uintptr_t FormId(const Forms::TCustomForm& form) { return form.Handle(); }

TJson FormState(const Forms::TCustomForm& form, TImageCollector& images) {
  const Controls::TFrameMetrics frame = Controls::Widgetset()->FrameMetrics(form.BorderStyle());
  TJson icons = TJson::array();
  if (form.BorderIcons() & Forms::biSystemMenu) icons.push_back("systemMenu");
  if (form.BorderIcons() & Forms::biMinimize) icons.push_back("minimize");
  if (form.BorderIcons() & Forms::biMaximize) icons.push_back("maximize");
  if (form.BorderIcons() & Forms::biHelp) icons.push_back("help");
  const Controls::TWinControl* focused = form.FocusedControl();
  return {{"id", FormId(form)},
          {"class", form.ClassName()},
          {"name", form.Name()},
          {"caption", form.Caption()},
          {"modal", form.IsModal()},
          {"left", form.Left()},
          {"top", form.Top()},
          {"width", form.Width()},
          {"height", form.Height()},
          {"clientWidth", form.ClientWidth()},
          {"clientHeight", form.ClientHeight()},
          {"frame", {{"left", frame.Left}, {"top", frame.Top}, {"right", frame.Right}, {"bottom", frame.Bottom}}},
          {"borderStyle", BorderStyleName(form.BorderStyle())},
          {"borderIcons", icons},
          {"color", ColorText(form.Color())},
          {"font", FontState(*form.Font())},
          {"focused", focused ? TJson(focused->Name()) : TJson()},
          {"controls", ChildrenState(form, images)}};
}

const Classes::TStrings* RowsOf(TControl* c) {
  if (auto* list = System::As<StdCtrls::TListBox>(c)) return list->Items();
  if (auto* combo = System::As<StdCtrls::TComboBox>(c)) return combo->Items();
  if (auto* group = System::As<ExtCtrls::TRadioGroup>(c)) return group->Items();
  return nullptr;
}

bool TakesText(TControl* c) {
  auto* combo = System::As<StdCtrls::TComboBox>(c);
  return combo && combo->Style() != StdCtrls::TComboBoxStyle::csDropDownList;
}

namespace {

Classes::TComponent* FindOwned(Classes::TComponent* owner, const std::string& name) {
  if (Classes::TComponent* c = owner->FindComponent(name)) return c;
  for (int i = 0; i < owner->ComponentCount(); ++i)
    if (Classes::TComponent* c = FindOwned(owner->Components(i), name)) return c;
  return nullptr;
}

}  // namespace

TControl* FindControl(Forms::TCustomForm& form, const std::string& name) {
  Classes::TComponent* c = name.empty() ? nullptr : FindOwned(&form, name);
  return c ? System::As<TControl>(c) : nullptr;
}

}  // namespace Ide::Web
