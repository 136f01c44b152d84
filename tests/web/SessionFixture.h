// A browser designer's session as the host drives it, for the session tests:
// its commands, its whole state and its published parts, with the bitmaps
// and pictures it keeps. A fixture that needs the session made otherwise
// (a recent-files list of its own) assigns FSession.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "ide/web/WebSession.h"

class TSessionFixture : public ::testing::Test {
 protected:
  using TAnswer = Ide::Web::TAnswer;
  using TJson = Ide::Web::TJson;

  TAnswer Command(const TJson& request) { return FSession->Command(request); }
  // The answer's body; fails on a refusal or an exception.
  TJson Ok(const TJson& request) {
    const TAnswer answer = Command(request);
    EXPECT_EQ(answer.Status, 200) << request.dump() << " " << answer.Body.dump();
    EXPECT_FALSE(answer.Body.contains("exception")) << request.dump() << " " << answer.Body.dump();
    return answer.Body;
  }
  TJson State() {
    Ide::Web::TImageCollector images(FImages);
    return TJson::parse(FSession->State(images, {}));
  }
  // The parts whose text changed, as the host publishes them.
  std::uint32_t Update() {
    Ide::Web::TImageCollector images(FImages);
    return FSession->UpdateState(images, {});
  }

  Ide::Web::TBlobStore FBitmaps, FImages;
  std::unique_ptr<Ide::Web::TWebSession> FSession = std::make_unique<Ide::Web::TWebSession>(FBitmaps);
};
