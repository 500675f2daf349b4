// Writing the sample catalogue: three disc directories (disc1, disc2, disc3 under the
// output directory), each with INFO.QZL, KORDATA.DB and its document folders, made with
// the data set builder from the catalogue model and its drawn files.
#pragma once

#include "tools/sample/catalogue.h"

#include <QByteArray>
#include <map>
#include <string>

namespace sample {

// False with a message in error when a record does not fit its layout or a disc could not
// be written.
bool writeDiscs(const Catalogue& c, const std::map<std::string, QByteArray>& files,
                const std::string& outDir, std::string& error);

} // namespace sample
