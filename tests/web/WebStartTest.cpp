// zarvo-ide's start: it does not start without every file of its page, and
// says which file is missing and what installs it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ide/web/WebHost.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  return text;
}

struct TRun {
  std::string Out;
  std::string Err;
  int Status = -1;  // the exit status, -1 when it did not exit by itself
};

// Runs zarvo-ide with `args`. A designer that started (it printed its
// address) is ended with SIGTERM, so a run never hangs the test.
TRun RunDesigner(const std::vector<std::string>& args) {
  int out[2], err[2];
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
    std::vector<char*> argv = {const_cast<char*>(ZARVO_IDE_EXE)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(ZARVO_IDE_EXE, argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  TRun run;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') run.Out += c;
  const bool started = !run.Out.empty();
  if (started) kill(child, SIGTERM);
  run.Out += ReadAll(out[0]);
  run.Err = ReadAll(err[0]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!started && WIFEXITED(status)) run.Status = WEXITSTATUS(status);
  return run;
}

// A whole page in a folder of its own: the project's page, and stand-ins
// for the npm package's and Debian's files (only their presence counts).
class WebStartTest : public ::testing::Test {
 protected:
  WebStartTest() {
    char pattern[] = "/tmp/zv-webstart-XXXXXX";
    FFolder = mkdtemp(pattern);
    const fs::path web = FFolder / "web", fonts = FFolder / "fonts";
    fs::create_directories(web / "node_modules" / "98.css" / "dist");
    fs::create_directories(fonts);
    for (const std::string& name : Ide::Web::DesignerPageFiles())
      if (fs::is_regular_file(fs::path(ZV_SOURCE_DIR) / "web" / name))
        fs::copy_file(fs::path(ZV_SOURCE_DIR) / "web" / name, web / name);
    for (const char* name :
         {"98.css", "ms_sans_serif.woff", "ms_sans_serif.woff2", "ms_sans_serif_bold.woff", "ms_sans_serif_bold.woff2"})
      std::ofstream(web / "node_modules" / "98.css" / "dist" / name) << "stand-in";
    for (const char* family : {"LiberationSans", "LiberationSerif"})
      for (const char* style : {"Regular", "Bold", "Italic", "BoldItalic"})
        std::ofstream(fonts / (std::string(family) + "-" + style + ".ttf")) << "stand-in";
  }
  ~WebStartTest() override { fs::remove_all(FFolder); }

  std::vector<std::string> Args(const std::string& port) const {
    return {"--port", port, "--web-dir", (FFolder / "web").string(), "--font-dir", (FFolder / "fonts").string()};
  }

  fs::path FFolder;
};

TEST_F(WebStartTest, AWholePageStarts) {
  const TRun run = RunDesigner(Args("0"));
  EXPECT_EQ(run.Out.rfind("http://127.0.0.1:", 0), 0u) << run.Err;
}

struct TMissingCase {
  const char* Name;
  const char* File;     // under the test's folder
  const char* Command;  // what the message tells to run
};

std::ostream& operator<<(std::ostream& os, const TMissingCase& c) { return os << c.Name; }

class WebStartMissingTest : public WebStartTest, public ::testing::WithParamInterface<TMissingCase> {};

// The port is held by the test: a designer that took ports before looking
// at its page would say that the port is taken.
TEST_P(WebStartMissingTest, RefusesToStartNamingTheFileAndTheCommand) {
  const int holder = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(holder, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(holder, 1), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length), 0);

  const fs::path missing = FFolder / GetParam().File;
  ASSERT_TRUE(fs::remove(missing));
  const TRun run = RunDesigner(Args(std::to_string(ntohs(address.sin_port))));
  close(holder);

  EXPECT_EQ(run.Out, "") << "no address";
  EXPECT_NE(run.Status, 0);
  EXPECT_NE(run.Status, -1) << "it ended by itself";
  EXPECT_NE(run.Err.find(missing.string() + " is missing"), std::string::npos) << run.Err;
  EXPECT_NE(run.Err.find(GetParam().Command), std::string::npos) << run.Err;
  EXPECT_EQ(run.Err.find("taken"), std::string::npos) << run.Err;
  // Only that file is named.
  EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 2) << run.Err;
}

INSTANTIATE_TEST_SUITE_P(
    Files, WebStartMissingTest,
    ::testing::Values(TMissingCase{"Page", "web/index.html", "git checkout -- web/index.html"},
                      TMissingCase{"Stylesheet", "web/app.css", "git checkout -- web/app.css"},
                      TMissingCase{"Css98", "web/node_modules/98.css/dist/98.css", "scripts/setup.sh (or npm ci in "},
                      TMissingCase{"Css98Font", "web/node_modules/98.css/dist/ms_sans_serif_bold.woff2",
                                   "scripts/setup.sh (or npm ci in "},
                      TMissingCase{"Liberation", "fonts/LiberationSerif-BoldItalic.ttf",
                                   "scripts/setup.sh (or sudo apt-get install fonts-liberation2)"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The list follows the page: every asset that the page and its stylesheet
// load is a required file.
TEST(DesignerPageFiles, HoldEveryAssetThatThePageLoads) {
  const std::vector<std::string> required = Ide::Web::DesignerPageFiles();
  EXPECT_NE(std::find(required.begin(), required.end(), "index.html"), required.end());
  struct {
    const char* file;
    std::regex reference;
  } sources[] = {{"index.html", std::regex(R"re((?:href|src)="/assets/([^"]+)")re")},
                 {"app.css", std::regex(R"re(url\(([A-Za-z0-9_.-]+)\))re")}};
  for (const auto& source : sources) {
    std::ifstream in(fs::path(ZV_SOURCE_DIR) / "web" / source.file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string page = text.str();
    int found = 0;
    for (std::sregex_iterator it(page.begin(), page.end(), source.reference), end; it != end; ++it, ++found)
      EXPECT_NE(std::find(required.begin(), required.end(), (*it)[1].str()), required.end())
          << source.file << " loads " << (*it)[1];
    EXPECT_GT(found, 0) << source.file;
  }
  // And every module that a required module imports: from index.html's
  // main.js on, the whole script.
  const std::regex import(R"re(from '\./([A-Za-z0-9_.-]+\.js)')re");
  for (const std::string& name : required) {
    if (fs::path(name).extension() != ".js") continue;
    std::ifstream in(fs::path(ZV_SOURCE_DIR) / "web" / name);
    std::stringstream text;
    text << in.rdbuf();
    const std::string module = text.str();
    for (std::sregex_iterator it(module.begin(), module.end(), import), end; it != end; ++it)
      EXPECT_NE(std::find(required.begin(), required.end(), (*it)[1].str()), required.end())
          << name << " imports " << (*it)[1];
  }
}

}  // namespace
