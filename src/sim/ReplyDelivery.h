#pragma once

#include <QByteArray>
#include <QObject>

namespace kv717 {

/// How the simulated line hands a reply over: whole or in pieces, with bytes
/// behind it, or cut off by the line going down.
struct DeliveryShape {
    int pieceBytes = 0;        ///< deliveries of this many bytes; 0: the reply at once
    int gapMs = 0;             ///< pause between two pieces
    QByteArray trailing;       ///< bytes sent after the reply's CR LF
    int trailingAfterMs = 0;   ///< 0: the trailing bytes go with the reply's last piece
    int hangUpAfter = -1;      ///< the line goes down after this many bytes of a reply; -1: never
};

/// Sends replies over time in the shape asked for.
class ReplyDelivery : public QObject {
    Q_OBJECT
public:
    explicit ReplyDelivery(const DeliveryShape &shape, QObject *parent = nullptr);

    /// Sends reply, starting now.
    void send(const QByteArray &reply);

signals:
    /// Bytes to put on the line now.
    void bytes(const QByteArray &bytes);
    /// The line goes down, in the middle of a reply.
    void hangUp();

private:
    void at(int ms, const QByteArray &piece);

    DeliveryShape m_shape;
};

} // namespace kv717
