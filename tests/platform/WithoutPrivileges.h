#pragma once

#include <QtGlobal>

#include <sys/types.h>
#include <unistd.h>

/// While alive, a test started by the superuser runs as an ordinary user, so
/// file permissions bind it as they bind an installer.
class WithoutPrivileges {
public:
    WithoutPrivileges()
    {
        if (::geteuid() == 0 && ::seteuid(Nobody) != 0)
            qFatal("cannot give up the superuser's rights");
    }
    ~WithoutPrivileges()
    {
        if (::getuid() == 0 && ::seteuid(0) != 0)
            qFatal("cannot take the superuser's rights back");
    }
    WithoutPrivileges(const WithoutPrivileges &) = delete;
    WithoutPrivileges &operator=(const WithoutPrivileges &) = delete;

private:
    static constexpr uid_t Nobody = 65534;
};
