// zarvo-ide convert: a form file from one form into the other.
//
//   zarvo-ide convert [--text | --binary] [--] IN OUT
//
// Reads IN (binary when it starts with "TPF0", else text) and writes OUT
// through the form-file document (ide/FormDocument.h): as text with
// --text, as binary with --binary; else as text when OUT ends in .lfm, .form
// or .txt (forms that are only ever text) and otherwise in the form IN is
// not in, as the platform's converter does (a .dfm holds either). When OUT's
// form is IN's own, OUT gets IN's bytes. OUT is replaced atomically
// (ide/FileStore.h): a failure leaves it as it was. IN may be at most
// kMaxConvertSize bytes.
//
// Exit status 0 on success; 2 with one line on `err` otherwise:
//   zarvo-ide: IN: line N: MESSAGE      (or offset N: for binary IN)
//   zarvo-ide: Cannot open file "IN". REASON
//   zarvo-ide: usage: ...
#pragma once

#include <cstddef>
#include <ostream>
#include <string_view>

#include "ide/FormDocument.h"

namespace Ide {

inline constexpr std::size_t kMaxConvertSize = 256u << 20;

enum class TConvertTarget { Auto, Text, Binary };

TFormFormat ConvertFormat(std::string_view outFile, TFormFormat inFormat, TConvertTarget target);

// argv[1] is "convert".
int RunConvert(int argc, char** argv, std::ostream& err);

}  // namespace Ide
