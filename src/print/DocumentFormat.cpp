/*
 * Picks PDF or HTML from the end of an output name, ignoring case, and turns a page's HTML into
 * bytes of that format.
 */
#include "print/DocumentFormat.h"

#include "print/PagedDocument.h"

namespace kv717 {

std::optional<DocumentFormat> DocumentFormatOf(const QString &outputName)
{
    if (outputName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return DocumentFormat::Pdf;
    if (outputName.endsWith(QLatin1String(".html"), Qt::CaseInsensitive)
        || outputName.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive))
        return DocumentFormat::Html;
    return std::nullopt;
}

QByteArray DocumentBytes(DocumentFormat format, const QString &html, const QString &title)
{
    // The title goes into the PDF alone; HTML is passed on as given.
    return format == DocumentFormat::Pdf ? DocumentPdf(html, title) : html.toUtf8();
}

} // namespace kv717
