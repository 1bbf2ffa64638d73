#pragma once

// The serial port of the system the program is built for.

#include <QtGlobal>

#ifdef Q_OS_WIN
#include "link/WindowsSerialPort.h"
namespace kv717 {
using SystemSerialPort = WindowsSerialPort;
}
#else
#include "link/QtSerialPortAdapter.h"
namespace kv717 {
using SystemSerialPort = QtSerialPortAdapter;
}
#endif
