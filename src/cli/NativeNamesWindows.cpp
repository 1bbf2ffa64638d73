#include "cli/NativeNames.h"

#include <QDir>
#include <QSaveFile>

#include <windows.h>
#include <shellapi.h>

// Windows gives the command line and every file name as UTF-16: names are taken
// from there whole, and the bytes that stand for them are UTF-8.

namespace kv717::cli {
namespace {

/// Ctrl+C and Ctrl+Break wait while a temporary file stands beside an output.
class InterruptsHeld {
public:
    InterruptsHeld() : m_held(SetConsoleCtrlHandler(nullptr, TRUE)) {}
    ~InterruptsHeld()
    {
        if (m_held)
            SetConsoleCtrlHandler(nullptr, FALSE);
    }
    InterruptsHeld(const InterruptsHeld &) = delete;
    InterruptsHeld &operator=(const InterruptsHeld &) = delete;

private:
    bool m_held;
};

} // namespace

QStringList ArgumentsOf(int argc, const char *const *argv)
{
    QStringList arguments;
    int count = 0;
    if (wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i)
            arguments << QString::fromWCharArray(wide[i]);
        LocalFree(wide);
        return arguments;
    }
    // The system's ANSI text is all there is then.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

QByteArray NativeName(const QString &name) { return name.toUtf8(); }

// Qt's own paths (the journal's, the library's) come with forward slashes.
QString ShownName(const QString &name) { return QDir::toNativeSeparators(name); }

bool OpenNative(QFile &file, const QString &name, QString &reason)
{
    file.setFileName(name);
    if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
        return false;
    }
    return true;
}

std::optional<QString> SaveNative(const QString &name, const QByteArray &bytes)
{
    // The new content goes into a file of its own beside the old one and takes its
    // name only when complete, so a failure leaves the old file as it was.
    const InterruptsHeld held;
    QSaveFile file(name);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace kv717::cli
