#include "documents/ConfigFile.h"

#include "documents/Cp1251.h"
#include "frame/Crc8.h"
#include "frame/FrameLayout.h"
#include "model/DeviceCatalogue.h"
#include "platform/PrivateFiles.h"
#include "platform/SaveWhole.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>


#include <algorithm>
#include <array>

namespace kv717 {
namespace {

const QString ReadErrorCaption = QStringLiteral("Ошибка чтения файла");

// Each message's detail says what to do; ReadConfigFile puts the file's whole path before it.
UserMessage BadFormat()
{
    return {QStringLiteral("Неверный формат файла"), QStringLiteral("Ошибка"), MessageIcon::Error,
            QStringLiteral("Это не файл конфигурации KV-717. Выберите файл .cf8, сохранённый программатором.")};
}

UserMessage Damaged()
{
    return {QStringLiteral("Файл поврежден"), ReadErrorCaption, MessageIcon::Error,
            QStringLiteral("Файл обрезан или испорчен: не сходится размер или контрольная сумма. "
                           "Возьмите другую копию или запись журнала.")};
}

UserMessage NotReadable(const QString &reason)
{
    return {QStringLiteral("Файл не найден"), ReadErrorCaption, MessageIcon::Error, reason};
}

UserMessage Unsupported(const QString &id)
{
    return {QStringLiteral("Устройство \"%1\"\r\nне поддерживается").arg(id), ReadErrorCaption, MessageIcon::Error,
            QStringLiteral("Файл другой модели, которой эта программа не знает.")};
}

/// The configuration loaded, the card did not: what the window says, under the file's whole path.
UserMessage CardDropped(const QString &damage)
{
    return {QStringLiteral("Настройки загружены, но карточка объекта в файле испорчена и не загружена."),
            QStringLiteral("Карточка объекта"), MessageIcon::Warning,
            QStringLiteral("Причина: %1. Прежние байты файла сохранятся в журнале, когда файл будет сохранён.")
                .arg(damage)};
}

/// The file's whole path above the detail of a message.
void PutFileAbove(std::optional<UserMessage> &message, const QString &fileName)
{
    if (message && !fileName.isEmpty())
        message->detail = QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath()) + QLatin1Char('\n')
                          + message->detail;
}

/// The file's whole path above what to do, as the message's detail.
ConfigFileReadResult NamingFile(ConfigFileReadResult result, const QString &fileName)
{
    PutFileAbove(result.message, fileName);
    PutFileAbove(result.cardWarning, fileName);
    return result;
}

ConfigFileReadResult Refused(UserMessage message)
{
    ConfigFileReadResult result;
    result.message = std::move(message);
    return result;
}

// Blanks, zero bytes and control characters around the id do not count.
QByteArray TrimmedId(const QByteArray &field)
{
    auto isPadding = [](char c) { return quint8(c) <= 0x20; };
    qsizetype first = 0;
    qsizetype last = field.size();
    while (first < last && isPadding(field[first]))
        ++first;
    while (last > first && isPadding(field[last - 1]))
        --last;
    return field.mid(first, last - first);
}

} // namespace

QByteArray ConfigFileBytes(const ProgramState &state)
{
    return ConfigFileBytes(state.CurrentDevice, state.ConfigImage(), state.ImageSize, state.Card);
}

QByteArray ConfigFileBytes(const QString &modelId, const quint8 *image, int size, const ObjectCard &card)
{
    size = std::clamp(size, 0, layout::MaxImageSize);
    const QByteArray id = ToCp1251(modelId).left(cf8::FieldLength);
    QByteArray bytes;
    bytes.append(cf8::Signature);
    bytes.append(cf8::Family);
    bytes.append(cf8::FieldLength - int(qstrlen(cf8::Family)), ' ');
    bytes.append(id);
    bytes.append(cf8::FieldLength - id.size(), ' ');
    bytes.append(cf8::SizeOffset - cf8::ZeroFillOffset, '\0');
    bytes.append(char(quint8(size)));

    std::array<quint8, layout::FrameBufferSize> frame{};
    frame[0] = frame::StartByte;
    frame[1] = frame::ReplyLetter;
    std::copy_n(image, size, frame.begin() + layout::ImageInFrame);
    Crc8(frame.data(), layout::ImageInFrame + size);
    bytes.append(reinterpret_cast<const char *>(frame.data()), cf8::StoredFrameLength(size));
    bytes.append(CardBlock(card));
    return bytes;
}

std::optional<FileFailure> WriteConfigFile(const QString &fileName, const ProgramState &state)
{
    return SaveWhole(fileName, ConfigFileBytes(state));
}

namespace {

QString FolderReason() { return QStringLiteral("Это папка, а не файл. Выберите файл конфигурации .cf8 в ней."); }

} // namespace

QString UnreadableFileReason(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QString unreadable = QStringLiteral("Файл не читается. Проверьте носитель или скопируйте файл заново.");
    if (fileName.isEmpty())
        return unreadable;
    if (info.isDir())
        return FolderReason();
    if (!info.exists())
        return QStringLiteral("Такого файла нет. Проверьте имя и папку.");
    // The rights this program runs with, which are what the open used.
    if (!MayRead(NativePath(fileName)))
        return QStringLiteral("Нет прав на чтение файла. Проверьте права (ls -l) или скопируйте файл к себе.");
    return unreadable;
}

ConfigFileReadResult ReadConfigFile(const QString &fileName, ProgramState &state)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ConfigFileReadResult result;
        result.openError = UnreadableFileReason(fileName);
        return result;
    }
    return ReadConfigFile(file, state);
}

ConfigFileReadResult ReadConfigFile(QIODevice &file, ProgramState &state)
{
    const auto *named = qobject_cast<const QFile *>(&file);
    const QString fileName = named ? named->fileName() : QString();
    // A folder opens, and only the read fails; a file opened by its handle has no name to look at.
    const std::optional<OpenedFile> opened = named && named->handle() >= 0 ? Inspect(named->handle()) : std::nullopt;
    const bool folder = opened && opened->folder;
    QByteArray content(cf8::ReadLimit, '\0');
    const qint64 got = file.read(content.data(), cf8::ReadLimit);
    if (got < 0) {
        file.close();
        return NamingFile(Refused(NotReadable(folder ? FolderReason() : UnreadableFileReason(fileName))), fileName);
    }
    content.truncate(got);
    // The card may run past the bytes that decide on the file; an endless one stops at the bound.
    if (got == cf8::ReadLimit)
        content += file.read(cf8::CardReadLimit - cf8::ReadLimit);
    file.close();
    return NamingFile(ReadConfigBytes(content, state), fileName);
}

ConfigFileReadResult ReadConfigBytes(const QByteArray &bytes, ProgramState &state)
{
    // A shorter file reads as if padded with zero bytes.
    const qsizetype got = std::min<qsizetype>(bytes.size(), cf8::ReadLimit);
    QByteArray content = bytes.left(got);
    content.append(cf8::ReadLimit - got, '\0');

    if (content.mid(cf8::FamilyOffset, cf8::FamilyCheckedLength) != QByteArray(cf8::Family))
        return Refused(BadFormat());

    const QByteArray id = TrimmedId(content.mid(cf8::ModelIdOffset, cf8::FieldLength));
    const int modelIndex = CatalogueIndexOf(FromCp1251(id));
    if (modelIndex < 0) {
        const qsizetype zero = id.indexOf('\0');
        return Refused(Unsupported(FromCp1251(zero < 0 ? id : id.left(zero))));
    }
    const DeviceModel &model = DeviceCatalogue()[modelIndex];

    // Any size but the model's own would load a mixed image or run past the
    // buffers; every catalogue image fits them.
    const int size = quint8(content[cf8::SizeOffset]);
    if (size != model.imageSize)
        return Refused(Damaged());
    // A cut frame read as zero bytes could pass the check byte and load a blank image.
    if (got < cf8::FileLength(size))
        return Refused(Damaged());

    std::array<quint8, layout::FrameBufferSize> scratch{};
    const int frameLength = cf8::StoredFrameLength(size);
    std::copy_n(reinterpret_cast<const quint8 *>(content.constData()) + cf8::FrameOffset, frameLength,
                scratch.begin());
    // The check byte alone passes a zeroed frame (the CRC of zeros is 0) and some
    // shifted ones; every file ever written starts its frame with '~' and 'D'.
    if (scratch[0] != frame::StartByte || scratch[1] != frame::ReplyLetter)
        return Refused(Damaged());
    const int checked = frameLength - 1;
    if (Crc8Of(scratch.data(), checked) != scratch[checked])
        return Refused(Damaged());

    const CardBlockReading card = ReadCardBlock(bytes.mid(cf8::FileLength(size)));
    std::copy_n(scratch.begin(), frameLength, state.TxFrame.begin());
    state.Card = card.card;
    ConfigFileReadResult result;
    result.ok = true;
    result.modelIndex = modelIndex;
    if (!card.damage.isEmpty()) {
        result.cardWarning = CardDropped(card.damageRussian);
        result.cardDamage = card.damage;
    }
    return result;
}

} // namespace kv717
