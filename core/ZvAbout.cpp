/*
 * Builds a modal dialog in code and fills its rich edit from a static credits table. ShowDlg
 * passes the default name and version to ShowAboutBox, which constructs the form, sets the two
 * captions the constructor leaves out and blocks until the dialog closes. The constructor ends
 * with DoCredits, which runs BeginUpdate, then AddHeader and AddEntry for the table's rows, then
 * EndUpdate. A click on the logo reads the form's colour to choose a direction, swaps the picture
 * and the visible controls, and refills the credits on the way back.
 */
#include "core/ZvAbout.h"

#include <cstdint>
#include <memory>

#include "core/ZvDsnCoreResourceStrings.h"
#include "rtl/SysUtils.h"
#include "sysinit/SysInit.h"
#include "win/Mmsystem.h"

namespace ZvAbout {

using namespace ZvDsnCoreResourceStrings;

TformAbout* formAbout = nullptr;

namespace {

// Goes to -1 on the first initialization and returns to 0 with the matching Finalization.
std::int32_t gInitCount = 0;

// The credits: who did what, in the order shown. A person may appear in
// more than one section.
struct TCreditEntry {
  const char* Name;
  const char* Company;  // "" for none
};

// An initializer_list only points at its elements. The arrays live as long as the program here
// because kCredits is brace-initialized at namespace scope; a list assigned to Entries later would
// dangle once its statement ended.
struct TCreditSection {
  // A pointer to the resource string, not its text, so DoCredits looks the text up each time it
  // fills the box.
  const System::TResStringRec* Header;
  std::initializer_list<TCreditEntry> Entries;
};

constexpr const char* kLanternmoor = "Lanternmoor Software";
constexpr const char* kQuayside = "Quayside Logic";
constexpr const char* kTidewater = "Tidewater Instruments";

const TCreditSection kCredits[] = {
    {&RSAAboutCreditsCoordinator, {{"Marta Quillfeather", kLanternmoor}}},
    {&RSAAboutCreditsCoCordinator, {{"Osric Vantablade", kLanternmoor}}},
    {&RSAAboutCreditsZarvoCrew,
     {{"Ilse Marrowby", kQuayside},
      {"Teodor Fenwhistle", kTidewater},
      {"Brannagh Oakscroll", ""},
      {"Casimir Dunleavy-Orme", "Saltpan Computing"},
      {"Wren Halloway-Pike", ""},
      {"Jorund Ashcombe", ""},
      {"Pellam Strickwood", ""},
      {"Ysolde Carraway", ""},
      {"Anselm Brightwater", ""},
      {"Dagny Thornquist", ""},
      {"Fenella Rookwright", kQuayside},
      {"Lucan Merriweather", ""},
      {"Odalys Penhallow", ""},
      {"Sefton Greyhame", ""},
      {"Tamsin Kettleby", kLanternmoor},
      {"Ulric Farthingale", "Norrow Data Works"},
      {"Vesna Coldbrook", "Gullwing Systems"},
      {"Hollis Wetherell", "Brackwater Labs"},
      {"Imogen Starcross", ""},
      {"Kestrel Amberley", ""},
      {"Leofric Dunmore", "Harrowgate Bytes"},
      {"Mireille Vantongeren", "Peatfield Software"},
      {"Niall Tregarthen", ""},
      {"Perpetua Lowndes", ""},
      {"Quillon Ashdown", "Cinderfold Networks"},
      {"Rosalind Fairweather-Knox", ""},
      {"Silvan Mottram", ""},
      {"Thea Brackenridge", ""},
      {"Valentin Orrery", ""}}},
    {&RSAAboutCreditsDocumentation, {{"Sefton Greyhame", ""}}},
    {&RSAAboutCreditsDemos, {{"Teodor Fenwhistle", kTidewater}}},
    {&RSAAboutCreditsRetiredPast,
     {{"Barnaby Wickersham", ""}, {"Ysolde Carraway", ""}, {"Cordelia Hartsease", ""}, {"Evander Pollick", ""}}},
};

// These two values are state as well as paint, so they must differ. LogoClick tests for
// kNormalColor alone, so any other colour makes the next click switch back to the normal display.
constexpr Graphics::TColor kNormalColor = Graphics::clGray;
constexpr Graphics::TColor kKitchenSinkColor = Graphics::clWhite;

// A label's font: that of its parent with these parts replaced; the label
// stops following its parent's font.
void SetLabelFont(StdCtrls::TLabel& label, int height, const char* name, Graphics::TFontStyles style) {
  Graphics::TFont& font = *label.Font();
  font.SetCharset(Graphics::DEFAULT_CHARSET);
  font.SetHeight(height);
  // A null name keeps the typeface the label has from its parent. Colour is left alone too, so a
  // colour set before this call survives.
  if (name) font.SetName(name);
  // Replaces the whole style set: 0 clears bold and underline rather than leaving them as they
  // were.
  font.SetStyle(style);
}

}  // namespace

System::TClass TformAbout::StaticClass() {
  // Built once, on the first call, so each call returns the same address. The null argument means
  // the class registers no creator function.
  static const System::TClassInfo info("TformAbout", Forms::TForm::StaticClass(), nullptr, {});
  return &info;
}

TformAbout::TformAbout(Classes::TComponent* owner) : Forms::TForm(owner) {
  using namespace Controls;
  SetBorderIcons(Forms::biSystemMenu);
  SetClientHeight(384);
  SetClientWidth(435);
  SetPosition(Forms::TPosition::poScreenCenter);
  SetColor(kNormalColor);
  Font()->SetColor(Graphics::clBlack);
  Font()->SetHeight(-11);
  Font()->SetCharset(Graphics::DEFAULT_CHARSET);
  Font()->SetName("MS Sans Serif");
  SetBorderStyle(Forms::TFormBorderStyle::bsDialog);
  // Width and Height include the window frame, so they are read after the client size and border
  // style are set. Using the same pair for both limits fixes the window's size.
  SetConstraints({Width(), Height(), Width(), Height()});
  SetCaption(System::LoadResString(&RSAAboutFormCaption));
  SetClientWidth(435);
  SetPixelsPerInch(96);
  Font()->SetStyle(0);

  // The form owns this image and frees it, which is why the destructor has no deletes. Owner and
  // parent are separate: the owner controls lifetime, the parent decides where the control is
  // drawn.
  imgLogo = new ExtCtrls::TImage(this);
  imgLogo->SetName("imgLogo");
  imgLogo->SetParent(this);
  imgLogo->SetLeft(8);
  imgLogo->SetTop(8);
  imgLogo->SetAutoSize(true);
  imgLogo->OnClick = [this](System::TObject* sender) { LogoClick(sender); };
  // Needs imgLogo to exist already, since it loads straight into that image's bitmap.
  LoadPicRes("TZVABOUTPICTURE");

  pnlTitle = new ExtCtrls::TPanel(this);
  pnlTitle->SetName("pnlTitle");
  pnlTitle->SetParent(this);
  pnlTitle->SetBounds(224, 8, 203, 137);
  pnlTitle->SetAnchors(akLeft | akTop | akRight);
  pnlTitle->SetBevelOuter(ExtCtrls::TBevelCut::bvNone);
  pnlTitle->SetBevelInner(ExtCtrls::TBevelCut::bvNone);
  pnlTitle->SetParentColor(true);
  pnlTitle->SetParentFont(true);

  lblCopyright = new StdCtrls::TLabel(this);
  lblCopyright->SetName("lblCopyright");
  lblCopyright->SetParent(pnlTitle);
  lblCopyright->SetAutoSize(false);
  lblCopyright->SetBounds(6, 80, 193, 75);
  lblCopyright->SetAnchors(akLeft | akTop | akRight);
  lblCopyright->SetAlignment(TAlignment::taCenter);
  lblCopyright->SetCaption(System::LoadResString(&RSAAboutBoxCopyright));
  lblCopyright->SetTransparent(true);
  SetLabelFont(*lblCopyright, -11, nullptr, 0);
  lblCopyright->SetWordWrap(true);

  lblVersion = new StdCtrls::TLabel(this);
  lblVersion->SetName("lblVersion");
  lblVersion->SetParent(pnlTitle);
  lblVersion->SetAutoSize(false);
  lblVersion->SetBounds(6, 56, 193, 26);
  lblVersion->SetAnchors(akLeft | akTop | akRight);
  lblVersion->SetAlignment(TAlignment::taCenter);
  lblVersion->SetTransparent(true);
  // A negative height measures the characters without internal leading: at 96 pixels per inch, -13
  // is about 10 pt, -19 about 14 pt and -11 about 8 pt.
  SetLabelFont(*lblVersion, -13, "Times New Roman", Graphics::fsBold);

  lblProductName = new StdCtrls::TLabel(this);
  lblProductName->SetName("lblProductName");
  lblProductName->SetParent(pnlTitle);
  lblProductName->SetAutoSize(false);
  lblProductName->SetBounds(6, 16, 193, 49);
  lblProductName->SetAnchors(akLeft | akTop | akRight);
  lblProductName->SetTransparent(true);
  lblProductName->SetAlignment(TAlignment::taCenter);
  SetLabelFont(*lblProductName, -19, "Times New Roman", Graphics::fsBold);

  pnlBottom = new ExtCtrls::TPanel(this);
  pnlBottom->SetName("pnlBottom");
  pnlBottom->SetParent(this);
  pnlBottom->SetAlign(TAlign::alBottom);
  pnlBottom->SetHeight(40);
  pnlBottom->SetBevelOuter(ExtCtrls::TBevelCut::bvNone);
  pnlBottom->SetBevelInner(ExtCtrls::TBevelCut::bvNone);
  pnlBottom->SetParentColor(true);
  pnlBottom->SetParentFont(true);

  lblPleaseVisit = new StdCtrls::TLabel(this);
  lblPleaseVisit->SetName("lblPleaseVisit");
  lblPleaseVisit->SetParent(pnlBottom);
  lblPleaseVisit->SetAutoSize(false);
  lblPleaseVisit->SetBounds(8, 4, 337, 17);
  lblPleaseVisit->SetAnchors(akLeft | akTop | akRight);
  lblPleaseVisit->SetAlignment(TAlignment::taCenter);
  SetLabelFont(*lblPleaseVisit, -11, nullptr, 0);
  lblPleaseVisit->SetTransparent(true);
  lblPleaseVisit->SetCaption(System::LoadResString(&RSAAboutBoxPleaseVisit));

  lblURL = new StdCtrls::TLabel(this);
  lblURL->SetName("lblURL");
  lblURL->SetParent(pnlBottom);
  lblURL->SetAutoSize(false);
  lblURL->SetBounds(8, 20, 304, 13);
  lblURL->SetAnchors(akLeft | akTop | akRight);
  lblURL->SetCursor(crHandPoint);
  // May come before SetLabelFont because that helper doesn't touch the colour; the label ends up
  // red and underlined.
  lblURL->Font()->SetColor(Graphics::clRed);
  SetLabelFont(*lblURL, -11, nullptr, Graphics::fsUnderline);
  lblURL->OnClick = [this](System::TObject* sender) { lblURLClick(sender); };
  lblURL->SetAlignment(TAlignment::taCenter);
  lblURL->SetTransparent(true);
  lblURL->SetCaption(System::LoadResString(&RSAAboutBoxZarvoWebsite));

  btnOk = new StdCtrls::TButton(pnlBottom);
  btnOk->SetName("btnOk");
  btnOk->SetParent(pnlBottom);
  // The panel spans the 435-wide client area, so the button's right edge at 352 + 75 = 427 leaves
  // a margin of 8.
  btnOk->SetBounds(352, 8, 75, 25);
  btnOk->SetAnchors(akTop | akRight);
  // Escape presses this button, and SetDefault below does the same for Enter.
  btnOk->SetCancel(true);
  btnOk->SetCaption(System::LoadResString(&RSOk));
  btnOk->SetDefault(true);
  // A nonzero modal result ends ShowModal, so the button closes the dialog without a click
  // handler.
  btnOk->SetModalResult(mrOk);
  btnOk->SetTabOrder(0);

  redtCredits = new ComCtrls::TRichEdit(this);
  redtCredits->SetName("redtCredits");
  redtCredits->SetParent(this);
  // The bottom edge, 152 + 192 = 344, meets the 40-high bottom panel in the 384-high client area.
  // The right edge, 427, lines up with the title panel's, 224 + 203.
  redtCredits->SetBounds(8, 152, 419, 192);
  redtCredits->SetAnchors(akLeft | akTop | akRight | akBottom);
  redtCredits->SetReadOnly(true);
  redtCredits->SetScrollBars(ComCtrls::TScrollStyle::ssVertical);

  lblKitchenSink = new StdCtrls::TLabel(this);
  lblKitchenSink->SetName("lblKitchenSink");
  lblKitchenSink->SetParent(this);
  lblKitchenSink->SetAutoSize(false);
  // Reads pnlBottom's height, so that panel must be built first. With a client area of 435 by 384
  // this gives a width of 419 and a height of 384 - 235 - 40 = 109.
  lblKitchenSink->SetBounds(8, 235, ClientWidth() - 16, ClientHeight() - 235 - pnlBottom->Height());
  // Stays hidden until LogoClick shows it; it overlaps the area of the credits, so the two are
  // shown in turn.
  lblKitchenSink->SetVisible(false);
  lblKitchenSink->Font()->SetHeight(-19);
  lblKitchenSink->Font()->SetName("Times New Roman");
  lblKitchenSink->Font()->SetStyle(Graphics::fsBold);
  lblKitchenSink->Font()->SetColor(Graphics::clBlack);
  lblKitchenSink->SetCaption(System::LoadResString(&RSAAboutKitchenSink));
  lblKitchenSink->SetAlignment(TAlignment::taCenter);

  // Must follow the creation of redtCredits, which all the credit methods use without a null
  // check.
  DoCredits();
}

TformAbout::~TformAbout() = default;

void TformAbout::BeginUpdate() {
  redtCredits->SetColor(Graphics::clWhite);
  // Clearing comes before the alignment and attributes, so those apply to an empty control and to
  // the lines added afterwards.
  redtCredits->ClearLines();
  redtCredits->SetParagraphAlignment(Controls::TAlignment::taCenter);
  redtCredits->SetDefAttributes({"Arial", 10, Graphics::clBlack, 0});
}

void TformAbout::AddHeader(const String& text) {
  redtCredits->SelAttributes().Size = 14;
  redtCredits->SelAttributes().Style = Graphics::fsBold;
  redtCredits->AddLine(text);
}

void TformAbout::AddEntry(const String& first, const String& second) {
  redtCredits->AddLine(first);
  // An entry takes three lines with a company and two without, so no gap opens between a name and
  // its closing blank line.
  if (!second.empty()) redtCredits->AddLine(second);
  redtCredits->AddLine("");
}

void TformAbout::EndUpdate() { redtCredits->SetSelStart(0); }

void TformAbout::DoCredits() {
  // Starts from a cleared control, so calling this again replaces the credits instead of appending
  // a second copy.
  BeginUpdate();
  for (const TCreditSection& section : kCredits) {
    AddHeader(System::LoadResString(section.Header));
    for (const TCreditEntry& entry : section.Entries) AddEntry(entry.Name, entry.Company);
  }
  EndUpdate();
}

void TformAbout::LoadPicRes(const String& name) {
  imgLogo->Picture()->Bitmap()->LoadFromResourceName(SysInit::HInstance, name);
}

void TformAbout::LogoClick(System::TObject*) {
  // Empties the credits in both directions. They stay empty while hidden in Kitchen Sink mode, and
  // DoCredits fills them again on the way back.
  BeginUpdate();
  try {
    if (Color() == kNormalColor) {
      // Loaded before the colour changes: if this throws, the form still counts as normal and the
      // next click tries the same switch again.
      LoadPicRes("TZVKITCHENSINK");
      imgLogo->SetAutoSize(true);
      pnlTitle->SetVisible(false);
      redtCredits->SetVisible(false);
      SetColor(kKitchenSinkColor);
      lblKitchenSink->SetVisible(true);
    } else {
      SetColor(kNormalColor);
      LoadPicRes("TZVABOUTPICTURE");
      imgLogo->SetAutoSize(true);
      pnlTitle->SetVisible(true);
      redtCredits->SetVisible(true);
      lblKitchenSink->SetVisible(false);
      DoCredits();
    }
  } catch (...) {
    // Runs on the failure path too, then rethrows, so the caller still sees the resource error.
    EndUpdate();
    throw;
  }
  EndUpdate();
  // The sound plays on the way into Kitchen Sink mode only; whether it
  // plays is the sound service's business.
  if (Color() == kKitchenSinkColor)
    Windows::PlaySoundA("TZVDRAIN", SysInit::HInstance, Windows::SND_RESOURCE | Windows::SND_NOWAIT | Windows::SND_ASYNC);
}

void TformAbout::lblURLClick(System::TObject*) {}

void ShowAboutBox(const String& productName, const String& version) {
  // The unique_ptr destroys the form when ShowModal returns or anything here throws, rather than
  // leaving it to the application object that owns it.
  auto form = std::make_unique<TformAbout>(Forms::Application());
  // Both captions are set before ShowModal, which does not return until the user closes the box.
  form->lblProductName->SetCaption(productName);
  form->lblVersion->SetCaption(SysUtils::Format(System::LoadResString(&RSAAboutBoxVersion), {version}));
  form->ShowModal();
}

void ShowDlg() { ShowAboutBox(System::LoadResString(&RSAAboutBoxCompName), kZarvoVersion); }

void initialization() { --gInitCount; }
void Finalization() { ++gInitCount; }

}  // namespace ZvAbout
