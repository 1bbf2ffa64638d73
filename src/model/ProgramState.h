#pragma once

#include "model/ImageLayout.h"
#include "model/ObjectCard.h"

#include <QString>
#include <QtGlobal>

#include <array>

namespace kv717 {

struct DeviceModel;

/// The program's whole state, owned by the window (or by the command line).
/// ConfigImage is not a buffer of its own: it lives inside TxFrame from index 2,
/// so a request frame is completed around it.
struct ProgramState {
    std::array<quint8, layout::FrameBufferSize> TxFrame{};   ///< request frames, with ConfigImage inside
    std::array<quint8, layout::FrameBufferSize> RxBuffer{};  ///< collects a reply
    int RxLength = 0;          ///< bytes collected in RxBuffer
    QString CurrentDevice;     ///< id of the selected model
    int ImageSize = 0;         ///< image length of the selected model
    int ActiveExpander = 0;    ///< 0: the loop page shows the panel; 1 to 8: that zone expander
    QString CurrentFileName;   ///< configuration file last opened or saved; empty at start
    ObjectCard Card;           ///< the site the image belongs to; kept with it in files and the journal

    /// The image, ImageSize bytes from TxFrame index 2.
    quint8 *ConfigImage() { return TxFrame.data() + layout::ImageInFrame; }
    /// The image, read-only.
    const quint8 *ConfigImage() const { return TxFrame.data() + layout::ImageInFrame; }

    /// Image byte at an image offset.
    quint8 &Image(int offset) { return TxFrame.at(layout::ImageInFrame + offset); }
    /// Image byte at an image offset, read-only.
    quint8 Image(int offset) const { return TxFrame.at(layout::ImageInFrame + offset); }

    /// The catalogue row of CurrentDevice, or nullptr before a model is selected.
    const DeviceModel *Model() const;
};

/// Copies the default image of the model with this id into ConfigImage and sets
/// CurrentDevice and ImageSize. Bytes of TxFrame behind the image are left alone.
/// Returns false and changes nothing when no model has this id.
bool LoadDefaultImage(ProgramState &state, const QString &id);

} // namespace kv717
