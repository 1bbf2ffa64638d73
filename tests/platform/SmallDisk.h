#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/mount.h>

/// A file system of its own with little room, mounted on folder while alive, so that
/// writes fail as on a full disk (ENOSPC). Mounting needs the superuser; mounted()
/// says whether it worked.
class SmallDisk {
public:
    SmallDisk(const QString &folder, int kilobytes) : m_folder(QFile::encodeName(folder))
    {
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0777";
        m_mounted = ::mount("progkv717-test", m_folder.constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};
