#pragma once

// The known-good configuration files, one per catalogue model, holding its
// factory settings. They were written without the program (see golden/README.md),
// so they can judge its reader and writer.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace kv717::test {

/// Where the golden file of the model with this id lies.
inline QString GoldenFilePath(const QString &id)
{
    return QStringLiteral(PROGKV717_GOLDEN_DIR "/%1.cf8").arg(id);
}

/// The golden file of the model with this id; empty when there is none.
inline QByteArray GoldenFile(const QString &id)
{
    QFile file(GoldenFilePath(id));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace kv717::test
