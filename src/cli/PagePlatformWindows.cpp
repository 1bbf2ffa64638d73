#include "cli/PagePlatform.h"

namespace kv717::cli {

// Offscreen on Windows looks for fonts in the toolkit's own folder, which holds none,
// and a card would be boxes; the native platform takes the system's and opens no window.
const char *PagePlatform() { return "windows"; }

} // namespace kv717::cli
