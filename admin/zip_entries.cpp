#include "admin/zip_entries.h"

#include <QStringList>

namespace qvr {

ZipEntryPath CheckZipEntryPath(const QString& name, QString* path)
{
    QString p = name;
    p.replace(u'\\', u'/');
    *path = p;
    // "C:..." is absolute for an archive made on another system.
    if (p.startsWith(u'/') || (p.size() > 1 && p.at(1) == u':'))
        return ZipEntryPath::Absolute;
    if (p.split(u'/').contains(QStringLiteral("..")))
        return ZipEntryPath::LeavesFolder;
    return ZipEntryPath::Inside;
}

int ZipEntryUnixMode(zip_t* za, zip_uint64_t index)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) != 0 || opsys != ZIP_OPSYS_UNIX ||
        (attributes >> 16) == 0)
        return -1;
    return int(attributes >> 16);
}

} // namespace qvr
