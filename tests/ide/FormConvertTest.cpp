// zarvo-ide convert: which form OUT gets, and the command as a user runs it.
#include "ide/FormConvert.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/ide/FormDocumentSupport.h"

namespace {

using FormDocumentSupport::ReadBytes;
using FormDocumentSupport::TTempFolder;
using FormDocumentSupport::WriteBytes;
using Ide::TConvertTarget;
using Ide::TFormFormat;

// Checks how the convert command picks the form it writes and how it behaves as a process. The
// first test calls Ide::ConvertFormat on a table of names, input forms and options. The other two
// run the real executable through a shell, take its exit status and what it wrote to stderr, and
// compare the files it leaves with what TFormDocument gives for the same bytes. Each of them works
// in a temporary folder of its own, and the runs of the second test build on the files that
// earlier runs left there.
TEST(FormConvert, OutsFormComesFromTheOptionTheNameOrTheOtherForm) {
  struct TCase {
    const char* Out;
    TFormFormat In;
    TConvertTarget Target;
    TFormFormat Expected;
  };
  // With Auto, a.lfm gives Text even when IN is text already, while a.dfm gives whichever form IN
  // does not have. An explicit target wins over both, as the last three rows show: a.lfm becomes
  // Binary, and a.dfm keeps the form of IN.
  const TCase cases[] = {
      {"a.dfm", TFormFormat::Text, TConvertTarget::Auto, TFormFormat::Binary},
      {"a.dfm", TFormFormat::Binary, TConvertTarget::Auto, TFormFormat::Text},
      {"a.res", TFormFormat::Text, TConvertTarget::Auto, TFormFormat::Binary},
      {"a.lfm", TFormFormat::Text, TConvertTarget::Auto, TFormFormat::Text},
      {"a.LFM", TFormFormat::Binary, TConvertTarget::Auto, TFormFormat::Text},
      {"dir/a.form", TFormFormat::Binary, TConvertTarget::Auto, TFormFormat::Text},
      {"a.txt", TFormFormat::Binary, TConvertTarget::Auto, TFormFormat::Text},
      {"a.lfm", TFormFormat::Text, TConvertTarget::Binary, TFormFormat::Binary},
      {"a.dfm", TFormFormat::Text, TConvertTarget::Text, TFormFormat::Text},
      {"a.dfm", TFormFormat::Binary, TConvertTarget::Binary, TFormFormat::Binary},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Out);
    EXPECT_EQ(Ide::ConvertFormat(c.Out, c.In, c.Target), c.Expected);
  }
}

struct TRun {
  int Status = -1;
  std::string Error;
};

// zarvo-ide convert ARGS, with names the test made (no blanks or quotes).
TRun Convert(const TTempFolder& folder, const std::string& args) {
  // The shell truncates this file on each run, so Error holds the messages of the latest run and
  // none of an earlier one.
  std::string errors = folder.File("stderr");
  int status = std::system((std::string(ZARVO_IDE_EXE) + " convert " + args + " 2>" + errors).c_str());
  // std::system gives a wait status, not an exit code. WEXITSTATUS has a meaning just when
  // WIFEXITED holds, so a run that ended otherwise is reported as -1.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes(errors)};
}

TEST(FormConvert, ConvertsBothWaysAndSaysWhatIsWrong) {
  TTempFolder folder;
  std::string text = ReadBytes(std::string(ZV_FORMS_DIR) + "/heidisql-change_password.dfm");
  WriteBytes(folder.File("form.dfm"), text);

  TRun run = Convert(folder, folder.File("form.dfm") + " " + folder.File("form.bin"));
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Error, "");
  // Kept to the end of the broken IN check, which compares form.bin with it again.
  std::string binary = ReadBytes(folder.File("form.bin"));
  EXPECT_EQ(binary, Ide::TFormDocument::Read(text).Write(TFormFormat::Binary));

  run = Convert(folder, folder.File("form.bin") + " " + folder.File("back.dfm"));
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(ReadBytes(folder.File("back.dfm")), Ide::TFormDocument::Read(binary).Write(TFormFormat::Text));

  // The same form: the bytes themselves.
  run = Convert(folder, "--text " + folder.File("form.dfm") + " " + folder.File("same.dfm"));
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(ReadBytes(folder.File("same.dfm")), text);

  // A broken IN: its line, and OUT as it was.
  WriteBytes(folder.File("broken.dfm"), "object A: TA\n  Left = ;\nend\n");
  run = Convert(folder, folder.File("broken.dfm") + " " + folder.File("form.bin"));
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Error, "zarvo-ide: " + folder.File("broken.dfm") + ": line 2: expected a value, found ';'\n");
  EXPECT_EQ(ReadBytes(folder.File("form.bin")), binary);

  // The signature and a class name length of 1, with no name after it. The explicit 5 gives the
  // exact size, so the missing byte is at offset 5.
  WriteBytes(folder.File("broken.bin"), std::string("TPF0\x01", 5));
  run = Convert(folder, folder.File("broken.bin") + " " + folder.File("x.dfm"));
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Error, "zarvo-ide: " + folder.File("broken.bin") + ": offset 5: a class name runs past the end (needs 1 byte, 0 left)\n");

  run = Convert(folder, folder.File("missing.dfm") + " " + folder.File("x.dfm"));
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Error, "zarvo-ide: Cannot open file \"" + folder.File("missing.dfm") + "\". No such file or directory\n");

  run = Convert(folder, folder.File("form.dfm") + " " + folder.File("no-folder/x.dfm"));
  EXPECT_EQ(run.Status, 2);
  EXPECT_NE(run.Error.find("Cannot create file"), std::string::npos) << run.Error;
}

TEST(FormConvert, WrongArgumentsShowTheUsage) {
  TTempFolder folder;
  // Too few names, too many names, two options, the same option twice and an unknown option. Each
  // must end in the usage line, not in an error about a file called a or b.
  const char* cases[] = {"", "one", "a b c", "--text --binary a b", "--text --text a b", "--other a b"};
  for (const char* args : cases) {
    SCOPED_TRACE(args);
    TRun run = Convert(folder, args);
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Error, std::string("zarvo-ide: usage: ") + ZARVO_IDE_EXE + " convert [--text | --binary] IN OUT\n");
  }
}

}  // namespace
