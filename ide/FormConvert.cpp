/*
 * Turns the arguments into a target and two names, reads the input whole and has the form document
 * render it. The output is written last, once reading, parsing and rendering have succeeded, so
 * bad input leaves it alone. Failures caught here print one line and end in status 2.
 */
#include "ide/FormConvert.h"

#include <cstring>
#include <new>
#include <string>

#include "ide/FileStore.h"

namespace Ide {

namespace {

bool EndsWith(std::string_view s, std::string_view suffix) {
  // Without this, the subtraction below would wrap around for a name shorter than the suffix.
  if (s.size() < suffix.size()) return false;
  return SysUtils::SameText(s.substr(s.size() - suffix.size()), suffix);
}

// A file name as an error line shows it: its first 120 bytes, control
// bytes as '?', so that the line stays one line.
String Shown(std::string_view file) {
  String shown = SysUtils::Excerpt(file, 120);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  return shown;
}

}  // namespace

TFormFormat ConvertFormat(std::string_view outFile, TFormFormat inFormat, TConvertTarget target) {
  switch (target) {
    case TConvertTarget::Text:
      return TFormFormat::Text;
    case TConvertTarget::Binary:
      return TFormFormat::Binary;
    case TConvertTarget::Auto:
      break;
  }
  // With Auto, "a.txt" gets text even from text input, while "a.dfm" gets binary from text and
  // text from binary.
  if (EndsWith(outFile, ".lfm") || EndsWith(outFile, ".form") || EndsWith(outFile, ".txt")) return TFormFormat::Text;
  return inFormat == TFormFormat::Text ? TFormFormat::Binary : TFormFormat::Text;
}

int RunConvert(int argc, char** argv, std::ostream& err) {
  TConvertTarget target = TConvertTarget::Auto;
  const char* files[2] = {nullptr, nullptr};
  int count = 0;
  bool usage = false, options = true;
  for (int i = 2; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (options && arg == "--") {
      options = false;
    } else if (options && (arg == "--text" || arg == "--binary")) {
      // A second format option is a usage error even when it repeats the first, which already
      // moved target off Auto.
      usage |= target != TConvertTarget::Auto;
      target = arg == "--text" ? TConvertTarget::Text : TConvertTarget::Binary;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      usage = true;
    } else if (count < 2) {
      files[count++] = argv[i];
    } else {
      usage = true;
    }
  }
  if (usage || count != 2) {
    err << "zarvo-ide: usage: " << argv[0] << " convert [--text | --binary] IN OUT\n";
    return 2;
  }
  String in = files[0], out = files[1];
  try {
    // Form errors lack the file's name, so the inner handler adds it; the file store's messages
    // already quote theirs and pass to the outer one.
    try {
      TFormDocument doc = TFormDocument::Read(ReadTextFile(in, kMaxConvertSize));
      WriteTextFile(out, doc.Write(ConvertFormat(out, doc.Format(), target)));
      return 0;
    } catch (const EFormFileError& e) {
      err << "zarvo-ide: " << Shown(in) << ": " << e.Message() << "\n";
    }
  } catch (const SysUtils::Exception& e) {
    err << "zarvo-ide: " << e.Message() << "\n";
  } catch (const std::bad_alloc&) {
    err << "zarvo-ide: out of memory\n";
  }
  return 2;
}

}  // namespace Ide
