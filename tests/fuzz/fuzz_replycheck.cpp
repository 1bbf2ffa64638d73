// The reply check for every model against the rule written out independently.
// The first byte picks the model and whether the rest is taken as it is or
// first made into a valid reply and then damaged where the input says.

#include "IndependentRules.h"
#include "FuzzInput.h"

#include "link/Frames.h"
#include "model/DeviceCatalogue.h"
#include "model/ProgramState.h"

#include <cstdlib>

using namespace kv717;
using namespace kv717::fuzz;

namespace {

/// A valid reply around the input's bytes, then up to three bytes changed.
QByteArray DamagedReply(FuzzInput &in, const QString &id)
{
    const int bodyLength = ImageSizeOf(id) + (AnswersShort(id) ? 0 : 2);
    QByteArray reply = QByteArray("\x7E\x44") + in.bytes(bodyLength).leftJustified(bodyLength, '\0');
    reply.append(char(BitwiseCrc8(reply.constData(), reply.size())));
    reply.append("\r\n");
    for (int changes = in.pick(4); changes > 0; --changes) {
        const int at = in.byte() % reply.size();
        reply[at] = char(reply[at] ^ in.byte());
    }
    if (in.byte() & 1)
        reply.insert(in.byte() % (reply.size() + 1), char(in.byte()));
    return reply;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const quint8 head = in.byte();
    const auto catalogue = DeviceCatalogue();
    const DeviceModel &model = catalogue[head % catalogue.size()];
    const QString id = model.Id();
    const QByteArray bytes = (head & 0x80) ? DamagedReply(in, id) : in.bytes(qsizetype(size));

    const bool expected = IsValidReply(bytes, id);
    if (CheckReply(reinterpret_cast<const quint8 *>(bytes.constData()), int(bytes.size()), model) != expected)
        std::abort();

    // The same through the program state, where RxLength counts what RxBuffer holds.
    ProgramState state;
    LoadDefaultImage(state, id);
    const qsizetype kept = qMin<qsizetype>(bytes.size(), qsizetype(state.RxBuffer.size()));
    std::copy_n(bytes.constData(), kept, state.RxBuffer.begin());
    state.RxLength = int(kept);
    if (CheckReply(state) != IsValidReply(bytes.left(kept), id))
        std::abort();
    return 0;
}
