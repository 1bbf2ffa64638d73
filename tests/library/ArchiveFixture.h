#pragma once

// Zip and tar archives written entry by entry, links and all, for the tests that
// hand the site library archives of their own making.

#include <QFile>
#include <QList>
#include <QString>

#include <archive.h>
#include <archive_entry.h>

namespace kv717::test {

enum class Kind { File, Symlink };

struct Entry {
    QString name;
    QByteArray bytes;
    Kind kind = Kind::File;
};

/// Writes entries into an archive of the format given (a zip unless told).
inline bool WriteArchive(const QString &path, const QList<Entry> &entries, bool tar = false)
{
    archive *writer = archive_write_new();
    tar ? archive_write_set_format_pax_restricted(writer) : archive_write_set_format_zip(writer);
    bool ok = archive_write_open_filename(writer, QFile::encodeName(path).constData()) == ARCHIVE_OK;
    for (const Entry &e : entries) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.toUtf8().constData());
        archive_entry_set_perm(entry, 0644);
        if (e.kind == Kind::Symlink) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.bytes.constData());
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, e.bytes.size());
        }
        ok = ok && archive_write_header(writer, entry) == ARCHIVE_OK;
        if (e.kind == Kind::File)
            ok = ok && archive_write_data(writer, e.bytes.constData(), size_t(e.bytes.size())) == e.bytes.size();
        archive_entry_free(entry);
    }
    ok = archive_write_close(writer) == ARCHIVE_OK && ok;
    archive_write_free(writer);
    return ok;
}

} // namespace kv717::test
