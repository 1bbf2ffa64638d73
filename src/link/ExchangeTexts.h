#pragma once

// Texts of the device exchange, shared by the window and the command line.

#include "model/ImageSettings.h"
#include "model/UserMessage.h"
#include "platform/SystemReason.h"

#include <QString>

#include <optional>

namespace kv717::exchange {

/// Status text once the port is open and the request goes out.
QString PortOpenedText();
/// Status text when the first bytes of a reply have arrived.
QString DataReceivedText();
/// Status text while a collected reply is checked.
QString CheckingText();
/// Status text of a retransmission; transmission is 2 or 3.
QString AttemptText(int transmission);
/// Status text when the device did not answer validly to any transmission.
QString NoAnswerText();
/// Status text after a read; a device that sends no version (transmitters) gets none.
QString ReadDoneText(std::optional<int> version);
/// Status text after a write whose echo equals the image sent.
QString WriteDoneText();
/// Status text after a write whose echo differs and has been adopted.
QString WriteDifferedText();

/// Status text of the read that comes before every write, in front of the read's own texts.
QString ReadBeforeWriteText();
/// The box shown when the device is of another model than the settings to be
/// written; nothing was written.
UserMessage OtherModelMessage(const QString &deviceId, const QString &imageId);
/// The same box for a device whose reply names a kind the catalogue does not know.
UserMessage UnknownKindMessage(int kind, const QString &imageId);
/// The box shown when what the device held could not be kept before a write (failure
/// names the journal's folder and why); nothing was written.
UserMessage NotKeptMessage(const FileFailure &failure);
/// How the window names a device of that kind.
QString UnknownKindName(int kind);

/// What a Write that did not end leaves: the device may hold either configuration.
QString UnfinishedWriteText();
/// What a Read that did not end leaves.
QString UnfinishedReadText();
/// That the port (as the system knows it) went away during the exchange, and what to do.
QString PortVanishedText(const QString &port);

/// The box shown when the serial port cannot be opened.
UserMessage PortOpenFailedMessage();
/// The box shown when the echo of a write differs from the image sent in count bytes.
UserMessage WriteErrorsMessage(int count);
/// The details of that box: the differing settings, each with the value sent and
/// the value the device echoed (image sent first in comparison, echo second).
QString WriteErrorsDetails(const ImageComparison &comparison);

} // namespace kv717::exchange
