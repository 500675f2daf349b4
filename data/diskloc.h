// The local volume locator: finds the discs of the set itself, by reading the disc description
// file INFO.QZL in candidate directories, guided by config.ini beside the program:
//   [Info32] Program   names an override file (<Program>.INI in the settings directory) whose
//                      [CDInfo] values win over config.ini's;
//   [CDInfo] MAP<L>    connects letter L to a directory (plat/qt/drives.h);
//   [CDInfo] DirectPath (default 1) and DISK1 ... DISK20: directories examined directly;
//   [CDInfo] ScanAllDrives, UseDrives, Drives: which drive letters are examined when no MAP or
//                      DISK value is set.
// Of several discs with the same number the newest release wins; a newer release drops the
// discs of older releases numbered up to 100. Unreadable or missing files are skipped.
#pragma once

#include "data/diskapi.h"

#include <string>
#include <vector>

// What one INFO.QZL says (and the best description found so far).
struct TDiskInfo {
    char appName[32];
    int entryCount;
    int release; // release x 10: 2.1 gives 21
    int date;
    int version;
    int flags;
    int indexYear;
    signed char further[20]; // further disc numbers, -1 = none
    char program[260];
    char addin[260];

    TDiskInfo();
};

class TVolumeLocal : public TVolumeAbstract {
public:
    // configFile: config.ini beside the program unless given; overrideDirectory: where the
    // override file is looked for (the settings directory unless given).
    explicit TVolumeLocal(bool mayPrompt, std::string configFile = {},
                          std::string overrideDirectory = {});

    const char* CurrentRoot() override { return RootIn(m_discs); }
    uint16_t Scan(bool notify) override;

    // Examines the places that config file names for discs of application name.
    void FindDiscs(const char* name, const std::string& configFile);
    // Reads directory/INFO.QZL and takes its discs (see the header comment); with force a
    // disc found before at another place moves to this one.
    void Examine(const std::string& directory, bool force);
    // Reads one description file; returns its first disc number, or -1 when it is unreadable
    // or names no application. Section "Info32" for the 32-bit form, else "Info".
    static int ReadInfo(const std::string& file, bool is32, TDiskInfo& info);

    const std::vector<TCDListEntry>& Found() const { return m_list; }
    const TDiskInfo& Best() const { return m_best; }
    const TDiscTable& Discs() const { return m_discs; }

private:
    std::string CdInfo(const char* key, const char* defaultValue,
                       std::size_t maxLength = 259) const;
    int CdInfoInt(const char* key, int defaultValue) const;

    std::string m_configFile;
    std::string m_overrideDirectory;
    std::string m_overrideFile; // for the current FindDiscs; empty when none
    std::string m_wanted;
    TDiskInfo m_best;
    std::vector<TCDListEntry> m_list;
    TDiscTable m_discs;
};
