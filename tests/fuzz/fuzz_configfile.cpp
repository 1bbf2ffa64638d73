// The configuration file reader over any bytes: a refused file changes nothing
// and always says why; an accepted one writes back byte for byte the same after
// a second read, its card too, and a card it dropped is told in both languages.

#include "Require.h"

#include "documents/ConfigFile.h"
#include "model/DeviceCatalogue.h"
#include "model/ProgramState.h"

using namespace kv717;
using kv717::fuzz::Require;

namespace {

bool Same(const ProgramState &a, const ProgramState &b)
{
    return a.TxFrame == b.TxFrame && a.RxBuffer == b.RxBuffer && a.RxLength == b.RxLength
           && a.CurrentDevice == b.CurrentDevice && a.ImageSize == b.ImageSize && a.ActiveExpander == b.ActiveExpander
           && a.CurrentFileName == b.CurrentFileName && a.Card == b.Card;
}

/// The state a file command leaves after a successful load: the file's model selected, its image kept.
ProgramState Selected(const ProgramState &loaded, int modelIndex)
{
    ProgramState state = loaded;
    const DeviceModel &model = DeviceCatalogue()[modelIndex];
    state.CurrentDevice = model.Id();
    state.ImageSize = model.imageSize;
    return state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char *>(data), qsizetype(size));
    ProgramState state;
    LoadDefaultImage(state, QStringLiteral("KV717Q2"));
    state.Card.SetField(CardField::Name, QStringLiteral("before"));
    state.RxBuffer.fill(0x5A);
    state.RxLength = 7;
    const ProgramState before = state;

    const ConfigFileReadResult result = ReadConfigBytes(file, state);
    Require(result.openError.isEmpty(), "bytes never fail to open");
    if (!result.ok) {
        Require(result.message && !result.message->text.isEmpty(), "a refused file has a message");
        Require(Same(state, before), "a refused file changes nothing");
        return 0;
    }
    Require(!result.message, "an accepted file has no message");
    Require(result.modelIndex >= 0 && result.modelIndex < int(DeviceCatalogue().size()), "model in the catalogue");
    Require(state.RxBuffer == before.RxBuffer && state.RxLength == before.RxLength, "a load leaves RxBuffer alone");
    Require(state.CurrentDevice == before.CurrentDevice, "the reader selects no model");
    Require(result.cardDamage.isEmpty() == !result.cardWarning, "a dropped card is told in both languages");
    Require(result.cardDamage.isEmpty() || state.Card.IsEmpty(), "a dropped card leaves none");

    const ProgramState first = Selected(state, result.modelIndex);
    const int imageSize = first.ImageSize;
    Require(QByteArray(reinterpret_cast<const char *>(first.ConfigImage()), imageSize)
                == file.mid(cf8::FrameOffset + 2, imageSize),
            "the image is the file's");
    const QByteArray written = ConfigFileBytes(first);
    Require(written.mid(cf8::FileLength(imageSize)) == CardBlock(state.Card), "the card follows the frame");

    ProgramState reread;
    const ConfigFileReadResult again = ReadConfigBytes(written, reread);
    Require(again.ok && again.modelIndex == result.modelIndex && again.cardDamage.isEmpty(), "a written file reads back");
    Require(reread.Card == first.Card, "the card reads back");
    Require(ConfigFileBytes(Selected(reread, again.modelIndex)) == written, "written back byte for byte");
    return 0;
}
