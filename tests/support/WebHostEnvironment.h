// A real browser designer host in the test process, for a whole test
// program: made on a GUI thread of its own before the first test, serving a
// page folder made for the tests in a fresh temporary folder (web/index.html
// and web/app.js with the texts below, and secret.txt beside web/, which no
// request may reach), and quit after the last test.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "ide/web/WebHost.h"

namespace Test {

inline constexpr const char* kTestIndex = "<!DOCTYPE html><title>designer</title>\n";
inline constexpr const char* kTestAppJs = "export const page = 'the page';\n";

class TWebHostEnvironment : public ::testing::Environment {
 public:
  // `options`' Port and WebDir are set here. With `enterFolder` the tests
  // run from inside the temporary folder, so that a relative file name that
  // slipped through lands there.
  explicit TWebHostEnvironment(Ide::Web::TWebHostOptions options, bool enterFolder = false)
      : FOptions(std::move(options)), FEnterFolder(enterFolder) {}

  void SetUp() override {
    char folder[] = "/tmp/zv-web-test.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    Folder = folder;
    std::filesystem::create_directory(Folder / "web");
    std::ofstream(Folder / "web" / "index.html") << kTestIndex;
    std::ofstream(Folder / "web" / "app.js") << kTestAppJs;
    std::ofstream(Folder / "secret.txt") << "not for the page";
    FWorkingFolder = std::filesystem::current_path();
    if (FEnterFolder) std::filesystem::current_path(Folder);
    FOptions.Port = 0;
    FOptions.WebDir = (Folder / "web").string();
    std::promise<void> ready;
    FGui = std::thread([this, &ready] {
      try {
        Host = std::make_unique<Ide::Web::TWebHost>(FOptions, std::cerr);
        ready.set_value();
        Host->Run();
        Host.reset();
      } catch (...) {
        ready.set_exception(std::current_exception());
      }
    });
    ready.get_future().get();
  }

  void TearDown() override {
    if (Host) Host->Quit();
    FGui.join();
    std::filesystem::current_path(FWorkingFolder);
    std::filesystem::remove_all(Folder);
  }

  static inline std::unique_ptr<Ide::Web::TWebHost> Host;
  static inline std::filesystem::path Folder;

 private:
  Ide::Web::TWebHostOptions FOptions;
  bool FEnterFolder;
  std::thread FGui;
  std::filesystem::path FWorkingFolder;
};

}  // namespace Test
