/*
 * Runs the program from a text file instead of a person. InstallTestScript reads the file into one
 * shared Script and installs the answers for message boxes and modal dialogs; the setup lines are
 * replayed whenever a property sheet asks for an answer. The other steps are run by runSteps,
 * which is driven by single-shot timers and therefore advances only while an event loop is
 * running. The timers use qApp, so the Qt application must exist before the script is installed.
 */
#include "app/testscript.h"

#include "app/devlpapp.h"
#include "app/mainframe.h"
#include "app/titleband.h"
#include "fw/controls.h"
#include "fw/msgbox.h"
#include "fw/propsheet.h"
#include "fw/resmodule.h"
#include "plat/qt/cp1252.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

namespace {

struct Step {
    std::string verb;
    std::vector<std::string> words; // the words after the verb; the last takes the rest
};

// Setup lines and steps are kept apart, so their order relative to each other in the file does not
// matter; within each list the file's order holds.
struct Script {
    std::vector<Step> setup; // setup and setup-shot lines, for the sheet
    std::vector<Step> steps; // everything else, in order, once the frame is up
    // Index of the first step not yet started; it carries the position from one timer call to the
    // next.
    std::size_t next = 0;
    std::string shots;
};

// The callbacks and timers run after InstallTestScript has returned, so the script lives in a
// static rather than in that function.
Script& script() {
    static Script s;
    return s;
}

// Splits a line into the verb and at most `count` words, the last keeping the rest of the line.
Step parse(const std::string& line) {
    std::istringstream in(line);
    Step step;
    in >> step.verb;
    // "setup 2 104 Front axle" gives the words "2", "104" and "Front axle". The last word is
    // pushed even when nothing is left, so "setup 2 104" sets an empty text, while "setup 2" stops
    // at one word and is later skipped by the size check.
    int count = step.verb == "setup"                                ? 3
                : step.verb == "popup" || step.verb == "setup-shot" ? 2
                                                                    : 1;
    for (int i = 0; i < count; ++i) {
        std::string word;
        if (i == count - 1) {
            std::getline(in >> std::ws, word);
        } else if (!(in >> word)) {
            break;
        }
        step.words.push_back(word);
    }
    return step;
}

std::string shotPath(const std::string& name) {
    return script().shots.empty() ? std::string() : script().shots + "/" + name + ".png";
}

// A picture that cannot be written, for want of a directory or because the pixmap is null, is only
// reported; the script goes on.
void save(const QPixmap& pixmap, const std::string& name) {
    std::string path = shotPath(name);
    if (path.empty() || !pixmap.save(QString::fromStdString(path), "PNG"))
        std::fprintf(stderr, "script: picture %s not saved\n", name.c_str());
}

// Works through the setup lines in file order, so a setup-shot shows the texts set before it and
// not those after. The lines are not used up: a second property sheet gets them all again.
std::optional<int> answerSheet(fw::TPropertySheet& sheet) {
    for (const Step& s : script().setup) {
        if (s.verb == "setup" && s.words.size() == 3) {
            fw::TPropertyPage* page = sheet.page(std::atoi(s.words[0].c_str()));
            QWidget* control = page ? page->control(std::atoi(s.words[1].c_str())) : nullptr;
            if (control == nullptr) {
                std::fprintf(stderr, "script: no control %s on page %s\n", s.words[1].c_str(),
                             s.words[0].c_str());
                continue;
            }
            fw::setWindowText(control, s.words[2]);
        } else if (s.verb == "setup-shot" && s.words.size() == 2) {
            sheet.setCurrentIndex(std::atoi(s.words[0].c_str()));
            sheet.show();
            // Lets the pending layout and paint events run before the sheet is grabbed.
            QApplication::processEvents();
            save(sheet.grab(), s.words[1]);
        }
    }
    // A refused OK would leave the sheet without an outcome, so it is cancelled and the result is
    // read after that.
    if (!sheet.pressOk()) {
        std::fprintf(stderr, "script: the setup sheet refused OK\n");
        sheet.pressCancel();
    }
    return sheet.result();
}

QPixmap popupPicture(TMainFrame& frame, unsigned menuId) {
    auto items = fw::ResourceModule::application().menu(menuId);
    if (!items)
        return {};
    // Built without a parent, so the unique_ptr is the menu's only owner.
    std::unique_ptr<QMenu> menu(fw::buildPopupMenu(*items, nullptr));
    fw::enableMenu(*menu, &frame);
    QPoint at = frame.mapToGlobal(QPoint(frame.width() / 3, frame.height() / 3));
    menu->popup(at);
    QApplication::processEvents();
    // The popup is a window of its own and does not appear in the frame's grab, so it is painted
    // in separately. Its place is read back from the menu because Qt may have moved it to fit the
    // screen.
    QPixmap picture = frame.grab();
    QPainter painter(&picture);
    painter.drawPixmap(frame.mapFromGlobal(menu->mapToGlobal(QPoint(0, 0))), menu->grab());
    painter.end();
    menu->close();
    return picture;
}

void report(vodidApp& app, const std::string& file) {
    std::ofstream out(file);
    out << "title=" << app.Frame()->TitleBand().PageTitle() << "\n";
    out << "level=" << app.ClientLevel() << "\n";
    out << "mode=" << app.m_dataMode << "\n";
    out << "user=" << app.m_settings.user.userName << "\n";
}

// Runs steps in one go until a command, quit or the end of the list. After quit or the last step
// no timer is set, so steps behind a quit are not run, and a script without quit leaves the frame
// open.
void runSteps() {
    vodidApp* app = RunningApp();
    // The steps start once the run's first page is up and no modal dialog is open.
    if (app == nullptr || app->Frame() == nullptr || !app->Frame()->isVisible() ||
        app->CurrentPage() == nullptr || QApplication::activeModalWidget() != nullptr) {
        QTimer::singleShot(20, qApp, runSteps);
        return;
    }
    Script& s = script();
    while (s.next < s.steps.size()) {
        // The position moves on before the step runs, so the call made after a command starts with
        // the step that follows it.
        const Step& step = s.steps[s.next++];
        std::string arg = step.words.empty() ? std::string() : step.words.back();
        if (step.verb == "shot") {
            QApplication::processEvents();
            save(app->Frame()->grab(), arg);
        } else if (step.verb == "popup" && step.words.size() == 2) {
            save(popupPicture(*app->Frame(),
                              static_cast<unsigned>(std::atoi(step.words[0].c_str()))),
                 step.words[1]);
        } else if (step.verb == "command") {
            fw::dispatchCommand(app->Frame(), fw::Command{std::atoi(arg.c_str()), 0, nullptr, 0});
            // A command may end the run or show other pages; go on from the loop.
            QTimer::singleShot(0, qApp, runSteps);
            return;
        } else if (step.verb == "report") {
            report(*app, arg);
        } else if (step.verb == "quit") {
            app->Frame()->close();
            return;
        } else {
            std::fprintf(stderr, "script: unknown step %s\n", step.verb.c_str());
        }
    }
}

} // namespace

// An empty variable counts as unset. A script that is named but unreadable ends the process with
// code 2, so the test fails instead of waiting for input.
void InstallTestScript() {
    const char* file = std::getenv("TECORA_TEST_SCRIPT");
    if (file == nullptr || file[0] == '\0')
        return;
    std::ifstream in(file);
    if (!in) {
        std::fprintf(stderr, "script: %s cannot be read\n", file);
        std::exit(2);
    }
    Script& s = script();
    if (const char* shots = std::getenv("TECORA_TEST_SHOTS"))
        s.shots = shots;
    std::string line;
    while (std::getline(in, line)) {
        // Only a '#' in the first column makes a comment; after a space it would be read as a verb
        // and reported as unknown.
        if (line.empty() || line[0] == '#')
            continue;
        Step step = parse(line);
        if (step.verb == "setup" || step.verb == "setup-shot")
            s.setup.push_back(step);
        else
            s.steps.push_back(step);
    }
    fw::setMessageBoxResponder([](const fw::MessageBoxRequest& r) {
        std::fprintf(stderr, "message: %s: %s\n", r.caption.c_str(), r.text.c_str());
        // Nobody is there to insert a disc or to try again: Cancel, No, or the only button.
        switch (r.type & 0x0F) {
        case fw::MB_OKCANCEL:
        case fw::MB_YESNOCANCEL:
        case fw::MB_RETRYCANCEL:
            return int(fw::IDCANCEL);
        case fw::MB_YESNO:
            return int(fw::IDNO);
        // This set has neither Cancel nor No; Abort is the answer that neither repeats nor carries
        // on.
        case fw::MB_ABORTRETRYIGNORE:
            return int(fw::IDABORT);
        default:
            return int(fw::IDOK);
        }
    });
    fw::setModalResponder([](QDialog& dialog) -> std::optional<int> {
        if (auto* sheet = dynamic_cast<fw::TPropertySheet*>(&dialog))
            return answerSheet(*sheet);
        std::fprintf(stderr, "script: dialog \"%s\" cancelled\n",
                     plat::fromQt(dialog.windowTitle()).c_str());
        return fw::IDCANCEL;
    });
    // The frame need not exist yet: runSteps looks again every 20 ms until it can start.
    QTimer::singleShot(0, qApp, runSteps);
}
