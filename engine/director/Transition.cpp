// Names of the transitions as the event log and the tree write them.
#include "engine/director/Transition.h"

namespace eng {

const char* Transition::name() const {
    switch (kind) {
        case Kind::None: return "none";
        case Kind::Fade: return "fade";
        case Kind::SlideFromTop: return "slideFromTop";
        case Kind::SlideFromBottom: return "slideFromBottom";
        case Kind::SlideFromLeft: return "slideFromLeft";
        case Kind::SlideFromRight: return "slideFromRight";
    }
    return "none";
}

}  // namespace eng
