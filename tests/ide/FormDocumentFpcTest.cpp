// The form-file document's conversions against Free Pascal's converter
// (its Classes unit's ObjectTextToBinary and ObjectBinaryToText, run by
// tests/fpc/formconv.pas) on every real form file: both must give the same
// binary meaning, which the peer's own text of a binary shows.
//   text to binary: FPC's text of our binary equals FPC's text of FPC's binary;
//   binary to text: our text, converted by FPC to binary and back to text,
//                   equals FPC's text of the original binary.
// A file the peer cannot read is left out of that check only, and listed.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "ide/FormDocument.h"
#include "tests/ide/FormDocumentSupport.h"

namespace {

using FormDocumentSupport::ReadBytes;
using FormDocumentSupport::TTempFolder;
using FormDocumentSupport::WriteBytes;
using Ide::TFormDocument;
using Ide::TFormFormat;

#ifdef ZV_FORMCONV

// Runs formconv MODE IN OUT; its status, and OUT's bytes.
struct TRun {
  int Status = -1;
  std::string Output;
};

TRun Formconv(const char* mode, const std::string& in, const std::string& out) {
  pid_t pid = fork();
  if (pid == 0) {
    // Quoted text in its wide strings is read as UTF-8, as ours is.
    static char locale[] = "LC_ALL=C.UTF-8";
    char* env[] = {locale, nullptr};
    execle(ZV_FORMCONV, "formconv", mode, in.c_str(), out.c_str(), static_cast<char*>(nullptr), env);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  TRun run;
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (run.Status == 0) run.Output = ReadBytes(out);
  return run;
}

TEST(FormDocumentFpc, ConversionsHaveThePeersMeaning) {
  TTempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  std::vector<std::string> skipped;
  int textChecked = 0, binaryChecked = 0;

  // Text to binary, on the text files.
  for (const auto& f : FormDocumentSupport::TextFiles()) {
    SCOPED_TRACE(f.Name);
    std::string text = folder.File("in.txt");
    WriteBytes(text, f.Bytes);
    TRun peerBinary = Formconv("t2b", text, folder.File("peer.bin"));
    if (peerBinary.Status != 0) {
      skipped.push_back(f.Name + " (text to binary)");
      continue;
    }
    WriteBytes(folder.File("ours.bin"), TFormDocument::Read(f.Bytes).Write(TFormFormat::Binary));
    TRun peerText = Formconv("b2t", folder.File("peer.bin"), folder.File("peer.txt"));
    TRun oursText = Formconv("b2t", folder.File("ours.bin"), folder.File("ours.txt"));
    ASSERT_EQ(peerText.Status, 0);
    ASSERT_EQ(oursText.Status, 0) << "the peer cannot read our binary";
    EXPECT_EQ(oursText.Output, peerText.Output);
    ++textChecked;
  }

  // Binary to text: the peer's binaries of the text files and the binary
  // files of the folder.
  std::vector<FormDocumentSupport::TFormFile> binaries = FormDocumentSupport::BinaryFiles();
  for (const auto& f : FormDocumentSupport::TextFiles()) {
    WriteBytes(folder.File("in.txt"), f.Bytes);
    TRun peerBinary = Formconv("t2b", folder.File("in.txt"), folder.File("peer.bin"));
    if (peerBinary.Status == 0) binaries.push_back({f.Name + " (the peer's binary)", peerBinary.Output});
  }
  for (const auto& f : binaries) {
    SCOPED_TRACE(f.Name);
    WriteBytes(folder.File("in.bin"), f.Bytes);
    TRun peerText = Formconv("b2t", folder.File("in.bin"), folder.File("peer.txt"));
    if (peerText.Status != 0) {
      skipped.push_back(f.Name + " (binary to text)");
      continue;
    }
    WriteBytes(folder.File("ours.txt"), TFormDocument::Read(f.Bytes).Write(TFormFormat::Text));
    TRun peerBinary = Formconv("t2b", folder.File("ours.txt"), folder.File("again.bin"));
    ASSERT_EQ(peerBinary.Status, 0) << "the peer cannot read our text";
    TRun again = Formconv("b2t", folder.File("again.bin"), folder.File("again.txt"));
    ASSERT_EQ(again.Status, 0);
    EXPECT_EQ(again.Output, peerText.Output);
    ++binaryChecked;
  }

  for (const std::string& name : skipped) std::cout << "the peer cannot read " << name << ": not checked\n";
  EXPECT_GE(textChecked, 12);
  EXPECT_GE(binaryChecked, 12);
}

// The check is not vacuous: a binary that means something else is told
// apart by the peer's text.
TEST(FormDocumentFpc, ThePeersTextTellsMeaningsApart) {
  TTempFolder folder;
  TFormDocument doc = TFormDocument::Read(
      ReadBytes(std::string(ZV_FORMS_DIR) + "/heidisql-change_password.dfm"));
  WriteBytes(folder.File("a.bin"), doc.Write(TFormFormat::Binary));
  doc.Root().Child(0).SetProperty("Top", Ide::TFormValue::Integer(17));
  WriteBytes(folder.File("b.bin"), doc.Write(TFormFormat::Binary));
  TRun a = Formconv("b2t", folder.File("a.bin"), folder.File("a.txt"));
  TRun b = Formconv("b2t", folder.File("b.bin"), folder.File("b.txt"));
  ASSERT_EQ(a.Status, 0);
  ASSERT_EQ(b.Status, 0);
  EXPECT_NE(a.Output, b.Output);
}

#else

TEST(FormDocumentFpc, ConversionsHaveThePeersMeaning) { GTEST_SKIP() << "Free Pascal (fpc) is not installed"; }

#endif

}  // namespace
