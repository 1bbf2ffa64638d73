#pragma once

#include "model/ModelCarry.h"

#include <QString>

namespace kv717::cli {

/// Writes a carried configuration to out as a configuration file and, carried
/// from another model, records it in the journal with source named; the exit code.
int WriteCarried(const QString &out, const CarriedConfiguration &carried, const QString &source, bool force);

} // namespace kv717::cli
