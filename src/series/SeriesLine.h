#pragma once

#include "link/DeviceProber.h"
#include "link/DeviceSession.h"
#include "link/ExchangeController.h"
#include "link/SystemSerialPort.h"
#include "model/ProgramState.h"
#include "series/SeriesRecord.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace kv717 {

class Journal;

/// Where one port of a series stands.
enum class SeriesLineState {
    WaitingForDevice,  ///< asking several times a second until a device answers
    Writing,           ///< reading what the device holds, writing, comparing the echo
    Written,           ///< written and verified: waiting until it is unplugged
    NotWritten,        ///< its turn ended without a verified write: waiting until it is unplugged
    OtherModel,        ///< a device of another model: waiting until it is unplugged
    StaysPlugged,      ///< a device whose turn ended still answers after a minute; it is not written again
    PortProblem,       ///< the port does not open or went away; it is tried again at every question
    Done,              ///< the series needs no more devices, or was stopped
};

/// The state in the window's words (Russian), with detail (a model, a reason) where it has one.
QString SeriesLineText(SeriesLineState state, const QString &detail);
/// The state in the command line's words (English).
QString SeriesLineLine(SeriesLineState state, const QString &detail);

/// How often a series asks and how long it waits.
struct SeriesTimings {
    /// Between two questions to a port, from the start of one to the next. A question in
    /// the series' own reply form is short, so a plugged device is noticed quickly.
    int pollMs = 200;
    /// While waiting for a device, one other reply form is asked after this long of
    /// questions in the own form, each in turn, so that a device of another model is
    /// named rather than taken for silence.
    int otherFormMs = 400;
    /// A device counts as unplugged only once the line has stayed silent this long since
    /// its last answer, over at least UnplugQuestions questions: more than one lost reply
    /// and its retry take, so one device is never written twice.
    int unplugSilenceMs = 2000;
    /// What a device held must be on disk within this long of its answer, or it is not
    /// written: the device on the line may no longer be the one that was read.
    int keepLimitMs = 1000;
    int stayReportMs = 60'000;  ///< a device still answering this long after its turn is reported once
    /// Each question waits its whole answer time, not its time on the line and a margin:
    /// a device that answers late is found, and its reply does not meet the next request.
    ProbeTimings probe{.answer = 700, .pause = 50};
    ExchangeTimings exchange{.writeRetransmissions = 0};
};

/// Unanswered questions in a row, at the least, that make an unplug.
constexpr int UnplugQuestions = 2;

/// A device's turn: its number in the series and the settings it gets.
struct SeriesTurn {
    int number = 0;
    ProgramState state;
    qsizetype row = -1;  ///< the values row it took; -1: none
    QList<SeriesValue> values;  ///< that row's cells, as the device's record names them
    /// No turn now: writes still running may reach the count. The device is asked again.
    bool later = false;
};

/// One port of a series: waits for a device, writes it through a device session
/// (which reads and journals what it held first, refuses another model, compares the
/// echo and journals it), then waits until it is unplugged before it waits for the next,
/// so that no device is written twice. A stop never cuts an exchange: it takes effect
/// when the running one has ended.
class SeriesLine : public QObject {
    Q_OBJECT
public:
    /// takeTurn hands out the next turn (with the next values row when the device is to
    /// be written), or nothing when the series needs no more devices. A turn whose device
    /// was sent nothing is handed back through giveBack, so that its row goes to the next.
    SeriesLine(const QString &portName, const QString &modelId, Journal &journal,
               std::function<std::optional<SeriesTurn>(bool write)> takeTurn,
               std::function<void(const SeriesTurn &)> giveBack, const SeriesTimings &timings,
               QObject *parent = nullptr);

    const QString &portName() const { return m_portName; }
    SeriesLineState state() const { return m_state; }

    void start();
    /// Ends the line after the running exchange; at once when none runs.
    void stop();
    /// Ends the line at once, the running exchange let go, for a program that is being
    /// closed: the device on the line gets its row (stopped) before this returns.
    void abandon();

signals:
    /// detail in the window's words (for SeriesLineText), detailLine in the command line's.
    void stateChanged(kv717::SeriesLineState state, const QString &detail, const QString &detailLine);
    /// A device's turn ended (devicePassed comes before the state that follows it).
    void devicePassed(const kv717::SeriesDevice &device);
    /// The journal could not keep an image; the series goes on.
    void journalFailed(const kv717::FileFailure &failure);
    void done();

private:
    void SetState(SeriesLineState state, const QString &detail = {}, const QString &detailLine = {});
    void Ask();
    void AskLater();
    void Answered(const QList<ProbeResult> &results);
    void BeginWrite();
    void WriteEnded(const SessionResult &result);
    void Pass(const SeriesDevice &device, SeriesLineState next, const QString &detail, const QString &detailLine);
    void Finish();
    SeriesDevice DeviceOf(int number) const;

    QString m_portName;
    QString m_modelId;
    Journal &m_journal;
    std::function<std::optional<SeriesTurn>(bool write)> m_takeTurn;
    std::function<void(const SeriesTurn &)> m_giveBack;
    SeriesTimings m_timings;

    SeriesLineState m_state = SeriesLineState::WaitingForDevice;
    bool m_stopping = false;
    DeviceProber m_prober;
    QTimer m_pollTimer;
    QElapsedTimer m_sinceAsked;
    QElapsedTimer m_sinceOtherForm;
    QStringList m_otherForms;  // a model of each reply form but the series' own
    int m_nextOtherForm = 0;
    bool m_askedOtherForm = false;
    QElapsedTimer m_sinceTurn;  // since the last turn on this port ended
    QElapsedTimer m_sinceAnswer;  // since the device of the last turn last answered
    int m_unanswered = 0;         // questions in a row it left unanswered
    bool m_stayReported = false;
    std::optional<ProbeResult> m_found;  // the answer that began the running turn
    QString m_lastModel;                 // the model the last device answered as

    std::optional<SeriesTurn> m_turn;
    SystemSerialPort m_port;
    std::unique_ptr<DeviceSession> m_session;
};

} // namespace kv717
