#pragma once

class QWidget;

namespace ravo {

// Fields a user cannot type into look it: the platform's read-only look (the window's background
// instead of the entry colour). follow() keeps every line edit, text box and spin box under a window in
// that look whenever its read-only state changes.
class ReadOnlyLook
{
public:
    static void follow(QWidget *root);
    static void apply(QWidget *field, bool readOnly);
    // Whether `field` shows the read-only look now.
    static bool shown(const QWidget *field);
};

} // namespace ravo
