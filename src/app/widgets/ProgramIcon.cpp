#include "app/widgets/ProgramIcon.h"

#include <QBuffer>
#include <QPainter>
#include <QtEndian>
#include <QPixmap>

namespace kv717app {
namespace {

/// The drawing's own size; the pictures are scaled from it.
constexpr int DesignSize = 64;
constexpr int PictureSizes[] = {16, 32, 64, 128};
// The sizes Windows picks from: lists, the taskbar, tiles.
constexpr int IconFileSizes[] = {16, 24, 32, 48, 64, 256};
constexpr quint32 IconHeaderBytes = 6;
constexpr quint32 IconEntryBytes = 16;

template <class T>
void Put(QByteArray &out, T value)
{
    const T little = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&little), sizeof little);
}

QPixmap Draw(int size)
{
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(qreal(size) / DesignSize, qreal(size) / DesignSize);

    painter.setPen(QPen(QColor(0x4a, 0x4a, 0x4a), 2));
    painter.setBrush(QColor(0xe8, 0xe4, 0xd8));
    painter.drawRoundedRect(QRectF(6, 10, 52, 44), 6, 6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2f, 0x4f, 0x4f));
    painter.drawRoundedRect(QRectF(12, 16, 40, 12), 2, 2);

    QFont font(QStringLiteral("sans-serif"));
    font.setPixelSize(9);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0x9f, 0xe8, 0x9f));
    painter.drawText(QRectF(12, 16, 40, 12), Qt::AlignCenter, QStringLiteral("KV-717"));

    painter.setPen(Qt::NoPen);
    for (const auto &[y, colour] : {std::pair{38, QColor(0xc0, 0x39, 0x2b)}, std::pair{47, QColor(0x27, 0xae, 0x60)}}) {
        painter.setBrush(colour);
        for (int x = 14; x <= 50; x += 12)
            painter.drawEllipse(QPointF(x, y), 3, 3);
    }
    return picture;
}

} // namespace

QIcon ProgramIcon()
{
    // Drawn on each call (start-up and the About box): pictures kept past the
    // application object would outlive what they need.
    QIcon drawn;
    for (int size : PictureSizes)
        drawn.addPixmap(Draw(size));
    return drawn;
}

QByteArray ProgramIconFile()
{
    QList<QByteArray> pictures;
    for (int size : IconFileSizes) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        Draw(size).save(&buffer, "PNG");
        pictures << buffer.data();
    }
    QByteArray out;
    Put<quint16>(out, 0);  // reserved
    Put<quint16>(out, 1);  // an icon, not a cursor
    Put<quint16>(out, quint16(pictures.size()));
    quint32 offset = IconHeaderBytes + IconEntryBytes * quint32(pictures.size());
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        // The width and height are one byte each: 256 is written as 0.
        const auto side = char(IconFileSizes[i] % 256);
        out.append(side).append(side).append(char(0)).append(char(0));
        Put<quint16>(out, 1);   // colour planes
        Put<quint16>(out, 32);  // bits per pixel
        Put<quint32>(out, quint32(pictures[i].size()));
        Put<quint32>(out, offset);
        offset += quint32(pictures[i].size());
    }
    for (const QByteArray &picture : pictures)
        out += picture;
    return out;
}

} // namespace kv717app
