#include "model/DeviceCatalogue.h"

#include <QStringList>

#include <array>

namespace kv717 {
namespace {

constexpr std::array<quint8, 23> EightLoopDefault = {
    8, 5, 45, 0, 7, 23, 19, 6, 21, 6, 21, 5, 20, 5, 20, 2, 15, 131, 4, 131, 4, 0, 0};

constexpr std::array<quint8, 23> Q2Default = {
    8, 5, 45, 0, 7, 23, 19, 6, 21, 6, 21, 5, 20, 5, 20, 1, 15, 1, 16, 131, 4, 0, 0};

constexpr std::array<quint8, 10> TransmitterDefault = {8, 5, 45, 0, 1, 0, 0, 0, 0, 0};

constexpr std::array<quint8, 167> MakeZc8Default()
{
    std::array<quint8, 167> image{};
    for (int i = 0; i < 22; ++i)
        image[i] = EightLoopDefault[i];
    // 64 expander loops "off" with event code 222, then the tail: 0 and sixteen 255.
    for (int i = 22; i < 150; i += 2) {
        image[i] = 0;
        image[i + 1] = 222;
    }
    image[150] = 0;
    for (int i = 151; i < 167; ++i)
        image[i] = 255;
    return image;
}
constexpr std::array<quint8, 167> Zc8Default = MakeZc8Default();

constexpr std::array<DeviceModel, 6> Catalogue = {{
    {"KV717ZC8", "KV-717ZC8   (8 шлейфов + 8 расширителей зон)", 167, Family::EightLoop,
     ReplyForm::Long, -1, LoopSet::Panel8, ExpanderRole::Zone, true, true, Zc8Default},
    {"KV717ZH8", "KV-717ZH8   (8 шлейфов, головной прибор с передатчиком)", 23, Family::EightLoop,
     ReplyForm::Long, 10, LoopSet::Panel8, ExpanderRole::Partition, true, true, EightLoopDefault},
    {"KV717Q8", "KV-717Q8   (8 шлейфов, расширитель разделов)", 23, Family::EightLoop,
     ReplyForm::Long, 11, LoopSet::Panel8, ExpanderRole::Carried, true, true, EightLoopDefault},
    {"KV717Q2", "KV-717Q2   (2 шлейфа, расширитель разделов)", 23, Family::EightLoop,
     ReplyForm::Long, 12, LoopSet::Q2Pair, ExpanderRole::Carried, false, false, Q2Default},
    {"KV717LD", "KV-717LD   (передатчик на 2 шлейфа)", 10, Family::Transmitter,
     ReplyForm::Short, -1, LoopSet::None, ExpanderRole::None, true, false, TransmitterDefault},
    {"KV717LM", "KV-717LM   (передатчик на 5 шлейфов)", 10, Family::Transmitter,
     ReplyForm::Short, -1, LoopSet::None, ExpanderRole::None, true, false, TransmitterDefault},
}};

} // namespace

std::span<const DeviceModel> DeviceCatalogue() { return Catalogue; }

int CatalogueIndexOf(const QString &id)
{
    for (int i = 0; i < int(Catalogue.size()); ++i) {
        if (id == QLatin1String(Catalogue[i].id))
            return i;
    }
    return -1;
}

const DeviceModel *FindModel(const QString &id)
{
    const int index = CatalogueIndexOf(id);
    return index < 0 ? nullptr : &Catalogue[index];
}

int CatalogueIndexOfKind(int kind)
{
    for (int i = 0; i < int(Catalogue.size()); ++i) {
        if (Catalogue[i].deviceKind >= 0 && Catalogue[i].deviceKind == kind)
            return i;
    }
    return -1;
}

QStringList CatalogueIds()
{
    QStringList ids;
    for (const DeviceModel &model : Catalogue)
        ids << model.Id();
    return ids;
}

} // namespace kv717
