/*
 * Completes request frames in the state's transmit buffer and checks received replies against the
 * form and size the model prescribes. A write first cleans loop type bytes in the image, then gets
 * its terminator and checksum. Reply length and image offset both depend on ReplyNamesDevice,
 * which keeps them consistent.
 */
#include "link/Frames.h"

#include "frame/Crc8.h"
#include "model/DeviceCatalogue.h"
#include "model/ImageFields.h"

namespace kv717 {

bool ReplyNamesDevice(const DeviceModel &model)
{
    switch (model.replyForm) {
    case ReplyForm::Long:
        return true;
    case ReplyForm::Short:
        return false;
    }
    Q_UNREACHABLE();
}

int ReplyLength(const DeviceModel &model)
{
    return ReplyNamesDevice(model) ? frame::LongReplyLength(model.imageSize) : frame::ShortReplyLength(model.imageSize);
}

int ReplyImageOffset(const DeviceModel &model)
{
    return ReplyNamesDevice(model) ? frame::LongReplyImage : frame::ShortReplyImage;
}

namespace {

void KeepTypeBitsUnlessFire(quint8 &typeByte) { typeByte = LoopTypeByte{typeByte}.CleanedForWrite(); }

} // namespace

void ApplyPreWriteCleanup(ProgramState &state)
{
    const DeviceModel *model = state.Model();
    if (!model)
        return;
    switch (model->family) {
    case Family::EightLoop:
        break;
    case Family::Transmitter:
        return;
    }
    const LoopArrangement own = model->Arrangement();
    for (int n = own.firstLoop; own.Holds(n); ++n) {
        if (own.CarriesReset(n))
            KeepTypeBitsUnlessFire(state.Image(layout::PanelLoopTypeOffset(n)));
    }
    if (!model->HasZoneExpanderArea())
        return;
    for (int e = 1; e <= layout::Expanders; ++e) {
        for (int n = 1; n <= layout::LoopsPerExpander; ++n)
            KeepTypeBitsUnlessFire(state.Image(layout::ExpanderLoopTypeOffset(e, n)));
    }
}

int BuildRequest(ProgramState &state, bool write)
{
    auto &tx = state.TxFrame;
    tx[0] = frame::StartByte;
    tx[1] = write ? frame::WriteCommand : frame::ReadCommand;
    // Must run before Crc8: it changes image bytes in place, and an earlier checksum would not
    // match them.
    if (write)
        ApplyPreWriteCleanup(state);
    tx.at(state.ImageSize + 3) = frame::Cr;
    tx.at(state.ImageSize + 4) = frame::Lf;
    // For a 100-byte image the checksum covers bytes 0 to 101; byte 102 is its place, before CR at
    // 103 and LF at 104.
    Crc8(tx.data(), state.ImageSize + 2);
    return frame::RequestLength(state.ImageSize);
}

bool CheckReply(const quint8 *buffer, int length, const DeviceModel &model)
{
    const int expected = ReplyLength(model);
    // The length test comes first and guards the indexing. For an expected length of 50, bytes 0
    // to 46 are checked against byte 47.
    return length == expected && buffer[0] == frame::StartByte && buffer[1] == frame::ReplyLetter
           && Crc8Of(buffer, expected - 3) == buffer[expected - 3] && buffer[expected - 2] == frame::Cr
           && buffer[expected - 1] == frame::Lf;
}

bool CheckReply(const ProgramState &state)
{
    const DeviceModel *model = state.Model();
    // Without a model, or with a length outside the buffer, no received byte is read.
    return model && state.RxLength >= 0 && state.RxLength <= int(state.RxBuffer.size())
           && CheckReply(state.RxBuffer.data(), state.RxLength, *model);
}

} // namespace kv717
