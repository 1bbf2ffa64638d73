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

/// Makes the zip at path claim `claimed` bytes for the entry name when unpacked, in its
/// local header, its data descriptor and the central directory, whatever it holds.
inline bool LieAboutSize(const QString &path, const QString &name, quint32 claimed)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray zip = file.readAll();
    const auto u16 = [&](qsizetype at) { return quint16(quint8(zip[at]) | quint8(zip[at + 1]) << 8); };
    const auto u32 = [&](qsizetype at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    const auto set32 = [&](qsizetype at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            zip[at + i] = char(value >> (8 * i) & 0xFF);
    };
    const QByteArray wanted = name.toUtf8();
    int patched = 0;
    for (qsizetype at = 0; at + 46 <= zip.size(); ++at) {
        if (zip.mid(at, 4) == QByteArray("PK\x03\x04", 4) && zip.mid(at + 30, u16(at + 26)) == wanted) {
            set32(at + 22, claimed);
            ++patched;
        } else if (zip.mid(at, 4) == QByteArray("PK\x01\x02", 4) && zip.mid(at + 46, u16(at + 28)) == wanted) {
            set32(at + 24, claimed);
            // The data descriptor after the entry's data, when its local header defers the sizes to one.
            const qsizetype local = u32(at + 42);
            if (u16(local + 6) & 0x08) {
                qsizetype descriptor = local + 30 + u16(local + 26) + u16(local + 28) + u32(at + 20);
                if (zip.mid(descriptor, 4) == QByteArray("PK\x07\x08", 4))
                    descriptor += 4;
                set32(descriptor + 8, claimed);
            }
            ++patched;
        }
    }
    file.seek(0);
    return patched == 2 && file.write(zip) == zip.size();
}

} // namespace kv717::test
