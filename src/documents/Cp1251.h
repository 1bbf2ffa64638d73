#pragma once

// Windows-1251, the single-byte code page of the configuration files' texts
// and of the loop list report.

#include <QByteArray>
#include <QString>

namespace kv717 {

/// The text in Windows-1251. A character the code page lacks becomes '?'.
QByteArray ToCp1251(const QString &text);

/// Windows-1251 bytes as text. The one unassigned byte (0x98) becomes U+FFFD.
QString FromCp1251(const QByteArray &bytes);

} // namespace kv717
