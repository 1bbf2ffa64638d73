#pragma once

// Carrying a configuration to another model over the describer: each setting of
// the source that has a place (the same place and name) in the target is
// carried, changed to the nearest value the target takes, or dropped, and the
// object card goes along for the zones the target has.

#include "model/ImageSettings.h"
#include "model/ObjectCard.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kv717 {

struct DeviceModel;

/// What became of one setting of the source.
enum class CarryOutcome { Carried, Changed, Dropped };

/// One setting of the source and its fate in the target.
struct CarriedSetting {
    CarryOutcome outcome = CarryOutcome::Carried;
    Setting from;    ///< as show of the source prints it (a card line has no bytes)
    QString value;   ///< its value in the target; empty when dropped
    bool factory = false;  ///< the source holds its model's factory value (for a card line: it is empty)
    QString reason;  ///< why it was changed or dropped, in Russian; empty when carried
};

/// The whole account of a carry.
struct CarryReport {
    const DeviceModel *source = nullptr;
    const DeviceModel *target = nullptr;
    QList<CarriedSetting> settings;  ///< in the order of the source's show
    int otherBytes = 0;              ///< bytes of the source no setting names, left behind

    bool SameModel() const { return source == target; }
    qsizetype Count(CarryOutcome outcome) const;
};

/// The result: the target's image and card, and the report.
struct CarriedConfiguration {
    QByteArray image;  ///< target->imageSize bytes
    ObjectCard card;
    CarryReport report;
};

/// Carries image (source.imageSize bytes) with its card onto target. The target
/// starts from its factory image; bytes no setting names are never carried between
/// models. Onto the same model it is a copy, every setting carried.
CarriedConfiguration CarryConfiguration(const DeviceModel &source, const quint8 *image, const ObjectCard &card,
                                        const DeviceModel &target);

/// "carried", "changed" or "dropped".
QString CarryOutcomeWord(CarryOutcome outcome);

/// One line of the report: "carried: place: name: value",
/// "changed: place: name: old → new (reason)", "dropped: place: name: value (reason)".
QString CarryLine(const CarriedSetting &setting);

/// The report as lines: the models, then a line per setting (with full, also those
/// left at the factory value; dropped settings that were set come first), the line of
/// the bytes left behind, and the counts.
QStringList CarryReportLines(const CarryReport &report, bool full);

} // namespace kv717
