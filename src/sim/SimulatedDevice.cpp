#include "sim/SimulatedDevice.h"

#include "frame/Crc8.h"
#include "link/Frames.h"
#include "model/DeviceCatalogue.h"
#include "model/ImageLayout.h"

namespace kv717 {
namespace {

constexpr quint8 StrayByte = 0x00;
constexpr quint8 CrcGarbleMask = 0xFF;
constexpr quint8 ChangeMask = 0x01;

const quint8 *Bytes(QByteArrayView bytes) { return reinterpret_cast<const quint8 *>(bytes.data()); }

} // namespace

SimulatedDevice::SimulatedDevice(const DeviceModel &model, quint8 kind, quint8 version)
    : m_model(model)
    , m_kind(kind)
    , m_version(version)
    , m_image(reinterpret_cast<const char *>(model.defaultImage.data()), qsizetype(model.defaultImage.size()))
{
}

bool SimulatedDevice::setImage(const QByteArray &image)
{
    if (image.size() != m_model.imageSize)
        return false;
    m_image = image;
    return true;
}

void SimulatedDevice::setMisbehaviour(const Misbehaviour &misbehaviour) { m_misbehaviour = misbehaviour; }

QByteArray SimulatedDevice::BuildReply(const DeviceModel &model, quint8 kind, quint8 version,
                                       const QByteArray &image)
{
    QByteArray reply;
    reply.reserve(ReplyLength(model));
    reply.append(char(frame::StartByte)).append(char(frame::ReplyLetter));
    if (ReplyNamesDevice(model))
        reply.append(char(kind)).append(char(version));
    reply.append(image);
    // The checksum covers all bytes before it, the start byte included, so it is added after the
    // image.
    reply.append(char(Crc8Of(Bytes(reply), int(reply.size()))));
    reply.append(char(frame::Cr)).append(char(frame::Lf));
    return reply;
}

bool SimulatedDevice::isValidRequest(QByteArrayView frame) const
{
    const int length = frame::RequestLength(m_model.imageSize);
    // Read before the size is compared, so the frame needs at least two bytes; receive() passes
    // full-length candidates.
    const quint8 command = quint8(frame[1]);
    return frame.size() == length && quint8(frame[0]) == frame::StartByte
           && (command == frame::ReadCommand || command == frame::WriteCommand)
           && Crc8Of(Bytes(frame), length - 3) == quint8(frame[length - 3])
           && quint8(frame[length - 2]) == frame::Cr && quint8(frame[length - 1]) == frame::Lf;
}

QList<Answer> SimulatedDevice::receive(QByteArrayView bytes)
{
    m_pending.append(bytes);
    const int length = frame::RequestLength(m_model.imageSize);
    QList<Answer> answers;
    while (true) {
        const qsizetype start = m_pending.indexOf(char(frame::StartByte));
        if (start < 0) {
            m_pending.clear();
            break;
        }
        m_pending.remove(0, start);
        if (m_pending.size() < length)
            break;
        const QByteArrayView candidate(m_pending.constData(), length);
        if (isValidRequest(candidate)) {
            answers.append(answer(candidate));
            m_pending.remove(0, length);
        } else {
            // Drops just the start byte, because a real request may begin inside the rejected
            // bytes.
            m_pending.remove(0, 1);
        }
    }
    return answers;
}

QByteArray SimulatedDevice::ReplyImage() const
{
    // A valid frame of another length: the stored image cut or padded with zero bytes.
    if (m_misbehaviour.replyImageSize < 0)
        return m_image;
    // For a 100-byte image, 60 keeps the first 60 bytes and 120 adds 20 zero bytes.
    return m_image.left(m_misbehaviour.replyImageSize).leftJustified(m_misbehaviour.replyImageSize, '\0');
}

Answer SimulatedDevice::answer(QByteArrayView request)
{
    Answer result;
    result.command = quint8(request[1]);
    // A silent device behaves like one that is not there: it stores nothing either.
    ++m_requests;
    if (m_misbehaviour.silent || m_requests < m_misbehaviour.answerFrom)
        return result;
    if (result.command != frame::WriteCommand && m_toLose > 0) {
        --m_toLose;
        return result;
    }
    if (result.command == frame::WriteCommand) {
        m_toLose = m_misbehaviour.lostAfterWrite;
        m_image = request.sliced(layout::ImageInFrame, m_model.imageSize).toByteArray();
        for (int i = 0; i < qMin(m_misbehaviour.changedOnWrite, m_model.imageSize); ++i)
            m_image[i] = char(quint8(m_image[i]) ^ ChangeMask);
        if (m_misbehaviour.silentOnWrite)
            return result;
    }
    result.reply = BuildReply(m_model, m_kind, m_version, ReplyImage());
    if (m_misbehaviour.garbledReplies > 0) {
        --m_misbehaviour.garbledReplies;
        const int crcAt = int(result.reply.size()) - 3;
        result.reply[crcAt] = char(quint8(result.reply[crcAt]) ^ CrcGarbleMask);
    }
    if (m_misbehaviour.strayReplies > 0) {
        --m_misbehaviour.strayReplies;
        result.reply.prepend(char(StrayByte));
    }
    return result;
}

} // namespace kv717
