// A fresh temporary directory for one test, removed with everything in it afterwards.
#pragma once

#include <QDir>
#include <QTemporaryDir>
#include <string>

namespace testing_support {

class TempDir {
public:
    TempDir() : m_dir(QDir::tempPath() + "/tecora-test-XXXXXX") {}
    bool ok() const { return m_dir.isValid(); }
    std::string path() const { return m_dir.path().toStdString(); }
    std::string file(const std::string& name) const { return path() + "/" + name; }

private:
    QTemporaryDir m_dir;
};

} // namespace testing_support
