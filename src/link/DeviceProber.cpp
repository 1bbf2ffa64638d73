/*
 * Finds which device answers on each of several serial ports by sending one request per reply form
 * until a reply checks out. DeviceProber runs one PortProbe per port side by side and gathers
 * their results by port index. Within a probe, Ask sends a request, onData collects the reply, and
 * one timer serves both the wait for an answer and the pause before the next form. Every ending
 * the probe reports goes through End, which hands the result over from the event loop.
 */
#include "link/DeviceProber.h"

#include "link/Frames.h"
#include "link/SystemSerialPort.h"
#include "model/DeviceCatalogue.h"
#include "model/ProgramState.h"

#include <QTimer>

#include <algorithm>
#include <functional>

namespace kv717 {
namespace {

/// The models whose devices send the same reply form (image size and form).
bool SameForm(const DeviceModel &a, const DeviceModel &b)
{
    return a.imageSize == b.imageSize && a.replyForm == b.replyForm;
}

/// One model per reply form, firstModel's form first; only that one with firstFormOnly.
QList<const DeviceModel *> ProbeOrder(const QString &firstModel, bool firstFormOnly)
{
    QList<const DeviceModel *> order;
    // Placed before the catalogue is walked, so the first model stands for its own form and later
    // models of that form are skipped.
    if (const DeviceModel *first = FindModel(firstModel))
        order << first;
    // An unknown firstModel leaves the list empty, and then every form is tried even with
    // firstFormOnly.
    if (firstFormOnly && !order.isEmpty())
        return order;
    for (const DeviceModel &model : DeviceCatalogue()) {
        if (std::none_of(order.begin(), order.end(), [&](const DeviceModel *m) { return SameForm(*m, model); }))
            order << &model;
    }
    return order;
}

/// Milliseconds that bytes take on the line: 9600 bit/s, 10 bits a byte.
int WireMs(int bytes) { return (bytes * 10 * 1000 + 9599) / 9600; }

} // namespace

QStringList ReplyFormModels(const QString &firstModel)
{
    QStringList ids;
    for (const DeviceModel *model : ProbeOrder(firstModel, false))
        ids << model->Id();
    return ids;
}

QString ProbeResult::Text() const
{
    switch (outcome) {
    case Outcome::Found:
        return version ? QStringLiteral("%1, version %2").arg(models.join(QStringLiteral(" or "))).arg(*version)
                       : models.join(QStringLiteral(" or "));
    case Outcome::UnknownKind:
        return QStringLiteral("unknown kind %1, version %2").arg(kind).arg(version.value_or(0));
    case Outcome::NoAnswer:
        return QStringLiteral("no answer");
    case Outcome::NotOpened:
        return reasonLine;
    case Outcome::Lost:
        return QStringLiteral("the port went away");
    }
    return {};
}

/// Asks one port, one reply form after another.
class PortProbe : public QObject {
public:
    PortProbe(const QString &port, const QString &firstModel, bool firstFormOnly, const ProbeTimings &timings,
              std::function<void(const ProbeResult &)> done)
        : m_order(ProbeOrder(firstModel, firstFormOnly)), m_timings(timings), m_done(std::move(done))
    {
        m_result.port = port;
        m_port.setPortName(port);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &PortProbe::onTimer);
        connect(&m_port, &SerialPort::dataReceived, this, &PortProbe::onData);
        // Queued, so a loss signalled from within open or send is handled only after that call has
        // returned.
        connect(&m_port, &SerialPort::portLost, this, [this] { End(ProbeResult::Outcome::Lost); }, Qt::QueuedConnection);
    }

    void start()
    {
        if (!m_port.open()) {
            m_result.reason = m_port.lastError().section(QLatin1Char('\n'), 0, 0);
            m_result.reasonLine = m_port.lastErrorLine();
            End(ProbeResult::Outcome::NotOpened);
            return;
        }
        Ask();
    }

    // Ends the probe without reporting anything, which cancel relies on. m_ended is set before the
    // port closes, so bytes or a loss still arriving are ignored.
    void stop()
    {
        m_ended = true;
        m_timer.stop();
        m_port.close();
    }

private:
    void Ask()
    {
        const DeviceModel &model = *m_order[m_form];
        ProgramState state;
        LoadDefaultImage(state, model.Id());
        const int length = BuildRequest(state, false);
        m_reply.clear();
        m_waiting = true;
        m_port.flush();
        // QByteArray copies the frame, because state is gone when Ask returns.
        m_port.send(QByteArray(reinterpret_cast<const char *>(state.TxFrame.data()), length));
        // A device answers as soon as it has the request: the reply's own time is
        // waited for only once it has begun.
        m_timer.start(m_timings.margin > 0 ? WireMs(length) + m_timings.margin : m_timings.answer);
    }

    void onData(const QByteArray &bytes)
    {
        if (m_ended || !m_waiting)
            return;
        const DeviceModel &model = *m_order[m_form];
        // Only the first bytes restart the timer, for the whole reply's time; later ones do not
        // extend it. WireMs rounds up: 10 bytes take 10.42 ms and count as 11.
        if (m_reply.isEmpty() && m_timings.margin > 0)
            m_timer.start(WireMs(ReplyLength(model)) + m_timings.margin);
        // A reply may come in pieces, so it is checked again after each one. At most one byte
        // beyond the expected length is kept, which bounds the buffer on a port that keeps
        // sending.
        m_reply += bytes.left(ReplyLength(model) + 1 - m_reply.size());
        if (!CheckReply(reinterpret_cast<const quint8 *>(m_reply.constData()), int(m_reply.size()), model))
            return;
        // Set before the kind is looked up, so an UnknownKind result carries the version too.
        if (ReplyNamesDevice(model))
            m_result.version = quint8(m_reply.at(frame::LongReplyVersion));
        const int kind = quint8(m_reply.at(frame::LongReplyKind));
        if (model.deviceKind >= 0 && CatalogueIndexOfKind(kind) < 0) {
            m_result.kind = kind;
            End(ProbeResult::Outcome::UnknownKind);
            return;
        }
        m_result.models = ModelsOf(model);
        m_result.image = m_reply.mid(ReplyImageOffset(model), model.imageSize);
        End(ProbeResult::Outcome::Found);
    }

    void onTimer()
    {
        // Not waiting means the pause has run out, and the next form is asked. Otherwise the wait
        // for an answer has run out.
        if (!m_waiting) {
            Ask();
            return;
        }
        // Makes onData drop bytes that come late, during the pause, so they are not taken for a
        // reply to the next request.
        m_waiting = false;
        if (++m_form >= m_order.size()) {
            End(ProbeResult::Outcome::NoAnswer);
            return;
        }
        m_timer.start(m_timings.pause);
    }

    /// The models a valid reply to this model's request fits, the likeliest first.
    QStringList ModelsOf(const DeviceModel &asked) const
    {
        if (asked.deviceKind >= 0) {
            const int index = CatalogueIndexOfKind(quint8(m_reply.at(frame::LongReplyKind)));
            // A kind from the catalogue is believed only if its model shares the form asked for;
            // otherwise the asked model is reported.
            if (index >= 0 && SameForm(DeviceCatalogue()[index], asked))
                return {DeviceCatalogue()[index].Id()};
            return {asked.Id()};
        }
        // Models without a kind cannot be told apart by the reply, so all of the same form are
        // listed, the asked one first.
        QStringList models{asked.Id()};
        for (const DeviceModel &model : DeviceCatalogue()) {
            if (SameForm(model, asked) && model.deviceKind < 0 && !models.contains(model.Id()))
                models << model.Id();
        }
        return models;
    }

    void End(ProbeResult::Outcome outcome)
    {
        // The first outcome stands: a queued loss arriving after a reply was found changes
        // nothing.
        if (m_ended)
            return;
        stop();
        m_result.outcome = outcome;
        // Reported from the event loop: the prober may delete this probe then.
        QTimer::singleShot(0, this, [this] { m_done(m_result); });
    }

    SystemSerialPort m_port;
    QTimer m_timer;
    QList<const DeviceModel *> m_order;
    ProbeTimings m_timings;
    std::function<void(const ProbeResult &)> m_done;
    ProbeResult m_result;
    QByteArray m_reply;
    qsizetype m_form = 0;
    bool m_waiting = false;
    bool m_ended = false;
};

DeviceProber::DeviceProber(QObject *parent) : QObject(parent) {}

DeviceProber::~DeviceProber() = default;

void DeviceProber::start(const QStringList &ports, const QString &firstModel, bool firstFormOnly)
{
    if (isRunning())
        return;
    // One empty slot per port keeps the results in the order of ports, whichever answers first.
    m_results = QList<std::optional<ProbeResult>>(ports.size());
    m_done = 0;
    if (ports.isEmpty()) {
        // Emitted from the event loop, so finished does not arrive while start is still running.
        QTimer::singleShot(0, this, [this] { emit finished({}); });
        return;
    }
    for (int i = 0; i < ports.size(); ++i) {
        m_probes.push_back(std::make_unique<PortProbe>(ports[i], firstModel, firstFormOnly, m_timings,
                                                       [this, i](const ProbeResult &result) { onPortDone(i, result); }));
    }
    for (const auto &probe : m_probes)
        probe->start();
}

void DeviceProber::cancel()
{
    if (!isRunning())
        return;
    // Stopped probes do not report, so ports without a result yet are left out of finished.
    for (const auto &probe : m_probes)
        probe->stop();
    Finish();
}

void DeviceProber::onPortDone(int index, const ProbeResult &result)
{
    // A port counts once: a second result for a filled slot is dropped.
    if (!isRunning() || m_results[index])
        return;
    m_results[index] = result;
    ++m_done;
    // The number passed is how many ports are done, not the port's index.
    emit portDone(result, m_done, int(m_results.size()));
    if (m_done == m_results.size())
        Finish();
}

void DeviceProber::Finish()
{
    QList<ProbeResult> results;
    for (const auto &result : m_results) {
        if (result)
            results << *result;
    }
    // The probes end with this slot's caller on the stack: they go once it has returned.
    for (auto &probe : m_probes)
        probe.release()->deleteLater();
    // Emptied before finished is emitted, so probes added by a slot that calls start belong to the
    // new run alone.
    m_probes.clear();
    emit finished(results);
}

} // namespace kv717
