#pragma once

// The toolkit's platform a command that lays out pages runs on: one that needs no
// display and finds the system's fonts.

namespace kv717::cli {

/// The platform plugin's name, for QT_QPA_PLATFORM.
const char *PagePlatform();

} // namespace kv717::cli
