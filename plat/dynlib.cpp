/*
 * Turns a Windows-style library name into a shared object name, opens it with dlopen and wraps the
 * handle in an object that closes it on destruction. Symbols must not be used once that object is
 * gone.
 */
#include "plat/dynlib.h"

#include "plat/paths.h"
#include "plat/util.h"

#include <dlfcn.h>

namespace plat {

std::string sharedObjectName(std::string_view name) {
    std::size_t slash = name.find_last_of("/\\");
    std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
    // A versioned name such as "libfoo.so.2" also counts as finished and keeps its case.
    if (base.size() > 3 && (base.substr(base.size() - 3) == ".so" || base.find(".so.") != std::string_view::npos))
        return std::string(base);
    if (base.size() > 4 && equalsNoCase(base.substr(base.size() - 4), ".dll"))
        base.remove_suffix(4);
    std::string lower(base);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    // "C:\Kordata.dll" has become "kordata" by here and ends as "libkordata.so"; "libx.dll" gets
    // no second prefix.
    if (lower.rfind("lib", 0) != 0)
        lower = "lib" + lower;
    return lower + ".so";
}

std::unique_ptr<DynamicLibrary> DynamicLibrary::load(std::string_view name, std::string& error) {
    std::string so = sharedObjectName(name);
    std::string besideProgram = programDirectory() + so;
    ::dlerror();
    void* handle = nullptr;
    std::string path;
    // A file beside the program decides the matter: if it fails to load, the library path is not
    // tried.
    if (fileExists(besideProgram)) {
        handle = ::dlopen(besideProgram.c_str(), RTLD_NOW | RTLD_LOCAL);
        path = besideProgram;
    } else {
        // Without a slash in the name, dlopen searches the library path itself, so path() holds
        // just the bare name.
        handle = ::dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
        path = so;
    }
    if (handle == nullptr) {
        const char* text = ::dlerror();
        error = text ? text : "the library could not be loaded";
        return nullptr;
    }
    error.clear();
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle, std::move(path)));
}

DynamicLibrary::~DynamicLibrary() {
    if (m_handle != nullptr)
        ::dlclose(m_handle);
}

void* DynamicLibrary::resolve(const char* symbol) const {
    if (m_handle == nullptr || symbol == nullptr)
        return nullptr;
    return ::dlsym(m_handle, symbol);
}

} // namespace plat
