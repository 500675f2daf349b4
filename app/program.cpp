#include "app/program.h"

#include "app/mainloop.h"
#include "fw/msgbox.h"
#include "plat/beep.h"
#include "plat/check.h"

#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The Qt application. An exception that leaves an event handler ends the message loop and is
// raised again by the main routine once the loop has returned; Qt itself must never see it.
class TecoraApplication : public QApplication {
public:
    TecoraApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            SetPendingException(std::current_exception());
            QCoreApplication::exit(0);
            return true;
        }
    }
};

void showAssertion(const char* expression, const char* module, int line) {
    std::string text = std::string("Assertion failed: ") + expression + "\nModule: " + module +
                       "\nLine: " + std::to_string(line);
    std::fprintf(stderr, "%s\n", text.c_str());
    if (QApplication::instance() != nullptr)
        fw::messageBox(fw::mainWindow(), text, "Tecora", fw::MB_OK | fw::MB_ICONERROR);
}

} // namespace

int TecoraMain(int argc, char** argv, const std::function<void()>& prepare) {
    TecoraApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tecora"));
    QApplication::setQuitOnLastWindowClosed(false);
    plat::setBeepHandler([] { QApplication::beep(); });
    plat::setAssertionHandler(showAssertion);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    if (prepare)
        prepare();
    return OwlMain(args);
}
