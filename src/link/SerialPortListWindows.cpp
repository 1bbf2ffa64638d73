/*
 * Merges two views of the COM ports: the registry's map of names and the device class with its
 * descriptions. SerialPortList keys both by port number, so a port known to both appears once and
 * the list comes out in numeric order. Serial number and stable name stay empty on this system.
 */
#include "link/SerialPortList.h"

#include "link/PortName.h"

#include <QMap>

#include <windows.h>
// Before devguid.h, so that the class GUIDs are defined here rather than looked for in a library.
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>

namespace kv717 {
namespace {

/// The COM ports the system has mapped, by name ("COM5"), whether or not a
/// driver describes them: what the port enumerator of the system knows.
QStringList MappedPorts()
{
    QStringList names;
    // Without the key, the list is empty and the described ports alone make up the result.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return names;
    // The index moves on in the loop header, so a value that is skipped is not read again.
    for (DWORD index = 0;; ++index) {
        wchar_t valueName[256];
        // The name's size counts characters, the data's size counts bytes. The call overwrites
        // both, so they are set afresh on each round.
        DWORD valueNameSize = DWORD(std::size(valueName));
        wchar_t data[64];
        // One character is held back for the terminator: 128 bytes less 2 leaves 126, so the index
        // written below is at most 63.
        DWORD dataSize = sizeof(data) - sizeof(wchar_t);
        DWORD type = 0;
        const LONG status = RegEnumValueW(key, index, valueName, &valueNameSize, nullptr, &type,
                                          reinterpret_cast<BYTE *>(data), &dataSize);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status != ERROR_SUCCESS || type != REG_SZ)
            continue;
        // Registry strings need not end in a zero. "COM5" stored without one takes 8 bytes, and
        // the terminator goes to index 4.
        data[dataSize / sizeof(wchar_t)] = L'\0';
        names << QString::fromWCharArray(data);
    }
    RegCloseKey(key);
    return names;
}

QString DeviceProperty(HDEVINFO devices, SP_DEVINFO_DATA &device, DWORD property)
{
    wchar_t text[512];
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(devices, &device, property, &type, reinterpret_cast<BYTE *>(text),
                                           sizeof(text) - sizeof(wchar_t), nullptr)
        || type != REG_SZ)
        return {};
    // This element lies beyond the size given to the call, so it is free to bound the conversion.
    text[std::size(text) - 1] = L'\0';
    return QString::fromWCharArray(text);
}

QString PortNameOf(HDEVINFO devices, SP_DEVINFO_DATA &device)
{
    // The port's name is kept in the device's hardware key. Failure shows as INVALID_HANDLE_VALUE
    // here, not as a null key.
    HKEY key = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
    if (key == INVALID_HANDLE_VALUE)
        return {};
    wchar_t name[64];
    DWORD size = sizeof(name) - sizeof(wchar_t);
    DWORD type = 0;
    QString port;
    if (RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE *>(name), &size) == ERROR_SUCCESS
        && type == REG_SZ) {
        name[size / sizeof(wchar_t)] = L'\0';
        port = QString::fromWCharArray(name);
    }
    RegCloseKey(key);
    return port;
}

/// The ports that drivers describe (USB adapters, built-in ports), with the
/// names Device Manager shows, e.g. "USB-SERIAL CH340 (COM5)".
QList<SerialPortEntry> DescribedPorts()
{
    QList<SerialPortEntry> ports;
    // DIGCF_PRESENT leaves out adapters that were installed once but are not plugged in now.
    HDEVINFO devices = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE)
        return ports;
    SP_DEVINFO_DATA device{};
    // The size must be set before the first call, or the enumeration fails at once.
    device.cbSize = sizeof(device);
    for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
        SerialPortEntry port;
        // A device without a readable name gives an empty string, which the prefix test drops as
        // well.
        port.name = PortNameOf(devices, device);
        // The same class holds the printer ports.
        if (!port.name.startsWith(QLatin1String("COM")))
            continue;
        port.description = DeviceProperty(devices, device, SPDRP_FRIENDLYNAME);
        // Not every driver sets a friendly name; the general device description stands in for it.
        if (port.description.isEmpty())
            port.description = DeviceProperty(devices, device, SPDRP_DEVICEDESC);
        port.manufacturer = DeviceProperty(devices, device, SPDRP_MFG);
        ports << port;
    }
    SetupDiDestroyDeviceInfoList(devices);
    return ports;
}

/// COM2 before COM10.
int PortNumber(const QString &name) { return name.mid(3).toInt(); }

} // namespace

QList<SerialPortEntry> SerialPortList()
{
    // The map sorts by its integer key: COM2 has key 2 and COM10 key 10, where sorting as text
    // would swap them.
    QMap<int, SerialPortEntry> byNumber;
    for (const QString &name : MappedPorts()) {
        if (name.startsWith(QLatin1String("COM")))
            byNumber[PortNumber(name)].name = name;
    }
    // Replaces the bare entry of the same number, or adds a port that the registry's map lacks.
    for (const SerialPortEntry &port : DescribedPorts())
        byNumber[PortNumber(port.name)] = port;
    QList<SerialPortEntry> ports;
    // Taken by value, because the location is filled in on the copy: "COM5" gets "\\.\COM5".
    for (SerialPortEntry port : std::as_const(byNumber)) {
        port.systemLocation = PortNameFromBoxText(port.name).value_or(port.name);
        ports << port;
    }
    return ports;
}

QString PortNamingHint() { return QStringLiteral("Введите COM1…COM16 или имя порта из списка, например COM5."); }

} // namespace kv717
