// The resource script compiler of zvrc: reads a script and the files it
// names, and gives the resources of the module's directory.
//
// A script has one statement a line; blank lines are ignored, and so is a
// line whose first character other than blanks is '#', unless a digit follows
// the '#' (that is a numeric resource name). Names are identifiers or #NUMBER.
//   NAME BITMAP "file.bmp"        the bitmap without its file header
//   NAME ICON "file.ico"          ICON images numbered 1, 2, ... across all
//                                 ICON statements, and GROUP_ICON NAME
//   NAME RCDATA "file"            the file's bytes
//   NAME RCDATA UTF16Z "text"     the text as UTF-16LE, zero-terminated
//   NAME TYPE "file"              a custom type: the file's bytes
//   STRINGTABLE "unit.rsd"        the resource strings of a unit
//   VERSIONINFO                   version information (VERSION 1), up to END:
//     FILEVERSION 1,0,0,0
//     PRODUCTVERSION 1,0,0,0
//     LANGUAGE 0x0409 1252
//     VALUE "CompanyName" "Zarvo"
//   END
// Strings are double-quoted, with the escapes \\ \" \r \n \t \xHH and \uXXXX
// (one UTF-16 code unit each). Keywords and type names ignore letter case.
// Files are looked up beside the script, then in each include folder.
//
// A resource-string list (.rsd) starts with "unit NAME" and then declares one
// string a line, "IDENT "text"" ('#' starts a comment line). The strings of
// all lists get identifiers in declaration order, sixteen to a string-table
// block, from the highest block down: 65520..65535 first, then 65504..65519.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "rtl/Resources.h"

namespace Zvrc {

using System::String;

// An error in a script or a file it names, with the line (0 when the error
// is about the file as a whole).
class TScriptError : public std::runtime_error {
 public:
  TScriptError(String file, int line, const String& message)
      : std::runtime_error(message), File(std::move(file)), Line(line) {}
  String File;
  int Line;
};

struct TResString {
  String Ident;
  std::u16string Text;
  std::uint32_t Identifier = 0;
};

struct TUnitStrings {
  String Unit;
  std::vector<TResString> Strings;
};

struct TCompiledScript {
  // In script order; the string-table blocks come last, highest block first.
  std::vector<System::TResourceInput> Resources;
  std::vector<TUnitStrings> Units;
  // Every file read, the script first, as absolute paths without repeats.
  std::vector<String> Inputs;
};

TCompiledScript CompileScript(const String& script, const std::vector<String>& includeDirs);

}  // namespace Zvrc
