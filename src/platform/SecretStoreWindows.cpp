// The Windows Credential Manager: one generic credential a server, the user's own.

#include "platform/SecretStore.h"

#include <windows.h>
#include <wincred.h>

namespace kv717 {
namespace {

// Reading, storing and forgetting must all build the name here: key "a" becomes "progkv717/a".
// Changing the prefix would leave passwords already kept out of reach.
std::wstring Target(const QString &key) { return (QStringLiteral("progkv717/") + key).toStdWString(); }

} // namespace

bool SecretStoreAvailable() { return true; }

std::optional<QString> ReadSecret(const QString &key)
{
    const std::wstring target = Target(key);
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential))
        return std::nullopt;
    // The blob is counted bytes without a terminator, so its size must be passed. The text is
    // copied out before CredFree releases the memory it lies in.
    const QString secret = QString::fromUtf8(reinterpret_cast<const char *>(credential->CredentialBlob),
                                             qsizetype(credential->CredentialBlobSize));
    CredFree(credential);
    return secret;
}

std::optional<QString> StoreSecret(const QString &key, const QString &label, const QString &secret)
{
    // The credential holds only pointers into these three locals, which must live until CredWriteW
    // returns.
    std::wstring target = Target(key);
    std::wstring comment = label.toStdWString();
    QByteArray blob = secret.toUtf8();
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.Comment = comment.data();
    credential.CredentialBlobSize = DWORD(blob.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
    // Kept across log-ons of this user, on this computer only.
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    // An entry already under this name is overwritten.
    if (!CredWriteW(&credential, 0))
        return QStringLiteral("The Windows Credential Manager did not take the password (error %1).").arg(GetLastError());
    return std::nullopt;
}

void ForgetSecret(const QString &key)
{
    const std::wstring target = Target(key);
    // The result is dropped, so a key with nothing kept passes silently.
    CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0);
}

} // namespace kv717
