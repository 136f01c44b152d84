/*
 * Gives the text records' unit an initialization pair that does nothing.
 */
#include "runtime/ZarvoProtocols/ZvResourceStringsProtocols.h"

namespace ZvResourceStringsProtocols {

void initialization() {}
void Finalization() {}

}  // namespace ZvResourceStringsProtocols
