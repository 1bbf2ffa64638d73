#pragma once

// The record of a series: what each device of a run written with one configuration
// holds now, kept as a CSV file in the journal's folder as the devices pass, so that
// it survives a series that is cut off. It is what the installer hands in.

#include "series/SeriesValues.h"

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kv717 {

/// How one device's turn in a series ended.
enum class SeriesOutcome {
    Written,      ///< written and its echo matched
    EchoDiffers,  ///< written, but the echo differs in the settings named
    OtherModel,   ///< a device of another model: refused, nothing written
    NoAnswer,     ///< it went silent: before its write, or during it (then it may hold either)
    Stopped,      ///< the series was stopped before this device was written
    PortFailed,   ///< the port would not open or went away
    NotKept,      ///< what it held could not be kept in time: nothing written
};

/// The outcome as the record and the window say it, in Russian.
QString SeriesOutcomeText(SeriesOutcome outcome);
/// The outcome as one English word for scripts: written, echo-differs, other-model, no-answer, stopped, port-failed, not-kept.
QString SeriesOutcomeWord(SeriesOutcome outcome);

/// One device's turn.
struct SeriesDevice {
    int number = 0;              ///< 1 for the first device of the series
    QDateTime time;              ///< when its turn ended
    QString port;                ///< as the installer named it
    std::optional<int> version;  ///< the device's version, when its reply carries one
    QString model;               ///< the model it answered as
    SeriesOutcome outcome = SeriesOutcome::NoAnswer;
    QStringList details;         ///< the differing settings, or the reason
    QString replacedEntry;       ///< the journal entry of what it held before; empty when none
    QString writtenEntry;        ///< the journal entry of its echo; empty when none
    QList<SeriesValue> values;   ///< its own values from the values file; empty when it took none

    /// The fields in the record's column order, then its values under valueNames (empty when it has none).
    QStringList Fields(const QStringList &valueNames = {}) const;
};

/// The record's column names, in Russian; the values file's column names follow them.
QStringList SeriesRecordColumns();

/// The column names of the values rows (the first row's; every row has the file's columns).
QStringList SeriesValueNames(const QList<SeriesValueRow> &rows);

/// The file a series keeps its record in: made under a name no other file has,
/// readable by the user alone, one line appended and flushed per device; UTF-8 with
/// its mark and semicolons between the fields, as a Russian spreadsheet opens it.
class SeriesRecord {
public:
    /// Makes "series <time>.csv" (or "series <time>-N.csv") in folder with its header,
    /// a column per value name after the record's own. Returns why it could not.
    std::optional<QString> Create(const QString &folder, const QDateTime &started, const QStringList &valueNames = {});
    /// The record's file; empty before Create succeeded.
    QString fileName() const { return m_file.fileName(); }
    /// Appends device's line. Returns why it could not.
    std::optional<QString> Append(const SeriesDevice &device);

private:
    std::optional<QString> WriteLine(const QStringList &fields, const QByteArray &before = {});
    QFile m_file;
    QStringList m_valueNames;
};

/// Copies the record beside a report saved as reportName, under the report's name with
/// ".csv", or with " (N)" before it when that is taken: never over another file.
struct RecordCopy {
    QString fileName;  ///< the copy; empty when none was made
    QString failure;   ///< why not
};
RecordCopy CopyRecordBeside(const QString &record, const QString &reportName);

/// Reads a record's devices back; nothing when the text is not a record.
std::optional<QList<SeriesDevice>> ReadSeriesRecord(const QByteArray &text);

} // namespace kv717
