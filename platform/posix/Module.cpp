#include "platform/posix/Module.h"

#include <filesystem>
#include <system_error>

#include <dlfcn.h>

namespace {

std::filesystem::path ProgramFolder(std::string& why)
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        why = "the program's own file is not known (/proc/self/exe: " + error.message() + ")";
        return {};
    }
    return program.parent_path();
}

} // namespace

void* LoadModule(const char* file, std::string& why)
{
    const std::filesystem::path folder = ProgramFolder(why);
    if (folder.empty())
        return nullptr;
    // An absolute path, so that dlopen searches no folder; the installed place first, so that an
    // installed program never takes a file that merely lies beside it.
    const std::filesystem::path places[] = {(folder / TORVANI_MODULE_DIR / file).lexically_normal(), folder / file};
    std::string tried;
    for (const std::filesystem::path& place : places) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(place, error)) {
            tried += (tried.empty() ? "" : ", ") + place.string();
            continue;
        }
        void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* reason = dlerror();
            why = reason != nullptr ? reason : place.string() + " does not load";
        }
        return module;
    }
    why = std::string(file) + " is in none of " + tried;
    return nullptr;
}

void* ModuleSymbol(void* module, const char* name)
{
    return dlsym(module, name);
}

void* ProgramSymbol(const char* name)
{
    return dlsym(RTLD_DEFAULT, name);
}

void UnloadModule(void* module)
{
    dlclose(module);
}
