#pragma once

// The describer: any model's image as the ordered list of its settings, read by
// the decoders of ImageFields.h, and the comparison of two images built on it.
// The command line's show, diff and verify and the window's comparisons use it.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace kv717 {

struct DeviceModel;

/// One setting of an image as a person reads it.
struct Setting {
    QString place;       ///< where it lives, e.g. "Радиоканал" or "Расширитель 2, шлейф 3 (зона 19)"
    QString name;        ///< what it is, e.g. "тип"
    QString value;       ///< its value as text; a value without a name says so
    QList<int> offsets;  ///< the image bytes it is read from
};

/// Every setting of an image of this model (image holds model.imageSize bytes), in
/// the order of their first byte. Every byte belongs to at least one setting: a byte
/// that no setting uses appears as "байт N" with its value.
QList<Setting> DescribeImage(const DeviceModel &model, const quint8 *image);

/// A setting whose value differs between two images of one model.
struct SettingDifference {
    Setting first;
    Setting second;
};

/// The outcome of comparing two images.
struct ImageComparison {
    const DeviceModel *firstModel = nullptr;
    const DeviceModel *secondModel = nullptr;
    /// The differing settings; empty when the models differ.
    QList<SettingDifference> differences;

    bool SameModel() const { return firstModel == secondModel; }
    bool Equal() const { return SameModel() && differences.isEmpty(); }
};

/// Compares two images setting by setting; of different models only that is told.
ImageComparison CompareImages(const DeviceModel &firstModel, const quint8 *first, const DeviceModel &secondModel,
                              const quint8 *second);

/// "place: name: value" of one setting.
QString SettingLine(const Setting &setting);

/// "place: name: first value → second value" of one difference.
QString DifferenceLine(const SettingDifference &difference);

/// The text of a comparison when the models differ.
QString ModelsDifferText(const ImageComparison &comparison);

/// The text of a comparison that found nothing.
QString SettingsEqualText();

/// The comparison as lines: the models that differ, the differing settings, or
/// that the settings are equal.
QStringList ComparisonLines(const ImageComparison &comparison);

} // namespace kv717
