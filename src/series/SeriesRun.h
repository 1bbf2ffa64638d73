#pragma once

// A series: one configuration written to many devices in a row, on one port or
// several at once, each device read first, verified and kept in the record.

#include "journal/Journal.h"
#include "model/ObjectCard.h"
#include "series/SeriesLine.h"
#include "series/SeriesRecord.h"
#include "series/SeriesValues.h"

#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace kv717 {

/// What a series writes, where, and how many times.
struct SeriesPlan {
    QString modelId;                  ///< the configuration's model
    QByteArray image;                 ///< the configuration
    ObjectCard card;                  ///< its site's card, journaled with every device
    QStringList ports;                ///< port names, each its own line
    int count = 0;                    ///< devices in all; 0: no limit (or one per values row)
    QList<SeriesValueRow> values;     ///< per device written, in turn; empty: none
};

/// Runs a series: numbers the devices as they come on any port, gives each its
/// values row, keeps the record and ends when the count is reached or it is stopped.
class SeriesRun : public QObject {
    Q_OBJECT
public:
    SeriesRun(SeriesPlan plan, Journal &journal, QObject *parent = nullptr);
    ~SeriesRun() override;

    void setTimings(const SeriesTimings &timings) { m_timings = timings; }

    /// Why the plan cannot run (an unknown model, an image of another size, no port or
    /// one named twice, fewer values rows than the count, a row refused, a journal that
    /// cannot be written); nothing when it can.
    std::optional<SeriesReason> Check() const;

    /// Checks the plan, takes every port from other series (of this program or another
    /// of the user's programs), makes the record in the journal's folder and starts every
    /// line. Returns why it did not start; then nothing was asked and nothing written.
    std::optional<SeriesReason> start();
    /// Ends the series after the running exchanges; finished follows.
    void stop();
    /// Ends the series at once, for a program that is being closed: the running
    /// exchanges are let go, and their devices' rows are in the record when it returns.
    void abandon();
    bool isRunning() const { return m_running; }

    /// The devices that passed so far, in order.
    const QList<SeriesDevice> &devices() const { return m_devices; }
    /// The record's file; empty before start.
    QString recordFile() const { return m_record.fileName(); }
    /// The values file's column names; empty without values.
    QStringList valueNames() const { return SeriesValueNames(m_plan.values); }
    /// The number of devices written at which the series ends; 0: no limit.
    int count() const;
    /// The devices written and verified so far.
    int written() const;
    /// With a count: true when that many devices were written and verified (the devices
    /// skipped are listed beside them). Without: true when devices passed and every one was.
    bool AllWritten() const;

signals:
    /// detail in the window's words, detailLine in the command line's.
    void lineChanged(const QString &port, kv717::SeriesLineState state, const QString &detail, const QString &detailLine);
    void devicePassed(const kv717::SeriesDevice &device);
    /// The journal or the record could not be written; the series goes on. reason in
    /// the window's words, reasonLine in the command line's.
    void keepingFailed(const QString &reason, const QString &reasonLine);
    void finished();

private:
    std::optional<SeriesTurn> TakeTurn(bool write);
    void GiveBack(const SeriesTurn &turn);
    /// True when no values row is left for a device to be written.
    bool RowsSpent() const;
    void Passed(const SeriesDevice &device);
    void LineDone();

    SeriesPlan m_plan;
    Journal &m_journal;
    std::optional<Journal> m_lineJournal;  // the same journal, waited for no longer than a keep may take
    SeriesTimings m_timings;
    SeriesRecord m_record;
    std::vector<std::unique_ptr<SeriesLine>> m_lines;
    std::vector<std::unique_ptr<QLockFile>> m_portLocks;  // held while the series runs
    QList<SeriesDevice> m_devices;
    int m_turnsTaken = 0;
    QSet<int> m_writing;            // the numbers of turns out for a write that have not passed
    qsizetype m_rowsTaken = 0;
    QList<qsizetype> m_rowsBack;    // rows handed back, taken again first
    bool m_running = false;
};

} // namespace kv717
