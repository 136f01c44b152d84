// The About box and the About verb, driven as the designer drives them: the
// box shown modally, its input posted when its loop waits for some.
#include "core/ZvAbout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/ZvCoreDsnRegister.h"
#include "core/ZvDsnBaseCmpEdt.h"
#include "designide/DesignIntf.h"
#include "rtl/Modules.h"
#include "rtl/SysUtils.h"
#include "runtime/ZarvoCore/ZvServers.h"
#include "support/ModalDialogs.h"
#include "vcl/Forms.h"
#include "vcl/Input.h"
#include "vcl/Widgetset.h"

namespace {

using ZvTest::TInputScope;
using ZvTest::TStubDesigner;

using ::testing::ElementsAre;
using System::String;
using ZvAbout::TformAbout;

// Only queues the input; the handler runs later, in the loop of the shown box. ASSERT_TRUE may be
// used because the function returns void, and a failure there ends this helper, not the test that
// called it.
void Post(Controls::TControl* control, int message, int value = 0) {
  ASSERT_TRUE(Controls::PostInput(control->Handle(), message, value));
}

// Copies the texts alone, without alignment or attributes, so that a test can keep them and
// compare them after the control has changed.
std::vector<String> Lines(const ComCtrls::TRichEdit& edit) {
  std::vector<String> lines;
  for (const auto& line : edit.Lines()) lines.push_back(line.Text);
  return lines;
}

// Each test gets a new box of its own, without an owner and freed with the fixture. These tests
// call its methods directly and do not show it, so no modal loop runs.
class AboutBoxTest : public ::testing::Test {
 protected:
  std::unique_ptr<TformAbout> FForm = std::make_unique<TformAbout>(nullptr);
};

TEST_F(AboutBoxTest, TheFormIsAFixedDialogCentredOnTheScreen) {
  TformAbout& f = *FForm;
  EXPECT_EQ(f.Caption(), "About");
  EXPECT_EQ(f.BorderStyle(), Forms::TFormBorderStyle::bsDialog);
  EXPECT_EQ(f.BorderIcons(), Forms::biSystemMenu);
  EXPECT_EQ(f.ClientWidth(), 435);
  EXPECT_EQ(f.ClientHeight(), 384);
  EXPECT_EQ(f.Position(), Forms::TPosition::poScreenCenter);
  EXPECT_EQ(f.Color(), Graphics::clGray);
  const Forms::TSizeConstraints& c = f.Constraints();
  // The smallest and the largest size both equal the present outer size, which leaves one possible
  // size. The SetBounds below asks for 800 by 600 and the client width is still 435.
  EXPECT_EQ(c.MinWidth, f.Width());
  EXPECT_EQ(c.MaxWidth, f.Width());
  EXPECT_EQ(c.MinHeight, f.Height());
  EXPECT_EQ(c.MaxHeight, f.Height());
  f.SetBounds(0, 0, 800, 600);
  EXPECT_EQ(f.ClientWidth(), 435) << "it cannot be resized";
  EXPECT_EQ(f.Font()->Name(), "MS Sans Serif");
  EXPECT_EQ(f.Font()->Height(), -11);
  EXPECT_EQ(f.Font()->Color(), Graphics::clBlack);
  EXPECT_EQ(f.Font()->Style(), 0u);
}

TEST_F(AboutBoxTest, BuildsTheElevenControlsInOrderWithTheirParentsAndBounds) {
  TformAbout& f = *FForm;
  struct Case {
    Controls::TControl* control;
    Controls::TControl* parent;
    int left, top, width, height;
    Controls::TAnchors anchors;
  };
  using namespace Controls;
  // The rows stand in creation order, which the ownership check below depends on. The bounds fit
  // together: pnlBottom starts at 344 and is 40 high, which ends at the client height of 384;
  // redtCredits (152 + 192) and lblKitchenSink (235 + 109) both end at 344, where that panel
  // begins.
  const Case cases[] = {
      {f.imgLogo, &f, 8, 8, 215, 133, akLeft | akTop},
      {f.pnlTitle, &f, 224, 8, 203, 137, akLeft | akTop | akRight},
      {f.lblCopyright, f.pnlTitle, 6, 80, 193, 75, akLeft | akTop | akRight},
      {f.lblVersion, f.pnlTitle, 6, 56, 193, 26, akLeft | akTop | akRight},
      {f.lblProductName, f.pnlTitle, 6, 16, 193, 49, akLeft | akTop | akRight},
      {f.pnlBottom, &f, 0, 344, 435, 40, akLeft | akTop},
      {f.lblPleaseVisit, f.pnlBottom, 8, 4, 337, 17, akLeft | akTop | akRight},
      {f.lblURL, f.pnlBottom, 8, 20, 304, 13, akLeft | akTop | akRight},
      {f.btnOk, f.pnlBottom, 352, 8, 75, 25, akTop | akRight},
      {f.redtCredits, &f, 8, 152, 419, 192, akLeft | akTop | akRight | akBottom},
      {f.lblKitchenSink, &f, 8, 235, 419, 109, akLeft | akTop},
  };
  std::vector<Classes::TComponent*> created;
  for (int i = 0; i < f.ComponentCount(); ++i) created.push_back(f.Components(i));
  // btnOk belongs to pnlBottom, so ten of the eleven rows remain. Comparing whole lists checks the
  // order as well as the members.
  std::vector<Classes::TComponent*> expected;
  for (const Case& c : cases)
    if (c.control != f.btnOk) expected.push_back(c.control);
  EXPECT_EQ(created, expected) << "the form owns all but btnOk, in creation order";
  EXPECT_EQ(f.btnOk->Owner(), f.pnlBottom);
  for (const Case& c : cases) {
    // Adds the control's name to a failure below, which otherwise would not tell which row it came
    // from.
    SCOPED_TRACE(c.control->Name());
    EXPECT_EQ(c.control->Parent(), c.parent);
    EXPECT_EQ(c.control->Left(), c.left);
    EXPECT_EQ(c.control->Top(), c.top);
    EXPECT_EQ(c.control->Width(), c.width);
    EXPECT_EQ(c.control->Height(), c.height);
    EXPECT_EQ(c.control->Anchors(), c.anchors);
  }
  EXPECT_EQ(f.pnlBottom->Align(), TAlign::alBottom);
  EXPECT_FALSE(f.lblKitchenSink->Visible());
  // Default ties the button to Enter and Cancel ties it to Escape, so one button answers both keys
  // that AboutBoxCloseTest posts to the dialog.
  EXPECT_TRUE(f.btnOk->Default());
  EXPECT_TRUE(f.btnOk->Cancel());
  EXPECT_EQ(f.btnOk->ModalResult(), mrOk);
  EXPECT_EQ(f.btnOk->Caption(), "OK");
  EXPECT_TRUE(f.redtCredits->ReadOnly());
  EXPECT_EQ(f.redtCredits->ScrollBars(), ComCtrls::TScrollStyle::ssVertical);
  EXPECT_EQ(f.lblURL->Cursor(), crHandPoint);
}

TEST_F(AboutBoxTest, LabelsTakeTheirParentsFontWithTheirOwnPartsAndStopFollowingIt) {
  TformAbout& f = *FForm;
  struct Case {
    StdCtrls::TLabel* label;
    const char* name;
    int height;
    Graphics::TFontStyles style;
    Graphics::TColor color;
    bool wordWrap, transparent;
  } cases[] = {
      {f.lblCopyright, "MS Sans Serif", -11, 0, Graphics::clBlack, true, true},
      {f.lblVersion, "Times New Roman", -13, Graphics::fsBold, Graphics::clBlack, false, true},
      {f.lblProductName, "Times New Roman", -19, Graphics::fsBold, Graphics::clBlack, false, true},
      {f.lblPleaseVisit, "MS Sans Serif", -11, 0, Graphics::clBlack, false, true},
      {f.lblURL, "MS Sans Serif", -11, Graphics::fsUnderline, Graphics::clRed, false, true},
      {f.lblKitchenSink, "Times New Roman", -19, Graphics::fsBold, Graphics::clBlack, false, false},
  };
  // Each row gives the whole font, also the parts a label has in common with the form.
  // lblCopyright and lblPleaseVisit expect just the form's font, while lblURL differs from it in
  // underline and colour only.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label->Name());
    EXPECT_EQ(c.label->Font()->Name(), c.name);
    EXPECT_EQ(c.label->Font()->Height(), c.height);
    EXPECT_EQ(c.label->Font()->Style(), c.style);
    EXPECT_EQ(c.label->Font()->Color(), c.color);
    EXPECT_EQ(c.label->Font()->Charset(), Graphics::DEFAULT_CHARSET);
    // A label that still followed its parent would lose its own font at the parent's next font
    // change.
    EXPECT_FALSE(c.label->ParentFont());
    EXPECT_FALSE(c.label->AutoSize());
    EXPECT_EQ(c.label->Alignment(), Controls::TAlignment::taCenter);
    EXPECT_EQ(c.label->WordWrap(), c.wordWrap);
    EXPECT_EQ(c.label->Transparent(), c.transparent);
  }
  EXPECT_EQ(f.lblPleaseVisit->Caption(), "For the latest updates and information please visit:");
}

TEST_F(AboutBoxTest, CreditsHold94LinesFromProjectCoordinatorWithTheCaretAtTheStart) {
  const ComCtrls::TRichEdit& credits = *FForm->redtCredits;
  std::vector<String> lines = Lines(credits);
  // Stops the test on a wrong count, because front() and back() need at least one line.
  ASSERT_EQ(lines.size(), 94u);
  EXPECT_EQ(lines.front(), "Project Coordinator");
  EXPECT_EQ(lines.back(), "");
  EXPECT_EQ(credits.SelStart(), 0);
  EXPECT_EQ(credits.Color(), Graphics::clWhite);
  const char* headers[] = {"Project Coordinator",       "Project Co-Coordinator", "The Zarvo Dockhands",
                           "Documentation Coordinator", "Demos Coordinator",      "Retired/Past Contributors"};
  // Collects the headers in the order they are met. The comparison after the loop therefore fails
  // for a missing header, for one that comes twice and for two that changed places.
  std::vector<String> found;
  for (const auto& line : credits.Lines()) {
    EXPECT_EQ(line.Alignment, Controls::TAlignment::taCenter);
    if (std::find(std::begin(headers), std::end(headers), line.Text) != std::end(headers)) found.push_back(line.Text);
  }
  EXPECT_EQ(found, std::vector<String>(std::begin(headers), std::end(headers)));
  // What comes before the first header is in the reset attributes; from it
  // on every line takes the header's (the rich edit's rule for added text).
  EXPECT_EQ(credits.Lines()[0].Attributes, (ComCtrls::TTextAttributes{"Arial", 14, Graphics::clBlack, Graphics::fsBold}));
  // The second line is a name, not a header, yet it has the header's attributes.
  EXPECT_EQ(credits.Lines()[1].Attributes, credits.Lines()[0].Attributes);
  // Entries: a name, maybe a company, then an empty line; six headers, 37
  // names, 14 companies, 37 empty lines.
  int empty = 0;
  // Adds 1 for each empty line. With the numbers above, 6 + 37 + 14 + 37 gives the 94 lines
  // asserted at the start.
  for (const String& line : lines) empty += line.empty();
  EXPECT_EQ(empty, 37);
  // The credits repeat some people: the documentation coordinator is one
  // of the dockhands, and so is the demos coordinator, with their company.
  auto after = [&](const String& header) {
    auto it = std::find(lines.begin(), lines.end(), header);
    return it + 1 < lines.end() ? *(it + 1) : String();
  };
  // The count includes the line under the header itself, so 1 would mean that the name is not
  // repeated.
  EXPECT_NE(std::count(lines.begin(), lines.end(), after("Documentation Coordinator")), 1);
  EXPECT_NE(std::count(lines.begin(), lines.end(), after("Demos Coordinator")), 1);
}

TEST_F(AboutBoxTest, EntriesAddTwoOrThreeLines) {
  TformAbout& f = *FForm;
  const int before = f.redtCredits->LineCount();
  f.AddEntry("A Name", "");
  // An empty company gets no line of its own: the entry is the name and the empty line that closes
  // it.
  EXPECT_EQ(f.redtCredits->LineCount(), before + 2);
  f.AddEntry("A Name", "A Company");
  const std::vector<String> lines = Lines(*f.redtCredits);
  // Two lines from the first entry and three from the second make before + 5. The assertion also
  // guards the step back of three lines from the end that follows.
  ASSERT_EQ(lines.size(), static_cast<size_t>(before + 5));
  EXPECT_THAT(std::vector<String>(lines.end() - 3, lines.end()), ElementsAre("A Name", "A Company", ""));
}

TEST_F(AboutBoxTest, TheLogoSwitchesToKitchenSinkModeAndBackWithTheSoundOnlyOnTheWayIn) {
  TformAbout& f = *FForm;
  // Kept to compare with the credits after the way back, since the switch empties the control.
  const std::vector<String> credits = Lines(*f.redtCredits);
  // The widgetset is shared by the tests, and so is its record of sounds; without this, sounds
  // from an earlier test would be counted here.
  Controls::Widgetset()->ClearSounds();

  // Called as the image would call it, with the image as the sender. The same method serves both
  // directions, and the present mode decides which one is taken.
  f.LogoClick(f.imgLogo);
  EXPECT_EQ(f.Color(), Graphics::clWhite);
  // From the left edge at 8, a width of 419 ends at 427 and leaves the same margin of 8 in the
  // client width of 435.
  EXPECT_EQ(f.imgLogo->Width(), 419);
  EXPECT_EQ(f.imgLogo->Height(), 221);
  EXPECT_EQ(f.imgLogo->Left(), 8);
  EXPECT_FALSE(f.pnlTitle->Visible());
  EXPECT_FALSE(f.redtCredits->Visible());
  EXPECT_TRUE(f.lblKitchenSink->Visible());
  EXPECT_EQ(f.redtCredits->LineCount(), 0);
  EXPECT_EQ(f.pnlBottom->Color(), Graphics::clWhite) << "the bottom strip follows the form";
  // Taken out before the record is emptied, so that the check at the end of the test sees only
  // what the second click plays.
  auto sounds = Controls::Widgetset()->Sounds();
  Controls::Widgetset()->ClearSounds();
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].Name, "TZVDRAIN");
  EXPECT_EQ(sounds[0].Flags, 0x42005u);
  EXPECT_EQ(sounds[0].Size, 45725u);

  f.LogoClick(f.imgLogo);
  EXPECT_EQ(f.Color(), Graphics::clGray);
  EXPECT_EQ(f.imgLogo->Width(), 215);
  EXPECT_EQ(f.imgLogo->Height(), 133);
  EXPECT_TRUE(f.pnlTitle->Visible());
  EXPECT_TRUE(f.redtCredits->Visible());
  EXPECT_FALSE(f.lblKitchenSink->Visible());
  // The credits were cleared on the way in, so equal lists show that they were filled again
  // exactly once, with nothing missing or doubled.
  EXPECT_EQ(Lines(*f.redtCredits), credits);
  EXPECT_EQ(f.redtCredits->SelStart(), 0);
  EXPECT_TRUE(Controls::Widgetset()->Sounds().empty());
}

TEST_F(AboutBoxTest, TheAddressLooksLikeALinkAndAClickOnItChangesNothing) {
  TformAbout& f = *FForm;
  const String caption = f.Caption();
  const Graphics::TColor color = f.Color();
  // Goes through the control's own click, so a handler attached to the label would run.
  f.lblURL->Click();
  EXPECT_EQ(f.Caption(), caption);
  EXPECT_EQ(f.Color(), color);
  EXPECT_EQ(f.redtCredits->LineCount(), 94);
}

// ---------------------------------------------------------------------------
// A package that lacks its pictures or its sound

TEST(AboutBoxResources, AMissingLogoStopsTheBoxBeforeItShowsAndLeavesNothingBehind) {
  // Makes the lookup of this one resource fail for as long as the object lives.
  System::TMissingResourceScope missing("TZVABOUTPICTURE");
  // A box that showed would ask for input, which fails the test.
  EXPECT_THROW(ZvAbout::ShowDlg(), SysUtils::EResNotFound);
  // A box left behind could show in two places: among the screen's forms, or among the components
  // that the application owns. Both are searched.
  EXPECT_TRUE(Forms::Screen()->Forms().empty());
  for (int i = 0; i < Forms::Application()->ComponentCount(); ++i)
    EXPECT_FALSE(Forms::Application()->Components(i)->InheritsFrom(TformAbout::StaticClass()));
}

TEST_F(AboutBoxTest, AMissingKitchenSinkPictureSkipsTheRestOfTheSwitchAndPlaysNothing) {
  TformAbout& f = *FForm;
  Controls::Widgetset()->ClearSounds();
  // Moves the caret away from the start, so that the 0 expected below can only come from the
  // switch.
  f.redtCredits->SetSelStart(5);
  {
    System::TMissingResourceScope missing("TZVKITCHENSINK");
    EXPECT_THROW(f.LogoClick(f.imgLogo), SysUtils::EResNotFound);
  }
  // What is left shows the order of the steps: the credits are cleared first, then the picture is
  // loaded, and the colour, panels and logo size change only after that. Moving the load would
  // change which of these checks hold.
  EXPECT_EQ(f.Color(), Graphics::clGray) << "the switch stopped at the picture";
  EXPECT_TRUE(f.pnlTitle->Visible());
  EXPECT_FALSE(f.lblKitchenSink->Visible());
  EXPECT_EQ(f.imgLogo->Width(), 215) << "the logo as it was";
  EXPECT_EQ(f.redtCredits->LineCount(), 0) << "cleared until the next switch to the normal display";
  EXPECT_EQ(f.redtCredits->SelStart(), 0) << "the credits were still closed off";
  EXPECT_TRUE(Controls::Widgetset()->Sounds().empty());
  // The picture back, the next click switches.
  f.LogoClick(f.imgLogo);
  EXPECT_EQ(f.Color(), Graphics::clWhite);
  EXPECT_EQ(Controls::Widgetset()->Sounds().size(), 1u);
  Controls::Widgetset()->ClearSounds();
}

// Counts the changes that the widgetset is told of for one control; a
// widgetset redraws a control, and scrolls a rich edit to its caret, from
// these. Installed for its scope.
class TChangeCounter : public Controls::TWidgetset {
 public:
  // Takes the place of the current widgetset, so changes are reported here for as long as the
  // counter lives. The destructor gives the place up with null, so that no later report reaches a
  // destroyed object.
  explicit TChangeCounter(Controls::TControl* watched) : FWatched(watched) { Controls::SetWidgetset(this); }
  ~TChangeCounter() override { Controls::SetWidgetset(nullptr); }
  void ControlChanged(Controls::TControl* control) override {
    // Only the addresses are compared, and changes to the other controls of the form are ignored.
    if (control == FWatched) ++Changes;
  }
  int Changes = 0;

 private:
  Controls::TControl* FWatched;
};

// The caret is at the start once the credits are cleared, so what closing
// them off adds on the failing path is the caret's move that puts the view
// at the start: the failing switch tells the widgetset exactly what a whole
// BeginUpdate and EndUpdate tell it, and nothing less.
TEST_F(AboutBoxTest, AFailingSwitchStillClosesOffTheCredits) {
  TformAbout& f = *FForm;
  TChangeCounter counter(f.redtCredits);
  f.BeginUpdate();
  f.EndUpdate();
  const int closedOff = counter.Changes;
  // The pair above left the credits empty. They are filled again so that the failing click has the
  // same clearing to do as the pair that was measured, and the count restarts after that.
  f.DoCredits();
  counter.Changes = 0;
  {
    System::TMissingResourceScope missing("TZVKITCHENSINK");
    EXPECT_THROW(f.LogoClick(f.imgLogo), SysUtils::EResNotFound);
  }
  EXPECT_EQ(counter.Changes, closedOff);
  // Without the close-off the count is one short: the caret's move.
  f.DoCredits();
  counter.Changes = 0;
  f.BeginUpdate();
  EXPECT_EQ(counter.Changes, closedOff - 1);
}

TEST_F(AboutBoxTest, AMissingSoundGoesUnnoticed) {
  TformAbout& f = *FForm;
  Controls::Widgetset()->ClearSounds();
  System::TMissingResourceScope missing("TZVDRAIN");
  f.LogoClick(f.imgLogo);
  // A missing picture raises and stops the switch; a missing sound does neither. The form is white
  // and the label visible as after a complete switch, and only the record of sounds stays empty.
  EXPECT_EQ(f.Color(), Graphics::clWhite);
  EXPECT_TRUE(f.lblKitchenSink->Visible());
  EXPECT_TRUE(Controls::Widgetset()->Sounds().empty());
}

// A click in the shown box whose handler raises: the platform shows the
// error and the box goes on.
TEST(AboutBoxResources, AFailingLogoClickIsShownAndTheBoxGoesOn) {
  String shown;
  // Takes the place of the platform's display of the error, so the test can read the message and
  // nobody has to close a second dialog.
  Forms::Application()->OnException = [&](const SysUtils::Exception& e) { shown = e.Message(); };
  System::TMissingResourceScope missing("TZVKITCHENSINK");
  Graphics::TColor after = 0;
  {
    // Two steps, one for each time the loop waits. The click is handled, and its error reported,
    // before the loop waits again, so the second step sees the form as the failed switch left it
    // and then closes it.
    TInputScope input({[](Forms::TCustomForm* dialog) { Post(static_cast<TformAbout*>(dialog)->imgLogo, Controls::ZM_CLICK); },
                       [&](Forms::TCustomForm* dialog) {
                         after = dialog->Color();
                         Post(dialog, Controls::ZM_KEY, Controls::VK_ESCAPE);
                       }});
    ZvAbout::ShowDlg();
  }
  // The handler refers to the local `shown`, and the application object outlives this test, so it
  // is taken off before that variable is gone.
  Forms::Application()->OnException = nullptr;
  EXPECT_EQ(shown, "Resource TZVKITCHENSINK not found");
  EXPECT_EQ(after, Graphics::clGray);
  EXPECT_TRUE(Forms::Screen()->Forms().empty());
}

// ---------------------------------------------------------------------------
// Shown modally

struct TCloseCase {
  const char* name;
  std::function<void(Forms::TCustomForm*)> close;
};

class AboutBoxCloseTest : public ::testing::TestWithParam<TCloseCase> {};

TEST_P(AboutBoxCloseTest, ShowsTheNameAndVersionAndClosesAndFreesTheBox) {
  String product, version;
  {
    // The captions are copied while the box is up, because it is freed by the time ShowDlg
    // returns. The cast is unchecked and relies on the box being the only form shown modally here.
    TInputScope input([&](Forms::TCustomForm* dialog) {
      auto* box = static_cast<TformAbout*>(dialog);
      product = box->lblProductName->Caption();
      version = box->lblVersion->Caption();
      GetParam().close(dialog);
    });
    // Returns only once the posted input has closed the box.
    ZvAbout::ShowDlg();
  }
  EXPECT_EQ(product, "Wirequay (Zarvo)");
  EXPECT_EQ(version, "Version 10.0.52");
  EXPECT_TRUE(Forms::Screen()->Forms().empty());
  for (int i = 0; i < Forms::Application()->ComponentCount(); ++i)
    EXPECT_FALSE(Forms::Application()->Components(i)->InheritsFrom(TformAbout::StaticClass())) << "freed";
}

// Covers both keys, the window's close message and a click on the button. The last function turns
// the case's name into the test's, as in Keys/AboutBoxCloseTest.…/Escape, so names must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, AboutBoxCloseTest,
    ::testing::Values(
        TCloseCase{"Escape", [](Forms::TCustomForm* d) { Post(d, Controls::ZM_KEY, Controls::VK_ESCAPE); }},
        TCloseCase{"Enter", [](Forms::TCustomForm* d) { Post(d, Controls::ZM_KEY, Controls::VK_RETURN); }},
        TCloseCase{"CloseBox", [](Forms::TCustomForm* d) { Post(d, Windows::WM_CLOSE); }},
        TCloseCase{"Ok", [](Forms::TCustomForm* d) { Post(static_cast<TformAbout*>(d)->btnOk, Controls::ZM_CLICK); }}),
    [](const auto& info) { return String(info.param.name); });

TEST(AboutBox, AnEmptyVersionGivesTheBareVersionLine) {
  String version;
  // Must exist before the box is shown and stay until it closes, since the modal loop takes its
  // input from here.
  TInputScope input([&](Forms::TCustomForm* dialog) {
    version = static_cast<TformAbout*>(dialog)->lblVersion->Caption();
    Post(dialog, Controls::ZM_KEY, Controls::VK_ESCAPE);
  });
  ZvAbout::ShowAboutBox("X", "");
  // An empty version is no special case: the fixed text stays, with its trailing space.
  EXPECT_EQ(version, "Version ");
}

// ---------------------------------------------------------------------------
// The About verb

TEST(AboutVerb, EveryLibraryComponentGetsOneVerbThatShowsTheBox) {
  // Comes before the lookup below, which finds the editor class through what was registered.
  ZvCoreDsnRegister::Register();
  ZvCustomTCPServer::TZvTCPServer server(nullptr);
  TStubDesigner designer;
  ASSERT_EQ(DesignIntf::GetComponentEditorClass(server.ClassType()), ZvDsnBaseCmpEdt::TZvBaseComponentEditor::StaticClass());
  auto editor = DesignIntf::GetComponentEditor(&server, &designer);
  ASSERT_EQ(editor->GetVerbCount(), 1);
  // The ampersand marks the q as the menu's access key and is not displayed, so the menu reads
  // "Wirequay".
  EXPECT_EQ(editor->GetVerb(0), "About Wire&quay (Zarvo) 10.0.52...");
  // With one verb only index 0 is valid. The first index past it and a negative one both give the
  // empty text instead of raising.
  EXPECT_EQ(editor->GetVerb(1), "");
  EXPECT_EQ(editor->GetVerb(-1), "");

  // Other indexes show nothing: a box would ask for input, which fails.
  editor->ExecuteVerb(1);
  editor->ExecuteVerb(-1);
  // A double-click keeps the base editor's behaviour.
  editor->Edit();
  EXPECT_TRUE(Forms::Screen()->Forms().empty());

  String product;
  {
    TInputScope input([&](Forms::TCustomForm* dialog) {
      product = static_cast<TformAbout*>(dialog)->lblProductName->Caption();
      Post(dialog, Controls::ZM_KEY, Controls::VK_RETURN);
    });
    editor->ExecuteVerb(0);
  }
  EXPECT_EQ(product, "Wirequay (Zarvo)");
  // Showing the box must not mark the design as changed, or the user would be asked to save a form
  // they did not touch.
  EXPECT_EQ(designer.ModifiedCount, 0);
}

}  // namespace
