#pragma once

// What the exchange tests of the link and of the window both check against: the model
// ids, the status texts as the user reads them, and the factory images.

#include "frame/Crc8.h"
#include "link/Frames.h"
#include "model/DeviceCatalogue.h"

#include <QByteArray>
#include <QString>

namespace kv717::test {

inline const QString ZC8 = QStringLiteral("KV717ZC8");
inline const QString ZH8 = QStringLiteral("KV717ZH8");
inline const QString Q8 = QStringLiteral("KV717Q8");
inline const QString Q2 = QStringLiteral("KV717Q2");
inline const QString LD = QStringLiteral("KV717LD");
inline const QString LM = QStringLiteral("KV717LM");

inline const QString PortOpened = QStringLiteral("Порт открыт");
inline const QString DataReceived = QStringLiteral("Данные получены");
inline const QString Checking = QStringLiteral("Проверка данных");
inline const QString NoAnswer = QStringLiteral("Нет связи, проверьте соединение или тип прибора");
inline const QString ShortReadDone = QStringLiteral("Настройки прочитаны.");
inline const QString WriteDone = QStringLiteral("Настройки записаны");
inline const QString WriteDiffered = QStringLiteral("Принято с ошибками");

/// The status text of a read that carried the device's version.
inline QString LongReadDone(int version) { return QStringLiteral("Настройки прочитаны, версия прибора - %1").arg(version); }
/// The status text of the second or third transmission.
inline QString AttemptText(int transmission) { return QStringLiteral("Попытка %1").arg(transmission); }

/// The default image of a model as bytes.
inline QByteArray FactoryImage(const QString &id)
{
    const auto image = FindModel(id)->defaultImage;
    return QByteArray(reinterpret_cast<const char *>(image.data()), qsizetype(image.size()));
}

/// A valid reply of the given form around an image.
inline QByteArray ReplyInForm(ReplyForm form, const QByteArray &image, int kind = 0, int version = 0)
{
    QByteArray reply;
    reply.append(char(frame::StartByte)).append(char(frame::ReplyLetter));
    if (form == ReplyForm::Long)
        reply.append(char(kind)).append(char(version));
    reply.append(image);
    reply.append(char(Crc8Of(reinterpret_cast<const quint8 *>(reply.constData()), int(reply.size()))));
    return reply.append("\r\n");
}

/// A reply in the form that a device of this model sends.
inline QByteArray ReplyOf(const QString &id, const QByteArray &image, int kind = 0, int version = 0)
{
    return ReplyInForm(FindModel(id)->replyForm, image, kind, version);
}

} // namespace kv717::test
