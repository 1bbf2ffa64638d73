/*
 * Turns a reply into timed signals: pieces with gaps, then trailing bytes or a hang-up. send()
 * sets up all its timers in one go and returns before the first of them fires.
 */
#include "sim/ReplyDelivery.h"

#include <QTimer>

namespace kv717 {
namespace {

// Lets the last bytes before a hang-up reach the other end before the line drops.
constexpr int HangUpAfterMs = 100;

} // namespace

ReplyDelivery::ReplyDelivery(const DeliveryShape &shape, QObject *parent) : QObject(parent), m_shape(shape) {}

void ReplyDelivery::at(int ms, const QByteArray &piece)
{
    QTimer::singleShot(ms, Qt::PreciseTimer, this, [this, piece] { emit bytes(piece); });
}

void ReplyDelivery::send(const QByteArray &reply)
{
    // A limit equal to the reply's size cuts nothing: 10 lets a 10-byte reply through whole.
    const bool cut = m_shape.hangUpAfter >= 0 && m_shape.hangUpAfter < reply.size();
    QByteArray rest = cut ? reply.left(m_shape.hangUpAfter) : reply;
    if (!cut && m_shape.trailingAfterMs == 0)
        rest += m_shape.trailing;
    const qsizetype pieceBytes = m_shape.pieceBytes > 0 ? m_shape.pieceBytes : qMax<qsizetype>(1, rest.size());
    int ms = 0;
    for (qsizetype from = 0; from < rest.size(); from += pieceBytes) {
        at(ms, rest.mid(from, pieceBytes));
        // No gap follows the last piece: 10 bytes in fours with a gap of 50 leave at 0, 50 and 100
        // ms.
        if (from + pieceBytes < rest.size())
            ms += m_shape.gapMs;
    }
    if (cut) {
        QTimer::singleShot(ms + HangUpAfterMs, Qt::PreciseTimer, this, [this] { emit hangUp(); });
        return;
    }
    if (m_shape.trailingAfterMs > 0 && !m_shape.trailing.isEmpty())
        at(ms + m_shape.trailingAfterMs, m_shape.trailing);
}

} // namespace kv717
