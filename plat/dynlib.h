// Dynamic libraries loaded at run time. A library is named as the system names it on Windows
// ("kordata.dll"); here that is libkordata.so, looked for beside the program first and then on
// the library path. Owns the handle: the library is freed when the object goes.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace plat {

class DynamicLibrary {
public:
    // Loads the library; none on failure, with the system's text in error.
    static std::unique_ptr<DynamicLibrary> load(std::string_view name, std::string& error);

    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // The address of an exported symbol, or null.
    void* resolve(const char* symbol) const;

    template <typename F> F resolveAs(const char* symbol) const {
        return reinterpret_cast<F>(resolve(symbol));
    }

    const std::string& path() const { return m_path; }

private:
    DynamicLibrary(void* handle, std::string path) : m_handle(handle), m_path(std::move(path)) {}
    void* m_handle;
    std::string m_path;
};

// "kordata.dll" -> "libkordata.so"; a name that already ends in ".so" stays as it is.
std::string sharedObjectName(std::string_view name);

} // namespace plat
