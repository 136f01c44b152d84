#include "ide/Script.h"

#include <istream>
#include <ostream>

namespace Ide {

using namespace SysUtils;

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

TCommandLine::TCommandLine(const String& line) : FLine(line) {
  size_t i = 0;
  while (i < FLine.size()) {
    while (i < FLine.size() && IsBlank(FLine[i])) ++i;
    if (i == FLine.size()) break;
    size_t start = i;
    while (i < FLine.size() && !IsBlank(FLine[i])) ++i;
    FStarts.push_back(start);
    FWords.push_back(FLine.substr(start, i - start));
  }
}

const String& TCommandLine::Word(size_t i) const {
  static const String kNone;
  return i < FWords.size() ? FWords[i] : kNone;
}

String TCommandLine::Rest(size_t from) const {
  if (from == 0) return FLine;
  // The text starts after the one blank that follows the word before it.
  size_t afterWord = FStarts[from - 1] + FWords[from - 1].size();
  return afterWord < FLine.size() ? FLine.substr(afterWord + 1) : String();
}

TScriptRunner::TScriptRunner(std::ostream& out, std::ostream& err) : FOut(out), FErr(err), FPackages(FPalette) {
  FCommands["install"] = [this](const TCommandLine& l) {
    ExpectWords(l, 2, 2);
    FPackages.Install(l.Word(1));
  };
  FCommands["uninstall"] = [this](const TCommandLine& l) {
    ExpectWords(l, 2, 2);
    if (!FPackages.Uninstall(l.Word(1))) throw TScriptError("no installed package " + l.Word(1));
  };
  FCommands["packages"] = [this](const TCommandLine& l) {
    ExpectWords(l, 1, 1);
    for (const TInstalledPackage& p : FPackages.Installed()) FOut << p.Name << ": " << p.Description << "\n";
  };
  FCommands["palette"] = [this](const TCommandLine& l) {
    ExpectWords(l, 1, 1);
    for (const TPalettePage& page : FPalette.Pages()) {
      FOut << page.Name << ":";
      for (size_t i = 0; i < page.Classes.size(); ++i) FOut << (i ? ", " : " ") << page.Classes[i].Class->Name;
      FOut << "\n";
    }
  };
}

TScriptRunner::~TScriptRunner() = default;

void TScriptRunner::ExpectWords(const TCommandLine& line, size_t min, size_t max) {
  if (line.Count() < min || line.Count() > max)
    throw TScriptError(Format("%s takes %s", {line.Word(0), min == max ? IntToStr(static_cast<std::int64_t>(min - 1)) + " argument(s)"
                                                                       : "more or fewer arguments"}));
}

void TScriptRunner::Execute(const TCommandLine& line) {
  auto it = FCommands.find(line.Word(0));
  if (it == FCommands.end()) throw TScriptError("unknown command '" + line.Word(0) + "'");
  it->second(line);
}

int TScriptRunner::Run(std::istream& script) {
  String text;
  for (int lineNo = 1; std::getline(script, text); ++lineNo) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    TCommandLine line(text);
    if (line.Count() == 0 || line.Word(0)[0] == '#') continue;
    try {
      Execute(line);
    } catch (const TScriptError& e) {
      FOut.flush();
      FErr << "error: line " << lineNo << ": " << e.what() << "\n";
      return 2;
    } catch (const Exception& e) {
      FOut << "exception " << e.ClassName() << ": " << e.Message() << "\n";
    }
  }
  FOut.flush();
  return 0;
}

}  // namespace Ide
