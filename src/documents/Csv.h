#pragma once

// Comma-separated values as spreadsheets read and write them (RFC 4180): cells in
// double quotes may hold separators, doubled quotes and line breaks.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kv717 {

/// One record of a CSV text with the line it starts on (from 1).
struct CsvRecord {
    int line = 0;
    QStringList cells;  ///< unquoted; cells outside quotes lose their blanks at both ends
};

/// The separator a text's first line uses, outside quotes: a tab makes it tabs (as a
/// spreadsheet's copy gives them), a semicolon semicolons (as spreadsheets set to
/// Russian write them), otherwise commas.
QChar CsvSeparatorOf(const QString &text);

/// Splits text into records (a last line end is optional; CR LF and LF both end a
/// line). Nothing when a quote is left open; openLine then holds its record's line.
std::optional<QList<CsvRecord>> ReadCsv(const QString &text, QChar separator, int *openLine = nullptr);

/// One line of cells with its line end: a cell is quoted when it holds the
/// separator, a quote, a line break or blanks at an end.
QString CsvLine(const QStringList &cells, QChar separator = QLatin1Char(','));

} // namespace kv717
