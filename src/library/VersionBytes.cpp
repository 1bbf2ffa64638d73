/*
 * Reads configuration files within a size limit, loads their bytes into a state and hashes either
 * the bytes or the device's part of the state.
 */
#include "library/VersionBytes.h"

#include "documents/ConfigFile.h"
#include "model/DeviceCatalogue.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace kv717 {

qsizetype MaxConfigurationBytes() { return cf8::CardReadLimit; }

std::optional<QByteArray> ReadConfigurationFile(const QString &path)
{
    // A pipe or a device in a library folder would hold the open or the read for ever.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The one byte past the limit lets LoadConfiguration tell a file that is too long from one
    // that just fits, without reading the rest.
    return file.read(MaxConfigurationBytes() + 1);
}

std::optional<ProgramState> LoadConfiguration(const QByteArray &bytes)
{
    if (bytes.size() > MaxConfigurationBytes())
        return std::nullopt;
    ProgramState state;
    const ConfigFileReadResult result = ReadConfigBytes(bytes, state);
    if (!result.ok)
        return std::nullopt;
    // The index is used only after a successful read. ImageSize must fit the model, as ImageHash
    // reads that many bytes of the image.
    const DeviceModel &model = DeviceCatalogue()[result.modelIndex];
    state.CurrentDevice = model.Id();
    state.ImageSize = model.imageSize;
    return state;
}

QString ContentHash(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString ImageHash(const ProgramState &state)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The model id goes in first, so equal images of two models hash differently; the newline
    // marks where the id ends.
    hash.addData(state.CurrentDevice.toUtf8() + '\n');
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(state.ConfigImage()), state.ImageSize));
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace kv717
