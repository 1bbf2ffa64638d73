/*
 * Holds the fixed table of device models with their factory images, and looks rows up by key, id,
 * spoken name or reported kind. The table and the images are built at compile time, and the
 * static_asserts stop the build when a row contradicts its key, its image size or its loop set.
 * Lookups return an index, a reference or a pointer into this one constant table, so results stay
 * valid for the whole run and nobody frees them.
 */
#include "model/DeviceCatalogue.h"

#include "model/ImageLayout.h"

#include <QStringList>

#include <array>

namespace kv717 {
namespace {

constexpr std::array<quint8, 23> EightLoopDefault = {
    8, 5, 45, 0, 7, 23, 19, 6, 21, 6, 21, 5, 20, 5, 20, 2, 15, 131, 4, 131, 4, 0, 0};

constexpr std::array<quint8, 23> Q2Default = {
    8, 5, 45, 0, 7, 23, 19, 6, 21, 6, 21, 5, 20, 5, 20, 1, 15, 1, 16, 131, 4, 0, 0};

constexpr std::array<quint8, 10> TransmitterDefault = {8, 5, 45, 0, 1, 0, 0, 0, 0, 0};

// ImageTailLast is an offset counted from 0, hence the 1 added to get a length.
constexpr int Zc8ImageSize = layout::ImageTailLast + 1;
// Factory expander loops are "off" with event code 222; the tail is 0 and then 255s.
constexpr quint8 ExpanderLoopDefaultType = 0;
constexpr quint8 ExpanderLoopDefaultEvent = 222;
constexpr quint8 ImageTailDefaultFirst = 0;
constexpr quint8 ImageTailDefaultRest = 255;

constexpr std::array<quint8, Zc8ImageSize> MakeZc8Default()
{
    using namespace layout;
    // Zeroed first, so a byte that none of the steps below writes is 0. The copy from
    // EightLoopDefault must stay within its 23 bytes; reading past them would fail to compile.
    std::array<quint8, Zc8ImageSize> image{};
    // The head and panel block are those of the other 8-loop models.
    for (int i = 0; i < ZoneExpanderAreaFirst; ++i)
        image[i] = EightLoopDefault[i];
    // Expanders and their loops count from 1, as the offset functions expect.
    for (int e = 1; e <= Expanders; ++e) {
        for (int n = 1; n <= LoopsPerExpander; ++n) {
            image[ExpanderLoopTypeOffset(e, n)] = ExpanderLoopDefaultType;
            image[ExpanderLoopEventOffset(e, n)] = ExpanderLoopDefaultEvent;
        }
    }
    image[ImageTailFirst] = ImageTailDefaultFirst;
    for (int i = ImageTailFirst + 1; i <= ImageTailLast; ++i)
        image[i] = ImageTailDefaultRest;
    return image;
}
// A named constant is needed because the catalogue row keeps only a span, which does not own the
// bytes it points to.
constexpr std::array<quint8, Zc8ImageSize> Zc8Default = MakeZc8Default();

// The loop list names the three 8-loop models under one title.
constexpr char EightLoopListTitle[] = "KV-717ZC8 (ZH8,Q8)";

// Row order must follow ModelKey, since ModelOf uses the key as an index. A deviceKind of -1 marks
// a model that cannot be recognised by kind.
constexpr std::array<DeviceModel, 6> Catalogue = {{
    {ModelKey::ZC8, "KV717ZC8", "KV-717ZC8   (8 шлейфов + 8 расширителей зон)", Zc8ImageSize, Family::EightLoop,
     ReplyForm::Long, -1, LoopSet::Panel8, ExpanderRole::Zone, EightLoopListTitle, Zc8Default, 8},
    {ModelKey::ZH8, "KV717ZH8", "KV-717ZH8   (8 шлейфов, головной прибор с передатчиком)", 23, Family::EightLoop,
     ReplyForm::Long, 10, LoopSet::Panel8, ExpanderRole::Partition, EightLoopListTitle, EightLoopDefault, 8},
    {ModelKey::Q8, "KV717Q8", "KV-717Q8   (8 шлейфов, расширитель разделов)", 23, Family::EightLoop,
     ReplyForm::Long, 11, LoopSet::Panel8, ExpanderRole::Carried, EightLoopListTitle, EightLoopDefault, 8},
    {ModelKey::Q2, "KV717Q2", "KV-717Q2   (2 шлейфа, расширитель разделов)", 23, Family::EightLoop,
     ReplyForm::Long, 12, LoopSet::Q2Pair, ExpanderRole::Carried, "KV-717Q2", Q2Default, 2},
    {ModelKey::LD, "KV717LD", "KV-717LD   (передатчик на 2 шлейфа)", 10, Family::Transmitter,
     ReplyForm::Short, -1, LoopSet::None, ExpanderRole::None, "", TransmitterDefault, 2},
    {ModelKey::LM, "KV717LM", "KV-717LM   (передатчик на 5 шлейфов)", 10, Family::Transmitter,
     ReplyForm::Short, -1, LoopSet::None, ExpanderRole::None, "", TransmitterDefault, 5},
}};

static_assert(
    [] {
        for (int i = 0; i < int(Catalogue.size()); ++i) {
            if (Catalogue[i].key != ModelKey(i))
                return false;
        }
        for (const DeviceModel &model : Catalogue) {
            if (int(model.defaultImage.size()) != model.imageSize || model.imageSize > layout::MaxImageSize)
                return false;
            // An empty title and a missing loop set must go together, so either one can be tested
            // to learn whether the model has a loop list.
            if ((model.loops == LoopSet::None) != (model.loopListTitle[0] == '\0'))
                return false;
            // A transmitter's inputs are not in the image, so only a loop set fixes ownLoops.
            const LoopArrangement own = model.Arrangement();
            // For the Q2 pair, loops 7 to 8 give a count of 8 - 7 + 1 = 2, which must equal its
            // ownLoops of 2.
            if (own.loopCount > 0
                && (model.ownLoops != own.loopCount || own.firstLoop < 1 || own.LastLoop() > layout::PanelLoops))
                return false;
        }
        return true;
    }(),
    "every row sits at its key's position, every factory image has its model's image size, "
    "its frames fit the buffers, a model has a loop-list title exactly when it has loops, "
    "and its own loops are those of its loop set, inside the panel loops of the layout");

// A device that reports its kind may turn out to be any other model that does:
// the window switches to it and reads the same reply, so they must agree on its shape.
static_assert(
    [] {
        for (const DeviceModel &a : Catalogue) {
            for (const DeviceModel &b : Catalogue) {
                // A row is not compared with itself, as its kind would always clash. Today this
                // covers kinds 10, 11 and 12, all with 23 bytes and the long reply.
                if (a.deviceKind >= 0 && b.deviceKind >= 0 && &a != &b
                    && (a.deviceKind == b.deviceKind || a.imageSize != b.imageSize || a.replyForm != b.replyForm))
                    return false;
            }
        }
        return true;
    }(),
    "the models that report a kind have distinct kinds, one image size and one reply form");

} // namespace

std::span<const DeviceModel> DeviceCatalogue() { return Catalogue; }

// The bounds-checked at() throws std::out_of_range for a number cast to ModelKey that has no row.
const DeviceModel &ModelOf(ModelKey key) { return Catalogue.at(std::size_t(key)); }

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
    // The -1 of a failed search must be caught before it is used as an index.
    return index < 0 ? nullptr : &Catalogue[index];
}

const DeviceModel *FindModelByName(const QString &text)
{
    // The window spells the family "KV-717"; the catalogue's ids have no hyphen.
    const QString plain = QString(text).remove(QLatin1Char('-'));
    // With hyphens gone and case ignored, "kv-717zh8" becomes "kv717zh8" and matches KV717ZH8.
    // Blanks are not removed, so text with surrounding spaces finds nothing.
    for (const DeviceModel &model : Catalogue) {
        if (plain.compare(model.Id(), Qt::CaseInsensitive) == 0)
            return &model;
    }
    return nullptr;
}

int CatalogueIndexOfKind(int kind)
{
    for (int i = 0; i < int(Catalogue.size()); ++i) {
        // The test for a non-negative kind matters: without it, asking for -1 would return the
        // first model that reports no kind. Kind 11 gives position 2.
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
