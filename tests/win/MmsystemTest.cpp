/*
 * Plays sounds from a test package through PlaySoundA, with a recording service in place of an
 * audio device. The fixture loads the package and installs the service; a test then checks the
 * return value and what reached the service. A second group copies the package's wave file,
 * damages one part of it and expects IsWaveFile to refuse it.
 */
#include "win/Mmsystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "win/Library.h"

using namespace Windows;

namespace {

constexpr DWORD kAboutFlags = SND_RESOURCE | SND_NOWAIT | SND_ASYNC;

struct TPlayed {
  std::string Name;
  std::size_t Size;
  DWORD Flags;
};

// Notes a request only when it accepts it, so an empty Played list means that nothing was played.
// Answer selects success, a refusal or an exception.
class TRecordingService : public TSoundService {
 public:
  enum class TAnswer { Play, Refuse, Throw };
  bool Play(const TSoundRequest& request) override {
    if (Answer == TAnswer::Throw) throw std::runtime_error("no audio device");
    if (Answer == TAnswer::Refuse) return false;
    // Keeps a copy of the name and just the size of the data, so nothing here points into the
    // package after the call.
    Played.push_back({request.Name, request.Bytes.size(), request.Flags});
    return true;
  }
  TAnswer Answer = TAnswer::Play;
  std::vector<TPlayed> Played;
};

class PlaySound : public testing::Test {
 protected:
  void SetUp() override {
    Module = LoadLibrary(ZV_LIB_DIR "/ZvTestPackage.so");
    ASSERT_NE(Module, 0u);
    SetSoundService(&Service);
  }
  void TearDown() override {
    // Uninstalls the service before the fixture, which owns it, is destroyed. This also runs when
    // SetUp failed, hence the check of Module below.
    SetSoundService(nullptr);
    if (Module) FreeLibrary(Module);
  }
  // Gives a view of the resource, not a copy, so it must not be used after the package is freed.
  System::TByteSpan Beep() const {
    HRSRC res = FindResource(Module, "ZVBEEP", "WAVE");
    return {static_cast<const std::uint8_t*>(LoadResource(Module, res)), SizeofResource(Module, res)};
  }

  HMODULE Module = 0;
  TRecordingService Service;
};

TEST_F(PlaySound, HandsTheWaveResourceToTheService) {
  EXPECT_TRUE(PlaySoundA("ZVBEEP", Module, kAboutFlags));
  ASSERT_EQ(Service.Played.size(), 1u);
  EXPECT_EQ(Service.Played[0].Name, "ZVBEEP");
  EXPECT_EQ(Service.Played[0].Size, Beep().size());
  EXPECT_EQ(Service.Played[0].Flags, kAboutFlags);
}

struct TFailure {
  const char* Why;
  const char* Name;
  DWORD Flags;
};

class PlaySoundFailure : public PlaySound, public testing::WithParamInterface<TFailure> {};

// The service would accept any request here, so the false result has to come from PlaySoundA
// itself.
TEST_P(PlaySoundFailure, ReturnsFalseAndPlaysNothing) {
  EXPECT_FALSE(PlaySoundA(GetParam().Name, Module, GetParam().Flags));
  EXPECT_TRUE(Service.Played.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaySoundFailure,
    testing::Values(TFailure{"Missing", "ZVNOSUCHSOUND", kAboutFlags}, TFailure{"NotWave", "ZVNOTWAVE", kAboutFlags},
                    TFailure{"OtherType", "ZVBEEPDATA", kAboutFlags}, TFailure{"NullName", nullptr, kAboutFlags},
                    TFailure{"FileName", "ZVBEEP", SND_FILENAME | SND_ASYNC},
                    TFailure{"Alias", "ZVBEEP", SND_ALIAS | SND_ASYNC}, TFailure{"Memory", "ZVBEEP", SND_MEMORY},
                    TFailure{"Loop", "ZVBEEP", SND_RESOURCE | SND_LOOP | SND_ASYNC},
                    TFailure{"Purge", "ZVBEEP", SND_RESOURCE | SND_PURGE},
                    TFailure{"UnknownFlag", "ZVBEEP", SND_RESOURCE | 0x80}),
    [](const testing::TestParamInfo<TFailure>& info) { return std::string(info.param.Why); });

TEST_F(PlaySound, FailsWhenNoServiceCanPlayIt) {
  // An exception from the service must come back as false, just like a refusal, and not escape to
  // the caller.
  for (auto answer : {TRecordingService::TAnswer::Refuse, TRecordingService::TAnswer::Throw}) {
    Service.Answer = answer;
    EXPECT_FALSE(PlaySoundA("ZVBEEP", Module, kAboutFlags));
  }
  SetSoundService(nullptr);
  EXPECT_FALSE(PlaySoundA("ZVBEEP", Module, kAboutFlags));
}

// Each case damages one part of the test package's sound.
struct TDamage {
  const char* Why;
  std::size_t Offset;  // where the bytes go; past the end cuts the file there
  std::vector<std::uint8_t> Bytes;
};

class WaveCheck : public PlaySound, public testing::WithParamInterface<TDamage> {};

TEST_P(WaveCheck, RefusesDamagedFiles) {
  // A copy, because the damage must not touch the loaded package. The two calls form one range
  // since both refer to the same resource.
  System::TBytes wave(Beep().begin(), Beep().end());
  // Without this check, a beep that was refused from the start would make every case pass.
  ASSERT_TRUE(IsWaveFile(wave));
  const TDamage& d = GetParam();
  // Empty Bytes means a cut: Cut keeps 11 bytes, one less than the RIFF header. Otherwise bytes
  // are overwritten and the size stays: ShortFormat writes 8 at offset 16, the little-endian
  // length of the "fmt " chunk, which was 16.
  if (d.Bytes.empty())
    wave.resize(d.Offset);
  else
    std::memcpy(wave.data() + d.Offset, d.Bytes.data(), d.Bytes.size());
  EXPECT_FALSE(IsWaveFile(wave));
}

// The beep: RIFF header (0..11), "fmt " chunk of 16 bytes (12..35), "data"
// chunk (36..).
INSTANTIATE_TEST_SUITE_P(Cases, WaveCheck,
                         testing::Values(TDamage{"NotRiff", 0, {'R', 'I', 'F', 'X'}},
                                         TDamage{"NotWave", 8, {'A', 'V', 'I', ' '}},
                                         TDamage{"RiffLongerThanFile", 4, {0xFF, 0, 0, 0}},
                                         TDamage{"ChunkLongerThanRiff", 16, {0xFF, 0, 0, 0}},
                                         TDamage{"ShortFormat", 16, {8, 0, 0, 0}},
                                         TDamage{"NoData", 36, {'j', 'u', 'n', 'k'}},
                                         TDamage{"Cut", 11, {}}),
                         [](const testing::TestParamInfo<TDamage>& info) { return std::string(info.param.Why); });

}  // namespace
