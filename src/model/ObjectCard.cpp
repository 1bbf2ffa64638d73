/*
 * Turns an object card into the checked text block stored after a configuration file's frame, and
 * back again. One table gives each object field its key, label, length limit and line break rule,
 * and the accessors, the writer and the reader all work from it. CardBlock escapes every value
 * onto a line of its own and ends with a digest of what precedes it. ReadCardBlock tests size,
 * marker, digest and encoding before it parses a line, and the first failure drops the whole card.
 */
#include "model/ObjectCard.h"

#include <QCryptographicHash>
#include <QList>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace kv717 {
namespace {

constexpr char Marker[] = "KV717-CARD 1\n";
constexpr char CheckKey[] = "sha256: ";
constexpr char ZoneKeyPrefix[] = "zone ";

struct FieldRow {
    CardField field;
    const char *key;
    const char *label;
    int maxLength;
    bool lineBreaks;
};

constexpr std::array<FieldRow, CardFields.size()> FieldRows = {{
    {CardField::Name, "name", "название", 120, false},
    {CardField::Address, "address", "адрес", 120, false},
    {CardField::Account, "account", "договор", 120, false},
    {CardField::Phone, "phone", "телефон", 120, false},
    {CardField::Installer, "installer", "монтажник", 120, false},
    {CardField::Notes, "notes", "заметки", 2000, true},
}};

// RowOf indexes the table by the enum's value, so a row out of place would give a field another
// one's key and limit. A missing last row fails too: zero-filled, it reads as Name.
static_assert(
    [] {
        for (std::size_t i = 0; i < FieldRows.size(); ++i) {
            if (FieldRows[i].field != CardFields[i] || std::size_t(CardFields[i]) != i)
                return false;
        }
        return true;
    }(),
    "the field table follows the fields' order");

// Every character may take 3 bytes in UTF-8 and an escaped one 2; each line
// adds its key, ": " and the line end. Any card within the limits fits.
static_assert(
    [] {
        // sizeof counts each text's closing NUL, so the sum is two bytes over. It starts at 14 + 9
        // + 64 + 1 = 88 and ends at 26104, below the 32768 allowed.
        qsizetype worst = qsizetype(sizeof Marker) + qsizetype(sizeof CheckKey) + 64 + 1;
        for (const FieldRow &row : FieldRows)
            worst += 12 + 3 * row.maxLength;
        worst += (LastZoneNumber - FirstZoneNumber + 1) * (12 + 3 * ZoneNameMaxLength);
        return worst <= MaxCardBlockSize;
    }(),
    "the largest card fits its block");

const FieldRow &RowOf(CardField field) { return FieldRows[std::size_t(field)]; }

std::optional<QString> ValueProblem(const QString &value, int maxLength, bool lineBreaks)
{
    if (value.size() > maxLength)
        return QStringLiteral("longer than %1 characters").arg(maxLength);
    for (QChar c : value) {
        if (c == QLatin1Char('\n') && !lineBreaks)
            return QStringLiteral("holds a line break");
        // The line break is exempt here because the test above has already settled it; a tab is
        // refused as U+0009.
        if (c.unicode() < 0x20 && c != QLatin1Char('\n'))
            return QStringLiteral("holds the control character U+%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
    }
    return std::nullopt;
}

QByteArray Digest(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

CardBlockReading Damaged(const char *english, const char *russian)
{
    // A fresh reading is returned, so lines that ReadCardBlock has already parsed into its own
    // card are dropped with the rest.
    CardBlockReading reading;
    reading.damage = QString::fromUtf8(english);
    reading.damageRussian = QString::fromUtf8(russian);
    return reading;
}

/// The zone number of a "zone N" key, or nothing.
std::optional<int> ZoneOfKey(const QString &key)
{
    if (!key.startsWith(QLatin1String(ZoneKeyPrefix)))
        return std::nullopt;
    const QString digits = key.mid(qsizetype(qstrlen(ZoneKeyPrefix)));
    bool ok = false;
    const int zone = digits.toInt(&ok);
    // Comparing with the number written back allows one spelling per zone: "zone 7" passes, "zone
    // 07" and "zone +7" do not. Otherwise two spellings would pass the repeated-key test in
    // ReadCardBlock and name the same zone twice.
    if (!ok || digits != QString::number(zone) || zone < FirstZoneNumber || zone > LastZoneNumber)
        return std::nullopt;
    return zone;
}

std::optional<CardField> FieldOfKey(const QString &key)
{
    for (const FieldRow &row : FieldRows) {
        if (key == QLatin1String(row.key))
            return row.field;
    }
    return std::nullopt;
}

} // namespace

QString CardFieldKey(CardField field) { return QString::fromLatin1(RowOf(field).key); }
QString CardFieldLabel(CardField field) { return QString::fromUtf8(RowOf(field).label); }
int CardFieldMaxLength(CardField field) { return RowOf(field).maxLength; }
bool CardFieldTakesLineBreaks(CardField field) { return RowOf(field).lineBreaks; }
QString CardPlace() { return QStringLiteral("Объект"); }
QString ZoneNameSetting() { return QStringLiteral("название"); }

void ObjectCard::SetZoneName(int zone, const QString &name)
{
    if (name.isEmpty())
        zoneNames.remove(zone);
    else
        zoneNames.insert(zone, name);
}

bool ObjectCard::IsEmpty() const
{
    return zoneNames.isEmpty() && std::all_of(fields.begin(), fields.end(), [](const QString &f) { return f.isEmpty(); });
}

std::optional<QString> CardFieldProblem(CardField field, const QString &value)
{
    return ValueProblem(value, CardFieldMaxLength(field), CardFieldTakesLineBreaks(field));
}

std::optional<QString> ZoneNameProblem(const QString &name) { return ValueProblem(name, ZoneNameMaxLength, false); }

QString EscapeCardValue(const QString &value)
{
    QString line;
    line.reserve(value.size());
    for (QChar c : value) {
        // The backslash has to be doubled as well: a typed "\n", two characters, would otherwise
        // read back as a line break.
        if (c == QLatin1Char('\\'))
            line += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            line += QLatin1String("\\n");
        else
            line += c;
    }
    return line;
}

std::optional<QString> UnescapeCardValue(const QString &line)
{
    QString value;
    value.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] != QLatin1Char('\\')) {
            value += line[i];
            continue;
        }
        // Stepping on consumes the pair as a whole, so "\\n" gives a backslash and an "n", not a
        // line break. A backslash at the very end has no partner and fails.
        if (++i == line.size())
            return std::nullopt;
        if (line[i] == QLatin1Char('\\'))
            value += QLatin1Char('\\');
        else if (line[i] == QLatin1Char('n'))
            value += QLatin1Char('\n');
        else
            return std::nullopt;
    }
    return value;
}

QByteArray CardBlock(const ObjectCard &card)
{
    if (card.IsEmpty())
        return {};
    QByteArray block(Marker);
    const auto add = [&block](const QString &key, const QString &value) {
        block += (key + QLatin1String(": ") + EscapeCardValue(value) + QLatin1Char('\n')).toUtf8();
    };
    // Fields go in table order and zones by ascending number, the order of QMap's keys, so equal
    // cards give the same bytes.
    for (const FieldRow &row : FieldRows) {
        if (!card.Field(row.field).isEmpty())
            add(QLatin1String(row.key), card.Field(row.field));
    }
    for (auto zone = card.zoneNames.cbegin(); zone != card.zoneNames.cend(); ++zone)
        add(QLatin1String(ZoneKeyPrefix) + QString::number(zone.key()), zone.value());
    // The digest covers the block up to this point, last line end included; ReadCardBlock hashes
    // the same range.
    block += QByteArray(CheckKey) + Digest(block) + '\n';
    return block;
}

CardBlockReading ReadCardBlock(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    if (bytes.size() > MaxCardBlockSize)
        return Damaged("the card after the settings is longer than 32 KiB",
                       "карточка объекта после настроек длиннее 32 КиБ");
    if (!bytes.startsWith(Marker))
        return Damaged("the bytes after the settings are not an object card",
                       "байты после настроек не являются карточкой объекта");
    // Escaping leaves no line break inside a value, so the last line that starts with the check
    // key is the digest's own. check is the line end before it, which the digest covers, hence
    // check + 1 below.
    const qsizetype check = bytes.lastIndexOf(QByteArray("\n") + CheckKey);
    const qsizetype digestAt = check + 1 + qsizetype(qstrlen(CheckKey));
    // What follows the key has to be the digest and one line end exactly, so bytes added behind
    // the block fail as well.
    if (check < 0 || bytes.mid(digestAt) != Digest(bytes.left(check + 1)) + '\n')
        return Damaged("the object card fails its check", "карточка объекта не проходит проверку");

    // Stateless makes a sequence cut off at the end an error instead of a state kept for a next
    // call. The conversion to QString runs the decoder, so hasError is asked after it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes.mid(qsizetype(qstrlen(Marker)), check + 1 - qsizetype(qstrlen(Marker))));
    if (utf8.hasError())
        return Damaged("the object card is not UTF-8 text", "карточка объекта не является текстом UTF-8");

    CardBlockReading reading;
    QSet<QString> seen;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The first ": " ends the key, as no known key contains one; the value may.
        const qsizetype colon = line.indexOf(QLatin1String(": "));
        const QString key = line.left(colon);
        const std::optional<QString> value = colon < 0 ? std::nullopt : UnescapeCardValue(line.mid(colon + 2));
        if (!value || seen.contains(key))
            return Damaged("the object card holds a malformed or repeated line",
                           "в карточке объекта есть испорченная или повторная строка");
        seen.insert(key);
        if (const std::optional<CardField> field = FieldOfKey(key)) {
            if (CardFieldProblem(*field, *value))
                return Damaged("an object card field is too long or holds control characters",
                               "поле карточки объекта слишком длинное или содержит управляющие символы");
            reading.card.SetField(*field, *value);
        } else if (const std::optional<int> zone = ZoneOfKey(key)) {
            if (ZoneNameProblem(*value))
                return Damaged("a zone name of the object card is too long or holds control characters",
                               "название зоны в карточке объекта слишком длинное или содержит управляющие символы");
            reading.card.SetZoneName(*zone, *value);
        } else {
            return Damaged("the object card holds an unknown key", "в карточке объекта есть неизвестный ключ");
        }
    }
    return reading;
}

} // namespace kv717
