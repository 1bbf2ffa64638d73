#pragma once

// The values a series gives each device of its own: a UTF-8 CSV file whose header
// names settings as `show` prints them ("Радиоканал: период", "Объект: адрес") and
// whose every row, in order, is set in one device's image the way `apply` sets a
// settings text.

#include "model/ObjectCard.h"
#include "series/SeriesReason.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <variant>

namespace kv717 {

struct DeviceModel;

/// The largest values file taken: far more rows than a bench sees in a day.
inline constexpr qsizetype MaxSeriesValuesSize = 4 * 1024 * 1024;

/// One value of a device's own: the values file's column name and the row's cell.
struct SeriesValue {
    QString name;
    QString value;
    friend bool operator==(const SeriesValue &, const SeriesValue &) = default;
};

/// One device's values: the line of the file its row starts on, the row as the
/// settings text `apply` reads ("place: name: value" lines; empty cells left out),
/// and its cells under their column names, one per column of the file.
struct SeriesValueRow {
    int line = 0;
    QByteArray text;
    QList<SeriesValue> cells;
};

/// Why a values file or one of its rows was refused; line 0: the file as a whole.
struct SeriesValuesError {
    int line = 0;
    SeriesReason reason;
};

/// Reads a values file: the header, then one row per device (blank lines skipped).
/// Cells are separated by commas, or by semicolons when the header has one outside
/// quotes (as spreadsheets set to Russian write them); a cell in double quotes may
/// hold separators, doubled quotes and line breaks. A leading byte order mark is skipped.
std::variant<QList<SeriesValueRow>, SeriesValuesError> ReadSeriesValues(const QByteArray &csv);

/// Sets row's values in image (of model) and card; on a refusal neither changes and
/// the refusal names the row's line.
std::optional<SeriesValuesError> ApplySeriesValues(const DeviceModel &model, quint8 *image, ObjectCard &card,
                                                   const SeriesValueRow &row);

/// The first row of rows that cannot be set in an image and card such as these,
/// tried on copies; nothing when every row can.
std::optional<SeriesValuesError> CheckSeriesValues(const DeviceModel &model, const quint8 *image,
                                                   const ObjectCard &card, const QList<SeriesValueRow> &rows);

} // namespace kv717
