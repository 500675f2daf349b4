// The project's own programs as tests run them: their paths beside the test, the sample
// catalogue (made once per test executable, on a small scale), and a run of the program (the
// scripted tecora-scripted, which is tecora with the test script of TECORA_TEST_SCRIPT)
// under Xvfb (offscreen when xvfb-run is missing) with its own settings and data directories.
#pragma once

#include "plat/paths.h"
#include "support/tempdir.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

inline std::string programPath(const char* name) {
    return plat::programDirectory() + name;
}

inline bool programBuilt(const char* name) {
    return plat::fileExists(programPath(name));
}

// The disc directories of the sample catalogue; empty when it could not be made.
inline const std::vector<std::string>& sampleDiscList() {
    static TempDir dir;
    static std::vector<std::string> discs = [] {
        std::vector<std::string> out;
        if (!programBuilt("tecora-sample"))
            return out;
        QProcess gen;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        gen.setProcessEnvironment(env);
        gen.start(QString::fromStdString(programPath("tecora-sample")),
                  {"--out", QString::fromStdString(dir.path()), "--scale", "0.1"});
        if (!gen.waitForFinished(120000) || gen.exitStatus() != QProcess::NormalExit ||
            gen.exitCode() != 0)
            return out;
        for (int d = 1; d <= 16; ++d) {
            std::string disc = dir.path() + "/disc" + std::to_string(d);
            if (plat::fileExists(disc + "/INFO.QZL"))
                out.push_back(disc);
        }
        return out;
    }();
    return discs;
}

// The same, joined by ':' as KORDATA_DISCS takes them.
inline std::string sampleDiscs() {
    std::string list;
    for (const std::string& d : sampleDiscList())
        list += (list.empty() ? "" : ":") + d;
    return list;
}

struct TecoraRun {
    std::string script;   // TECORA_TEST_SCRIPT
    std::string iniDir;   // TECORA_INI_DIR
    std::string discs;    // KORDATA_DISCS
    std::string dataHome; // XDG_DATA_HOME
    std::string shots;    // TECORA_TEST_SHOTS, when set
    QStringList arguments{"/NOSPLASH"};
    QString screen = "1280x1024x24";
    int timeoutMs = 90000;
};

struct TecoraOutcome {
    bool finished = false;
    int exitCode = -1;
    std::string errors; // standard error
};

// Runs the program and waits for its end.
inline TecoraOutcome runTecora(const TecoraRun& run) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TECORA_INI_DIR", QString::fromStdString(run.iniDir));
    env.insert("TECORA_TEST_SCRIPT", QString::fromStdString(run.script));
    env.insert("KORDATA_DISCS", QString::fromStdString(run.discs));
    env.insert("KORDATA_CONFIG", "");
    env.insert("XDG_DATA_HOME", QString::fromStdString(run.dataHome));
    if (!run.shots.empty())
        env.insert("TECORA_TEST_SHOTS", QString::fromStdString(run.shots));
    // In the sanitizer build the leak checker's runtime (GCC 12) stops with "Tracer caught
    // signal 11" reading a dynamic TLS block at the program's exit, though the same runs are
    // clean with leak checking off: the program's runs leave thread-local storage unscanned
    // (which can only report more, never hide a leak).
    if (QString lsan = env.value("LSAN_OPTIONS"); !lsan.isEmpty())
        env.insert("LSAN_OPTIONS", "use_tls=0:" + lsan);
    QString program = QString::fromStdString(programPath("tecora-scripted"));
    QString xvfb = QStandardPaths::findExecutable("xvfb-run");
    QProcess p;
    if (!xvfb.isEmpty()) {
        env.remove("QT_QPA_PLATFORM"); // the program talks to the X server
        p.setProcessEnvironment(env);
        p.start(xvfb, QStringList{"-a", "-s", "-screen 0 " + run.screen, program} + run.arguments);
    } else {
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(program, run.arguments);
    }
    TecoraOutcome out;
    out.finished = p.waitForFinished(run.timeoutMs);
    if (!out.finished)
        p.kill();
    out.exitCode = p.exitCode();
    out.errors = p.readAllStandardError().toStdString();
    return out;
}

// The key=value lines a test script's "report" step writes.
inline std::map<std::string, std::string> readReport(const std::string& file) {
    std::map<std::string, std::string> values;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (std::size_t eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    return values;
}

} // namespace testing_support
