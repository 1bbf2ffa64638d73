// The exchange controller on the scripted port. The input is a script of steps:
// start a read or write, deliver bytes (raw, or a reply split where the input
// says), timer ticks, image edits, model changes and port loss in between. The
// controller must accept exactly the valid collections, the moment they are
// complete, let an open collection window finish before it sends again, end
// every exchange once, and send at most three identical requests for each.

#include "FakePort.h"
#include "FuzzInput.h"
#include "IndependentRules.h"
#include "Require.h"

#include "link/ExchangeController.h"
#include "model/DeviceCatalogue.h"
#include "model/ProgramState.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <memory>

using namespace kv717;
using namespace kv717::fuzz;
using kv717::test::FakePort;

namespace {

const QStringList Ids{QStringLiteral("KV717ZC8"), QStringLiteral("KV717ZH8"), QStringLiteral("KV717Q8"),
                      QStringLiteral("KV717Q2"),  QStringLiteral("KV717LD"),  QStringLiteral("KV717LM")};

/// The model a valid reply leaves selected: the kind byte names one of the three
/// 23-byte models only while one of them ran the exchange.
QString DeviceOf(const QString &exchangeModel, const QByteArray &reply)
{
    const QStringList reporting{Ids[1], Ids[2], Ids[3]};
    const int kind = quint8(reply[2]) - 10;
    if (reporting.contains(exchangeModel) && kind >= 0 && kind < 3)
        return reporting[kind];
    return exchangeModel;
}

/// What the script knows of the exchange that runs, kept apart from the controller.
struct Expected {
    bool running = false;
    QString model;
    bool write = false;
    QByteArray request;
    int sends = 0;
    QByteArray collection;
    bool attemptDue = false;  ///< an attempt ran out while the window was open
};

/// What the controller reported during one step.
struct Seen {
    QList<QByteArray> frames;
    QList<bool> finishes;
    int accepted = 0;
    int gaveUp = 0;
    std::optional<int> verified;

    void clear() { *this = Seen{}; }
};

class Script {
public:
    explicit Script(FuzzInput &in) : m_in(in)
    {
        LoadDefaultImage(m_state, Ids[m_in.pick(int(Ids.size()))]);
        QObject::connect(&m_exchange, &ExchangeController::frameSent, [this](const QByteArray &f) { m_seen.frames << f; });
        QObject::connect(&m_exchange, &ExchangeController::finished, [this](bool ok) { m_seen.finishes << ok; });
        QObject::connect(&m_exchange, &ExchangeController::readDone, [this] { ++m_seen.accepted; });
        QObject::connect(&m_exchange, &ExchangeController::writeVerified, [this](int count) {
            ++m_seen.accepted;
            m_seen.verified = count;
        });
        QObject::connect(&m_exchange, &ExchangeController::gaveUp, [this] { ++m_seen.gaveUp; });
    }

    void run()
    {
        while (!m_in.empty())
            step();
        // Whatever still runs ends by its attempts, each after the window it waits for.
        for (int tick = 0; tick < 3 && m_expected.running; ++tick) {
            m_seen.clear();
            AttemptTick();
            m_seen.clear();
            RxTick();
        }
        Require(!m_expected.running && !m_exchange.isBusy(), "every exchange ends");
    }

private:
    void step()
    {
        m_seen.clear();
        switch (m_in.pick(11)) {
        case 0: Start(); break;
        case 1: Deliver(m_in.bytes(m_in.byte())); break;
        case 2: QueueReply(); break;
        case 3: DeliverQueued(); break;
        case 4: AttemptTick(); break;
        case 5: RxTick(); break;
        case 6: m_state.Image(m_in.pick(m_state.ImageSize)) = m_in.byte(); break;
        // What saving a file writes into the frame buffer.
        case 7: m_state.TxFrame[m_in.pick(2)] = m_in.byte(); break;
        case 8: LoadDefaultImage(m_state, Ids[m_in.pick(int(Ids.size()))]); break;
        case 9: LosePort(); break;
        case 10: m_port.openSucceeds = !m_port.openSucceeds; break;
        }
        Require(m_seen.finishes.size() <= 1, "one end per step");
        Require(m_exchange.isBusy() == m_expected.running, "busy while the exchange runs");
    }

    void Start()
    {
        const bool write = m_in.byte() & 1;
        const bool wasRunning = m_expected.running;
        const QString model = m_state.CurrentDevice;
        // The wait for a slow device's late answers runs on the clock, which this
        // script does not drive; every exchange here starts on a settled line.
        m_exchange.setLineSettles(QDeadlineTimer());
        const bool started = m_exchange.SendData(write);
        Require(started == (!wasRunning && m_port.openSucceeds), "an exchange starts when idle and the port opens");
        if (!started) {
            Require(m_seen.frames.isEmpty(), "nothing sent without a start");
            return;
        }
        m_expected = {true, model, write, {}, 0, {}, false};
        Require(m_seen.frames.size() == 1, "the request goes out at the start");
        const QByteArray &request = m_seen.frames.first();
        const int length = ImageSizeOf(model) + 5;
        Require(request.size() == length && quint8(request[0]) == 0x7E && request[1] == (write ? 'W' : 'R')
                    && BitwiseCrc8(request.constData(), length - 3) == quint8(request[length - 3])
                    && request.endsWith("\r\n"),
                "a well-formed request");
        m_expected.request = request;
        m_expected.sends = 1;
    }

    void Deliver(const QByteArray &bytes)
    {
        const bool running = m_expected.running;
        if (running)
            m_expected.collection += bytes;
        m_port.deliver(bytes);
        if (!running) {
            Require(m_seen.accepted == 0 && m_seen.finishes.isEmpty(), "bytes between exchanges do nothing");
            return;
        }
        // A collection of exactly a long reply's length, or one that is a valid
        // reply, is judged at once.
        const qsizetype held = qMin<qsizetype>(m_expected.collection.size(), qsizetype(m_state.RxBuffer.size()));
        if (held == ImageSizeOf(m_expected.model) + 7 || IsValidReply(m_expected.collection, m_expected.model))
            Judge();
        else
            Require(m_seen.accepted == 0 && m_seen.finishes.isEmpty(), "nothing judged before the collection is complete");
    }

    void QueueReply()
    {
        // Mostly a reply of the exchange's model, now and then of another one.
        const QString id = (m_in.byte() & 3) && !m_expected.model.isEmpty() ? m_expected.model
                                                                             : Ids[m_in.pick(int(Ids.size()))];
        const int bodyLength = ImageSizeOf(id) + (AnswersShort(id) ? 0 : 2);
        QByteArray reply("\x7E\x44");
        if (!AnswersShort(id))
            reply += m_in.bytes(2).leftJustified(2, '\0');
        // Half the time the echo of the request, so a write's verification can pass.
        const bool echo = m_expected.write && (m_in.byte() & 1);
        const qsizetype imageLength = bodyLength - (reply.size() - 2);
        const QByteArray image = echo ? m_expected.request.mid(2, imageLength) : m_in.bytes(imageLength);
        reply += image.leftJustified(imageLength, '\0');
        reply.append(char(BitwiseCrc8(reply.constData(), reply.size())));
        reply.append("\r\n");
        // Half of them damaged in one byte.
        if (m_in.byte() & 1) {
            const int at = m_in.byte() % reply.size();
            reply[at] = char(reply[at] ^ (m_in.byte() | 1));
        }
        m_queued += reply;
    }

    void DeliverQueued()
    {
        const int count = m_in.byte();
        const QByteArray part = count == 0 ? m_queued : m_queued.left(count);
        m_queued.remove(0, part.size());
        if (!part.isEmpty())
            Deliver(part);
    }

    void AttemptTick()
    {
        const bool collecting = m_exchange.phase() == ExchangeController::Phase::Collecting;
        m_exchange.AttemptTimerTimer();
        if (!m_expected.running) {
            Require(m_seen.frames.isEmpty() && m_seen.finishes.isEmpty(), "a late attempt tick does nothing");
            return;
        }
        if (collecting) {
            Require(m_seen.frames.isEmpty() && m_seen.finishes.isEmpty(), "an open window is judged first");
            m_expected.attemptDue = true;
            return;
        }
        Attempt();
    }

    void Attempt()
    {
        m_expected.attemptDue = false;
        m_expected.collection.clear();
        if (m_expected.sends == 3) {
            Require(m_seen.gaveUp == 1 && m_seen.finishes == QList<bool>{false}, "gives up after three transmissions");
            m_expected.running = false;
            return;
        }
        Require(m_seen.frames == QList<QByteArray>{m_expected.request}, "the same request again");
        ++m_expected.sends;
    }

    void RxTick()
    {
        // The collection window ticks only while it is open.
        if (m_exchange.phase() != ExchangeController::Phase::Collecting)
            return;
        Require(m_expected.running, "collecting only in an exchange");
        m_exchange.RxTimerTimer();
        Judge();
    }

    void Judge()
    {
        const QByteArray reply = m_expected.collection;
        m_expected.collection.clear();
        if (!IsValidReply(reply, m_expected.model)) {
            Require(m_seen.accepted == 0, "an invalid collection is refused");
            if (m_expected.attemptDue)
                Attempt();
            else
                Require(m_seen.finishes.isEmpty() && m_seen.frames.isEmpty(), "an invalid collection ends nothing");
            return;
        }
        Require(m_seen.accepted == 1 && m_seen.finishes.size() == 1, "a valid collection is accepted");
        m_expected.running = false;

        const QString device = AnswersShort(m_expected.model) ? m_expected.model : DeviceOf(m_expected.model, reply);
        const int size = ImageSizeOf(m_expected.model);
        const QByteArray image = reply.mid(ReplyImageAt(m_expected.model), size);
        const QByteArray shown(reinterpret_cast<const char *>(m_state.ConfigImage()), m_state.ImageSize);
        if (!m_expected.write) {
            Require(m_seen.finishes.first(), "a read succeeds");
            Require(m_state.CurrentDevice == device && shown == image, "the read image under the device's model");
            return;
        }
        const int differing = [&] {
            int count = 0;
            for (int i = 0; i < size; ++i)
                count += image[i] != m_expected.request[2 + i];
            return count;
        }();
        Require(m_seen.verified == differing && m_seen.finishes.first() == (differing == 0), "the echo is verified");
        if (differing > 0 || device != m_expected.model)
            Require(m_state.CurrentDevice == device && shown == image, "a differing echo is adopted");
    }

    void LosePort()
    {
        m_port.lose();
        QCoreApplication::sendPostedEvents();
        if (m_expected.running) {
            Require(m_seen.gaveUp == 1 && m_seen.finishes == QList<bool>{false}, "a lost port ends the exchange");
            m_expected.running = false;
        } else {
            Require(m_seen.finishes.isEmpty(), "a loss between exchanges does nothing");
        }
    }

    FuzzInput &m_in;
    ProgramState m_state;
    FakePort m_port;
    ExchangeController m_exchange{m_state, m_port};
    Expected m_expected;
    Seen m_seen;
    QByteArray m_queued;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Queued signals and timers need an application object.
    static int count = *argc;
    static QCoreApplication app(count, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    Script(in).run();
    return 0;
}
