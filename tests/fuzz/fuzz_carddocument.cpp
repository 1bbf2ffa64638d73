// The card document over any image and card: the page reads as XML, and no
// value of the card adds or removes markup, whatever characters it holds.

#include "FuzzInput.h"
#include "Require.h"

#include "documents/CardDocument.h"
#include "model/DeviceCatalogue.h"

#include <QXmlStreamReader>

using namespace kv717;
using kv717::fuzz::Require;
using kv717::fuzz::FuzzInput;

namespace {

/// A value from the input: a length, then that many bytes as UTF-8.
QString Value(FuzzInput &input) { return QString::fromUtf8(input.bytes(input.byte())); }

/// Every character but the line breaks replaced by one letter: the same card to
/// markup, with nothing in it to escape.
QString Plain(const QString &value)
{
    QString plain = value;
    for (QChar &c : plain) {
        if (c != QLatin1Char('\n'))
            c = QLatin1Char('x');
    }
    return plain;
}

/// The page's markup: every tag in order, without the text between them.
QStringList Tags(const QString &html)
{
    QStringList tags;
    for (qsizetype at = html.indexOf(QLatin1Char('<')); at >= 0; at = html.indexOf(QLatin1Char('<'), at + 1))
        tags << html.mid(at, html.indexOf(QLatin1Char('>'), at) + 1 - at);
    return tags;
}

bool ReadsAsXml(const QString &html)
{
    QXmlStreamReader reader(html);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const auto catalogue = DeviceCatalogue();
    const DeviceModel &model = catalogue[input.pick(int(catalogue.size()))];
    QByteArray image = input.bytes(model.imageSize);
    image.append(model.imageSize - image.size(), '\0');

    CardDocumentSource source;
    source.model = &model;
    source.image = reinterpret_cast<const quint8 *>(image.constData());
    source.date = QDate(2000 + input.pick(100), 1 + input.pick(12), 1 + input.pick(28));
    if (input.byte() % 2)
        source.version = input.byte();
    CardDocumentSource plain = source;
    // Values the card would refuse are left out, as every reader of a card does.
    for (CardField field : CardFields) {
        const QString value = Value(input);
        if (!CardFieldProblem(field, value)) {
            source.card.SetField(field, value);
            plain.card.SetField(field, Plain(value));
        }
    }
    while (!input.empty()) {
        const int zone = FirstZoneNumber + input.pick(LastZoneNumber);
        const QString name = Value(input);
        if (!ZoneNameProblem(name)) {
            source.card.SetZoneName(zone, name);
            plain.card.SetZoneName(zone, Plain(name));
        }
    }

    const QString html = CardDocumentHtml(source);
    Require(!html.isEmpty() && !CardDocumentTitle(source.card).isEmpty(), "a page and a title");
    Require(ReadsAsXml(html), "the page reads as XML");
    Require(Tags(html) == Tags(CardDocumentHtml(plain)), "the card's values add no markup");
    return 0;
}
