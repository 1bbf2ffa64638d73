#pragma once

// Reads a fuzz input as a script: small numbers and byte runs taken in turn,
// zeros once the input is used up.

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace kv717::fuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    bool empty() const { return m_at >= m_size; }
    /// The next byte, 0 when none is left.
    quint8 byte() { return empty() ? 0 : m_data[m_at++]; }
    /// A number from 0 to count - 1.
    int pick(int count) { return byte() % count; }
    /// Up to count of the next bytes.
    QByteArray bytes(qsizetype count)
    {
        const qsizetype taken = qMin<qsizetype>(count, qsizetype(m_size - m_at));
        const QByteArray run(reinterpret_cast<const char *>(m_data + m_at), taken);
        m_at += size_t(taken);
        return run;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

} // namespace kv717::fuzz
