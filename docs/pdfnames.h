// Named destinations of a PDF file, read from the file's own structure, since the PDF library
// does not offer them: the catalogue's /Dests dictionary and its /Names /Dests name tree, found
// through the cross-reference tables or streams (with objects inside object streams, Flate
// compressed, PNG predictors). A destination gives its page and, when it names them, the left
// and top of the place on the page in PDF user space (origin bottom left). Damaged, encrypted or
// unsupported files give no destination, never a crash or an endless walk: every read is
// bounded and every chain of references is checked for loops. Any thread (one call at a time
// per source).
#pragma once

#include "docs/docsource.h"

#include <optional>
#include <string_view>

namespace docs {

struct TNamedDestination {
    int page = -1; // 0-based
    std::optional<double> left;
    std::optional<double> top;
};

std::optional<TNamedDestination> FindNamedDestination(TByteSource& source, std::string_view name);

} // namespace docs
