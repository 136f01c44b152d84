// The form-file document's text reader on arbitrary bytes: errors are fine;
// a crash, a write that is not the input, or a conversion that does not
// settle is not (fuzz/FormDocumentFuzz.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/FormDocumentFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    FormDocumentFuzz::CheckDocument(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const Ide::EFormFileError&) {
  }
  return 0;
}
