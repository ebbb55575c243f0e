#pragma once

namespace ravo {

// A shared library bound when a program first needs it instead of linked to it: what a program links
// is loaded, with all it needs, at every start. Bind each call once; `complete()` says whether the
// library was there with every call bound.
class LateLibrary
{
public:
    explicit LateLibrary(const char *soname);

    template <typename Call> void bind(Call &call, const char *name)
    {
        call = reinterpret_cast<Call>(symbol(name));
        m_complete = m_complete && call;
    }
    bool complete() const { return m_complete; }

private:
    void *symbol(const char *name) const;

    // Never unloaded: the calls bound stay valid for the program's life.
    void *m_handle = nullptr;
    bool m_complete = false;
};

} // namespace ravo
