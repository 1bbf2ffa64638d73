/*
 * Answers on Windows whether an output name can be written, what stands there now and whether two
 * names are one file. Each path arrives as UTF-8 bytes and is widened to UTF-16 before a system
 * call. LookAtOutput goes from the least intrusive test to the most: the name alone, then the
 * attributes, and only then an open handle whose type is checked again.
 */
#include "cli/OutputPlace.h"

#include "platform/DeviceNames.h"

#include <QFileInfo>

#include <cstdio>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace kv717::cli {
namespace {

OutputPlace Refused(const char *why) { return {OutputPlace::Kind::Refused, QString::fromLatin1(why), {}, false}; }

/// True for a name Windows gives to a device in every folder (CON, NUL, COM1,
/// "con .cf8"…) or a device path (\\.\COM5): opening one may disturb what is on it.
bool IsDeviceName(const QString &path)
{
    // The device prefix is matched with backslashes and with forward slashes. Otherwise only the
    // last part of the path counts, so "out/NUL" is tested as "NUL".
    if (path.startsWith(QLatin1String("\\\\.\\")) || path.startsWith(QLatin1String("//./")))
        return true;
    return IsWindowsDeviceName(QFileInfo(path).fileName());
}

} // namespace

std::optional<QString> OutputBlocked(const QByteArray &path)
{
    const QString name = QString::fromUtf8(path);
    const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t *>(name.utf16()));
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing file would
    // pass for a read-only one.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return QStringLiteral("the file is read-only");
    return std::nullopt;
}

OutputPlace LookAtOutput(const QByteArray &path, qsizetype headLimit)
{
    const QString name = QString::fromUtf8(path);
    // This has to come before any call that takes the name, since the name alone tells a device.
    if (IsDeviceName(name))
        return Refused("a device, not a regular file");
    const auto wide = reinterpret_cast<const wchar_t *>(name.utf16());
    const DWORD attributes = GetFileAttributesW(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {};
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return Refused("a folder, not a file");
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return Refused("a device, not a regular file");

    // Sharing read, write and delete lets the open succeed beside programs that already hold the
    // file for those uses.
    const HANDLE file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {OutputPlace::Kind::File, {}, {}, false};
    OutputPlace place{OutputPlace::Kind::File, {}, {}, true};
    // Something else may have taken the name between the two looks.
    if (const DWORD type = GetFileType(file); type != FILE_TYPE_DISK) {
        place = Refused(type == FILE_TYPE_PIPE ? "a pipe, not a regular file" : "a device, not a regular file");
    } else {
        place.head.resize(headLimit);
        qsizetype got = 0;
        while (got < headLimit) {
            DWORD n = 0;
            // A failed read leaves n at 0, so the loop ends with readable false; the end of the
            // file also gives 0, but readable stays true. With a limit of 16 and a 5-byte file,
            // the reads give 5 and then 0, and head is cut to 5 bytes.
            if (!ReadFile(file, place.head.data() + got, DWORD(headLimit - got), &n, nullptr))
                place.readable = false;
            if (n == 0)
                break;
            got += n;
        }
        place.head.truncate(got);
    }
    CloseHandle(file);
    return place;
}

bool SameFile(const QByteArray &a, const QByteArray &b)
{
    // The volume and the file's index name one file, whatever path or link leads to it.
    const auto identity = [](const QByteArray &path) -> std::optional<std::pair<DWORD, quint64>> {
        const QString name = QString::fromUtf8(path);
        // Access 0 asks for the file's identity without the right to read its content, and the
        // backup flag lets a folder be opened as well.
        const HANDLE file = CreateFileW(reinterpret_cast<const wchar_t *>(name.utf16()), 0,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return std::nullopt;
        BY_HANDLE_FILE_INFORMATION info{};
        const bool known = GetFileInformationByHandle(file, &info);
        CloseHandle(file);
        if (!known)
            return std::nullopt;
        return std::pair{info.dwVolumeSerialNumber, (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    };
    const auto first = identity(a);
    // Two names that cannot be opened are not one file: an empty first answer gives false before b
    // is looked at.
    return first && first == identity(b);
}

void StdoutTakesBytes()
{
    // Text already buffered must leave under the old mode before the mode changes.
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

} // namespace kv717::cli
