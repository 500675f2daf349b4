// What the store asks of the file system, counted: a VFS over the system's that counts the
// database files opened through it and the time SQLite asks to sleep while it waits for another
// connection's lock. The files stay the system VFS's own, so nothing else changes. One watch
// lives for the whole test program (a connection kept open from one test to the next may have
// been opened through it, such as the enablers' kept check); install() makes it the default VFS
// again after a test put another.
#pragma once

#include <sqlite3.h>

namespace notestest {

class FileWatch {
public:
    // The watch, installed as the default VFS and with its counts at zero.
    static FileWatch& install() {
        static FileWatch watch;
        sqlite3_vfs_register(&watch.m_vfs, 1);
        watch.reset();
        return watch;
    }
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    void reset() {
        m_opens = 0;
        m_sleptUs = 0;
    }
    // Database files opened (journals not counted).
    int opens() const { return m_opens; }
    // Milliseconds of sleep asked for by lock waits, whoever asked (SQLite or a busy handler).
    long sleptMs() const { return m_sleptUs / 1000; }

private:
    FileWatch() {
        m_real = sqlite3_vfs_find("unix");
        m_vfs = *m_real;
        m_vfs.zName = "tecora-filewatch";
        m_vfs.pNext = nullptr;
        m_vfs.xOpen = &FileWatch::open;
        m_vfs.xSleep = &FileWatch::sleep;
        current() = this;
    }
    static FileWatch*& current() {
        static FileWatch* watch = nullptr;
        return watch;
    }
    static int open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* out) {
        FileWatch* self = current();
        if (flags & SQLITE_OPEN_MAIN_DB)
            ++self->m_opens;
        return self->m_real->xOpen(self->m_real, name, f, flags, out);
    }
    static int sleep(sqlite3_vfs*, int microseconds) {
        FileWatch* self = current();
        self->m_sleptUs += microseconds;
        return self->m_real->xSleep(self->m_real, microseconds);
    }

    sqlite3_vfs* m_real;
    sqlite3_vfs m_vfs;
    int m_opens = 0;
    long m_sleptUs = 0;
};

} // namespace notestest
