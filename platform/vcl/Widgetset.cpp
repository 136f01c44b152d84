#include "vcl/Widgetset.h"

#include <atomic>

#include "vcl/Forms.h"

namespace Controls {

TWidgetset::~TWidgetset() = default;

TFrameMetrics TWidgetset::FrameMetrics(Forms::TFormBorderStyle style) const {
  using Forms::TFormBorderStyle;
  // The classic desktop: a 3-pixel fixed or 4-pixel sizing border, a title
  // bar of 19 pixels (15 for tool windows) inside the top border.
  switch (style) {
    case TFormBorderStyle::bsNone:
      return {};
    case TFormBorderStyle::bsSingle:
    case TFormBorderStyle::bsDialog:
      return {3, 3 + 19, 3, 3};
    case TFormBorderStyle::bsSizeable:
      return {4, 4 + 19, 4, 4};
    case TFormBorderStyle::bsToolWindow:
      return {3, 3 + 15, 3, 3};
    case TFormBorderStyle::bsSizeToolWin:
      return {4, 4 + 15, 4, 4};
  }
  return {};
}

void TWidgetset::ControlChanged(TControl*) {}
void TWidgetset::ControlDestroyed(TControl*) {}
void TWidgetset::FormShown(Forms::TCustomForm*) {}
void TWidgetset::FormHidden(Forms::TCustomForm*) {}

bool TWidgetset::PlaySound(const Windows::TSoundRequest& request) {
  FSounds.push_back({request.Name, request.Flags, request.Bytes.size()});
  return true;
}

namespace {

TWidgetset& Headless() {
  static TWidgetset headless;
  return headless;
}

// Read by any thread that asks for frame metrics; set by a front end.
std::atomic<TWidgetset*> gInstalled = nullptr;

// PlaySoundA's service for as long as vcl is loaded: the installed
// widgetset plays.
class TWidgetsetSound : public Windows::TSoundService {
 public:
  TWidgetsetSound() { Windows::SetSoundService(this); }
  ~TWidgetsetSound() override {
    if (Windows::SoundService() == this) Windows::SetSoundService(nullptr);
  }
  bool Play(const Windows::TSoundRequest& request) override { return Widgetset()->PlaySound(request); }
};

TWidgetsetSound gSound;

}  // namespace

TWidgetset* Widgetset() {
  TWidgetset* installed = gInstalled.load(std::memory_order_acquire);
  return installed ? installed : &Headless();
}

void SetWidgetset(TWidgetset* widgetset) { gInstalled.store(widgetset, std::memory_order_release); }

}  // namespace Controls
