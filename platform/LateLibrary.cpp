/*
 * Opens a shared library by name and looks up its functions, giving null when either is missing.
 */
#include "platform/LateLibrary.h"

#include <dlfcn.h>

namespace ravo {

LateLibrary::LateLibrary(const char *soname)
    : m_handle(dlopen(soname, RTLD_LAZY)), m_complete(m_handle != nullptr)
{}

void *LateLibrary::symbol(const char *name) const
{
    // A null handle must not reach dlsym, which glibc would take as a search of the whole program.
    return m_handle ? dlsym(m_handle, name) : nullptr;
}

} // namespace ravo
