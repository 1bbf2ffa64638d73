// The Secret Service (GNOME Keyring, KWallet) through its own tool, secret-tool:
// the password goes through a pipe, never on a command line.

#include "platform/SecretStore.h"

#include <QProcess>
#include <QStandardPaths>

namespace kv717 {
namespace {

constexpr int WaitMs = 10000;

QString Tool() { return QStandardPaths::findExecutable(QStringLiteral("secret-tool")); }

QStringList Attributes(const QString &key) { return {QStringLiteral("application"), QStringLiteral("progkv717"), QStringLiteral("server"), key}; }

/// Runs the tool with input on its standard input; the output when it succeeded.
std::optional<QByteArray> Run(const QStringList &arguments, const QByteArray &input = {})
{
    const QString tool = Tool();
    if (tool.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForStarted(WaitMs))
        return std::nullopt;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(WaitMs)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

} // namespace

bool SecretStoreAvailable()
{
    // The service is reached over the session's bus; without one there is no store.
    return !Tool().isEmpty() && !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

std::optional<QString> ReadSecret(const QString &key)
{
    if (!SecretStoreAvailable())
        return std::nullopt;
    const std::optional<QByteArray> found = Run(QStringList{QStringLiteral("lookup")} + Attributes(key));
    if (!found || found->isEmpty())
        return std::nullopt;
    return QString::fromUtf8(*found);
}

std::optional<QString> StoreSecret(const QString &key, const QString &label, const QString &secret)
{
    if (!SecretStoreAvailable())
        return QStringLiteral("This system has no password store (the Secret Service and secret-tool).");
    if (!Run(QStringList{QStringLiteral("store"), QStringLiteral("--label=") + label} + Attributes(key), secret.toUtf8()))
        return QStringLiteral("The password store did not take the password.");
    return std::nullopt;
}

void ForgetSecret(const QString &key)
{
    if (SecretStoreAvailable())
        Run(QStringList{QStringLiteral("clear")} + Attributes(key));
}

} // namespace kv717
