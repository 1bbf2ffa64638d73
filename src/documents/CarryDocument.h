#pragma once

// The report of a carry to another model as a document (PDF or HTML), written
// with the pieces the object card is written with.

#include "model/ModelCarry.h"

#include <QString>

namespace kv717 {

/// The outcome in Russian, for the window and the document: "перенесено", "изменено", "отброшено".
QString CarryOutcomeText(CarryOutcome outcome);

/// The counts in Russian: "Перенесено: 15, изменено: 0, отброшено: 286 (из них заданных: 10)."
QString CarrySummaryText(const CarryReport &report);

/// The document's title: "Перенос настроек KV717ZC8 → KV717Q2".
QString CarryDocumentTitle(const CarryReport &report);

/// The whole page: every setting of the report, dropped settings that were set first.
QString CarryDocumentHtml(const CarryReport &report);

} // namespace kv717
