#pragma once

// Random object cards within the limits, made of the characters that trouble
// text formats: quotes, colons and ": ", backslashes before 'n', blanks at the
// ends, '#', line separators that are no line breaks, pairs of UTF-16 units.

#include "model/ObjectCard.h"
#include "model/Zones.h"

#include <QRandomGenerator>
#include <QStringList>

namespace kv717::test {

/// A value of at most maxLength UTF-16 units; line breaks only when allowed.
inline QString RandomCardValue(QRandomGenerator &random, int maxLength, bool lineBreaks)
{
    static const QStringList pieces = {
        QStringLiteral("Склад"), QStringLiteral("a"), QStringLiteral(" "), QStringLiteral(":"), QStringLiteral(": "),
        QStringLiteral("\""), QStringLiteral("'"), QStringLiteral("\\"), QStringLiteral("\\n"), QStringLiteral("n"),
        QStringLiteral("#"), QStringLiteral("→"), QString(QChar(0x2028)), QString(QChar(0x00A0)),
        QStringLiteral("😀"), QStringLiteral("[{"), QStringLiteral("ё"), QStringLiteral("\u0085")};
    // Now and then the longest value there is.
    const int length = random.bounded(4) == 0 ? maxLength : int(random.bounded(maxLength + 1));
    QString value;
    while (value.size() < length) {
        QString piece = lineBreaks && random.bounded(8) == 0 ? QStringLiteral("\n") : pieces[random.bounded(pieces.size())];
        if (value.size() + piece.size() > length)
            piece = QStringLiteral("z");
        value += piece;
    }
    return value;
}

/// A card with random fields (some empty) and names for a random part of the model's zones.
inline ObjectCard RandomCard(const DeviceModel &model, QRandomGenerator &random)
{
    ObjectCard card;
    for (CardField field : CardFields) {
        if (random.bounded(4) != 0)
            card.SetField(field, RandomCardValue(random, CardFieldMaxLength(field), CardFieldTakesLineBreaks(field)));
    }
    for (const Zone &zone : ZonesOf(model)) {
        if (random.bounded(3) == 0)
            card.SetZoneName(zone.number, RandomCardValue(random, ZoneNameMaxLength, false));
    }
    return card;
}

} // namespace kv717::test
