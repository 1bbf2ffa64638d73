#include "series/SeriesRun.h"

#include "journal/Journal.h"
#include "link/PortName.h"
#include "model/DeviceCatalogue.h"
#include "platform/SystemReason.h"

#include <QDateTime>
#include <QDir>
#include <QSet>

#include <algorithm>

namespace kv717 {
namespace {

/// The lock a series holds on a port, shared by every program of the user: the port's
/// own exclusive open does not keep a second series off it everywhere (not for root).
/// It goes by the device, so a link or another path to it takes the same lock.
QString PortLockPath(const QString &port)
{
    QString device = PortIdentity(port);
    for (QChar &c : device) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('.'))
            c = QLatin1Char('_');
    }
    return QDir(QDir::tempPath()).filePath(QStringLiteral("progkv717-series-%1.lock").arg(device));
}

} // namespace

SeriesRun::SeriesRun(SeriesPlan plan, Journal &journal, QObject *parent)
    : QObject(parent), m_plan(std::move(plan)), m_journal(journal)
{
}

SeriesRun::~SeriesRun() = default;

int SeriesRun::count() const { return m_plan.count > 0 ? m_plan.count : int(m_plan.values.size()); }

std::optional<SeriesReason> SeriesRun::Check() const
{
    const DeviceModel *model = FindModel(m_plan.modelId);
    if (!model)
        return SeriesReason{SeriesProblem::UnknownModel, {m_plan.modelId}};
    if (m_plan.image.size() != model->imageSize)
        return SeriesReason{SeriesProblem::ImageSize, {QString::number(m_plan.image.size()), model->Id(),
                                                       QString::number(model->imageSize)}};
    if (m_plan.ports.isEmpty())
        return SeriesReason{SeriesProblem::NoPort, {}};
    QSet<QString> devices;
    for (const QString &port : m_plan.ports)
        devices << PortIdentity(port);
    if (devices.size() != m_plan.ports.size())
        return SeriesReason{SeriesProblem::PortTwice, {}};
    if (m_plan.count < 0)
        return SeriesReason{SeriesProblem::NegativeCount, {}};
    if (!m_plan.values.isEmpty() && m_plan.count > m_plan.values.size())
        return SeriesReason{SeriesProblem::FewerRows, {QString::number(m_plan.values.size()), QString::number(m_plan.count)}};
    if (auto refused = CheckSeriesValues(*model, reinterpret_cast<const quint8 *>(m_plan.image.constData()),
                                         m_plan.card, m_plan.values)) {
        refused->reason.valuesLine = refused->line;
        return refused->reason;
    }
    if (const auto refused = m_journal.Refusal())
        return SeriesReason{SeriesProblem::JournalRefused,
                            {refused->Text(), refused->path + QStringLiteral(": ") + SystemReasonRussian(refused->code)}};
    return std::nullopt;
}

std::optional<SeriesReason> SeriesRun::start()
{
    if (m_running)
        return SeriesReason{SeriesProblem::Running, {}};
    if (auto refused = Check())
        return refused;
    std::vector<std::unique_ptr<QLockFile>> locks;
    for (const QString &port : m_plan.ports) {
        auto lock = std::make_unique<QLockFile>(PortLockPath(port));
        // Stale only when the program holding it has gone, however long a series runs.
        lock->setStaleLockTime(0);
        if (!lock->tryLock())
            return SeriesReason{SeriesProblem::PortInSeries, {SystemDeviceOf(port)}};
        locks.push_back(std::move(lock));
    }
    // The record is what the installer hands in: without it the series does not start.
    if (auto failed = m_record.Create(m_journal.folder(), QDateTime::currentDateTime(), SeriesValueNames(m_plan.values)))
        return SeriesReason{SeriesProblem::RecordNotMade, {*failed}};
    m_running = true;
    m_portLocks = std::move(locks);
    m_lineJournal = m_journal;
    m_lineJournal->setLockWait(m_timings.keepLimitMs);
    for (const QString &port : m_plan.ports) {
        auto line = std::make_unique<SeriesLine>(
            port, m_plan.modelId, *m_lineJournal, [this](bool write) { return TakeTurn(write); },
            [this](const SeriesTurn &turn) { GiveBack(turn); }, m_timings);
        connect(line.get(), &SeriesLine::stateChanged, this,
                [this, port](SeriesLineState state, const QString &detail, const QString &detailLine) {
                    emit lineChanged(port, state, detail, detailLine);
                });
        connect(line.get(), &SeriesLine::devicePassed, this, &SeriesRun::Passed);
        connect(line.get(), &SeriesLine::journalFailed, this, [this](const FileFailure &failure) {
            emit keepingFailed(failure.path + QStringLiteral(": ") + SystemReasonRussian(failure.code), failure.Text());
        });
        connect(line.get(), &SeriesLine::done, this, &SeriesRun::LineDone);
        m_lines.push_back(std::move(line));
    }
    for (const auto &line : m_lines)
        line->start();
    return std::nullopt;
}

void SeriesRun::stop()
{
    for (const auto &line : m_lines)
        line->stop();
}

void SeriesRun::abandon()
{
    for (const auto &line : m_lines)
        line->abandon();
}

int SeriesRun::written() const
{
    return int(std::count_if(m_devices.cbegin(), m_devices.cend(),
                             [](const SeriesDevice &device) { return device.outcome == SeriesOutcome::Written; }));
}

bool SeriesRun::AllWritten() const
{
    if (count() > 0)
        return written() >= count();
    return !m_devices.isEmpty() && written() == m_devices.size();
}

bool SeriesRun::RowsSpent() const { return !m_plan.values.isEmpty() && m_rowsTaken >= m_plan.values.size() && m_rowsBack.isEmpty(); }

std::optional<SeriesTurn> SeriesRun::TakeTurn(bool write)
{
    // The count is of devices written: a device of another model or one sent nothing does not count.
    if (count() > 0 && written() >= count())
        return std::nullopt;
    SeriesTurn turn;
    if (write && ((count() > 0 && written() + m_writing.size() >= count()) || (RowsSpent() && !m_writing.isEmpty()))) {
        turn.later = true;
        return turn;
    }
    if (write && RowsSpent())
        return std::nullopt;
    turn.number = ++m_turnsTaken;
    LoadDefaultImage(turn.state, m_plan.modelId);
    std::copy(m_plan.image.cbegin(), m_plan.image.cend(), turn.state.ConfigImage());
    turn.state.Card = m_plan.card;
    if (write) {
        m_writing << turn.number;
        // Rows go to the devices written, in turn: a device of another model takes none.
        if (!m_plan.values.isEmpty()) {
            turn.row = m_rowsBack.isEmpty() ? m_rowsTaken++ : m_rowsBack.takeFirst();
            turn.values = m_plan.values[turn.row].cells;
            // Checked before the start: a row cannot be refused here.
            ApplySeriesValues(*turn.state.Model(), turn.state.ConfigImage(), turn.state.Card, m_plan.values[turn.row]);
        }
    }
    return turn;
}

void SeriesRun::GiveBack(const SeriesTurn &turn)
{
    if (turn.row < 0)
        return;
    m_rowsBack << turn.row;
    std::sort(m_rowsBack.begin(), m_rowsBack.end());
}

void SeriesRun::Passed(const SeriesDevice &device)
{
    m_writing.remove(device.number);
    m_devices << device;
    if (auto failed = m_record.Append(device))
        emit keepingFailed(QStringLiteral("%1: строка не дописана").arg(QDir::toNativeSeparators(m_record.fileName())), *failed);
    emit devicePassed(device);
    // The last device of the count is written, or no row is left: lines still waiting stop.
    if ((count() > 0 && written() >= count()) || (RowsSpent() && m_writing.isEmpty()))
        stop();
}

void SeriesRun::LineDone()
{
    if (!m_running || std::any_of(m_lines.cbegin(), m_lines.cend(),
                                  [](const auto &line) { return line->state() != SeriesLineState::Done; }))
        return;
    m_running = false;
    m_portLocks.clear();
    emit finished();
}

} // namespace kv717
