/*
 * Serves one port of a series: asks until a device answers, writes to it, reports what became of
 * it, then waits for it to be unplugged before the next. The poll timer, the prober and the write
 * session take turns on the port, the end of one leading to the next, so a question and a write do
 * not overlap. The current state decides what an answer means: a new device while waiting, the
 * same one still plugged in after its turn. Stopping lets a busy session end first, while
 * abandoning drops it; both end in the Done state.
 */
#include "series/SeriesLine.h"

#include "journal/Journal.h"
#include "link/PortName.h"
#include "platform/SystemReason.h"

#include <QDir>
#include <QFileInfo>

namespace kv717 {
namespace {

// One state's words in two languages: text in Russian, line in English, each with room for one
// detail.
struct StateWords {
    SeriesLineState state;
    const char *text;  // UTF-8; %1: the detail
    const char *line;
};

// A state without a row here would run into Q_UNREACHABLE in WordsOf, so a new state needs its row
// too.
constexpr StateWords Words[] = {
    {SeriesLineState::WaitingForDevice, "Подключите прибор", "waiting for a device"},
    {SeriesLineState::Writing, "Запись...", "writing"},
    {SeriesLineState::Written, "Записан — отключите прибор", "written: unplug the device"},
    {SeriesLineState::NotWritten, "Не записан (%1) — отключите прибор", "not written (%1): unplug the device"},
    {SeriesLineState::OtherModel, "Другой тип прибора: %1", "another model: %1"},
    {SeriesLineState::StaysPlugged, "Прибор всё ещё подключён — отключите его", "the device is still plugged in: unplug it"},
    {SeriesLineState::PortProblem, "Порт недоступен: %1", "the port is not available: %1"},
    {SeriesLineState::Done, "Готово", "done"},
};

const StateWords &WordsOf(SeriesLineState state)
{
    for (const StateWords &words : Words) {
        if (words.state == state)
            return words;
    }
    Q_UNREACHABLE();
}

QString Filled(const char *text, const QString &detail)
{
    const QString words = QString::fromUtf8(text);
    // QString::arg warns when the text has no place marker, so words without one are returned as
    // they are.
    return words.contains(QLatin1String("%1")) ? words.arg(detail) : words;
}

bool Fits(const ProbeResult &result, const QString &modelId)
{
    // An answer may fit several models; it is enough that the series' own is among them.
    return result.outcome == ProbeResult::Outcome::Found && result.models.contains(modelId);
}

} // namespace

QString SeriesLineText(SeriesLineState state, const QString &detail) { return Filled(WordsOf(state).text, detail); }

QString SeriesLineLine(SeriesLineState state, const QString &detail) { return Filled(WordsOf(state).line, detail); }

SeriesLine::SeriesLine(const QString &portName, const QString &modelId, Journal &journal,
                       std::function<std::optional<SeriesTurn>(bool write)> takeTurn,
                       std::function<void(const SeriesTurn &)> giveBack, const SeriesTimings &timings,
                       QObject *parent)
    : QObject(parent), m_portName(portName), m_modelId(modelId), m_journal(journal), m_takeTurn(std::move(takeTurn)),
      m_giveBack(std::move(giveBack)), m_timings(timings)
{
    m_prober.setTimings(m_timings.probe);
    // The first entry is left out; the rest are the forms Ask tries now and then. With a single
    // entry the list is empty and Ask keeps to the series' own form.
    m_otherForms = ReplyFormModels(m_modelId).mid(1);
    m_port.setPortName(m_portName);
    // Single shot, because AskLater arms it anew after an answer: a slow reply cannot let
    // questions pile up.
    m_pollTimer.setSingleShot(true);
    connect(&m_pollTimer, &QTimer::timeout, this, &SeriesLine::Ask);
    connect(&m_prober, &DeviceProber::finished, this, &SeriesLine::Answered);
}

void SeriesLine::start()
{
    // Started here as well, since SetState restarts it only when the state really changes to
    // waiting.
    m_sinceOtherForm.start();
    SetState(SeriesLineState::WaitingForDevice);
    Ask();
}

void SeriesLine::stop()
{
    // Set before anything else: whichever handler runs next reads it and finishes instead of
    // asking again.
    m_stopping = true;
    if (m_session && m_session->isBusy())
        return;  // WriteEnded finishes
    m_pollTimer.stop();
    if (m_prober.isRunning())
        m_prober.cancel();  // Answered finishes
    else
        Finish();
}

// Ends without waiting for a busy session; with none, stop() is enough. Once the write has begun,
// the turn's values stay with this device, because it may have taken them. Before that, the turn
// is given back.
void SeriesLine::abandon()
{
    if (!m_session || !m_session->isBusy())
        return stop();
    m_stopping = true;
    const bool writing = m_session->isWriting();
    // This refers to data inside the session, so what the report needs is copied into device
    // before the session is destroyed below.
    const SessionResult &result = m_session->result();
    SeriesDevice device = DeviceOf(m_turn->number);
    device.outcome = SeriesOutcome::Stopped;
    device.model = m_modelId;
    device.version = result.replaced ? result.replaced->version : m_found->version;
    device.replacedEntry = QFileInfo(result.replacedEntry).fileName();
    device.details = {writing ? QStringLiteral("программа закрыта во время записи: в нём может быть прежняя или новая конфигурация")
                              : QStringLiteral("программа закрыта до записи; ничего не записано")};
    if (writing)
        device.values = m_turn->values;
    else
        m_giveBack(*m_turn);
    // Gone before anything else runs: no timer of its may send the write afterwards.
    m_session->disconnect(this);
    m_session.reset();
    // As m_stopping is set, Pass reports the device and goes straight to Done; the NotWritten
    // state given here is not announced.
    Pass(device, SeriesLineState::NotWritten, SeriesOutcomeText(device.outcome), SeriesOutcomeWord(device.outcome));
}

void SeriesLine::SetState(SeriesLineState state, const QString &detail, const QString &detailLine)
{
    // Another form's question may miss a device plugged in meanwhile: the first
    // questions after an unplug are in the series' own form.
    if (state == SeriesLineState::WaitingForDevice && m_state != state)
        m_sinceOtherForm.start();
    // Stored before the signal goes out, so a slot that calls back into this object finds the new
    // state.
    m_state = state;
    emit stateChanged(state, detail, detailLine);
}

void SeriesLine::Ask()
{
    if (m_stopping)
        return Finish();
    // AskLater measures the pause from this moment.
    m_sinceAsked.start();
    // One form at a time: a question is quick enough to hear the gap between two devices
    // and to notice the next one soon. Now and then another form, in turn, names a device
    // of another model. A device that had its turn is asked in its own form.
    const bool waiting = m_state == SeriesLineState::WaitingForDevice || m_state == SeriesLineState::PortProblem;
    QString form = waiting ? m_modelId : m_lastModel;
    // Other forms are tried only while waiting. After a turn, a question in a foreign form could
    // go unanswered and look like an unplugged device.
    m_askedOtherForm = waiting && !m_otherForms.isEmpty() && m_sinceOtherForm.elapsed() >= m_timings.otherFormMs;
    if (m_askedOtherForm) {
        form = m_otherForms.at(m_nextOtherForm);
        // With three other forms the index runs 0, 1, 2, 0, one step for each such question.
        m_nextOtherForm = (m_nextOtherForm + 1) % m_otherForms.size();
    }
    m_prober.start({m_portName}, form, true);
}

void SeriesLine::AskLater()
{
    // The pause counts from the start of the last question, not its end. With pollMs at 500, a
    // question that took 180 ms is followed by a wait of 320 ms; after one of 700 ms the
    // difference is negative and qMax makes it 0.
    m_pollTimer.start(qMax(0, m_timings.pollMs - int(m_sinceAsked.elapsed())));
}

void SeriesLine::Answered(const QList<ProbeResult> &results)
{
    if (m_stopping || results.isEmpty())
        return Finish();
    // Counted from its end: a long question leaves the own form its turns.
    if (m_askedOtherForm)
        m_sinceOtherForm.start();
    // Ask names a single port, so the first result is the one that counts.
    const ProbeResult &result = results.front();
    // A device of unknown kind has answered too: something is plugged in, even if it cannot be
    // named.
    const bool answered = result.outcome == ProbeResult::Outcome::Found || result.outcome == ProbeResult::Outcome::UnknownKind;
    const bool portFailed = result.outcome == ProbeResult::Outcome::NotOpened;

    switch (m_state) {
    case SeriesLineState::WaitingForDevice:
    case SeriesLineState::PortProblem:
        if (portFailed) {
            // Announced once, on entering the state; further failures to open the port only lead
            // to another question.
            if (m_state != SeriesLineState::PortProblem)
                SetState(SeriesLineState::PortProblem, result.reason, result.reasonLine);
        } else if (answered) {
            // Kept as a member, because the write, the report and the choice of the next form use
            // it after this call.
            m_found = result;
            // Returns past the AskLater below: BeginWrite sees to the next question itself, or to
            // none.
            return BeginWrite();
        } else if (m_state != SeriesLineState::WaitingForDevice) {
            // The port opens again but nothing answers, so the problem is over and the wait goes
            // on.
            SetState(SeriesLineState::WaitingForDevice);
        }
        break;
    case SeriesLineState::Written:
    case SeriesLineState::NotWritten:
    case SeriesLineState::OtherModel:
    case SeriesLineState::StaysPlugged:
        // A port that cannot be opened counts as silence here as well. Both conditions must hold:
        // if UnplugQuestions were 3 and unplugSilenceMs 1000, three misses within 600 ms would not
        // be enough, and a later miss past 1000 ms would end the wait.
        if (!answered) {
            // Unplugged only after a silence no lost reply makes: the next device may come.
            if (++m_unanswered >= UnplugQuestions && m_sinceAnswer.elapsed() >= m_timings.unplugSilenceMs)
                SetState(SeriesLineState::WaitingForDevice);
            break;
        }
        // Still the same device, whatever it answers, as long as it was never silent that long.
        m_sinceAnswer.start();
        m_unanswered = 0;
        // Reported once a turn; Pass clears the mark for the next device.
        if (!m_stayReported && m_sinceTurn.elapsed() >= m_timings.stayReportMs) {
            m_stayReported = true;
            SetState(SeriesLineState::StaysPlugged);
        }
        break;
    // No new question from here: after a write Pass arranges it, and after Done there are none.
    case SeriesLineState::Writing:
    case SeriesLineState::Done:
        return;
    }
    AskLater();
}

void SeriesLine::BeginWrite()
{
    const bool fits = Fits(*m_found, m_modelId);
    // The turn is asked for even when no write will follow, as the report needs its number. No
    // turn at all ends the line; a turn marked later leaves the state as it is, and the device is
    // found again by a later question.
    m_turn = m_takeTurn(fits);
    if (!m_turn)
        return Finish();
    if (m_turn->later) {
        m_turn.reset();
        return AskLater();
    }
    if (!fits) {
        // Not the series' model: it is named without a write.
        SeriesDevice device = DeviceOf(m_turn->number);
        device.outcome = SeriesOutcome::OtherModel;
        device.version = m_found->version;
        const QString model = m_found->outcome == ProbeResult::Outcome::UnknownKind
                                  ? QStringLiteral("неизвестный тип %1").arg(m_found->kind)
                                  : m_found->models.join(QStringLiteral(" / "));
        // An unknown kind may come with no models; value(0) then gives an empty string where an
        // index would fail.
        device.model = m_found->models.value(0);
        device.details = {model};
        // The turn is not given back on this path: it was taken with fits false, so not for a
        // write.
        return Pass(device, SeriesLineState::OtherModel, model, model);
    }
    // Announced before startWrite, and the signals are connected before it too: a session that
    // ended at once would otherwise be missed, or have its result overwritten by Writing.
    SetState(SeriesLineState::Writing);
    m_session = std::make_unique<DeviceSession>(m_turn->state, m_port, m_journal);
    m_session->exchange().setTimings(m_timings.exchange);
    m_session->setKeepLimit(m_timings.keepLimitMs);
    connect(m_session.get(), &DeviceSession::finished, this, &SeriesLine::WriteEnded);
    connect(m_session.get(), &DeviceSession::journalFailed, this,
            [this](const FileFailure &failure) { emit journalFailed(failure); });
    // The answer that found the device is its read before the write.
    m_session->startWrite({m_modelId, m_found->image, m_found->version});
}

// Turns the session's outcome into the device's report and settles the turn's row. The next state
// stays NotWritten unless a case below changes it.
void SeriesLine::WriteEnded(const SessionResult &result)
{
    SeriesDevice device = DeviceOf(m_turn->number);
    device.version = result.replaced ? result.replaced->version : result.device.version;
    // A session that ended without naming a model leaves the series' own in the report.
    device.model = result.device.modelId.isEmpty() ? m_modelId : result.device.modelId;
    device.replacedEntry = QFileInfo(result.replacedEntry).fileName();
    device.writtenEntry = QFileInfo(result.writtenEntry).fileName();
    SeriesLineState next = SeriesLineState::NotWritten;
    switch (result.outcome) {
    case SessionOutcome::Written:
        device.outcome = SeriesOutcome::Written;
        next = SeriesLineState::Written;
        break;
    case SessionOutcome::EchoDiffers:
        device.outcome = SeriesOutcome::EchoDiffers;
        for (const SettingDifference &difference : result.differences.differences)
            device.details << DifferenceLine(difference);
        break;
    case SessionOutcome::OtherModel:
    case SessionOutcome::UnknownKind:
        device.outcome = SeriesOutcome::OtherModel;
        device.details = {result.device.modelId.isEmpty() ? QStringLiteral("неизвестный тип %1").arg(result.unknownKind)
                                                          : result.device.modelId};
        next = SeriesLineState::OtherModel;
        break;
    case SessionOutcome::CutWrite:
        device.outcome = SeriesOutcome::NoAnswer;
        device.details = {QStringLiteral("замолчал во время записи: в нём может быть прежняя или новая конфигурация")};
        break;
    case SessionOutcome::NotKept:
        device.outcome = SeriesOutcome::NotKept;
        device.details = {result.keepFailure ? QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(result.keepFailure->path),
                                                                             SystemReasonRussian(result.keepFailure->code))
                                             : QString()};
        break;
    case SessionOutcome::PortFailed:
        device.outcome = SeriesOutcome::PortFailed;
        device.details = {m_port.lastError()};
        break;
    // Read and Compared share this case, as no configuration was sent with them either.
    case SessionOutcome::NoAnswer:
    case SessionOutcome::Read:
    case SessionOutcome::Compared:
        device.outcome = SeriesOutcome::NoAnswer;
        device.details = {QStringLiteral("не ответил перед записью; ничего не записано")};
        break;
    }
    // Nothing went into it: its row goes to the next device.
    const bool sent = result.outcome == SessionOutcome::Written || result.outcome == SessionOutcome::EchoDiffers
                      || result.outcome == SessionOutcome::CutWrite;
    // A cut write counts as sent: the device may hold the new values, and giving the row back
    // could put the same ones into a second device.
    if (sent)
        device.values = m_turn->values;
    else
        m_giveBack(*m_turn);
    // The session is done with the port; it goes once its signal has returned.
    m_session.release()->deleteLater();
    if (next == SeriesLineState::OtherModel)
        Pass(device, next, device.details.value(0), device.details.value(0));
    else
        Pass(device, next, SeriesOutcomeText(device.outcome), SeriesOutcomeWord(device.outcome));
}

// The common end of a turn, written or not: resets what is counted per device, reports it, then
// goes on to the next state or finishes.
void SeriesLine::Pass(const SeriesDevice &device, SeriesLineState next, const QString &detail, const QString &detailLine)
{
    // Until the unplug, Ask uses this form, the one the device is known to answer. An unknown kind
    // has no models, so the series' form stands in.
    m_lastModel = m_found && !m_found->models.isEmpty() ? m_found->models.front() : m_modelId;
    m_turn.reset();
    m_sinceTurn.start();
    // Silence is counted from the end of the turn; otherwise the time spent writing would pass for
    // silence.
    m_sinceAnswer.start();
    m_unanswered = 0;
    m_stayReported = false;
    SeriesDevice passed = device;
    passed.time = QDateTime::currentDateTime();
    emit devicePassed(passed);
    // Checked after the signal, since a slot may have called stop() meanwhile; a second Finish
    // does nothing.
    if (m_stopping)
        return Finish();
    SetState(next, detail, detailLine);
    AskLater();
}

void SeriesLine::Finish()
{
    // Several paths may lead here in one stop, and done must be emitted once.
    if (m_state == SeriesLineState::Done)
        return;
    m_pollTimer.stop();
    SetState(SeriesLineState::Done);
    emit done();
}

// Fills in only the number and the port; outcome, model, version and details are left to the
// caller.
SeriesDevice SeriesLine::DeviceOf(int number) const
{
    SeriesDevice device;
    device.number = number;
    // As the installer knows it: COM5, not \\.\COM5.
    device.port = ShownPortName(m_portName);
    return device;
}

} // namespace kv717
