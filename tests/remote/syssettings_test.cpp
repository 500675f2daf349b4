/*
 * Checks how system settings pass between a TSystemSettings and an INI file: loading a missing or
 * malformed file, saving and reloading a filled record, and cutting values too long for their
 * fields. Each test has its own temporary directory, so none relies on files left by another. A
 * save also writes a second profile for a reader directory, which the round trip reads back
 * through plat::ProfileFile.
 */
#include "plat/profile.h"
#include "remote/syssettings.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

using testing_support::TempDir;

TEST(SystemSettings, DefaultsWhenTheFileIsMissingOrDamaged) {
    TempDir dir;
    TSystemSettings s;
    LoadSystemSettings(s, dir.file("KORA.INI"));
    EXPECT_FALSE(s.IsComplete());
    EXPECT_EQ(s.misc.beep, 1);
    EXPECT_STREQ(s.remote.protocol, "");

    std::ofstream(dir.file("bad.ini"), std::ios::binary) << "\xff\xfe[Settings\nBEEP=x\n\0\0";
    TSystemSettings t;
    LoadSystemSettings(t, dir.file("bad.ini"));
    // The section header is unclosed and BEEP is no number, so the default of 1 has to survive
    // rather than turn into 0.
    EXPECT_EQ(t.misc.beep, 1);
    EXPECT_STREQ(t.user.userName, "");
}

TEST(SystemSettings, SaveAndLoadRoundTrip) {
    TempDir dir;
    // TempDir::file only joins names, so cfg does not exist yet and the save has to create it.
    std::string ini = dir.file("cfg/KORA.INI");
    TSystemSettings s;
    std::strcpy(s.user.userName, "Anna Berg");
    std::strcpy(s.user.account, "40-1177");
    std::strcpy(s.yourCompany.name, "Berg Elektro");
    std::strcpy(s.yourCompany.fax, "+49 30 555");
    std::strcpy(s.destinationCompany.city, "M\xFCnchen");
    std::strcpy(s.misc.tipsPath, "/srv/tips/");
    s.misc.beep = 0;
    std::strcpy(s.remote.protocol, "ncacn_ip_tcp");
    std::strcpy(s.remote.host, "data.example");
    std::strcpy(s.remote.port, "1017");
    std::strcpy(s.rasEntry, "Office VPN");
    ASSERT_TRUE(SaveSystemSettings(s, ini, dir.file("reader")));

    TSystemSettings back;
    LoadSystemSettings(back, ini);
    // Every byte counts here, including those after each string's terminator, so equal text alone
    // would not pass.
    EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0);
    EXPECT_TRUE(back.IsComplete());

    std::string content = plat::readWholeFile(ini).value();
    std::size_t user = content.find("USERNAME="), tips = content.find("TIPSPATH="),
                beep = content.find("BEEP=0"), remote = content.find("[Remote Access]"),
                ras = content.find("RAS=Office VPN");
    EXPECT_LT(user, tips);
    EXPECT_LT(tips, beep);
    EXPECT_LT(beep, remote);
    EXPECT_LT(remote, ras);

    plat::ProfileFile plugin(PluginSettingsPath(dir.file("reader")));
    EXPECT_EQ(plugin.readString("Remote Access", "PROTOCOL"), "ncacn_ip_tcp");
    EXPECT_EQ(plugin.readString("Remote Access", "HOST"), "data.example");
    EXPECT_EQ(plugin.readString("Remote Access", "PORT"), "1017");
    // RAS stays in the main file, where it was found above.
    EXPECT_FALSE(plugin.hasKey("Remote Access", "RAS"));
}

TEST(SystemSettings, LongValuesAreCutToTheirFields) {
    TempDir dir;
    std::string ini = dir.file("KORA.INI");
    std::ofstream(ini) << "[Settings]\nUSERNAME=" << std::string(400, 'u') << "\nTIPSPATH="
                       << std::string(400, 't') << "\n";
    TSystemSettings s;
    LoadSystemSettings(s, ini);
    // Of 400 characters 254 remain, and 259 in the path, each still terminated for strlen.
    EXPECT_EQ(std::strlen(s.user.userName), 254u);
    EXPECT_EQ(std::strlen(s.misc.tipsPath), 259u);
}
