#pragma once

// Why a series or its values file was refused, kept as a code with its particulars so
// that the window says it in Russian and the command line in English from one fact.

#include <QString>
#include <QStringList>

namespace kv717 {

enum class SeriesProblem {
    // The values file as a whole, or one of its lines.
    FileTooLarge,        ///< %1: the largest size taken
    NotUtf8,
    QuoteNotClosed,
    NoHeader,
    ColumnNamesNothing,  ///< %1: column number, %2: its text, %3 and %4: the separator in English and Russian
    ColumnTwice,         ///< %1: its text
    NoRows,
    TooManyCells,        ///< %1: cells in the row, %2: columns of the header
    UnknownSetting,      ///< %1: what is wrong (English), %2: the setting ("place: name"), %3: the model
    ValueRefused,        ///< %1: what is wrong (English), %2: the cell as "place: name: value"
    // The plan.
    UnknownModel,        ///< %1: its id
    ImageSize,           ///< %1: bytes held, %2: model, %3: bytes needed
    NoPort,
    PortTwice,
    NegativeCount,
    FewerRows,           ///< %1: rows, %2: devices
    JournalRefused,      ///< %1: "path: reason" in English, %2: the same in Russian
    RecordNotMade,       ///< %1: the system's words
    Running,
    PortExchanging,      ///< %1: the port, which the window's own read or write holds
    PortInSeries,        ///< %1: the port, which another series holds
};

/// A refusal: its code and its particulars, filled into either language's words.
struct SeriesReason {
    SeriesProblem problem = SeriesProblem::NoHeader;
    QStringList args;
    int valuesLine = 0;  ///< above 0: a plan refused for this line of its values file

    /// In the command line's words (English).
    QString Line() const;
    /// In the window's words (Russian).
    QString Text() const;
};

} // namespace kv717
