// The form-file document's binary reader on arbitrary bytes after the
// "TPF0" signature: errors are fine; a crash, a write that is not the input,
// or a conversion that does not settle is not (fuzz/FormDocumentFuzz.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/FormDocumentFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    FormDocumentFuzz::CheckDocument("TPF0" + std::string(reinterpret_cast<const char*>(data), size));
  } catch (const Ide::EFormFileError&) {
  }
  return 0;
}
