#pragma once

// The reply rule written out again, apart from the product's code, so the fuzz
// targets judge the product against something it did not compute itself.

#include <QByteArray>
#include <QString>

namespace kv717::fuzz {

/// Bit by bit: reflected CRC-8, polynomial 0x1D (0xB8 reflected), initial 0, no final XOR.
inline quint8 BitwiseCrc8(const char *bytes, qsizetype count)
{
    quint8 crc = 0;
    for (qsizetype i = 0; i < count; ++i) {
        crc ^= quint8(bytes[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint8((crc >> 1) ^ 0xB8) : quint8(crc >> 1);
    }
    return crc;
}

/// The image size of each model as the device documentation lists it.
inline int ImageSizeOf(const QString &id)
{
    if (id == QLatin1String("KV717ZC8"))
        return 167;
    if (id == QLatin1String("KV717LD") || id == QLatin1String("KV717LM"))
        return 10;
    return 23;
}

/// Transmitters answer without kind and version.
inline bool AnswersShort(const QString &id) { return id == QLatin1String("KV717LD") || id == QLatin1String("KV717LM"); }

/// Exactly one valid reply of the form a device of this model sends.
inline bool IsValidReply(const QByteArray &bytes, const QString &id)
{
    const qsizetype length = ImageSizeOf(id) + (AnswersShort(id) ? 5 : 7);
    return bytes.size() == length && quint8(bytes[0]) == 0x7E && quint8(bytes[1]) == 0x44
           && BitwiseCrc8(bytes.constData(), length - 3) == quint8(bytes[length - 3])
           && bytes[length - 2] == '\r' && bytes[length - 1] == '\n';
}

/// Where the image starts in a reply of this model.
inline int ReplyImageAt(const QString &id) { return AnswersShort(id) ? 2 : 4; }

} // namespace kv717::fuzz
