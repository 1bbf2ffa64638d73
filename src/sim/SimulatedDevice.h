#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QtGlobal>

namespace kv717 {

struct DeviceModel;

/// Faults a simulated device shows on request.
struct Misbehaviour {
    bool silent = false;       ///< answers no request at all
    int garbledReplies = 0;    ///< the first N replies carry a wrong CRC
    int strayReplies = 0;      ///< the first N replies are preceded by one stray byte
    int changedOnWrite = 0;    ///< every write is stored with its first N image bytes changed
    int answerFrom = 1;        ///< requests before the Nth get no answer (and store nothing)
    bool silentOnWrite = false;  ///< stores every write but never answers one, as when the echo is lost
    int lostAfterWrite = 0;    ///< the first N requests after each write get no answer, as when replies are lost
    int replyImageSize = -1;   ///< replies carry an image of this size instead of the model's; -1: the model's
};

/// What the device did with one request it recognised.
struct Answer {
    quint8 command = 0;  ///< the request's command byte ('R' or 'W')
    QByteArray reply;    ///< the bytes to send back; empty when the device stays silent
};

/// A device of one model on the line: it collects request frames from the bytes
/// it receives and answers each valid one as the real device does. Bytes that
/// form no valid request are skipped, so the device finds the next request even
/// after noise or a request of another length.
class SimulatedDevice {
public:
    /// A device holding the model's factory image; kind and version are the bytes
    /// of a long reply.
    SimulatedDevice(const DeviceModel &model, quint8 kind, quint8 version);

    /// The model the device is.
    const DeviceModel &model() const { return m_model; }
    /// The stored image.
    QByteArray image() const { return m_image; }
    /// Replaces the stored image; false (and nothing changes) when its size is not
    /// the model's image size.
    bool setImage(const QByteArray &image);
    /// Faults to show from now on.
    void setMisbehaviour(const Misbehaviour &misbehaviour);

    /// Takes bytes from the line and returns an answer for each valid request they
    /// complete, in order.
    QList<Answer> receive(QByteArrayView bytes);

    /// The reply frame that carries image; kind and version only in the long form.
    static QByteArray BuildReply(const DeviceModel &model, quint8 kind, quint8 version,
                                 const QByteArray &image);

private:
    bool isValidRequest(QByteArrayView frame) const;
    QByteArray ReplyImage() const;
    Answer answer(QByteArrayView request);

    const DeviceModel &m_model;
    quint8 m_kind;
    quint8 m_version;
    QByteArray m_image;
    QByteArray m_pending;
    Misbehaviour m_misbehaviour;
    int m_requests = 0;
    int m_toLose = 0;  // requests still to go unanswered after the last write
};

} // namespace kv717
