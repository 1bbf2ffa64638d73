#pragma once

#include "platform/SystemReason.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kv717 {

/// Writes bytes as the whole new content of fileName. The file is replaced only
/// once everything is written, so a failure leaves an earlier file untouched.
/// Returns the failure with the system's error number.
std::optional<FileFailure> SaveWhole(const QString &fileName, const QByteArray &bytes);

} // namespace kv717
