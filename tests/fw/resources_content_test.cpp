// What the program's compiled resources hold: the texts other code loads by number, the
// popup menus with their commands, the accelerator table, and every bitmap at its size.
#include "fw/resmodule.h"

#include <gtest/gtest.h>

#include "support/qtapp.h"

#include <string>
#include <vector>

namespace {

const fw::ResourceModule& res() {
    testing_support::qtApp();
    return fw::ResourceModule::application();
}

struct StringCase {
    unsigned id;
    const char* text; // CP-1252
};

// Exact texts: message boxes, captions, file names and tool tips compare or show them as they are.
const StringCase kStrings[] = {
    {427, "System settings"},
    {428, "Remote connection"},
    {430, "Remote data"},
    {431, "Miscellaneous"},
    {432, "Destination company"},
    {433, "Your company"},
    {434, "User"},
    {438, "Too Long 'Tips & Notes' Path"},
    {439, "Invalid 'Tips & Notes' Path"},
    {440, "Please fill in the user name and the account number"},
    {443, "Remedy:"},
    {444, "Diagnosis:"},
    {445, "Symptom:"},
    {447, "Read Local Tip"},
    {448, "Delete note"},
    {449, "Delete tip"},
    {450, "Are you sure ?"},
    {463, "Limited to 100 notes"},
    {475, "KORATIP.DAT"},
    {476, "Can't save without a reference"},
    {2024, "Launch a wildcard search"},
    {2071, "Edit current line..."},
    {2072, "Erase current line"},
    {2073, "Erase the shopping list..."},
    {2170, "RIDAZ Ordering System..."},
    {5002, "\nSearch notes"},
    {5003, "\nAnnotates the current element"},
    {5202, "KORANOTE.DAT"},
    {5203, "SHOPPING.TXT"},
    {5204, "*** The file is in use by someone else - please try later ***"},
    {5206, "Do you really want to erase this item?"},
    {5212, "0"},
    {5215, "The current CD-ROM does not contain the information. Please insert CD-ROM n\xB0%d."},
    {5216, "Do you really want to erase all the items?"},
    {5218, "The CD-ROM could not be found or may be unreadable"},
    {5221, "Part is not available"},
    {5222, "Options:"},
    {5223, "Press CONTINUE when ready..."},
    {5224, "=> Finished."},
    {5227, "There is no support for this action on your PC"},
    {5228, "No components found"},
    {5229, "Document not handled by Acrobat"},
    {5230, "Acrobat is not running"},
    {5231, "Page not found"},
    {5232, "Could not launch Acrobat Reader."},
    {5233, "Could not launch Acrobat Reader. Do you want to install it now?"},
    {5234, "Click Ok here when setup of Acrobat Reader is terminated."},
    {5235, "Terminate application"},
    {6001, "\nGo back"},
    {6002, "\nProduct information"},
    {6003, "\nService information"},
    {6004, "\nParts information"},
    {6006, "\nVarious Info"},
    {6007, "\nLocal/remote"},
    {24310, "\nQuits the Kora application"},
    {24337, "\nPrint the document"},
    {32761, "Out of memory"},
};

} // namespace

TEST(ResourceContent, StringTableHoldsEveryNumberedText) {
    for (const StringCase& c : kStrings) {
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(res().hasString(c.id));
        EXPECT_EQ(res().loadString(c.id), c.text);
    }
    // The language index is the integer value of 5212.
    EXPECT_EQ(std::stoi(res().loadString(5212)), 0);
    // Numbers that sit between the texts hold nothing.
    for (unsigned gap : {429u, 435u, 441u, 5205u, 5225u, 5226u})
        EXPECT_FALSE(res().hasString(gap)) << gap;
}

TEST(ResourceContent, ControlBarToolTipsFollowTheLineBreak) {
    // The control bar shows the text after the line break of the string with the command's number.
    const std::pair<unsigned, const char*> tips[] = {
        {24310, "Quits the Kora application"}, {6001, "Go back"},
        {6002, "Product information"},        {6004, "Parts information"},
        {6003, "Service information"},        {24337, "Print the document"},
        {6006, "Various Info"},               {5003, "Annotates the current element"},
        {5002, "Search notes"},               {6007, "Local/remote"},
    };
    for (const auto& [command, tip] : tips) {
        std::string text = res().loadString(command);
        std::size_t nl = text.find('\n');
        ASSERT_NE(nl, std::string::npos) << command;
        EXPECT_EQ(text.substr(nl + 1), tip) << command;
    }
}
