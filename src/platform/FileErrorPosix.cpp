#include "platform/SystemReason.h"

#include <cerrno>

namespace kv717 {

void ClearFileError() { errno = 0; }

int LastFileError() { return errno; }

} // namespace kv717
