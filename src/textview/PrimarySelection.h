#pragma once

#include <QByteArray>

#include <functional>

class QMimeData;

// The X11 primary selection: what the user selects, with the mouse or the keyboard, is offered
// there for a middle click in any window. A platform without one takes no offer.
class PrimarySelection
{
public:
    // Receives each offer and owns it from then on.
    using Target = std::function<void(QMimeData *offer)>;

    // Whether an offer goes anywhere: callers need not gather the text otherwise.
    static bool isAvailable();
    // Offers UTF-8 text; it is converted only when someone asks for it, so a huge selection
    // costs no conversion while the user only selects.
    static void offer(const QByteArray &utf8);
    // Where offers go: the application's selection clipboard by default, where the platform
    // has one. A test hands offers to a target of its own, as a platform with a selection
    // would take them; an empty target brings back the default.
    static void setTarget(Target target);
};
