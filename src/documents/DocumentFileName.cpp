/*
 * Turns free text into a file name in a fixed order: characters are replaced one by one, blanks
 * are collapsed, the end is trimmed, the fallback is put in if nothing is left, and reserved
 * device names are altered. The suffix is added last and is not checked.
 */
#include "documents/DocumentFileName.h"

#include <QRegularExpression>

namespace kv717 {
namespace {

/// An opening quote stands at the start or after a blank or an opening bracket.
bool OpensQuote(const QString &made)
{
    // The choice looks at the output made so far, where an earlier quote is already « or ». Thus
    // "A" (B "C") becomes «A» (B «C»), and a quote right after « opens a nested one.
    if (made.isEmpty())
        return true;
    const QChar before = made.back();
    return before.isSpace() || before == QLatin1Char('(') || before == QLatin1Char('[') || before == u'«';
}

bool IsDeviceName(const QString &name)
{
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return device.match(name).hasMatch();
}

} // namespace

QString DocumentFileName(const QString &text, const QString &suffix, const QString &fallback)
{
    QString made;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            made += OpensQuote(made) ? u'«' : u'»';
            break;
        case '<':
            made += u'«';
            break;
        case '>':
            made += u'»';
            break;
        case '/':
        case '\\':
        case ':':
        case '|':
            made += QLatin1Char('-');
            break;
        case '?':
        case '*':
            break;
        default:
            made += c.category() == QChar::Other_Control ? QChar(QLatin1Char(' ')) : c;
        }
    }
    made = made.simplified();
    // Dots and blanks may alternate at the end, so both are removed in one loop: "Store. ."
    // becomes "Store", and a text of dots alone becomes empty.
    while (made.endsWith(QLatin1Char('.')) || made.endsWith(QLatin1Char(' ')))
        made.chop(1);
    if (made.isEmpty())
        made = fallback;
    // This follows the trimming, which can lay a device name bare: "CON." is cut to "CON" and
    // becomes "CON_". The fallback passes through this check too, though not through the
    // replacements above.
    if (IsDeviceName(made))
        made += QLatin1Char('_');
    return made + suffix;
}

} // namespace kv717
