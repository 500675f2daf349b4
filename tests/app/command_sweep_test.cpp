// Every command a user can raise, on every page the shell makes: the items of the menus, the
// keys of the frame's accelerator table and the control-bar buttons, each read from where the
// program reads it. On each page a command is either carried out by someone on the chain it
// takes (the page, the frame, the shell's table) or shown disabled; one that is shown enabled
// while nobody carries it out would do nothing when chosen. Where the pages say what a command
// does on them, a table holds that too.
#include "shell_fixture.h"

#include "app/ctrlbar.h"
#include "app/mainframe.h"
#include "data/docref.h"
#include "docs/compound.h"
#include "fw/command.h"
#include "fw/msgbox.h"
#include "fw/resmodule.h"
#include "pages/notes/notesearch.h"
#include "pages/parts/prtmsdlg.h"
#include "pages/parts/prts1dlg.h"
#include "pages/parts/prts2dlg.h"
#include "pages/parts/shopdlg.h"
#include "pages/repair/semidlg.h"
#include "pages/repair/srchsis.h"
#include "pages/repair/tsgdlg.h"
#include "plat/beep.h"
#include "resources/ids.h"
#include "ui/bitmapwin.h"

#include <QPointer>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace shell_test {
namespace {

// The menus whose items a user can choose: the control bar's popups and the pages' context menus.
constexpr unsigned FIRST_MENU = IDM_PARTS;
constexpr unsigned LAST_MENU = IDM_LOCAL_REMOTE;

// A command and the places it was found ("menu 101, key").
using Raisable = std::map<int, std::string>;

void add(Raisable& out, int command, const std::string& from) {
    std::string& places = out[command];
    if (places.find(from) == std::string::npos)
        places += (places.empty() ? "" : ", ") + from;
}

void collectItems(const std::vector<fw::MenuItem>& items, const std::string& from, Raisable& out) {
    for (const fw::MenuItem& item : items) {
        if (item.isPopup())
            collectItems(item.items, from, out);
        else if (!item.separator && item.id != 0 && item.id != CM_MENU_CANCEL)
            add(out, item.id, from);
    }
}

// The items of one menu; the menus are read from the resource module as the program reads them.
Raisable MenuCommands(unsigned menu) {
    Raisable out;
    if (auto items = fw::ResourceModule::application().menu(menu))
        collectItems(*items, "menu " + std::to_string(menu), out);
    return out;
}

Raisable RaisableCommands(TMainFrame& frame) {
    Raisable out;
    for (unsigned menu = FIRST_MENU; menu <= LAST_MENU; ++menu) {
        Raisable items = MenuCommands(menu);
        EXPECT_FALSE(items.empty()) << "menu " << menu << " has no commands";
        for (const auto& [command, from] : items)
            add(out, command, from);
    }
    std::vector<fw::Accelerator> keys = fw::ResourceModule::application().accelerators(IDA_FRAME);
    EXPECT_FALSE(keys.empty());
    for (const fw::Accelerator& key : keys)
        add(out, key.command, "key");
    EXPECT_FALSE(frame.ControlBar().Buttons().empty());
    for (TBiButtonGadget* button : frame.ControlBar().Buttons())
        add(out, button->Command(), "button");
    return out;
}

bool EnabledFrom(QWidget* from, int command) {
    fw::TCommandEnabler ce(command);
    fw::routeCommandEnable(from, ce);
    return ce.isEnabled();
}

// The commands that are shown enabled from `from` while nobody on its chain carries them out.
std::vector<std::string> Unhandled(QWidget* from, const Raisable& commands) {
    std::vector<std::string> out;
    for (const auto& [command, source] : commands)
        if (EnabledFrom(from, command) && !fw::hasCommandHandler(from, command))
            out.push_back(std::to_string(command) + " (" + source + ")");
    return out;
}

std::string Join(const std::vector<std::string>& lines) {
    std::ostringstream text;
    for (const std::string& line : lines)
        text << "\n  " << line;
    return text.str();
}

// The pages the shell makes, and how each becomes the current page.
struct PageCase {
    const char* name;
    std::function<bool(TestApp&)> show;
};

bool showFixed(TestApp& app, QWidget* page) {
    app.ShowPage(page);
    return app.CurrentPage() == page;
}

const PageCase PAGES[] = {
    {"product search", [](TestApp& a) { return showFixed(a, a.m_pages.productSearch.get()); }},
    {"product info", [](TestApp& a) { return showFixed(a, a.m_pages.productInfo.get()); }},
    {"parts by criteria", [](TestApp& a) { return showFixed(a, a.m_pages.parts1.get()); }},
    {"exploded views", [](TestApp& a) { return showFixed(a, a.m_pages.parts2.get()); }},
    {"parts master", [](TestApp& a) { return showFixed(a, a.m_pages.partsMaster.get()); }},
    {"shopping list", [](TestApp& a) { return showFixed(a, a.m_pages.shopping.get()); }},
    {"service data", [](TestApp& a) { return showFixed(a, a.m_pages.service.get()); }},
    {"troubleshooting", [](TestApp& a) { return showFixed(a, a.m_pages.troubleshooting.get()); }},
    {"semiconductor guide", [](TestApp& a) { return showFixed(a, a.m_pages.semiconductor.get()); }},
    {"annotation search", [](TestApp& a) { return showFixed(a, a.m_pages.noteSearch.get()); }},
    {"document viewer",
     [](TestApp& a) {
         a.realViewers = true;
         a.OpenDocument(TDocRefPages("MANUAL1PDF"), "Manual", nullptr, 0, nullptr);
         return dynamic_cast<docs::TCompoundViewer*>(a.CurrentPage()) != nullptr;
     }},
};

// The product states the rules are swept in: a product with every flag made current, and no
// product highlighted at all.
const char* const PRODUCTS[] = {"P-ALL", ""};

class CommandSweep : public ShellTest {
protected:
    // A run whose shopping list has a line, which its page highlights, so that the commands
    // on a line are swept too.
    TestApp& Start() {
        WriteUser();
        TestApp& app = StartApp();
        fw::setPopupResponder([](QMenu&) { return 0; });
        std::ofstream(app.m_pages.shopping->ListPath(), std::ios::binary)
            << "1-234-567-11\t2\tFUSE\t\t2024/01/02\tAnna\r\n";
        return app;
    }
    // Makes model (none when empty) the product the rules read, then shows the page.
    bool Show(TestApp& app, const PageCase& page, const std::string& model) {
        app.ShowPage(app.m_pages.productSearch.get());
        app.Highlight(model);
        if (!model.empty()) {
            EXPECT_TRUE(app.Search().SelectProduct()) << model;
        }
        bool shown = page.show(app);
        EXPECT_TRUE(shown) << page.name;
        return shown;
    }
};

TEST_F(CommandSweep, EveryCommandIsCarriedOutOrDisabledOnEveryPage) {
    TestApp& app = Start();
    const Raisable commands = RaisableCommands(*app.Frame());
    // All three sources were read: the buttons (exit), the keys (copy), the bar's popup menus
    // and the pages' context menus (the picture window's among them).
    for (int command : {CM_EXIT, CM_GO_BACK, CM_HELP, CM_PRINT, CM_ANNOTATE, CM_EDITCOPY,
                        CM_PART_ORDER, CM_PICTURE_RESET, CM_USE_REMOTE})
        EXPECT_EQ(commands.count(command), 1u) << command;

    for (const PageCase& page : PAGES) {
        for (const char* model : PRODUCTS) {
            if (!Show(app, page, model))
                continue;
            if (app.CurrentPage() == app.m_pages.shopping.get()) {
                EXPECT_EQ(app.m_pages.shopping->List().GetSelectedRow(), 0);
            }
            const int beeps = plat::beepCount();
            std::vector<std::string> gaps = Unhandled(app.Frame(), commands);
            // A picture window raises its own menu and carries out its commands itself.
            for (auto* picture : app.CurrentPage()->findChildren<ui::BitmapWindow*>()) {
                std::vector<std::string> own = Unhandled(picture, MenuCommands(IDM_PICTURE));
                gaps.insert(gaps.end(), own.begin(), own.end());
            }
            EXPECT_TRUE(gaps.empty()) << "on the " << page.name << " page with product \"" << model
                                      << "\", enabled but carried out by nobody:" << Join(gaps);
            EXPECT_EQ(plat::beepCount(), beeps)
                << "on the " << page.name << " page, asking for the commands' states beeps";
        }
    }
}

// A page's own commands that it shows enabled must do something when chosen, not refuse with a
// beep. Every dialog and box they open is cancelled; the page is shown again after each.
TEST_F(CommandSweep, APagesEnabledCommandsAreCarriedOutNotRefused) {
    TestApp& app = Start();
    const Raisable commands = RaisableCommands(*app.Frame());
    int carried = 0;
    for (const PageCase& page : PAGES) {
        for (const char* model : PRODUCTS) {
            if (!Show(app, page, model))
                continue;
            for (const auto& [command, from] : commands) {
                QPointer<QWidget> current = app.CurrentPage();
                auto* own = dynamic_cast<fw::CommandTarget*>(current.data());
                if (own == nullptr || !own->handlesCommand(command) ||
                    !EnabledFrom(app.Frame(), command))
                    continue;
                const int beeps = plat::beepCount();
                app.Send(command);
                ++carried;
                EXPECT_EQ(plat::beepCount(), beeps)
                    << "on the " << page.name << " page with product \"" << model << "\", "
                    << command << " (" << from << ") is enabled but refused";
                if (app.CurrentPage() != current.data() && !Show(app, page, model))
                    break;
            }
        }
    }
    EXPECT_GT(carried, 0);
}

// What the pages say of a command on them: it is carried out there, or it is disabled there.
enum class Stated { Handled, Disabled };

struct StatedCase {
    const char* page;
    int command;
    Stated stated;
};

const StatedCase STATED[] = {
    // Selecting a new product is what the product search page is for.
    {"product search", CM_NEW_PRODUCT, Stated::Disabled},
    {"product search", CM_ANNOTATE, Stated::Handled},
    {"product info", CM_PART_ORDER, Stated::Handled},
    {"product info", CM_VIEW_DOCUMENT, Stated::Handled},
    {"product info", CM_OTHER_MODELS, Stated::Handled},
    {"product info", CM_USE_AS_MODEL, Stated::Handled},
    {"product info", CM_PRINT, Stated::Handled},
    {"product info", CM_ANNOTATE, Stated::Handled},
    {"parts by criteria", CM_PART_ORDER, Stated::Handled},
    {"parts by criteria", CM_SEMICONDUCTOR_DETAILS, Stated::Handled},
    {"parts by criteria", CM_VIEW_BULLETIN, Stated::Handled},
    {"parts by criteria", CM_ASSOCIATED_MODELS, Stated::Handled},
    {"parts by criteria", CM_ANNOTATE, Stated::Handled},
    {"parts by criteria", CM_PRINT, Stated::Handled},
    {"exploded views", CM_PART_ORDER, Stated::Handled},
    {"exploded views", CM_SEMICONDUCTOR_DETAILS, Stated::Handled},
    {"exploded views", CM_VIEW_BULLETIN, Stated::Handled},
    {"exploded views", CM_ANNOTATE, Stated::Handled},
    {"exploded views", CM_PRINT, Stated::Handled},
    {"parts master", CM_PART_ORDER, Stated::Handled},
    {"parts master", CM_SEMICONDUCTOR_DETAILS, Stated::Handled},
    {"parts master", CM_VIEW_BULLETIN, Stated::Handled},
    {"parts master", CM_ANNOTATE, Stated::Handled},
    // The parts menu's ordering command edits the highlighted line of the list.
    {"shopping list", CM_PART_ORDER, Stated::Handled},
    {"shopping list", CM_EDIT_LINE, Stated::Handled},
    {"shopping list", CM_ERASE_LINE, Stated::Handled},
    {"shopping list", CM_ERASE_ALL, Stated::Handled},
    {"shopping list", CM_PRINT, Stated::Handled},
    {"shopping list", CM_ANNOTATE, Stated::Disabled},
    {"service data", CM_VIEW_BULLETIN, Stated::Handled},
    {"service data", CM_READ_BULLETIN, Stated::Handled},
    {"service data", CM_ANNOTATE, Stated::Handled},
    {"troubleshooting", CM_PRINT, Stated::Handled},
    {"troubleshooting", CM_ANNOTATE, Stated::Handled},
    {"semiconductor guide", CM_SEMICONDUCTOR_DETAILS, Stated::Handled},
    {"semiconductor guide", CM_VIEW_BULLETIN, Stated::Handled},
    {"semiconductor guide", CM_PART_ORDER, Stated::Handled},
    {"semiconductor guide", fw::IDOK, Stated::Handled},
    {"semiconductor guide", CM_ANNOTATE, Stated::Handled},
    {"document viewer", CM_SWITCH_VIEW, Stated::Handled},
    {"document viewer", CM_COMPONENT_SEARCH, Stated::Handled},
    {"document viewer", CM_ANNOTATE, Stated::Handled},
    {"document viewer", CM_PART_ORDER, Stated::Handled},
    // While a document is shown the product commands are off; going back is not.
    {"document viewer", CM_PARTS_CRITERIA, Stated::Disabled},
    {"document viewer", CM_NEW_PRODUCT, Stated::Disabled},
    {"document viewer", CM_NOTE_SEARCH, Stated::Disabled},
    {"document viewer", CM_GO_BACK, Stated::Handled},
};

// The annotation search page's own commands: its buttons "Modify Note" and "Delete Note", "Go To
// Topic..." (OK), Esc, and annotate.
const StatedCase NOTE_SEARCH[] = {
    {"annotation search", IDC_NOTE_SEARCH_MODIFY, Stated::Handled},
    {"annotation search", IDC_NOTE_SEARCH_DELETE, Stated::Handled},
    {"annotation search", fw::IDOK, Stated::Handled},
    {"annotation search", fw::IDCANCEL, Stated::Handled},
    {"annotation search", CM_ANNOTATE, Stated::Handled},
};

const PageCase& PageNamed(const std::string& name) {
    for (const PageCase& page : PAGES)
        if (name == page.name)
            return page;
    ADD_FAILURE() << "no page " << name;
    return PAGES[0];
}

// The cases of stated that fail: a handled command without a handler, a disabled one enabled in
// one of the product states.
std::vector<std::string>
Contradicted(TestApp& app, const std::vector<StatedCase>& stated,
             const std::function<bool(const PageCase&, const char*)>& show) {
    std::vector<std::string> out;
    for (const StatedCase& c : stated) {
        const PageCase& page = PageNamed(c.page);
        for (const char* model : PRODUCTS) {
            if (!show(page, model))
                continue;
            QWidget* frame = app.Frame();
            bool wrong = c.stated == Stated::Handled ? !fw::hasCommandHandler(frame, c.command)
                                                     : EnabledFrom(frame, c.command);
            if (wrong) {
                out.push_back(std::string(c.page) + ": " + std::to_string(c.command) +
                              (c.stated == Stated::Handled ? " has no handler" : " is enabled") +
                              " with product \"" + model + "\"");
                break;
            }
        }
    }
    return out;
}

TEST_F(CommandSweep, CommandsDoOnEachPageWhatThePagesSay) {
    TestApp& app = Start();
    auto show = [&](const PageCase& page, const char* model) { return Show(app, page, model); };
    std::vector<std::string> wrong =
        Contradicted(app, std::vector<StatedCase>(std::begin(STATED), std::end(STATED)), show);
    EXPECT_TRUE(wrong.empty()) << Join(wrong);
}

TEST_F(CommandSweep, TheAnnotationSearchPageCarriesOutItsCommands) {
    TestApp& app = Start();
    auto show = [&](const PageCase& page, const char* model) { return Show(app, page, model); };
    std::vector<std::string> wrong = Contradicted(
        app, std::vector<StatedCase>(std::begin(NOTE_SEARCH), std::end(NOTE_SEARCH)), show);
    EXPECT_TRUE(wrong.empty()) << Join(wrong);
}

} // namespace
} // namespace shell_test
