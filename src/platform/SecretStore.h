#pragma once

// The system's own store of passwords: the Windows Credential Manager, the
// Secret Service on a Linux desktop. The program's settings never hold one.

#include <QString>

#include <optional>

namespace kv717 {

/// True when this system offers a store for passwords now.
bool SecretStoreAvailable();

/// The password kept under key; empty when none is kept or there is no store.
std::optional<QString> ReadSecret(const QString &key);

/// Keeps secret under key, label naming it for the user in the store's own window.
/// Returns why it could not (English).
std::optional<QString> StoreSecret(const QString &key, const QString &label, const QString &secret);

/// Takes the password kept under key out of the store; nothing kept is no failure.
void ForgetSecret(const QString &key);

} // namespace kv717
