#pragma once

// The report of a series as a document: the configuration written, with its site's
// card at the top, then a table of the devices as the record keeps them. Printed,
// or written as PDF or HTML, through the same page code as the object card.

#include "documents/CardDocument.h"
#include "series/SeriesRecord.h"

#include <QList>
#include <QString>

namespace kv717 {

/// What a series report is made of.
struct SeriesReportSource {
    CardDocumentSource configuration;  ///< what was written, with its card; the date the report is made
    QList<SeriesDevice> devices;       ///< in the order they passed
    QStringList valueNames;            ///< the values file's columns, each a column of the table
};

/// "Отчёт о записи серии", with the object's name when the card has one.
QString SeriesReportTitle(const ObjectCard &card);

/// The report as a whole HTML page; every text is escaped.
QString SeriesReportHtml(const SeriesReportSource &source);

} // namespace kv717
