// Whole exchanges on a virtual clock: a device that answers every request after
// a delay, in pieces, now and then garbled or with bytes around the reply. The
// controller runs against it, and so do the rules as they stood when every
// collection waited for its window and an attempt cut the window short. What
// those rules accepted is still accepted; valid replies that arrive late in an
// attempt are no longer thrown away.

#include "ExchangeTestData.h"
#include "FakePort.h"

#include "link/ExchangeController.h"
#include "link/Frames.h"
#include "model/DeviceCatalogue.h"
#include "model/ProgramState.h"

#include <QRandomGenerator>
#include <QTest>

#include <limits>
#include <map>
#include <optional>

using namespace kv717;
using namespace kv717::test;

namespace {

/// How the device on the line answers each request.
struct Line {
    int delay = 0;           ///< from the request to the first piece of its reply, ms
    int piece = 1;           ///< bytes per delivery
    int gap = 0;             ///< between deliveries, ms
    int garbled = 0;         ///< this many first replies have a wrong check byte
    QByteArray before;       ///< bytes in front of every reply
    QByteArray after;        ///< bytes behind every reply
};

struct Outcome {
    bool accepted = false;
    qint64 at = -1;          ///< when the exchange ended
    int sends = 0;
};

/// The deliveries still on their way, by arrival time (in order of sending at equal times).
class Device {
public:
    Device(const QString &model, const Line &line) : m_line(line), m_reply(ReplyOf(model, FactoryImage(model), 10, 1)) {}

    void answer(qint64 sentAt, int request)
    {
        QByteArray bytes = m_reply;
        if (request <= m_line.garbled)
            bytes[bytes.size() - 3] = char(bytes.at(bytes.size() - 3) ^ 0x55);
        bytes = m_line.before + bytes + m_line.after;
        qint64 at = sentAt + m_line.delay;
        for (qsizetype from = 0; from < bytes.size(); from += m_line.piece, at += m_line.gap)
            m_arrivals.emplace(at, bytes.mid(from, m_line.piece));
    }
    std::optional<qint64> next() const
    {
        return m_arrivals.empty() ? std::nullopt : std::optional<qint64>(m_arrivals.begin()->first);
    }
    QByteArray take()
    {
        const QByteArray bytes = m_arrivals.begin()->second;
        m_arrivals.erase(m_arrivals.begin());
        return bytes;
    }

private:
    Line m_line;
    QByteArray m_reply;
    std::multimap<qint64, QByteArray> m_arrivals;
};

/// The time of what is not going to happen. Times are plain numbers with this for
/// "not set": GCC's optimiser takes a copied empty std::optional for a read of an
/// uninitialised value.
constexpr qint64 Never = std::numeric_limits<qint64>::max();

/// The earliest of the times.
qint64 Earliest(std::initializer_list<qint64> times) { return std::min(times); }

/// A read under the earlier rules, written out on its own: the window is judged
/// when it closes, or at once at a long reply's length; an attempt tick closes
/// the window and sends again.
Outcome EarlierRules(const QString &id, const Line &line, const ExchangeTimings &timings)
{
    const DeviceModel &model = *FindModel(id);
    Device device(id, line);
    Outcome outcome;
    QByteArray collection;
    qint64 windowEnds = Never;
    qint64 attemptEnds = timings.readAttempt;
    device.answer(0, ++outcome.sends);

    const auto judge = [&](qint64 now) {
        if (CheckReply(reinterpret_cast<const quint8 *>(collection.constData()), int(collection.size()), model)) {
            outcome = {true, now, outcome.sends};
            return true;
        }
        collection.clear();
        return false;
    };
    for (;;) {
        const qint64 now = Earliest({device.next().value_or(Never), windowEnds, attemptEnds});
        if (device.next() == now) {
            if (windowEnds == Never)
                windowEnds = now + timings.collect;
            collection += device.take();
            if (qMin<qsizetype>(collection.size(), 201) == frame::LongReplyLength(model.imageSize)) {
                windowEnds = Never;
                if (judge(now))
                    return outcome;
            }
        } else if (windowEnds == now) {
            if (judge(now))
                return outcome;
            windowEnds += timings.collect;
        } else {
            windowEnds = Never;
            collection.clear();
            if (outcome.sends == 3) {
                outcome.at = now;
                return outcome;
            }
            device.answer(now, ++outcome.sends);
            attemptEnds += timings.readAttempt;
        }
    }
}

/// A read by the controller, its timers driven by the virtual clock: the attempt
/// timer ticks every interval and starts afresh when a request goes out from the
/// reply handling; the window opens with "Данные получены" and ticks while the
/// controller collects.
Outcome Controller(const QString &id, const Line &line, const ExchangeTimings &timings)
{
    ProgramState state;
    FakePort port;
    ExchangeController exchange(state, port);
    exchange.setTimings(timings);
    LoadDefaultImage(state, id);
    Device device(id, line);
    Outcome outcome;
    qint64 now = 0;
    bool inAttemptTick = false;
    qint64 windowEnds = Never;
    qint64 attemptEnds = timings.readAttempt;

    port.respond = [&](const QByteArray &) {
        device.answer(now, ++outcome.sends);
        if (!inAttemptTick)
            attemptEnds = now + timings.readAttempt;
    };
    QObject::connect(&exchange, &ExchangeController::statusText, [&](const QString &text) {
        if (text == DataReceived)
            windowEnds = now + timings.collect;
    });
    QObject::connect(&exchange, &ExchangeController::finished, [&](bool ok) {
        outcome.accepted = ok;
        outcome.at = now;
    });
    if (!exchange.SendData(false))
        return outcome;
    attemptEnds = timings.readAttempt;
    while (exchange.isBusy()) {
        if (exchange.phase() != ExchangeController::Phase::Collecting)
            windowEnds = Never;
        now = Earliest({device.next().value_or(Never), windowEnds, attemptEnds});
        if (device.next() == now) {
            port.deliver(device.take());
        } else if (windowEnds == now) {
            windowEnds += timings.collect;
            exchange.RxTimerTimer();
        } else {
            attemptEnds += timings.readAttempt;
            inAttemptTick = true;
            exchange.AttemptTimerTimer();
            inAttemptTick = false;
        }
    }
    return outcome;
}

QString Describe(const QString &id, const Line &line)
{
    return QStringLiteral("%1 delay %2 piece %3 gap %4 garbled %5 before %6 after %7")
        .arg(id)
        .arg(line.delay)
        .arg(line.piece)
        .arg(line.gap)
        .arg(line.garbled)
        .arg(QString::fromLatin1(line.before.toHex()), QString::fromLatin1(line.after.toHex()));
}

} // namespace

class ExchangeTimingTest : public QObject {
    Q_OBJECT

private slots:
    void everyEarlierAcceptanceStands_data();
    void everyEarlierAcceptanceStands();
    void lateValidReplyIsTaken_data();
    void lateValidReplyIsTaken();
};

void ExchangeTimingTest::everyEarlierAcceptanceStands_data()
{
    QTest::addColumn<QString>("model");
    for (const DeviceModel &model : DeviceCatalogue())
        QTest::addRow("%s", model.id) << model.Id();
}

void ExchangeTimingTest::everyEarlierAcceptanceStands()
{
    QFETCH(QString, model);
    const ExchangeTimings timings;
    QRandomGenerator random(717);
    const QList<QByteArray> extras{{}, {}, QByteArray(1, '\0'), QByteArray("\x7E"), QByteArray("\r\n")};
    int acceptedBefore = 0;
    for (int run = 0; run < 400; ++run) {
        Line line;
        line.delay = random.bounded(4000);
        line.piece = 1 + random.bounded(40);
        line.gap = random.bounded(300);
        line.garbled = random.bounded(4);
        line.before = extras.at(random.bounded(int(extras.size())));
        line.after = extras.at(random.bounded(int(extras.size())));
        const Outcome before = EarlierRules(model, line, timings);
        const Outcome now = Controller(model, line, timings);
        QVERIFY2(now.sends <= 3, qPrintable(Describe(model, line)));
        if (before.accepted) {
            ++acceptedBefore;
            QVERIFY2(now.accepted, qPrintable(Describe(model, line)));
        }
    }
    // The draw must reach the accepting side of the earlier rules to show anything.
    QVERIFY(acceptedBefore > 0);
}

void ExchangeTimingTest::lateValidReplyIsTaken_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("delay");
    // About the pace of 9600 bit/s: a byte a millisecond.
    for (const QString &model : {LD, LM, ZH8, Q2}) {
        for (int delay : {0, 300, 880, 920, 1200, 1450}) {
            QTest::addRow("%s, %d ms", qPrintable(model), delay) << model << delay;
        }
    }
}

void ExchangeTimingTest::lateValidReplyIsTaken()
{
    QFETCH(QString, model);
    QFETCH(int, delay);
    Line line;
    line.delay = delay;
    line.gap = 1;
    const Outcome outcome = Controller(model, line, ExchangeTimings{});
    QVERIFY(outcome.accepted);
    QCOMPARE(outcome.sends, 1);
    // Taken with its last byte: the device's delay plus the reply's time on the line.
    const qint64 lastByte = delay + ReplyLength(*FindModel(model)) - 1;
    QCOMPARE(outcome.at, lastByte);
}

QTEST_GUILESS_MAIN(ExchangeTimingTest)
#include "tst_exchangetiming.moc"
