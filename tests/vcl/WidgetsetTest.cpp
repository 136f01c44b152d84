/*
 * Checks that sounds played through the service reach the widgetset installed at that moment. The
 * default widgetset records two requests, a counting one then takes its place for a third, and the
 * record must still hold just the first two.
 */
#include "vcl/Widgetset.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Controls;

namespace {

// A front end's widgetset that plays what it is told to.
class TCountingWidgetset : public TWidgetset {
 public:
  bool PlaySound(const Windows::TSoundRequest&) override { return ++Played, Answer; }
  int Played = 0;
  bool Answer = true;
};

const std::vector<std::uint8_t> kBytes(44, 0);

Windows::TSoundRequest Request(const char* name, Windows::DWORD flags) { return {name, kBytes, flags}; }

TEST(Sounds, ThePlaySoundServiceIsTheInstalledWidgetset) {
  Windows::TSoundService* service = Windows::SoundService();
  ASSERT_NE(service, nullptr);
  // Starts from an empty record, since the size check below expects exactly two entries.
  Widgetset()->ClearSounds();
  EXPECT_TRUE(service->Play(Request("FIRST", Windows::SND_RESOURCE)));
  EXPECT_TRUE(service->Play(Request("SECOND", Windows::SND_RESOURCE | Windows::SND_ASYNC)));

  TCountingWidgetset front;
  SetWidgetset(&front);
  // The first two plays returned true, so a false here can come from front alone.
  front.Answer = false;
  EXPECT_FALSE(service->Play(Request("THIRD", Windows::SND_RESOURCE)));
  // Uninstalls front before it goes out of scope; the default widgetset and its record are back.
  SetWidgetset(nullptr);
  EXPECT_EQ(front.Played, 1);

  const auto& sounds = Widgetset()->Sounds();
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0].Name, "FIRST");
  EXPECT_EQ(sounds[0].Flags, Windows::SND_RESOURCE);
  EXPECT_EQ(sounds[0].Size, kBytes.size());
  EXPECT_EQ(sounds[1].Name, "SECOND");
  EXPECT_EQ(sounds[1].Flags, Windows::SND_RESOURCE | Windows::SND_ASYNC);
  Widgetset()->ClearSounds();
  EXPECT_TRUE(Widgetset()->Sounds().empty());
}

}  // namespace
