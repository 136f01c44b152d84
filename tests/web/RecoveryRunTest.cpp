// zarvo-ide itself keeping unsaved work: killed with SIGKILL after a change,
// ended with SIGTERM, and the next start offering what was kept.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "ide/Recovery.h"

namespace {

namespace fs = std::filesystem;
using TJson = nlohmann::json;

// Blocks until read returns 0 or fails, so it comes back only when the last open write end of the
// pipe is closed. For the designer's standard error that normally means the process has ended.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  return text;
}

// A zarvo-ide of its own with the state and configuration folders given.
class TDesignerProcess {
 public:
  // Returns once the child has printed its first line, which carries the port and the token that
  // every later request needs. Port 0 is passed in, so the number in use is known only from that
  // line.
  TDesignerProcess(const fs::path& home, const std::vector<std::string>& args = {}) {
    int out[2], err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    const std::string state = (home / "state").string(), config = (home / "config").string();
    FPid = fork();
    if (FPid == 0) {
      dup2(out[1], STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      // After dup2 the child has its standard streams on the pipes, and the original descriptors
      // are of no more use to it.
      for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
      setenv("XDG_STATE_HOME", state.c_str(), 1);
      setenv("XDG_CONFIG_HOME", config.c_str(), 1);
      std::vector<char*> argv = {const_cast<char*>(ZARVO_IDE_EXE), const_cast<char*>("--port"),
                                 const_cast<char*>("0")};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(ZARVO_IDE_EXE, argv.data());
      // Reached only when execv fails. _exit leaves without running the test program's own exit
      // handlers in the child; the parent then reads an empty line and the check of its start
      // fails.
      _exit(127);
    }
    // The parent has to drop its write ends. If it kept them, the reads here and in End would
    // never see the end of the stream after the child has gone.
    close(out[1]);
    close(err[1]);
    FErr = err[0];
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    const std::string start = "http://127.0.0.1:";
    const size_t slash = line.find("/#token=");
    EXPECT_EQ(line.rfind(start, 0), 0u) << line;
    if (slash == std::string::npos) return;
    FPort = std::stoi(line.substr(start.size(), slash - start.size()));
    FToken = line.substr(slash + 8);
  }
  // A test that leaves early still ends its child here. End sets FPid to -1, so a process already
  // waited for is not signalled again; FErr is closed last because End reads from it.
  ~TDesignerProcess() {
    if (FPid > 0) End(SIGKILL);
    if (FErr >= 0) close(FErr);
  }

  pid_t Pid() const { return FPid; }

  // The HTTP status is put into the answer's own object, so that a test can check it and the other
  // fields in one value. Status 0 means that no HTTP answer came.
  TJson Command(const TJson& body) const {
    httplib::Client client("127.0.0.1", FPort);
    client.set_default_headers({{"X-Zv-Token", FToken}});
    client.set_read_timeout(30);
    auto res = client.Post("/api/command", body.dump(), "application/json");
    if (!res) return {{"status", 0}};
    TJson answer = TJson::parse(res->body, nullptr, false);
    answer["status"] = res->status;
    return answer;
  }
  TJson State() const {
    httplib::Client client("127.0.0.1", FPort);
    client.set_default_headers({{"X-Zv-Token", FToken}});
    auto res = client.Get("/api/state");
    return res ? TJson::parse(res->body, nullptr, false) : TJson();
  }

  // Sends the signal and waits for the end; the exit status (-signal when
  // killed), and what it wrote on standard error.
  std::pair<int, std::string> End(int signal) {
    kill(FPid, signal);
    // Standard error is read to its end before the wait. A child that filled the pipe while nobody
    // read it would block and never exit.
    std::string err = ReadAll(FErr);
    int status = 0;
    waitpid(FPid, &status, 0);
    // Once waited for, the process id may be given to another process, so the destructor must not
    // signal it.
    FPid = -1;
    // A normal exit gives its code, 0 or more, and a death by signal gives a negative number: -9
    // for SIGKILL. The two cannot be mistaken for each other.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status), err};
  }

 private:
  pid_t FPid = -1;
  int FErr = -1;
  int FPort = 0;
  std::string FToken;
};

class RecoveryRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the name it chose over the X
    // characters.
    char pattern[] = "/tmp/zv-recovery-run-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    FHome = pattern;
  }
  void TearDown() override { fs::remove_all(FHome); }

  // Has to agree with the XDG_STATE_HOME that TDesignerProcess sets, home / "state", under which
  // the program keeps a folder of its own.
  fs::path Folder() const { return FHome / "state" / "zarvo-ide"; }
  std::vector<fs::path> Copies() const {
    std::vector<fs::path> copies;
    // With an error code given, a folder that does not exist yet yields an empty list and no
    // exception.
    std::error_code error;
    for (const auto& e : fs::directory_iterator(Folder(), error))
      if (e.path().extension() == ".recovery") copies.push_back(e.path());
    return copies;
  }
  static std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // Waits (the copy is due about a second after the change) until the
  // folder holds one copy whose form has `text`.
  bool AwaitCopyWith(const std::string& text) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      // The folder is listed and the file read anew on each turn. A copy that does not parse, or
      // does not hold the text yet, just means another wait of 50 ms.
      const std::vector<fs::path> copies = Copies();
      if (copies.size() == 1)
        if (auto copy = Ide::ParseRecoveryCopy(Read(copies[0])); copy && copy->Form.find(text) != std::string::npos)
          return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  bool AwaitNoCopy() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Copies().empty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return Copies().empty();
  }

  fs::path FHome;
};

// The inspector's rows are searched by name. A missing row gives a text that names the property,
// so the failed comparison says what was not there.
std::string InspectorValue(const TJson& state, const std::string& property) {
  for (const TJson& row : state["inspector"])
    if (row["name"] == property) return row["value"];
  return "(no row " + property + ")";
}

TEST_F(RecoveryRun, WorkKilledWithSigkillIsOfferedAndRestoredAtTheNextStart) {
  pid_t first = 0;
  {
    TDesignerProcess designer(FHome);
    first = designer.Pid();
    ASSERT_EQ(designer.Command({{"cmd", "place"}, {"class", "TZvTCPServer"}})["status"], 200);
    ASSERT_EQ(designer.Command({{"cmd", "set"}, {"component", "ZvTCPServer1"}, {"property", "DefaultPort"},
                                {"value", "8123"}})["status"],
              200);
    // SIGKILL leaves the process no chance to write anything, so the copy must be on disk before
    // the signal is sent.
    ASSERT_TRUE(AwaitCopyWith("DefaultPort = 8123"));
    // A designer started meanwhile does not offer a live one's copy.
    {
      TDesignerProcess other(FHome);
      EXPECT_EQ(other.State()["recovery"], TJson::array());
    }
    // Minus the signal number shows that the signal ended the process and that it had not exited
    // by itself before.
    EXPECT_EQ(designer.End(SIGKILL).first, -SIGKILL);
  }
  TDesignerProcess next(FHome);
  const TJson state = next.State();
  ASSERT_EQ(state["recovery"].size(), 1u) << state["recovery"];
  const TJson offered = state["recovery"][0];
  EXPECT_EQ(offered["pid"], first);
  EXPECT_TRUE(offered["file"].is_null());
  // Being offered work changes nothing yet: the form counts as unmodified until the restore
  // command is given.
  EXPECT_EQ(state["form"]["modified"], false);
  ASSERT_EQ(next.Command({{"cmd", "recovery-restore"}, {"id", offered["id"]}})["status"], 200);
  // Selected first, since the value is read from the inspector's rows in the state.
  ASSERT_EQ(next.Command({{"cmd", "select"}, {"names", {"ZvTCPServer1"}}})["status"], 200);
  const TJson restored = next.State();
  EXPECT_EQ(restored["recovery"], TJson::array());
  EXPECT_EQ(restored["form"]["modified"], true);
  EXPECT_EQ(restored["form"]["canUndo"], false);
  EXPECT_EQ(InspectorValue(restored, "DefaultPort"), "8123");
  // The old copy went; this designer's own holds the work now.
  const std::vector<fs::path> copies = Copies();
  ASSERT_EQ(copies.size(), 1u);
  // The file name holds the process id between dashes. With the dashes, id 471 does not match a
  // name made for 4711.
  EXPECT_NE(copies[0].filename().string().find("-" + std::to_string(next.Pid()) + "-"), std::string::npos);
  // Offered once: a second restore is no longer possible.
  EXPECT_EQ(next.Command({{"cmd", "recovery-restore"}, {"id", offered["id"]}})["status"], 404);
  // Saved, the form keeps no copy (the writer's thread removes it).
  ASSERT_EQ(next.Command({{"cmd", "save"}, {"file", (FHome / "saved.lfm").string()}})["status"], 200);
  EXPECT_TRUE(AwaitNoCopy());
  EXPECT_NE(Read(FHome / "saved.lfm").find("DefaultPort = 8123"), std::string::npos);
}

TEST_F(RecoveryRun, SigtermKeepsTheUnsavedWorkAndSaysWhere) {
  const fs::path form = FHome / "a.lfm";
  {
    TDesignerProcess designer(FHome);
    ASSERT_EQ(designer.Command({{"cmd", "place"}, {"class", "TZvTCPServer"}})["status"], 200);
    ASSERT_EQ(designer.Command({{"cmd", "save"}, {"file", form.string()}})["status"], 200);
    ASSERT_EQ(designer.Command({{"cmd", "place"}, {"class", "TZvTCPClient"}})["status"], 200);
    // Undo back to the saved form: nothing to keep.
    ASSERT_EQ(designer.Command({{"cmd", "undo"}})["status"], 200);
    // Status 0, and not -15, shows that the program handles SIGTERM and leaves in order; with
    // nothing unsaved it also writes nothing on standard error.
    EXPECT_EQ(designer.End(SIGTERM), std::make_pair(0, std::string()));
    EXPECT_TRUE(Copies().empty());
  }
  // The file was saved before the client was placed, so it holds the server alone and the client
  // placed next is an unsaved change.
  TDesignerProcess designer(FHome, {form.string()});
  ASSERT_EQ(designer.Command({{"cmd", "place"}, {"class", "TZvTCPClient"}})["status"], 200);
  // At once: the end writes what the second's delay has not.
  const auto [status, err] = designer.End(SIGTERM);
  EXPECT_EQ(status, 0);
  const std::vector<fs::path> copies = Copies();
  ASSERT_EQ(copies.size(), 1u);
  // The whole message is compared, with the path of the one copy found in the folder, so a wrong
  // path or any further output fails too.
  EXPECT_EQ(err, "zarvo-ide: the form's unsaved changes are kept in " + copies[0].string() +
                     "; the next start offers them back\n");
  std::optional<Ide::TRecoveryCopy> copy = Ide::ParseRecoveryCopy(Read(copies[0]));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->File, form.string());
  EXPECT_NE(copy->Form.find("object ZvTCPClient1: TZvTCPClient"), std::string::npos) << copy->Form;

  // Offered with its file; discarded, it goes.
  TDesignerProcess next(FHome);
  const TJson state = next.State();
  ASSERT_EQ(state["recovery"].size(), 1u);
  EXPECT_EQ(state["recovery"][0]["file"], form.string());
  ASSERT_EQ(next.Command({{"cmd", "recovery-discard"}, {"id", state["recovery"][0]["id"]}})["status"], 200);
  EXPECT_EQ(next.State()["recovery"], TJson::array());
  EXPECT_TRUE(Copies().empty());
  // The id was used up by the first discard, so the same request now finds nothing.
  EXPECT_EQ(next.Command({{"cmd", "recovery-discard"}, {"id", state["recovery"][0]["id"]}})["status"], 404);
}

}  // namespace
