#pragma once

// What the command-line tests share: running progkv717-cli and building and
// reading the files it works on.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

namespace kv717::test {

/// Text the program wrote to a console stream, with LF line ends: Windows' text
/// mode ends each line with CR LF.
inline QString ConsoleText(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
#ifdef Q_OS_WIN
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
#endif
    return text;
}

/// How one run of progkv717-cli ended.
struct CliRun {
    int exitCode = -1;  ///< -1 when it did not finish normally within the time allowed
    QByteArray out;
    QByteArray err;
    /// stdout as text.
    QString outText() const { return ConsoleText(out); }
    /// stderr as text.
    QString errText() const { return ConsoleText(err); }
};

/// Runs progkv717-cli with arguments (in the test's own environment unless another
/// is given) and waits for it.
inline CliRun Cli(const QStringList &arguments,
                  const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(PROGKV717_CLI), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

/// Runs progkv717-cli with arguments of any bytes: the toolkit would pass only UTF-8,
/// so a shell rebuilds each argument from its octal escapes.
inline CliRun CliBytes(const QList<QByteArray> &arguments)
{
    QString script = QStringLiteral("exec \"$0\"");
    QStringList escaped{QStringLiteral(PROGKV717_CLI)};
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        script += QStringLiteral(" \"$(printf '%b' \"$%1\")\"").arg(i + 1);
        QString octal;
        for (char c : arguments.at(i))
            octal += QStringLiteral("\\0%1").arg(quint8(c), 3, 8, QLatin1Char('0'));
        escaped << octal;
    }
    QProcess process;
    process.start(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), script} + escaped);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

/// The whole content of a file named by the system's own bytes; empty when it cannot be read.
inline QByteArray ReadNative(const QByteArray &path)
{
    QByteArray content;
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return content;
    char chunk[4096];
    for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;)
        content.append(chunk, got);
    ::close(fd);
    return content;
}

/// Bytes written as hex pairs separated by blanks.
inline QByteArray Hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

/// The 146-byte header of a configuration file for model id with image size size.
inline QByteArray Header(const QByteArray &id, int size)
{
    return QByteArray("cf8 (Merovata Configuration Hex)") + "KV717" + QByteArray(27, ' ') + id
           + QByteArray(32 - id.size(), ' ') + QByteArray(49, '\0') + char(size);
}

/// The whole content of a file; empty when it cannot be read.
inline QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Writes a fixture file; a fixture that cannot be written ends the test program.
inline void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture");
}

} // namespace kv717::test
