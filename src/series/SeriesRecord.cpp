/*
 * Writes the devices of a series to a CSV file one line at a time, copies that file beside a
 * report and parses it back. Create must succeed before Append: it opens the file and fixes the
 * value columns that later lines follow. Fields, SeriesRecordColumns and ReadSeriesRecord share
 * one column order, and the reader demands the exact column names and outcome texts, so changing a
 * word or a position makes existing records unreadable.
 */
#include "series/SeriesRecord.h"

#include "documents/Csv.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>

namespace kv717 {
namespace {

struct OutcomeNames {
    SeriesOutcome outcome;
    const char *text;  // UTF-8
    const char *word;
};

// The Russian text is also the stored form: the reader finds an outcome by comparing its cell with
// it, so the texts must stay distinct.
constexpr std::array<OutcomeNames, 7> Outcomes{{
    {SeriesOutcome::Written, "записан", "written"},
    {SeriesOutcome::EchoDiffers, "записан, ответ отличается", "echo-differs"},
    {SeriesOutcome::OtherModel, "другой тип прибора", "other-model"},
    {SeriesOutcome::NoAnswer, "нет ответа", "no-answer"},
    {SeriesOutcome::Stopped, "остановлено", "stopped"},
    {SeriesOutcome::PortFailed, "порт недоступен", "port-failed"},
    {SeriesOutcome::NotKept, "не записан: настройки не сохранены", "not-kept"},
}};

const OutcomeNames &NamesOf(SeriesOutcome outcome)
{
    for (const OutcomeNames &names : Outcomes) {
        if (names.outcome == outcome)
            return names;
    }
    Q_UNREACHABLE();
}

// Used both to write and to parse the time column, so a time read back has whole seconds.
constexpr char TimeFormat[] = "yyyy-MM-dd HH:mm:ss";
// Series started in one second take the next numbers; the bound only ends the search.
constexpr int NamesPerSecond = 1000;
// As spreadsheets set to Russian read a file opened with a double click: UTF-8 with
// its mark, semicolons between the fields.
constexpr char ByteOrderMark[] = "\xEF\xBB\xBF";
constexpr QChar RecordSeparator = QLatin1Char(';');
// Each detail on a line of its own within its cell, as spreadsheets show them.
constexpr char DetailSeparator[] = "\n";

} // namespace

QString SeriesOutcomeText(SeriesOutcome outcome) { return QString::fromUtf8(NamesOf(outcome).text); }

QString SeriesOutcomeWord(SeriesOutcome outcome) { return QString::fromLatin1(NamesOf(outcome).word); }

QStringList SeriesRecordColumns()
{
    return {QStringLiteral("№"),      QStringLiteral("время"),     QStringLiteral("порт"),
            QStringLiteral("версия"), QStringLiteral("модель"),    QStringLiteral("результат"),
            QStringLiteral("подробности"), QStringLiteral("было в приборе"), QStringLiteral("записано")};
}

QStringList SeriesValueNames(const QList<SeriesValueRow> &rows)
{
    QStringList names;
    // Without this test front() would be called on an empty list when the series has no values
    // file.
    if (!rows.isEmpty()) {
        for (const SeriesValue &cell : rows.front().cells)
            names << cell.name;
    }
    return names;
}

QStringList SeriesDevice::Fields(const QStringList &valueNames) const
{
    // These nine fields must stay in the order of SeriesRecordColumns; the reader takes them back
    // by index, 0 to 8.
    QStringList fields{QString::number(number),
            time.toString(QLatin1String(TimeFormat)),
            port,
            version ? QString::number(*version) : QString(),
            model,
            SeriesOutcomeText(outcome),
            details.join(QLatin1String(DetailSeparator)),
            replacedEntry,
            writtenEntry};
    for (const QString &name : valueNames) {
        // Values are matched by name, not position. A name the device has no value for still adds
        // an empty cell, so each line is as wide as the header.
        const auto value = std::find_if(values.cbegin(), values.cend(), [&](const SeriesValue &cell) { return cell.name == name; });
        fields << (value == values.cend() ? QString() : value->value);
    }
    return fields;
}

std::optional<QString> SeriesRecord::Create(const QString &folder, const QDateTime &started, const QStringList &valueNames)
{
    m_valueNames = valueNames;
    if (!QDir().mkpath(folder))
        return QStringLiteral("%1: the folder cannot be made").arg(QDir::toNativeSeparators(folder));
    const QString stem = QDir(folder).filePath(QStringLiteral("series ") + started.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")));
    // The first try has no number, the next end in "-2", "-3" and so on. NewOnly makes the check
    // and the creation one step, so two programs cannot both take the same name.
    for (int n = 1; n <= NamesPerSecond; ++n) {
        m_file.setFileName(n == 1 ? stem + QStringLiteral(".csv") : QStringLiteral("%1-%2.csv").arg(stem).arg(n));
        // Never an existing name, nor a link planted in its place.
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return WriteLine(SeriesRecordColumns() + m_valueNames, ByteOrderMark);
        // Only a taken name is worth another try; a failure for another reason, such as a folder
        // without write permission, would repeat for each number. exists() follows links and is
        // false for a dangling one, hence the separate link test.
        const QFileInfo taken(m_file.fileName());
        if (!taken.exists() && !taken.isSymLink())
            break;
    }
    // The reason is put together before the name is cleared, since it quotes the name.
    const QString reason = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_file.fileName()), m_file.errorString());
    m_file.setFileName(QString());
    return reason;
}

std::optional<QString> SeriesRecord::Append(const SeriesDevice &device) { return WriteLine(device.Fields(m_valueNames)); }

std::optional<QString> SeriesRecord::WriteLine(const QStringList &fields, const QByteArray &before)
{
    const QByteArray line = before + CsvLine(fields, RecordSeparator).toUtf8();
    // A short write counts as a failure. The flush hands the line to the system at once, so it
    // does not sit in this program's buffer until the next device. A record that was never opened
    // fails here too.
    if (!m_file.isOpen() || m_file.write(line) != line.size() || !m_file.flush())
        return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_file.fileName()), m_file.errorString());
    return std::nullopt;
}

RecordCopy CopyRecordBeside(const QString &record, const QString &reportName)
{
    const QFileInfo report(reportName);
    // Only the last suffix is dropped: "site.v2.pdf" gives "site.v2.csv", and if that is taken,
    // "site.v2 (2).csv".
    const QString stem = report.dir().filePath(report.completeBaseName());
    QFile source(record);
    for (int n = 1; n <= NamesPerSecond; ++n) {
        const QString copy = n == 1 ? stem + QStringLiteral(".csv") : QStringLiteral("%1 (%2).csv").arg(stem).arg(n);
        const QFileInfo taken(copy);
        if (taken.exists() || taken.isSymLink())
            continue;
        // QFile::copy never replaces a file that is there.
        if (source.copy(copy))
            return {copy, {}};
        // A copy that fails on a free name ends the search, even if the name was taken just after
        // the check.
        break;
    }
    return {{}, QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(stem + QStringLiteral(".csv")), source.errorString())};
}

std::optional<QList<SeriesDevice>> ReadSeriesRecord(const QByteArray &text)
{
    // The mark is three bytes long; left in, it would become part of the first column name and the
    // header would not match.
    const QString content = QString::fromUtf8(text.startsWith(ByteOrderMark) ? text.mid(3) : text);
    // Records of earlier versions are comma-separated.
    const std::optional<QList<CsvRecord>> records = ReadCsv(content, CsvSeparatorOf(content));
    const QStringList own = SeriesRecordColumns();
    // The leading columns must equal the record's own, which also refuses a shorter header. With
    // the width check on each row below, this guarantees that cells 0 to 8 exist.
    if (!records || records->isEmpty() || records->front().cells.mid(0, own.size()) != own)
        return std::nullopt;
    const QStringList valueNames = records->front().cells.mid(own.size());
    QList<SeriesDevice> devices;
    for (qsizetype i = 1; i < records->size(); ++i) {
        const QStringList &cells = (*records)[i].cells;
        // One malformed row refuses the whole text; the devices read before it are not returned.
        if (cells.size() != records->front().cells.size())
            return std::nullopt;
        SeriesDevice device;
        bool ok = false;
        device.number = cells[0].toInt(&ok);
        device.time = QDateTime::fromString(cells[1], QLatin1String(TimeFormat));
        if (!ok || !device.time.isValid())
            return std::nullopt;
        device.port = cells[2];
        // An empty cell means the reply carried no version, so it stays unset rather than becoming
        // 0.
        if (!cells[3].isEmpty()) {
            device.version = cells[3].toInt(&ok);
            if (!ok)
                return std::nullopt;
        }
        device.model = cells[4];
        const auto outcome = std::find_if(Outcomes.cbegin(), Outcomes.cend(),
                                          [&](const OutcomeNames &names) { return cells[5] == QString::fromUtf8(names.text); });
        if (outcome == Outcomes.cend())
            return std::nullopt;
        device.outcome = outcome->outcome;
        // Splitting an empty string would give one empty detail, not none.
        if (!cells[6].isEmpty())
            device.details = cells[6].split(QLatin1String(DetailSeparator));
        device.replacedEntry = cells[7];
        device.writtenEntry = cells[8];
        // A device that took no row has every value cell empty.
        const QStringList values = cells.mid(own.size());
        // One filled cell is enough to keep the whole row: cells "" and "5" give two values, the
        // first empty. Names come from the header, at the same positions.
        if (std::any_of(values.cbegin(), values.cend(), [](const QString &value) { return !value.isEmpty(); })) {
            for (qsizetype v = 0; v < values.size(); ++v)
                device.values << SeriesValue{valueNames[v], values[v]};
        }
        devices << device;
    }
    return devices;
}

} // namespace kv717
