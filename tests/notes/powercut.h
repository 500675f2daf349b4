// A power cut for SQLite: a VFS over the system's that, once armed, lets the journal be
// written as usual and cuts the power at the first write into a database file. That write
// lands torn (half of it garbage) and from then on nothing reaches the disk: no write, sync,
// truncate or delete succeeds, as when the machine stops. Installed as the default VFS for
// its lifetime, so the store under test uses it without knowing.
#pragma once

#include <sqlite3.h>

#include <cstring>
#include <vector>

namespace notestest {

class PowerCut {
public:
    PowerCut() {
        m_real = sqlite3_vfs_find("unix");
        m_vfs = *m_real;
        m_vfs.zName = "tecora-powercut";
        m_vfs.szOsFile = static_cast<int>(sizeof(File)) + m_real->szOsFile;
        m_vfs.pAppData = this;
        m_vfs.xOpen = &PowerCut::open;
        m_vfs.xDelete = &PowerCut::remove;
        m_vfs.pNext = nullptr;
        std::memset(&m_methods, 0, sizeof m_methods);
        m_methods.iVersion = 1;
        m_methods.xClose = [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); };
        m_methods.xRead = [](sqlite3_file* f, void* buffer, int n, sqlite3_int64 offset) {
            return real(f)->pMethods->xRead(real(f), buffer, n, offset);
        };
        m_methods.xWrite = &PowerCut::write;
        m_methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
            return self(f)->m_off ? SQLITE_IOERR_TRUNCATE
                                  : real(f)->pMethods->xTruncate(real(f), size);
        };
        m_methods.xSync = [](sqlite3_file* f, int flags) {
            return self(f)->m_off ? SQLITE_IOERR_FSYNC : real(f)->pMethods->xSync(real(f), flags);
        };
        m_methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
            return real(f)->pMethods->xFileSize(real(f), size);
        };
        m_methods.xLock = [](sqlite3_file* f, int lock) {
            return real(f)->pMethods->xLock(real(f), lock);
        };
        m_methods.xUnlock = [](sqlite3_file* f, int lock) {
            return real(f)->pMethods->xUnlock(real(f), lock);
        };
        m_methods.xCheckReservedLock = [](sqlite3_file* f, int* out) {
            return real(f)->pMethods->xCheckReservedLock(real(f), out);
        };
        m_methods.xFileControl = [](sqlite3_file* f, int op, void* arg) {
            return real(f)->pMethods->xFileControl(real(f), op, arg);
        };
        m_methods.xSectorSize = [](sqlite3_file* f) {
            return real(f)->pMethods->xSectorSize(real(f));
        };
        m_methods.xDeviceCharacteristics = [](sqlite3_file* f) {
            return real(f)->pMethods->xDeviceCharacteristics(real(f));
        };
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~PowerCut() {
        sqlite3_vfs_unregister(&m_vfs);
        sqlite3_vfs_register(m_real, 1);
    }
    PowerCut(const PowerCut&) = delete;
    PowerCut& operator=(const PowerCut&) = delete;

    // From now on the first write into a database file cuts the power.
    void arm() { m_armed = true; }
    bool cut() const { return m_off; }

private:
    struct File {
        sqlite3_file base;
        PowerCut* owner;
        int flags;
    };
    static File* file(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
    static PowerCut* self(sqlite3_file* f) { return file(f)->owner; }
    static sqlite3_file* real(sqlite3_file* f) {
        return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + sizeof(File));
    }

    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* out) {
        auto* cut = static_cast<PowerCut*>(vfs->pAppData);
        int rc = cut->m_real->xOpen(cut->m_real, name, real(f), flags, out);
        File* mine = file(f);
        mine->owner = cut;
        mine->flags = flags;
        // SQLite closes a file whose open failed only when pMethods is set.
        mine->base.pMethods = real(f)->pMethods ? &cut->m_methods : nullptr;
        return rc;
    }
    static int remove(sqlite3_vfs* vfs, const char* name, int syncDir) {
        auto* cut = static_cast<PowerCut*>(vfs->pAppData);
        if (cut->m_off)
            return SQLITE_IOERR_DELETE;
        return cut->m_real->xDelete(cut->m_real, name, syncDir);
    }
    static int write(sqlite3_file* f, const void* data, int n, sqlite3_int64 offset) {
        PowerCut* cut = self(f);
        if (cut->m_off)
            return SQLITE_IOERR_WRITE;
        if (cut->m_armed && (file(f)->flags & SQLITE_OPEN_MAIN_DB)) {
            std::vector<char> torn(static_cast<const char*>(data),
                                   static_cast<const char*>(data) + n);
            std::memset(torn.data() + n / 2, 0x5A, static_cast<std::size_t>(n - n / 2));
            real(f)->pMethods->xWrite(real(f), torn.data(), n, offset);
            cut->m_off = true;
            return SQLITE_IOERR_WRITE;
        }
        return real(f)->pMethods->xWrite(real(f), data, n, offset);
    }

    sqlite3_vfs* m_real;
    sqlite3_vfs m_vfs;
    sqlite3_io_methods m_methods;
    bool m_armed = false;
    bool m_off = false;
};

} // namespace notestest
