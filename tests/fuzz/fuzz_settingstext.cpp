// Settings text over any bytes, applied to a model's factory image and a card:
// a refused text changes nothing and says where and why; a taken one changes
// only what show then prints differently, and those lines alone, applied to
// the same start, give the same image and card again.

#include "FuzzInput.h"
#include "Require.h"

#include "model/CardSettings.h"
#include "model/DeviceCatalogue.h"
#include "model/ImageSettings.h"
#include "model/SettingsText.h"

#include <QSet>

using namespace kv717;
using kv717::fuzz::Require;
using kv717::fuzz::FuzzInput;

namespace {

quint8 *Bytes(QByteArray &image) { return reinterpret_cast<quint8 *>(image.data()); }

/// The lines show prints for the places where the two differ: a place's every
/// line, since a loop's type brings its default event unless the event is given.
QByteArray ChangedLines(const DeviceModel &model, QByteArray before, QByteArray after, const ObjectCard &beforeCard,
                        const ObjectCard &afterCard)
{
    QSet<QString> places;
    for (const SettingDifference &difference : CompareImages(model, Bytes(before), model, Bytes(after)).differences)
        places.insert(difference.second.place);
    QString text;
    for (const Setting &setting : DescribeImage(model, Bytes(after))) {
        if (places.contains(setting.place))
            text += SettingLine(setting) + QLatin1Char('\n');
    }
    for (const SettingDifference &difference : CompareCards(model, beforeCard, afterCard))
        text += SettingLine(difference.second) + QLatin1Char('\n');
    return text.toUtf8();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const auto catalogue = DeviceCatalogue();
    const DeviceModel &model = catalogue[input.pick(int(catalogue.size()))];
    const QByteArray text = input.bytes(qsizetype(size));

    const QByteArray factory(reinterpret_cast<const char *>(model.defaultImage.data()), model.imageSize);
    ObjectCard startCard;
    startCard.SetField(CardField::Name, QStringLiteral("Склад"));
    startCard.SetZoneName(3, QStringLiteral("Коридор"));

    QByteArray image = factory;
    ObjectCard card = startCard;
    if (const std::optional<SettingsTextError> error = ApplySettingsText(model, Bytes(image), card, text)) {
        Require(!error->problem.isEmpty(), "a refusal says why");
        Require(image == factory && card == startCard, "a refused text changes nothing");
        return 0;
    }

    const QByteArray lines = ChangedLines(model, factory, image, startCard, card);
    QByteArray again = factory;
    ObjectCard againCard = startCard;
    const std::optional<SettingsTextError> error = ApplySettingsText(model, Bytes(again), againCard, lines);
    if (error)
        qCritical("%s: %s: %s", qPrintable(error->where), qPrintable(error->problem), qPrintable(error->text));
    Require(!error, "show's lines are taken");
    Require(again == image, "show's lines give the same image");
    Require(againCard == card, "show's lines give the same card");
    return 0;
}
