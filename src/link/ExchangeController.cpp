#include "link/ExchangeController.h"

#include "link/ExchangeTexts.h"
#include "link/Frames.h"
#include "link/SerialPort.h"
#include "model/DeviceCatalogue.h"
#include "model/ImageLayout.h"
#include "model/ImageSettings.h"
#include "model/ProgramState.h"

#include <algorithm>
#include <functional>
#include <numeric>

namespace kv717 {

namespace {
/// Blink steps: green once on success, red twice when the device does not answer.
constexpr int SuccessBlinkSteps = 1;
constexpr int NoAnswerBlinkSteps = 3;
} // namespace

ExchangeController::ExchangeController(ProgramState &state, SerialPort &port, QObject *parent)
    : QObject(parent), m_state(state), m_port(port)
{
    // Coarse timers may tick up to 5% early: a retransmission would cut a slow
    // reply short, the collection window would close before its time and the
    // blink steps would wander around their length.
    m_attemptTimer.setTimerType(Qt::PreciseTimer);
    m_rxTimer.setTimerType(Qt::PreciseTimer);
    m_indTimer.setTimerType(Qt::PreciseTimer);
    m_settleTimer.setTimerType(Qt::PreciseTimer);
    m_settleTimer.setSingleShot(true);
    m_clock.start();
    connect(&m_attemptTimer, &QTimer::timeout, this, &ExchangeController::AttemptTimerTimer);
    connect(&m_rxTimer, &QTimer::timeout, this, &ExchangeController::RxTimerTimer);
    connect(&m_indTimer, &QTimer::timeout, this, &ExchangeController::IndTimerTimer);
    connect(&m_settleTimer, &QTimer::timeout, this, [this] {
        // What arrived while the line settled answers an earlier request.
        m_port.flush();
        m_attemptTimer.start(AttemptInterval());
        Transmit();
    });
    connect(&m_port, &SerialPort::dataReceived, this, &ExchangeController::CommPortDriver1ReceiveData);
    // Queued: a port may report its loss from inside send or flush, and the
    // give-up must not run in the middle of the step that called them.
    connect(&m_port, &SerialPort::portLost, this, &ExchangeController::onPortLost, Qt::QueuedConnection);
}

void ExchangeController::setTimings(const ExchangeTimings &timings) { m_timings = timings; }

ExchangeController::Phase ExchangeController::phase() const
{
    if (!isBusy())
        return Phase::Idle;
    return m_rxTimer.isActive() ? Phase::Collecting : Phase::Waiting;
}

bool ExchangeController::SendData(bool write) { return Start(write, false); }

bool ExchangeController::Inspect() { return Start(false, true); }

bool ExchangeController::Start(bool write, bool inspect)
{
    const DeviceModel *model = m_state.Model();
    if (isBusy() || !model)
        return false;
    if (!m_port.open()) {
        emit portOpenFailed();
        return false;
    }
    emit statusText(exchange::PortOpenedText());
    // Whatever waits on the line belongs to an earlier exchange.
    m_port.flush();

    const int length = BuildRequest(m_state, write);
    m_request = QByteArray(reinterpret_cast<const char *>(m_state.TxFrame.data()), length);
    m_write = write;
    m_inspect = inspect;
    if (!write)
        m_held.clear();
    m_model = model;
    AttemptCount = 0;
    m_attemptDue = false;
    m_state.RxLength = 0;
    m_rxOverflow = false;

    // Everything is in place before the first byte goes out, so a reply that a
    // port delivers from inside send finds a running exchange.
    const bool settling = !m_lineSettles.hasExpired();
    if (settling)
        m_settleTimer.start(int(m_lineSettles.remainingTime()));
    else
        m_attemptTimer.start(AttemptInterval());
    emit busyChanged(true);
    if (!settling)
        Transmit();
    return true;
}

int ExchangeController::AttemptInterval() const { return m_write ? m_timings.writeAttempt : m_timings.readAttempt; }

void ExchangeController::CommPortDriver1ReceiveData(const QByteArray &bytes)
{
    if (!m_attemptTimer.isActive())
        return;
    if (m_state.RxLength == 0)
        m_collectionBeganAt = m_clock.elapsed();
    auto &rx = m_state.RxBuffer;
    const qsizetype room = std::max<qsizetype>(0, qsizetype(rx.size()) - m_state.RxLength);
    const qsizetype kept = std::min(room, bytes.size());
    std::copy_n(bytes.constData(), kept, rx.begin() + m_state.RxLength);
    m_state.RxLength += int(kept);
    if (kept < bytes.size())
        m_rxOverflow = true;

    if (!m_rxTimer.isActive()) {
        m_rxTimer.start(m_timings.collect);
        emit statusText(exchange::DataReceivedText());
    }
    // A collection of a long reply's length, and one that already is a valid reply
    // of the exchange's model, is judged at once; anything else waits for the
    // window. An Inspect takes replies of other models too, but only from the
    // window: the first bytes of a longer reply may form a shorter valid one.
    const bool ownReply = !m_rxOverflow && CheckReply(m_state.RxBuffer.data(), m_state.RxLength, *m_model);
    if (m_state.RxLength == frame::LongReplyLength(m_model->imageSize) || ownReply) {
        m_rxTimer.stop();
        RxTimerTimer();
    }
}

void ExchangeController::AttemptTimerTimer()
{
    if (!isBusy())
        return;
    // A reply still coming in gets its window: it is judged before anything is sent again.
    if (m_rxTimer.isActive()) {
        m_attemptDue = true;
        return;
    }
    Attempt();
}

void ExchangeController::Attempt()
{
    m_attemptDue = false;
    m_rxTimer.stop();
    if (AttemptCount >= (m_write ? m_timings.writeRetransmissions : m_timings.readRetransmissions)) {
        GiveUp();
        return;
    }
    ++AttemptCount;
    emit statusText(exchange::AttemptText(AttemptCount + 1));
    m_port.flush();
    m_state.RxLength = 0;
    m_rxOverflow = false;
    Transmit();
}

void ExchangeController::RxTimerTimer()
{
    if (!isBusy())
        return;
    emit statusText(exchange::CheckingText());
    if (!HoldsValidReply()) {
        ResetCollection();
        m_port.flush();
        if (m_attemptDue) {
            // The attempt that waited for this window: the next one gets its full time.
            m_attemptTimer.start();
            Attempt();
        }
        return;
    }
    const QByteArray reply(reinterpret_cast<const char *>(m_state.RxBuffer.data()), m_state.RxLength);
    if (m_write && LateReadReply(reply)) {
        // Not an answer to the write: its echo may still come.
        ResetCollection();
        if (m_attemptDue) {
            m_attemptTimer.start();
            Attempt();
        }
        return;
    }
    NoteSettling();
    EndExchange();
    m_port.close();
    ResetCollection();
    ApplyReply(reply);
}

bool ExchangeController::LateReadReply(const QByteArray &reply) const
{
    const int size = m_model->imageSize;
    const QByteArray image = reply.mid(ReplyImageOffset(*m_model), size);
    return !m_held.isEmpty() && image == m_held && image != m_request.mid(layout::ImageInFrame, size);
}

bool ExchangeController::HoldsValidReply() const
{
    return !m_rxOverflow && ReplyModel();
}

void ExchangeController::StartBlink(BarColor color, int count)
{
    BlinkColor = color;
    SavedColor = m_barColor;
    SetBarColor(color);
    m_indTimer.start(m_timings.blinkStep);
    BlinkCount = count;
}

void ExchangeController::StopBlink()
{
    if (!m_indTimer.isActive())
        return;
    m_indTimer.stop();
    BlinkCount = 0;
    SetBarColor(SavedColor);
}

void ExchangeController::IndTimerTimer()
{
    if (BlinkCount <= 0) {
        m_indTimer.stop();
        return;
    }
    SetBarColor(BlinkCount % 2 == 1 ? SavedColor : BlinkColor);
    if (--BlinkCount == 0)
        m_indTimer.stop();
}

void ExchangeController::onPortLost()
{
    // A loss reported before a new exchange reopened the port is stale.
    if (isBusy() && !m_port.isOpen())
        GiveUp(true);
}

void ExchangeController::GiveUp(bool portVanished)
{
    EndExchange();
    m_port.close();
    emit statusText(exchange::NoAnswerText());
    StartBlink(BarColor::Red, NoAnswerBlinkSteps);
    emit unfinished(m_write, portVanished);
    emit gaveUp();
    emit finished(false);
}

void ExchangeController::ResetCollection()
{
    // Cleared as far as a short reply reaches; the rest keeps its contents.
    auto &rx = m_state.RxBuffer;
    const int cleared = std::min<int>(frame::ShortReplyLength(m_model->imageSize), int(rx.size()));
    std::fill_n(rx.begin(), cleared, quint8(0));
    m_state.RxLength = 0;
    m_rxOverflow = false;
}

const DeviceModel *ExchangeController::ReplyModel() const
{
    const quint8 *rx = m_state.RxBuffer.data();
    if (CheckReply(rx, m_state.RxLength, *m_model))
        return m_model;
    if (!m_inspect)
        return nullptr;
    // The device may be of another model than the one selected; its reply says which.
    for (const DeviceModel &model : DeviceCatalogue()) {
        if (CheckReply(rx, m_state.RxLength, model))
            return &model;
    }
    return nullptr;
}

const DeviceModel &ExchangeController::NamedModel(const QByteArray &reply, const DeviceModel &form)
{
    // Only the models that report a kind switch, and only among each other. The
    // catalogue makes sure at compile time that they share one image size and
    // reply form; the check here keeps the reply's offsets valid whatever the table.
    if (form.deviceKind < 0)
        return form;
    const int index = CatalogueIndexOfKind(quint8(reply.at(frame::LongReplyKind)));
    if (index < 0)
        return form;
    const DeviceModel &reported = DeviceCatalogue()[index];
    if (reported.imageSize != form.imageSize || reported.replyForm != form.replyForm)
        return form;
    return reported;
}

const DeviceModel &ExchangeController::ReportedModel(const QByteArray &reply) const
{
    return NamedModel(reply, *m_model);
}

void ExchangeController::SelectModel(const DeviceModel &model)
{
    if (m_state.CurrentDevice == model.Id())
        return;
    LoadDefaultImage(m_state, model.Id());
    emit modelSwitched(CatalogueIndexOf(model.Id()));
}

void ExchangeController::ApplyReply(const QByteArray &reply)
{
    if (m_inspect) {
        ApplyInspection(reply);
        return;
    }
    m_version.reset();
    if (ReplyNamesDevice(*m_model))
        m_version = quint8(reply.at(frame::LongReplyVersion));
    const DeviceModel &device = ReportedModel(reply);
    const auto image = reply.cbegin() + ReplyImageOffset(*m_model);
    if (m_write)
        ApplyEcho(image, device);
    else
        ApplyRead(reply, image, device);
}

void ExchangeController::ApplyRead(const QByteArray &reply, const char *image, const DeviceModel &device)
{
    // The window takes the device's settings under the device's model, also
    // when the model was changed in the window while the read ran.
    emit aboutToReplaceImage();
    SelectModel(device);
    // The two bytes before the image (start and letter, or kind and version)
    // land in front of ConfigImage, where the next request overwrites them.
    std::copy(image - layout::ImageInFrame, image + m_model->imageSize, m_state.TxFrame.begin());
    emit imageReplaced();
    emit deviceImage(false, device.Id(), QByteArray(image, m_model->imageSize));
    std::optional<int> version;
    if (ReplyNamesDevice(*m_model))
        version = quint8(reply.at(frame::LongReplyVersion));
    emit statusText(exchange::ReadDoneText(version));
    StartBlink(BarColor::Green, SuccessBlinkSteps);
    emit readDone(version);
    emit finished(true);
}

void ExchangeController::ApplyInspection(const QByteArray &reply)
{
    // The collection passed the check for one of the models whose reply has its form
    // and size: the selected one when it does.
    const auto *bytes = reinterpret_cast<const quint8 *>(reply.constData());
    const DeviceModel *form = m_model;
    for (auto model = DeviceCatalogue().begin(); !CheckReply(bytes, int(reply.size()), *form); ++model)
        form = &*model;
    const DeviceModel &device = NamedModel(reply, *form);
    m_version.reset();
    if (ReplyNamesDevice(*form))
        m_version = quint8(reply.at(frame::LongReplyVersion));
    // A kind the catalogue does not know is a device of no model here, not the form's model.
    const int kind = form->deviceKind >= 0 ? quint8(reply.at(frame::LongReplyKind)) : -1;
    const bool known = kind < 0 || CatalogueIndexOfKind(kind) >= 0;
    emit statusText(exchange::ReadDoneText(m_version));
    StartBlink(BarColor::Green, SuccessBlinkSteps);
    emit inspected(known ? device.Id() : QString(), reply.mid(ReplyImageOffset(*form), form->imageSize), m_version,
                   kind);
    emit finished(true);
}

void ExchangeController::ApplyEcho(const char *echo, const DeviceModel &device)
{
    // The echo is verified against what this exchange sent, not against the
    // window's image, which may have been edited or replaced meanwhile.
    const int size = m_model->imageSize;
    const auto sent = m_request.cbegin() + layout::ImageInFrame;
    const int count = int(std::inner_product(sent, sent + size, echo, 0, std::plus<>(), std::not_equal_to<>()));
    // A device of another model, or an echo that differs, leaves the window
    // showing what the device now holds, under the device's model.
    const bool adopt = count > 0 || &device != m_model;
    if (adopt) {
        emit aboutToReplaceImage();
        SelectModel(device);
    }
    // A slot may show a modal box here; what follows uses nothing it could change.
    emit writeVerified(count, CompareImages(*m_model, reinterpret_cast<const quint8 *>(sent), device,
                                            reinterpret_cast<const quint8 *>(echo)));
    if (adopt) {
        std::copy(echo, echo + size, m_state.ConfigImage());
        emit imageReplaced();
    }
    emit deviceImage(true, device.Id(), QByteArray(echo, size));
    if (count == 0) {
        emit statusText(exchange::WriteDoneText());
        StartBlink(BarColor::Green, SuccessBlinkSteps);
    } else {
        emit statusText(exchange::WriteDifferedText());
    }
    emit finished(count == 0);
}

void ExchangeController::SetBarColor(BarColor color)
{
    if (m_barColor == color)
        return;
    m_barColor = color;
    emit barColorChanged(color);
}

void ExchangeController::EndExchange()
{
    if (m_write)
        m_held.clear();
    m_settleTimer.stop();
    m_attemptTimer.stop();
    m_rxTimer.stop();
    emit busyChanged(false);
}

void ExchangeController::NoteSettling()
{
    if (AttemptCount == 0)
        return;
    // The reply answered one of the transmissions, at the latest the first: the
    // device took at most this long, and each later transmission may still be
    // answered that long after it, plus a collection window for its bytes.
    const qint64 deviceTook = m_collectionBeganAt - m_firstSentAt;
    const qint64 settled = m_lastSentAt + deviceTook + m_timings.collect;
    m_lineSettles = QDeadlineTimer(std::max<qint64>(0, settled - m_clock.elapsed()), Qt::PreciseTimer);
}

void ExchangeController::Transmit()
{
    m_lastSentAt = m_clock.elapsed();
    if (AttemptCount == 0)
        m_firstSentAt = m_lastSentAt;
    emit frameSent(m_request);
    m_port.send(m_request);
}

} // namespace kv717
