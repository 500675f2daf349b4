// The system settings record: who the user is, the two company addresses printed on orders,
// where the local tips and notes live, the beep switch, and how to reach the remote data
// server. Fixed-width, always terminated fields, because the setup pages exchange their
// controls with these blocks and several subsystems read the fields directly. Kept in
// KORA.INI; the server address is also written for the document viewer's plug-in.
#pragma once

#include <cstdint>
#include <string>

// One address block ("Your company", "Destination company").
struct TAddressBlock {
    char name[255];
    char contact[255];
    char address[255];
    char city[255];
    char telephone[255];
    char fax[255];
};

struct TUserBlock {
    char userName[255];
    char account[255];
};

struct TMiscBlock {
    char tipsPath[260];
    std::int32_t beep;
};

struct TRemoteBlock {
    char protocol[255];
    char host[255];
    char port[255];
};

struct TSystemSettings {
    TUserBlock user;
    TAddressBlock yourCompany;
    TAddressBlock destinationCompany;
    TMiscBlock misc;
    TRemoteBlock remote;
    char rasEntry[255];

    TSystemSettings(); // every text empty, beep 1

    // The record counts as complete once a user name is recorded.
    bool IsComplete() const { return userName()[0] != '\0'; }
    const char* userName() const { return user.userName; }
};

// Reads the record from KORA.INI at iniPath ([Settings], [Remote Access]); absent keys and a
// missing or unreadable file give the defaults.
void LoadSystemSettings(TSystemSettings& settings, const std::string& iniPath);

// Writes the record to KORA.INI; when pluginDirectory is not empty, creates its PLUG_INS
// folder and writes PROTOCOL, HOST and PORT into PLUG_INS/QZLKOR32.INI there too. False when
// a file could not be written (the old content then stays as it was).
bool SaveSystemSettings(const TSystemSettings& settings, const std::string& iniPath,
                        const std::string& pluginDirectory = {});

// The plug-in's settings file for a viewer directory.
std::string PluginSettingsPath(const std::string& pluginDirectory);
// Writes PROTOCOL, HOST and PORT of the record into that file (making its folder); false when
// it could not be written.
bool SavePluginSettings(const TSystemSettings& settings, const std::string& pluginDirectory);
// Whether that file names the server of the record (PROTOCOL, HOST and PORT as they would be
// written); false when it is missing.
bool PluginSettingsMatch(const TSystemSettings& settings, const std::string& pluginDirectory);
