/*
 * Runs one session at a time, driven by the signals of the ExchangeController. Begin resets the
 * fields, start or startWrite sets things going, the handlers fill m_result, and End reports it. A
 * Write started with start takes two exchanges, an inspection and then the sending, and m_stage
 * tells them apart. A handler that already knows how the session ends puts that in m_decided,
 * which keeps the sending from starting and outranks the exchange's own success or failure.
 */
#include "link/DeviceSession.h"

#include "link/ExchangeTexts.h"
#include "link/PortName.h"
#include "link/SerialPort.h"
#include "model/DeviceCatalogue.h"
#include "model/ProgramState.h"
#include "platform/SystemReason.h"

#include <QElapsedTimer>

namespace kv717 {
namespace {

/// The state's image (first) against what a device sent (second); nothing differs
/// when either model is unknown or the device's image is not of its model's size.
ImageComparison CompareWithDevice(const ProgramState &state, const DeviceImage &device)
{
    const DeviceModel *model = state.Model();
    const DeviceModel *other = FindModel(device.modelId);
    // CompareImages gets bare pointers without lengths, so an image of the wrong size has to be
    // turned away before the call.
    if (!model || !other || device.image.size() != other->imageSize)
        return {};
    return CompareImages(*model, state.ConfigImage(), *other, reinterpret_cast<const quint8 *>(device.image.constData()));
}

} // namespace

DeviceSession::DeviceSession(ProgramState &state, SerialPort &port, Journal &journal, QObject *parent)
    : QObject(parent), m_state(state), m_port(port), m_journal(journal), m_exchange(state, port)
{
    // All direct: the window must see the image before and after it is replaced, and
    // the echo's box must close before the echo is taken.
    connect(&m_exchange, &ExchangeController::statusText, this,
            [this](const QString &text) { emit statusText(text, m_stage); });
    connect(&m_exchange, &ExchangeController::barColorChanged, this, &DeviceSession::barColorChanged);
    connect(&m_exchange, &ExchangeController::busyChanged, this, &DeviceSession::onBusyChanged);
    connect(&m_exchange, &ExchangeController::frameSent, this, &DeviceSession::frameSent);
    connect(&m_exchange, &ExchangeController::modelSwitched, this, &DeviceSession::modelSwitched);
    connect(&m_exchange, &ExchangeController::aboutToReplaceImage, this, &DeviceSession::aboutToReplaceImage);
    connect(&m_exchange, &ExchangeController::imageReplaced, this, &DeviceSession::imageReplaced);
    connect(&m_exchange, &ExchangeController::writeVerified, this,
            [this](int count, const ImageComparison &comparison) {
                // A matching echo (count 0) leaves m_decided empty, and a successful finish then
                // ends as Written. Any difference settles the session as EchoDiffers.
                m_result.differingBytes = count;
                if (count == 0)
                    return;
                m_result.differences = comparison;
                m_decided = SessionOutcome::EchoDiffers;
                emit echoDiffers(count, comparison);
            });
    connect(&m_exchange, &ExchangeController::deviceImage, this, &DeviceSession::onDeviceImage);
    connect(&m_exchange, &ExchangeController::inspected, this, &DeviceSession::onInspected);
    connect(&m_exchange, &ExchangeController::unfinished, this, &DeviceSession::onUnfinished);
    connect(&m_exchange, &ExchangeController::finished, this, &DeviceSession::onExchangeFinished);
}

bool DeviceSession::Begin(SessionKind kind, std::optional<ProgramState> other)
{
    if (m_running || m_exchange.isBusy() || !m_state.Model())
        return false;
    // Other settings are dropped for a Read or Write, because Record files images under the card
    // of m_other whenever it is set.
    m_other = kind == SessionKind::Verify ? std::move(other) : std::nullopt;
    m_result = SessionResult{};
    m_result.kind = kind;
    m_decided.reset();
    m_writing = false;
    m_stage = kind == SessionKind::Write ? SessionStage::ReadBeforeWrite : SessionStage::Exchange;
    m_running = true;
    return true;
}

bool DeviceSession::start(SessionKind kind, std::optional<ProgramState> other)
{
    if (!Begin(kind, std::move(other)))
        return false;
    // A Read takes the device's settings; the others read without touching the state.
    const bool started = kind == SessionKind::Read ? m_exchange.SendData(false) : m_exchange.Inspect();
    if (!started)
        End(SessionOutcome::PortFailed);
    return true;
}

bool DeviceSession::startWrite(const DeviceImage &held)
{
    if (!Begin(SessionKind::Write, std::nullopt))
        return false;
    // The held reply goes through the same handler as a real read, so it is kept in the journal
    // and its model checked in the same way. No exchange has run, so onExchangeFinished will not
    // follow and the choice it would make is made here.
    onInspected(held.modelId, held.image, held.version, -1);
    if (m_decided)
        End(*m_decided);
    else
        WriteAfterReading();
    return true;
}

QString DeviceSession::BarText(const QString &text, SessionStage stage)
{
    // The give-up is recognised by its exact wording, so it must arrive just as NoAnswerText()
    // gives it.
    if (stage == SessionStage::ReadBeforeWrite && text != exchange::NoAnswerText())
        return exchange::ReadBeforeWriteText() + QStringLiteral(": ") + text;
    return text;
}

// When the read before a write ends, m_stage is still ReadBeforeWrite and the false is swallowed;
// the write's own true is swallowed because m_busyShown is set. Should the session stop after the
// read, End sends the missing false.
void DeviceSession::onBusyChanged(bool busy)
{
    if (!m_running)
        return;
    // The read before a write and the write are one wait for whoever watches.
    if (busy && !m_busyShown) {
        m_busyShown = true;
        emit busyChanged(true);
    } else if (!busy && m_stage == SessionStage::Exchange && m_busyShown) {
        m_busyShown = false;
        emit busyChanged(false);
    }
}

void DeviceSession::onInspected(const QString &modelId, const QByteArray &image, std::optional<int> version,
                                int kind)
{
    if (!m_running)
        return;
    m_result.device = {modelId, image, version};
    // No model to write for, compare with or keep the image under.
    if (modelId.isEmpty()) {
        m_result.unknownKind = kind;
        m_decided = SessionOutcome::UnknownKind;
        return;
    }
    // A Verify is settled even if the journal fails: Record reports that by signal and the
    // comparison goes on.
    if (m_result.kind == SessionKind::Verify) {
        Record(JournalEvent::Read, m_result.device);
        m_result.differences = CompareWithDevice(m_other ? *m_other : m_state, m_result.device);
        m_decided = SessionOutcome::Compared;
        return;
    }
    // What the device holds is on disk before anything can replace it.
    m_result.replaced = m_result.device;
    QElapsedTimer keeping;
    keeping.start();
    auto failed = Record(JournalEvent::Replaced, m_result.device);
    // With a limit of 2000, keeping that took 2500 ms counts as failed although the entry was
    // written, so replacedEntry is set all the same. Record succeeded, so no journalFailed goes
    // out for it.
    if (!failed && m_keepLimitMs > 0 && keeping.elapsed() > m_keepLimitMs)
        failed = FileFailure{m_journal.folder(), KeptTooLate};
    // The model is tested first: when the model differs and keeping failed too, the outcome is
    // OtherModel and keepFailure stays empty.
    if (modelId != m_state.CurrentDevice) {
        m_decided = SessionOutcome::OtherModel;
    } else if (failed) {
        m_result.keepFailure = failed;
        m_decided = SessionOutcome::NotKept;
    }
}

// Takes the image that a Read or a write's echo brought, replacing what the earlier inspection
// left in device. With a keeper set Record is not called, so writtenEntry stays empty.
void DeviceSession::onDeviceImage(bool written, const QString &modelId, const QByteArray &image)
{
    if (!m_running)
        return;
    m_result.device = {modelId, image, m_exchange.deviceVersion()};
    if (written)
        m_result.written = m_result.device;
    if (m_keeper)
        m_keeper(written, modelId, image);
    else
        Record(written ? JournalEvent::Written : JournalEvent::Read, m_result.device);
}

void DeviceSession::onUnfinished(bool, bool portVanished)
{
    if (m_running)
        m_result.portVanished = portVanished;
}

void DeviceSession::onExchangeFinished(bool ok)
{
    if (!m_running)
        return;
    // The sending needs a good read and nothing decided. OtherModel, UnknownKind and NotKept are
    // all set in onInspected, so each of them falls through to End and the device is not written.
    if (m_stage == SessionStage::ReadBeforeWrite && ok && !m_decided) {
        WriteAfterReading();
        return;
    }
    if (m_decided)
        End(*m_decided);
    else if (ok)
        End(m_result.kind == SessionKind::Read ? SessionOutcome::Read : SessionOutcome::Written);
    else
        End(m_writing ? SessionOutcome::CutWrite : SessionOutcome::NoAnswer);
}

void DeviceSession::WriteAfterReading()
{
    // Both are set before SendData, since signals it emits are handled at once: status texts carry
    // m_stage, onBusyChanged passes on a false only in the Exchange stage, and isWriting must
    // already be true.
    m_stage = SessionStage::Exchange;
    m_writing = true;
    // The read's green step would otherwise be taken as the bar's own colour by the write's blink.
    m_exchange.StopBlink();
    if (m_result.replaced)
        m_exchange.setHeldImage(m_result.replaced->image);
    // The port opened for the read; should it not open again, nothing was sent.
    if (!m_exchange.SendData(true))
        End(SessionOutcome::PortFailed);
}

// A failure is both signalled and returned. Only the call for Replaced uses the returned value, to
// stop the write; after a Read or Written event the session carries on.
std::optional<FileFailure> DeviceSession::Record(JournalEvent event, const DeviceImage &image)
{
    const QString source = DeviceSource(ShownPortName(m_port.portName()), image.version);
    const auto failed = m_journal.RecordImage(image.modelId, reinterpret_cast<const quint8 *>(image.image.constData()),
                                              int(image.image.size()), event, source,
                                              m_other ? m_other->Card : m_state.Card);
    if (failed)
        emit journalFailed(*failed);
    else if (event == JournalEvent::Replaced)
        m_result.replacedEntry = m_journal.lastEntry();
    else if (event == JournalEvent::Written)
        m_result.writtenEntry = m_journal.lastEntry();
    return failed;
}

// m_running falls before any signal goes out, so a slot of finished can start another session at
// once. A busy state still shown is ended before finished is emitted.
void DeviceSession::End(SessionOutcome outcome)
{
    m_result.outcome = outcome;
    m_running = false;
    m_stage = SessionStage::Exchange;
    if (m_busyShown) {
        m_busyShown = false;
        emit busyChanged(false);
    }
    // A slot may start the next session, which starts from a fresh result.
    const SessionResult result = m_result;
    emit finished(result);
}

} // namespace kv717
