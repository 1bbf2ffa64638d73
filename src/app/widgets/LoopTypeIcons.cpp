/*
 * Paints a small picture for each loop type code and hands it out as a pixmap or as a shared icon.
 * The code is an index into a table of drawing functions; LoopTypePixmap() runs the chosen one on
 * a transparent square, and LoopTypeIcon() keeps the results for all codes in one array, filled at
 * the first request and emptied when the application ends. The drawing functions count on a 16 by
 * 16 area with its origin at the top left, and set their own pens and brushes.
 */
#include "app/widgets/LoopTypeIcons.h"

#include "model/EventCatalogue.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <array>
#include <functional>

namespace kv717app {
namespace {

using Painter = std::function<void(QPainter &)>;

void DrawOff(QPainter &p)
{
    p.setPen(QPen(QColor(110, 110, 110), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2, 2, 12, 12));
    // The slash ends about 5 from the centre (8, 8), inside the circle's radius of 6, so its ends
    // do not stick out.
    p.drawLine(QPointF(4.5, 11.5), QPointF(11.5, 4.5));
}

void DrawWarningTriangle(QPainter &p, const QColor &fill)
{
    p.setPen(QPen(fill.darker(140), 1));
    p.setBrush(fill);
    p.drawPolygon(QPolygonF({QPointF(8, 1), QPointF(15, 14.5), QPointF(1, 14.5)}));
    p.setPen(QPen(Qt::white, 2));
    // The pen's square cap adds 1 at each end: the bar covers 4.5 to 11 and the dot below it 11.5
    // to 13.5, which keeps the two apart.
    p.drawLine(QPointF(8, 5.5), QPointF(8, 10));
    p.drawPoint(QPointF(8, 12.5));
}

void DrawAlarm(QPainter &p) { DrawWarningTriangle(p, QColor(220, 30, 30)); }

void DrawSilentAlarm(QPainter &p)
{
    // A speaker crossed out: the alarm that makes no sound.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 20, 90));
    p.drawPolygon(QPolygonF({QPointF(1, 6), QPointF(4, 6), QPointF(8, 2), QPointF(8, 14), QPointF(4, 10),
                             QPointF(1, 10)}));
    p.setPen(QPen(QColor(150, 20, 90), 2));
    p.drawLine(QPointF(10, 5), QPointF(15, 11));
    p.drawLine(QPointF(15, 5), QPointF(10, 11));
}

void DrawFire(QPainter &p)
{
    // Both paths end on the point they start from, so they need no closing line. The core is
    // painted second, or the flame would cover it.
    QPainterPath flame;
    flame.moveTo(8, 1);
    flame.cubicTo(11, 5, 14, 8, 13, 11);
    flame.cubicTo(12.5, 14, 10, 15, 8, 15);
    flame.cubicTo(6, 15, 3.5, 14, 3, 11);
    flame.cubicTo(2.5, 8, 6, 6, 8, 1);
    p.setPen(QPen(QColor(180, 40, 0), 1));
    p.setBrush(QColor(255, 110, 0));
    p.drawPath(flame);
    QPainterPath core;
    core.moveTo(8, 7);
    core.cubicTo(10, 9, 11, 11, 10, 13);
    core.cubicTo(9.5, 14, 6.5, 14, 6, 13);
    core.cubicTo(5, 11, 7, 9, 8, 7);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 220, 40));
    p.drawPath(core);
}

void DrawService(QPainter &p)
{
    // A gear: eight teeth around a ring.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 90, 200));
    p.translate(8, 8);
    // The turns add up: eight of 45 degrees bring the axes back to where they began. Each tooth
    // reaches from 3.5 to 7.5 off the centre, and the disc of radius 5 drawn afterwards hides the
    // inner ends.
    for (int tooth = 0; tooth < 8; ++tooth) {
        p.drawRect(QRectF(-1.5, -7.5, 3, 4));
        p.rotate(45);
    }
    p.drawEllipse(QPointF(0, 0), 5, 5);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(0, 0), 2, 2);
    // Clears the whole transform, not just the shift and turns made here, so a painter that came
    // in scaled would lose its scale.
    p.resetTransform();
}

void DrawGuard(QPainter &p)
{
    QPainterPath shield;
    shield.moveTo(8, 1);
    shield.lineTo(14, 3);
    shield.cubicTo(14, 9, 12, 13, 8, 15);
    shield.cubicTo(4, 13, 2, 9, 2, 3);
    shield.closeSubpath();
    p.setPen(QPen(QColor(0, 90, 30), 1));
    p.setBrush(QColor(30, 160, 60));
    p.drawPath(shield);
    p.setPen(QPen(Qt::white, 1.6));
    p.drawPolyline(QPolygonF({QPointF(5, 8), QPointF(7.5, 10.5), QPointF(11, 5.5)}));
}

void DrawInternal(QPainter &p)
{
    // A house: the loop guards the inside.
    p.setPen(QPen(QColor(60, 60, 140), 1));
    p.setBrush(QColor(120, 130, 220));
    p.drawPolygon(QPolygonF({QPointF(8, 1), QPointF(15, 8), QPointF(1, 8)}));
    p.drawRect(QRectF(3, 8, 10, 7));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(7, 10, 3, 5));
}

void DrawDoor(QPainter &p)
{
    p.setPen(QPen(QColor(90, 50, 10), 1));
    p.setBrush(QColor(170, 110, 50));
    p.drawRect(QRectF(3.5, 0.5, 9, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 220, 80));
    p.drawEllipse(QPointF(10.5, 8.5), 1.3, 1.3);
}

// The order is the type code: entry 3 draws code 3. A count raised without a new entry still
// compiles, but leaves an empty function at the end that throws when called.
const std::array<Painter, kv717::LoopTypeCount> Painters = {DrawOff,     DrawAlarm, DrawSilentAlarm, DrawFire,
                                                            DrawService, DrawGuard, DrawInternal,    DrawDoor};

/// The icons of the type boxes, drawn once and shared by every item: a fresh icon per
/// item would have its pictures cached anew at each paint, and the boxes are refilled
/// at every refresh.
std::array<QIcon, kv717::LoopTypeCount> &SharedIcons()
{
    static std::array<QIcon, kv717::LoopTypeCount> icons;
    return icons;
}

} // namespace

QPixmap LoopTypePixmap(int typeCode)
{
    if (typeCode < 0 || typeCode >= kv717::LoopTypeCount)
        return {};
    QPixmap pixmap(LoopTypeIconSize, LoopTypeIconSize);
    // A new pixmap holds undefined pixels; without this fill they would show around the shape.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    Painters[typeCode](painter);
    return pixmap;
}

QIcon LoopTypeIcon(int typeCode)
{
    if (typeCode < 0 || typeCode >= kv717::LoopTypeCount)
        return {};
    std::array<QIcon, kv717::LoopTypeCount> &icons = SharedIcons();
    // The first icon answers for the whole array, as all are filled in one go. After the clean-up
    // below it is null again, so a later application in the same process draws its own set.
    if (icons.front().isNull()) {
        for (int code = 0; code < kv717::LoopTypeCount; ++code)
            icons[std::size_t(code)] = QIcon(LoopTypePixmap(code));
        // Pictures may not outlive the application that drew them.
        qAddPostRoutine([] { SharedIcons().fill(QIcon()); });
    }
    return icons[std::size_t(typeCode)];
}

} // namespace kv717app
