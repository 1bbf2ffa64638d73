#include "cli/PagePlatform.h"

namespace kv717::cli {

// Offscreen finds the fonts through fontconfig, as the window does.
const char *PagePlatform() { return "offscreen"; }

} // namespace kv717::cli
