#pragma once

#include <QString>

namespace kv717 {

/// True for a file name that Windows takes for a device in every folder: CON, PRN,
/// AUX, NUL, CONIN$, CONOUT$, COM0 to COM9 and LPT0 to LPT9 (with ¹, ² and ³ too),
/// in any case, alone or with blanks, dots or an extension after it ("con .cf8").
/// Pure text, so that it is tried on every platform.
bool IsWindowsDeviceName(const QString &fileName);

/// The number n of a Windows port name "COMn" as a user types it: ASCII digits, 1 to
/// 255, no leading zero; 0 for any other text ("COM0", "COM¹", "COM5 ").
int WindowsComNumber(const QString &name);

} // namespace kv717
