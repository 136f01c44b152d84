// The binding text and the Binding Editor dialog.
//
// The binding text is the one-line form of a bindings collection: items
// "IP:port" (IPv4) and "[IP]:port" (IPv6) in collection order, joined by
// single commas. GetListValues writes it without checking anything;
// FillHandleList reads it back, keeping only items whose address the address
// factory accepts and whose port lies from 0 to 65535, and taking the IP
// version from the brackets alone. The reader drops what it cannot use
// silently, item by item. It reports no change of its own: a caller that
// wants one notification brackets it with BeginUpdate and EndUpdate.
#pragma once

#include "rtl/System.h"
#include "runtime/ZarvoCore/ZvSocketHandle.h"

namespace ZvDsnPropEdBinding {

using System::String;

// The binding text of `handles`; the empty text for an empty collection.
ZV_EXPORT String GetListValues(const ZvSocketHandle::TZvSocketHandles* handles);

// Clears `handles`, then appends the bindings that `text` describes. An
// exception from the collection passes to the caller and leaves the bindings
// appended before it.
ZV_EXPORT void FillHandleList(const String& text, ZvSocketHandle::TZvSocketHandles* handles);

// The item text of one binding; empty for a version that is neither IPv4 nor
// IPv6. Declared here because the unit's Binding Editor shows its rows in the
// same form; it stays inside the package (not exported).
String FormatBinding(const String& ip, int port, ZvGlobal::TZvIPVersion version);

// Unit initialization pair: each only counts (down and up).
ZV_EXPORT void initialization();
ZV_EXPORT void Finalization();

}  // namespace ZvDsnPropEdBinding
