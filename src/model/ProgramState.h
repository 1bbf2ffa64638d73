#pragma once

#include "model/ImageLayout.h"

#include <QString>
#include <QtGlobal>

#include <array>

namespace kv717 {

struct DeviceModel;

/// The program's whole state, owned by the window (or by the command line).
/// ConfigImage is not a buffer of its own: it lives inside TxFrame from index 2,
/// so a request frame is completed around it.
struct ProgramState {
    std::array<quint8, layout::FrameBufferSize> TxFrame{};
    std::array<quint8, layout::FrameBufferSize> RxBuffer{};
    int RxLength = 0;
    QString CurrentDevice;
    int ImageSize = 0;
    int ActiveExpander = 0;
    QString CurrentFileName;

    quint8 *ConfigImage() { return TxFrame.data() + layout::ImageInFrame; }
    const quint8 *ConfigImage() const { return TxFrame.data() + layout::ImageInFrame; }

    /// Image byte at an image offset.
    quint8 &Image(int offset) { return TxFrame.at(layout::ImageInFrame + offset); }
    quint8 Image(int offset) const { return TxFrame.at(layout::ImageInFrame + offset); }

    /// The catalogue row of CurrentDevice, or nullptr before a model is selected.
    const DeviceModel *Model() const;
};

/// Copies the default image of the model with this id into ConfigImage and sets
/// CurrentDevice and ImageSize. Bytes of TxFrame behind the image are left alone.
/// Returns false and changes nothing when no model has this id.
bool LoadDefaultImage(ProgramState &state, const QString &id);

} // namespace kv717
