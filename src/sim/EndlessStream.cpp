#include "sim/EndlessStream.h"

namespace kv717 {
namespace {

// 16 bytes every 16 ms: about the 960 bytes a second of the real line.
constexpr int ChunkBytes = 16;
constexpr int ChunkMs = 16;

} // namespace

EndlessStream::EndlessStream(std::optional<quint8> byte, QObject *parent)
    : QObject(parent), m_byte(byte), m_random(QRandomGenerator::securelySeeded())
{
    m_timer.setInterval(ChunkMs);
    connect(&m_timer, &QTimer::timeout, this, &EndlessStream::next);
}

void EndlessStream::start()
{
    if (!m_timer.isActive())
        m_timer.start();
}

void EndlessStream::next()
{
    QByteArray chunk(ChunkBytes, char(m_byte.value_or(0)));
    if (!m_byte) {
        for (char &b : chunk)
            b = char(m_random.bounded(256));
    }
    emit bytes(chunk);
}

} // namespace kv717
