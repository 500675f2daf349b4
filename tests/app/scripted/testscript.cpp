/*
 * Drives the running program from a text file. The lines are read once into one shared script
 * object, and the steps then run from timer callbacks inside Qt's event loop. Two responders, for
 * message boxes and for modal dialogs, read the same object, so a dialog raised by a step is
 * answered while that step is still being carried out. Lines for the setup sheet are kept apart
 * and applied when the sheet appears. An answer to any other dialog must stand above the step that
 * raises it. A step that cannot be done is reported on standard error and the script goes on.
 */
#include "app/scripted/testscript.h"

#include "app/devlpapp.h"
#include "app/mainframe.h"
#include "app/titleband.h"
#include "docs/pagearea.h"
#include "docs/pageworker.h"
#include "docs/pdfdoc.h"
#include "docs/pdfview.h"
#include "fw/controls.h"
#include "fw/dialog.h"
#include "fw/msgbox.h"
#include "fw/propsheet.h"
#include "fw/resmodule.h"
#include "notes/notetree.h"
#include "plat/beep.h"
#include "plat/qt/cp1252.h"
#include "resources/ids.h"
#include "ui/listviewer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>

namespace {

// The words stay text until a step uses them. Numbers are read with atoi, so a word that is no
// number counts as 0.
struct Step {
    std::string verb;
    std::vector<std::string> words; // the words after the verb; the last takes the rest
};

// How the dialogs of one template are answered from the script on.
struct DialogAnswer {
    // Applied in this order, so a later fill of the same control wins.
    std::vector<std::pair<int, std::string>> fills; // control, text (a list: the row number)
    int press = 0;                                  // the button; 0 cancels the dialog
    // Unlike the fills and the button, a name here serves once: answerDialog uses the first and
    // removes it.
    std::vector<std::string> shots;                 // pictures of the next showings
};

// The steps are all read before runSteps first runs and the list does not change afterwards.
// runSteps relies on this: it holds a reference into the list while a step adds to dialogs or yes.
struct Script {
    std::vector<Step> setup; // setup and setup-shot lines, for the sheet
    std::vector<Step> steps; // everything else, in order, once the frame is up
    // The step to run next. It is kept here because runSteps returns to the event loop between
    // many steps and has to find its place again.
    std::size_t next = 0;
    // The folder for pictures. Empty means that none can be saved, and save then reports each
    // attempt.
    std::string shots;
    std::map<unsigned, DialogAnswer> dialogs; // by template number
    std::vector<std::string> yes;             // message boxes answered Yes, by their first words
    std::string printTo;                      // where the print dialog prints (a PDF file)
};

// Built on first use and kept until the process ends, so the timer callbacks and the responders
// all reach the same object.
Script& script() {
    static Script s;
    return s;
}

// Splits a line into the verb and at most `count` words, the last keeping the rest of the line.
Step parse(const std::string& line) {
    std::istringstream in(line);
    Step step;
    in >> step.verb;
    const std::string& v = step.verb;
    // The count decides where the free text begins. "fill 120 7 two words" gives "120", "7" and
    // "two words", while "yes Replace the file" has a count of 1 and keeps the whole text as one
    // word. A new verb with more than one word must be added here as well as in runSteps.
    int count = v == "setup" || v == "fill" ? 3
                : v == "popup" || v == "setup-shot" || v == "type" || v == "row" || v == "choose" ||
                        v == "press" || v == "dialog-shot"
                    ? 2
                    : 1;
    for (int i = 0; i < count; ++i) {
        std::string word;
        if (i == count - 1) {
            // The last word is added even when nothing is left on the line, as an empty text.
            // "fill 120 7" therefore has three words and sets control 7 to an empty text.
            std::getline(in >> std::ws, word);
        } else if (!(in >> word)) {
            // A missing word before the last ends the list short. "fill 120" yields one word,
            // fails the size test in runSteps and is reported there as an unknown step.
            break;
        }
        step.words.push_back(word);
    }
    return step;
}

std::string shotPath(const std::string& name) {
    return script().shots.empty() ? std::string() : script().shots + "/" + name + ".png";
}

// A null pixmap, such as popupPicture returns for a menu it does not find, cannot be saved either
// and ends in the same message.
void save(const QPixmap& pixmap, const std::string& name) {
    std::string path = shotPath(name);
    if (path.empty() || !pixmap.save(QString::fromStdString(path), "PNG"))
        std::fprintf(stderr, "script: picture %s not saved\n", name.c_str());
}

std::optional<int> answerSheet(fw::TPropertySheet& sheet) {
    // The lines are applied in file order, so a picture shows what the setup lines above it have
    // set and nothing from those below.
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
            // The picture needs a sheet that is laid out. It is shown here without a modal loop of
            // its own, and processEvents handles the pending show and layout events before the
            // grab.
            sheet.show();
            QApplication::processEvents();
            save(sheet.grab(), s.words[1]);
        }
    }
    // When the sheet turns down its contents, it is cancelled instead, so the caller still gets a
    // result and the run does not wait for a person.
    if (!sheet.pressOk()) {
        std::fprintf(stderr, "script: the setup sheet refused OK\n");
        sheet.pressCancel();
    }
    return sheet.result();
}

// A popup menu is a window of its own and would be missing from a grab of the frame. The two are
// grabbed separately and the menu is painted over the frame.
QPixmap popupPicture(TMainFrame& frame, unsigned menuId) {
    auto items = fw::ResourceModule::application().menu(menuId);
    if (!items)
        return {};
    std::unique_ptr<QMenu> menu(fw::buildPopupMenu(*items, nullptr));
    fw::enableMenu(*menu, &frame);
    // One third in from the left and the top: in a frame of 900 by 600 the menu is asked to open
    // at 300, 200.
    QPoint at = frame.mapToGlobal(QPoint(frame.width() / 3, frame.height() / 3));
    menu->popup(at);
    QApplication::processEvents();
    QPixmap picture = frame.grab();
    QPainter painter(&picture);
    // The position is read back from the menu rather than taken from the point asked for, because
    // Qt moves a popup that would not fit on the screen.
    painter.drawPixmap(frame.mapFromGlobal(menu->mapToGlobal(QPoint(0, 0))), menu->grab());
    painter.end();
    menu->close();
    return picture;
}

void report(vodidApp& app, const std::string& file) {
    // Opening the file empties it, so a second report to the same path replaces the first.
    std::ofstream out(file);
    out << "title=" << app.Frame()->TitleBand().PageTitle() << "\n";
    out << "level=" << app.ClientLevel() << "\n";
    out << "mode=" << app.m_dataMode << "\n";
    out << "user=" << app.m_settings.user.userName << "\n";
    out << "model=" << app.Frame()->TitleBand().Model() << "\n";
    out << "annotation=" << app.Frame()->TitleBand().AnnotationImage() << "\n";
    out << "beeps=" << plat::beepCount() << "\n";
    out << "key=" << notes::CurrentKey() << "\n";
    // The page's result lists: the highlighted row (-1: none) and the rows.
    if (auto* page = dynamic_cast<fw::TDialog*>(app.CurrentPage()))
        for (int id : {IDC_CELL_LIST, IDC_ORDER_LINES, IDC_NOTE_SEARCH_LIST})
            if (auto* list = dynamic_cast<ui::TListViewer*>(page->control(id))) {
                out << "list." << id << ".row=" << list->GetSelectedRow() << "\n";
                out << "list." << id << ".rows=" << list->GetRowCount() << "\n";
            }
    // The document view a technician sees, when one is shown.
    for (docs::TPdfView* view : app.Frame()->findChildren<docs::TPdfView*>()) {
        if (!view->isVisible())
            continue;
        docs::TPageArea& area = view->Area();
        // The view counts pages from 0 and the report from 1: the first page is written as
        // viewer.page=1. The marked page is shifted in the same way.
        out << "viewer.page=" << area.CurrentPage() + 1 << "\n";
        out << "viewer.pages=" << view->Document().PageCount() << "\n";
        if (auto mark = area.Highlight())
            out << "viewer.marked=" << mark->first + 1 << "\n";
        if (view->FindOpen())
            out << "viewer.find=" << view->FindStatus().toStdString() << "\n";
        // The first visible view is the one reported; going on would write the same keys twice.
        break;
    }
}

// Answers a dialog of the system's own as the script says: its fields filled, a picture taken,
// the button pressed as a user would (the dialog's own handling closes it). None: cancelled.
std::optional<int> answerDialog(fw::TDialog& dialog) {
    // Fill or dialog-shot lines alone do not answer a dialog. Their entry still has press 0, so
    // the dialog goes back to the caller unanswered and is cancelled there.
    auto it = script().dialogs.find(dialog.templateId());
    if (it == script().dialogs.end() || it->second.press == 0)
        return std::nullopt;
    DialogAnswer& answer = it->second;
    for (const auto& [id, text] : answer.fills) {
        QWidget* control = dialog.control(id);
        if (auto* list = qobject_cast<QListWidget*>(control)) {
            list->setCurrentRow(std::atoi(text.c_str()));
            // Sent after the row is set, so a handler that reads the list finds the new row.
            fw::sendNotify(list, fw::LBN_SELCHANGE);
        } else if (control != nullptr) {
            fw::setWindowText(control, text);
        } else {
            std::fprintf(stderr, "script: no control %d in dialog %u\n", id, dialog.templateId());
        }
    }
    // Taken after the fills and before the button, so the picture shows the dialog with its fields
    // filled.
    if (!answer.shots.empty()) {
        dialog.show();
        QApplication::processEvents();
        save(dialog.grab(), answer.shots.front());
        answer.shots.erase(answer.shots.begin());
    }
    // A result of 0 stands for "still open" below. It is set first so that a value left from an
    // earlier showing is not taken for the answer to this one.
    dialog.setResult(0);
    fw::dispatchCommand(&dialog, fw::Command{answer.press, 0, dialog.control(answer.press), 0});
    // The button's handler did not close the dialog, for instance because it turned down a field.
    // It is hidden and counted as cancelled, so the steps can go on.
    if (dialog.result() == 0) {
        std::fprintf(stderr, "script: dialog %u stayed open after %d\n", dialog.templateId(),
                     answer.press);
        dialog.hide();
        return fw::IDCANCEL;
    }
    return dialog.result();
}

// The current page may be a widget that is no dialog. It then has no controls to look up, and the
// message is the same as for an unknown number.
QWidget* pageControl(vodidApp& app, const std::string& id) {
    auto* page = dynamic_cast<fw::TDialog*>(app.CurrentPage());
    QWidget* control = page != nullptr ? page->control(std::atoi(id.c_str())) : nullptr;
    if (control == nullptr)
        std::fprintf(stderr, "script: no control %s on the page\n", id.c_str());
    return control;
}

// sendEvent returns after the widget has handled the event, so the press is dealt with before the
// release is sent. Keys that type nothing, such as F2, go without text.
void sendKey(QWidget* target, QKeyCombination key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers(), text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key.key(), key.keyboardModifiers(), text);
    QApplication::sendEvent(target, &release);
}

// The widget that takes a control's keys: the end of its focus proxies, the edit of a combo.
QWidget* keyTarget(QWidget* control) {
    QWidget* target = control;
    while (target->focusProxy() != nullptr)
        target = target->focusProxy();
    if (auto* combo = qobject_cast<QComboBox*>(target); combo && combo->lineEdit())
        target = combo->lineEdit();
    return target;
}

// Types text into the control as keystrokes, in place of what it held.
void typeInto(QWidget* control, const std::string& text) {
    control->activateWindow();
    // The focus is set and its events are handled before the first key, so whatever the page does
    // on a focus change is over by then.
    control->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    QWidget* target = keyTarget(control);
    // With everything selected, the first character typed replaces the old text. If there is
    // nothing to type, the old text stays, merely selected.
    sendKey(target, QKeySequence(QKeySequence::SelectAll)[0]);
    for (QChar c : plat::toQt(text)) {
        // Qt's key codes for ASCII letters are those of the capitals: "a" is sent as Key_A with
        // the text "a". Characters from 0x80 up have no code here and count through their text
        // alone.
        Qt::Key key = c.unicode() < 0x80 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
        sendKey(target, QKeyCombination(key), QString(c));
    }
}

// A left click on the first word of the page a visible document view shows that reads text;
// false when no view shows such a word (its words not read yet, or not on the page).
bool clickWord(vodidApp& app, const QString& text) {
    for (docs::TPdfView* view : app.Frame()->findChildren<docs::TPdfView*>()) {
        if (!view->isVisible())
            continue;
        docs::TPageArea& area = view->Area();
        const int page = area.CurrentPage();
        const QList<docs::TPageWord>* words = area.Words(page);
        // No list yet means the words of this page have not been read. A script can put a wait
        // step before the click.
        if (words == nullptr)
            return false;
        for (const docs::TPageWord& word : *words) {
            if (word.text != text)
                continue;
            // The word's place is in page coordinates. The click needs the viewport's, which
            // depend on how the page is scrolled and scaled at this moment.
            QPointF at = area.ToViewport(page, word.place).center();
            QWidget* target = area.viewport();
            QPointF global = target->mapToGlobal(at);
            QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(target, &press);
            // In Qt a release no longer lists its own button among those held, hence NoButton in
            // the fifth argument.
            QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(target, &release);
            return true;
        }
        return false;
    }
    return false;
}

// A left click on row of a list (a virtual list or a list box), scrolled into view first.
void clickRow(QWidget* control, int row) {
    QWidget* viewport = nullptr;
    QRect rect;
    if (auto* viewer = dynamic_cast<ui::TListViewer*>(control)) {
        // Scrolling comes first because the row's rectangle is relative to the viewport; taken
        // earlier, it would point to where the row used to be.
        viewer->SetCaretRow(row, true);
        viewport = viewer->viewport();
        rect = viewer->RowRect(row);
    } else if (auto* list = qobject_cast<QListWidget*>(control)) {
        if (QListWidgetItem* item = list->item(row)) {
            list->scrollToItem(item);
            viewport = list->viewport();
            rect = list->visualItemRect(item);
        }
    }
    // Reached for a control that is neither kind of list, and for a row that does not exist or has
    // no visible area.
    if (viewport == nullptr || rect.isEmpty()) {
        std::fprintf(stderr, "script: no row %d to click\n", row);
        return;
    }
    QPointF at = rect.center();
    QPointF global = viewport->mapToGlobal(at.toPoint());
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
}

// Runs steps until one needs the event loop. Steps that take pictures, write a report or note an
// answer follow each other in one pass; those that act on the program set a timer for the next
// call and return. When the steps run out without quit, no timer is set and the program simply
// stays open.
void runSteps() {
    vodidApp* app = RunningApp();
    // The steps start once the run's first page is up and no modal dialog is open.
    if (app == nullptr || app->Frame() == nullptr || !app->Frame()->isVisible() ||
        app->CurrentPage() == nullptr || QApplication::activeModalWidget() != nullptr) {
        // Tried again every 20 ms. Later calls make the same test, so a step also waits while the
        // program is between pages.
        QTimer::singleShot(20, qApp, runSteps);
        return;
    }
    Script& s = script();
    while (s.next < s.steps.size()) {
        // The index moves on before the step runs. A call of runSteps from events handled inside
        // the step then takes the following step and does not repeat this one.
        const Step& step = s.steps[s.next++];
        std::string arg = step.words.empty() ? std::string() : step.words.back();
        if (step.verb == "shot") {
            // Pictures and reports are taken outside the usual idle moments, so the state of the
            // buttons is refreshed first.
            fw::updateCommandUi();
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
        } else if (step.verb == "type" && step.words.size() == 2) {
            if (QWidget* control = pageControl(*app, step.words[0]))
                typeInto(control, step.words[1]);
            QTimer::singleShot(0, qApp, runSteps);
            return;
        } else if (step.verb == "key") {
            // Just the first key combination of the sequence is sent, to the focused widget or,
            // when nothing has the focus, to the frame.
            QKeySequence sequence = QKeySequence::fromString(QString::fromStdString(arg));
            QWidget* focus = QApplication::focusWidget();
            if (sequence.isEmpty())
                std::fprintf(stderr, "script: no key %s\n", arg.c_str());
            else
                sendKey(focus != nullptr ? focus : app->Frame(), sequence[0]);
            QTimer::singleShot(0, qApp, runSteps);
            return;
        } else if (step.verb == "text") {
            // Key by key where the focus is, as typed (a find bar, an edit the page focused).
            QWidget* focus = QApplication::focusWidget();
            // Chosen once for the whole text: the remaining characters still go to this widget if
            // a key moves the focus. Unlike the type step, nothing is selected first, so existing
            // text is kept.
            QWidget* target = focus != nullptr ? focus : app->Frame();
            for (QChar c : plat::toQt(arg)) {
                Qt::Key key = c.unicode() < 0x80 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
                sendKey(target, QKeyCombination(key), QString(c));
            }
            QTimer::singleShot(0, qApp, runSteps);
            return;
        } else if (step.verb == "click-word") {
            // A click of the mouse on a word of the page a document view shows.
            if (!clickWord(*app, plat::toQt(arg)))
                std::fprintf(stderr, "script: no word %s on the page shown\n", arg.c_str());
            QTimer::singleShot(0, qApp, runSteps);
            return;
        } else if (step.verb == "click") {
            // click() does nothing on a disabled button, so the state is tested first and a button
            // that cannot be used is reported.
            auto* button = qobject_cast<QAbstractButton*>(pageControl(*app, arg));
            if (button != nullptr && button->isEnabled() && button->isVisible())
                button->click();
            else
                std::fprintf(stderr, "script: button %s cannot be clicked\n", arg.c_str());
            QTimer::singleShot(0, qApp, runSteps);
            return;
        } else if (step.verb == "choose" && step.words.size() == 2) {
            // An entry picked from a drop-down list, as with the mouse.
            QWidget* control = pageControl(*app, step.words[0]);
            auto* combo = control != nullptr ? qobject_cast<QComboBox*>(control) : nullptr;
            // The number may belong to a widget that contains the drop-down list, so its children
            // are searched too.
            if (control != nullptr && combo == nullptr)
                combo = control->findChild<QComboBox*>();
            int row = std::atoi(step.words[1].c_str());
            if (combo != nullptr && row >= 0 && row < combo->count()) {
                combo->setCurrentIndex(row);
                // Qt emits activated for a choice made by the user and not for setCurrentIndex, so
                // the signal is raised by hand for the pages that listen to it.
                Q_EMIT combo->activated(row);
            } else {
                std::fprintf(stderr, "script: no entry %d to choose\n", row);
            }
            QTimer::singleShot(0, qApp, runSteps);
            return;
        } else if (step.verb == "row" && step.words.size() == 2) {
            if (QWidget* control = pageControl(*app, step.words[0]))
                clickRow(control, std::atoi(step.words[1].c_str()));
            QTimer::singleShot(0, qApp, runSteps);
            return;
        } else if (step.verb == "size") {
            int width = 0;
            int height = 0;
            // Both numbers must be read: "1024x768" gives 2, while "1024" gives 1 and is reported.
            if (std::sscanf(arg.c_str(), "%dx%d", &width, &height) == 2) {
                app->Frame()->showNormal();
                app->Frame()->resize(width, height);
            } else {
                std::fprintf(stderr, "script: no size %s\n", arg.c_str());
            }
            // Waits 50 ms instead of 0, so the resize and the layout that follows it can be
            // handled before the next step.
            QTimer::singleShot(50, qApp, runSteps);
            return;
        } else if (step.verb == "fill" && step.words.size() == 3) {
            // The first line about a template creates its entry. Fills add up over the run, while
            // a later press replaces the earlier button.
            s.dialogs[static_cast<unsigned>(std::atoi(step.words[0].c_str()))].fills.emplace_back(
                std::atoi(step.words[1].c_str()), step.words[2]);
        } else if (step.verb == "press" && step.words.size() == 2) {
            s.dialogs[static_cast<unsigned>(std::atoi(step.words[0].c_str()))].press =
                std::atoi(step.words[1].c_str());
        } else if (step.verb == "dialog-shot" && step.words.size() == 2) {
            s.dialogs[static_cast<unsigned>(std::atoi(step.words[0].c_str()))].shots.push_back(
                step.words[1]);
        } else if (step.verb == "yes") {
            s.yes.push_back(arg);
        } else if (step.verb == "print-to") {
            s.printTo = arg;
        } else if (step.verb == "report") {
            fw::updateCommandUi();
            report(*app, arg);
        } else if (step.verb == "wait") {
            // Lets the program work for a while (a document's pages render off the loop).
            QTimer::singleShot(std::max(0, std::atoi(arg.c_str())), qApp, runSteps);
            return;
        } else if (step.verb == "quit") {
            // No timer is set after this, so steps below quit are not run.
            app->Frame()->close();
            return;
        } else {
            // Known verbs with too few words end up here as well.
            std::fprintf(stderr, "script: unknown step %s\n", step.verb.c_str());
        }
    }
}

} // namespace

// The Qt application must exist by now, as it is the context of the timer set at the end.
void InstallTestScript() {
    const char* file = std::getenv("TECORA_TEST_SCRIPT");
    if (file == nullptr || file[0] == '\0')
        return;
    std::ifstream in(file);
    if (!in) {
        std::fprintf(stderr, "script: %s cannot be read\n", file);
        // Ends the run at once; going on would leave the program waiting for a person.
        std::exit(2);
    }
    Script& s = script();
    if (const char* shots = std::getenv("TECORA_TEST_SHOTS"))
        s.shots = shots;
    std::string line;
    while (std::getline(in, line)) {
        // A comment needs its '#' in the first column; after a blank, the '#' would be read as a
        // verb.
        if (line.empty() || line[0] == '#')
            continue;
        Step step = parse(line);
        // Setup lines take effect together when the sheet opens, wherever they stand in the file.
        if (step.verb == "setup" || step.verb == "setup-shot")
            s.setup.push_back(step);
        else
            s.steps.push_back(step);
    }
    fw::setMessageBoxResponder([](const fw::MessageBoxRequest& r) {
        // The text must match from its first character and the box must offer exactly Yes and No.
        // An empty yes line matches every such box.
        for (const std::string& start : script().yes)
            if (r.text.rfind(start, 0) == 0 && (r.type & 0x0F) == fw::MB_YESNO) {
                std::fprintf(stderr, "answered: %s: %s\n", r.caption.c_str(), r.text.c_str());
                return int(fw::IDYES);
            }
        std::fprintf(stderr, "message: %s: %s\n", r.caption.c_str(), r.text.c_str());
        // Nobody is there to insert a disc or to try again: Cancel, No, or the only button.
        switch (r.type & 0x0F) {
        case fw::MB_OKCANCEL:
        case fw::MB_YESNOCANCEL:
        case fw::MB_RETRYCANCEL:
            return int(fw::IDCANCEL);
        case fw::MB_YESNO:
            return int(fw::IDNO);
        case fw::MB_ABORTRETRYIGNORE:
            return int(fw::IDABORT);
        default:
            return int(fw::IDOK);
        }
    });
    // The order matters: the setup sheet and the print dialog have answers of their own, and the
    // program's other dialogs follow. What none of them answers is cancelled at the end.
    fw::setModalResponder([](QDialog& dialog) -> std::optional<int> {
        if (auto* sheet = dynamic_cast<fw::TPropertySheet*>(&dialog))
            return answerSheet(*sheet);
        if (auto* print = qobject_cast<QPrintDialog*>(&dialog);
            print && !script().printTo.empty()) {
            // The dialog is not run. Its printer is turned to a PDF file and the caller sees an
            // accepted dialog, so the program's own printing code does the rest.
            print->printer()->setOutputFormat(QPrinter::PdfFormat);
            print->printer()->setOutputFileName(plat::toQt(script().printTo));
            return int(QDialog::Accepted);
        }
        if (auto* own = dynamic_cast<fw::TDialog*>(&dialog))
            if (std::optional<int> answer = answerDialog(*own))
                return answer;
        std::fprintf(stderr, "script: dialog \"%s\" cancelled\n",
                     plat::fromQt(dialog.windowTitle()).c_str());
        return fw::IDCANCEL;
    });
    QTimer::singleShot(0, qApp, runSteps);
}
