#pragma once

// The describer: any model's image as the ordered list of its settings, read by
// the decoders of ImageFields.h, the comparison of two images built on it, and
// the writer that takes settings back in the describer's own words.
// The command line's show, diff and verify and the window's comparisons use it.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace kv717 {

struct DeviceModel;

/// The describer's own words that readers of its settings look for (UTF-8).
namespace settingwords {
inline constexpr char LoopType[] = "тип";
inline constexpr char FireReset[] = "сброс питания";
inline constexpr char LoopEvent[] = "событие";
inline constexpr char Expander[] = "расширитель %1";  ///< with the expander's number
inline constexpr char On[] = "вкл";
inline constexpr char Off[] = "выкл";
inline constexpr char OtherBytes[] = "Прочие байты";  ///< the place of bytes no setting uses
inline constexpr char RadioPlace[] = "Радиоканал";
inline constexpr char AlarmTxCount[] = "число посылок по тревоге";
inline constexpr char ChangeTxCount[] = "число посылок по изменению";
inline constexpr char CheckSpeed[] = "контроль канала связи";
inline constexpr char InputsPlace[] = "Доп.входы";
inline constexpr char PowLevel[] = "уровень входа POW";
inline constexpr char PartitionExpanders[] = "Расширители разделов";
} // namespace settingwords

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

/// The value of one setting as DescribeImage gives it, named by its place and name;
/// nothing when the model has no such setting. Only that value is formed.
std::optional<QString> SettingValue(const DeviceModel &model, const quint8 *image, const QString &place,
                                    const QString &name);

/// The settings of DescribeImage that the window lets the installer set for the model, in
/// the same order; the others (bytes no setting uses, figures the window never shows) are
/// carried unseen. The card document lists these.
QList<Setting> WindowSettings(const DeviceModel &model, const quint8 *image);

/// One setting to write, named by its place and name as DescribeImage gives them.
struct SettingInput {
    QString place;
    QString name;
    QString value;       ///< as DescribeImage writes it, or by its code where it shows one
    QList<int> offsets;  ///< with raw: the bytes raw holds (empty: the setting's own)
    QList<int> raw;      ///< whole byte values; when given, the setting's bits come from them
};

/// Why a setting input was refused.
struct SettingRefusal {
    qsizetype index;  ///< position in the inputs
    QString problem;  ///< what is wrong, with the values the setting takes
    bool unknown = false;  ///< the model has no such setting (rather than a value refused)
};

/// Writes settings into an image of this model, in order. A value is taken as
/// DescribeImage writes it, by its code ("код 131", a byte's number), or an
/// event by its text alone where one code has it; only the bits that the
/// setting's value shows change. A loop type set without its loop's event gets
/// the type's default event, and without its power reset the reset the type
/// gives (on for the fire type, off for the others), as choosing the type in the
/// window does. When any
/// input is refused the image stays untouched and the first refusal is returned.
std::optional<SettingRefusal> WriteSettings(const DeviceModel &model, quint8 *image, const QList<SettingInput> &inputs);

/// The values one setting of this image can be given, as DescribeImage writes them,
/// each once and in the order of their bits; empty for a setting the model lacks or
/// one spread over two bytes (the radio check period, which takes any number).
QStringList SettingValues(const DeviceModel &model, const quint8 *image, const QString &place, const QString &name);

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
