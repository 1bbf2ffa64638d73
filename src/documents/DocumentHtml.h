#pragma once

// The pieces the program's documents (the object card, the report of a series)
// are written with: one style, escaped text, tables whose heads repeat on every
// page they run on. QTextDocument (print, PDF) and browsers both read them.

#include <QString>
#include <QStringList>

#include <span>

namespace kv717::document {

/// Text as HTML: markup characters escaped, line breaks kept. Pages are written
/// well-formed as XML too, so that any tool can read them back.
QString Html(const QString &text);

/// The text with its first letter capitalised.
QString Capitalised(const QString &text);

/// A column of a table: its header (UTF-8), its share of the page's width in per cent,
/// and whether its lines are never broken (short words such as a model's name, which
/// a narrow column would otherwise break in the middle).
struct Column {
    const char *header;
    int width;
    bool unbroken = false;
};

/// A row of cells (HTML); each takes its column's width, so that tables of one kind align.
QString Row(const QStringList &cells, std::span<const Column> columns);

/// A table with its caption (and its columns' heads) at its head, which every page
/// it runs on repeats.
QString GridTable(const QString &caption, std::span<const Column> columns, const QString &rows, bool heads = true);

/// A whole page in Russian with the documents' style: title in its head, body as given.
QString Page(const QString &title, const QString &body);

} // namespace kv717::document
