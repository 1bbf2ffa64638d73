#pragma once

// Request and reply frames on the serial line.

#include "frame/FrameLayout.h"
#include "model/ProgramState.h"

#include <QtGlobal>

namespace kv717 {

struct DeviceModel;

/// True when this model's replies carry the device kind and firmware version.
bool ReplyNamesDevice(const DeviceModel &model);
/// Length of the reply a device of this model sends.
int ReplyLength(const DeviceModel &model);
/// Offset of the image inside a reply of this model.
int ReplyImageOffset(const DeviceModel &model);

/// Before a write: loop type bytes that may carry the fire-reset flag keep only
/// their type bits unless they are fire loops (panel loops 7 and 8, and on
/// KV717ZC8 every zone expander loop).
void ApplyPreWriteCleanup(ProgramState &state);

/// Completes the request frame around ConfigImage in TxFrame (with the
/// pre-write clean-up for a write) and returns its length.
int BuildRequest(ProgramState &state, bool write);

/// True when buffer[0 .. length-1] is exactly one valid reply of the form that
/// belongs to model.
bool CheckReply(const quint8 *buffer, int length, const DeviceModel &model);

/// CheckReply over RxBuffer and RxLength for CurrentDevice.
bool CheckReply(const ProgramState &state);

} // namespace kv717
