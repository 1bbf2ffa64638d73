/*
 * Reads settings text, either "place: name: value" lines or a JSON array, and applies it to a
 * device image and an object card as one all-or-nothing step. ApplySettingsText decodes the lines,
 * lets ReadLines or ReadJson collect the inputs, and hands each to the image's or the card's
 * writer. Every input keeps its line or entry label, because a writer's refusal carries only an
 * index into the list it was given.
 */
#include "model/SettingsText.h"

#include "model/CardSettings.h"
#include "model/DeviceCatalogue.h"
#include "model/ImageSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kv717 {
namespace {

// The blank is part of the separator, so a colon inside a part, as in "12:30", does not split it.
const QString Separator = QStringLiteral(": ");

/// A setting input with where it came from.
struct Located {
    SettingInput input;
    QString where;
    QString text;
};

/// The catalogue model a line names, when it is nothing but a model id.
const DeviceModel *ModelNamed(const QString &line)
{
    for (const QString &id : CatalogueIds()) {
        if (line.compare(id, Qt::CaseInsensitive) == 0)
            return FindModel(id);
    }
    return nullptr;
}

QString LineLabel(qsizetype index) { return QStringLiteral("line %1").arg(index + 1); }

/// The lines of the text as UTF-8, without their line ends.
std::optional<SettingsTextError> DecodeLines(const QByteArray &text, QStringList &lines)
{
    // The bytes can be split before decoding because a line feed byte never occurs inside a longer
    // UTF-8 sequence. Decoding line by line lets the error name its line.
    const QList<QByteArray> raw = text.split('\n');
    for (qsizetype i = 0; i < raw.size(); ++i) {
        QByteArray line = raw[i];
        if (line.endsWith('\r'))
            line.chop(1);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8(line);
        // The line cannot be shown as text, so it is percent-encoded with its blanks kept: a byte
        // FF appears as %FF.
        if (utf8.hasError())
            return SettingsTextError{LineLabel(i), QString::fromLatin1(line.toPercentEncoding(" ")), QStringLiteral("not UTF-8 text")};
        lines << decoded;
    }
    return std::nullopt;
}

std::optional<SettingsTextError> ReadLines(const DeviceModel &model, const QStringList &lines, QList<Located> &inputs)
{
    bool first = true;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString trimmed = lines[i].trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        // Only lines that are neither blank nor comments count, so a model may be named below
        // opening comments.
        const bool isFirst = std::exchange(first, false);
        // A card value keeps its blanks, so only the line's start is trimmed; an
        // empty value may have lost the blank after its name.
        QString line = lines[i].mid(lines[i].indexOf(trimmed));
        // Both positions are those of the separator before the part. In "a: b: c: d" they are 1
        // and 4, giving place "a", name "b" and value "c: d": later separators belong to the
        // value.
        qsizetype nameAt = line.indexOf(Separator);
        qsizetype valueAt = nameAt < 0 ? -1 : line.indexOf(Separator, nameAt + Separator.size());
        // "a: b:" has one full separator; with the blank put back the second is found at 4 and the
        // value is empty.
        if (valueAt < 0 && trimmed.endsWith(QLatin1Char(':'))) {
            line = trimmed + QLatin1Char(' ');
            nameAt = line.indexOf(Separator);
            valueAt = nameAt < 0 ? -1 : line.indexOf(Separator, nameAt + Separator.size());
        }
        if (valueAt < 0) {
            const DeviceModel *named = ModelNamed(trimmed);
            if (!named)
                return SettingsTextError{LineLabel(i), lines[i], QStringLiteral("names no setting; a line is \"place: name: value\"")};
            if (!isFirst)
                return SettingsTextError{LineLabel(i), lines[i], QStringLiteral("a model is named only on the first line")};
            // Pointers are compared, so model has to be the catalogue's own row, as FindModel
            // returns it; a copy would be refused.
            if (named != &model)
                return SettingsTextError{LineLabel(i), lines[i], QStringLiteral("the settings are for %1, the file holds a %2").arg(named->Id(), model.Id())};
            continue;
        }
        SettingInput input{line.left(nameAt).trimmed(), line.mid(nameAt + Separator.size(), valueAt - nameAt - Separator.size()).trimmed(),
                           line.mid(valueAt + Separator.size()), {}, {}};
        if (!IsCardSetting(input.place, input.name))
            input.value = input.value.trimmed();
        inputs << Located{input, LineLabel(i), lines[i]};
    }
    return std::nullopt;
}

/// The line of the text at a byte position, for a JSON syntax error.
qsizetype LineAt(const QByteArray &text, qsizetype position) { return text.left(position).count('\n'); }

// A missing member gives an empty list and leaves ok alone, while anything but an array of whole
// numbers clears it: 3.0 is taken as 3, 2.5 is not. ok is never set to true here, so one flag can
// gather several calls.
QList<int> Numbers(const QJsonValue &value, bool &ok)
{
    QList<int> numbers;
    if (value.isUndefined())
        return numbers;
    if (!value.isArray()) {
        ok = false;
        return numbers;
    }
    for (const QJsonValue &item : value.toArray()) {
        const double number = item.toDouble();
        // The range first: a double beyond int's has no int to convert to.
        if (!item.isDouble() || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()
            || number != std::trunc(number)) {
            ok = false;
            continue;
        }
        numbers << int(number);
    }
    return numbers;
}

std::optional<SettingsTextError> ReadJson(const QByteArray &text, const QStringList &lines, QList<Located> &inputs)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        // The offset counts bytes of the same text that lines was split from, so the line number
        // fits both.
        const qsizetype line = LineAt(text, error.offset);
        return SettingsTextError{LineLabel(line), lines.value(line), QStringLiteral("not JSON: %1").arg(error.errorString())};
    }
    if (!document.isArray())
        return SettingsTextError{{}, {}, QStringLiteral("JSON settings are an array of objects as show --json prints them")};
    const QJsonArray entries = document.array();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // An entry that is no object becomes an empty one here and is refused through ok below.
        const QJsonObject entry = entries[i].toObject();
        const QString where = QStringLiteral("entry %1").arg(i + 1);
        const QString shown = QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact));
        bool ok = entries[i].isObject() && entry.value(QLatin1String("place")).isString()
                  && entry.value(QLatin1String("name")).isString();
        SettingInput input{entry.value(QLatin1String("place")).toString(), entry.value(QLatin1String("name")).toString(),
                           entry.value(QLatin1String("value")).toString(), Numbers(entry.value(QLatin1String("offsets")), ok),
                           Numbers(entry.value(QLatin1String("raw")), ok)};
        // ok is tested only now because both Numbers calls above may clear it. An empty raw array
        // counts as none, so the entry then needs a text value; the number 5 as value is refused.
        if (!ok || (input.raw.isEmpty() && !entry.value(QLatin1String("value")).isString()))
            return SettingsTextError{where, shown, QStringLiteral("an entry needs place, name and value or raw, as show --json prints them")};
        inputs << Located{input, where, shown};
    }
    return std::nullopt;
}

} // namespace

std::optional<SettingsTextError> ApplySettingsText(const DeviceModel &model, quint8 *image, ObjectCard &card,
                                                   const QByteArray &text)
{
    if (text.size() > MaxSettingsTextSize)
        return SettingsTextError{{}, {}, QStringLiteral("more than %1 bytes of settings").arg(MaxSettingsTextSize)};
    // A byte order mark, as some editors write one, is no part of the first line.
    const QByteArray body = text.startsWith("\xEF\xBB\xBF") ? text.mid(3) : text;
    QStringList lines;
    if (auto error = DecodeLines(body, lines))
        return error;
    QList<Located> located;
    const bool json = body.trimmed().startsWith('[');
    if (auto error = json ? ReadJson(body, lines, located) : ReadLines(model, lines, located))
        return error;

    // Both are written to copies first, so a refusal anywhere leaves both as they were.
    QList<SettingInput> imageInputs;
    QList<SettingInput> cardInputs;
    QList<qsizetype> imageAt;
    QList<qsizetype> cardAt;
    for (qsizetype i = 0; i < located.size(); ++i) {
        // The At lists lead from a writer's index back to located. For a card, an image and a card
        // input, cardAt is {0, 2}, so the card writer's index 1 means located[2].
        const bool ofCard = IsCardSetting(located[i].input.place, located[i].input.name);
        (ofCard ? cardInputs : imageInputs) << located[i].input;
        (ofCard ? cardAt : imageAt) << i;
    }
    // This copies model.imageSize bytes, so image has to hold at least that many.
    QByteArray newImage(reinterpret_cast<const char *>(image), model.imageSize);
    ObjectCard newCard = card;
    // The refusal told is the one of the earliest line.
    std::optional<SettingRefusal> first;
    const auto note = [&first](qsizetype at, SettingRefusal refusal) {
        if (!first || at < first->index)
            first = SettingRefusal{at, refusal.problem, refusal.unknown};
    };
    if (const auto refusal = WriteSettings(model, reinterpret_cast<quint8 *>(newImage.data()), imageInputs))
        note(imageAt[refusal->index], *refusal);
    if (const auto refusal = WriteCardSettings(model, newCard, cardInputs))
        note(cardAt[refusal->index], *refusal);
    if (first) {
        const Located &item = located[first->index];
        return SettingsTextError{item.where, item.text, first->problem, first->unknown};
    }
    // Nothing can be refused from here on, so the image and the card change together.
    std::copy(newImage.cbegin(), newImage.cend(), image);
    card = newCard;
    return std::nullopt;
}

} // namespace kv717
