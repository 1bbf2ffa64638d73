#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kv717app {

/// What the window's command line asks for.
struct WindowArguments {
    /// Set when the program ends here without a window: 0 after --help or --version,
    /// 2 after a usage error.
    std::optional<int> exitCode;
    /// For stdout (help, version) and stderr (the usage error).
    QString out;
    QString err;
    /// The configuration files named, in order; the window opens the first.
    QStringList files;
};

/// Parses the arguments (the program first). Any argument beginning with '-' other
/// than the help and version options is a usage error; "--" ends the options, so a
/// file whose name begins with '-' can still be named.
WindowArguments ParseWindowArguments(const QStringList &arguments);

} // namespace kv717app
