/*
 * Turns a refusal's code and particulars into one sentence, English for the command line or
 * Russian for the window. Both languages share one table row and one args list, and each pattern
 * picks by number the particulars it needs. Line and Text look up the row, fill their pattern,
 * then put the values file's line number in front when there is one.
 */
#include "series/SeriesReason.h"

namespace kv717 {
namespace {

struct ReasonWords {
    SeriesProblem problem;
    const char *line;  // English, UTF-8
    const char *text;  // Russian, UTF-8
};

// Each SeriesProblem needs a row here, because the lookup has no fallback. The %N marks are
// positions in args, and the two patterns of a row may use different ones: JournalRefused carries
// its English reason first and its Russian one second, so line takes %1 and text takes %2.
// Reordering args where a reason is built therefore means changing both patterns.
constexpr ReasonWords Words[] = {
    {SeriesProblem::FileTooLarge, "the file is larger than %1 bytes", "файл больше %1 байт"},
    {SeriesProblem::NotUtf8, "the file is not UTF-8 text", "файл — не текст в UTF-8"},
    {SeriesProblem::QuoteNotClosed, "a quote is not closed", "кавычка не закрыта"},
    {SeriesProblem::NoHeader, "the file has no header", "в файле нет заголовка"},
    {SeriesProblem::ColumnNamesNothing,
     "column %1 '%2' names no setting as show prints it (\"place: name\"); the header was split at %3, "
     "so a name that holds one needs double quotes",
     "столбец %1 «%2» не называет настройку («место: название»); заголовок разделён по %4, "
     "поэтому название, в котором он есть, нужно взять в двойные кавычки"},
    {SeriesProblem::ColumnTwice, "column '%1' comes twice", "столбец «%1» повторяется"},
    {SeriesProblem::NoRows, "the file has no rows of values", "в файле нет строк значений"},
    {SeriesProblem::TooManyCells, "%1 cells, the header names %2", "ячеек %1, а столбцов в заголовке %2"},
    {SeriesProblem::UnknownSetting, "%1", "у %3 нет настройки «%2»"},
    {SeriesProblem::ValueRefused, "%1", "значение не подходит: «%2»"},
    {SeriesProblem::UnknownModel, "unknown model '%1'", "неизвестный тип прибора «%1»"},
    {SeriesProblem::ImageSize, "the configuration holds %1 bytes, %2 needs %3", "в конфигурации %1 байт, а %2 нужно %3"},
    {SeriesProblem::NoPort, "no port to write on", "не выбран ни один порт"},
    {SeriesProblem::PortTwice, "a port is named twice; one port takes one device at a time",
     "порт назван дважды: на одном порту записывается один прибор за раз"},
    {SeriesProblem::NegativeCount, "the count cannot be negative", "число приборов не может быть отрицательным"},
    {SeriesProblem::FewerRows, "the values file has %1 rows for %2 devices",
     "в файле значений меньше строк, чем приборов (строк: %1, приборов: %2)"},
    {SeriesProblem::JournalRefused, "the journal cannot be written: %1", "журнал не записывается: %2"},
    {SeriesProblem::RecordNotMade, "the record cannot be made: %1", "запись серии не создаётся: %1"},
    {SeriesProblem::Running, "the series runs already", "серия уже идёт"},
    {SeriesProblem::PortExchanging, "%1 is in use by the window's read or write", "порт %1 занят: окно читает или записывает прибор"},
    {SeriesProblem::PortInSeries, "%1 is in use by another series", "порт %1 занят другой серией"},
};

const ReasonWords &WordsOf(SeriesProblem problem)
{
    for (const ReasonWords &words : Words) {
        if (words.problem == problem)
            return words;
    }
    // Reaching this point is undefined behaviour, not an error return, so a new code must get its
    // row together with its enumerator.
    Q_UNREACHABLE();
}

/// The pattern with %1... replaced in one pass, so that a particular holding "%2" stays as it is.
QString Filled(const char *pattern, const QStringList &args)
{
    const QString words = QString::fromUtf8(pattern);
    QString text;
    for (qsizetype i = 0; i < words.size(); ++i) {
        // A mark is '%' and exactly one digit, so %1 to %9 work and "%10" reads as %1 followed by
        // "0". For "%2" at becomes 1; '%' before a non-digit gives a negative at, and a '%' that
        // ends the pattern is never looked past.
        const qsizetype at = i + 1 < words.size() && words[i] == QLatin1Char('%') ? words[i + 1].digitValue() - 1 : -1;
        if (at >= 0 && at < args.size()) {
            text += args[at];
            ++i;
        } else {
            // A mark with no matching particular is copied as it stands, so a short args list
            // shows up as a literal "%2" in the message.
            text += words[i];
        }
    }
    return text;
}

} // namespace

QString SeriesReason::Line() const
{
    const QString line = Filled(WordsOf(problem).line, args);
    // The number goes in first and the finished sentence last, so a '%' inside the sentence is not
    // taken for a mark.
    return valuesLine > 0 ? QStringLiteral("values line %1: %2").arg(valuesLine).arg(line) : line;
}

QString SeriesReason::Text() const
{
    const QString text = Filled(WordsOf(problem).text, args);
    return valuesLine > 0 ? QStringLiteral("файл значений, строка %1: %2").arg(valuesLine).arg(text) : text;
}

} // namespace kv717
