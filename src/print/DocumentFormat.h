#pragma once

// The documents written as files (the object card, a series' report) as
// PDF or HTML, chosen by the output's name.

#include <QByteArray>
#include <QString>

#include <optional>

namespace kv717 {

enum class DocumentFormat { Pdf, Html };

/// The format an output's name asks for: .pdf, or .html / .htm; nothing otherwise.
std::optional<DocumentFormat> DocumentFormatOf(const QString &outputName);

/// The page as bytes of that format: A4 pages with their numbers, or UTF-8 HTML.
QByteArray DocumentBytes(DocumentFormat format, const QString &html, const QString &title);

} // namespace kv717
