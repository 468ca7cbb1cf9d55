#pragma once

// What the backup's restore and the updater share about reading ZIP archives through
// libzip: handles that free libzip's objects, and the checks of an entry before anything
// of it is written (an entry must not reach outside the folder it is unpacked into).
#include <QString>

#include <zip.h>

#include <memory>

namespace qvr {

struct ZipCloser {
    void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileCloser>;

enum class ZipEntryPath { Inside, Absolute, LeavesFolder };

// Whether the entry named `name` stays inside the folder it is unpacked into; `path`
// receives the name with "/" separators.
ZipEntryPath CheckZipEntryPath(const QString& name, QString* path);

// The entry's Unix mode (file type and permission bits) as stored in the archive; -1 when
// the archive stores none.
int ZipEntryUnixMode(zip_t* za, zip_uint64_t index);

} // namespace qvr
