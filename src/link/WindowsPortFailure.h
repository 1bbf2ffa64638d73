#pragma once

// Why a COM port did not open on Windows, in words an installer can act on there.

#include "link/PortFailure.h"

#include <QString>

namespace kv717 {

/// How a Windows error of opening a port sorts: another program's hold (Windows
/// opens ports exclusively) is Busy, an unknown name Missing.
PortFailure FailureOfWindowsError(unsigned long error);

/// The lines for the window: the port and the reason, then what to do about it.
QString WindowsPortFailureText(const QString &device, PortFailure failure, unsigned long error);

/// The same in one English line for the command line's reports.
QString WindowsPortFailureLine(const QString &device, PortFailure failure, unsigned long error);

} // namespace kv717
