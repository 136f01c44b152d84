// The About box: the library's logo, product name, version, copyright, web
// address and a credits list. A click on the logo switches to Kitchen Sink
// mode (another picture, a text, a short sound) and the next one back.
//
// The form's colour tells the display: clGray is the normal one, clWhite
// Kitchen Sink mode. The pictures and the sound are the package's own
// resources; a missing picture raises the platform's resource error: out of
// the constructor (the box is never shown, ShowAboutBox frees what was
// built), or out of the logo's click (the rest of the switch is skipped, the
// credits are still closed off, no sound plays).
//
// The credits are lines of the rich edit: a header in 14 pt bold, then its
// entries (a name, maybe a company, an empty line). Lines added in code take
// the selection attributes, so the entries after a header look like the
// header (14 pt bold, centred); only BeginUpdate resets the attributes.
#pragma once

#include "rtl/System.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace ZvAbout {

using System::String;

// The library version that the About verb and box show.
inline constexpr const char* kZarvoVersion = "10.0.52";

class ZV_EXPORT TformAbout : public Forms::TForm {
  ZV_CLASS(TformAbout)
  // Builds the form, its controls and the credits.
  explicit TformAbout(Classes::TComponent* owner);
  ~TformAbout() override;

  ExtCtrls::TImage* imgLogo;
  ComCtrls::TRichEdit* redtCredits;
  ExtCtrls::TPanel* pnlTitle;
  ExtCtrls::TPanel* pnlBottom;
  StdCtrls::TButton* btnOk;
  StdCtrls::TLabel* lblCopyright;
  StdCtrls::TLabel* lblVersion;
  StdCtrls::TLabel* lblProductName;
  StdCtrls::TLabel* lblPleaseVisit;
  StdCtrls::TLabel* lblKitchenSink;
  StdCtrls::TLabel* lblURL;

  void AddHeader(const String& text);
  void AddEntry(const String& first, const String& second);
  // Clears the credits and resets their colours and attributes.
  void BeginUpdate();
  // Puts the caret (and the view) at the start of the credits.
  void EndUpdate();
  void DoCredits();
  // Loads the logo from the package's BITMAP resource of that name.
  void LoadPicRes(const String& name);
  void LogoClick(System::TObject* sender);
  // The address looks like a link; a click on it does nothing.
  void lblURLClick(System::TObject* sender);
};

// The unit's form variable; nothing sets or reads it.
ZV_EXPORT extern TformAbout* formAbout;

// Shows the box modally with that product name and version, and frees it.
ZV_EXPORT void ShowAboutBox(const String& productName, const String& version);
// The box of this library: its product name and kZarvoVersion.
ZV_EXPORT void ShowDlg();

// Unit initialization pair: each only counts (down and up).
ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();

}  // namespace ZvAbout
