// The object card block over any bytes: a dropped block says why in both
// languages and leaves no card; a block that is taken holds only values the
// card allows and writes back as a block that reads as the same card.
// Half the inputs get a sound check line, so the lines behind it are reached.

#include "CardBlocks.h"
#include "Require.h"

#include "model/ObjectCard.h"

using namespace kv717;
using kv717::fuzz::Require;
using kv717::test::SealedCardBlock;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QByteArray bytes = data[0] % 2 ? SealedCardBlock(rest) : rest;

    const CardBlockReading reading = ReadCardBlock(bytes);
    Require(reading.damage.isEmpty() == reading.damageRussian.isEmpty(), "damage is told in both languages");
    if (!reading.damage.isEmpty()) {
        Require(reading.card.IsEmpty(), "a dropped block leaves no card");
        return 0;
    }
    const ObjectCard &card = reading.card;
    for (CardField field : CardFields)
        Require(!CardFieldProblem(field, card.Field(field)), "a field holds what a field may");
    for (auto zone = card.zoneNames.cbegin(); zone != card.zoneNames.cend(); ++zone) {
        Require(zone.key() >= FirstZoneNumber && zone.key() <= LastZoneNumber, "a zone number in range");
        Require(!zone.value().isEmpty() && !ZoneNameProblem(zone.value()), "a zone name a zone may have");
    }

    const QByteArray block = CardBlock(card);
    Require(block.size() <= MaxCardBlockSize, "the block fits its bound");
    Require(block.isEmpty() == card.IsEmpty(), "only an empty card has no block");
    const CardBlockReading again = ReadCardBlock(block);
    Require(again.damage.isEmpty() && again.card == card, "the written block reads as the same card");
    Require(CardBlock(again.card) == block, "written back byte for byte");
    return 0;
}
