#pragma once

#include "model/ProgramState.h"

#include <QString>

namespace kv717::cli {

/// Every setting of the state's image for CurrentDevice as readable text, one
/// per line, starting with the model id. A value without a name is shown as its number.
QString DescribeImage(const ProgramState &state);

} // namespace kv717::cli
